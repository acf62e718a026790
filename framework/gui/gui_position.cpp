// Where windows stand: positions remembered per user, theme and window class, placement with the
// keep-on-screen rule, and the VEK_MAX toggle between the work area and the previous rectangle.
#include "gui_internal.h"

#include "vekreg.h"
#include "vekutil.h"

#include <stdio.h>
#include <string.h>

namespace {

// This is the size of every registry key path. positionKey refuses any path that would not fit.
constexpr size_t kKeyMax = 1200;

// "Software\VEK2\<user>\Theme\<theme>\Pos\<class>"; false when the names do not fit.
bool positionKey(char* key, DWORD user, LPCSTR className) {
    // The user number is printed as a signed LONG, so a value with its top bit set appears
    // negative in the key. The theme segment comes from vekGUIWD.
    int length = snprintf(key, kKeyMax, VEK_REG_PRODUCT "\\%ld\\Theme\\%s\\Pos\\%s",
                          (long)(LONG)user, vekGUIWD(NULL, TRUE), className);
    // snprintf returns the length it would have written, so a length of kKeyMax or more means the
    // path was cut short.
    return length > 0 && (size_t)length < kKeyMax;
}

// A stored rectangle and dock state. The logged-in user's values win; user 0 stands in for
// values that user never stored.
struct Stored {
    RECT rect;
    bool haveRect = false;
    // A dock value of zero means the window is not docked. dockW and dockH are only filled when a
    // Dock value was read.
    WORD dock = 0;
    WORD dockW = 0;
    WORD dockH = 0;
};

bool readFrom(DWORD user, LPCSTR className, Stored& stored) {
    char path[kKeyMax];
    if (!positionKey(path, user, className)) return false;
    PVEK_REGKEY key = vekRegOpen(path, HKEY_LOCAL_MACHINE);
    if (!key) return false;
    // A rectangle counts only when exactly sizeof(RECT) bytes come back; a shorter value leaves
    // haveRect false.
    stored.haveRect = vekRegGetValue(key, "Pos", &stored.rect, sizeof stored.rect) ==
                      sizeof stored.rect;
    if (stored.haveRect && vekRegGetValue(key, "Dock", &stored.dock, 2) == 2) {
        // The sizes are read without checking the result, so a missing DockW or DockH keeps its
        // zero.
        vekRegGetValue(key, "DockW", &stored.dockW, 2);
        vekRegGetValue(key, "DockH", &stored.dockH, 2);
    }
    vekRegClose(key);
    // A key that holds dock values but no Pos reports nothing stored.
    return stored.haveRect;
}

bool readStored(LPCSTR className, Stored& stored) {
    DWORD user = vekMainID();
    if (readFrom(user, className, stored)) return true;
    // When the user is 0 there is no second lookup. Otherwise user 0's key is tried only after the
    // user's own key gave no rectangle.
    return user != 0 && readFrom(0, className, stored);
}

bool classOf(HWND hWnd, char* name, int size) {
    return hWnd && GetClassName(hWnd, name, size) > 0;
}

int width(const RECT& r) {
    return r.right - r.left;
}
int height(const RECT& r) {
    return r.bottom - r.top;
}

} // namespace

BOOL vekGUISavePos(HWND hWnd) {
    char className[256];
    char path[kKeyMax];
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    RECT rect;
    // Minimised windows are not saved, so the iconic position never replaces the last real
    // rectangle.
    if (!window || IsIconic(hWnd) || !classOf(hWnd, className, sizeof className) ||
        !GetWindowRect(hWnd, &rect) || !positionKey(path, vekMainID(), className))
        return FALSE;
    PVEK_REGKEY key = vekRegOpen(path, HKEY_LOCAL_MACHINE);
    if (!key) return FALSE;
    // The result reflects only the Pos write; failures of the dock writes are ignored.
    BOOL saved = vekRegSetValue(key, "Pos", &rect, sizeof rect, REG_BINARY);
    if (window->uDock) {
        vekRegSetValue(key, "Dock", &window->uDock, 2, REG_BINARY);
        vekRegSetValue(key, "DockW", &window->uDockW, 2, REG_BINARY);
        vekRegSetValue(key, "DockH", &window->uDockH, 2, REG_BINARY);
    } else {
        // When a window is not docked, its old dock values are removed so that a later load does
        // not dock it again.
        vekRegDelValue(key, "Dock");
        vekRegDelValue(key, "DockW");
        vekRegDelValue(key, "DockH");
    }
    vekRegClose(key);
    return saved;
}

