// Icons and cursors: creating, copying, drawing and destroying them.
#include "ui/gdi/icon.h"

#include "ui/gdi/bitmap.h"
#include "ui/gdi/raster.h"

#include <winbase.h>

#include <unordered_set>

namespace platform::gdi {
namespace {

// Width and height DrawIconEx uses for a zero size when DI_DEFAULTSIZE is set.
constexpr int kDefaultIconSize = 32;

// Registry of every published icon: a handle counts as an icon only while its pointer is in this
// set. The set is allocated once and never destroyed, so it stays usable while other static
// objects are torn down at exit.
std::unordered_set<Icon*>& icons() {
    static auto* table = new std::unordered_set<Icon*>();
    return *table;
}

// Fills only the size and depth; the other Layout fields keep their defaults.
Layout layoutOf(int width, int height, int bpp) {
    Layout l;
    l.width = width;
    l.height = height;
    l.bitsPerPixel = bpp;
    return l;
}

// Resampling to the source's own size maps each pixel to itself (sy = y * h / h = y), so this
// yields an exact copy with the same hotspot and kind.
Icon* copyIcon(const Icon& source) {
    return resizedIcon(source, source.width(), source.height());
}

} // namespace

// The colour surface is 32 bits per pixel and the mask 1 bit, both width by height. If either
// allocation fails, the half-built icon is deleted.
Icon* newIcon(int width, int height) {
    auto* icon = new Icon();
    if (!icon->color.allocate(layoutOf(width, height, 32)) ||
        !icon->mask.allocate(layoutOf(width, height, 1))) {
        delete icon;
        return nullptr;
    }
    // The mask's colour table is set before its bits are filled. Setting every byte to 0xFF makes
    // each mask bit 1, which means fully transparent.
    setMonochromeColors(icon->mask);
    std::fill(icon->mask.bits(), icon->mask.bits() + icon->mask.byteSize(), 0xFF);
    return icon;
}

// The handle is the Icon's own address, and registering it under the lock is what makes iconFrom
// accept it later. A null icon, from a failed newIcon or copy, passes through as a null handle, so
// callers can publish without checking.
HICON publishIcon(Icon* icon) {
    if (icon == nullptr) {
        return nullptr;
    }
    Guard guard(lock());
    icons().insert(icon);
    return reinterpret_cast<HICON>(icon);
}

// Any value not in the registry yields null instead of a dangling pointer, including handles
// already destroyed.
Icon* iconFrom(HICON handle) {
    Guard guard(lock());
    auto* icon = reinterpret_cast<Icon*>(handle);
    return icons().count(icon) != 0 ? icon : nullptr;
}

// Nearest-neighbour sampling by integer division. Shrinking 32 to 16 reads source column x * 32 /
// 16, so x = 5 takes column 10; enlarging 16 to 32 reads x * 16 / 32, so x = 5 takes column 2.
// Colour and mask are sampled at the same point and stay aligned, and the hotspot is copied
// unscaled.
Icon* resizedIcon(const Icon& source, int width, int height) {
    Icon* icon = newIcon(width, height);
    if (icon == nullptr) {
        return nullptr;
    }
    icon->isIcon = source.isIcon;
    icon->hotX = source.hotX;
    icon->hotY = source.hotY;
    for (int y = 0; y < height; ++y) {
        int sy = y * source.height() / height;
        for (int x = 0; x < width; ++x) {
            int sx = x * source.width() / width;
            icon->color.setRawPixel(x, y, source.color.rawPixel(sx, sy));
            icon->mask.setRawPixel(x, y, source.mask.rawPixel(sx, sy));
        }
    }
    return icon;
}

} // namespace platform::gdi

using namespace platform::gdi;

