// Decodes a Quorvel stream as the item reader does: through the
// decompression transform, with its buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/stream/transforms.h"
#include "foundation/stream/vector_output.h"
#include "qvx5/algorithm/quorvel/decompressor.h"

namespace qvx5_test {

inline std::vector<std::uint8_t> quorvel_decode(const std::vector<std::uint8_t>& compressed,
                                                algorithm::quorvel::decompressor& decoder) {
    stream::memory_input in(stream::block(compressed.data(), compressed.size()));
    std::vector<std::uint8_t> out;
    stream::vector_output target(out, 0);
    stream::decompress_transform transform(decoder, 65536, 65536);
    transform.process_full(in, target);
    return out;
}

}  // namespace qvx5_test
