// One-entry archives made by a real ZIP writer at test time, and the fields
// a test changes in them afterwards (the host tests of the ZIP reader and of
// seatool): names and stated sizes, found through the end record, so no
// search for bytes can hit the data instead.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

namespace test_support {

// Writes `name` with `content` into a fresh `folder` and runs `command`
// there, which makes out.zip of it; returns out.zip's path, or an empty path
// when the command failed.
inline std::filesystem::path zip_one_file(const std::filesystem::path& folder, const std::string& command,
                                          const std::string& name, const std::string& content) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << content;
    const std::string line = "cd '" + folder.string() + "' && (" + command + ") >/dev/null";
    if (std::system(line.c_str()) != 0)
        return {};
    return folder / "out.zip";
}

// The bytes of an archive of one entry (no archive comment), and where that
// entry's fields lie in its local and central headers.
struct one_entry_zip {
    std::vector<std::uint8_t> bytes;

    explicit one_entry_zip(const std::filesystem::path& file) {
        bytes = file_bytes(file);
    }

    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t(bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16) |
               std::uint32_t(bytes.at(at + 3)) << 24;
    }
    void set_u32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.at(at + i) = std::uint8_t(value >> 8 * i);
    }

    // The directory's offset in the end record; the local header's in the
    // central one.
    std::size_t central() const { return u32(bytes.size() - 22 + 16); }
    std::size_t local() const { return u32(central() + 42); }

    std::size_t local_name() const { return local() + 30; }
    std::size_t central_name() const { return central() + 46; }
    std::size_t local_size() const { return local() + 22; }  // uncompressed
    std::size_t central_size() const { return central() + 24; }

    void write(const std::filesystem::path& file) const {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

}  // namespace test_support
