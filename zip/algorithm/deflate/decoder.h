// algorithm::deflate::decoder: the Deflate (RFC 1951) engine behind
// algorithm::deflate::decompressor.
//
// Why it is fast: input is read where it lies. The engine takes a view of
// the source's own buffer with peek() (a stream::buffered_input's block, or
// the memory of a stream::memory_input), walks it through a pointer into a
// bit buffer of one machine word, refilled with one unaligned word load
// while a word is left, and tells the source with consume() how far it got,
// once per view. No copy, no virtual call per byte, nothing handed back.
// On a 64-bit machine one refill covers a whole length/distance pair; the
// 32-bit build (what recipients run) keeps a 32-bit buffer, because 64-bit
// shifts there take two instructions and two of its few registers, and
// refills once more before a distance. Codes resolve through
// the two-level tables of algorithm::zip::huft, usually in one lookup.
// Output goes to a linear buffer that keeps the previous 32 KiB in front of
// the bytes being decoded, so back-references never wrap, and matches are
// copied eight bytes at a time into slack space behind the write position.
//
// The output rhythm is fixed: the sink receives whole windows of 32768 bytes
// while blocks are decoded, and the last partial window from drain().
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

#include "foundation/stream/input.h"
#include "zip/algorithm/zip/huft.h"

namespace algorithm::deflate {

class decoder {
public:
    using bit_buffer = std::uintptr_t;  // a machine word
    static constexpr unsigned bit_buffer_bits = 8 * sizeof(bit_buffer);

    class sink {
    public:
        virtual void write(const std::uint8_t* bytes, std::size_t count) = 0;

    protected:
        ~sink() = default;
    };

    static constexpr std::size_t window_size = 32768;

    decoder();

    void start(stream::input& in);
    bool more_blocks() const { return more_blocks_; }
    // Decodes whole blocks while more remain and fewer than limit bytes went
    // to out in this call; returns the number of bytes written.
    std::uint64_t decode(sink& out, std::uint64_t limit);
    // Writes the bytes decoded but not yet written (the last partial window).
    std::size_t drain(sink& out);

private:
    void decode_block();
    void decode_stored();
    void decode_dynamic_tables();
    void decode_codes(const algorithm::zip::huft& lit, const algorithm::zip::huft& dist);
    void build_fixed_tables();

    unsigned take(unsigned n);
    void refill();
    void refill_slow();
    void fetch();
    void return_whole_bytes();
    void flush_window();

    // ---- Input: the source's view, position in it, bit buffer ----------------
    stream::input* in_ = nullptr;
    const std::uint8_t* in_buf_ = nullptr;  // the last view peek() gave
    std::size_t in_pos_ = 0;                // next byte of it for the bit buffer
    std::size_t in_len_ = 0;
    bool in_ended_ = false;
    unsigned overread_ = 0;  // zero bytes padded past the end of input
    bit_buffer bitbuf_ = 0;
    unsigned bitcount_ = 0;

    // ---- Output: history, windows being filled, slack ----------------------
    std::unique_ptr<std::uint8_t[]> out_buf_;
    std::uint8_t* window_ = nullptr;  // first byte not yet written to the sink
    std::uint8_t* out_ = nullptr;     // next byte to decode
    sink* sink_ = nullptr;
    std::uint64_t written_ = 0;

    bool more_blocks_ = false;
    bool fixed_built_ = false;
    algorithm::zip::huft lit_, dist_, lengths_, fixed_lit_, fixed_dist_;
};

}  // namespace algorithm::deflate
