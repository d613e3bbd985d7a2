// What the ISP decoder and encoder (QVX5 method 13) share: the symbol
// alphabet, the meta code that sends code lengths, the five preset codes
// and the canonical code rule. docs/qvx5.md describes the stream.
//
// Literal/length symbols: 0-255 a literal byte; 256-317 a match of length
// symbol - 253 (3 to 64); 318 a length of 65 + 10 extra bits; 319 a length
// of 65 + 15 extra bits; 320 the end. Distance symbol d: distance 1 for
// d = 0, else 2^(d-1) + 1 + (d - 1) extra bits.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace algorithm::isp {

constexpr std::size_t window_size = 64000;
constexpr unsigned literal_symbols = 321;
constexpr unsigned first_length_symbol = 256;
constexpr unsigned long_length_symbol = 318;   // + 10 extra bits
constexpr unsigned longer_length_symbol = 319;  // + 15 extra bits
constexpr unsigned end_symbol = 320;
constexpr unsigned shortest_match = 3;
constexpr unsigned longest_match = 65 + 32767;
// The header's 3-bit count n sends n + 10 distance lengths: up to 17
// symbols, whose last reaches 2^15 + 2^15 = 65536 (more than the window).
constexpr unsigned min_distance_symbols = 10;
constexpr unsigned max_distance_symbols = 17;
constexpr unsigned preset_count = 5;
// Codes of up to this length resolve with one table lookup.
constexpr unsigned table_bits = 12;

// The number of distance symbols that covers `distance` (at least 1).
constexpr unsigned distance_symbol(std::uint32_t distance) { return unsigned(std::bit_width(distance - 1)); }
static_assert(distance_symbol(1) == 0 && distance_symbol(2) == 1 && distance_symbol(64000) == 16);

// The meta code: 37 symbols, each a bit pattern whose bit 0 comes first.
// 0-30 mean a length of symbol + 1, 31 "no code", 32 and 33 the previous
// length plus and minus one, 34-36 runs of the previous length (1 + 1 bit,
// 2 + 3 bits, 10 + 6 bits more entries, each then one more).
struct meta_pattern {
    std::uint16_t bits;
    std::uint8_t length;
};
constexpr unsigned meta_symbols = 37;
extern const std::array<meta_pattern, meta_symbols> meta_code;
constexpr unsigned meta_plus_one = 32, meta_minus_one = 33, meta_repeat_short = 34, meta_repeat = 35,
                   meta_repeat_long = 36, meta_no_code = 31;

// One preset: the lengths of its two literal/length codes and its distance
// code (presets.cpp says where they come from).
struct preset {
    std::array<std::uint8_t, literal_symbols> first;
    std::array<std::uint8_t, literal_symbols> second;
    std::array<std::uint8_t, 14> distance;
    unsigned distance_count;
};
// Preset 1 to 5, unpacked.
preset preset_lengths(unsigned index);

// The canonical code of `count` lengths (0 or less: no code): codes in
// order of length, then symbol, as bit patterns to send first bit first
// (bit 0 of the value). Codes longer than 32 bits are refused by the caller.
void canonical_codes(const std::int16_t* lengths, unsigned count, std::uint32_t* codes);

}  // namespace algorithm::isp
