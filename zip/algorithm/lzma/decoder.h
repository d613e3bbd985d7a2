// algorithm::lzma::decoder: the LZMA engine behind
// algorithm::lzma::decompressor (ZIP method 14).
//
// LZMA is an LZ77 coder whose every decision (literal or match, which of
// the four recent distances, each bit of a length, a distance or a byte)
// is one binary symbol of an adaptive range coder: an 11-bit probability
// per context, moved a 32nd of the way towards each bit it sees. The
// stream is therefore decoded bit by bit, and the cost of a byte is the
// cost of its bits. What the engine does about that:
//  - The range coder's state (range, code), the input pointer, the output
//    position and the four recent distances live in locals of one loop
//    (run()), which calls nothing per bit: every bit is decoded inline, the
//    eight bits of a literal without a branch on the bit's value.
//  - Input is copied a block at a time into a buffer of the engine's own,
//    which keeps at least `input_margin` bytes ahead of the loop, so the
//    loop checks the input once per symbol, not once per bit. Past the
//    input's last byte the buffer holds zeros; a symbol that needed any of
//    them raises "unexpected end of compressed data".
//  - Output is decoded into a circular window as large as the stream can
//    need (the smaller of the stated dictionary and the entry's size, at
//    least `smallest_window`), so a hostile dictionary size cannot make the
//    32-bit stub allocate more than the output asks for. Matches are copied
//    a machine word at a time (algorithm::copy_match); the window keeps
//    room behind its last byte for the copy's overrun, and is that much
//    longer than the farthest distance it serves, so the overrun never
//    touches a byte a later match may read. The window is written to the
//    output whenever decoding stops: at its end, at the output limit of a
//    call, at the end of the stream.
//
// A stream ends at its end marker or, when the caller gives a size and no
// end marker is expected, after that many bytes. A distance reaching
// before the first byte or beyond the window, an end marker where a size
// was expected... each raise algorithm::exception; nothing is read from
// the window that was not written first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"

namespace algorithm::lzma {

// The stream's parameters: literal context bits (lc), literal position
// bits (lp), position bits (pb), and the dictionary size the writer used.
struct properties {
    unsigned lc = 0;
    unsigned lp = 0;
    unsigned pb = 0;
    std::uint32_t dictionary = 0;
};

// The five properties bytes: (pb * 5 + lp) * 9 + lc, then the dictionary
// size, little-endian. False when the first byte names no valid triple.
bool parse_properties(const std::uint8_t* bytes, properties& into);

class decoder {
public:
    static constexpr std::uint64_t no_size = ~std::uint64_t(0);

    decoder();
    ~decoder();
    decoder(const decoder&) = delete;
    decoder& operator=(const decoder&) = delete;

    // Starts a stream read from `in` (after any framing): `size` bytes of
    // output, or no_size; with `end_marker` the stream runs to its marker
    // and `size` only bounds the window. Reads the range coder's first five
    // bytes.
    void start(stream::input& in, const properties& p, std::uint64_t size, bool end_marker);
    bool finished() const { return finished_; }
    // Decodes until at least `limit` bytes went to `out` in this call or
    // the stream ended; returns the number written.
    std::uint64_t decode(stream::output& out, std::uint64_t limit);

private:
    void allocate(std::size_t window_bytes, std::size_t probability_count);
    void run(std::uint32_t stop);
    const std::uint8_t* refill(const std::uint8_t* in);
    void check_input_end(const std::uint8_t* in) const;

    // ---- Input ----
    stream::input* source_ = nullptr;
    std::unique_ptr<std::uint8_t[]> input_;
    const std::uint8_t* in_ = nullptr;     // next byte for the range coder
    const std::uint8_t* check_ = nullptr;  // refill when in_ reaches it
    const std::uint8_t* filled_ = nullptr; // end of the bytes read
    bool input_ended_ = false;

    // ---- Window ----
    std::unique_ptr<std::uint8_t[]> window_;
    std::size_t window_capacity_ = 0;
    std::uint32_t reach_ = 0;    // the farthest distance served
    std::uint32_t circle_ = 0;   // where positions wrap (reach_ plus the overrun's room)
    std::uint32_t pos_ = 0;      // next byte to decode
    std::uint32_t written_ = 0;  // first byte not yet written
    bool wrapped_ = false;       // the window has been filled once

    // ---- Coder state ----
    std::unique_ptr<std::uint16_t[]> probabilities_;
    std::size_t probability_capacity_ = 0;
    properties props_;
    std::uint32_t range_ = 0;
    std::uint32_t code_ = 0;
    unsigned state_ = 0;
    std::uint32_t reps_[4] = {};
    std::uint32_t processed_ = 0;  // bytes decoded, modulo 2^32 (for lp and pb)
    std::uint32_t pending_ = 0;    // bytes of a match cut short by a stop
    std::uint64_t remaining_ = 0;  // of a stream with a size
    bool sized_ = false;
    bool finished_ = false;
};

}  // namespace algorithm::lzma
