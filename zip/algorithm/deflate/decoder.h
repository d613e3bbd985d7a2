// algorithm::deflate::decoder: the Deflate (RFC 1951) engine behind
// algorithm::deflate::decompressor, and decoder64, the same engine for
// Deflate64 (ZIP method 9) behind decompressor64.
//
// Deflate64 is Deflate with a 64 KiB window: distance codes 30 and 31
// (14 extra bits each) reach that far, and length code 285 takes 16 extra
// bits above a base of 3. The variant is a template parameter, so the
// method-8 hot loop keeps its constant window and carries no test for the
// other method's codes.
//
// Why it is fast: input is read where it lies, through the LSB-first bit
// source the LZ77 decoders share (foundation/algorithm/bit_input.h): a view
// of the source's own buffer, a bit buffer of one machine word refilled
// with one unaligned load and no branch. Codes resolve through the tables
// of algorithm::zip::huft, whose 32-bit entries hold all the loop needs
// (kind, value, code length and extra bits) in one load, with first levels
// of 11 and 8 bits that resolve nearly every code in one probe. The hot
// loop loads the next entry before it refills and before it copies a
// match, decodes up to four literals per refill on a 64-bit machine, and
// runs without bounds checks while a few words of input and the window's
// room are left; a careful loop does the last items. Output goes to the
// shared linear window (foundation/algorithm/lz_window.h), which keeps the
// previous 32 KiB in front of the bytes being decoded, so back-references
// never wrap, and matches are copied a machine word at a time into slack
// space behind the write position.
//
// The output rhythm is fixed: the output receives whole windows (32768
// bytes; 65536 for Deflate64) while blocks are decoded, and the last
// partial window from drain().
//
// Input that ends inside a block is an error ("unexpected end of compressed
// data"): past the last input byte the bit buffer is padded with zero bytes,
// and consuming any of them raises. Only the bytes of the Deflate stream are
// consumed, so data that follows it (a ZIP data descriptor) is read next. A
// back-reference reaching before the first output byte reads zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/algorithm/bit_input.h"
#include "foundation/algorithm/lz_window.h"
#include "foundation/stream/input.h"
#include "foundation/stream/output.h"
#include "zip/algorithm/zip/huft.h"

namespace algorithm::deflate {

// What sets the two methods apart.
struct deflate_format {
    static constexpr std::size_t window_size = 32768;
    static constexpr unsigned distance_codes = 30;
    static constexpr unsigned longest_distance_extra = 13;
    // Whether length code 285 is a base of 3 with 16 extra bits (else 258).
    static constexpr bool long_lengths = false;
    static constexpr std::size_t longest_match = 258;
};

struct deflate64_format {
    static constexpr std::size_t window_size = 65536;
    static constexpr unsigned distance_codes = 32;
    static constexpr unsigned longest_distance_extra = 14;
    static constexpr bool long_lengths = true;
    static constexpr std::size_t longest_match = 3 + 65535;
};

template <class Format>
class basic_decoder {
public:
    static constexpr std::size_t window_size = Format::window_size;

    basic_decoder();

    void start(stream::input& in);
    bool more_blocks() const { return more_blocks_; }
    // Decodes whole blocks while more remain and fewer than limit bytes went
    // to out in this call; returns the number of bytes written.
    std::uint64_t decode(stream::output& out, std::uint64_t limit);
    // Writes the bytes decoded but not yet written (the last partial window).
    std::size_t drain(stream::output& out);

private:
    void decode_block();
    void decode_stored();
    void decode_dynamic_tables();
    void decode_codes(const algorithm::zip::huft& lit, const algorithm::zip::huft& dist);
    void build_fixed_tables();

    unsigned take(unsigned n) { return bits_.take(n); }
    void flush_window();

    algorithm::bit_input bits_;
    algorithm::lz_window out_;
    stream::output* sink_ = nullptr;
    std::uint64_t written_ = 0;

    bool more_blocks_ = false;
    bool fixed_built_ = false;
    algorithm::zip::huft lit_, dist_, lengths_, fixed_lit_, fixed_dist_;
};

using decoder = basic_decoder<deflate_format>;
using decoder64 = basic_decoder<deflate64_format>;
extern template class basic_decoder<deflate_format>;
extern template class basic_decoder<deflate64_format>;

}  // namespace algorithm::deflate
