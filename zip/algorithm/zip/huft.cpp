// Builds the lookup tables of huft.h from a list of code lengths.
//
// Codes are assigned canonically (shorter codes first, equal lengths in
// symbol order). A code no longer than the first-level width fills every
// first-level slot whose low bits match it; a longer code shares a sub-table
// with the other codes that start with the same first-level bits. Those codes
// are neighbours in canonical order, so each sub-table is sized by the last
// (longest) code of its run.
#include "zip/algorithm/zip/huft.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/un/exception.h"

namespace algorithm::zip {

namespace {

constexpr unsigned max_code_bits = 15;  // Deflate never codes longer
constexpr unsigned max_symbols = 320;   // comfortably above the largest alphabet (288)

// The low `length` bits of `code` in reverse order (length 1..16): all 16
// reversed by swapping halves, bytes, nibbles, pairs and bits, then the
// unused low ones dropped. Called for every code of every table, so no
// loop per bit.
unsigned reverse_bits(unsigned code, unsigned length) {
    code = (code >> 8 & 0x00FF) | (code & 0x00FF) << 8;
    code = (code >> 4 & 0x0F0F) | (code & 0x0F0F) << 4;
    code = (code >> 2 & 0x3333) | (code & 0x3333) << 2;
    code = (code >> 1 & 0x5555) | (code & 0x5555) << 1;
    return code >> (16 - length);
}

[[noreturn]] void fail(const char* what) { throw algorithm::exception(what, "algorithm::zip::huft"); }

}  // namespace

void huft::build(const std::uint8_t* lengths, unsigned n, unsigned simple, const std::uint16_t* base,
                 const std::uint8_t* extra, unsigned lookup_bits) {
    if (n > max_symbols)
        fail("bad input, more codes than bits");

    std::array<unsigned, max_code_bits + 1> count{};
    for (unsigned i = 0; i < n; ++i) {
        if (lengths[i] > max_code_bits)
            fail("bad input, more codes than bits");
        ++count[lengths[i]];
    }
    count[0] = 0;

    unsigned shortest = 1;
    while (shortest <= max_code_bits && count[shortest] == 0)
        ++shortest;
    if (shortest > max_code_bits) {
        // No codes at all: a table on which every lookup is invalid.
        entries_.assign(std::size_t(1) << lookup_bits, entry_invalid);
        lookup_bits_ = lookup_bits;
        return;
    }
    unsigned longest = max_code_bits;
    while (count[longest] == 0)
        --longest;
    // The first level always has the width asked for, so that a decoder
    // may index it with a constant mask.
    const unsigned root = lookup_bits;

    // Code space: an over-full length is an error; space left over at the
    // end (an incomplete code) is allowed and simply decodes as invalid.
    std::int32_t left = std::int32_t(1) << shortest;
    for (unsigned len = shortest; len < longest; ++len) {
        left -= std::int32_t(count[len]);
        if (left < 0)
            fail("bad input, more codes than bits");
        left <<= 1;
    }
    if (std::int32_t(count[longest]) > left)
        fail("short input");

    // Canonical first code of each length, then symbols sorted by length.
    std::array<unsigned, max_code_bits + 2> next_code{};
    std::array<unsigned, max_code_bits + 2> slot{};
    for (unsigned len = 1, code = 0, at = 0; len <= max_code_bits; ++len) {
        code = (code + count[len - 1]) << 1;
        next_code[len] = code;
        slot[len] = at;
        at += count[len];
    }
    std::array<std::uint16_t, max_symbols> sorted{};
    std::array<std::uint16_t, max_symbols> codes{};
    unsigned used = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (lengths[i] != 0) {
            sorted[slot[lengths[i]]++] = std::uint16_t(i);
            ++used;
        }
    }
    for (unsigned k = 0; k < used; ++k)
        codes[k] = std::uint16_t(next_code[lengths[sorted[k]]]++);

    auto entry_for = [&](unsigned symbol, unsigned bits) {
        if (symbol < simple) {
            if (symbol == 256)
                return make_entry(0, entry_special | entry_end_of_block, bits, bits);
            return make_entry(symbol, entry_literal, bits, bits);
        }
        const std::uint8_t ex = extra[symbol - simple];
        if (ex == op_invalid)
            return entry_invalid;
        if (ex == op_long_base)
            return make_entry(base[symbol - simple], entry_special, bits, bits);
        return make_entry(base[symbol - simple], 0, bits, bits + ex);
    };

    // The first level grows by doubling: while the codes of length `filled`
    // are entered, it is 2^filled entries long, each code in its one slot;
    // doubling it copies every shorter code into the slots that differ only
    // in the new top bit, which is where it belongs. Slots no code takes
    // stay invalid (an incomplete code).
    entries_.resize(std::size_t(1) << root);
    lookup_bits_ = root;
    huft_entry* const first = entries_.data();
    unsigned filled = std::min(shortest, root);
    std::fill_n(first, std::size_t(1) << filled, entry_invalid);
    auto grow = [&](unsigned to) {
        for (; filled < to; ++filled)
            std::memcpy(first + (std::size_t(1) << filled), first, sizeof(huft_entry) << filled);
    };
    unsigned k = 0;
    for (; k < used && lengths[sorted[k]] <= root; ++k) {
        const unsigned len = lengths[sorted[k]];
        grow(len);
        first[reverse_bits(codes[k], len)] = entry_for(sorted[k], len);
    }
    grow(root);
    while (k < used) {
        // One run of codes sharing their first `root` bits: one sub-table.
        const unsigned prefix = unsigned(codes[k]) >> (lengths[sorted[k]] - root);
        unsigned end = k + 1;
        while (end < used && unsigned(codes[end] >> (lengths[sorted[end]] - root)) == prefix)
            ++end;
        const unsigned sub_bits = lengths[sorted[end - 1]] - root;
        const std::size_t offset = entries_.size();
        entries_.resize(offset + (std::size_t(1) << sub_bits), entry_invalid);
        entries_[reverse_bits(prefix, root)] = make_entry(unsigned(offset), entry_special | entry_link, sub_bits, root);
        for (; k < end; ++k) {
            const unsigned len = lengths[sorted[k]] - root;
            const huft_entry e = entry_for(sorted[k], len);
            const unsigned low = codes[k] & ((1u << len) - 1);
            for (unsigned i = reverse_bits(low, len); i < (1u << sub_bits); i += 1u << len)
                entries_[offset + i] = e;
        }
    }
}

}  // namespace algorithm::zip
