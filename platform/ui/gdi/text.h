// Text output shared by TextOut, ExtTextOut and DrawText: a run of text drawn in the DC's text
// colour with its top-left cell corner at (x, y), optionally clipped to a rectangle and with one
// character underlined (the '&' prefix of DrawText).
#pragma once

#include "ui/gdi/dc.h"

#include <QString>

#include <optional>

namespace platform::gdi {

Font& currentFont(DeviceContext& dc);

void drawTextRun(DeviceContext& dc, int x, int y, const QString& text,
                 const std::optional<QRect>& clip, int underlineIndex = -1,
                 const int* advances = nullptr);

} // namespace platform::gdi
