#include "qvx5/format/qvx5/write/writer.h"

#include <algorithm>
#include <type_traits>

#include <random>

#include "foundation/stream/crc16.h"
#include "foundation/stream/input_filters.h"
#include "foundation/stream/output_filters.h"
#include "foundation/stream/transforms.h"
#include "foundation/un/exception.h"
#include "qvx5/algorithm/isp/encoder.h"
#include "qvx5/algorithm/quorvel/encoder.h"
#include "qvx5/algorithm/unicode/utf8_coder.h"
#include "qvx5/format/qvx5/decryption.h"

namespace format::qvx5 {

namespace {

constexpr const char* where = "format::qvx5::writer";
constexpr std::int64_t seconds_1904_to_1970 = 2082844800;
// Offsets and sizes are 32-bit: an archive ends before this.
constexpr std::uint64_t largest_archive = 0xFFFFFFFF;

[[noreturn]] void fail(const char* what) { throw format::exception(what, where); }

// Key data per fork: with them no two forks share a key stream, although
// they share the archive key. 16 bytes make an RC4 key of 21.
constexpr std::size_t key_data_size = 16;

void mark_comments(item_header& header) {
    if (!header.comment_1.empty() || !header.comment_2.empty())
        header.flags |= flag_comments;
}

void check_method(std::uint8_t method) {
    if (method != method_stored && method != method_isp && method != method_quorvel)
        throw format::exception("unsupported compression method", where);
}

std::vector<std::uint8_t> new_key_data() {
    std::random_device random;
    std::vector<std::uint8_t> key(key_data_size);
    for (std::uint8_t& byte : key)
        byte = std::uint8_t(random());
    return key;
}

// The uncompressed side of a fork: its CRC-16 and its length.
class counted_crc16 : public stream::check_value {
public:
    void update(const void* data, std::size_t count) override {
        crc_.update(data, count);
        count_ += count;
    }
    std::uint32_t value() const override { return crc_.value(); }
    void reset() override {
        crc_.reset();
        count_ = 0;
    }
    std::uint64_t count() const { return count_; }

private:
    stream::crc16 crc_;
    std::uint64_t count_ = 0;
};

// Encrypts what passes on its way to the target.
class encrypt_output : public stream::output_filter {
public:
    encrypt_output(stream::output& target, algorithm::rc4& cipher) : output_filter(target), cipher_(&cipher) {}

