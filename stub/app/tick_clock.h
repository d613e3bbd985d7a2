// The clock the SMTP conversation measures its waits by: milliseconds from
// an arbitrary start that only moves forward, whatever the wall clock does
// (set by hand or by the network). It wraps after 49.7 days, so a wait is
// the unsigned difference of two readings, as the channels' tick counts are.
#pragma once

#include <cstdint>

namespace wendlock::self {

std::uint32_t tick_ms();

}  // namespace wendlock::self
