/*
 * Converts user file names to paths relative to the current folder, reads a fork from a given
 * position, and opens files as zip-format archive readers.
 */
#include <filesystem>

#include "tools/seatool/seatool.h"
#include "zip/format/zip/archive.h"

namespace seatool {

yo::path host_path(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path relative = fs::absolute(name).lexically_relative(fs::current_path());
    // lexically_relative gives an empty path when no relative form exists, and that case becomes
    // ".".
    return yo::path(any::string(relative.empty() ? std::string(".") : relative.string()));
}

std::size_t fork_source::read_at(std::uint64_t position, void* buffer, std::size_t count) {
    if (position >= fork_->size())
        return 0;
    fork_->set_position(position);
    std::size_t done = 0;
    // Reads repeat until count bytes arrive or one read returns zero.
    while (done < count) {
        const std::uint32_t n = fork_->read(static_cast<std::uint8_t*>(buffer) + done, std::uint32_t(count - done));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::unique_ptr<format::archive> make_reader(yo::file& file) { return std::make_unique<format::zip::archive>(file); }

}  // namespace seatool
