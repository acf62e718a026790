// Placement: ShowWindow, SetWindowPos and the calls that read or convert window coordinates. A
// window's rectangle is its client area; captioned top-level windows get their frame from the
// window manager, outside the rectangle the layer reports.
#include "ui/window/placement.h"

#include "base/remote_window.h"
#include "base/window_directory.h"

#include "ui/window/metrics.h"
#include "ui/gdi/region.h"
#include "ui/window/gui_thread.h"
#include "ui/window/window_state.h"
#include "ui/window/widget.h"
#include "ui/window/zorder.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace platform::ui {
namespace {

// Keep is what shapeFor returns for every command that names no shape (SW_SHOW, SW_SHOWNA,
// SW_SHOWNOACTIVATE, SW_HIDE and the rest), and ShowWindow turns it into the current shape.
enum class Shape { Keep, Normal, Minimized, Maximized };

// What apply really changed. SetWindowPos uses sized and shown to invalidate and activate, and
// hidden to give up focus after WM_WINDOWPOSCHANGED.
struct Placed {
    bool moved = false;
    bool sized = false;
    bool shown = false;
    bool hidden = false;
};

// Applies a WINDOWPOS to the record; reports what really changed and marks the rest unchanged.
Placed apply(WindowRecord& w, WINDOWPOS& pos) {
    Placed done;
    frameOf(w); // settled before the rectangle changes
    RECT& r = w.windowRect;
    // A move counts only when a coordinate differs, so repeating the current position reports
    // SWP_NOMOVE to WM_WINDOWPOSCHANGED.
    if (!(pos.flags & SWP_NOMOVE) && (pos.x != r.left || pos.y != r.top)) done.moved = true;
    // Negative sizes clamp to zero before they are compared, so cx = -5 on a zero-wide window is
    // no resize.
    int width = std::max(0, pos.cx), height = std::max(0, pos.cy);
    if (!(pos.flags & SWP_NOSIZE) && (width != r.right - r.left || height != r.bottom - r.top))
        done.sized = true;
    // Unchanged parts keep the record's values: a move-only call keeps the old width and height.
    LONG left = done.moved ? pos.x : r.left, top = done.moved ? pos.y : r.top;
    LONG cx = done.sized ? width : r.right - r.left, cy = done.sized ? height : r.bottom - r.top;
    // An edge never wraps past the largest coordinate.
    cx = static_cast<LONG>(std::min<int64_t>(cx, int64_t{INT32_MAX} - left));
    // For example, left = INT32_MAX - 10 with cx = 100 gives cx = 10, so right is INT32_MAX rather
    // than a wrapped negative value.
    cy = static_cast<LONG>(std::min<int64_t>(cy, int64_t{INT32_MAX} - top));
    r = RECT{left, top, left + cx, top + cy};
    RECT oldClient = w.clientRect;
    // The client area follows from the new size and the current frame. It can change without the
    // window's size changing, for example after recalculateFrame, which is why fitBacking also
    // checks clientSized.
    w.clientRect = clientFor(w, cx, cy);
    bool clientSized =
        w.clientRect.right != oldClient.right || w.clientRect.bottom != oldClient.bottom;
    // The flags are rewritten so that WM_WINDOWPOSCHANGED, sent later with this same pos, reports
    // only what really changed.
    if (!done.moved) pos.flags |= SWP_NOMOVE;
    if (!done.sized) pos.flags |= SWP_NOSIZE;
    if (!(pos.flags & SWP_NOZORDER)) placeInZOrder(w, pos.hwndInsertAfter);
    // Each visibility flag acts only when the style bit actually flips, so showing a visible
    // window reports nothing as shown.
    if ((pos.flags & SWP_SHOWWINDOW) && !(w.style & WS_VISIBLE)) {
        w.style |= WS_VISIBLE;
        done.shown = true;
    }
    if ((pos.flags & SWP_HIDEWINDOW) && (w.style & WS_VISIBLE)) {
        w.style &= ~WS_VISIBLE;
        done.hidden = true;
    }
    if (done.sized || clientSized) fitBacking(w);
    return done;
}

// SWP_FRAMECHANGED: the window chooses its client area again with WM_NCCALCSIZE.
void recalculateFrame(HWND hwnd, WINDOWPOS& pos) {
    NCCALCSIZE_PARAMS params{};
    // SetWindowPos has already filled x, y, cx and cy for SWP_NOMOVE and SWP_NOSIZE, so this is
    // always a full proposed rectangle.
    const RECT window{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    {
        // The lock is held only while the parameters are gathered. WM_NCCALCSIZE is sent after it
        // is released, as every SendMessage in this file is.
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return;
        QPoint client = clientPosition(*w);
        params.rgrc[0] = window;
        params.rgrc[1] = w->windowRect;
        params.rgrc[2] = RECT{client.x(), client.y(), client.x() + w->clientRect.right,
                              client.y() + w->clientRect.bottom};
        // lppos points at the caller's WINDOWPOS, so the window procedure can read the proposed
        // placement through it.
        params.lppos = &pos;
    }
    SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    // The window may have been destroyed while it handled the message, so it is looked up again.
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    if (!w) return;
    const RECT& client = params.rgrc[0];
    // The frame is the gap between the proposed window rectangle and the client rectangle the
    // window chose, clamped at zero. Window 0,0,200,100 with client 4,20,196,96 gives margins
    // 4,20,4,4.
    QMargins frame(std::max<int>(0, client.left - window.left),
                   std::max<int>(0, client.top - window.top),
                   std::max<int>(0, window.right - client.right),
                   std::max<int>(0, window.bottom - client.bottom));
    uiOf(*w)->frame = frame;
    w->clientOffset = POINT{frame.left(), frame.top()};
}

// Sets ERROR_INVALID_WINDOW_HANDLE for an unknown handle, so callers return FALSE with the error
// already set.
bool checkWindow(HWND hwnd) {
    auto lock = lockKernel();
    if (findWindow(hwnd)) return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Reads focus and activation under the lock, then changes them without it. Focus is dropped if it
// is on the window or any descendant, and activation passes to windowToActivateAfter.
void hideFocusAndActivation(HWND hwnd) {
    HWND active, focus;
    {
        auto lock = lockKernel();
        active = session().active;
        focus = session().focus;
    }
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) changeFocus(nullptr);
    if (active == hwnd) activate(windowToActivateAfter(hwnd));
}

Shape shapeFor(int command) {
    switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        return Shape::Minimized;
    case SW_SHOWMAXIMIZED:
        return Shape::Maximized;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        return Shape::Normal;
    default:
        return Shape::Keep;
    }
}

// Minimized wins over maximized, so a minimised window that will restore maximised reports
// Minimized.
Shape shapeOf(const WindowUi& ui) {
    if (ui.minimized) return Shape::Minimized;
    return ui.maximized ? Shape::Maximized : Shape::Normal;
}

// A maximised window fills the work area, a maximised child its parent's client area.
RECT maximizedRect(const WindowRecord& w) {
    // A child whose parent record is gone keeps its own rectangle.
    if (isChildWindow(w)) {
        auto parent = findWindow(w.parent);
        return parent ? parent->clientRect : w.windowRect;
    }
    return gdi::winrect(workArea());
}

// Records the new shape and returns where the window goes (unused for minimising).
RECT recordShape(WindowRecord& w, Shape from, Shape to) {
    // The normal rectangle is saved only when leaving Normal, so restoring from maximised or
    // minimised returns there. restoreMaximized lets ShowWindow turn a later restore into a
    // maximise.
    WindowUi* ui = uiOf(w);
    if (from == Shape::Normal) ui->normal = w.windowRect;
    if (to == Shape::Minimized) ui->restoreMaximized = from == Shape::Maximized;
    ui->minimized = to == Shape::Minimized;
    ui->maximized = to == Shape::Maximized;
    w.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    if (ui->minimized) w.style |= WS_MINIMIZE;
    if (ui->maximized) w.style |= WS_MAXIMIZE;
    // For a minimise the returned rectangle is the saved normal one. changeShape ignores it
    // because it never calls SetWindowPos for that case.
    return to == Shape::Maximized ? maximizedRect(w) : ui->normal;
}

// An owner's minimising hides the windows it owns; restoring it shows them again. Each hears
// WM_SHOWWINDOW with the reason.
void followOwner(HWND owner, bool show) {
    // Owned windows are chosen and marked under the lock, then messaged without it. Hiding picks
    // only visible ones and showing only those marked hiddenWithOwner, so a window hidden by its
    // own program stays hidden when the owner returns.
    std::vector<HWND> owned;
    {
        auto lock = lockKernel();
        for (HWND hwnd : topLevelWindows()) {
            auto w = findWindow(hwnd);
            if (!w || w->owner != owner) continue;
            WindowUi* ui = uiOf(*w);
            bool visible = (w->style & WS_VISIBLE) != 0;
            if (show ? !ui->hiddenWithOwner : !visible) continue;
            ui->hiddenWithOwner = !show;
            owned.push_back(hwnd);
        }
    }
    for (HWND hwnd : owned) {
        SendMessage(hwnd, WM_SHOWWINDOW, show, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                         (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
}

// Minimises, maximises or restores a shown window, with WM_SIZE telling which.
void changeShape(HWND hwnd, Shape from, Shape to, bool noActivate) {
    // Expects from != to. ShowWindow calls it only then.
    RECT target;
    QWidget* widget;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return;
        target = recordShape(*w, from, to);
        widget = uiOf(*w)->widget;
    }
    // The widget is driven only on the GUI thread and only when it is a top-level widget.
    // Elsewhere the record alone changes.
    if (widget && onGuiThread() && widget->isWindow()) {
        if (to == Shape::Minimized)
            widget->showMinimized();
        else if (from == Shape::Minimized)
            widget->showNormal();
    }
    // Minimising leaves the rectangle as it is. Owned windows hide first, then the window hears
    // SIZE_MINIMIZED.
    if (to == Shape::Minimized) {
        followOwner(hwnd, false);
        SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        if (noActivate) {
            hideFocusAndActivation(hwnd);
            return;
        }
        // Shown minimised and active: the window is active, but a minimised window types nowhere.
        activate(hwnd);
        if (sessionFocus()) changeFocus(nullptr);
        return;
    }
    // kShapeChanged makes WM_WINDOWPOSCHANGED report the size even when maximising leaves it
    // unchanged.
    SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left,
                 target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE | kShapeChanged);
    // Owned windows reappear only after the owner has its restored placement.
    if (from == Shape::Minimized) followOwner(hwnd, true);
    if (noActivate) return;
    activate(hwnd);
    // Already active while minimised, it had no focus to give back.
    if (from == Shape::Minimized && sessionActive() == hwnd && !sessionFocus()) changeFocus(hwnd);
}

} // namespace

// WM_SIZE and WM_MOVE once, before a window is first shown: the size it was created with.
void sendFirstPlacement(HWND hwnd) {
    // The placed flag makes this happen at most once per window, however often ShowWindow runs.
    RECT rect;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w || uiOf(*w)->placed) return;
        uiOf(*w)->placed = true;
        QPoint at = clientPosition(*w);
        rect = RECT{at.x(), at.y(), at.x() + w->clientRect.right, at.y() + w->clientRect.bottom};
    }
    // MAKELPARAM packs width into the low word and height into the high word, so each is cut to 16
    // bits.
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
}

