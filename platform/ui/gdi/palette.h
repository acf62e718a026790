// Logical palettes. The display is true-colour, so realising one changes nothing; the entries
// only answer PALETTEINDEX colours and nearest-colour questions.
#pragma once

#include "ui/gdi/gdi_object.h"

#include <wingdi.h>

#include <vector>

namespace platform::gdi {

struct Palette : GdiObject {
    Palette() : GdiObject(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

Palette* paletteFrom(HGDIOBJ handle);
Palette* defaultPalette();

} // namespace platform::gdi
