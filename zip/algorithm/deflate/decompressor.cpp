#include "zip/algorithm/deflate/decompressor.h"

namespace algorithm::deflate {

void decompressor::start(stream::input& source) {
    algorithm::decompressor::start(source);
    engine_.start(source);
}

std::uint64_t decompressor::produce(stream::output& target, std::uint64_t limit) {
    if (engine_.more_blocks()) {
        const std::uint64_t written = engine_.decode(target, limit);
        target.flush();
        return written;
    }
    const std::size_t rest = engine_.drain(target);
    if (rest == 0)
        return stream::unknown;
    target.flush();
    return rest;
}

}  // namespace algorithm::deflate
