// algorithm::zip::huft: two-level lookup tables for the canonical Huffman
// codes of Deflate.
//
// The first level is indexed by the next `lookup_bits()` input bits (least
// significant bit first, as Deflate packs its codes). An entry either
// resolves a whole code or links to a sub-table that the following bits
// index. Every entry says how many bits it accounts for, so the decoder
// drops `bits` and moves on without knowing the code itself.
//
// All tables live in one owned array that is reused from block to block, so
// building a table allocates nothing once the decoder has warmed up.
#pragma once

#include <cstdint>
#include <vector>

namespace algorithm::zip {

// An entry is one 32-bit word that holds all the hot loop needs, so a code
// costs one load:
//   bits 0..7    the bits the entry consumes: the code's own length plus,
//                for a length or distance base, its extra bits (a link: the
//                first-level width);
//   bits 8..11   the code's own length, where the extra bits start (a link:
//                the sub-table's width);
//   bits 12..15  the kind: literal, or special (end of block, link to a
//                sub-table, or no code at all: special alone);
//   bits 16..31  the value: the literal byte, the base, the sub-table's index.
// A base without a kind bit has its extra bits right above its code.
using huft_entry = std::uint32_t;

constexpr huft_entry entry_literal = 1u << 15;
constexpr huft_entry entry_special = 1u << 14;
constexpr huft_entry entry_link = 1u << 13;
constexpr huft_entry entry_end_of_block = 1u << 12;
constexpr huft_entry entry_invalid = entry_special;  // consumes nothing

constexpr unsigned entry_bits(huft_entry e) { return e & 0xFF; }
constexpr unsigned entry_code_bits(huft_entry e) { return (e >> 8) & 0xF; }
constexpr unsigned entry_value(huft_entry e) { return e >> 16; }
constexpr huft_entry make_entry(unsigned value, huft_entry kind, unsigned code_bits, unsigned bits) {
    return huft_entry(value) << 16 | kind | code_bits << 8 | bits;
}

// Extra bits of a base: its `extra` field; op_invalid marks a symbol that
// may not be used, op_long_base a base whose extra bits the decoder reads
// itself: a special entry that consumes just the code, its value the base.
constexpr std::uint8_t op_invalid = 99;
constexpr std::uint8_t op_long_base = 98;

class huft {
public:
    // lengths[0..n): code length per symbol (0: unused). Symbols below
    // `simple` are literals (below 256) or end of block (256); symbol i from
    // `simple` on takes base[i - simple] and extra[i - simple] extra bits, an
    // extra count of op_invalid marking a symbol that may not be used
    // (op_long_base: see above).
    // Raises algorithm::exception (where "algorithm::zip::huft") for an
    // over-subscribed code; an incomplete code is accepted, its unused
    // entries decode as invalid.
    // The first level has exactly `lookup_bits` bits.
    void build(const std::uint8_t* lengths, unsigned n, unsigned simple, const std::uint16_t* base,
               const std::uint8_t* extra, unsigned lookup_bits);

    const huft_entry* table() const { return entries_.data(); }
    unsigned lookup_bits() const { return lookup_bits_; }
    std::uint32_t mask() const { return (1u << lookup_bits_) - 1; }

private:
    std::vector<huft_entry> entries_;
    unsigned lookup_bits_ = 0;
};

}  // namespace algorithm::zip
