#include "zip/algorithm/deflate/decompressor.h"

namespace algorithm::deflate {

std::size_t decompressor::source_adapter::fill(std::uint8_t* buffer, std::size_t count) {
    return input->read(buffer, std::uint32_t(count));
}

void decompressor::source_adapter::give_back(const std::uint8_t* bytes, std::size_t count) {
    if (count != 0)
        input->unread(bytes, std::uint32_t(count));
}

void decompressor::sink_adapter::write(const std::uint8_t* bytes, std::size_t count) {
    target_->write(bytes, std::uint32_t(count));
}

void decompressor::start(stream::input& source) {
    algorithm::decompressor::start(source);
    source_.input = &source;
    engine_.start(source_);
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
