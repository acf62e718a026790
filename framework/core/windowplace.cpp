// Placing and finding top-level windows.
#include "vekutil.h"

namespace {

LONG width(const RECT& r) {
    return r.right - r.left;
}
LONG height(const RECT& r) {
    return r.bottom - r.top;
}

// Where a window of the given extent starts when centred on [from, from + span), kept inside the
// work area that ends at `limit`, and never before 0.
LONG centredEdge(LONG from, LONG span, LONG extent, LONG limit) {
    LONG edge = from + (span - extent) / 2;
    if (edge + extent > limit) edge = limit - extent;
    return edge < 0 ? 0 : edge;
}

} // namespace

void vekWindowCenter(HWND hWnd, BOOL bOverScreen) {
    RECT work;
    RECT window;
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(hWnd, &window))
        return;
    RECT reference = work;
    HWND parent = GetParent(hWnd);
    if (!bOverScreen && parent && IsWindowVisible(parent)) GetWindowRect(parent, &reference);
    LONG left = centredEdge(reference.left, width(reference), width(window), work.right);
    LONG top = centredEdge(reference.top, height(reference), height(window), work.bottom);
    SetWindowPos(hWnd, NULL, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND vekWindowExist(LPCSTR szTitle) {
    HWND hWnd = szTitle ? FindWindow(NULL, szTitle) : NULL;
    if (!hWnd) return NULL;
    if (IsIconic(hWnd)) ShowWindow(hWnd, SW_RESTORE);
    ShowWindow(hWnd, SW_SHOW);
    SetForegroundWindow(hWnd);
    return hWnd;
}
