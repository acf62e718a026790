// Activation, keyboard focus, mouse capture and enabling, with the messages Windows sends for
// each. One active window and one focus for the whole process: the suite runs one GUI thread.
#include "base/remote_window.h"
#include "base/window_directory.h"
#include "ui/window/gui_thread.h"
#include "ui/window/placement.h"
#include "ui/window/window_state.h"
#include "ui/window/widget.h"
#include "ui/window/zorder.h"

#include <QApplication>

#include <algorithm>

#include <windows.h>

namespace platform::ui {
namespace {

bool validTarget(HWND hwnd) {
    auto lock = lockKernel();
    if (findWindow(hwnd)) return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

template <typename Change> HWND swapSession(Change change) {
    auto lock = lockKernel();
    return change(session());
}

void raiseWidget(HWND hwnd) {
    QWidget* widget = widgetOf(hwnd);
    if (!widget || !onGuiThread() || !widget->isVisible() || !toolkitManagesWindows()) return;
    widget->raise();
    widget->activateWindow();
}

// The window newly active comes to the top of its band, as a click on it shows.
void bringToTop(HWND hwnd) {
    auto lock = lockKernel();
    if (auto w = findWindow(hwnd)) placeInZOrder(*w, HWND_TOP);
}

} // namespace

HWND activate(HWND hwnd, WORD how, bool raise) {
    HWND old = swapSession([&](Session& s) {
        HWND previous = s.active;
        s.active = hwnd;
        return previous;
    });
    if (old == hwnd) return old;
    if (hwnd && raise) bringToTop(hwnd);
    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    }
    if (!hwnd) {
        bool wasActive = swapSession([](Session& s) {
                             HWND was = s.appActive ? HWND(1) : nullptr;
                             s.appActive = false;
                             return was;
                         }) != nullptr;
        if (wasActive && old && IsWindow(old)) SendMessage(old, WM_ACTIVATEAPP, FALSE, 0);
        return old;
    }
    bool firstActivation = swapSession([](Session& s) {
                               HWND first = s.appActive ? nullptr : HWND(1);
                               s.appActive = true;
                               return first;
                           }) != nullptr;
    if (firstActivation) SendMessage(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hwnd, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(old));
    raiseWidget(hwnd);
    return old;
}

namespace {

bool canActivate(HWND hwnd) {
    auto w = findWindow(hwnd);
    if (!w || isChildWindow(*w) || w->parent == HWND_MESSAGE) return false;
    return (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !uiOf(*w)->minimized;
}

} // namespace

HWND windowToActivateAfter(HWND hwnd) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    if (!w) return nullptr;
    // An owned pop-up hands activation back to its owner; otherwise the next window down takes it.
    if ((w->style & WS_POPUP) && w->owner && canActivate(w->owner)) return w->owner;
    std::vector<HWND> order = topLevelWindows();
    auto at = std::find(order.begin(), order.end(), hwnd);
    if (at == order.end()) return nullptr;
    for (++at; at != order.end(); ++at) {
        if (canActivate(*at)) return *at;
    }
    return nullptr;
}

HWND sessionFocus() {
    return swapSession([](Session& s) { return s.focus; });
}

HWND sessionActive() {
    return swapSession([](Session& s) { return s.active; });
}

HWND sessionCapture() {
    return swapSession([](Session& s) { return s.capture; });
}

bool callerOwns(HWND hwnd) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    return w && w->threadId == GetCurrentThreadId();
}

