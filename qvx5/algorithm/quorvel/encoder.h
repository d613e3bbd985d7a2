// algorithm::quorvel::compress: the write side of QVX5 method 15 (see
// docs/qvx5.md): run-length step, block sorting by suffix sorting of the
// block's least rotation, move-to-front with zero runs, adaptive arithmetic
// coding with the very models the decoder updates. Lives in qvx5_write, so no stub
// carries it.
#pragma once

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"

namespace algorithm::quorvel {

// Blocks of 2^20 bytes: larger blocks compress a little better but cost
// the decoder more memory and cache misses per byte.
inline constexpr unsigned default_block_exponent = 20;

// Compresses everything the source holds into one method-15 stream with
// blocks of 2^block_exponent bytes (9 to 24; anything else raises
// algorithm::exception "invalid block size"). `randomise` writes every block
// randomised; our sorter never needs it (it is linear in the worst case),
// so only tests ask for it. Blocks are sorted on `threads` threads (0: one
// per processor; 1: all on the caller's), at most threads + 1 blocks in
// memory at once; the stream is the same whatever the number.
void compress(stream::input& source, stream::output& target, unsigned block_exponent = default_block_exponent,
              bool randomise = false, unsigned threads = 0);

}  // namespace algorithm::quorvel
