// Regions from bitmaps: every pixel that differs from the top-left one is inside. The runs of each
// row are collected as rectangles one pixel high, and rows whose runs are the same are merged into
// one band, so the region is built once from the banded list GDI itself would keep.
#include "gui_internal.h"

#include "vekutil.h"

#include <string.h>

namespace {

struct Run {
    LONG left;
    LONG right;
};

// The runs of one row of 32-bit pixels that differ from `key`.
void rowRuns(const DWORD* row, LONG width, DWORD key, std::vector<Run>& runs) {
    runs.clear();
    LONG x = 0;
    while (x < width) {
        while (x < width && row[x] == key) x++;
        if (x == width) break;
        LONG start = x;
        while (x < width && row[x] != key) x++;
        runs.push_back({start, x});
    }
}

bool sameRuns(const std::vector<Run>& a, const std::vector<Run>& b) {
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(Run)) == 0);
}

void flushBand(const std::vector<Run>& runs, LONG top, LONG bottom, std::vector<RECT>& rects) {
    for (const Run& run : runs) rects.push_back({run.left, top, run.right, bottom});
}

} // namespace

namespace vekgui {

bool opaqueRects(HBITMAP bitmap, std::vector<RECT>& rects) {
    rects.clear();
    BITMAP info;
    if (!bitmap || GetObject(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 ||
        info.bmHeight == 0)
        return false;
    LONG width = info.bmWidth;
    LONG height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    // Every depth is read as 32-bit colour: equal colours stay equal, and rows need no padding.
    BITMAPINFO request = {};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = width;
    request.bmiHeader.biHeight = -height; // top-down
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels((size_t)width * (size_t)height);
    HDC screen = GetDC(NULL);
    int lines = GetDIBits(screen, bitmap, 0, (UINT)height, pixels.data(), &request, DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    if (lines != height) return false;

    DWORD key = pixels[0];
    std::vector<Run> band;
    std::vector<Run> row;
    LONG bandTop = 0;
    for (LONG y = 0; y < height; y++) {
        rowRuns(&pixels[(size_t)y * (size_t)width], width, key, row);
        if (y > 0 && sameRuns(row, band)) continue;
        flushBand(band, bandTop, y, rects);
        band.swap(row);
        bandTop = y;
    }
    flushBand(band, bandTop, height, rects);
    return true;
}

HRGN regionFromRects(const std::vector<RECT>& rects) {
    if (rects.empty()) return NULL;
    DWORD size = (DWORD)(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATA* data = (RGNDATA*)vekAlloc(size);
    if (!data) {
        MessageBox(NULL, "Error allocating LPRGNDATA", "Error", MB_OK);
        return NULL;
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = (DWORD)rects.size();
    data->rdh.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
    RECT bound = rects[0];
    for (const RECT& r : rects) {
        if (r.left < bound.left) bound.left = r.left;
        if (r.top < bound.top) bound.top = r.top;
        if (r.right > bound.right) bound.right = r.right;
        if (r.bottom > bound.bottom) bound.bottom = r.bottom;
    }
    data->rdh.rcBound = bound;
    memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    HRGN region = ExtCreateRegion(NULL, size, data);
    vekFree(data);
    return region;
}

} // namespace vekgui

HRGN vekRgnFromBitmap(HBITMAP hBitmap) {
    std::vector<RECT> rects;
    if (!vekgui::opaqueRects(hBitmap, rects)) {
        vekInfo("Invalid hBitmap passed to vekRgnFromBitmap");
        return NULL;
    }
    if (rects.empty()) return NULL;
    HRGN region = vekgui::regionFromRects(rects);
    if (!region) vekInfo("hMaster NULL in vekRgnFromBitmap");
    return region;
}
