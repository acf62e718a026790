// Icons and cursors: a colour image (32-bit xRGB) and a monochrome mask of the same size. They are
// drawn as Windows draws them: the mask ANDed onto the destination, then the image XORed, so
// masked pixels keep the background and opaque pixels take the image. Images with an alpha channel
// get their mask from it when they are made.
#pragma once

#include "ui/gdi/handle_memory.h"
#include "ui/gdi/surface.h"

#include <windef.h>

namespace platform::gdi {

struct Icon : HandleMemory {
    bool isIcon = true;
    int hotX = 0;
    int hotY = 0;
    Surface color;
    Surface mask; // 1 = transparent

    int width() const { return mask.width(); }
    int height() const { return mask.height(); }
};

// Makes an icon with zeroed image and an all-transparent mask; null when the size is unusable.
Icon* newIcon(int width, int height);
HICON publishIcon(Icon* icon);
Icon* iconFrom(HICON handle);

// A resampled copy (nearest neighbour), or a plain copy when the size matches.
Icon* resizedIcon(const Icon& icon, int width, int height);

} // namespace platform::gdi
