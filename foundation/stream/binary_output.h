// stream::binary_output: writes the fixed-size integer fields of records in
// one byte order, the writing twin of stream::binary_input (QVX5 records are
// big-endian). Only the tools that make archives write records; the stubs
// never link this.
#pragma once

#include <cstdint>

#include "foundation/stream/binary_input.h"
#include "foundation/stream/output.h"

namespace stream {

class binary_output {
public:
    explicit binary_output(output& target, byte_order order = byte_order::little)
        : target_(&target), order_(order) {}

    void write_u8(std::uint8_t value) { write_value(value, 1); }
    void write_u16(std::uint16_t value) { write_value(value, 2); }
    void write_u32(std::uint32_t value) { write_value(value, 4); }
    void write(const void* buffer, std::uint32_t count) { target_->write(buffer, count); }
    void write_zeros(std::uint32_t count) { target_->put(0, count); }

private:
    void write_value(std::uint32_t value, unsigned width);

    output* target_;
    byte_order order_;
};

}  // namespace stream
