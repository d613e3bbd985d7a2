// Internal: the one block loop behind skip, copy_to, copy_from and the copy
// transform, so bulk traffic moves in blocks of up to 65536 bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace stream::blocks {

inline constexpr std::uint32_t size = 65536;

inline std::uint32_t of(std::uint64_t count) { return std::uint32_t(std::min<std::uint64_t>(count, size)); }

// Calls read(buffer, n) for blocks of up to buffer_size bytes and hands
// every non-empty result to sink(buffer, n), until count bytes were moved or
// read delivers nothing (or, with stop_short, less than asked). Returns the
// number moved.
template <class Read, class Sink>
std::uint64_t pump(std::uint64_t count, Read read, Sink sink, bool stop_short = false,
                   std::uint32_t buffer_size = size) {
    buffer_size = std::max<std::uint32_t>(1, std::min(buffer_size, of(count)));
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(buffer_size);
    std::uint64_t done = 0;
    while (done < count) {
        std::uint32_t want = std::uint32_t(std::min<std::uint64_t>(count - done, buffer_size));
        std::uint32_t n = read(buffer.get(), want);
        if (n > 0)
            sink(buffer.get(), n);
        done += n;
        if (n == 0 || (stop_short && n < want))
            break;
    }
    return done;
}

// Writes count copies of one byte through write(run, n) in small blocks.
template <class Write>
void put_run(std::uint8_t byte, std::uint64_t count, Write write) {
    constexpr std::uint32_t run_size = 4096;
    std::uint8_t run[run_size];
    std::memset(run, byte, std::min<std::uint64_t>(count, run_size));
    for (std::uint32_t n; count > 0; count -= n) {
        n = std::uint32_t(std::min<std::uint64_t>(count, run_size));
        write(run, n);
    }
}

}  // namespace stream::blocks
