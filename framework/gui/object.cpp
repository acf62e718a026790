// Objects: creating a control window from its script statement, keeping its record in the
// window's object list, and the accessors through which program code reaches controls by name.
#include "gui_internal.h"

#include "vekutil.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

// This is the longest formatted text vekObjSetText sends; longer results are cut short.
constexpr int kSetTextMax = 3000;
// vekObjGetInt reads at most this many characters before parsing.
constexpr int kIntTextMax = 20;

// These class names are not registered by vekObjCreate, and their caption comes from the face key
// instead of the object name.
bool isSystemClass(LPCSTR name) {
    return vekgui::sameText(name, "EDIT") || vekgui::sameText(name, "COMBOBOX") ||
           vekgui::sameText(name, "SysListView32");
}

LPSTR copyKey(PVEK_SCRIPT script, int line, LPCSTR key) {
    // A missing key gives NULL. Otherwise the record gets its own copy, which freeObjectRecord
    // later frees with vekFree.
    LPCSTR value = vekScriptGet(script, key, line, NULL);
    return value ? vekStrDup(value) : NULL;
}

int matchName(LPVOID record, LPARAM name) {
    // A record with a NULL ObjName never matches.
    return vekgui::sameText(((PVEK_OBJECT)record)->ObjName, (LPCSTR)name);
}

int matchID(LPVOID record, LPARAM id) {
    HWND hWnd = ((PVEK_OBJECT)record)->hWnd;
    // The control ID is read from the window itself, so a record without a window never matches.
    return hWnd && GetWindowLong(hWnd, GWL_ID) == (LONG)id;
}

// For windows that are not framework windows this gives NULL, and each accessor below then fails
// with 0, NULL or FALSE.
PVEK_LIST objectsOf(HWND hWnd) {
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    return window ? window->pObjects : NULL;
}

} // namespace

namespace vekgui {

void freeObjectRecord(LPVOID record) {
    PVEK_OBJECT object = (PVEK_OBJECT)record;
    HWND hWnd = object->hWnd;
    // hWnd is cleared before DestroyWindow, so anything that reaches the record while the control
    // is being destroyed finds no window.
    object->hWnd = NULL;
    if (hWnd && IsWindow(hWnd)) DestroyWindow(hWnd);
    vekFree(object->ObjName);
    vekFree(object->szActivate);
    vekFree(object->szAlignX);
    vekFree(object->szAlignY);
}

void destroyControls(PVEK_WINDOW window) {
    PVEK_LIST objects = window->pObjects;
    // If the list cannot be locked, no control is destroyed.
    if (!objects || !vekListLock(objects)) return;
    std::vector<HWND> controls;
    for (DWORD i = 0; i < objects->count; i++) {
        PVEK_OBJECT object = (PVEK_OBJECT)objects->items[i];
        if (object && object->hWnd) controls.push_back(object->hWnd);
    }
    vekListUnlock(objects);
    // The handles are gathered under the lock and destroyed only after unlocking, because
    // DestroyWindow sends messages to the controls while the list is free to change.
    for (HWND control : controls)
        if (IsWindow(control)) DestroyWindow(control);
}

} // namespace vekgui

BOOL vekObjRegister(HINSTANCE hInstance, LPCSTR szClass, WNDPROC pfnProc) {
    if (!hInstance || !szClass || !pfnProc) return FALSE;
    WNDCLASS wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = pfnProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = szClass;
    // A class left behind by a module that was unloaded and loaded again names a procedure that
    // no longer exists: it is replaced. One registered with this procedure is fine as it is.
    WNDCLASS existing;
    // A class with this name but another procedure is unregistered first; one that already has
    // this procedure is registered again and that call fails.
    if (GetClassInfo(hInstance, szClass, &existing) && existing.lpfnWndProc != pfnProc)
        UnregisterClass(szClass, hInstance);
    // The result of RegisterClass is ignored, so the call returns TRUE once the arguments are
    // present.
    RegisterClass(&wc);
    return TRUE;
}