// The area is clipped to the client rectangle first. Validating clears the erase flag only once
// the region is empty. An invalidation that clips to nothing wakes no waiter.
void changeUpdate(HWND hwnd, const QRegion* area, bool validate, bool erase) {
    auto w = findWindow(hwnd);
    if (!w) return;
    WindowUi* ui = uiOf(*w);
    QRect client(0, 0, w->clientRect.right, w->clientRect.bottom);
    QRegion change = area ? (*area & client) : QRegion(client);
    if (validate) {
        ui->update -= change;
        if (ui->update.isEmpty()) ui->erase = false;
        return;
    }
    if (change.isEmpty()) return;
    ui->update += change;
    if (erase) ui->erase = true;
    wakeWaiters();
}

// Reads everything under the lock and calls the widget without it. Its widget calls run only on
// the GUI thread.
void syncWidget(HWND hwnd) {
    QWidget* widget = nullptr;
    QRect geometry;
    bool visible = false, topmost = false;
    HWND above = nullptr;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return;
        widget = uiOf(*w)->widget;
        geometry = widgetGeometry(*w);
        visible = (w->style & WS_VISIBLE) != 0;
        topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
        // above is set when the window heads its sibling list. That list is the top-level list
        // when the window is not a child.
        std::vector<HWND>* siblings = childList(isChildWindow(*w) ? w->parent : nullptr);
        if (siblings && !siblings->empty() && siblings->front() == hwnd) above = hwnd;
    }
    // Only a visible window gets a widget made for it. A hidden window without one stays without
    // one.
    if (!widget && visible) widget = ensureWidget(hwnd);
    if (!widget || !onGuiThread()) return;
    if (widget->geometry() != geometry) widget->setGeometry(geometry);
    // The flag is touched only when it differs. Qt may hide a window whose flags change, and the
    // setVisible below restores the record's visibility.
    if (widget->isWindow() && topmost != widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    }
    if (above && toolkitManagesWindows()) widget->raise();
    widget->setVisible(visible);
}

} // namespace platform::ui

