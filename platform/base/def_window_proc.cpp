// Default message processing for the messages the core knows; the UI half sees every message first
// and takes over the ones that need a screen.
#include "window_record.h"
#include "text_out.h"

#include <cstring>

namespace platform {
namespace {

// Changes the text under the kernel lock and calls the UI's textChanged hook only after releasing
// it, so the hook may take the lock itself. A null text stores an empty string. An unknown window
// changes nothing and notifies no one.
void storeText(HWND hwnd, LPCSTR text) {
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return;
        w->text = text ? text : "";
    }
    if (auto changed = windowUiHooks().textChanged) changed(hwnd);
}

// A missing buffer or a zero size returns 0 without touching the buffer. An unknown window gets an
// empty string; otherwise the result is whatever copyTextOut reports.
LRESULT copyText(HWND hwnd, WPARAM size, LPSTR buffer) {
    if (!buffer || size == 0) return 0;
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    if (!w) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<LRESULT>(copyTextOut(w->text, buffer, size));
}

LRESULT textLength(HWND hwnd) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    return w ? static_cast<LRESULT>(w->text.size()) : 0;
}

} // namespace
} // namespace platform

using namespace platform;

LRESULT WINAPI DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // When the UI hook returns true, it has handled the message and its result is final; otherwise
    // the core defaults below apply.
    if (auto ui = windowUiHooks().defWindowProc) {
        if (ui(hwnd, msg, wParam, lParam, &result)) return result;
    }
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // A name given as an integer resource is not a string, so it is skipped; the message still
        // returns TRUE so that creation goes on.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) storeText(hwnd, cs->lpszName);
        return TRUE;
    }
    case WM_SETTEXT: storeText(hwnd, reinterpret_cast<LPCSTR>(lParam)); return TRUE;
    case WM_GETTEXT: return copyText(hwnd, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: return textLength(hwnd);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
    }
}

// A null procedure yields 0 instead of a call.
LRESULT WINAPI CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}
