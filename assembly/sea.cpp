// Writing a SEA and putting it in place (sea.h). Files go through the file
// layer's system calls with wide names, so any path the system takes works.
#include "assembly/sea.h"

#include <chrono>
#include <memory>

#include "assembly/icon.h"
#include "assembly/names.h"
#include "foundation/any/string.h"
#include "foundation/yo/system_error.h"
#include "foundation/yo/system_file.h"

namespace assembly {

namespace {

namespace sf = yo::system_file;

// Large enough that a 4 GiB archive is a few thousand calls, small enough
// that the progress moves and Cancel is answered at once.
constexpr std::uint32_t copy_chunk = 1 << 20;

std::wstring wide(const std::string& path) { return any::string::from_utf8(path).wide(); }

std::uint32_t last_code() { return yo::last_system_error().code; }

// An open file, closed by its owner; a file made here is removed unless kept.
class open_file {
public:
    open_file(const std::string& path, sf::mode how) : path_(path), handle_(sf::open(wide(path).c_str(), how)) {
        made_ = how != sf::mode::read && handle_ != sf::invalid_handle;
    }
    ~open_file() {
        if (handle_ != sf::invalid_handle)
            sf::close(handle_);
        if (made_)
            sf::remove_file(wide(path_).c_str());
    }
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;

    bool is_open() const { return handle_ != sf::invalid_handle; }
    sf::handle handle() const { return handle_; }
    const std::string& path() const { return path_; }
    // Flushed and closed; the file stays. False with the system's error set.
    bool finish() {
        const bool done = sf::flush(handle_) && sf::close(handle_);
        handle_ = sf::invalid_handle;
        made_ = !done;
        return done;
    }

private:
    std::string path_;
    sf::handle handle_;
    bool made_ = false;
};

class writer {
public:
    writer(open_file& out, std::uint64_t total, const progress& report) : out_(out), total_(total), report_(report) {}

    void write(const std::uint8_t* data, std::size_t count) {
        while (count) {
            const std::uint32_t part = std::uint32_t(std::min<std::size_t>(count, copy_chunk));
            if (!sf::write(out_.handle(), data, part))
                throw file_error{file_error::writing, out_.path(), last_code()};
            data += part;
            count -= part;
            done_ += part;
            if (report_ && !report_(done_, total_))
                throw cancelled{};
        }
    }

    // Appends the whole of `in`, which holds `size` bytes; one that ends
    // earlier is a read failure with code 0.
    void copy(open_file& in, std::uint64_t size) {
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[copy_chunk]);
        for (std::uint64_t left = size; left;) {
            std::uint32_t got = 0;
            const std::uint32_t want = std::uint32_t(std::min<std::uint64_t>(left, copy_chunk));
            if (!sf::read(in.handle(), buffer.get(), want, got))
                throw file_error{file_error::reading, in.path(), last_code()};
            if (got == 0)
                throw file_error{file_error::reading, in.path(), 0};
            write(buffer.get(), got);
            left -= got;
        }
    }

private:
    open_file& out_;
    std::uint64_t total_;
    const progress& report_;
    std::uint64_t done_ = 0;
};

std::uint64_t size_of(open_file& file) {
    std::uint64_t size = 0;
    if (!sf::size(file.handle(), size))
        throw file_error{file_error::reading, file.path(), last_code()};
    return size;
}

// A number to start the free-name search at, as the builder's temporary
// names do: the last four digits of a clock, so two runs rarely meet.
unsigned start_number() {
    return unsigned(std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1) % 10000);
}

std::string four_digits(unsigned number) {
    const std::string digits = std::to_string(10000 + number % 10000);
    return digits.substr(1);
}

}  // namespace

void write_sea(const std::vector<std::uint8_t>& stub, const request& what, const std::string& out,
               const progress& report) {
    std::vector<std::uint8_t> patched;
    if (!what.icon.empty()) {
        patched = stub;
        if (!patch_icon(patched, what.icon))
            patched.clear();
    }
    const std::vector<std::uint8_t>& first = patched.empty() ? stub : patched;

    // The archive first: an archive that cannot be read touches no file.
    open_file archive(what.archive, sf::mode::read);
    if (!archive.is_open())
        throw file_error{file_error::opening, what.archive, last_code()};
    const std::uint64_t archive_size = size_of(archive);
    open_file sea(out, sf::mode::create_always);
    if (!sea.is_open())
        throw file_error{file_error::writing, out, last_code()};
    writer to(sea, first.size() + what.block.size() + archive_size, report);
    to.write(first.data(), first.size());
    to.write(what.block.data(), what.block.size());
    to.copy(archive, archive_size);
    if (!sea.finish())
        throw file_error{file_error::writing, out, last_code()};
}

std::string place_sea(const std::string& made, const std::string& target, bool replace, const progress& report) {
    open_file in(made, sf::mode::read);
    if (!in.is_open())
        throw file_error{file_error::writing, target, last_code()};
    const std::uint64_t size = size_of(in);

    // The copy beside the target, under the first free name from the start
    // number on; exclusive creation, so two runs never share a file.
    const std::string folder = target.substr(0, name_start(target));
    std::unique_ptr<open_file> beside;
    const unsigned start = start_number();
    for (unsigned i = 0; i < 10000 && !beside; ++i) {
        auto candidate = std::make_unique<open_file>(folder + ".~SEA" + four_digits(start + i) + ".tmp",
                                                     sf::mode::create_new);
        if (candidate->is_open())
            beside = std::move(candidate);
        else if (!yo::last_system_error().exists)
            break;
    }
    if (!beside)
        throw file_error{file_error::writing, target, last_code()};
    try {
        writer to(*beside, size, report);
        to.copy(in, size);
    } catch (const file_error& error) {
        // Whatever broke the copy, the SEA could not be written there.
        throw file_error{file_error::writing, target, error.code};
    }
    if (!beside->finish())
        throw file_error{file_error::writing, target, last_code()};

    const std::string copy = beside->path();
    if (replace && sf::move_replacing(wide(copy).c_str(), wide(target).c_str()))
        return target;
    const std::string numbered = unique_name(target);
    if (sf::move_new(wide(copy).c_str(), wide(numbered).c_str()))
        return numbered;
    const std::uint32_t code = last_code();
    sf::remove_file(wide(copy).c_str());
    throw file_error{file_error::writing, numbered, code};
}

}  // namespace assembly
