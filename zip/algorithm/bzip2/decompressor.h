// algorithm::bzip2::decompressor: ZIP method 12 (BZip2) behind the
// algorithm::decompressor interface. One per archive, started again for
// every entry.
//
// The engine (decompressor.cpp) reads compressed bytes where the source
// holds them, through peek() and consume(), and hands the output over a
// block at a time: every produce() call decodes whole blocks until it has
// written at least `limit` bytes; each block's CRC is checked as it is
// written, the stream's combined CRC at its end. Streams written one after
// another are decoded in turn. Memory grows with the blocks met: 9 bytes
// per byte of the largest block (at most 900000), twice over: two blocks
// are in flight, on a machine with a second processor one sorted back by a
// worker while the next is decoded (foundation/algorithm/block_sort.h).
//
// Randomised blocks, which no encoder has written for twenty years, are
// refused ("randomised blocks are not supported").
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/stream/decompressor.h"

namespace algorithm::bzip2 {

class decompressor : public algorithm::decompressor {
public:
    decompressor();
    ~decompressor() override;

    void start(stream::input& source) override;
    std::uint64_t produce(stream::output& target, std::uint64_t limit) override;

private:
    class engine;
    std::unique_ptr<engine> engine_;
};

}  // namespace algorithm::bzip2
