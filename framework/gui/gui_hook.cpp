// The GUI thread's message hook: the keyboard conventions of framework windows (Tab between
// objects, Enter and Escape activating the window's Activate and Escape objects, the hide keys)
// and the old wheel message of mice whose drivers predate the wheel message.
#include "gui_internal.h"

#include "vekutil.h"

namespace {

constexpr DWORD kHidePoll = 100;
constexpr WPARAM kFromKeyboard = 13;

HHOOK gHook = NULL;
bool gHiding = false; // one window is hidden by the hide keys at a time

bool held(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

bool hideKeysHeld() {
    return (held(VK_CONTROL) && held('H')) || (held(VK_LSHIFT) && held(VK_RSHIFT));
}

// Focus moves to the next sibling that is a tab stop and enabled, wrapping to the first; the
// search gives up after one full round.
void cycleTabStops(HWND from) {
    HWND parent = GetParent(from);
    if (!parent) return;
    HWND candidate = from;
    DWORD start = GetTickCount();
    while (vekInfi(&start, 0, "gGUICycleTabStops")) {
        candidate = GetWindow(candidate, GW_HWNDNEXT);
        if (!candidate) candidate = GetWindow(from, GW_HWNDFIRST);
        if (!candidate || candidate == from) return;
        if ((GetWindowLong(candidate, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(candidate)) {
            SetFocus(candidate);
            return;
        }
    }
}

void hideWhileKeysHeld(HWND from) {
    PVEK_WINDOW window = vekgui::windowAround(from);
    if (!window || gHiding) return;
    gHiding = true;
    HWND hWnd = window->hWnd;
    HWND focus = GetFocus();
    ShowWindow(hWnd, SW_HIDE);
    DWORD start = GetTickCount();
    while (hideKeysHeld() && vekInfi(&start, 0, "gGUIMsgHook")) Sleep(kHidePoll);
    if (IsWindow(hWnd)) ShowWindow(hWnd, SW_SHOW);
    if (focus && IsWindow(focus)) SetFocus(focus);
    gHiding = false;
}

bool wantsEnter(HWND hWnd) {
    char className[16];
    LONG style = GetWindowLong(hWnd, GWL_STYLE);
    return GetClassName(hWnd, className, sizeof className) && vekgui::sameText(className, "EDIT") &&
           (style & ES_MULTILINE) && (style & ES_WANTRETURN);
}

// Activates the named object of hWnd's framework window; false when there is none.
bool activateNamed(PVEK_WINDOW window, LPCSTR name) {
    HWND target = name ? vekObjGetWnd(window->hWnd, name) : NULL;
    if (!target) return false;
    SendMessage(target, WM_VEKACTIVATE, kFromKeyboard, 0);
    return true;
}

// True when the message was used up.
bool keyUp(MSG* msg) {
    if (hideKeysHeld()) {
        hideWhileKeysHeld(msg->hwnd);
        return false;
    }
    PVEK_WINDOW window = vekgui::windowAround(msg->hwnd);
    if (!window) return false;
    if (msg->wParam == VK_RETURN && !wantsEnter(msg->hwnd))
        return activateNamed(window, window->szActivate);
    if (msg->wParam == VK_ESCAPE) {
        if (SendMessage(window->hWnd, WM_VEKESCAPE, 0, 0)) return false;
        return activateNamed(window, window->szEscape);
    }
    return false;
}

bool tabDown(MSG* msg) {
    if (msg->wParam != VK_TAB || !(GetWindowLong(msg->hwnd, GWL_STYLE) & WS_TABSTOP) ||
        !GetParent(msg->hwnd))
        return false;
    cycleTabStops(msg->hwnd);
    return true;
}

} // namespace

LRESULT CALLBACK gGUIMsgHook(int nCode, WPARAM wParam, LPARAM lParam) {
    static const UINT wheel = RegisterWindowMessage("MSWHEEL_ROLLMSG");
    MSG* msg = (MSG*)lParam;
    if (nCode == HC_ACTION && msg && wParam == PM_REMOVE) {
        bool used = false;
        if (wheel && msg->message == wheel) {
            POINT cursor;
            GetCursorPos(&cursor);
            HWND under = WindowFromPoint(cursor);
            if (under) PostMessage(under, WM_MOUSEWHEEL, msg->wParam, msg->lParam);
            used = true;
        } else if (msg->message == WM_KEYDOWN) {
            used = tabDown(msg);
        } else if (msg->message == WM_KEYUP) {
            used = keyUp(msg);
        }
        if (used) msg->message = WM_NULL;
    }
    return CallNextHookEx(gHook, nCode, wParam, lParam);
}

namespace vekgui {

bool hookInstall() {
    if (gHook) return true;
    gHook = SetWindowsHookEx(WH_GETMESSAGE, gGUIMsgHook, NULL, GetCurrentThreadId());
    if (!gHook) vekError("Could Not Create Hook");
    return gHook != NULL;
}

void hookRemove() {
    if (gHook) UnhookWindowsHookEx(gHook);
    gHook = NULL;
}

} // namespace vekgui
