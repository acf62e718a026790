// The arithmetic of placing and dragging windows: keeping them on the work area, centring, snapping
// to the work area's edges and to other framework windows, and proposing a dock edge.
#include "gui_internal.h"

namespace {

constexpr int kVisible = 20; // pixels of a window that stay on the work area
constexpr int kSnap = 10;    // edges closer than this snap together
constexpr int kDockZone = 10;

int absolute(int value) {
    return value < 0 ? -value : value;
}

} // namespace

namespace vekgui {

RECT workArea() {
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

POINT keepOnScreen(const RECT& work, int x, int y, int width, int height) {
    if (y + height - kVisible < work.top) y = work.top;
    if (y + kVisible > work.bottom) y = work.bottom - height;
    if (x + width - kVisible < work.left) x = work.left;
    if (x + kVisible > work.right) x = work.right - width;
    return {x, y};
}

POINT centred(const RECT& work, int width, int height) {
    int x = work.left + (work.right - work.left - width) / 2;
    int y = work.top + (work.bottom - work.top - height) / 2;
    if (x + width > work.right) x = work.right - width;
    if (y + height > work.bottom) y = work.bottom - height;
    return {x < 0 ? 0 : x, y < 0 ? 0 : y};
}

RECT snapToWork(const RECT& work, RECT rect) {
    return snapRect(work, {}, rect);
}

RECT snapRect(const RECT& work, const std::vector<RECT>& others, RECT rect) {
    // The nearest edge within reach wins, along each axis on its own.
    struct Pull {
        int shift = 0;
        bool found = false;
        void offer(int d) {
            if (absolute(d) >= kSnap) return;
            if (!found || absolute(d) < absolute(shift)) shift = d, found = true;
        }
    } x, y;
    x.offer(work.left - rect.left);
    x.offer(work.right - rect.right);
    y.offer(work.top - rect.top);
    y.offer(work.bottom - rect.bottom);
    for (const RECT& o : others) {
        // Edges pull only where the two windows face each other (or nearly).
        bool sideBySide = rect.top < o.bottom + kSnap && rect.bottom > o.top - kSnap;
        bool stacked = rect.left < o.right + kSnap && rect.right > o.left - kSnap;
        if (sideBySide) {
            x.offer(o.right - rect.left);
            x.offer(o.left - rect.right);
        }
        if (stacked) {
            y.offer(o.bottom - rect.top);
            y.offer(o.top - rect.bottom);
        }
        // Windows that touch line up their other edges too.
        bool touchX =
            absolute(o.right - rect.left) < kSnap || absolute(o.left - rect.right) < kSnap;
        bool touchY =
            absolute(o.bottom - rect.top) < kSnap || absolute(o.top - rect.bottom) < kSnap;
        if (sideBySide && touchX) {
            y.offer(o.top - rect.top);
            y.offer(o.bottom - rect.bottom);
        }
        if (stacked && touchY) {
            x.offer(o.left - rect.left);
            x.offer(o.right - rect.right);
        }
    }
    return {rect.left + x.shift, rect.top + y.shift, rect.right + x.shift, rect.bottom + y.shift};
}

std::vector<RECT> otherWindowRects(HWND self) {
    std::vector<RECT> rects;
    PVEK_LIST registry = windows();
    if (!registry || !vekListLock(registry)) return rects;
    for (DWORD i = 0; i < registry->count; i++) {
        PVEK_WINDOW window = (PVEK_WINDOW)registry->items[i];
        if (!window || !window->hWnd || window->hWnd == self) continue;
        // Only windows a user sees: not hidden, not minimised, not children of another.
        if (!IsWindowVisible(window->hWnd) || IsIconic(window->hWnd)) continue;
        if (GetWindowLong(window->hWnd, GWL_STYLE) & WS_CHILD) continue;
        RECT r;
        if (GetWindowRect(window->hWnd, &r)) rects.push_back(r);
    }
    vekListUnlock(registry);
    return rects;
}

UINT dockProposal(const RECT& work, int cursorX, UINT currentDock, int width, RECT* docked) {
    UINT edge = VEK_DOCK_NONE;
    int x = 0;
    if (cursorX <= work.left + kDockZone) {
        edge = VEK_DOCK_LEFT;
        // While docked the work area leaves the window out, so it lies left of it.
        x = work.left - (currentDock == VEK_DOCK_LEFT ? width : 0);
    } else if (cursorX >= work.right - kDockZone) {
        edge = VEK_DOCK_RIGHT;
        x = work.right - (currentDock == VEK_DOCK_RIGHT ? 0 : width);
    }
    if (edge && docked) *docked = {x, work.top, x + width, work.bottom};
    return edge;
}

} // namespace vekgui
