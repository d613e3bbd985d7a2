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

struct huft_entry {
    // 0..13: a base (value) with that many extra bits; 15: end of block;
    // 16: literal byte (value); 17..31: link to a sub-table at index value,
    // indexed by (op - 16) further bits; 99: no code maps here.
    std::uint8_t op;
    std::uint8_t bits;  // bits this entry consumes
    std::uint16_t value;
};

constexpr std::uint8_t op_end_of_block = 15;
constexpr std::uint8_t op_literal = 16;
constexpr std::uint8_t op_invalid = 99;

class huft {
public:
    // lengths[0..n): code length per symbol (0: unused). Symbols below
    // `simple` are literals (below 256) or end of block (256); symbol i from
    // `simple` on takes base[i - simple] and extra[i - simple] extra bits, an
    // extra count of op_invalid marking a symbol that may not be used.
    // Raises algorithm::exception (where "algorithm::zip::huft") for an
    // over-subscribed code; an incomplete code is accepted, its unused
    // entries decode as invalid.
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