HWND changeFocus(HWND hwnd) {
    if (hwnd) {
        if (!IsWindowEnabled(hwnd)) return nullptr;
        HWND top;
        {
            auto lock = lockKernel();
            top = topLevelOf(hwnd);
        }
        if (top != sessionActive()) activate(top);
    }
    HWND old = sessionFocus();
    if (old == hwnd) return old;
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    swapSession([&](Session& s) { return s.focus = hwnd; });
    if (hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

void forgetWindow(HWND hwnd) {
    auto lock = lockKernel();
    Session& s = session();
    if (s.focus == hwnd) s.focus = nullptr;
    if (s.active == hwnd) s.active = nullptr;
    if (s.capture == hwnd) s.capture = nullptr;
}

} // namespace platform::ui

using namespace platform;
using namespace platform::ui;

// Focus, activation and capture belong to the thread of the windows that hold them: another
// thread sees none and cannot move them (the layer's own bookkeeping uses the helpers above).
HWND WINAPI SetFocus(HWND hwnd) {
    if (hwnd && !validTarget(hwnd)) return nullptr;
    if (!callerOwns(hwnd ? hwnd : sessionFocus())) return nullptr;
    return changeFocus(hwnd);
}

HWND WINAPI GetFocus(void) {
    HWND focus = sessionFocus();
    return callerOwns(focus) ? focus : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
    if (!validTarget(hwnd) || !callerOwns(hwnd)) return nullptr;
    HWND top;
    {
        auto lock = lockKernel();
        top = topLevelOf(hwnd);
    }
    return activate(top);
}

HWND WINAPI GetActiveWindow(void) {
    HWND active = sessionActive();
    return callerOwns(active) ? active : nullptr;
}

// Any thread may bring a window forward; the activation messages run on the window's thread.
BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    if (isRemoteHandle(hwnd)) return remoteSetForegroundWindow(hwnd);
    if (!validTarget(hwnd)) return FALSE;
    HWND top;
    {
        auto lock = lockKernel();
        top = topLevelOf(hwnd);
    }
    activate(top);
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
    return sessionActive();
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    QWidget* widget;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (wasDisabled == !enable) return wasDisabled;
    }
    // A window about to be disabled first hears that any mode it runs (a drag, a capture) is over.
    if (!enable) SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        widget = uiOf(*w)->widget;
    }
    if (widget && onGuiThread()) widget->setEnabled(enable != FALSE);
    if (!enable) {
        HWND focus = sessionFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) changeFocus(nullptr);
        HWND capture = sessionCapture();
        if (capture && (capture == hwnd || IsChild(hwnd, capture))) dropCapture();
    }
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    return w && !(w->style & WS_DISABLED);
}

// Drawing attention: the window manager's urgency hint stands in for a flashing caption.
BOOL WINAPI FlashWindow(HWND hwnd, BOOL invert) {
    if (!validTarget(hwnd)) return FALSE;
    QWidget* widget = widgetOf(hwnd);
    if (invert && widget && onGuiThread()) QApplication::alert(widget->window());
    HWND top;
    {
        auto lock = lockKernel();
        top = topLevelOf(hwnd);
    }
    return sessionActive() == top;
}

HWND WINAPI SetCapture(HWND hwnd) {
    if (!validTarget(hwnd) || !callerOwns(hwnd)) return nullptr;
    HWND old = swapSession([&](Session& s) {
        HWND previous = s.capture;
        s.capture = hwnd;
        return previous;
    });
    if (old && old != hwnd && IsWindow(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    QWidget* widget = widgetOf(hwnd);
    if (widget && onGuiThread() && widget->isVisible() && toolkitManagesWindows())
        widget->grabMouse();
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    if (!callerOwns(sessionCapture())) return TRUE; // nothing of this thread's to release
    dropCapture();
    return TRUE;
}

void platform::ui::dropCapture() {
    HWND old = swapSession([](Session& s) {
        HWND previous = s.capture;
        s.capture = nullptr;
        return previous;
    });
    if (!old) return;
    QWidget* widget = widgetOf(old);
    if (widget && onGuiThread() && toolkitManagesWindows()) widget->releaseMouse();
    if (IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
}

HWND WINAPI GetCapture(void) {
    HWND capture = sessionCapture();
    return callerOwns(capture) ? capture : nullptr;
}
