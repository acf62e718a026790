// The layer's one clock. GetTickCount, timeGetTime, Sleep, timers, timed waits and the wall-clock
// calls all read it, so a test that switches it to manual time controls every one of them at once.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds on the layer's monotonic clock (what GetTickCount reports, before wrapping).
uint64_t clockNowMs();

// Wall-clock time in 100-nanosecond units since 1601-01-01 UTC (FILETIME), on the same clock: in
// manual mode it moves only when the test advances it.
uint64_t clockNowFileTime();

bool clockIsManual();
void clockSetManual(bool manual);
// Moves manual time forward and wakes every timed wait so that it re-checks its deadline.
void clockAdvance(uint64_t ms);

} // namespace platform
