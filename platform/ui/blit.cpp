#include "ui/raster.h"

#include <winbase.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace platform::gdi;

namespace {

struct Axis {
    int start;
    int length;
    bool flip;
};

// Normalises a start and signed length; a negative length mirrors.
Axis axis(int start, int length) {
    if (length < 0) {
        return Axis{start + length, -length, true};
    }
    return Axis{start, length, false};
}

// Maps each destination step to a source index, nearest-neighbour, mirroring when exactly one of
// the two lengths was negative.
std::vector<int> mapAxis(const Axis& dst, const Axis& src, int srcOrigin, int srcLimit) {
    std::vector<int> out(static_cast<size_t>(dst.length));
    bool flip = dst.flip != src.flip;
    for (int i = 0; i < dst.length; ++i) {
        int64_t offset = (static_cast<int64_t>(2 * i + 1) * src.length) / (2 * dst.length);
        if (flip) {
            offset = src.length - 1 - offset;
        }
        int s = src.start + static_cast<int>(offset) + srcOrigin;
        out[static_cast<size_t>(i)] = s >= 0 && s < srcLimit ? s : -1;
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

BOOL stretch(HDC hdc, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
             int wSrc, int hSrc, DWORD rop) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    uint8_t code = rop3Code(rop);
    Axis dx = axis(xDest, wDest);
    Axis dy = axis(yDest, hDest);
    if (dx.length == 0 || dy.length == 0) {
        return TRUE;
    }
    QRect area = toTarget(*dc, QRect(dx.start, dy.start, dx.length, dy.length));

    Pattern pattern;
    bool havePattern = realise(*dc, dc->state.brush, pattern);
    if (ropUsesPattern(code) && !havePattern) {
        return TRUE;
    }
    SourceMap source;
    std::unique_ptr<Surface> copy;
    if (ropUsesSource(code)) {
        DeviceContext* src = dcFrom(hdcSrc);
        if (src == nullptr || src->target == nullptr) {
            return FALSE;
        }
        Axis sx = axis(xSrc, wSrc);
        Axis sy = axis(ySrc, hSrc);
        if (sx.length == 0 || sy.length == 0) {
            return FALSE;
        }
        source.surface = src->target;
        if (src->target == dc->target) {
            copy = snapshot(*src->target);
            if (!copy) {
                return FALSE;
            }
            source.surface = copy.get();
        }
        source.monoDevice = monoDevice(*src);
        source.background = src->rgb(src->state.bkColor);
        source.xs = mapAxis(dx, sx, src->origin.x(), src->target->width());
        source.ys = mapAxis(dy, sy, src->origin.y(), src->target->height());
    }
    rasterOp(*dc, area, code, havePattern ? &pattern : nullptr,
             ropUsesSource(code) ? &source : nullptr, nullptr);
    return TRUE;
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
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || dc->target == nullptr) {
        return CLR_INVALID;
    }
    QPoint p = QPoint(x, y) + dc->origin;
    if (!dc->surfaceClip().contains(p)) {
        return CLR_INVALID;
    }
    return colorrefFromRgb(dc->target->pixel(p.x(), p.y()));
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || dc->target == nullptr) {
        return CLR_INVALID;
    }
    QPoint p = QPoint(x, y) + dc->origin;
    if (!dc->surfaceClip().contains(p)) {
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
