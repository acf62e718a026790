// GDI drawing handed to the toolkit as an image.
#include "ui/gdi/drawn_image.h"

#include "ui/gdi/bitmap.h"

namespace platform::gdi {

// Draws into a top-down 32-bit DIB section through a temporary memory DC, then copies the bitmap's
// surface into a QImage. The GDI lock is held only for that copy, after draw has returned.
QImage drawnImage(int width, int height,
                  const std::function<void(HDC dc, const RECT& area)>& draw) {
    if (width <= 0 || height <= 0) return QImage();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down, as the image's rows run
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    if (!dib) return QImage();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    draw(dc, RECT{0, 0, width, height});
    SelectObject(dc, old);
    DeleteDC(dc);
    QImage image;
    {
        Guard guard(lock());
        // If the handle does not resolve to a bitmap, the image stays null and is returned as
        // such.
        if (Bitmap* bitmap = bitmapFrom(dib)) image = bitmap->surface.toImage();
    }
    DeleteObject(dib);
    return image;
}

} // namespace platform::gdi
