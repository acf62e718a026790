// Bitmaps and DIB sections: creating, selecting and reading their bits.
#include "ui/gdi/bitmap.h"

#include "ui/gdi/dc.h"

#include <winbase.h>

#include <algorithm>
#include <cstring>

namespace platform::gdi {
namespace {

// Device bitmaps pad rows to 16 bits, DIBs to 32.
int deviceStride(int width, int bitsPerPixel) {
    // For example, width 10 at 1 bit gives 2 bytes, and width 3 at 24 bits (9 bytes of pixels)
    // gives 10.
    return ((width * bitsPerPixel + 15) / 16) * 2;
}

// Depths other than these make `newBitmap`, and so `CreateBitmap`, fail.
bool supportedDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

} // namespace

void setMonochromeColors(Surface& surface) {
    // Index 0 is black and index 1 is white, as 0xRRGGBB values.
    surface.colors().assign({0x000000, 0xFFFFFF});
}

// The caller owns the result until it is published. It is null for an unsupported depth or a
// failed allocation. Only 1-bit bitmaps get a colour table here; `CreateBitmap` fills the paletted
// ones.
Bitmap* newBitmap(int width, int height, int bitsPerPixel) {
    if (!supportedDepth(bitsPerPixel)) {
        return nullptr;
    }
    auto* bitmap = new Bitmap();
    Layout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerPixel = bitsPerPixel;
    layout.stride = deviceStride(width, bitsPerPixel);
    if (!bitmap->surface.allocate(layout)) {
        delete bitmap;
        return nullptr;
    }
    if (bitsPerPixel == 1) {
        setMonochromeColors(bitmap->surface);
    }
    return bitmap;
}

HBITMAP publishBitmap(Bitmap* bitmap) {
    return bitmap != nullptr ? publish(bitmap) : nullptr;
}

Bitmap* bitmapFrom(HGDIOBJ handle) {
    return lookupAs<Bitmap>(handle, Kind::Bitmap);
}

// Made once, marked stock and published. Every zero-sized request returns this same object, and
// `SetBitmapBits` refuses to write into it.
Bitmap* defaultBitmap() {
    static Bitmap* bitmap = [] {
        Bitmap* b = newBitmap(1, 1, 1);
        b->stock = true;
        publish(b);
        return b;
    }();
    return bitmap;
}

} // namespace platform::gdi

using namespace platform::gdi;

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                            const void* bits) {
    Guard guard(lock());
    // Negative sizes and any plane count other than 1 are refused before anything is allocated.
    if (width < 0 || height < 0 || planes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0) {
        return defaultBitmap();
    }
    Bitmap* bitmap = newBitmap(width, height, static_cast<int>(bitsPerPixel));
    if (bitmap == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // 1-bit tables are already black and white, and depths above 8 have no table.
    if (bitsPerPixel > 1 && bitsPerPixel <= 8) {
        // A device bitmap of a paletted depth uses the default palette's colours.
        const Palette* palette = defaultPalette();
        auto& colors = bitmap->surface.colors();
        for (size_t i = 0; i < colors.size() && i < palette->entries.size(); ++i) {
            const PALETTEENTRY& e = palette->entries[i];
            // Packs an entry as 0xRRGGBB; for example red 255, green 128, blue 0 gives 0xFF8000.
            colors[i] = (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
        }
    }
    if (bits != nullptr) {
        // `bits` must hold the whole surface, `byteSize()` bytes in 16-bit-aligned rows.
        std::memcpy(bitmap->surface.bits(), bits, bitmap->surface.byteSize());
    }
    return publishBitmap(bitmap);
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bm) {
    if (bm == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // No guard is taken here, because `CreateBitmap` takes the lock itself.
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

// A null DC gives a 32-bit bitmap. A handle that is not a DC gives null without setting an error.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Guard guard(lock());
    bool mono = false;
    if (hdc != nullptr) {
        DeviceContext* dc = dcFrom(hdc);
        if (dc == nullptr) {
            return nullptr;
        }
        // A fresh memory DC still holds its 1x1 monochrome bitmap, so what is compatible with
        // it is monochrome too, exactly as on Windows.
        mono = dc->monochrome();
    }
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0) {
        return defaultBitmap();
    }
    Bitmap* bitmap = newBitmap(width, height, mono ? 1 : 32);
    if (bitmap == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return publishBitmap(bitmap);
}

LONG WINAPI GetBitmapBits(HBITMAP handle, LONG bytes, LPVOID bits) {
    Guard guard(lock());
    Bitmap* bitmap = bitmapFrom(handle);
    if (bitmap == nullptr || bytes < 0) {
        return 0;
    }
    const Surface& s = bitmap->surface;
    // The same padding as `deviceStride`, so data comes out in the layout `CreateBitmap` accepts.
    int rowBytes = ((s.width() * s.bitsPerPixel() + 15) / 16) * 2;
    LONG total = rowBytes * s.height();
    if (bits == nullptr) {
        return total;
    }
    LONG copied = 0;
    auto* out = static_cast<uint8_t*>(bits);
    // Copies whole rows until `bytes` runs out. For example, a 10x2 1-bit bitmap with bytes 3
    // copies 2 bytes of row 0 and 1 of row 1, and returns 3.
    for (int y = 0; y < s.height() && copied < bytes; ++y) {
        LONG n = std::min<LONG>(rowBytes, bytes - copied);
        std::memcpy(out + copied, s.row(y), static_cast<size_t>(std::min(n, LONG{s.stride()})));
        copied += n;
    }
    return copied;
}

// The mirror of `GetBitmapBits`. It returns how many input bytes were used; 0 for a stock bitmap,
// null bits or a bad handle.
LONG WINAPI SetBitmapBits(HBITMAP handle, DWORD bytes, const void* bits) {
    Guard guard(lock());
    Bitmap* bitmap = bitmapFrom(handle);
    if (bitmap == nullptr || bits == nullptr || bitmap->stock) {
        return 0;
    }
    Surface& s = bitmap->surface;
    int rowBytes = ((s.width() * s.bitsPerPixel() + 15) / 16) * 2;
    LONG copied = 0;
    const auto* in = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < s.height() && static_cast<DWORD>(copied) < bytes; ++y) {
        LONG n = std::min<LONG>(rowBytes, static_cast<LONG>(bytes) - copied);
        std::memcpy(s.row(y), in + copied, static_cast<size_t>(std::min(n, LONG{s.stride()})));
        copied += n;
    }
    return copied;
}
