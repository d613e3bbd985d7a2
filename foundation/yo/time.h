// yo::time: a file time on the Windows scale, 100-nanosecond intervals since
// 1601-01-01 00:00 UTC, kept as two 32-bit halves plus a field that is
// always 0. A new value is 1970-01-01 00:00 UTC.
#pragma once

#include <cstdint>

namespace yo {

class time {
public:
    static constexpr std::uint64_t unix_epoch = 116444736000000000ull;

    time() : time(unix_epoch) {}
    explicit time(std::uint64_t ticks) { set(ticks); }

    std::uint64_t ticks() const { return std::uint64_t(high) << 32 | low; }
    void set(std::uint64_t ticks) {
        low = std::uint32_t(ticks);
        high = std::uint32_t(ticks >> 32);
    }

    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t zero = 0;
};

}  // namespace yo