    using output::write;
    void write(const void* buffer, std::uint32_t count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        while (count > 0) {
            const std::uint32_t n = std::min<std::uint32_t>(count, sizeof chunk_);
            std::copy_n(bytes, n, chunk_);
            cipher_->apply(chunk_, n);
            target().write(chunk_, n);
            bytes += n;
            count -= n;
        }
    }
    void put(std::uint8_t byte) override { write(&byte, 1); }
    void put(std::uint8_t byte, std::uint64_t count) override {
        std::uint8_t same[sizeof chunk_];
        std::fill_n(same, sizeof same, byte);
        for (std::uint32_t n; count > 0; count -= n) {
            n = std::uint32_t(std::min<std::uint64_t>(count, sizeof same));
            write(same, n);
        }
    }

private:
    algorithm::rc4* cipher_;
    std::uint8_t chunk_[4096];
};

}  // namespace

std::uint32_t date_from_unix(std::int64_t seconds) {
    return std::uint32_t(std::clamp<std::int64_t>(seconds + seconds_1904_to_1970, 0, 0xFFFFFFFF));
}

writer::item writer::named(const any::string& name, bool oem_name) {
    item entry;
    if (oem_name) {
        entry.header.raw_name = name.narrow();
        entry.header.flags |= flag_oem_name;
    } else {
        entry.header.raw_name = algorithm::unicode::utf8_coder::encode(name);
    }
    entry.header.name = name;
    return entry;
}

writer::writer(stream::output& target, stream::random& seeker, archive_header header, options how)
    : target_(&target), seeker_(&seeker), start_(target.position()), header_(std::move(header)),
      how_(std::move(how)) {
    check_method(how_.method);
    if (!header_.comment_1.empty() || !header_.comment_2.empty())
        header_.flags |= archive_comments;
    if (how_.password) {
        const archive_key check = password_check_data(*how_.password);
        header_.password_check.assign(check.begin(), check.end());
        header_.flags |= archive_password;
    }
    header_.write_to(*target_);
    end_ = header_.size();
    levels_.emplace_back();
}

std::uint64_t writer::entry_size(const item& entry) const {
    std::uint64_t size = entry.header.size();
    if (!entry.header.is_end_of_folder()) {
        size += std::visit(
            [](const auto& header) -> std::uint64_t {
                if constexpr (std::is_same_v<std::decay_t<decltype(header)>, std::monostate>)
                    return 0;
                else
                    return header.size();
            },
            entry.header.system_header);
    }
    return size;
}

void writer::advance(std::uint64_t count) {
    end_ += count;
    if (end_ > largest_archive)
        fail("the archive would pass 4 GiB, beyond its 32-bit offsets");
}

void writer::write_at(std::uint64_t offset, const item& entry) {
    seeker_->seek(start_ + offset);
    entry.header.write_to(*target_, entry.item_check, entry.system_check);
    seeker_->seek(start_ + end_);
}

std::uint64_t writer::start_entry() {
    const std::uint64_t at = end_;
    if (std::optional<pending>& last = levels_.back()) {
        last->entry.header.next = std::uint32_t(at);
        write_at(last->offset, last->entry);
    }
    return at;
}

void writer::set_method(std::uint8_t method) {
    check_method(method);
    how_.method = method;
}

void writer::describe(fork_info& fork) const {
    fork.method = how_.method;
    fork.encryption = how_.password ? encryption_password : encryption_none;
    fork.key_data = how_.password ? new_key_data() : std::vector<std::uint8_t>();
}

void writer::store(stream::input& source, fork_info& fork, bool checked) {
    counted_crc16 plain;
    stream::check_input in(source, plain);
    std::optional<algorithm::rc4> cipher;
    std::optional<encrypt_output> encrypted;
    stream::output* sink = target_;
    if (how_.password) {
        cipher.emplace(fork_cipher(*how_.password, fork.key_data));
        sink = &encrypted.emplace(*target_, *cipher);
    }
    stream::crc16 unused;
    stream::check_output out(*sink, unused);
    switch (how_.method) {
    case method_isp: algorithm::isp::compress(in, out, algorithm::isp::choose_smallest, how_.level); break;
    case method_quorvel: algorithm::quorvel::compress(in, out, how_.block_exponent); break;
    default: stream::copy_transform().process_full(in, out); break;
    }
    out.flush();
    if (plain.count() > largest_archive)
        fail("a fork of 4 GiB or more does not fit the format's 32-bit sizes");
    advance(out.count());
    fork.uncompressed_size = std::uint32_t(plain.count());
    fork.compressed_size = std::uint32_t(out.count());
    fork.check = checked ? std::uint16_t(plain.value()) : 0;
}

void writer::begin_folder(item folder) {
    const std::uint64_t at = start_entry();
    item_header& header = folder.header;
    header.flags |= flag_folder;
    mark_comments(header);
    if (!std::holds_alternative<folder_info>(header.info))
        header.info.emplace<folder_info>();
    if (auto* mac = std::get_if<mac_header>(&header.system_header); mac && !mac->described())
        mac->describe(true);
    // The children (or the marker of an empty folder) follow right after it.
    const std::uint64_t size = entry_size(folder);
    std::get<folder_info>(header.info).first_child = std::uint32_t(at + size);
    write_at(at, folder);
    advance(size);
    seeker_->seek(start_ + end_);
    levels_.back() = pending{at, std::move(folder)};
    levels_.emplace_back();
    ++entries_;
}

void writer::end_folder() {
    if (levels_.size() < 2)
        fail("no folder to end");
    const std::uint64_t at = start_entry();
    item marker;
    marker.header.flags = flag_folder;
    marker.header.info.emplace<folder_info>().first_child = end_of_folder;
    write_at(at, marker);
    advance(entry_size(marker));
    seeker_->seek(start_ + end_);
    levels_.pop_back();
}

void writer::add_file(item file, stream::input& data, stream::input* resource) {
    const std::uint64_t at = start_entry();
    item_header& header = file.header;
    header.flags &= std::uint16_t(~flag_folder);
    mark_comments(header);
    fork_info& fork = std::holds_alternative<fork_info>(header.info) ? std::get<fork_info>(header.info)
                                                                      : header.info.emplace<fork_info>();
    mac_header* mac = std::get_if<mac_header>(&header.system_header);
    if (resource && !mac)
        fail("a resource fork needs a Mac header");
    if (mac) {
        if (!mac->described())
            mac->describe(false);
        mac->mac_flags = resource ? mac->mac_flags | mac_resource_fork : mac->mac_flags & ~mac_resource_fork;
        describe(mac->resource_fork);
    }
    describe(fork);
    // The headers first, to be filled in once the forks are stored.
    write_at(at, file);
    advance(entry_size(file));
    seeker_->seek(start_ + end_);
    if (resource)
        store(*resource, mac->resource_fork, file.data_check);
    store(data, fork, file.data_check);
    write_at(at, file);
    levels_.back() = pending{at, std::move(file)};
    ++entries_;
}

std::uint64_t writer::finish() {
    while (levels_.size() > 1)
        end_folder();
    header_.archive_size = std::uint32_t(end_);
    header_.first_entry = entries_ > 0 ? std::uint32_t(header_.size()) : 0;
    header_.count = std::uint16_t(std::min<std::uint32_t>(entries_, 0xFFFF));
    seeker_->seek(start_);
    header_.write_to(*target_);
    seeker_->seek(start_ + end_);
    target_->flush();
    return end_;
}

}  // namespace format::qvx5
