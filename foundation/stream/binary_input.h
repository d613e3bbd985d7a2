// stream::binary_input: reads the fixed-size integer fields of headers in one
// byte order (little-endian for ZIP, big-endian for QVX5). Give it a
// stream::safe_input where a missing byte must be an error; over a plain
// input, missing bytes read as zero. position() counts the bytes consumed
// since construction, which header readers report as the header's size.
#pragma once

#include <cstdint>

#include "foundation/stream/input.h"

namespace stream {

enum class byte_order { little, big };

class binary_input {
public:
    explicit binary_input(input& source, byte_order order = byte_order::little)
        : source_(&source), order_(order) {}

    std::uint8_t read_u8();
    std::uint16_t read_u16();
    std::uint32_t read_u32();
    // A raw byte run; returns the number of bytes read.
    std::uint32_t read(void* buffer, std::uint32_t count);
    std::uint64_t position() const { return consumed_; }

private:
    std::uint32_t read_value(unsigned width);

    input* source_;
    byte_order order_;
    std::uint64_t consumed_ = 0;
};

}  // namespace stream
