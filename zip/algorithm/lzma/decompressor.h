// algorithm::lzma::decompressor: ZIP method 14 behind the
// algorithm::decompressor interface. The entry's data starts with a small
// header of its own: two version bytes of the writer's (ignored), the size
// of the properties (two bytes, little-endian, always 5) and the five
// properties bytes; the LZMA stream follows. General-purpose flag bit 1 says
// the stream ends with an end marker; without it the stream ends after the
// entry's uncompressed size, which also bounds the window either way
// (decoder.h).
//
// The engine copies compressed bytes a block at a time with read() and may
// read past the stream's end: the item reader bounds every entry's data by
// its compressed size and skips to that bound afterwards. Output is written
// straight from the engine's window, so the transform needs no buffers.
#pragma once

#include <cstdint>

#include "foundation/stream/decompressor.h"
#include "zip/algorithm/lzma/decoder.h"

namespace algorithm::lzma {

class decompressor : public algorithm::decompressor {
public:
    // `size`: the entry's uncompressed size (decoder::no_size if unknown).
    decompressor(std::uint64_t size, bool end_marker) : size_(size), end_marker_(end_marker) {}

    void start(stream::input& source) override;
    std::uint64_t produce(stream::output& target, std::uint64_t limit) override;

private:
    decoder engine_;
    std::uint64_t size_;
    bool end_marker_;
};

}  // namespace algorithm::lzma