void vekObjFill(PVEK_OBJECT pObject, PVEK_SCRIPT pScript, int iLine) {
    // An invalid argument leaves the object untouched, including its old strings.
    if (!pObject || !pScript || iLine < 0 || iLine >= pScript->count) return;
    pObject->ObjName = copyKey(pScript, iLine, "name");
    pObject->iWidth = vekScriptGetInt(pScript, "Width", iLine, NULL, 0);
    pObject->iHeight = vekScriptGetInt(pScript, "Height", iLine, NULL, 0);
    pObject->iBitX = vekScriptGetInt(pScript, "BitX", iLine, NULL, 0);
    pObject->iBitY = vekScriptGetInt(pScript, "BitY", iLine, NULL, 0);
    // These values are narrowed to SHORT, so numbers outside its range do not survive.
    pObject->x2 = (SHORT)vekScriptGetInt(pScript, "x2", iLine, NULL, 0);
    pObject->y2 = (SHORT)vekScriptGetInt(pScript, "y2", iLine, NULL, 0);
    pObject->x3 = (SHORT)vekScriptGetInt(pScript, "x3", iLine, NULL, 0);
    pObject->y3 = (SHORT)vekScriptGetInt(pScript, "y3", iLine, NULL, 0);
    pObject->szActivate = copyKey(pScript, iLine, "Activate");
    pObject->szAlignX = copyKey(pScript, iLine, "AlignX");
    pObject->szAlignY = copyKey(pScript, iLine, "AlignY");
}

BOOL vekObjCreate(HWND hParent, LPCSTR szClass, WNDPROC pfnProc, DWORD dwExStyle, DWORD dwStyle,
                  PVEK_OBJECT pObject, PVEK_SCRIPT pScript, int iLine, int nID) {
    if (!pObject || !szClass || !pScript || iLine < 0 || iLine >= pScript->count) return FALSE;
    // The module instance is taken from the parent; a parent without one makes creation fail
    // before anything is filled.
    HINSTANCE instance = (HINSTANCE)GetWindowLongPtr(hParent, GWLP_HINSTANCE);
    if (!instance) return FALSE;
    bool system = isSystemClass(szClass);
    if (!system) vekObjRegister(instance, szClass, pfnProc);
    vekObjFill(pObject, pScript, iLine);
    // The script's style keys are ORed onto dwStyle and dwExStyle as passed in. The flag words are
    // ORed onto whatever the object already holds.
    vekGUIGetStyles(pScript, iLine, &dwStyle, &dwExStyle, &pObject->dwFlags,
                    &pObject->dwMenuFlags);
    // Every object is created as a child window, whatever its style keys say.
    dwStyle |= WS_CHILD;
    int x = vekScriptGetInt(pScript, "x1", iLine, NULL, 0);
    int y = vekScriptGetInt(pScript, "y1", iLine, NULL, 0);
    LPCSTR face = vekScriptGet(pScript, "face", iLine, NULL);
    // A system control shows its face text, while other classes show the object's name. For
    // example, a non-system object named "Close" gets the caption "Close", and an EDIT without
    // face gets "".
    LPCSTR caption = system ? (face ? face : "") : (pObject->ObjName ? pObject->ObjName : "");
    // The caption "Ad" is kept for the VEKAd class. Any other class using it asks the parent to
    // close and creation fails.
    if (vekgui::sameText(caption, "Ad") && strcmp(szClass, "VEKAd") != 0) {
        vekInfo("Invalid Script Component. Cannot change 'Ad' Type. Will Exit");
        PostMessage(hParent, WM_CLOSE, 0, 0);
        return FALSE;
    }
    // nID becomes the control ID that vekObjGetByID later finds through GWL_ID.
    pObject->hWnd = CreateWindowEx(dwExStyle, szClass, caption, dwStyle, x, y, pObject->iWidth,
                                   pObject->iHeight, hParent, (HMENU)(INT_PTR)nID, instance, NULL);
    if (!pObject->hWnd) {
        vekError("VEK Control Creation Error. Can't Create Control\n\nType: %s\n\nName: %s",
                 szClass, pObject->ObjName ? pObject->ObjName : "");
        return FALSE;
    }
    return TRUE;
}

