// Rectangles, lines, ellipses, edges and region painting.
#include "ui/gdi/raster.h"
#include "ui/gdi/region.h"

#include <winbase.h>

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace platform::gdi;

namespace {

// FillRect and friends accept a system colour index + 1 in place of a brush.
Brush* brushOrSysColor(HBRUSH handle) {
    // Small handle values are read as a system colour index plus one: (HBRUSH)(COLOR_WINDOW + 1)
    // picks the COLOR_WINDOW system brush. Anything above the range is looked up as a brush
    // handle.
    auto value = reinterpret_cast<uintptr_t>(handle);
    if (value > 0 && value <= COLOR_GRADIENTINACTIVECAPTION + 1) {
        return brushFrom(GetSysColorBrush(static_cast<int>(value - 1)));
    }
    return brushFrom(handle);
}

QRegion frameOf(const QRect& r, int w, int h) {
    // The rectangle minus itself inset by w horizontally and h vertically. A 10×10 rectangle with
    // w = h = 1 leaves a 36-pixel ring; an inset that becomes empty leaves the whole rectangle.
    QRegion outer(r);
    return outer.subtracted(QRegion(r.adjusted(w, h, -w, -h)));
}

// Draws through a coverage mask (DC coordinates) with the DC's ROP2.
void paintMask(DeviceContext& dc, const QImage& mask, QPoint at, const Pattern& ink) {
    // Mask and raster area share the same target-coordinate corner, so mask pixel (0,0) lines up
    // with the area's top-left.
    Mask m{&mask, at + dc.origin};
    rasterOp(dc, QRect(at + dc.origin, mask.size()), rop3FromRop2(dc.state.rop2), &ink, nullptr,
             &m);
}

void paintRegion(DeviceContext& dc, const QRegion& area, const Pattern& ink, uint8_t code) {
    for (const QRect& r : area) {
        rasterOp(dc, toTarget(dc, r), code, &ink, nullptr, nullptr);
    }
}

bool penPattern(DeviceContext& dc, Pattern& out) {
    // A pen always paints one flat colour. Dashes come only from which pixels the line mask
    // covers.
    Pen* pen = dc.state.pen;
    if (pen == nullptr || pen->style == PS_NULL) {
        return false;
    }
    out = solidPattern(dc, dc.rgb(pen->color));
    return true;
}

// One-pixel styled lines repeat these on/off runs (all of them together every 360 steps).
bool styleOn(UINT style, int step) {
    // PS_DASH is 18 on and 6 off in 24; PS_DOT is 3 on and 3 off. 360 is the least common multiple
    // of the 24, 6, 30 and 36 periods, which lets callers reduce the step modulo 360.
    switch (style) {
    case PS_DASH:
        return step % 24 < 18;
    case PS_DOT:
        return step % 6 < 3;
    case PS_DASHDOT:
        return step % 30 < 9 || (step % 30 >= 15 && step % 30 < 18);
    case PS_DASHDOTDOT:
        return step % 36 < 9 || (step % 36 >= 15 && step % 36 < 18) ||
               (step % 36 >= 24 && step % 36 < 27);
    default:
        return true;
    }
}

// What the DC can show, in its own coordinates.
QRect shownBounds(const DeviceContext& dc) {
    return dc.surfaceClip().boundingRect().translated(-dc.origin);
}

// Where a shape drawn by the toolkit is rendered. The toolkit rasterises a shape cut by the
// image's edge a little differently from a whole one, so shapes of any sensible size are rendered
// whole; only an enormous one is rendered just where it can be seen, which keeps its cost to the
// pixels that can be.
QRect renderArea(const DeviceContext& dc, const QRect& shape) {
    // A shape of up to 2^22 pixels, such as 2048 × 2048, is rendered whole. Dividing instead of
    // multiplying w by h keeps the test from overflowing. A shape that is not seen at all renders
    // nothing.
    constexpr int64_t kWholeShapePixels = int64_t{1} << 22;
    const QRect shown = shape & shownBounds(dc);
    if (shown.isEmpty()) {
        return QRect();
    }
    const int64_t w = int64_t{shape.right()} - shape.left() + 1;
    const int64_t h = int64_t{shape.bottom()} - shape.top() + 1;
    return w <= kWholeShapePixels && h <= kWholeShapePixels / w ? shape : shown;
}

QRect clampedRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // Each edge is saturated into int range first, so a pen width added to a coordinate near
    // INT_MAX cannot wrap around.
    auto clamp = [](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    };
    return qrect(clamp(left), clamp(top), clamp(right), clamp(bottom));
}

