// CRC-32, tables computed at compile time from the polynomial.
#include "foundation/stream/crc32.h"

#include <array>

namespace stream {

namespace {

constexpr std::uint32_t polynomial = 0xEDB88320u;  // reflected

// tables[0] is the byte-at-a-time table; tables[k] advances a byte that
// still has k more bytes to pass through, so eight bytes fold in one step.
using crc_tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr crc_tables make_tables() {
    crc_tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ polynomial : r >> 1;
        t[0][i] = r;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr crc_tables tables = make_tables();

std::uint32_t load_le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

std::uint32_t crc32::step(std::uint32_t reg, std::uint8_t byte) {
    return tables[0][(reg ^ byte) & 0xFF] ^ (reg >> 8);
}

std::uint32_t crc32::fold(std::uint32_t reg, const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (; count >= 8; count -= 8, p += 8) {
        std::uint32_t one = load_le32(p) ^ reg;
        std::uint32_t two = load_le32(p + 4);
        reg = tables[7][one & 0xFF] ^ tables[6][(one >> 8) & 0xFF] ^ tables[5][(one >> 16) & 0xFF] ^
              tables[4][one >> 24] ^ tables[3][two & 0xFF] ^ tables[2][(two >> 8) & 0xFF] ^
              tables[1][(two >> 16) & 0xFF] ^ tables[0][two >> 24];
    }
    for (; count > 0; --count)
        reg = step(reg, *p++);
    return reg;
}

}  // namespace stream
