// Copying a rectangle of a device context into a bitmap of its own.
#include "bitmap_copy.h"
#include "vekutil.h"

// Selects the new bitmap into a memory context made like `like`, copies the rectangle into it at
// (0, 0), and deletes the context; the bitmap is returned whatever the copy did.
HBITMAP vek::copyToBitmap(HDC like, HDC source, int x, int y, int width, int height) {
    HDC memory = CreateCompatibleDC(like);
    if (!memory)
        return NULL;
    HBITMAP bitmap = CreateCompatibleBitmap(like, width, height);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
        // The original object goes back before the context is deleted, so the returned bitmap is
        // no longer selected anywhere.
        SelectObject(memory, old);
    }
    DeleteDC(memory);
    return bitmap;
}

HBITMAP vekCreateBitmapSection(HDC hdc, int nLeft, int nTop, int nRight, int nBottom) {
    // Right and bottom are exclusive: left 10, right 30 gives a width of 20.
    int width = nRight - nLeft;
    int height = nBottom - nTop;
    if (width <= 0 || height <= 0)
        return NULL;
    return vek::copyToBitmap(hdc, hdc, nLeft, nTop, width, height);
}
