// The one place skin-script queries reach the theme's defaults.
#include "script_defaults.h"
#include "script_internal.h"

#include <atomic>

namespace {
std::atomic<VEK_SCRIPT_DEFAULTS> gLookup{nullptr};
}

void vekScriptSetDefaults(VEK_SCRIPT_DEFAULTS pfnLookup) {
    gLookup = pfnLookup;
}

namespace vekscript {

LPSTR themeDefault(LPCSTR name) {
    VEK_SCRIPT_DEFAULTS lookup = gLookup;
    return lookup && name ? lookup(name) : NULL;
}

} // namespace vekscript
