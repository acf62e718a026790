// Palettes on a true-colour device.
#include "ui/gdi/palette.h"

#include "ui/gdi/dc.h"

#include <winbase.h>

#include <limits>

namespace platform::gdi {

// Resolves a handle to a Palette only when the object table holds one of the palette kind; any
// other handle yields null, which every caller below treats as failure.
Palette* paletteFrom(HGDIOBJ handle) {
    return lookupAs<Palette>(handle, Kind::Palette);
}

} // namespace platform::gdi

using namespace platform::gdi;

namespace {

// Squared RGB distance. Comparing squares keeps the same order as true distances without a square
// root, and the largest value, 3 × 255² = 195075, fits easily in an int.
int distance(const PALETTEENTRY& e, COLORREF c) {
    int dr = e.peRed - GetRValue(c);
    int dg = e.peGreen - GetGValue(c);
    int db = e.peBlue - GetBValue(c);
    return dr * dr + dg * dg + db * db;
}

} // namespace

HPALETTE WINAPI CreatePalette(const LOGPALETTE* logPalette) {
    // Only a version 0x300 palette with at least one entry is accepted. Its entries are copied
    // into the Palette, so the caller's LOGPALETTE is not needed afterwards.
    if (logPalette == nullptr || logPalette->palVersion != 0x300 ||
        logPalette->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* palette = new Palette();
    palette->entries.assign(logPalette->palPalEntry,
                            logPalette->palPalEntry + logPalette->palNumEntries);
    return publish(palette);
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE handle, BOOL forceBackground) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    Palette* palette = paletteFrom(handle);
    if (dc == nullptr || palette == nullptr) {
        return nullptr;
    }
    // The new palette is retained before the old one is released, so reselecting the palette the
    // DC already holds never drops its count in between.
    Palette* previous = dc->state.palette;
    retain(palette);
    dc->state.palette = palette;
    release(previous);
    return previous;
}

// A true-colour display has no hardware palette to change: nothing is remapped.
UINT WINAPI RealizePalette(HDC hdc) {
    return dcFrom(hdc) != nullptr ? 0 : 0xFFFFFFFF;
}

UINT WINAPI GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries) {
    Guard guard(lock());
    Palette* palette = paletteFrom(handle);
    if (palette == nullptr) {
        return 0;
    }
    UINT size = static_cast<UINT>(palette->entries.size());
    // A null buffer asks for the entry count instead of a copy.
    if (entries == nullptr) {
        return size;
    }
    UINT copied = 0;
    // Copying stops at the palette's end or after `count` entries, whichever comes first. With 16
    // entries, start 14 and count 5, entries 14 and 15 are copied and 2 is returned; a start at or
    // past the end returns 0.
    for (UINT i = start; i < size && copied < count; ++i, ++copied) {
        entries[copied] = palette->entries[i];
    }
    return copied;
}

UINT WINAPI GetNearestPaletteIndex(HPALETTE handle, COLORREF color) {
    Guard guard(lock());
    Palette* palette = paletteFrom(handle);
    if (palette == nullptr) {
        return CLR_INVALID;
    }
    // Ties keep the lowest index, since only a strictly smaller distance replaces the best.
    UINT best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < palette->entries.size(); ++i) {
        int d = distance(palette->entries[i], color);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    uint32_t rgb = dc->rgb(color);
    // Only targets of 8 bits per pixel or fewer snap the colour to their colour table; deeper
    // targets give back the DC's converted colour as it is.
    if (dc->target != nullptr && dc->target->bitsPerPixel() <= 8) {
        const auto& colors = dc->target->colors();
        rgb = colors[static_cast<size_t>(dc->target->nearestIndex(rgb))];
    }
    return colorrefFromRgb(rgb);
}
