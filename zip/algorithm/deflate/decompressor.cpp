#include "zip/algorithm/deflate/decompressor.h"

namespace algorithm::deflate {

void decompressor::sink_adapter::write(const std::uint8_t* bytes, std::size_t count) {
    target_->write(bytes, std::uint32_t(count));
}

void decompressor::start(stream::input& source) {
    algorithm::decompressor::start(source);
    engine_.start(source);
}

std::uint64_t decompressor::produce(stream::output& target, std::uint64_t limit) {
    sink_adapter sink(target);
    if (engine_.more_blocks()) {
        const std::uint64_t written = engine_.decode(sink, limit);
        target.flush();
        return written;
    }
    const std::size_t rest = engine_.drain(sink);
    if (rest == 0)
        return stream::unknown;
    target.flush();
    return rest;
}

}  // namespace algorithm::deflate
