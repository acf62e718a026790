// Values stored with a window: the GWL/GWLP indexes, the extra bytes its class asks for, and the
// window text (which goes through WM_SETTEXT and WM_GETTEXT, so a window can answer for itself).
#include "last_error.h"
#include "message_queue.h"
#include "remote_window.h"
#include "window_directory.h"
#include "window_record.h"
#include "text_out.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Reads or writes one non-style value under the kernel lock; false for an unknown index.
bool windowValue(WindowRecord& w, int index, bool write, LONG_PTR* value, size_t size) {
    // Each named index goes through exchangeValue with the same write flag and value pointer; the
    // return after a case is that call's result.
    auto swap = [&](auto& field) { return exchangeValue(field, write, value); };
    switch (index) {
    case GWLP_WNDPROC: return swap(w.proc);
    case GWLP_HINSTANCE: return swap(w.instance);
    case GWLP_ID: return swap(w.id);
    case GWLP_USERDATA: return swap(w.userData);
    // Writes always set the owner. Reads return the owner for a window without WS_CHILD and the
    // parent for one with it.
    case GWLP_HWNDPARENT:
        if (write || !(w.style & WS_CHILD)) return swap(w.owner);
        *value = reinterpret_cast<LONG_PTR>(w.parent);
        return true;
    default: break;
    }
    // Any other index is a byte offset into the class's extra bytes, and the whole span must fit.
    // With 8 extra bytes, index 4 fails for size 8 (4 + 8 > 8) but works for size 4.
    if (index < 0 || static_cast<size_t>(index) + size > w.extra.size()) return false;
    LONG_PTR old = 0;
    memcpy(&old, w.extra.data() + index, size);
    // A 4-byte read is narrowed to LONG, so it comes back sign-extended.
    if (size == sizeof(LONG)) old = static_cast<LONG>(old);
    // Only `size` bytes are written. The value from before the write is what the caller gets back.
    if (write) memcpy(w.extra.data() + index, value, size);
    *value = old;
    return true;
}

// Style changes are announced before (the window may still amend them) and after.
LONG_PTR setStyle(HWND hwnd, int index, DWORD value) {
    // The lock is not held while either message is sent. The window is looked up again afterwards,
    // because a handler may have destroyed it.
    STYLESTRUCT change{};
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return fail(ERROR_INVALID_WINDOW_HANDLE);
        change.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    change.styleNew = value;
    // A WM_STYLECHANGING handler may rewrite styleNew. The stored style is whatever styleNew holds
    // after this call returns.
    SendMessage(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return fail(ERROR_INVALID_WINDOW_HANDLE);
        (index == GWL_STYLE ? w->style : w->exStyle) = change.styleNew;
    }
    SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    if (auto changed = windowUiHooks().styleChanged) changed(hwnd, index, change.styleOld);
    // Success returns the previous style, like the other setters, which return the old value.
    return change.styleOld;
}

LONG_PTR accessWindow(HWND hwnd, int index, bool write, LONG_PTR value, size_t size) {
    // Style writes go to setStyle so its messages are sent outside the kernel lock.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        if (write) return setStyle(hwnd, index, static_cast<DWORD>(value));
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return fail(ERROR_INVALID_WINDOW_HANDLE);
        return index == GWL_STYLE ? w->style : w->exStyle;
    }
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    if (!w) return fail(ERROR_INVALID_WINDOW_HANDLE);
    // An unknown index and an out-of-range extra-byte offset both report ERROR_INVALID_INDEX.
    if (!windowValue(*w, index, write, &value, size)) return fail(ERROR_INVALID_INDEX);
    return value;
}

// These indexes hold pointer-sized values, so the 32-bit LONG accessors refuse them.
bool holdsPointer(int index) {
    return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT ||
           index == GWLP_USERDATA;
}

} // namespace
} // namespace platform

using namespace platform;

LONG_PTR WINAPI GetWindowLongPtr(HWND hwnd, int index) {
    return accessWindow(hwnd, index, false, 0, sizeof(LONG_PTR));
}

LONG_PTR WINAPI SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return accessWindow(hwnd, index, true, value, sizeof(LONG_PTR));
}

LONG WINAPI GetWindowLong(HWND hwnd, int index) {
    if (holdsPointer(index)) return fail(ERROR_INVALID_INDEX);
    return static_cast<LONG>(accessWindow(hwnd, index, false, 0, sizeof(LONG)));
}

LONG WINAPI SetWindowLong(HWND hwnd, int index, LONG value) {
    if (holdsPointer(index)) return fail(ERROR_INVALID_INDEX);
    return static_cast<LONG>(accessWindow(hwnd, index, true, value, sizeof(LONG)));
}

BOOL WINAPI SetWindowText(HWND hwnd, LPCSTR text) {
    // The window procedure decides what WM_SETTEXT stores, and a zero result becomes FALSE.
    if (!IsWindow(hwnd)) return fail(ERROR_INVALID_WINDOW_HANDLE);
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    // The buffer is emptied first, so every later failure leaves an empty string.
    buffer[0] = '\0';
    // Another process's window is not asked: its caption is read as it stands, as on Windows.
    if (isRemoteHandle(hwnd)) {
        RemoteWindowState state;
        if (!remoteWindowState(hwnd, &state)) return 0;
        return static_cast<int>(copyTextOut(state.text, buffer, bufferSize));
    }
    if (!IsWindow(hwnd)) return fail(ERROR_INVALID_WINDOW_HANDLE);
    // bufferSize travels as WM_GETTEXT's wParam, and the handler's result is returned as the
    // count.
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferSize),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLength(HWND hwnd) {
    if (isRemoteHandle(hwnd)) {
        RemoteWindowState state;
        // A remote length is the byte size of the text the owning process reported, or 0 if it
        // cannot be reached.
        return remoteWindowState(hwnd, &state) ? static_cast<int>(state.text.size()) : 0;
    }
    if (!IsWindow(hwnd)) return fail(ERROR_INVALID_WINDOW_HANDLE);
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}
