// Data of several kinds for the compressors' round trips, made by rule so
// every run is the same: words, runs of every length, counting bytes,
// noise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

inline std::vector<std::uint8_t> mixed_data(std::size_t size, std::uint32_t seed) {
    static const char* const words[] = {"the ",  "archive ", "block ", "of ",    "sorted ", "rotations\n",
                                        "and ",  "a ",       "run ",   "data ",  "{ ",      "return x; }\n"};
    std::vector<std::uint8_t> out;
    out.reserve(size);
    std::uint32_t x = seed;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    while (out.size() < size) {
        const std::uint32_t kind = next() % 8;
        const std::uint32_t n = 1 + next() % 600;
        for (std::uint32_t i = 0; i < n && out.size() < size; ++i) {
            if (kind < 4) {
                const char* w = words[next() % 12];
                out.insert(out.end(), w, w + std::char_traits<char>::length(w));
            } else if (kind == 4) {
                // The byte, then the run's length, in two statements: as
                // two arguments of one call, their order was the
                // compiler's choice, and the data with it.
                const auto byte = std::uint8_t(next());
                const std::uint32_t run = 1 + next() % 300;
                out.insert(out.end(), run, byte);
            } else if (kind == 5) {
                out.push_back(std::uint8_t(i));
            } else {
                out.push_back(std::uint8_t(next()));
            }
        }
    }
    out.resize(size);
    return out;
}

}  // namespace test_support
