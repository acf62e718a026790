// Activation, keyboard focus, mouse capture and enabling, with the messages Windows sends for
// each. One active window and one focus for the whole process: the suite runs one GUI thread.
#include "ui/window_gui.h"
#include "ui/window_placement.h"
#include "ui/window_ui.h"
#include "ui/window_widget.h"
#include "ui/window_zorder.h"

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

HWND WINAPI SetFocus(HWND hwnd) {
    if (hwnd && !validTarget(hwnd)) return nullptr;
    if (hwnd) {
        if (!IsWindowEnabled(hwnd)) return nullptr;
        HWND top;
        {
            auto lock = lockKernel();
            top = topLevelOf(hwnd);
        }
        if (top != GetActiveWindow()) activate(top);
    }
    HWND old = GetFocus();
    if (old == hwnd) return old;
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    swapSession([&](Session& s) { return s.focus = hwnd; });
    if (hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND WINAPI GetFocus(void) {
    return swapSession([](Session& s) { return s.focus; });
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
    if (!validTarget(hwnd)) return nullptr;
    HWND top;
    {
        auto lock = lockKernel();
        top = topLevelOf(hwnd);
    }
    return activate(top);
}

HWND WINAPI GetActiveWindow(void) {
    return swapSession([](Session& s) { return s.active; });
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    if (!validTarget(hwnd)) return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
    return GetActiveWindow();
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
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
        HWND capture = GetCapture();
        if (capture && (capture == hwnd || IsChild(hwnd, capture))) ReleaseCapture();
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
    return GetActiveWindow() == top;
}

HWND WINAPI SetCapture(HWND hwnd) {
    if (!validTarget(hwnd)) return nullptr;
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
    HWND old = swapSession([](Session& s) {
        HWND previous = s.capture;
        s.capture = nullptr;
        return previous;
    });
    if (!old) return TRUE;
    QWidget* widget = widgetOf(old);
    if (widget && onGuiThread() && toolkitManagesWindows()) widget->releaseMouse();
    if (IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    return swapSession([](Session& s) { return s.capture; });
}
