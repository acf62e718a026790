// vekCreateBitmapSection: a copy of one rectangle of a device context.
#include <gtest/gtest.h>

#include "vekapi.h"

namespace {

// Each channel is derived from the position, so a pixel read back from a copy shows which source
// pixel it came from; for example (2,3) gives RGB(20,30,25).
COLORREF colourAt(int x, int y) { return RGB(x * 10, y * 10, (x + y) * 5); }

// A 24-bit memory context of the given size, every pixel coloured by its position.
class PaintedContext {
public:
    PaintedContext(int width, int height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(NULL);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the section top-down, so row y of its bits is row y of the
        // context, the same rows that SetPixel and GetPixel use.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = NULL;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, NULL, 0);
        // The previous object is kept so the destructor can select it back first, since a bitmap
        // still selected into a DC cannot be deleted.
        old_ = SelectObject(dc_, bitmap_);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                SetPixel(dc_, x, y, colourAt(x, y));
    }
    ~PaintedContext() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

TEST(BitmapSection, CopiesTheRectangle) {
    PaintedContext source(12, 10);
    // The four numbers act as left, top, right and bottom: (2,3) to (7,9) gives a 5 by 6 copy
    // whose pixel (0,0) is source pixel (2,3).
    HBITMAP copy = vekCreateBitmapSection(source.dc(), 2, 3, 7, 9);
    ASSERT_NE(copy, nullptr);
    BITMAP info = {};
    ASSERT_NE(GetObject(copy, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 6);

    HDC reader = CreateCompatibleDC(source.dc());
    HGDIOBJ old = SelectObject(reader, copy);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 5; x++)
            ASSERT_EQ(GetPixel(reader, x, y), colourAt(x + 2, y + 3)) << x << "," << y;
    SelectObject(reader, old);
    DeleteDC(reader);
    DeleteObject(copy);
}

TEST(BitmapSection, AnEmptyRectangleGivesNothing) {
    PaintedContext source(4, 4);
    // Right equal to left gives zero width, and right and bottom below left and top give negative
    // extents; in both cases no bitmap comes back.
    EXPECT_EQ(vekCreateBitmapSection(source.dc(), 2, 2, 2, 3), nullptr);
    EXPECT_EQ(vekCreateBitmapSection(source.dc(), 3, 3, 1, 1), nullptr);
}

} // namespace
