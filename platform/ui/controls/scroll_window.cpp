// ScrollWindowEx: moves what a window shows by dx, dy inside a rectangle, then hands the uncovered
// part back as an update region (and, with SW_INVALIDATE, to the next WM_PAINT). Children move
// along with SW_SCROLLCHILDREN.
#include <windows.h>

#include <vector>

namespace {

void moveChildren(HWND hwnd, int dx, int dy) {
    std::vector<HWND> children;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    for (HWND c : children) {
        RECT r;
        GetWindowRect(c, &r);
        POINT corner{r.left, r.top};
        ScreenToClient(hwnd, &corner);
        SetWindowPos(c, nullptr, corner.x + dx, corner.y + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Copies the pixels of `from` by dx, dy through a scratch bitmap, so overlapping moves are safe.
void movePixels(HWND hwnd, const RECT& from, const RECT& clip, int dx, int dy) {
    int w = from.right - from.left, h = from.bottom - from.top;
    if (w <= 0 || h <= 0) return;
    HDC dc = GetDC(hwnd);
    HDC scratch = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(scratch, bitmap);
    BitBlt(scratch, 0, 0, w, h, dc, from.left, from.top, SRCCOPY);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    BitBlt(dc, from.left + dx, from.top + dy, w, h, scratch, 0, 0, SRCCOPY);
    SelectObject(scratch, old);
    DeleteObject(bitmap);
    DeleteDC(scratch);
    ReleaseDC(hwnd, dc);
}

} // namespace

int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip,
                          HRGN update, LPRECT updateRect, UINT flags) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return ERROR;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    RECT area = scroll ? *scroll : client;
    RECT limit = clip ? *clip : client;
    IntersectRect(&limit, &limit, &client);
    RECT moved = area;
    OffsetRect(&moved, dx, dy);
    RECT kept;
    IntersectRect(&kept, &moved, &limit);
    if (IsWindowVisible(hwnd)) movePixels(hwnd, area, limit, dx, dy);
    // What the move uncovered: the area (within the clip) that no moved pixel now covers.
    RECT visibleArea;
    IntersectRect(&visibleArea, &area, &limit);
    HRGN uncovered = CreateRectRgnIndirect(&visibleArea);
    HRGN covered = CreateRectRgnIndirect(&kept);
    int kind = CombineRgn(uncovered, uncovered, covered, RGN_DIFF);
    DeleteObject(covered);
    if (update) CombineRgn(update, uncovered, nullptr, RGN_COPY);
    if (updateRect) GetRgnBox(uncovered, updateRect);
    if (flags & SW_SCROLLCHILDREN) moveChildren(hwnd, dx, dy);
    if (flags & SW_INVALIDATE) InvalidateRgn(hwnd, uncovered, (flags & SW_ERASE) != 0);
    DeleteObject(uncovered);
    return kind;
}

BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
