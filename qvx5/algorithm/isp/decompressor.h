// algorithm::isp::decompressor: QVX5 method 13, an LZ77 stream over a
// 64000-byte window whose literals, lengths and distances are coded with
// canonical prefix codes, sent in the stream with a fixed meta code or taken
// from one of five presets (docs/qvx5.md). Two literal/length codes
// alternate: the first after a literal (and at the start), the second after
// a match.
//
// Why it is fast: input is read where the source holds it, through the
// shared LSB-first bit source (foundation/algorithm/bit_input.h), and one
// 12-bit table lookup resolves every code of up to 12 bits; only longer
// codes walk a small tree bit by bit (the format's codes rarely need it).
// Output goes to the shared linear window (foundation/algorithm/lz_window.h),
// so matches never wrap, and leaves in whole 64000-byte writes.
//
// Safety: every malformed stream ends with algorithm::exception: a code
// that leads to no symbol ("invalid code"), code lengths past the end of
// their list or too long ("invalid code lengths"), more tree nodes than the
// pool holds ("code tree too large"), a distance before the first byte or
// beyond the window ("invalid distance") and input that ends before the end
// symbol ("unexpected end of compressed data"). Memory is fixed.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/algorithm/bit_input.h"
#include "foundation/algorithm/lz_window.h"
#include "foundation/stream/decompressor.h"
#include "qvx5/algorithm/isp/code.h"

namespace algorithm::isp {

class decompressor : public algorithm::decompressor {
public:
    decompressor();

    void start(stream::input& source) override;
    std::uint64_t produce(stream::output& target, std::uint64_t limit) override;

private:
    // A table entry: a symbol resolved by `length` (1 to 12) bits, a tree
    // root (length tree_marker, symbol = node index), or empty (length 0).
    struct entry {
        std::uint16_t symbol;
        std::uint8_t length;
    };
    static constexpr std::uint8_t tree_marker = 31;
    using table = std::array<entry, 1u << table_bits>;
    struct node {
        std::uint16_t symbol;  // inner_node while it leads on
        std::uint16_t left;    // 0: none
        std::uint16_t right;
    };
    static constexpr std::uint16_t inner_node = 0xFFFF;
    static constexpr unsigned node_count = 1796;  // node 0 is never handed out

    void read_header();
    void build(table& t, const std::int16_t* lengths, unsigned count);
    void read_lengths(std::int16_t* lengths, unsigned count);
    unsigned decode_slow(const table& t);
    void decode(stream::output& target, std::uint64_t limit);

    enum class phase { header, data, draining, done };

    bit_input bits_;
    lz_window out_;
    table meta_{};
    table first_{}, second_{}, distance_{};
    std::array<node, node_count> nodes_{};
    unsigned next_node_ = 1;
    phase phase_ = phase::done;
    bool after_match_ = false;  // the next symbol uses the second code
    std::uint64_t written_ = 0;
};

}  // namespace algorithm::isp
