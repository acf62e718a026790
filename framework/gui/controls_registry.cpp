// The control registry ("controls.vek": which command words are controls and which function in
// which module creates them) and the module cache ("cache.vek": the modules loaded at start-up,
// and those loaded on demand later).
#include "gui_internal.h"

#include "vekutil.h"

namespace {

// One record per usable AddControl line of controls.vek. All three strings are vekStrDup copies
// that freeControl releases. The module string is looked up in gModules by text, so a control
// whose module is not in the cache can be listed but never created.
struct ControlType {
    LPSTR name;     // command word
    LPSTR function; // creation function
    LPSTR module;   // module file as the script names it
};

// A handle of null marks a module that cache.vek named but that failed to load. readCache keeps
// such records. vekGUIModAdd loads the module again and writes the handle into the same record
// instead of adding a second one.
struct CachedModule {
    LPSTR name;
    HMODULE handle;
};

// controlsLoad creates both lists on first use; controlsFree and modulesFree close them
// separately. controlFunction, isControlType and vekGUIModAdd each check for a null list first and
// then find nothing.
PVEK_LIST gControls = NULL;
PVEK_LIST gModules = NULL;

// Cleanup callback of gControls, run by the list for each record it drops; it releases the three
// strings the record holds.
void freeControl(LPVOID record) {
    ControlType* type = (ControlType*)record;
    vekFree(type->name);
    vekFree(type->function);
    vekFree(type->module);
}

// Cleanup callback of gModules; it unloads only modules that really loaded, so records of failed
// loads free nothing but their name.
void freeModule(LPVOID record) {
    CachedModule* module = (CachedModule*)record;
    if (module->handle) FreeLibrary(module->handle);
    vekFree(module->name);
}

// Find predicate for vekListFind: the LPARAM carries the wanted command word, compared by
// vekgui::sameText; matchModule below does the same for module names.
int matchControl(LPVOID record, LPARAM name) {
    return vekgui::sameText(((ControlType*)record)->name, (LPCSTR)name);
}

int matchModule(LPVOID record, LPARAM name) {
    return vekgui::sameText(((CachedModule*)record)->name, (LPCSTR)name);
}

// The cleanup callback is set only when the list was created; a null result reaches controlsLoad,
// which then fails.
PVEK_LIST listWith(VEK_LIST_CLEANUP cleanup) {
    PVEK_LIST list = vekListCreate();
    if (list) vekListSetCleanup(list, cleanup);
    return list;
}

// Every load attempt is written to the debugger first; the caller decides how to report a null
// handle.
HMODULE load(LPCSTR name) {
    vekDebug("Loading DLL: %s\n", name);
    return LoadLibrary(name);
}

// Appends without a duplicate check, so a name listed twice in cache.vek gets two records and two
// loads.
void cache(LPCSTR name, HMODULE handle) {
    CachedModule module = {vekStrDup(name), handle};
    vekListAdd(gModules, &module, sizeof module);
}

// Keeps only AddControl lines that give all of Name, FuncEntry and DllFile. Other lines are
// skipped without a message. Returns false only when the script cannot be opened, and frees the
// script on both paths.
bool readControls() {
    PVEK_SCRIPT script = vekScriptParse("controls.vek");
    if (!vekgui::scriptOpened(script)) {
        vekInfo("Can't open Control script file! (%s)", "controls.vek");
        vekScriptFree(script);
        return false;
    }
    for (int i = 0; i < script->count; i++) {
        PVEK_SCRIPT_LINE line = script->lines[i];
        if (!line->command || !vekgui::sameText(line->command, "AddControl")) continue;
        LPCSTR name = vekScriptGet(script, "Name", i, NULL);
        LPCSTR function = vekScriptGet(script, "FuncEntry", i, NULL);
        LPCSTR module = vekScriptGet(script, "DllFile", i, NULL);
        if (!name || !function || !module) continue;
        ControlType type = {vekStrDup(name), vekStrDup(function), vekStrDup(module)};
        vekListAdd(gControls, &type, sizeof type);
    }
    vekScriptFree(script);
    return true;
}

// Loads every AddModule entry at start-up. A failed load is reported but does not stop the loop or
// make the function fail.
bool readCache() {
    PVEK_SCRIPT script = vekScriptParse("cache.vek");
    if (!vekgui::scriptOpened(script)) {
        vekInfo("Can't open Cache script file! (%s)", "cache.vek");
        vekScriptFree(script);
        return false;
    }
    for (int i = 0; i < script->count; i++) {
        PVEK_SCRIPT_LINE line = script->lines[i];
        if (!line->command || !vekgui::sameText(line->command, "AddModule")) continue;
        LPCSTR name = vekScriptGet(script, "Name", i, NULL);
        if (!name) continue;
        HMODULE handle = load(name);
        if (!handle) vekInfo("Can't link to DLL! (%s)", name);
        cache(name, handle); // kept even when it failed, so it is not tried again
    }
    vekScriptFree(script);
    return true;
}

} // namespace

