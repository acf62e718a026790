// GetObject: the logical description of any GDI object.
#include "ui/gdi/bitmap.h"
#include "ui/gdi/brush.h"
#include "ui/gdi/dc.h"
#include "ui/gdi/font.h"
#include "ui/gdi/palette.h"

#include <winbase.h>

#include <cstring>

using namespace platform::gdi;

namespace {

// With no buffer, returns the size needed. A buffer smaller than T receives nothing and 0 is
// returned; otherwise T is copied and its size returned.
template <typename T> int copyOut(const T& value, int bufferSize, void* buffer) {
    if (buffer == nullptr) {
        return static_cast<int>(sizeof(T));
    }
    if (bufferSize < static_cast<int>(sizeof(T))) {
        return 0;
    }
    std::memcpy(buffer, &value, sizeof(T));
    return static_cast<int>(sizeof(T));
}

BITMAP describe(const Bitmap& b) {
    const Surface& s = b.surface;
    BITMAP bm{};
    bm.bmWidth = s.width();
    bm.bmHeight = s.height();
    // Device bitmaps report rows padded to 16-bit words, so 10 pixels at 24 bits give (240 + 15) /
    // 16 * 2 = 30 bytes. DIB sections report their real stride and bits.
    bm.bmWidthBytes = b.dibSection ? s.stride() : ((s.width() * s.bitsPerPixel() + 15) / 16) * 2;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(s.bitsPerPixel());
    bm.bmBits = b.dibSection ? s.bits() : nullptr;
    return bm;
}

int bitmapInfo(const Bitmap& b, int bufferSize, void* buffer) {
    // A DIB section yields a DIBSECTION when the caller queries the size or has room for it; a
    // smaller buffer gets the plain BITMAP.
    if (b.dibSection && (buffer == nullptr || bufferSize >= static_cast<int>(sizeof(DIBSECTION)))) {
        DIBSECTION ds{};
        ds.dsBm = describe(b);
        const Surface& s = b.surface;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = s.width();
        // Top-down surfaces report a negative height, as BITMAPINFOHEADER expects.
        ds.dsBmih.biHeight = s.topDown() ? -s.height() : s.height();
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = static_cast<WORD>(s.bitsPerPixel());
        ds.dsBmih.biCompression = b.compression;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(s.byteSize());
        ds.dsBmih.biClrUsed = static_cast<DWORD>(s.colors().size());
        // Colour masks are copied only for 16 and 32 bits per pixel.
        if (s.bitsPerPixel() == 16 || s.bitsPerPixel() == 32) {
            std::memcpy(ds.dsBitfields, s.layout().masks, sizeof(ds.dsBitfields));
        }
        return copyOut(ds, bufferSize, buffer);
    }
    return copyOut(describe(b), bufferSize, buffer);
}

} // namespace

// Looks the handle up under the lock and writes out the description that matches the object's
// kind.
int WINAPI GetObject(HGDIOBJ handle, int bufferSize, LPVOID buffer) {
    Guard guard(lock());
    GdiObject* object = lookup(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (object->kind) {
    case Kind::Bitmap:
        return bitmapInfo(*static_cast<Bitmap*>(object), bufferSize, buffer);
    case Kind::Brush: {
        auto* b = static_cast<Brush*>(object);
        LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
        return copyOut(lb, bufferSize, buffer);
    }
    case Kind::Pen: {
        auto* p = static_cast<Pen*>(object);
        // LOGPEN holds the pen width in the x of a POINT, with y left at 0.
        LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
        return copyOut(lp, bufferSize, buffer);
    }
    case Kind::Font:
        return copyOut(static_cast<Font*>(object)->logFont, bufferSize, buffer);
    case Kind::Palette: {
        // Palettes report only their entry count, as a WORD.
        WORD count = static_cast<WORD>(static_cast<Palette*>(object)->entries.size());
        return copyOut(count, bufferSize, buffer);
    }
    case Kind::Region:
        // Regions have no logical description here, so the result is 0.
        return 0;
    }
    return 0;
}