using namespace platform;
using namespace platform::ui;

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!checkWindow(hwnd)) return FALSE;
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        // Unmoved or unsized parts are filled from the record, so WM_WINDOWPOSCHANGING and
        // recalculateFrame see a full rectangle.
        if (flags & SWP_NOMOVE) pos.x = w->windowRect.left, pos.y = w->windowRect.top;
        if (flags & SWP_NOSIZE) {
            pos.cx = w->windowRect.right - w->windowRect.left;
            pos.cy = w->windowRect.bottom - w->windowRect.top;
        }
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The window procedure may change pos, including its flags. Those changes steer the frame,
        // apply and redraw, while the activation test below reads the caller's flags.
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    }
    if (pos.flags & SWP_FRAMECHANGED) recalculateFrame(hwnd, pos);
    Placed done;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return FALSE;
        done = apply(*w, pos);
        // A resize or a first showing invalidates the whole client area with erase, unless
        // SWP_NOREDRAW is set.
        if ((done.sized || done.shown) && !(pos.flags & SWP_NOREDRAW))
            changeUpdate(hwnd, nullptr, false, true);
    }
    syncWidget(hwnd);
    bool topLevel;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        // Only a visible top-level window can be activated here. The record is read again because
        // it may have changed during the messages.
        topLevel = w && !isChildWindow(*w) && (w->style & WS_VISIBLE);
    }
    // Activation happens between the two notifications, deactivation after them, as on Windows.
    // An explicit z-order stands; otherwise the activated window comes to the top.
    if (topLevel && !(flags & SWP_NOACTIVATE) && (done.shown || !(flags & SWP_NOZORDER)))
        activate(hwnd, WA_ACTIVE, (flags & SWP_NOZORDER) != 0);
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // Focus and activation leave a hidden window only after WM_WINDOWPOSCHANGED.
    if (done.hidden) hideFocusAndActivation(hwnd);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // Never changes z-order or activation. repaint = FALSE suppresses the invalidation.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
    return SetWindowPos(hwnd, nullptr, x, y, width, height, flags);
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
    // No SWP_NOACTIVATE is passed, so a visible top-level window is also activated, keeping the
    // z-order HWND_TOP gave it.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    // Remote handles are forwarded before the local handle check.
    if (isRemoteHandle(hwnd)) return remoteShowWindow(hwnd, command);
    if (!checkWindow(hwnd)) return FALSE;
    bool wasVisible, child;
    Shape from, to = shapeFor(command);
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = isChildWindow(*w);
        WindowUi* ui = uiOf(*w);
        from = shapeOf(*ui);
        if (to == Shape::Keep) to = from;
        // Restoring a window that was minimised from maximised maximises it again.
        if (to == Shape::Normal && from == Shape::Minimized && ui->restoreMaximized)
            to = Shape::Maximized;
    }
    bool show = command != SW_HIDE;
    bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT;
    // Child windows are never activated by ShowWindow.
    bool noActivate = child || command == SW_SHOWNA || command == SW_SHOWNOACTIVATE ||
                      command == SW_SHOWMINNOACTIVE || command == SW_MINIMIZE;
    if (show != wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    flags |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    bool wasMinimized = from == Shape::Minimized;
    // SW_SHOW on a visible, normal window gets SWP_NOACTIVATE, so it neither activates nor moves.
    // SW_RESTORE on the same window falls through to activate below.
    if (noActivate || !show || (wasVisible && !restore && !wasMinimized)) flags |= SWP_NOACTIVATE;
    // SetWindowPos runs only on a visibility change. Otherwise the flags only steer the activation
    // below.
    if (show != wasVisible) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
    // Both paths return the visibility the window had before the call.
    if (!show) return wasVisible;
    // The first WM_SIZE and WM_MOVE come before any minimise or maximise, so the window first
    // hears its creation size.
    sendFirstPlacement(hwnd);
    if (to != from)
        changeShape(hwnd, from, to, noActivate);
    else if (wasVisible && !(flags & SWP_NOACTIVATE))
        activate(hwnd);
    return wasVisible;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    if (!w || !rect) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    QMargins frame = frameOf(*w);
    // The screen origin of the frame is the client origin minus the frame's left and top. Right
    // and bottom are capped at INT32_MAX instead of wrapping.
    QPoint origin = clientOrigin(hwnd) - QPoint(frame.left(), frame.top());
    auto edge = [](int start, LONG size) {
        return static_cast<LONG>(std::min<int64_t>(int64_t{start} + size, INT32_MAX));
    };
    *rect = RECT{origin.x(), origin.y(), edge(origin.x(), w->windowRect.right - w->windowRect.left),
                 edge(origin.y(), w->windowRect.bottom - w->windowRect.top)};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    if (!w || !rect) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->clientRect;
    return TRUE;
}

