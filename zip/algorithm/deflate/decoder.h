// algorithm::deflate::decoder: the Deflate (RFC 1951) engine behind
// algorithm::deflate::decompressor.
//
// Why it is fast: input arrives in blocks of up to 32 KiB that the engine
// pulls itself (one call per block, not per byte) into a 64-bit bit buffer,
// refilled with one unaligned 8-byte load while at least 8 input bytes are
// left; one refill covers a whole length/distance pair. Codes resolve through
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
// and consuming any of them raises. Bytes read ahead past the end of the
// final block are handed back to the source, so data that follows a Deflate
// stream (a ZIP data descriptor) can be read next. A back-reference reaching
// before the first output byte reads zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zip/algorithm/zip/huft.h"

namespace algorithm::deflate {

class decoder {
public:
    class source {
    public:
        // Up to count bytes into buffer; 0 at the end of the data.
        virtual std::size_t fill(std::uint8_t* buffer, std::size_t count) = 0;
        // Bytes read but not part of the Deflate stream, to be read next.
        virtual void give_back(const std::uint8_t* bytes, std::size_t count) = 0;

    protected:
        ~source() = default;
    };
    class sink {
    public:
        virtual void write(const std::uint8_t* bytes, std::size_t count) = 0;

    protected:
        ~sink() = default;
    };

    static constexpr std::size_t window_size = 32768;

    decoder();

    void start(source& in);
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

    // ---- Input: block, position, bit buffer -------------------------------
    source* in_ = nullptr;
    std::unique_ptr<std::uint8_t[]> in_buf_;
    std::size_t in_pos_ = 0;
    std::size_t in_len_ = 0;
    bool in_ended_ = false;
    unsigned overread_ = 0;  // zero bytes padded past the end of input
    std::uint64_t bitbuf_ = 0;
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
