// Device contexts. A DC draws on a Surface: the bitmap selected into a memory DC, or any other
// surface a creator hands it.
//
// Seam for window DCs: a window's DC is made with newTargetDc(), given the window's backing
// surface (a Surface attached to the window's QImage, with setOpaqueAlpha(true)), an `origin`
// placing the DC's (0,0) inside that surface, and a `visible` region (DC coordinates) that limits
// drawing to the window's visible, updatable part. The application's clip (SelectClipRgn and
// friends) is kept apart from `visible` and intersected with it on use, as GDI does.
#pragma once

#include "ui/gdi/bitmap.h"
#include "ui/gdi/brush.h"
#include "ui/gdi/font.h"
#include "ui/gdi/handle_memory.h"
#include "ui/gdi/palette.h"
#include "ui/gdi/surface.h"

#include <wingdi.h>

#include <QPoint>
#include <QRegion>

#include <optional>
#include <vector>

namespace platform::gdi {

struct DcState {
    Bitmap* bitmap = nullptr;
    Brush* brush = nullptr;
    Pen* pen = nullptr;
    Font* font = nullptr;
    Palette* palette = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT brushOrigin{0, 0};
    POINT position{0, 0};
    std::optional<QRegion> clip; // DC coordinates; none = no application clip
};

struct DeviceContext : HandleMemory {
    DcState state;
    std::vector<DcState> saved;
    bool memory = true; // memory DCs draw on their selected bitmap
    Surface* target = nullptr;
    QPoint origin; // DC (0,0) within the target
    std::optional<QRegion> visible;

    // Clip in target coordinates: target bounds, visible region and application clip.
    QRegion surfaceClip() const;
    uint32_t rgb(COLORREF color) const; // resolves PALETTEINDEX and PALETTERGB
    bool monochrome() const { return target != nullptr && target->monochrome(); }
};

// Both return a new handle; deleting it is DeleteDC's job.
HDC newMemoryDc();
HDC newTargetDc(Surface* target, QPoint origin, std::optional<QRegion> visible);
DeviceContext* dcFrom(HDC hdc);
bool isDc(HDC hdc);

} // namespace platform::gdi
