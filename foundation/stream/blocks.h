// Internal: the one block loop behind skip, copy_to, copy_from and the copy
// transform, so bulk traffic moves in blocks of up to 65536 bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace stream::blocks {

inline constexpr std::uint32_t size = 65536;

inline std::uint32_t of(std::uint64_t count) { return std::uint32_t(std::min<std::uint64_t>(count, size)); }

// Calls read(buffer, n) for blocks of up to `size` bytes and hands every
// non-empty result to sink(buffer, n), until count bytes were moved or read
// delivers nothing (or, with stop_short, less than asked). Returns the
// number moved.
template <class Read, class Sink>
std::uint64_t pump(std::uint64_t count, Read read, Sink sink, bool stop_short = false) {
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(of(count));
    std::uint64_t done = 0;
    while (done < count) {
        std::uint32_t want = of(count - done);
        std::uint32_t n = read(buffer.get(), want);
        if (n > 0)
            sink(buffer.get(), n);
        done += n;
        if (n == 0 || (stop_short && n < want))
            break;
    }
    return done;
}

}  // namespace stream::blocks
