/*
 * Reads the monotonic clock in milliseconds, truncated to 32 bits so that it wraps like
 * GetTickCount.
 */
#include "stub/app/tick_clock.h"

#include <time.h>

namespace wendlock::self {

std::uint32_t tick_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint32_t(std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1000000);
}

}  // namespace wendlock::self
