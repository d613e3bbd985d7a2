#include "qvx5/algorithm/isp/code.h"

namespace algorithm::isp {

// Fixed by the format. It is a complete prefix code, but not the canonical
// code of its lengths: it must be entered pattern by pattern.
const std::array<meta_pattern, meta_symbols> meta_code = {{
    {0x5D8, 11}, {0x058, 8},  {0x040, 8},  {0x0C0, 8},  {0x000, 8},  {0x078, 7},  {0x02B, 6},  {0x014, 5},
    {0x00C, 5},  {0x01C, 5},  {0x01B, 5},  {0x00B, 6},  {0x010, 5},  {0x020, 6},  {0x038, 7},  {0x018, 7},
    {0x0D8, 9},  {0xBD8, 12}, {0x180, 10}, {0x680, 11}, {0x380, 11}, {0xF80, 12}, {0x780, 12}, {0x480, 11},
    {0x080, 11}, {0x280, 11}, {0x3D8, 12}, {0xFD8, 12}, {0x7D8, 12}, {0x9D8, 12}, {0x1D8, 12}, {0x004, 5},
    {0x001, 2},  {0x002, 2},  {0x007, 3},  {0x003, 4},  {0x008, 5},
}};

namespace {

std::uint32_t reverse32(std::uint32_t v) {
    v = (v >> 1 & 0x55555555u) | (v & 0x55555555u) << 1;
    v = (v >> 2 & 0x33333333u) | (v & 0x33333333u) << 2;
    v = (v >> 4 & 0x0F0F0F0Fu) | (v & 0x0F0F0F0Fu) << 4;
    v = (v >> 8 & 0x00FF00FFu) | (v & 0x00FF00FFu) << 8;
    return v >> 16 | v << 16;
}

}  // namespace

// The code value runs over the top bits of a 32-bit number: each code is
// the previous one plus the step of its length, which changes with the
// length. An over-full code wraps around; the table builder then keeps the
// first entry at each place.
void canonical_codes(const std::int16_t* lengths, unsigned count, std::uint32_t* codes) {
    std::uint32_t code = 0;
    std::uint32_t step = 0;
    int previous = 0;
    for (int length = 1; length <= 32; ++length) {
        for (unsigned symbol = 0; symbol < count; ++symbol) {
            if (lengths[symbol] != length)
                continue;
            code += step;
            if (length != previous) {
                step = length == 32 ? 1u : 1u << (32 - length);
                previous = length;
            }
            codes[symbol] = reverse32(code);
        }
    }
}

}  // namespace algorithm::isp
