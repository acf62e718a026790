// Hooks for tests only: never called by the suite itself.
#pragma once

#include <windef.h>

VEK_BEGIN_DECLS

// Switches the layer clock to manual time (it then stands still until advanced) or back to real time.
void VekTestClockManual(BOOL manual);
// Advances manual time; sleeps, timers and timed waits that fall due run as if that much time passed.
void VekTestClockAdvance(DWORD ms);

VEK_END_DECLS
