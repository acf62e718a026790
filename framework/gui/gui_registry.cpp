// The window registry and the framework's start and end: every framework window has one record
// here from vekGUICreate until its destruction.
#include "gui_internal.h"

#include "script_defaults.h"
#include "script_internal.h"
#include "vekhooks.h"
#include "vekutil.h"

#include <stdio.h>
#include <string.h>

namespace {

// This list holds one record per framework window. Records are freed through freeWindowRecord,
// which is set as the list's cleanup in vekGUIInit.
PVEK_LIST gWindows = NULL;

// A record's clean-up: the window goes first (it may still need its record while it dies), then
// everything the record owns.
void freeWindowRecord(LPVOID record) {
    PVEK_WINDOW window = (PVEK_WINDOW)record;
    if (window->hWnd && IsWindow(window->hWnd)) {
        HWND hWnd = window->hWnd;
        DestroyWindow(hWnd);
        DWORD start = GetTickCount();
        // The loop keeps yielding through vekIdle until the window no longer exists or vekInfi
        // returns zero.
        while (IsWindow(hWnd) && vekInfi(&start, 0, "vekGUIFree")) {
            vekIdle();
            Sleep(1);
        }
    }
    vekgui::skinFree(window->pSkin);
    window->pSkin = NULL;
    // The pointer is replaced with vekListClose's result.
    window->pObjects = vekListClose(window->pObjects);
    vekFree(window->szActivate);
    vekFree(window->szEscape);
    // The freed strings are cleared so that a second cleanup does not free them again.
    window->szActivate = window->szEscape = NULL;
}

int matchWindow(LPVOID record, LPARAM hWnd) {
    return ((PVEK_WINDOW)record)->hWnd == (HWND)hWnd;
}

int destroyForShutDown(HWND hWnd, BOOL bNotify) {
    // bNotify is ignored; TRUE is always passed.
    return vekGUIDestroy(hWnd, TRUE);
}

int objGetTextHook(HWND hWnd, LPCSTR szName, int nSize, LPSTR szBuffer) {
    return vekObjGetText(hWnd, szName, nSize, szBuffer);
}

int objSetTextHook(HWND hWnd, LPCSTR szName, LPCSTR szFormat, ...) {
    char text[3001];
    va_list args;
    va_start(args, szFormat);
    // The text is cut at 3000 characters. It is then passed through "%s" so that any % it contains
    // is not read as a format again.
    vsnprintf(text, sizeof text, szFormat, args);
    va_end(args);
    return vekObjSetText(hWnd, szName, "%s", text);
}

} // namespace

namespace vekgui {

PVEK_LIST windows() {
    return gWindows;
}

PVEK_WINDOW windowAround(HWND hWnd) {
    // At most three windows are checked: the handle, its parent and its grandparent. For example,
    // a control inside a frame inside a framework window is found at depth 2.
    for (int depth = 0; hWnd && depth < 3; depth++) {
        PVEK_WINDOW window = vekGUIGetWindow(hWnd);
        if (window) return window;
        hWnd = GetParent(hWnd);
    }
    return NULL;
}

bool sameText(const char* a, const char* b) {
    // A NULL on either side never matches.
    return a && b && vekscript::sameText(a, b);
}

bool scriptOpened(PVEK_SCRIPT script) {
    // A script counts as opened unless its first line has the NOFILE status; an empty script
    // (count 0) counts as opened.
    return script && !(script->count > 0 && script->lines[0]->status == VEK_SCRIPT_NOFILE);
}

bool themeFile(LPCSTR name, char* path) {
    // The length check leaves room for the terminator. vekGUIGetValidDir then works on path in
    // place.
    if (!name || strlen(name) >= MAX_PATH) return false;
    strcpy(path, name);
    return vekGUIGetValidDir(path);
}

HBITMAP loadThemeBitmap(LPCSTR name) {
    char path[MAX_PATH];
    if (!themeFile(name, path)) return NULL;
    return (HBITMAP)LoadImage(NULL, path, IMAGE_BITMAP, 0, 0,
                              LR_LOADFROMFILE | LR_CREATEDIBSECTION);
}

PVEK_LIST newObjectList() {
    PVEK_LIST list = vekListCreate();
    if (list) vekListSetCleanup(list, freeObjectRecord);
    return list;
}

} // namespace vekgui

BOOL vekGUIInit(void) {
    // Repeat calls keep the existing window list, but the hooks are handed over again on each
    // call.
    if (!gWindows) {
        gWindows = vekListCreate();
        if (!gWindows) return FALSE;
        vekListSetCleanup(gWindows, freeWindowRecord);
    }
    VEK_GUI_HOOKS hooks = {};
    hooks.ppWindows = &gWindows;
    hooks.pfnDestroy = destroyForShutDown;
    hooks.pfnObjGetText = objGetTextHook;
    hooks.pfnObjSetText = objSetTextHook;
    vekHookGUI(&hooks);
    // If controlsLoad fails, the hooks stay registered while the call still returns FALSE.
    if (!vekgui::controlsLoad()) return FALSE;
    vekThemeLoad();
    vekgui::hookInstall();
    return TRUE;
}

void vekGUICleanup(void) {
    vekgui::paletteFree();
    vekgui::controlsFree();
    // Closing the list runs freeWindowRecord on every remaining record.
    gWindows = vekListClose(gWindows);
    vekThemeFree();
    vekgui::modulesFree();
    vekgui::hookRemove();
    vekHookGUI(NULL);
}

PVEK_WINDOW vekGUIGetWindow(HWND hWnd) {
    if (!gWindows || !hWnd) return NULL;
    // Unknown handles, NULL, or a call before vekGUIInit all give NULL.
    return (PVEK_WINDOW)vekListFind(gWindows, matchWindow, (LPARAM)hWnd);
}

int vekGUIFree(PVEK_WINDOW pWindow) {
    // VEK_GONE is returned whether or not anything was freed.
    if (gWindows && pWindow) vekListFree(gWindows, pWindow);
    return VEK_GONE;
}
