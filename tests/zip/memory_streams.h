// Test helpers: an output that records every write it receives, and a
// little-endian byte builder for hand-made ZIP records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/stream/output.h"

namespace zip_test {

// Keeps every byte written in `bytes` and each write's size in `writes`, so a test can check how
// the output was split into writes as well as what it contained.
class recording_output : public stream::output {
public:
    using stream::output::put;
    using stream::output::write;
    void write(const void* buffer, std::uint32_t count) override {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
        writes.push_back(count);
    }
    // A single byte goes through write, so it shows in `writes` as a write of 1.
    void put(std::uint8_t byte) override { write(&byte, 1); }
    // The position is the count of bytes recorded so far, starting at 0.
    std::uint64_t position() override { return bytes.size(); }

    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> writes;
};

struct bytes_builder {
    std::vector<std::uint8_t> bytes;
    bytes_builder& u8(unsigned v) {
        bytes.push_back(std::uint8_t(v));
        return *this;
    }
    // Little-endian: u16(0x1234) appends 0x34 then 0x12, and bits above the low 16 are dropped.
    bytes_builder& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    // Two u16 calls, low half first, so 0x01020304 appends 04 03 02 01.
    bytes_builder& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    bytes_builder& text(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

}  // namespace zip_test
