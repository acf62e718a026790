// The arithmetic of placing and dragging windows: keeping them on the work area, centring, snapping
// to the work area's edges and proposing a dock edge.
#include "gui_internal.h"

namespace {

constexpr int kVisible = 20; // pixels of a window that stay on the work area
constexpr int kSnap = 10;    // edges closer than this snap to the work area's edges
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
    int dx = 0;
    int dy = 0;
    if (absolute(rect.left - work.left) < kSnap) dx = work.left - rect.left;
    else if (absolute(rect.right - work.right) < kSnap) dx = work.right - rect.right;
    if (absolute(rect.top - work.top) < kSnap) dy = work.top - rect.top;
    else if (absolute(rect.bottom - work.bottom) < kSnap) dy = work.bottom - rect.bottom;
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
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
