// Docking a window to the left or right screen edge as a desktop toolbar, and undocking it.
#include "gui_internal.h"

namespace {

int width(const RECT& r) {
    return r.right - r.left;
}

// The rectangle a window of that width takes on the edge.
RECT onEdge(UINT edge, int w) {
    // The window takes the full work-area height at its current width, placed against the left or
    // right edge.
    RECT work = vekgui::workArea();
    if (edge == VEK_DOCK_LEFT) return {work.left, work.top, work.left + w, work.bottom};
    return {work.right - w, work.top, work.right, work.bottom};
}

void place(HWND hWnd, const RECT& rect) {
    vekGUIPos(hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

} // namespace

BOOL vekGUIDock(HWND hWnd, UINT uEdge, BOOL bKeepState) {
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    // Only windows flagged VEK_DOCKING dock.
    if (!window || !(window->dwFlags & VEK_DOCKING)) return FALSE;
    if (uEdge != VEK_DOCK_NONE && uEdge != VEK_DOCK_LEFT && uEdge != VEK_DOCK_RIGHT) return FALSE;
    // Asking for the current edge again fails unless bKeepState is set. WM_SHOWWINDOW relies on
    // that flag to re-register without touching uDock.
    if (uEdge == window->uDock && !bKeepState) return FALSE;
    if (uEdge == VEK_DOCK_NONE) {
        // Undocking only removes the toolbar; the window stays where it is.
        vekgui::shellAppBar(hWnd, FALSE, VEK_DOCK_NONE, NULL);
    } else {
        RECT now;
        GetWindowRect(hWnd, &now);
        RECT rect = onEdge(uEdge, width(now));
        // The window is placed at the rectangle the shell grants, which may differ from the one
        // asked for.
        if (!vekgui::shellAppBar(hWnd, TRUE, uEdge, &rect)) return FALSE;
        place(hWnd, rect);
    }
    if (!bKeepState) window->uDock = (WORD)uEdge;
    return TRUE;
}

BOOL vekGUIDockSize(PVEK_WINDOW pWindow) {
    // This re-applies the current edge, as after WM_VEKAPPBAR or a drag.
    if (!pWindow || !pWindow->uDock || !IsWindow(pWindow->hWnd)) return FALSE;
    RECT now;
    GetWindowRect(pWindow->hWnd, &now);
    RECT rect = onEdge(pWindow->uDock, width(now));
    if (!vekgui::shellAppBar(pWindow->hWnd, TRUE, pWindow->uDock, &rect)) return FALSE;
    place(pWindow->hWnd, rect);
    return TRUE;
}
