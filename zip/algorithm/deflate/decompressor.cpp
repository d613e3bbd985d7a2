/*
 * Adapts the Deflate engine to the decompressor interface: produce decodes blocks while any
 * remain, then drains the last partial window, flushing the target after each write.
 */
#include "zip/algorithm/deflate/decompressor.h"

namespace algorithm::deflate {

template <class Format>
void basic_decompressor<Format>::start(stream::input& source) {
    algorithm::decompressor::start(source);
    engine_.start(source);
}

template <class Format>
std::uint64_t basic_decompressor<Format>::produce(stream::output& target, std::uint64_t limit) {
    if (engine_.more_blocks()) {
        const std::uint64_t written = engine_.decode(target, limit);
        target.flush();
        return written;
    }
    const std::size_t rest = engine_.drain(target);
    // Nothing is left to drain, so the call answers stream::unknown rather than a byte count.
    if (rest == 0)
        return stream::unknown;
    target.flush();
    return rest;
}

template class basic_decompressor<deflate_format>;
template class basic_decompressor<deflate64_format>;

}  // namespace algorithm::deflate
