// Copying a rectangle of a device context into a bitmap of its own.
#include "vekutil.h"

HBITMAP vekCreateBitmapSection(HDC hdc, int nLeft, int nTop, int nRight, int nBottom) {
    int width = nRight - nLeft;
    int height = nBottom - nTop;
    if (width <= 0 || height <= 0)
        return NULL;
    HDC memory = CreateCompatibleDC(hdc);
    if (!memory)
        return NULL;
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, width, height);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, hdc, nLeft, nTop, SRCCOPY);
        SelectObject(memory, old);
    }
    DeleteDC(memory);
    return bitmap;
}
