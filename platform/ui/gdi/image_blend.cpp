// Image-list blending of opaque pixels with a colour.
#include "ui/gdi/image_blend.h"

#include <commctrl.h>

namespace platform::gdi {
namespace {

// Each channel takes a quarter (or half) of the blend colour and the rest of the image, rounded to
// nearest with halves going up:  out = (image * (4 - q) + blend * q + 2) / 4.
uint32_t mix(uint32_t image, uint32_t blend, int quarters) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        uint32_t i = (image >> shift) & 0xFF;
        uint32_t b = (blend >> shift) & 0xFF;
        uint32_t q = static_cast<uint32_t>(quarters);
        out |= ((i * (4 - q) + b * q + 2) / 4) << shift;
    }
    return out;
}

} // namespace

Blend blendFor(UINT style, COLORREF foreground) {
    Blend blend;
    // Both bits together ask for the stronger blend.
    if (style & ILD_BLEND50) {
        blend.quarters = 2;
    } else if (style & ILD_BLEND25) {
        blend.quarters = 1;
    }
    if (foreground == CLR_NONE) {
        blend.destination = true;
    } else {
        COLORREF c = foreground == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : foreground;
        blend.color = rgbFromColorref(c);
    }
    return blend;
}

std::unique_ptr<Surface> blendedImage(const Surface& image, const Surface& mask, QPoint from,
                                      QSize size, const Blend& blend, const DeviceContext& dc,
                                      QPoint at) {
    auto out = std::make_unique<Surface>();
    if (!out->allocate(Layout{size.width(), size.height(), 32, true, 0, {0, 0, 0}})) {
        return nullptr;
    }
    const Surface* beneath = blend.destination ? dc.target : nullptr;
    const QPoint origin = at + dc.origin;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int sx = from.x() + x;
            const int sy = from.y() + y;
            if (mask.rawPixel(sx, sy) != 0) {
                continue; // stays black: the transparent OR keeps the background there
            }
            uint32_t with = blend.color;
            const int tx = origin.x() + x;
            const int ty = origin.y() + y;
            if (beneath != nullptr) {
                bool inside = tx >= 0 && ty >= 0 && tx < beneath->width() && ty < beneath->height();
                with = inside ? beneath->pixel(tx, ty) : image.pixel(sx, sy);
            }
            out->setPixel(x, y, mix(image.pixel(sx, sy), with, blend.quarters));
        }
    }
    return out;
}

} // namespace platform::gdi