// A null handle or the desktop maps to the screen, origin 0,0. A null points with a nonzero count
// only computes the offset.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    auto lock = lockKernel();
    auto originOf = [](HWND hwnd) {
        return hwnd && hwnd != VEK_DESKTOP_WINDOW ? clientOrigin(hwnd) : QPoint();
    };
    if ((from && from != VEK_DESKTOP_WINDOW && !findWindow(from)) ||
        (to && to != VEK_DESKTOP_WINDOW && !findWindow(to))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    QPoint delta = originOf(from) - originOf(to);
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += delta.x();
        points[i].y += delta.y();
    }
    // Each offset is cut to 16 bits: a delta of (-5, 10) returns 0xFFFB in the low word and 10 in
    // the high word.
    return MAKELONG(static_cast<WORD>(delta.x()), static_cast<WORD>(delta.y()));
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    if (!checkWindow(hwnd) || !point) return FALSE;
    // The result is always TRUE once the handle is known, since the mapping itself cannot fail
    // here.
    MapWindowPoints(nullptr, hwnd, point, 1);
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    if (!checkWindow(hwnd) || !point) return FALSE;
    MapWindowPoints(hwnd, nullptr, point, 1);
    return TRUE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    // For a remote window only the WS_VISIBLE bit of its own state counts. A local window is
    // checked with reallyVisible.
    if (isRemoteHandle(hwnd)) {
        RemoteWindowState state;
        return remoteWindowState(hwnd, &state) && (state.style & WS_VISIBLE);
    }
    auto lock = lockKernel();
    return reallyVisible(hwnd);
}

