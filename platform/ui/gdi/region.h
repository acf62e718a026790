// Regions are QRegions in device units. Windows describes them as y-x banded rectangles: every
// band has one top and bottom, its rectangles are sorted by x and do not touch, and no two
// vertically adjacent bands have the same spans.
#pragma once

#include "ui/gdi/gdi_object.h"

#include <windef.h>

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <vector>

namespace platform::gdi {

struct Region : GdiObject {
    Region() : GdiObject(Kind::Region) {}
    QRegion area;
};

Region* regionFrom(HGDIOBJ handle);
HRGN publishRegion(const QRegion& area);

// Windows rectangle edges (right and bottom exclusive) to and from Qt rectangles.
inline QRect qrect(int left, int top, int right, int bottom) {
    // Corners, not sizes: a rectangle wider than an int holds is still the right rectangle.
    return right > left && bottom > top ? QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
                                        : QRect();
}
inline QRect qrect(const RECT& r) {
    return qrect(r.left, r.top, r.right, r.bottom);
}
// The same from two opposite corners in either order, as the drawing and region calls take them.
inline QRect orderedQrect(int x1, int y1, int x2, int y2) {
    return qrect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}
inline QRect orderedQrect(const RECT& r) {
    return orderedQrect(r.left, r.top, r.right, r.bottom);
}
inline RECT winrect(const QRect& r) {
    if (r.isEmpty()) {
        return RECT{0, 0, 0, 0};
    }
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

std::vector<QRect> bandedRects(const QRegion& area);
int complexity(const QRegion& area);

} // namespace platform::gdi
