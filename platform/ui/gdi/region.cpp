// Regions: combining, hit testing and the banded RGNDATA layout.
#include "ui/gdi/region.h"

#include <wingdi.h>
#include <winbase.h>

#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform::gdi {
namespace {

using Span = std::pair<int, int>; // [left, right)

// Gathers the horizontal spans of the rectangles covering row y, then sorts and merges spans that
// overlap or touch. [0,5) and [5,8) become [0,8), so spans within a band never touch.
std::vector<Span> spansAt(const std::vector<QRect>& rects, int y) {
    std::vector<Span> spans;
    for (const QRect& r : rects) {
        if (r.top() <= y && y <= r.bottom()) {
            spans.emplace_back(r.left(), r.left() + r.width());
        }
    }
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, s.second);
        } else {
            merged.push_back(s);
        }
    }
    return merged;
}

} // namespace

// Every distinct top and bottom edge cuts the region into strips. No rectangle edge falls inside a
// strip, so its spans at its top row hold for all of its rows.
std::vector<QRect> bandedRects(const QRegion& area) {
    std::vector<QRect> rects(area.begin(), area.end());
    std::vector<int> edges;
    for (const QRect& r : rects) {
        edges.push_back(r.top());
        edges.push_back(r.top() + r.height());
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<QRect> out;
    std::vector<Span> previous;
    int previousBottom = 0;
    size_t previousStart = 0;
    // Each pair of neighbouring edges bounds one strip, [top, bottom).
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        int top = edges[i];
        int bottom = edges[i + 1];
        std::vector<Span> spans = spansAt(rects, top);
        // An empty strip breaks the chain, so later strips with equal spans are not joined across
        // the gap.
        if (spans.empty()) {
            previous.clear();
            continue;
        }
        if (spans == previous && previousBottom == top) {
            // Same spans directly below: the band grows instead of starting anew.
            for (size_t k = previousStart; k < out.size(); ++k) {
                out[k].setBottom(bottom - 1);
            }
        } else {
            // Remembers where this band's rectangles begin in `out`, so an identical strip
            // directly below can lengthen them instead of adding new ones.
            previousStart = out.size();
            for (const Span& s : spans) {
                out.emplace_back(s.first, top, s.second - s.first, bottom - top);
            }
        }
        previous = std::move(spans);
        previousBottom = bottom;
    }
    return out;
}

// Maps emptiness and rectangle count to GDI's NULLREGION, SIMPLEREGION or COMPLEXREGION result
// codes.
int complexity(const QRegion& area) {
    if (area.isEmpty()) {
        return NULLREGION;
    }
    return area.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Region* regionFrom(HGDIOBJ handle) {
    return lookupAs<Region>(handle, Kind::Region);
}

HRGN publishRegion(const QRegion& area) {
    auto* region = new Region();
    region->area = area;
    return publish(region);
}

} // namespace platform::gdi

using namespace platform::gdi;

namespace {

// The region calls report failure as ERROR after recording an invalid handle.
int fail() {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
}

QPoint transformed(const XFORM& x, float px, float py) {
    // Treats the point as a row vector times the XFORM matrix, then rounds to the nearest pixel.
    // With eM11 = eM22 = 2 and eDx = 10, the point (3,4) maps to (16,8).
    float tx = px * x.eM11 + py * x.eM21 + x.eDx;
    float ty = px * x.eM12 + py * x.eM22 + x.eDy;
    return QPoint(static_cast<int>(std::lround(tx)), static_cast<int>(std::lround(ty)));
}

QRegion transformedRect(const XFORM& x, const RECT& r) {
    QPoint a = transformed(x, static_cast<float>(r.left), static_cast<float>(r.top));
    QPoint b = transformed(x, static_cast<float>(r.right), static_cast<float>(r.bottom));
    // With no rotation or shear the result stays axis-aligned, so two corners suffice, reordered
    // in case the scale is negative. Otherwise the four transformed corners form a polygon.
    if (x.eM12 == 0 && x.eM21 == 0) {
        return QRegion(orderedQrect(a.x(), a.y(), b.x(), b.y()));
    }
    QPolygon polygon;
    polygon << a << transformed(x, static_cast<float>(r.right), static_cast<float>(r.top)) << b
            << transformed(x, static_cast<float>(r.left), static_cast<float>(r.bottom));
    return QRegion(polygon);
}

} // namespace

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    return publishRegion(QRegion(orderedQrect(left, top, right, bottom)));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
    Guard guard(lock());
    Region* region = regionFrom(handle);
    if (region == nullptr) {
        return FALSE;
    }
    region->area = QRegion(orderedQrect(left, top, right, bottom));
    return TRUE;
}