// An unknown handle has no ui and gives FALSE.
BOOL WINAPI IsIconic(HWND hwnd) {
    auto lock = lockKernel();
    WindowUi* ui = uiOf(hwnd);
    return ui && ui->minimized;
}

BOOL WINAPI IsZoomed(HWND hwnd) {
    auto lock = lockKernel();
    WindowUi* ui = uiOf(hwnd);
    return ui && ui->maximized;
}

HWND WINAPI GetDesktopWindow(void) {
    return VEK_DESKTOP_WINDOW;
}

HWND WINAPI GetTopWindow(HWND hwnd) {
    auto lock = lockKernel();
    std::vector<HWND>* list = childList(hwnd);
    // The front of the list is the window at the top of the z-order; an empty list or unknown
    // handle gives null.
    return list && !list->empty() ? list->front() : nullptr;
}

HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    auto lock = lockKernel();
    auto p = findWindow(parent);
    if (!p) return nullptr;
    // The point is in the parent's client coordinates. Outside the client area the result is null,
    // not the parent.
    if (point.x < 0 || point.y < 0 || point.x >= p->clientRect.right ||
        point.y >= p->clientRect.bottom)
        return nullptr;
    // Only direct children are tested, in list order, and the first whose rectangle holds the
    // point wins. With no hit the parent itself is returned.
    for (HWND hwnd : p->children) {
        auto c = findWindow(hwnd);
        if (!c) continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
        const RECT& r = c->windowRect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return hwnd;
    }
    return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) {
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

// The deepest visible window under a screen point, shaped windows taking only their region;
// disabled children leave the point to their parent.
HWND WINAPI WindowFromPoint(POINT point) {
    auto lock = lockKernel();
    // The test covers the whole window, frame included, in client-relative coordinates. A shape
    // then narrows it to its region, given in the same coordinates.
    auto hits = [](HWND hwnd, QPoint at) {
        auto w = findWindow(hwnd);
        if (!w || !(w->style & WS_VISIBLE) || (w->exStyle & WS_EX_TRANSPARENT)) return false;
        // A disabled top-level window still takes the point. A disabled child does not, so the
        // search stops at its parent.
        if (isChildWindow(*w) && (w->style & WS_DISABLED)) return false;
        QPoint local = at - clientOrigin(hwnd);
        QMargins frame = frameOf(*w);
        QRect whole(-frame.left(), -frame.top(), w->windowRect.right - w->windowRect.left,
                    w->windowRect.bottom - w->windowRect.top);
        if (!whole.contains(local)) return false;
        WindowUi* ui = uiOf(*w);
        return !ui->shape || ui->shape->contains(local);
    };
    QPoint at(point.x, point.y);
    HWND found = nullptr;
    // The first top-level window hit in list order is taken.
    for (HWND top : topLevelWindows()) {
        if (hits(top, at)) {
            found = top;
            break;
        }
    }
    // The search descends one level per pass and ends when no child of found takes the point.
    // found is never null inside the loop.
    for (bool deeper = found != nullptr; deeper;) {
        deeper = false;
        for (HWND child : findWindow(found)->children) {
            if (hits(child, at)) {
                found = child;
                deeper = true;
                break;
            }
        }
    }
    return found;
}
