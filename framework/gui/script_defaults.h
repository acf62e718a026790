// Where skin-script queries find the theme's default texts (the default name given to
// vekScriptGet). The theme code registers its lookup once its defines are loaded; until then, and
// after it registers null, there are no defaults.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef LPSTR (*VEK_SCRIPT_DEFAULTS)(LPCSTR szName);
void vekScriptSetDefaults(VEK_SCRIPT_DEFAULTS pfnLookup);

#ifdef __cplusplus
}
#endif