// Lines longer than this are first cut down to the part near what can be shown; shorter ones
// are stepped whole, so their pixels are exactly GDI's.
constexpr int64_t kLongestSteppedLine = int64_t{1} << 20;

struct Segment {
    int64_t x0, y0, x1, y1;
    int64_t firstStep = 0; // steps skipped at the start, for the dash pattern
};

// Cuts a long line to `box` (Liang-Barsky), keeping its direction; false when it misses it.
bool cutToBox(Segment& s, const QRect& box) {
    // Liang-Barsky: p is the direction component toward each of the four box edges, q is how far
    // inside that edge the start lies. A zero p means the line runs parallel, and misses when it
    // starts outside. t0 keeps the latest entry and t1 the earliest exit.
    const double dx = static_cast<double>(s.x1 - s.x0);
    const double dy = static_cast<double>(s.y1 - s.y0);
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {
        static_cast<double>(s.x0 - box.left()), static_cast<double>(box.right() - s.x0),
        static_cast<double>(s.y0 - box.top()), static_cast<double>(box.bottom() - s.y0)};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) {
        return false;
    }
    Segment cut = s;
    cut.x0 = s.x0 + std::llround(t0 * dx);
    cut.y0 = s.y0 + std::llround(t0 * dy);
    cut.x1 = s.x0 + std::llround(t1 * dx);
    cut.y1 = s.y0 + std::llround(t1 * dy);
    // The Bresenham step count equals the larger axis difference, so firstStep keeps the dash
    // pattern in phase after the cut.
    cut.firstStep = std::max(std::abs(cut.x0 - s.x0), std::abs(cut.y0 - s.y0));
    s = cut;
    return true;
}

