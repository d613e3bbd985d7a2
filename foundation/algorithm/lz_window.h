// algorithm::lz_window: the output side of the LZ77 decoders (Deflate,
// ISP). A linear buffer keeps the previous window of history in front of
// the bytes being decoded, so back-references never wrap: several windows
// are decoded in place and the history is moved only once per pass. Behind
// the last window lies slack for a match started just before its end plus
// the overrun of copy_match.
//
// The output rhythm is fixed: the target receives whole windows while
// decoding goes on (flush), and the last partial window from drain().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/stream/output.h"

namespace algorithm {

class lz_window {
public:
    // `window`: the size of a write and of the history; `longest_match`:
    // what one back-reference may copy past a window's end.
    lz_window(std::size_t window, std::size_t windows_per_pass, std::size_t longest_match);

    // Clears the history (references before the first byte read zeros).
    void start();
    std::size_t size() const { return window_size_; }
    // Writes the window at `window` (full) to the target and moves on,
    // bringing the history to the front when the pass is full.
    void flush(stream::output& target);
    // Writes the bytes decoded but not yet written (the last partial
    // window); returns their number.
    std::size_t drain(stream::output& target);
    // Bytes decoded so far that a back-reference may reach, up to the window.
    std::size_t reach(const std::uint8_t* at) const { return std::size_t(at - first_); }

    std::uint8_t* window = nullptr;  // first byte not yet written
    std::uint8_t* out = nullptr;     // next byte to decode
    std::uint8_t* window_end() const { return window + window_size_; }

private:
    std::size_t window_size_;
    std::size_t area_;  // history and the windows of one pass
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint8_t* first_ = nullptr;  // the first byte decoded, or the history's start
};

// Stores past a match's end that copy_match may make; the window keeps
// this much slack behind its last byte.
inline constexpr std::size_t copy_overrun = 4 * sizeof(std::uintptr_t);

// Copies a back-reference of `length` bytes from `distance` behind `out`;
// returns the new end. It moves whole machine words and may store up to
// copy_overrun bytes past the end; those land in slack and are overwritten
// before anything reads them.
//  - distance of a word or more: four words before the first test, which
//    covers most matches of real data without a loop, then two chunks per
//    turn; a chunk is two words (one 16-byte move on a 64-bit machine)
//    where the distance allows, else one;
//  - distance 1: the byte repeated across a word, stored word by word;
//  - shorter distances: each word stored one distance further on, so its
//    first `distance` bytes, which are final, repeat the pattern.
inline std::uint8_t* copy_match(std::uint8_t* out, std::size_t distance, std::size_t length) {
    using word = std::uintptr_t;
    constexpr std::size_t w = sizeof(word);
    const std::uint8_t* src = out - distance;
    std::uint8_t* const end = out + length;
    auto move = [](std::uint8_t* to, const std::uint8_t* from) {
        word v;
        std::memcpy(&v, from, w);
        std::memcpy(to, &v, w);
    };
    // Two words at a time: one 16-byte move where the machine has one.
    auto move_pair = [](std::uint8_t* to, const std::uint8_t* from) {
        std::uint8_t pair[2 * w];
        std::memcpy(pair, from, 2 * w);
        std::memcpy(to, pair, 2 * w);
    };
    // Chunks of `size` bytes (at most the distance): four words' worth
    // before the first test, then two chunks per turn.
    auto chunks = [&](auto move_chunk, std::size_t size) {
        for (std::size_t at = 0; at < 4 * w; at += size)
            move_chunk(out + at, src + at);
        if (length > 4 * w) {
            out += 4 * w;
            src += 4 * w;
            do {
                move_chunk(out, src);
                move_chunk(out + size, src + size);
                out += 2 * size;
                src += 2 * size;
            } while (out < end);
        }
    };
    if (distance >= 2 * w) {
        chunks(move_pair, 2 * w);
    } else if (distance >= w) {
        chunks(move, w);
    } else if (distance == 1) {
        const word v = word(*src) * (~word(0) / 0xFF);
        do {
            std::memcpy(out, &v, w);
            std::memcpy(out + w, &v, w);
            out += 2 * w;
        } while (out < end);
    } else {
        do {
            move(out, src);
            out += distance;
            src += distance;
        } while (out < end);
    }
    return end;
}

}  // namespace algorithm
