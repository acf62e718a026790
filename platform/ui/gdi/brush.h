// Brushes and pens. Pattern and hatch brushes keep their own copy of the tile, so the bitmap a
// pattern was made from may be deleted at once, as on Windows.
#pragma once

#include "ui/gdi/gdi_object.h"
#include "ui/gdi/surface.h"

#include <wingdi.h>

#include <memory>

namespace platform::gdi {

struct Brush : GdiObject {
    Brush() : GdiObject(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::unique_ptr<Surface> tile; // pattern (any depth) or hatch (1-bit, 1 = line)
};

struct Pen : GdiObject {
    Pen() : GdiObject(Kind::Pen) {}
    UINT style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

Brush* brushFrom(HGDIOBJ handle);
Pen* penFrom(HGDIOBJ handle);

} // namespace platform::gdi