// A one-pixel line, stepped as Bresenham does; `mask` covers `at` onwards.
void plotThinLine(QImage& mask, QPoint at, Segment s, UINT style) {
    const int64_t length = std::max(std::abs(s.x1 - s.x0), std::abs(s.y1 - s.y0));
    // Only lines of more than 2^20 steps are cut, to the mask's box widened by two pixels on each
    // side.
    if (length > kLongestSteppedLine) {
        QRect near(at - QPoint(2, 2), mask.size() + QSize(4, 4));
        if (!cutToBox(s, near)) {
            return;
        }
    }
    // Bresenham for all octants, with dy kept negative and err holding the running error. The loop
    // stops on reaching (x1,y1) without plotting it, so the end point is excluded.
    const int64_t dx = std::abs(s.x1 - s.x0);
    const int64_t dy = -std::abs(s.y1 - s.y0);
    const int sx = s.x0 < s.x1 ? 1 : -1;
    const int sy = s.y0 < s.y1 ? 1 : -1;
    int64_t err = dx + dy;
    int64_t x = s.x0;
    int64_t y = s.y0;
    for (int64_t step = s.firstStep; x != s.x1 || y != s.y1; ++step) {
        const int64_t mx = x - at.x();
        const int64_t my = y - at.y();
        // Steps outside the mask are still taken, so the dash phase stays right, but nothing is
        // plotted there.
        if (mx >= 0 && my >= 0 && mx < mask.width() && my < mask.height() &&
            styleOn(style, static_cast<int>(step % 360))) {
            mask.setPixel(static_cast<int>(mx), static_cast<int>(my), 0xFFFFFFFF);
        }
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// A line from (x0,y0) up to but not including (x1,y1), as GDI draws it.
void drawLine(DeviceContext& dc, int x0, int y0, int x1, int y1) {
    Pattern ink;
    // A null pen, or a line of zero length, draws nothing.
    if (!penPattern(dc, ink) || (x0 == x1 && y0 == y1)) {
        return;
    }
    Pen* pen = dc.state.pen;
    const int w = pen->width;
    // The line's bounds widened by the pen width on every side, plus one because the right and
    // bottom edges are exclusive. It is computed in 64 bits and then clamped.
    const QRect box =
        clampedRect(int64_t{std::min(x0, x1)} - w, int64_t{std::min(y0, y1)} - w,
                    int64_t{std::max(x0, x1)} + w + 1, int64_t{std::max(y0, y1)} + w + 1);
    // One-pixel lines are stepped here, exactly, so they need no more than what is shown.
    const QRect area = w <= 1 ? box & shownBounds(dc) : renderArea(dc, box);
    if (area.isEmpty()) {
        return;
    }
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    if (w <= 1) {
        plotThinLine(mask, area.topLeft(), Segment{x0, y0, x1, y1}, pen->style);
    } else {
        QPainter painter(&mask);
        painter.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The +0.5 puts the stroke through pixel centres, so a wide line centres on the same
        // pixels GDI addresses.
        painter.drawLine(QPointF(x0 - area.left() + 0.5, y0 - area.top() + 0.5),
                         QPointF(x1 - area.left() + 0.5, y1 - area.top() + 0.5));
    }
    paintMask(dc, mask, area.topLeft(), ink);
}

template <typename F> BOOL withDc(HDC hdc, F&& f) {
    // The lock is held for the whole callback; an unknown DC returns FALSE without calling it.
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    return dc == nullptr ? FALSE : f(*dc);
}

struct EdgeColors {
    int topLeft;
    int bottomRight;
};

// Outer and inner rings of raised and sunken edges.
EdgeColors ringColors(UINT edge, bool outer) {
    if (outer) {
        // Raised outer edges are light at top-left and dark shadow at bottom-right; sunken ones
        // are shadow and highlight. Inner rings use highlight/shadow when raised, dark
        // shadow/light when sunken.
        if (edge & BDR_RAISEDOUTER) {
            return {COLOR_3DLIGHT, COLOR_3DDKSHADOW};
        }
        return {COLOR_3DSHADOW, COLOR_3DHILIGHT};
    }
    if (edge & BDR_RAISEDINNER) {
        return {COLOR_3DHILIGHT, COLOR_3DSHADOW};
    }
    return {COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

void fillWith(DeviceContext& dc, const QRect& r, uint32_t rgb) {
    Pattern p = solidPattern(dc, rgb);
    rasterOp(dc, toTarget(dc, r), 0xF0, &p, nullptr, nullptr);
}

// One ring: top and left stop one pixel short so the bottom-right colour owns the far corners.
void drawRing(DeviceContext& dc, const QRect& r, UINT flags, EdgeColors colors) {
    uint32_t tl = rgbFromColorref(GetSysColor(colors.topLeft));
    uint32_t br = rgbFromColorref(GetSysColor(colors.bottomRight));
    // BF_MONO makes both sides black; otherwise BF_FLAT makes both the shadow colour.
    if (flags & BF_MONO) {
        tl = br = 0;
    } else if (flags & BF_FLAT) {
        tl = br = rgbFromColorref(GetSysColor(COLOR_3DSHADOW));
    }
    if (flags & BF_TOP) {
        // For a 4×4 ring, top covers columns 0 to 2 of row 0 and left covers rows 0 to 2 of column
        // 0. Bottom takes all of row 3 and right all of column 3.
        fillWith(dc, QRect(r.left(), r.top(), r.width() - 1, 1), tl);
    }
    if (flags & BF_LEFT) {
        fillWith(dc, QRect(r.left(), r.top(), 1, r.height() - 1), tl);
    }
    if (flags & BF_BOTTOM) {
        fillWith(dc, QRect(r.left(), r.bottom(), r.width(), 1), br);
    }
    if (flags & BF_RIGHT) {
        fillWith(dc, QRect(r.right(), r.top(), 1, r.height()), br);
    }
}

} // namespace

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    return withDc(hdc, [&](DeviceContext& dc) {
        Brush* b = brushOrSysColor(brush);
        if (rect == nullptr || b == nullptr) {
            return FALSE;
        }
        // FillRect takes corners in either order and paints with the brush alone, as 0xF0
        // (PATCOPY).
        fillRegion(dc, QRegion(orderedQrect(*rect)), b, 0xF0);
        return TRUE;
    });
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    return withDc(hdc, [&](DeviceContext& dc) {
        Brush* b = brushOrSysColor(brush);
        if (rect == nullptr || b == nullptr) {
            return FALSE;
        }
        // Unlike FillRect, the corners are not reordered here: a reversed rectangle is empty,
        // draws nothing and still succeeds.
        QRect r = qrect(*rect);
        if (r.isEmpty()) {
            return TRUE;
        }
        fillRegion(dc, frameOf(r, 1, 1), b, 0xF0);
        return TRUE;
    });
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rect) {
    return withDc(hdc, [&](DeviceContext& dc) {
        if (rect == nullptr) {
            return FALSE;
        }
        // 0x55 inverts the destination and needs neither pattern nor source.
        rasterOp(dc, toTarget(dc, orderedQrect(*rect)), 0x55, nullptr, nullptr, nullptr);
        return TRUE;
    });
}

BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
    return withDc(hdc, [&](DeviceContext& dc) {
        if (rect == nullptr) {
            return FALSE;
        }
        QRect r = qrect(*rect);
        QRect area = r & shownBounds(dc);
        if (area.isEmpty()) {
            return TRUE;
        }
        // Every other pixel of the frame is inverted, so drawing it twice restores the image.
        // The dots are counted from the rectangle's corner, whatever part of it is shown.
        QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                bool edge = x == r.left() || y == r.top() || x == r.right() || y == r.bottom();
                // Parity is counted from the rectangle's corner in 64 bits, so a clipped view
                // still inverts the same dots. For a 4×4 frame, (0,0), (2,0) and (1,3) are
                // inverted.
                if (edge && ((int64_t{x} - r.left() + y - r.top()) & 1) == 0) {
                    mask.setPixel(x - area.left(), y - area.top(), 0xFFFFFFFF);
                }
            }
        }
        Mask m{&mask, area.topLeft() + dc.origin};
        rasterOp(dc, toTarget(dc, area), 0x55, nullptr, nullptr, &m);
        return TRUE;
    });
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    return withDc(hdc, [&](DeviceContext& dc) {
        if (previous != nullptr) {
            *previous = dc.state.position;
        }
        dc.state.position = POINT{x, y};
        return TRUE;
    });
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    return withDc(hdc, [&](DeviceContext& dc) {
        // The end point is left undrawn, and the position moves even when nothing is drawn, such
        // as with a null pen.
        drawLine(dc, dc.state.position.x, dc.state.position.y, x, y);
        dc.state.position = POINT{x, y};
        return TRUE;
    });
}

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) {
    return withDc(hdc, [&](DeviceContext& dc) {
        if (points == nullptr || count < 2) {
            return FALSE;
        }
        // Each segment leaves out its own end, so a shared vertex is drawn once by the following
        // segment, and the last point is not drawn.
        for (int i = 0; i + 1 < count; ++i) {
            drawLine(dc, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        }
        return TRUE;
    });
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return withDc(hdc, [&](DeviceContext& dc) {
        QRect r = orderedQrect(left, top, right, bottom);
        if (r.isEmpty()) {
            return TRUE;
        }
        // Shapes paint fill and outline with the DC's ROP2, converted to its ternary code.
        uint8_t code = rop3FromRop2(dc.state.rop2);
        Pattern pen;
        bool havePen = penPattern(dc, pen);
        // Pens of width 0 or 1 both draw a one-pixel frame.
        int w = havePen ? std::max(1, dc.state.pen->width) : 0;
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        QRect inside = havePen ? r.adjusted(w, w, -w, -w) : r.adjusted(0, 0, -1, -1);
        Pattern fill;
        // The fill is painted before the frame, so the pen covers the fill's edge. For
        // (0,0)-(10,10) with a 1-pixel pen, the fill covers x and y from 1 to 8.
        if (realise(dc, dc.state.brush, fill) && !inside.isEmpty()) {
            paintRegion(dc, QRegion(inside), fill, code);
        }
        if (havePen) {
            paintRegion(dc, frameOf(r, w, w), pen, code);
        }
        return TRUE;
    });
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return withDc(hdc, [&](DeviceContext& dc) {
        QRect r = orderedQrect(left, top, right, bottom);
        if (r.isEmpty()) {
            return TRUE;
        }
        QRect area = renderArea(dc, r);
        if (area.isEmpty()) {
            return TRUE;
        }
        // Painter coordinates are the ellipse's own, with its corner at (0, 0).
        const QPointF corner(static_cast<double>(r.left()) - area.left(),
                             static_cast<double>(r.top()) - area.top());
        // Sizes are taken in double, so a rectangle spanning most of the int range does not
        // overflow.
        const double width = static_cast<double>(r.right()) - r.left() + 1;
        const double height = static_cast<double>(r.bottom()) - r.top() + 1;
        Pattern fill;
        if (realise(dc, dc.state.brush, fill)) {
            QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter painter(&mask);
            painter.translate(corner);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(0, 0, width - 1, height - 1));
            painter.end();
            paintMask(dc, mask, area.topLeft(), fill);
        }
        Pattern pen;
        if (penPattern(dc, pen)) {
            int w = std::max(1, dc.state.pen->width);
            QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter painter(&mask);
            painter.translate(corner);
            painter.setPen(QPen(Qt::white, w));
            painter.setBrush(Qt::NoBrush);
            // Insetting by half the pen width keeps the centred stroke inside the ellipse's
            // bounding rectangle.
            double inset = w / 2.0;
            painter.drawEllipse(QRectF(inset, inset, width - 2 * inset, height - 2 * inset));
            painter.end();
            paintMask(dc, mask, area.topLeft(), pen);
        }
        return TRUE;
    });
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    return withDc(hdc, [&](DeviceContext& dc) {
        if (rect == nullptr) {
            return FALSE;
        }
        QRect r = qrect(*rect);
        bool outer = (edge & BDR_OUTER) != 0;
        bool inner = (edge & BDR_INNER) != 0;
        QRect ring = r;
        if (outer && !ring.isEmpty()) {
            drawRing(dc, ring, flags, ringColors(edge, true));
            // After each ring, only the sides named in the flags move inward by one pixel.
            ring = ring.adjusted(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0,
                                 flags & BF_RIGHT ? -1 : 0, flags & BF_BOTTOM ? -1 : 0);
        }
        if (inner && !ring.isEmpty()) {
            drawRing(dc, ring, flags, ringColors(edge, false));
            ring = ring.adjusted(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0,
                                 flags & BF_RIGHT ? -1 : 0, flags & BF_BOTTOM ? -1 : 0);
        }
        if ((flags & BF_MIDDLE) && !ring.isEmpty()) {
            fillWith(dc, ring, rgbFromColorref(GetSysColor(COLOR_BTNFACE)));
        }
        if (flags & BF_ADJUST) {
            *rect =
                ring.isEmpty() ? RECT{rect->left, rect->top, rect->left, rect->top} : winrect(ring);
        }
        return TRUE;
    });
}