namespace vekgui {

// Because of the && short-circuit, a missing controls.vek means cache.vek is never read and no
// module is loaded. A second call does not clear the lists, so both scripts are read again and
// their records are appended a second time.
bool controlsLoad() {
    if (!gControls) gControls = listWith(freeControl);
    if (!gModules) gModules = listWith(freeModule);
    if (!gControls || !gModules) return false;
    return readControls() && readCache();
}

void controlsFree() {
    gControls = vekListClose(gControls);
}

// Closing this list unloads the modules, so creation functions got earlier from controlFunction
// point into unloaded code afterwards.
void modulesFree() {
    gModules = vekListClose(gModules);
}

// Resolves a command word in three steps: control record, cached module, exported function. It
// never loads a module itself. laterAdd is true for vekGUIAddControl and false for createControls.
// It decides whether an unknown control is reported, and which of the two module texts is shown.
VEK_CONTROL_CREATE controlFunction(LPCSTR typeName, bool laterAdd) {
    ControlType* type = gControls ? (ControlType*)vekListFind(gControls, matchControl,
                                                               (LPARAM)typeName)
                                  : NULL;
    if (!type) {
        if (laterAdd) vekInfo("Could not find Control: %s", typeName);
        return NULL;
    }
    CachedModule* module = gModules ? (CachedModule*)vekListFind(gModules, matchModule,
                                                                 (LPARAM)type->module)
                                    : NULL;
    // A module the cache names but could not load counts as not cached.
    if (!module || !module->handle) {
        vekInfo(laterAdd ? "DLL Module: %s was not specified in cache script."
                         : "DLL Module: %s wasnot specified in cache script.",
                type->module);
        return NULL;
    }
    // The function is looked up by the FuncEntry name exactly as controls.vek gives it.
    FARPROC function = GetProcAddress(module->handle, type->function);
    if (!function) {
        vekError("Could not find Func Entry %s in Module %s", type->function, type->module);
        return NULL;
    }
    return (VEK_CONTROL_CREATE)function;
}

// False for a null command and before controlsLoad has built the registry.
bool isControlType(LPCSTR command) {
    return command && gControls && vekListFind(gControls, matchControl, (LPARAM)command);
}

// Walks the script from `from` until the szEnd line or the end of the script. It stops early once
// the window is destroyed, since a creation function may close it. Lines that are not controls, or
// whose function cannot be resolved, use no ID. The next ID is the creation function's result plus
// one: starting at 5, a function returning 7 makes the next control start at 8. The returned value
// is the ID for whatever follows.
int createControls(PVEK_WINDOW window, PVEK_SCRIPT script, int from, LPCSTR szEnd, int nID) {
    for (int i = from; i < script->count && IsWindow(window->hWnd); i++) {
        LPCSTR command = script->lines[i]->command;
        if (command && sameText(command, szEnd)) break;
        if (!isControlType(command)) continue;
        VEK_CONTROL_CREATE create = controlFunction(command, false);
        if (!create) continue;
        nID = create(window->hWnd, script, i, nID, window) + 1;
    }
    return nID;
}

} // namespace vekgui

// Loads a module on demand and returns the cached handle when one exists. Returns null, after an
// error box, when gModules does not exist yet or the load fails; nothing is cached then.
HMODULE vekGUIModAdd(LPCSTR szModule) {
    if (!szModule || !gModules) return NULL;
    CachedModule* cached = (CachedModule*)vekListFind(gModules, matchModule, (LPARAM)szModule);
    if (cached && cached->handle) return cached->handle;
    HMODULE handle = load(szModule);
    if (!handle) {
        vekError("Can't link to DLL! (%s)", szModule);
        return NULL;
    }
    if (cached) cached->handle = handle;
    else cache(szModule, handle);
    return handle;
}

// Parses the script again and finds the BeginControls section named szSection. It searches up to
// EndControls for a line whose command is szType and whose Name is szName. That one control is
// created on the live window. szNewName is written into the parsed copy before creation, so the
// control is made under the new name.
BOOL vekGUIAddControl(HWND hWnd, LPCSTR szScript, LPCSTR szSection, LPCSTR szType, LPCSTR szName,
                      LPCSTR szNewName) {
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    if (!window || !szScript || !szSection || !szType || !szName) return FALSE;
    PVEK_SCRIPT script = vekScriptParse(szScript);
    int start = vekScriptFindCommand(script, "BeginControls", "name", szSection);
    if (start < 0) {
        vekInfo("Could not find BeginControls Section Named: %s", szSection);
        vekScriptFree(script);
        return FALSE;
    }
    int found = -1;
    for (int i = start; i < script->count; i++) {
        LPCSTR command = script->lines[i]->command;
        if (command && vekgui::sameText(command, "EndControls")) break;
        if (command && vekgui::sameText(command, szType) &&
            vekgui::sameText(vekScriptGet(script, "Name", i, NULL), szName)) {
            found = i;
            break;
        }
    }
    BOOL added = FALSE;
    VEK_CONTROL_CREATE create = found >= 0 ? vekgui::controlFunction(szType, true) : NULL;
    if (create) {
        if (szNewName) vekScriptChange(script, "Name", found, szNewName);
        // Here the window's next ID always advances by one, whatever the creation function
        // returns.
        create(hWnd, script, found, window->nNextID, window);
        window->nNextID++;
        added = TRUE;
    }
    vekScriptFree(script);
    return added;
}
