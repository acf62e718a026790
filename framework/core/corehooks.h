// The upper layers' hooks as the core reads them (internal to the framework core).
#pragma once

#include "vekhooks.h"

namespace vek {

// The GUI layer's hooks; members are null until it registers.
const VEK_GUI_HOOKS& guiHooks();
// The socket layer's shut-down, or null.
int (*socketCleanup())(void);

} // namespace vek
