// CRC-16/ARC, its table computed at compile time from the polynomial.
#include "foundation/stream/crc16.h"

#include <array>

namespace stream {

namespace {

constexpr std::uint16_t polynomial = 0xA001;  // reflected

constexpr std::array<std::uint16_t, 256> make_table() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ polynomial : r >> 1;
        t[i] = std::uint16_t(r);
    }
    return t;
}

constexpr std::array<std::uint16_t, 256> table = make_table();
// The polynomial's own entry: a one bit that falls off the low end.
static_assert(table[0x80] == polynomial);

}  // namespace

std::uint16_t crc16::step(std::uint16_t reg, std::uint8_t byte) {
    return std::uint16_t(table[(reg ^ byte) & 0xFF] ^ (reg >> 8));
}

std::uint16_t crc16::fold(std::uint16_t reg, const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (; count > 0; --count)
        reg = step(reg, *p++);
    return reg;
}

}  // namespace stream
