// The base behaviour of every output: writes fall back to put, copies move
// blocks, and resize can only grow.
#include "foundation/stream/output.h"

#include "foundation/stream/blocks.h"
#include "foundation/un/exception.h"

namespace stream {

void output::write(std::string_view text) { write(text.data(), std::uint32_t(text.size())); }

// Base fallback: one virtual put per byte, which a block target replaces by overriding write.
void output::write(const void* buffer, std::uint32_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i)
        put(bytes[i]);
}

void output::put(std::uint8_t byte, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i)
        put(byte);
}

std::uint64_t output::copy_from(input& source, std::uint64_t count) {
    // An unknown count takes the source's size(), which can itself be unknown.
    if (count == unknown)
        count = source.size();
    std::uint64_t done = blocks::pump(
        count, [&source](std::uint8_t* buffer, std::uint32_t n) { return source.read(buffer, n); },
        [this](const std::uint8_t* buffer, std::uint32_t n) { write(buffer, n); });
    // The flush makes a buffering target pass the copied bytes on before the count is returned.
    flush();
    return done;
}

void output::resize(std::uint64_t new_size) {
    std::uint64_t current = size();
    // Only growth is possible here: shrinking raises, an equal size does nothing, and a larger one
    // appends zeros, e.g. size 10 to 16 puts six zero bytes.
    if (current > new_size)
        throw exception("default resize() does not truncate the stream", "stream::output");
    if (current < new_size)
        put(0, new_size - current);
}

}  // namespace stream
