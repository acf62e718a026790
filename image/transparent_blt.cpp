// Drawing a bitmap with one colour left out, by the classic two-mask method: the destination is
// kept under a mask of the transparent pixels, the source under its inverse, and the two joined.
#include "vekimage.h"

namespace {

struct Scratch {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;

    Scratch(HDC like, HBITMAP made) : bitmap(made) {
        if (bitmap) {
            dc = CreateCompatibleDC(like);
            old = SelectObject(dc, bitmap);
        }
    }
    ~Scratch() {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap)
            DeleteObject(bitmap);
    }
    explicit operator bool() const { return dc != nullptr; }
};

} // namespace

BOOL vekTransparentBlt(HDC hdcDest, int x, int y, int nWidth, int nHeight, HDC hdcSrc, int xSrc,
                       int ySrc, COLORREF crTransparent) {
    if (nWidth <= 0 || nHeight <= 0)
        return TRUE;
    Scratch mask(hdcDest, CreateBitmap(nWidth, nHeight, 1, 1, nullptr));
    Scratch inverse(hdcDest, CreateBitmap(nWidth, nHeight, 1, 1, nullptr));
    Scratch under(hdcDest, CreateCompatibleBitmap(hdcDest, nWidth, nHeight));
    Scratch over(hdcDest, CreateCompatibleBitmap(hdcDest, nWidth, nHeight));
    if (!mask || !inverse || !under || !over)
        return FALSE;

    // Colour to monochrome: pixels of the source's background colour turn white, others black.
    const COLORREF background = SetBkColor(hdcSrc, crTransparent);
    BitBlt(mask.dc, 0, 0, nWidth, nHeight, hdcSrc, xSrc, ySrc, SRCCOPY);
    SetBkColor(hdcSrc, background);
    BitBlt(inverse.dc, 0, 0, nWidth, nHeight, mask.dc, 0, 0, NOTSRCCOPY);

    BitBlt(under.dc, 0, 0, nWidth, nHeight, hdcDest, x, y, SRCCOPY);
    BitBlt(under.dc, 0, 0, nWidth, nHeight, mask.dc, 0, 0, SRCAND);
    BitBlt(over.dc, 0, 0, nWidth, nHeight, hdcSrc, xSrc, ySrc, SRCCOPY);
    BitBlt(over.dc, 0, 0, nWidth, nHeight, inverse.dc, 0, 0, SRCAND);
    BitBlt(under.dc, 0, 0, nWidth, nHeight, over.dc, 0, 0, SRCINVERT);
    BitBlt(hdcDest, x, y, nWidth, nHeight, under.dc, 0, 0, SRCCOPY);
    return TRUE;
}