PVEK_OBJECT vekObjAdd(PVEK_OBJECT pObject, HWND hWnd) {
    PVEK_LIST objects = objectsOf(hWnd);
    if (!pObject || !objects) return NULL;
    // The result is whatever vekListAdd returns; it is NULL when hWnd has no object list.
    return (PVEK_OBJECT)vekListAdd(objects, pObject, sizeof(VEK_OBJECT));
}

BOOL vekObjDel(PVEK_OBJECT pObject, HWND hWnd, BOOL bDestroyWindow) {
    PVEK_LIST objects = objectsOf(hWnd);
    if (!pObject || !objects) return FALSE;
    // With bDestroyWindow FALSE the handle is cleared, so freeObjectRecord leaves the window
    // alone.
    if (!bDestroyWindow) pObject->hWnd = NULL; // the control is already going
    return vekListFree(objects, pObject);
}

PVEK_OBJECT vekObjGetByID(int nID, HWND hWnd) {
    PVEK_LIST objects = objectsOf(hWnd);
    // Only the first object whose control has this ID is returned.
    return objects ? (PVEK_OBJECT)vekListFind(objects, matchID, (LPARAM)nID) : NULL;
}

PVEK_OBJECT vekObjGetByName(LPCSTR szName, HWND hWnd) {
    PVEK_LIST objects = objectsOf(hWnd);
    // A NULL name returns NULL at once instead of searching.
    return objects && szName ? (PVEK_OBJECT)vekListFind(objects, matchName, (LPARAM)szName) : NULL;
}

HWND vekObjGetWnd(HWND hWnd, LPCSTR szName) {
    PVEK_OBJECT object = vekObjGetByName(szName, hWnd);
    return object ? object->hWnd : NULL;
}

int vekObjGetText(HWND hWnd, LPCSTR szName, int nSize, LPSTR szBuffer) {
    HWND control = vekObjGetWnd(hWnd, szName);
    if (!control || !szBuffer || nSize <= 0) return 0;
    // The count returned is the one WM_GETTEXT reports; 0 means no control, no buffer or a size of
    // 0 or less.
    return (int)SendMessage(control, WM_GETTEXT, (WPARAM)nSize, (LPARAM)szBuffer);
}

int vekObjGetInt(HWND hWnd, LPCSTR szName) {
    char text[kIntTextMax + 1] = "";
    // Empty or unreadable text gives 0, and so does text that does not start with a number,
    // through atoi.
    if (!vekObjGetText(hWnd, szName, sizeof text, text)) return 0;
    return atoi(text);
}

int vekObjSetText(HWND hWnd, LPCSTR szName, LPCSTR szFormat, ...) {
    HWND control = vekObjGetWnd(hWnd, szName);
    if (!control || !szFormat) return 0;
    char text[kSetTextMax + 1];
    va_list args;
    va_start(args, szFormat);
    vsnprintf(text, sizeof text, szFormat, args);
    va_end(args);
    // The return value is the WM_SETTEXT result, and 0 when the control or format is missing.
    return (int)SendMessage(control, WM_SETTEXT, 0, (LPARAM)text);
}

BOOL vekObjShow(HWND hWnd, LPCSTR szName, int nShow) {
    HWND control = vekObjGetWnd(hWnd, szName);
    // FALSE is returned when no control has that name, the same value ShowWindow gives for a
    // control that was hidden.
    return control ? ShowWindow(control, nShow) : FALSE;
}

LRESULT vekObjSendMessage(HWND hWnd, LPCSTR szName, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND control = vekObjGetWnd(hWnd, szName);
    // 0 is returned when there is no such control, so callers cannot tell that case from a message
    // that returns 0.
    return control ? SendMessage(control, uMsg, wParam, lParam) : 0;
}
