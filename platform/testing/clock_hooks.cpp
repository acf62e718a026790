#include "vektest.h"

#include "../base/clock.h"

void VekTestClockManual(BOOL manual) { platform::clockSetManual(manual != FALSE); }

void VekTestClockAdvance(DWORD ms) { platform::clockAdvance(ms); }
