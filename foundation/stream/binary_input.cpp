// Header fields in one byte order.
#include "foundation/stream/binary_input.h"

namespace stream {

std::uint32_t binary_input::read_value(unsigned width) {
    std::uint8_t bytes[4] = {};
    // On a short read the missing bytes stay zero, since bytes starts zeroed, and consumed_ grows
    // only by what arrived.
    consumed_ += source_->read(bytes, width);
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        // Little-endian puts byte i at bit 8*i and big-endian reverses that, so the bytes 0x12
        // 0x34 read as 0x3412 or 0x1234.
        unsigned shift = order_ == byte_order::little ? 8 * i : 8 * (width - 1 - i);
        value |= std::uint32_t(bytes[i]) << shift;
    }
    return value;
}

std::uint8_t binary_input::read_u8() { return std::uint8_t(read_value(1)); }
std::uint16_t binary_input::read_u16() { return std::uint16_t(read_value(2)); }
std::uint32_t binary_input::read_u32() { return read_value(4); }

std::uint32_t binary_input::read(void* buffer, std::uint32_t count) {
    std::uint32_t n = source_->read(buffer, count);
    consumed_ += n;
    return n;
}

}  // namespace stream
