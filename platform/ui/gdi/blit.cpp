// BitBlt, StretchBlt, PatBlt and the other calls that move pixels between DCs.
#include "ui/gdi/raster.h"

#include <winbase.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace platform::gdi {
namespace {

struct Axis {
    int64_t start;
    int64_t length;
    bool flip;
};

// Normalises a start and signed length; a negative length covers [start + length, start) and
// mirrors.
Axis axis(int64_t start, int64_t length) {
    if (length < 0) {
        return Axis{start + length, -length, true};
    }
    return Axis{start, length, false};
}

// Maps destination steps [first, last) to the source indexes behind them. Enlarging (and the
// dropping mode) takes the one source index under the step's centre, so pixels are replicated; a
// folding shrink takes every index from the step's start up to the next step's, so each source
// pixel counts once. Exactly one negative length mirrors. Indexes outside the source are cut
// off; a step left with none gets -1.
struct AxisMap {
    std::vector<int> first;
    std::vector<int> count; // empty when every step takes one index
};

AxisMap mapAxis(const Axis& dst, const Axis& src, int64_t first, int64_t last, int srcOrigin,
                int srcLimit, Fold fold) {
    const int64_t from = src.length;
    const int64_t to = dst.length;
    const bool flip = dst.flip != src.flip;
    const bool folds = fold != Fold::Drop && from > to;
    const size_t steps = static_cast<size_t>(last - first);
    AxisMap out;
    out.first.resize(steps);
    if (folds) {
        out.count.resize(steps);
    }
    const int64_t base = src.start + srcOrigin;
    for (int64_t i = first; i < last; ++i) {
        // Extents come from ints, so 2i + 1 < 2^32 and from <= 2^31: no product reaches 2^63.
        int64_t lo = folds ? i * from / to : (2 * i + 1) * from / (2 * to);
        int64_t hi = folds ? (i + 1) * from / to : lo + 1;
        if (flip) {
            std::swap(lo, hi);
            lo = from - lo;
            hi = from - hi;
        }
        const int64_t start = std::max<int64_t>(base + lo, 0);
        const int64_t end = std::min<int64_t>(base + hi, srcLimit);
        const size_t step = static_cast<size_t>(i - first);
        out.first[step] = start < end ? static_cast<int>(start) : -1;
        if (folds) {
            out.count[step] = static_cast<int>(std::max<int64_t>(end - start, 0));
        }
    }
    return out;
}

// Overlapping copies within one surface read from a snapshot.
std::unique_ptr<Surface> snapshot(const Surface& s) {
    auto copy = std::make_unique<Surface>();
    if (!copy->allocate(s.layout())) {
        return nullptr;
    }
    std::memcpy(copy->bits(), s.bits(), s.byteSize());
    copy->colors() = s.colors();
    return copy;
}

} // namespace

