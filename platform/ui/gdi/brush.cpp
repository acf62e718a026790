// Brushes and pens.
#include "ui/gdi/brush.h"

#include "ui/gdi/bitmap.h"

#include <winbase.h>

#include <cstring>

namespace platform::gdi {
namespace {

// 8x8 hatch tiles, one byte per row, most significant bit leftmost; 1 marks the line.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

// A separate copy of pixels and colour table, so a brush does not depend on the bitmap it came
// from. It is null if allocation fails.
std::unique_ptr<Surface> copyOf(const Surface& source) {
    auto copy = std::make_unique<Surface>();
    Layout layout = source.layout();
    if (!copy->allocate(layout)) {
        return nullptr;
    }
    std::memcpy(copy->bits(), source.bits(), source.byteSize());
    copy->colors() = source.colors();
    return copy;
}

} // namespace

// Returns the object only when the handle names one of the requested kind.
Brush* brushFrom(HGDIOBJ handle) {
    return lookupAs<Brush>(handle, Kind::Brush);
}
Pen* penFrom(HGDIOBJ handle) {
    return lookupAs<Pen>(handle, Kind::Pen);
}

} // namespace platform::gdi

using namespace platform::gdi;

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto* brush = new Brush();
    brush->style = BS_SOLID;
    brush->color = color;
    return publish(brush);
}

// The bitmap is copied at creation, so drawing into it or deleting it later leaves the brush's
// tile unchanged.
HBRUSH WINAPI CreatePatternBrush(HBITMAP handle) {
    Guard guard(lock());
    Bitmap* bitmap = bitmapFrom(handle);
    if (bitmap == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto tile = copyOf(bitmap->surface);
    if (!tile) {
        return nullptr;
    }
    auto* brush = new Brush();
    brush->style = BS_PATTERN;
    brush->tile = std::move(tile);
    return publish(brush);
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
    // `hatch` indexes `kHatches` directly, so the table rows must stay in the order of the HS_
    // values.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto tile = std::make_unique<Surface>();
    Layout layout;
    layout.width = 8;
    layout.height = 8;
    layout.bitsPerPixel = 1;
    tile->allocate(layout);
    setMonochromeColors(*tile);
    for (int y = 0; y < 8; ++y) {
        // At 1 bit per pixel, one byte holds a whole 8-pixel row; set bits take index 1 (white)
        // and mark the line.
        tile->row(y)[0] = kHatches[hatch][y];
    }
    auto* brush = new Brush();
    brush->style = BS_HATCHED;
    brush->color = color;
    // The tile holds only the shape; the line colour is kept in `color`.
    brush->hatch = hatch;
    brush->tile = std::move(tile);
    return publish(brush);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
    if (lb == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (lb->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    case BS_NULL: {
        auto* brush = new Brush();
        brush->style = BS_NULL;
        return publish(brush);
    }
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
        // For BS_PATTERN, `lbHatch` carries the bitmap handle.
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    // The accepted range runs from PS_SOLID to PS_INSIDEFRAME, PS_NULL included; other styles are
    // refused.
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* pen = new Pen();
    pen->style = static_cast<UINT>(style);
    // Widths below 1, including 0 and negatives, become 1. A styled pen is then forced to 1, so
    // CreatePen(PS_DASH, 5, c) gives width 1.
    pen->width = width < 1 ? 1 : width;
    // Styled lines are one pixel wide, as in GDI.
    if (style >= PS_DASH && style <= PS_DASHDOTDOT) {
        pen->width = 1;
    }
    pen->color = color;
    return publish(pen);
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
    if (lp == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the x member of `lopnWidth` is used as the width.
    return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}