int WINAPI CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    Guard guard(lock());
    Region* d = regionFrom(dest);
    Region* a = regionFrom(src1);
    // RGN_COPY reads only src1, so src2 is not looked up and may be anything.
    Region* b = mode == RGN_COPY ? a : regionFrom(src2);
    if (d == nullptr || a == nullptr || b == nullptr) {
        return fail();
    }
    switch (mode) {
    case RGN_AND:
        d->area = a->area.intersected(b->area);
        break;
    case RGN_OR:
        d->area = a->area.united(b->area);
        break;
    case RGN_XOR:
        d->area = a->area.xored(b->area);
        break;
    case RGN_DIFF:
        d->area = a->area.subtracted(b->area);
        break;
    case RGN_COPY:
        d->area = a->area;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    return complexity(d->area);
}

int WINAPI OffsetRgn(HRGN handle, int dx, int dy) {
    Guard guard(lock());
    Region* region = regionFrom(handle);
    if (region == nullptr) {
        return fail();
    }
    region->area.translate(dx, dy);
    return complexity(region->area);
}

HRGN WINAPI ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
    // Needs a header that fits in `count`, rectangle data only, a dwSize within `count`, and at
    // least nCount RECTs after the header. Dividing instead of multiplying keeps a huge nCount
    // from overflowing. A count of 48 with a 32-byte header holds exactly one 16-byte RECT.
    if (data == nullptr || count < sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES ||
        data->rdh.dwSize < sizeof(RGNDATAHEADER) || data->rdh.dwSize > count ||
        (count - data->rdh.dwSize) / sizeof(RECT) < data->rdh.nCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    XFORM identity{1, 0, 0, 1, 0, 0};
    const XFORM& x = xform != nullptr ? *xform : identity;
    // Rectangles start dwSize bytes in, so a header larger than RGNDATAHEADER is stepped over.
    // memcpy reads each RECT without assuming alignment.
    const char* base = reinterpret_cast<const char*>(data) + data->rdh.dwSize;
    QRegion area;
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        RECT r;
        std::memcpy(&r, base + i * sizeof(RECT), sizeof(RECT));
        // Each rectangle is transformed separately and the results are united.
        area += transformedRect(x, r);
    }
    return publishRegion(area);
}

DWORD WINAPI GetRegionData(HRGN handle, DWORD count, LPRGNDATA data) {
    Guard guard(lock());
    Region* region = regionFrom(handle);
    if (region == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The rectangles are rebuilt in the banded y-x layout before being sized or written.
    std::vector<QRect> rects = bandedRects(region->area);
    DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // A null buffer asks only for the number of bytes needed.
    if (data == nullptr) {
        return needed;
    }
    if (count < needed) {
        SetLastError(ERROR_MORE_DATA);
        return 0;
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    data->rdh.rcBound = winrect(region->area.boundingRect());
    char* out = reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = winrect(rects[i]);
        std::memcpy(out + i * sizeof(RECT), &r, sizeof(RECT));
    }
    return count;
}

int WINAPI GetRgnBox(HRGN handle, LPRECT rect) {
    Guard guard(lock());
    Region* region = regionFrom(handle);
    if (region == nullptr || rect == nullptr) {
        return fail();
    }
    *rect = winrect(region->area.boundingRect());
    return complexity(region->area);
}

BOOL WINAPI PtInRegion(HRGN handle, int x, int y) {
    Guard guard(lock());
    Region* region = regionFrom(handle);
    // An unknown handle simply reports the point as outside.
    return region != nullptr && region->area.contains(QPoint(x, y));
}

BOOL WINAPI RectInRegion(HRGN handle, const RECT* rect) {
    Guard guard(lock());
    Region* region = regionFrom(handle);
    if (region == nullptr || rect == nullptr) {
        return FALSE;
    }
    // The corners may come in either order, and an empty rectangle never counts as inside.
    QRect r = orderedQrect(*rect);
    return !r.isEmpty() && region->area.intersects(r);
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
    Guard guard(lock());
    Region* ra = regionFrom(a);
    Region* rb = regionFrom(b);
    if (ra == nullptr || rb == nullptr) {
        return ERROR;
    }
    return ra->area == rb->area;
}
