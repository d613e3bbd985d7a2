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

// Copies a back-reference of `length` bytes from `distance` behind `out`;
// returns the new end. Distances of 8 and more move whole words, which may
// write up to 7 bytes past the end; those land in slack and are overwritten
// before anything reads them.
inline std::uint8_t* copy_match(std::uint8_t* out, std::size_t distance, std::size_t length) {
    const std::uint8_t* src = out - distance;
    std::uint8_t* const end = out + length;
    if (distance >= 8) {
        do {
            std::uint64_t word;
            std::memcpy(&word, src, 8);
            std::memcpy(out, &word, 8);
            src += 8;
            out += 8;
        } while (out < end);
    } else if (distance == 1) {
        std::memset(out, *src, length);
    } else {
        do
            *out++ = *src++;
        while (out < end);
    }
    return end;
}

}  // namespace algorithm
