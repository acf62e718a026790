// The blended look of selected and focused image-list images (ILD_BLEND25, ILD_BLEND50): each
// pixel the mask leaves opaque is mixed with a blend colour, or with the destination pixel it
// covers when the caller gives CLR_NONE.
#pragma once

#include "ui/gdi/dc.h"

#include <QPoint>
#include <QSize>

#include <memory>

namespace platform::gdi {

struct Blend {
    int quarters = 0;         // share of the blend colour: 0 (none), 1 or 2
    bool destination = false; // mix with the pixels beneath instead of a colour
    uint32_t color = 0;       // xRGB
};

// What a drawing style and a foreground colour (CLR_DEFAULT, CLR_NONE or a colour) ask for.
Blend blendFor(UINT style, COLORREF foreground);

// A 32-bit copy of the `size` pixels of `image` starting at `from`, blended where `mask` (a
// monochrome surface laid out like `image`, 1 = transparent) is 0 and black where it is 1.
// `at` places the copy's top-left pixel in the DC's logical coordinates, for destination blends.
std::unique_ptr<Surface> blendedImage(const Surface& image, const Surface& mask, QPoint from,
                                      QSize size, const Blend& blend, const DeviceContext& dc,
                                      QPoint at);

} // namespace platform::gdi
