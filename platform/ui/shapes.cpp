// Rectangles, lines, ellipses, edges and region painting.
#include "ui/raster.h"
#include "ui/region.h"

#include <winbase.h>

#include <QPainter>

#include <cstdlib>

using namespace platform::gdi;

namespace {

// FillRect and friends accept a system colour index + 1 in place of a brush.
Brush* brushOrSysColor(HBRUSH handle) {
    auto value = reinterpret_cast<uintptr_t>(handle);
    if (value > 0 && value <= COLOR_GRADIENTINACTIVECAPTION + 1) {
        return brushFrom(GetSysColorBrush(static_cast<int>(value - 1)));
    }
    return brushFrom(handle);
}

QRect normalised(const RECT& r) {
    return qrect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

QRegion frameOf(const QRect& r, int w, int h) {
    QRegion outer(r);
    return outer.subtracted(QRegion(r.adjusted(w, h, -w, -h)));
}

// Draws through a coverage mask (DC coordinates) with the DC's ROP2.
void paintMask(DeviceContext& dc, const QImage& mask, QPoint at, const Pattern& ink) {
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
    Pen* pen = dc.state.pen;
    if (pen == nullptr || pen->style == PS_NULL) {
        return false;
    }
    out = solidPattern(dc, dc.rgb(pen->color));
    return true;
}

// One-pixel styled lines repeat these on/off runs.
bool styleOn(UINT style, int step) {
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

// A line from (x0,y0) up to but not including (x1,y1), as GDI draws it.
void drawLine(DeviceContext& dc, int x0, int y0, int x1, int y1) {
    Pattern ink;
    if (!penPattern(dc, ink) || (x0 == x1 && y0 == y1)) {
        return;
    }
    Pen* pen = dc.state.pen;
    int left = std::min(x0, x1);
    int top = std::min(y0, y1);
    int w = pen->width;
    QImage mask(std::abs(x1 - x0) + 1 + 2 * w, std::abs(y1 - y0) + 1 + 2 * w,
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPoint at(left - w, top - w);
    if (w <= 1) {
        int dx = std::abs(x1 - x0);
        int dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1;
        int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        int x = x0;
        int y = y0;
        for (int step = 0; x != x1 || y != y1; ++step) {
            if (styleOn(pen->style, step)) {
                mask.setPixel(x - at.x(), y - at.y(), 0xFFFFFFFF);
            }
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    } else {
        QPainter painter(&mask);
        painter.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(x0 - at.x() + 0.5, y0 - at.y() + 0.5),
                         QPointF(x1 - at.x() + 0.5, y1 - at.y() + 0.5));
    }
    paintMask(dc, mask, at, ink);
}

template <typename F> BOOL withDc(HDC hdc, F&& f) {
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
    if (flags & BF_MONO) {
        tl = br = 0;
    } else if (flags & BF_FLAT) {
        tl = br = rgbFromColorref(GetSysColor(COLOR_3DSHADOW));
    }
    if (flags & BF_TOP) {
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
        fillRegion(dc, QRegion(normalised(*rect)), b, 0xF0);
        return TRUE;
    });
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    return withDc(hdc, [&](DeviceContext& dc) {
        Brush* b = brushOrSysColor(brush);
        if (rect == nullptr || b == nullptr) {
            return FALSE;
        }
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
        rasterOp(dc, toTarget(dc, normalised(*rect)), 0x55, nullptr, nullptr, nullptr);
        return TRUE;
    });
}

BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
    return withDc(hdc, [&](DeviceContext& dc) {
        if (rect == nullptr) {
            return FALSE;
        }
        QRect r = qrect(*rect);
        if (r.isEmpty()) {
            return TRUE;
        }
        // Every other pixel of the frame is inverted, so drawing it twice restores the image.
        QImage mask(r.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        for (int y = 0; y < r.height(); ++y) {
            for (int x = 0; x < r.width(); ++x) {
                bool edge = x == 0 || y == 0 || x == r.width() - 1 || y == r.height() - 1;
                if (edge && ((x + y) & 1) == 0) {
                    mask.setPixel(x, y, 0xFFFFFFFF);
                }
            }
        }
        Mask m{&mask, r.topLeft() + dc.origin};
        rasterOp(dc, toTarget(dc, r), 0x55, nullptr, nullptr, &m);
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
        for (int i = 0; i + 1 < count; ++i) {
            drawLine(dc, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        }
        return TRUE;
    });
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return withDc(hdc, [&](DeviceContext& dc) {
        QRect r = qrect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                        std::max(top, bottom));
        if (r.isEmpty()) {
            return TRUE;
        }
        uint8_t code = rop3FromRop2(dc.state.rop2);
        Pattern pen;
        bool havePen = penPattern(dc, pen);
        int w = havePen ? std::max(1, dc.state.pen->width) : 0;
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        QRect inside = havePen ? r.adjusted(w, w, -w, -w) : r.adjusted(0, 0, -1, -1);
        Pattern fill;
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
        QRect r = qrect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                        std::max(top, bottom));
        if (r.isEmpty()) {
            return TRUE;
        }
        Pattern fill;
        if (realise(dc, dc.state.brush, fill)) {
            QImage mask(r.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter painter(&mask);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(0, 0, r.width() - 1, r.height() - 1));
            painter.end();
            paintMask(dc, mask, r.topLeft(), fill);
        }
        Pattern pen;
        if (penPattern(dc, pen)) {
            int w = std::max(1, dc.state.pen->width);
            QImage mask(r.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter painter(&mask);
            painter.setPen(QPen(Qt::white, w));
            painter.setBrush(Qt::NoBrush);
            double inset = w / 2.0;
            painter.drawEllipse(
                QRectF(inset, inset, r.width() - 2 * inset, r.height() - 2 * inset));
            painter.end();
            paintMask(dc, mask, r.topLeft(), pen);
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
        for (int i = 1; i <= width; ++i) {
            inner &= rgn->area.translated(i, 0) & rgn->area.translated(-i, 0);
        }
        for (int i = 1; i <= height; ++i) {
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
        for (const QRect& r : rgn->area) {
            rasterOp(dc, toTarget(dc, r), 0x55, nullptr, nullptr, nullptr);
        }
        return TRUE;
    });
}
