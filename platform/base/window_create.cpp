// Creating and destroying windows, with the messages Windows sends on the way: WM_NCCREATE,
// WM_NCCALCSIZE and WM_CREATE before CreateWindowEx returns; WM_DESTROY parent first, then
// WM_NCDESTROY children first; WM_PARENTNOTIFY to the parents of child windows.
#include "message_queue.h"
#include "ui_library.h"
#include "window_class.h"
#include "remote_window.h"
#include "window_directory.h"
#include "window_record.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

bool isChild(const WindowRecord& w) { return (w.style & WS_CHILD) && w.parent != HWND_MESSAGE; }

LONG ordinate(int value) { return value == CW_USEDEFAULT ? 0 : value; }
// Negative sizes count as empty, and an edge never wraps past the largest coordinate.
LONG extent(int value) { return value == CW_USEDEFAULT ? 0 : std::max(0, value); }
LONG farEdge(LONG start, LONG size) {
    return static_cast<LONG>(std::min<int64_t>(int64_t{start} + size, INT32_MAX));
}

// Resolves the parent argument into the record's parent and owner; false (error set) if invalid.
bool placeWindow(WindowRecord& w, HWND parent) {
    if (parent == HWND_MESSAGE) {
        w.parent = HWND_MESSAGE;
        return true;
    }
    if (parent && parent != VEK_DESKTOP_WINDOW && !findWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (w.style & WS_CHILD) {
        if (!parent || parent == VEK_DESKTOP_WINDOW) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return false;
        }
        w.parent = parent;
        return true;
    }
    // A top-level window's "parent" is its owner: the top-level window above the one named.
    for (HWND walk = parent; walk && walk != VEK_DESKTOP_WINDOW;) {
        auto up = findWindow(walk);
        if (!up || !isChild(*up)) {
            w.owner = walk;
            break;
        }
        walk = up->parent;
    }
    return true;
}

WindowPtr newRecord(const std::shared_ptr<WindowClass>& wc, DWORD exStyle, DWORD style, int x,
                    int y, int width, int height, HMENU menu, HINSTANCE instance) {
    auto w = std::make_shared<WindowRecord>();
    w->windowClass = wc;
    w->threadId = GetCurrentThreadId();
    w->proc = wc->proc;
    w->instance = instance;
    // Overlapped windows always have a caption; every window starts hidden and is shown at the end.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    if (style & WS_CHILD) w->id = reinterpret_cast<LONG_PTR>(menu);
    LONG left = ordinate(x), top = ordinate(y);
    LONG right = farEdge(left, extent(width)), bottom = farEdge(top, extent(height));
    w->windowRect = RECT{left, top, right, bottom};
    w->clientRect = RECT{0, 0, right - left, bottom - top};
    w->extra.assign(wc->wndExtra, 0);
    return w;
}

// WM_PARENTNOTIFY goes up the chain of parents until a window that asked not to tell its own.
void notifyParents(HWND hwnd, UINT event) {
    WPARAM wParam;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return;
        wParam = MAKEWPARAM(event, static_cast<WORD>(w->id));
    }
    for (HWND child = hwnd;;) {
        HWND parent;
        {
            auto lock = lockKernel();
            auto w = findWindow(child);
            if (!w || !isChild(*w) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
            parent = w->parent;
        }
        SendMessage(parent, WM_PARENTNOTIFY, wParam, reinterpret_cast<LPARAM>(hwnd));
        child = parent;
    }
}

std::vector<HWND> childrenOf(HWND hwnd) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    return w ? w->children : std::vector<HWND>{};
}

// WM_DESTROY reaches the window first and its children after, while all of them still exist.
void sendDestroy(HWND hwnd) {
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return;
        w->destroying = true;
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : childrenOf(hwnd)) sendDestroy(child);
}

// WM_NCDESTROY reaches the children first; the handle dies right after its own.
void freeWindow(HWND hwnd) {
    for (HWND child : childrenOf(hwnd)) freeWindow(child);
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return;
        w->destroying = true;
    }
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    if (auto destroyed = windowUiHooks().destroyed) destroyed(hwnd);
    auto lock = lockKernel();
    killWindowTimers(hwnd);
    eraseWindow(hwnd);
}

void destroyOwnedWindows(HWND owner) {
    std::vector<HWND> mine;
    {
        auto lock = lockKernel();
        DWORD self = GetCurrentThreadId();
        for (auto& w : allWindows()) {
            if (w->owner != owner) continue;
            if (w->threadId == self)
                mine.push_back(w->handle);
            else
                w->owner = nullptr; // another thread's window outlives its owner
        }
    }
    for (HWND hwnd : mine) DestroyWindow(hwnd);
}

bool stillThere(HWND hwnd) {
    auto lock = lockKernel();
    return findWindow(hwnd) != nullptr;
}

} // namespace
} // namespace platform

using namespace platform;

HWND WINAPI CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                           int y, int width, int height, HWND parent, HMENU menu,
                           HINSTANCE instance, LPVOID param) {
    // A window that can ever be seen needs the visible half, and so do its standard classes
    // (buttons, edits...), which the half registers as it loads.
    if (parent != HWND_MESSAGE) loadUiLibrary();
    HWND hwnd;
    {
        auto lock = lockKernel();
        auto wc = findWindowClass(className, instance);
        if (!wc && !uiLibraryLoaded()) {
            lock.unlock();
            loadUiLibrary();
            lock.lock();
            wc = findWindowClass(className, instance);
        }
        if (!wc) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        currentQueue(); // the window's messages run on this thread from now on
        WindowPtr w = newRecord(wc, exStyle, style, x, y, width, height, menu, instance);
        if (!placeWindow(*w, parent)) return nullptr;
        w->handle = hwnd = allocateWindowHandle();
        insertWindow(w);
    }
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (auto before = windowUiHooks().beforeCreate) before(hwnd, &cs);

    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        freeWindow(hwnd); // only WM_NCDESTROY: the window never got as far as WM_CREATE
        return nullptr;
    }
    RECT rect;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return nullptr;
        rect = w->windowRect;
    }
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
    {
        auto lock = lockKernel();
        if (auto w = findWindow(hwnd)) {
            w->clientRect = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
            w->clientOffset = POINT{rect.left - w->windowRect.left, rect.top - w->windowRect.top};
        }
    }
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!stillThere(hwnd)) return nullptr;
    if (auto created = windowUiHooks().created) created(hwnd);
    if (!stillThere(hwnd)) return nullptr;
    notifyParents(hwnd, WM_CREATE);
    if ((style & WS_VISIBLE) && stillThere(hwnd)) {
        {
            auto lock = lockKernel();
            findWindow(hwnd)->style |= WS_VISIBLE;
        }
        if (auto show = windowUiHooks().show) show(hwnd, true);
    }
    return stillThere(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    bool child, visible;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) return TRUE; // already on its way out
        child = isChild(*w);
        visible = (w->style & WS_VISIBLE) != 0;
        if (visible) w->style &= ~WS_VISIBLE;
    }
    if (child) notifyParents(hwnd, WM_DESTROY);
    if (visible) {
        if (auto show = windowUiHooks().show) show(hwnd, false);
    }
    if (!child) destroyOwnedWindows(hwnd);
    if (!stillThere(hwnd)) return TRUE;
    sendDestroy(hwnd);
    freeWindow(hwnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    if (platform::isRemoteHandle(hwnd)) {
        platform::RemoteWindowState state;
        return platform::remoteWindowState(hwnd, &state);
    }
    auto lock = lockKernel();
    return findWindow(hwnd) != nullptr;
}
