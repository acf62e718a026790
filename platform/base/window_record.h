// The record behind every HWND, and the seam through which the user-interface half attaches to it.
//
// A window is one record whether it is message-only or visible: the UI half keeps its widget and
// paint state in `ui` and installs a WindowUiHooks table when it loads (ui_library.h). The core
// calls the hooks at the points named below and asks `defWindowProc` first for every message
// DefWindowProc gets, so the UI half extends default processing (painting, sizing, activation)
// without a second path. Until the half is loaded there are no hooks and every window is a hidden,
// message-only one. Geometry, painting and input calls (MoveWindow, ShowWindow, InvalidateRect...)
// belong to the UI half: they keep windowRect, clientRect and WS_VISIBLE here up to date and send
// the usual messages themselves.
//
// All fields are guarded by the kernel lock (wait.h). Hooks are called without it, on the thread
// that owns the window, except where a hook says otherwise.
#pragma once

#include "wait.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct WindowClass;

struct WindowRecord {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    DWORD threadId = 0;      // the owning thread: its queue runs the window's sent messages
    HWND parent = nullptr;   // nullptr: top-level; HWND_MESSAGE: message-only
    HWND owner = nullptr;    // top-level windows only
    std::vector<HWND> children; // z-order, topmost first
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::string text;
    RECT windowRect{}; // in the parent's client coordinates (the screen for top-level windows)
    RECT clientRect{}; // in the window's own coordinates
    POINT clientOffset{}; // the client area's corner inside the window rectangle (WM_NCCALCSIZE)
    std::vector<uint8_t> extra; // cbWndExtra bytes
    bool destroying = false;    // WM_DESTROY has been sent; only WM_NCDESTROY remains
    std::shared_ptr<void> ui;   // the UI half's per-window state
};

using WindowPtr = std::shared_ptr<WindowRecord>;

// The desktop: parent of every top-level window. It has no record; GetAncestor and SetParent name it.
#define VEK_DESKTOP_WINDOW ((HWND)(uintptr_t)0x10010)

struct WindowUiHooks {
    // Before WM_NCCREATE: the UI half may send WM_GETMINMAXINFO and settle the geometry in *cs.
    void (*beforeCreate)(HWND hwnd, CREATESTRUCT* cs) = nullptr;
    // After WM_CREATE succeeded, before the parents hear of the new window (WM_PARENTNOTIFY); a
    // window created with WS_VISIBLE is then shown through `show`.
    void (*created)(HWND hwnd) = nullptr;
    // Shows or hides a window (WS_VISIBLE has already been updated by the caller).
    void (*show)(HWND hwnd, bool visible) = nullptr;
    // After WM_NCDESTROY, while the record still exists; not called for windows that die with
    // their thread.
    void (*destroyed)(HWND hwnd) = nullptr;
    void (*textChanged)(HWND hwnd) = nullptr;
    void (*styleChanged)(HWND hwnd, int index, DWORD oldValue) = nullptr;
    void (*parentChanged)(HWND hwnd, HWND oldParent) = nullptr;
    // Default processing: return true and set *result to take the message over.
    bool (*defWindowProc)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = nullptr;
    // Called without the kernel lock each time GetMessage or PeekMessage looks at the queue, so
    // the GUI thread handles its toolkit's pending events even when it only peeks.
    void (*processEvents)() = nullptr;
    // Messages the UI half makes on demand (input, WM_PAINT): called with the kernel lock held when
    // a thread finds no posted message, must not block nor call back into the layer. Returns true
    // and fills *msg when one matches the filter; `remove` says whether it is taken.
    bool (*generateMessage)(DWORD threadId, HWND filter, UINT first, UINT last, bool remove,
                            MSG* msg) = nullptr;
    // Called without the kernel lock when GetMessage or PeekMessage with PM_REMOVE has taken `msg`
    // off the queue, before the caller sees it: Windows sends the messages that go with input
    // (WM_MOUSEACTIVATE, WM_SETCURSOR) at that moment. Returns false to swallow the message; the
    // fetch then looks at the queue again.
    bool (*messageTaken)(MSG* msg) = nullptr;
    // Makes WM_CHAR from key messages for TranslateMessage.
    BOOL (*translateMessage)(const MSG* msg) = nullptr;
    // Cursor position stamped into posted messages (GetMessagePos).
    POINT (*cursorPos)() = nullptr;
};

// Installs the UI half's hooks, once (a second table is ignored). The half installs them when it
// loads (ui_library.h), which the core makes happen before the first window that is not
// message-only exists.
void setWindowUiHooks(const WindowUiHooks& hooks);
const WindowUiHooks& windowUiHooks();

// Handle table. Call with the kernel lock held.
WindowPtr findWindow(HWND hwnd);
// Every live window, in creation order.
std::vector<WindowPtr> allWindows();
// The children of a window, topmost first; nullptr or VEK_DESKTOP_WINDOW gives the top-level
// windows, HWND_MESSAGE the message-only ones. Null when `parent` is not a window.
std::vector<HWND>* childList(HWND parent);
// Top-level windows (neither children nor message-only), topmost first.
std::vector<HWND> topLevelWindows();
// What HWND_BROADCAST reaches: the top-level windows that have no owner.
std::vector<HWND> broadcastTargets();

// Creation and destruction bookkeeping. Kernel lock held.
HWND allocateWindowHandle();
void insertWindow(const WindowPtr& window); // into the table and its parent's child list
void unlinkWindow(const WindowRecord& window); // from its parent's child list
void eraseWindow(HWND hwnd);                   // from the table, with its posted messages

// Forgets every window of a thread that ended, without messages (the thread cannot run them).
void dropThreadWindows(DWORD threadId);

// Calls the window's procedure on the current thread. Takes the kernel lock briefly; call without it.
LRESULT callWindowProcOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Hands a record field back as a LONG_PTR in *value and, when `write`, replaces it with the value
// that was there: the one exchange behind the Get/Set window-value and class-value calls.
template <class Field> bool exchangeValue(Field& field, bool write, LONG_PTR* value) {
    LONG_PTR old = (LONG_PTR)field;
    if (write) field = (Field)(*value);
    *value = old;
    return true;
}

} // namespace platform
