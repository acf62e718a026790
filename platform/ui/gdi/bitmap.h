// Bitmaps: compatible (device) bitmaps are 32-bit xRGB or, when made for a monochrome context,
// 1-bit with 16-bit-aligned rows, as Windows lays them out; DIB sections keep the caller's layout,
// and their bits pointer is the surface's storage for the bitmap's whole life.
#pragma once

#include "ui/gdi/gdi_object.h"
#include "ui/gdi/surface.h"

#include <wingdi.h>

namespace platform::gdi {

struct Bitmap : GdiObject {
    Bitmap() : GdiObject(Kind::Bitmap) {}
    Surface surface;
    bool dibSection = false;
    DWORD compression = BI_RGB; // as described to GetObject for DIB sections
};

// Makes a bitmap object with its own zeroed rows; null when the size is unusable.
Bitmap* newBitmap(int width, int height, int bitsPerPixel);
HBITMAP publishBitmap(Bitmap* bitmap);
Bitmap* bitmapFrom(HGDIOBJ handle);

// Black-and-white table of monochrome surfaces.
void setMonochromeColors(Surface& surface);

// The 1x1 monochrome bitmap every new memory context starts with.
Bitmap* defaultBitmap();

} // namespace platform::gdi
