// Builds hand-made binary records field by field, each integer in the byte
// order its format names: ZIP records are little-endian, QVX5 records and
// the settings block big-endian.
//   byte_builder().text("PK\x05\x06").u16le(0).u32le(46).bytes
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace test_support {

struct byte_builder {
    std::vector<std::uint8_t> bytes;

    byte_builder& u8(unsigned v) {
        bytes.push_back(std::uint8_t(v));
        return *this;
    }
    byte_builder& u16le(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    byte_builder& u32le(std::uint32_t v) { return u16le(v & 0xFFFF).u16le(v >> 16); }
    byte_builder& u64le(std::uint64_t v) { return u32le(std::uint32_t(v)).u32le(std::uint32_t(v >> 32)); }
    byte_builder& u16be(unsigned v) { return u8(v >> 8 & 0xFF).u8(v & 0xFF); }
    byte_builder& u32be(std::uint32_t v) { return u16be(v >> 16).u16be(v & 0xFFFF); }
    byte_builder& text(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

}  // namespace test_support