BOOL WINAPI FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    return withDc(hdc, [&](DeviceContext& dc) {
        Region* rgn = regionFrom(region);
        Brush* b = brushOrSysColor(brush);
        if (rgn == nullptr || b == nullptr) {
            return FALSE;
        }
        fillRegion(dc, rgn->area, b, 0xF0);
        return TRUE;
    });
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    return withDc(hdc, [&](DeviceContext& dc) {
        Region* rgn = regionFrom(region);
        Brush* b = brushOrSysColor(brush);
        if (rgn == nullptr || b == nullptr || width < 1 || height < 1) {
            return FALSE;
        }
        // The frame is what erosion by the brush size takes away from the region.
        QRegion inner = rgn->area;
        // A point stays in `inner` only if the region also holds every point up to `width` away
        // horizontally and `height` away vertically. For a 10-wide rectangle with width 2, inner
        // is 6 wide, leaving 2 pixels of frame at each side.
        for (int i = 1; i <= width && !inner.isEmpty(); ++i) {
            inner &= rgn->area.translated(i, 0) & rgn->area.translated(-i, 0);
        }
        for (int i = 1; i <= height && !inner.isEmpty(); ++i) {
            inner &= rgn->area.translated(0, i) & rgn->area.translated(0, -i);
        }
        fillRegion(dc, rgn->area.subtracted(inner), b, 0xF0);
        return TRUE;
    });
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN region) {
    return withDc(hdc, [&](DeviceContext& dc) {
        Region* rgn = regionFrom(region);
        if (rgn == nullptr) {
            return FALSE;
        }
        // Each rectangle is inverted with 0x55 after being moved into target coordinates.
        for (const QRect& r : rgn->area) {
            rasterOp(dc, toTarget(dc, r), 0x55, nullptr, nullptr, nullptr);
        }
        return TRUE;
    });
}
