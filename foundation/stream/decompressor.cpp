/*
 * Supplies the default decode-into-memory loop, which drives produce() through a
 * stream::vector_output over the caller's array.
 */
#include "foundation/stream/decompressor.h"

#include "foundation/stream/vector_output.h"

namespace algorithm {

std::uint64_t decompressor::decompress_into(std::vector<std::uint8_t>& array, std::uint64_t count) {
    stream::vector_output target(array, array.size());
    std::uint64_t added = 0;
    while (added < count) {
        std::uint64_t n = produce(target, count - added);
        // The end marker is not counted.
        if (n == stream::unknown)
            break;
        added += n;
    }
    return added;
}

}  // namespace algorithm
