// algorithm::decompressor: what every decoder offers to the decompression
// transform (stream::decompress_transform) and to readers that decode into
// memory.
//
// A decoder overrides start() to reset its own state (calling the base to
// remember the input) and produce() to decode. For speed its hot loop should
// take input through source().peek() / consume() (a block at a time, no
// virtual call per byte; the transform hands it a stream::buffered_input,
// whose peek is its own buffer) and write output in blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"

namespace algorithm {

class decompressor {
public:
    decompressor() = default;
    decompressor(const decompressor&) = delete;
    decompressor& operator=(const decompressor&) = delete;
    virtual ~decompressor() = default;

    // Remembers the input (not owned) and resets the decoder.
    virtual void start(stream::input& source) { source_ = &source; }
    virtual void finish() {}
    // Appends decoded bytes to the array, calling produce until count bytes
    // were added or the data ended; returns the number appended. A produce
    // call may overshoot the count; those bytes are kept, not dropped.
    virtual std::uint64_t decompress_into(std::vector<std::uint8_t>& array, std::uint64_t count);
    // Decodes until at least `limit` bytes were written in this call or the
    // compressed data ends, flushes the output and returns the number written
    // (possibly 0); once everything has been written, returns stream::unknown
    // ("-1").
    virtual std::uint64_t produce(stream::output& target, std::uint64_t limit) = 0;

protected:
    stream::input& source() { return *source_; }

private:
    stream::input* source_ = nullptr;
};

}  // namespace algorithm
