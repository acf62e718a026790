// Plug-ins named by theme defines: the define's Plug script holds [PluginInfo name=<define>
// DLL=<module> F1=... F5=... Sound=...] and may add defines and fonts of its own. The module is
// loaded through the module cache, its entry points bound, and its F4 entry told it is loaded.
#include "theme_internal.h"

#include "vekutil.h"

#include <stdio.h>

namespace {

const char* const kEntries[] = {"F1", "F2", "F3", "F4", "F5"};

// Entry F1 must exist; the others may be missing.
bool bindEntries(PTHEME_DEFINE define, PVEK_SCRIPT script, int line) {
    VEK_PLUGIN_PROC* slots[] = {&define->pfnF1, &define->pfnF2, &define->pfnF3, NULL,
                                &define->pfnF5};
    for (int i = 0; i < 5; i++) {
        LPCSTR name = vekScriptGet(script, kEntries[i], line, NULL);
        FARPROC entry = name ? GetProcAddress(define->hModule, name) : NULL;
        if (i == 0 && !entry) {
            vekError("Plugin Error: Could not GetProcAddress(%s)", name ? name : "");
            return false;
        }
        if (i == 3) define->pfnF4 = (VEK_PLUGIN_NOTIFY)entry;
        else *slots[i] = (VEK_PLUGIN_PROC)entry;
    }
    return true;
}

HMODULE loadModule(LPCSTR dll) {
    char path[MAX_PATH];
    // A module kept in the theme is loaded from there; otherwise from the program's folders.
    return vekGUIModAdd(vekgui::themeFile(dll, path) ? path : dll);
}

} // namespace

namespace vektheme {

void loadPlugin(PTHEME_DEFINE define) {
    PVEK_SCRIPT script = vekScriptParse(define->szPlug);
    if (!vekgui::scriptOpened(script)) {
        vekError("Plugin Error: Could not load script (%s)", define->szPlug);
        vekScriptFree(script);
        return;
    }
    int line = vekScriptFindCommand(script, "PluginInfo", "name", define->szName);
    LPCSTR dll = line >= 0 ? vekScriptGet(script, "DLL", line, NULL) : NULL;
    if (!dll) {
        vekScriptFree(script);
        return;
    }
    addStatements(script, define);
    // The default theme's copy of the plug-in script (when it has one) may add what the current
    // theme left out.
    char theme[512];
    snprintf(theme, sizeof theme, "%s", vekGUIWD(NULL, TRUE));
    vekGUIWD("Default", TRUE);
    char inDefault[MAX_PATH];
    if (vekgui::themeFile(define->szPlug, inDefault)) {
        PVEK_SCRIPT fallback = vekScriptParse(define->szPlug);
        if (vekgui::scriptOpened(fallback))
            addStatements(fallback, define);
        vekScriptFree(fallback);
    }
    vekGUIWD(theme, TRUE);
    define->hModule = loadModule(dll);
    if (!define->hModule) {
        vekError("Plugin Error: Could not load DLL (%s)\n\nThis file may be corrupt or missing. "
                 "Re-Install VEK",
                 dll);
        vekScriptFree(script);
        return;
    }
    bool bound = bindEntries(define, script, line);
    LPCSTR sound = vekScriptGet(script, "Sound", line, NULL);
    if (sound) define->szSound = vekStrDup(sound);
    vekScriptFree(script);
    if (bound && define->pfnF4) define->pfnF4(NULL, NM_PLUG_INIT, (WPARAM)define, 0);
}

} // namespace vektheme
