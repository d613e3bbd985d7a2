#include "stub/app/tick_clock.h"

#include <windows.h>

namespace wendlock::self {

// The tick count the Windows channels wait by too.
std::uint32_t tick_ms() { return GetTickCount(); }

}  // namespace wendlock::self
