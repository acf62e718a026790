// Registration of the upper layers' hooks. They register once at start-up, on the GUI thread, before
// the core needs them.
#include "corehooks.h"

namespace {
VEK_GUI_HOOKS gGUI = {};
int (*gSocketCleanup)(void) = NULL;
} // namespace

void vekHookGUI(const VEK_GUI_HOOKS* pHooks) { gGUI = pHooks ? *pHooks : VEK_GUI_HOOKS{}; }

void vekHookSockets(int (*pfnCleanup)(void)) { gSocketCleanup = pfnCleanup; }

namespace vek {

const VEK_GUI_HOOKS& guiHooks() { return gGUI; }

int (*socketCleanup())(void) { return gSocketCleanup; }

} // namespace vek
