// The skin of a bitmap window: its shape follows the background bitmap, whose corner quarters keep
// their shape and move with their corners while the strips through the stretch point scale as the
// window grows; painting repeats the tiled rows and columns into the growth.
#include "gui_internal.h"

#include "vekutil.h"

#include <new>

namespace {

constexpr int kBand = 5; // width of the edge bands that start a resize

// Where a bitmap column (or row) lands once the window has grown by `growth`: before the tiled
// strip it stays, the strip [mid, mid + tile) stretches to tile + growth, after it moves on.
LONG mapEdge(LONG at, int mid, int tile, int growth) {
    if (at <= mid) return at;
    if (at >= mid + tile) return at + growth;
    int scale = tile + growth;
    if (scale == 0) scale = tile;
    return mid + (LONG)((long long)(at - mid) * scale / tile);
}

int larger(int a, int b) {
    return a > b ? a : b;
}

} // namespace

namespace vekgui {

PVEK_SKIN skinCreate(HBITMAP bitmap, int xMid, int yMid, int xTile, int yTile) {
    BITMAP info;
    if (!bitmap || GetObject(bitmap, sizeof info, &info) == 0) return NULL;
    PVEK_SKIN skin = new (std::nothrow) VEK_SKIN();
    if (!skin) return NULL;
    skin->hBitmap = bitmap;
    skin->iWidth = info.bmWidth;
    skin->iHeight = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    skin->xTile = xTile > 0 ? xTile : 1;
    skin->yTile = yTile > 0 ? yTile : 1;
    skin->xMid = xMid < 0 ? 0 : (xMid > skin->iWidth - skin->xTile ? skin->iWidth - skin->xTile : xMid);
    skin->yMid = yMid < 0 ? 0 : (yMid > skin->iHeight - skin->yTile ? skin->iHeight - skin->yTile : yMid);
    if (skin->xMid < 0) skin->xMid = 0;
    if (skin->yMid < 0) skin->yMid = 0;
    if (!opaqueRects(bitmap, skin->shape)) {
        delete skin;
        return NULL;
    }
    skin->hShape = skinRegion(skin);
    if (!skin->hShape) {
        delete skin;
        return NULL;
    }
    return skin;
}

void skinFree(PVEK_SKIN skin) {
    if (!skin) return;
    if (skin->hBitmap) DeleteObject(skin->hBitmap);
    if (skin->hShape) DeleteObject(skin->hShape);
    delete skin;
}

HRGN skinRegion(PVEK_SKIN skin) {
    std::vector<RECT> moved;
    moved.reserve(skin->shape.size());
    for (const RECT& r : skin->shape) {
        RECT m = {mapEdge(r.left, skin->xMid, skin->xTile, skin->gx),
                  mapEdge(r.top, skin->yMid, skin->yTile, skin->gy),
                  mapEdge(r.right, skin->xMid, skin->xTile, skin->gx),
                  mapEdge(r.bottom, skin->yMid, skin->yTile, skin->gy)};
        if (m.right > m.left && m.bottom > m.top) moved.push_back(m);
    }
    HRGN region = regionFromRects(moved);
    if (!region && !moved.empty())
        MessageBox(NULL, "Failed to allocate stretched Region", "Error", MB_OK);
    return region;
}

void resizeWindow(PVEK_WINDOW window, int width, int height, BOOL bFromLeft, BOOL bFromTop) {
    HWND hWnd = window->hWnd;
    RECT now;
    if (!GetWindowRect(hWnd, &now)) return;
    PVEK_SKIN skin = window->pSkin;
    if (skin) {
        width = larger(larger(width, window->iMinW), skin->iWidth);
        height = larger(larger(height, window->iMinH), skin->iHeight);
        skin->gx = width - skin->iWidth;
        skin->gy = height - skin->iHeight;
        HRGN shape = skinRegion(skin);
        if (shape) {
            if (skin->hShape) DeleteObject(skin->hShape);
            skin->hShape = shape;
            HRGN copy = CreateRectRgn(0, 0, 0, 0);
            CombineRgn(copy, shape, NULL, RGN_COPY);
            SetWindowRgn(hWnd, copy, FALSE);
        }
    }
    int left = bFromLeft ? now.right - width : now.left;
    int top = bFromTop ? now.bottom - height : now.top;
    SetWindowPos(hWnd, NULL, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hWnd, NULL, TRUE);
}

// Copies the band [from, from + tile) of the source over [at, at + gap), whole tiles first and then
// the part of one that is left; a one-pixel band is stretched instead.
static void fillGap(HDC hdc, HDC source, bool horizontal, int at, int gap, int from, int tile,
                    int crossAt, int crossFrom, int cross) {
    if (gap <= 0 || cross <= 0) return;
    if (tile == 1) {
        if (horizontal)
            StretchBlt(hdc, at, crossAt, gap, cross, source, from, crossFrom, 1, cross, SRCCOPY);
        else
            StretchBlt(hdc, crossAt, at, cross, gap, source, crossFrom, from, cross, 1, SRCCOPY);
        return;
    }
    for (int done = 0; done < gap; done += tile) {
        int piece = gap - done < tile ? gap - done : tile;
        if (horizontal)
            BitBlt(hdc, at + done, crossAt, piece, cross, source, from, crossFrom, SRCCOPY);
        else
            BitBlt(hdc, crossAt, at + done, cross, piece, source, crossFrom, from, SRCCOPY);
    }
}

void skinPaint(PVEK_WINDOW window, HDC hdc) {
    PVEK_SKIN skin = window->pSkin;
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, skin->hBitmap);
    int W = skin->iWidth, H = skin->iHeight;
    int sx = skin->xMid + skin->xTile, sy = skin->yMid + skin->yTile;
    int gx = skin->gx, gy = skin->gy;
    // The four quarters, each moved with its corner.
    BitBlt(hdc, 0, 0, sx, sy, source, 0, 0, SRCCOPY);
    BitBlt(hdc, sx + gx, 0, W - sx, sy, source, sx, 0, SRCCOPY);
    BitBlt(hdc, 0, sy + gy, sx, H - sy, source, 0, sy, SRCCOPY);
    BitBlt(hdc, sx + gx, sy + gy, W - sx, H - sy, source, sx, sy, SRCCOPY);
    // The vertical gap, left and right of the stretch point: the tiled rows repeated downward.
    int rowFrom = skin->yTile == 1 ? (sy < H ? sy : H - 1) : skin->yMid;
    fillGap(hdc, source, false, sy, gy, rowFrom, skin->yTile, 0, 0, sx);
    fillGap(hdc, source, false, sy, gy, rowFrom, skin->yTile, sx + gx, sx, W - sx);
    // The horizontal gap, above and below it: the tiled columns repeated to the right.
    int columnFrom = skin->xTile == 1 ? (sx < W ? sx : W - 1) : skin->xMid;
    fillGap(hdc, source, true, sx, gx, columnFrom, skin->xTile, 0, 0, sy);
    fillGap(hdc, source, true, sx, gx, columnFrom, skin->xTile, sy + gy, sy, H - sy);
    // The middle takes the colour of the stretch point's pixel.
    if (gx > 0 && gy > 0) {
        HBRUSH brush = CreateSolidBrush(GetPixel(source, sx < W ? sx : W - 1, sy < H ? sy : H - 1));
        RECT middle = {sx, sy, sx + gx, sy + gy};
        FillRect(hdc, &middle, brush);
        DeleteObject(brush);
    }
    SelectObject(source, old);
    DeleteDC(source);
}

UINT skinEdgeAt(PVEK_WINDOW window, POINT p) {
    PVEK_SKIN skin = window->pSkin;
    if (!skin || !skin->hShape || !PtInRegion(skin->hShape, p.x, p.y)) return 0;
    UINT edges = 0;
    if (!PtInRegion(skin->hShape, p.x - kBand, p.y)) edges |= 1;
    else if (!PtInRegion(skin->hShape, p.x + kBand, p.y)) edges |= 2;
    if (!PtInRegion(skin->hShape, p.x, p.y + kBand)) edges |= 4;
    else if (!PtInRegion(skin->hShape, p.x, p.y - kBand)) edges |= 8;
    return edges;
}

} // namespace vekgui