QRect visiblePart(const DeviceContext& dc, const Extent& dest) {
    Axis x = axis(dest.x, dest.width);
    Axis y = axis(dest.y, dest.height);
    QRect bounds = dc.surfaceClip().boundingRect().translated(-dc.origin);
    if (bounds.isEmpty()) {
        return QRect();
    }
    int64_t left = std::max<int64_t>(x.start, bounds.left());
    int64_t top = std::max<int64_t>(y.start, bounds.top());
    int64_t right = std::min<int64_t>(x.start + x.length, int64_t{bounds.right()} + 1);
    int64_t bottom = std::min<int64_t>(y.start + y.length, int64_t{bounds.bottom()} + 1);
    if (left >= right || top >= bottom) {
        return QRect();
    }
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

bool stretchSurface(DeviceContext& dc, const Extent& dest, const Surface& source, bool monoSource,
                    uint32_t sourceBackground, QPoint sourceOrigin, const Extent& from, DWORD rop) {
    uint8_t code = rop3Code(rop);
    Axis dx = axis(dest.x, dest.width);
    Axis dy = axis(dest.y, dest.height);
    if (dx.length == 0 || dy.length == 0) {
        return true;
    }
    Pattern pattern;
    bool havePattern = realise(dc, dc.state.brush, pattern);
    if (ropUsesPattern(code) && !havePattern) {
        return true;
    }
    Axis sx = axis(from.x, from.width);
    Axis sy = axis(from.y, from.height);
    if (sx.length == 0 || sy.length == 0) {
        return false;
    }
    QRect shown = visiblePart(dc, dest);
    if (shown.isEmpty()) {
        return true;
    }
    SourceMap map;
    std::unique_ptr<Surface> copy;
    map.surface = &source;
    if (&source == dc.target) {
        copy = snapshot(source);
        if (!copy) {
            return false;
        }
        map.surface = copy.get();
    }
    map.monoDevice = monoSource;
    map.background = sourceBackground;
    map.fold = foldOf(dc.state.stretchMode);
    const int64_t firstColumn = shown.left() - dx.start;
    const int64_t firstRow = shown.top() - dy.start;
    AxisMap columns = mapAxis(dx, sx, firstColumn, firstColumn + shown.width(), sourceOrigin.x(),
                              source.width(), map.fold);
    AxisMap rows = mapAxis(dy, sy, firstRow, firstRow + shown.height(), sourceOrigin.y(),
                           source.height(), map.fold);
    map.xs = std::move(columns.first);
    map.columns = std::move(columns.count);
    map.ys = std::move(rows.first);
    map.rows = std::move(rows.count);
    rasterOp(dc, toTarget(dc, shown), code, havePattern ? &pattern : nullptr, &map, nullptr);
    return true;
}

} // namespace platform::gdi

using namespace platform::gdi;

namespace {

BOOL stretch(HDC hdc, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
             int wSrc, int hSrc, DWORD rop) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    uint8_t code = rop3Code(rop);
    const Extent dest(xDest, yDest, wDest, hDest);
    if (!ropUsesSource(code)) {
        Pattern pattern;
        bool havePattern = realise(*dc, dc->state.brush, pattern);
        if (ropUsesPattern(code) && !havePattern) {
            return TRUE;
        }
        QRect area = visiblePart(*dc, dest);
        rasterOp(*dc, toTarget(*dc, area), code, havePattern ? &pattern : nullptr, nullptr,
                 nullptr);
        return TRUE;
    }
    DeviceContext* src = dcFrom(hdcSrc);
    if (src == nullptr || src->target == nullptr) {
        return FALSE;
    }
    return stretchSurface(*dc, dest, *src->target, monoDevice(*src), src->rgb(src->state.bkColor),
                          src->origin, Extent(xSrc, ySrc, wSrc, hSrc), rop);
}

// The device context whose surface holds logical pixel (x, y) inside its clipping, and that
// pixel's place on the surface; null when there is none. GDI lock held.
DeviceContext* pixelTarget(HDC hdc, int x, int y, QPoint* at) {
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || dc->target == nullptr) {
        return nullptr;
    }
    *at = QPoint(x, y) + dc->origin;
    return dc->surfaceClip().contains(*at) ? dc : nullptr;
}

} // namespace

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                   DWORD rop) {
    return stretch(hdc, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                       int xSrc, int ySrc, int srcWidth, int srcHeight, DWORD rop) {
    return stretch(hdc, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth, srcHeight,
                   rop);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    if (ropUsesSource(rop3Code(rop))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return stretch(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    Guard guard(lock());
    QPoint p;
    DeviceContext* dc = pixelTarget(hdc, x, y, &p);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    return colorrefFromRgb(dc->target->pixel(p.x(), p.y()));
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Guard guard(lock());
    QPoint p;
    DeviceContext* dc = pixelTarget(hdc, x, y, &p);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    Pattern solid = solidPattern(*dc, dc->rgb(color));
    if (monoDevice(*dc)) {
        dc->target->setRawPixel(p.x(), p.y(), solid.color != 0 ? 1 : 0);
    } else {
        dc->target->setPixel(p.x(), p.y(), solid.color);
    }
    return colorrefFromRgb(dc->target->pixel(p.x(), p.y()));
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}