BOOL vekGUILoadPos(HWND hWnd, LPRECT pRect) {
    char className[256];
    Stored stored;
    if (!classOf(hWnd, className, sizeof className) || !readStored(className, stored))
        return FALSE;
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    // The dock sizes are copied before the window is placed, so vekGUIDock below finds them
    // already set.
    if (window && stored.dock) {
        window->uDockW = stored.dockW;
        window->uDockH = stored.dockH;
    }
    // With pRect the rectangle is only reported: the window is neither moved nor docked, though
    // the dock sizes have already been copied.
    if (pRect) {
        *pRect = stored.rect;
        return TRUE;
    }
    // Passing bOnScreen FALSE places the stored rectangle exactly and keeps vekGUIPos from calling
    // back into vekGUILoadPos.
    vekGUIPos(hWnd, stored.rect.left, stored.rect.top, width(stored.rect), height(stored.rect),
              FALSE);
    if (window && stored.dock) vekGUIDock(hWnd, stored.dock, FALSE);
    return TRUE;
}

BOOL vekGUILoadRect(LPCSTR szName, LPRECT pRect) {
    Stored stored;
    if (!szName || !pRect || !readStored(szName, stored)) return FALSE;
    *pRect = stored.rect;
    return TRUE;
}

BOOL vekGUIPos(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bOnScreen) {
    if (!IsWindow(hWnd)) return FALSE;
    RECT work = vekgui::workArea();
    // The pair (-1, -1) with bOnScreen asks for a default place: the stored position if there is
    // one, otherwise centred in the work area.
    if (bOnScreen && x == -1 && y == -1) {
        if (vekGUILoadPos(hWnd, NULL)) return TRUE;
        POINT at = vekgui::centred(work, nWidth, nHeight);
        x = at.x;
        y = at.y;
    }
    if (bOnScreen) {
        // keepOnScreen adjusts the position before it is applied.
        POINT at = vekgui::keepOnScreen(work, x, y, nWidth, nHeight);
        x = at.x;
        y = at.y;
    }
    // The window is moved first without a size change. The size then goes through resizeWindow,
    // which also rebuilds a skin's shape; bFromLeft and bFromTop FALSE keep the new top-left
    // corner.
    SetWindowPos(hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    if (window) vekgui::resizeWindow(window, nWidth, nHeight, FALSE, FALSE);
    else SetWindowPos(hWnd, NULL, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL vekGUIMaximize(HWND hWnd) {
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    if (!window) return FALSE;
    char state[8] = "";
    HWND button = vekObjGetWnd(hWnd, "VEK_MAX");
    if (button) GetWindowText(button, state, sizeof state);
    // Without a VEK_MAX button the remembered rectangle tells the state.
    bool maximise = button ? strcmp(state, "+") == 0 : width(window->rcNormal) <= 0 || height(window->rcNormal) <= 0;
    RECT target;
    if (maximise) {
        // The current rectangle is kept so that the next toggle can restore it.
        GetWindowRect(hWnd, &window->rcNormal);
        target = vekgui::workArea();
    } else {
        target = window->rcNormal;
        // Emptying rcNormal marks the restored state for windows that have no VEK_MAX button.
        window->rcNormal = RECT{0, 0, 0, 0};
    }
    if (button) SetWindowText(button, maximise ? "-" : "+");
    vekGUIPos(hWnd, target.left, target.top, width(target), height(target), FALSE);
    return TRUE;
}