// Builds an icon from a mask bitmap and an optional colour bitmap, then publishes it. The mask is
// required, and a colour handle that is given but unknown is rejected.
HICON WINAPI CreateIconIndirect(PICONINFO info) {
    Guard guard(lock());
    Bitmap* mask = info != nullptr ? bitmapFrom(info->hbmMask) : nullptr;
    Bitmap* color = info != nullptr ? bitmapFrom(info->hbmColor) : nullptr;
    if (mask == nullptr || (info->hbmColor != nullptr && color == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const Surface& m = mask->surface;
    // Without a colour bitmap the mask holds both halves: AND on top, XOR below.
    int width = m.width();
    // A 32 by 64 mask with no colour bitmap gives a 32 by 32 icon, while a mask one row high gives
    // height 0 and is refused.
    int height = color != nullptr ? m.height() : m.height() / 2;
    if (height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A failed allocation returns null without setting an error.
    Icon* icon = newIcon(width, height);
    if (icon == nullptr) {
        return nullptr;
    }
    icon->isIcon = info->fIcon != FALSE;
    // Icons get a centred hotspot, (16, 16) for 32 by 32, while cursors take the hotspot the
    // caller supplied.
    icon->hotX = info->fIcon ? width / 2 : static_cast<int>(info->xHotspot);
    icon->hotY = info->fIcon ? height / 2 : static_cast<int>(info->yHotspot);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Any non-zero mask pixel becomes 1, transparent.
            icon->mask.setRawPixel(x, y, m.pixel(x, y) != 0 ? 1 : 0);
            uint32_t rgb = 0;
            if (color != nullptr) {
                // Where the colour bitmap is smaller than the mask, the uncovered pixels stay
                // black.
                if (x < color->surface.width() && y < color->surface.height()) {
                    rgb = color->surface.pixel(x, y);
                }
            } else {
                // The colours come from the mask's lower half, read at the same column.
                rgb = m.pixel(x, y + height);
            }
            icon->color.setPixel(x, y, rgb);
        }
    }
    return publishIcon(icon);
}

// Hands back fresh copies of the icon's mask and colours as new bitmap handles, and nothing here
// keeps a reference to them. A failed allocation returns FALSE without touching info.
BOOL WINAPI GetIconInfo(HICON handle, PICONINFO info) {
    Guard guard(lock());
    Icon* icon = iconFrom(handle);
    if (icon == nullptr || info == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Bitmap* mask = newBitmap(icon->width(), icon->height(), 1);
    Bitmap* color = newBitmap(icon->width(), icon->height(), 32);
    if (mask == nullptr || color == nullptr) {
        delete mask;
        delete color;
        return FALSE;
    }
    for (int y = 0; y < icon->height(); ++y) {
        for (int x = 0; x < icon->width(); ++x) {
            mask->surface.setRawPixel(x, y, icon->mask.rawPixel(x, y));
            color->surface.setPixel(x, y, icon->color.pixel(x, y));
        }
    }
    info->fIcon = icon->isIcon;
    info->xHotspot = static_cast<DWORD>(icon->hotX);
    info->yHotspot = static_cast<DWORD>(icon->hotY);
    info->hbmMask = publishBitmap(mask);
    info->hbmColor = publishBitmap(color);
    return TRUE;
}

BOOL WINAPI DestroyIcon(HICON handle) {
    Guard guard(lock());
    Icon* icon = iconFrom(handle);
    if (icon == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The pointer leaves the registry before it is freed, so later calls with this handle fail in
    // iconFrom.
    icons().erase(icon);
    delete icon;
    return TRUE;
}

// Cursors are icons with isIcon false, so both share one handle table and one destruction path.
BOOL WINAPI DestroyCursor(HCURSOR cursor) {
    return DestroyIcon(cursor);
}

HICON WINAPI CopyIcon(HICON handle) {
    Guard guard(lock());
    Icon* icon = iconFrom(handle);
    if (icon == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A failed copy publishes as null, which is returned without setting an error.
    return publishIcon(copyIcon(*icon));
}

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT step,
                       HBRUSH flickerFreeBrush, UINT flags) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    Icon* icon = iconFrom(handle);
    if (dc == nullptr || icon == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A zero width means 32 with DI_DEFAULTSIZE, or else the icon's own width. Any other size
    // stretches the whole icon into dest.
    if (width == 0) {
        width = (flags & DI_DEFAULTSIZE) ? kDefaultIconSize : icon->width();
    }
    if (height == 0) {
        height = (flags & DI_DEFAULTSIZE) ? kDefaultIconSize : icon->height();
    }
    const Extent dest(x, y, width, height);
    const Extent from(0, 0, icon->width(), icon->height());
    // With a valid brush, the visible part of the destination is filled with it first; a null or
    // unknown brush handle skips this.
    if (Brush* brush = brushFrom(flickerFreeBrush)) {
        fillRegion(*dc, QRegion(visiblePart(*dc, dest)), brush, 0xF0);
    }
    // The mask goes through the monochrome rule, which must map its 0 bits to black and its
    // 1 bits to white whatever colours the caller left in the DC.
    COLORREF text = dc->state.textColor;
    COLORREF back = dc->state.bkColor;
    int stretchMode = dc->state.stretchMode;
    dc->state.textColor = RGB(0, 0, 0);
    dc->state.bkColor = RGB(255, 255, 255);
    // A resized icon keeps whole pixels: folding would treat the mask and the colours apart and
    // leave dark fringes where they disagree.
    dc->state.stretchMode = COLORONCOLOR;
    // DI_NORMAL covers both the mask and the image bits, so asking for neither draws both.
    UINT parts = flags & DI_NORMAL;
    if (parts == 0) {
        parts = DI_NORMAL;
    }
    // Alone, each part is copied; together the mask clears the icon's place and the colours are
    // XORed into it, so the mask's white leaves the screen showing.
    if (parts & DI_MASK) {
        stretchSurface(*dc, dest, icon->mask, true, 0xFFFFFF, QPoint(), from,
                       (parts & DI_IMAGE) ? SRCAND : SRCCOPY);
    }
    if (parts & DI_IMAGE) {
        stretchSurface(*dc, dest, icon->color, false, 0xFFFFFF, QPoint(), from,
                       (parts & DI_MASK) ? SRCINVERT : SRCCOPY);
    }
    // Putting back the caller's colours and stretch mode leaves the DC as it was before the call.
    dc->state.textColor = text;
    dc->state.bkColor = back;
    dc->state.stretchMode = stretchMode;
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
    // DI_DEFAULTSIZE with zero sizes draws every icon at 32 by 32, scaling larger or smaller icons
    // to fit.
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
