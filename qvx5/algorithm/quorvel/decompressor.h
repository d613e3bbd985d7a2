// algorithm::quorvel::decompressor: QVX5 method 15 behind the
// algorithm::decompressor interface (the format is described in
// docs/qvx5.md). One per archive, started again for every fork.
//
// The engine (decompressor.cpp) reads compressed bytes where the source
// holds them, through peek() and consume(), and hands the output over a
// block at a time: every produce() call decodes whole blocks until it has
// written at least `limit` bytes, then the trailer's CRC-32 is checked.
// Memory grows with the blocks actually met: 9 bytes per byte of the
// largest block (its bytes and two 32-bit vectors), twice over for blocks
// of up to 2^22 bytes, which are decoded two at a time (e = 22: 72 MiB;
// e = 24: 144 MiB). On a machine with more than one processor, blocks of up
// to 2^20 bytes go one at a time to a worker thread that sorts them back
// and undoes their runs (into twice the block's room) while the next one is
// decoded (foundation/algorithm/block_sort.h): two in flight, 11 bytes per
// byte, 22 MiB.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/stream/decompressor.h"

namespace algorithm::quorvel {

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

}  // namespace algorithm::quorvel
