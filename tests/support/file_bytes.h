// A whole file's bytes in one read. The tests' own code is compiled
// unoptimised in the sanitized host build, where copying a file through
// stream iterators costs a dozen calls per byte: a few archives read that
// way took most of a test program's time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace test_support {

// Empty when the file cannot be read.
template <class Bytes = std::vector<std::uint8_t>>
Bytes file_bytes(const std::filesystem::path& file) {
    Bytes bytes;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    if (size <= 0)
        return bytes;
    bytes.resize(std::size_t(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

}  // namespace test_support
