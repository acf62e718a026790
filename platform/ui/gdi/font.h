// Logical fonts: the LOGFONT as given, and the Qt font that stands in for it. Face names the suite
// knows from Windows map to installed look-alikes; heights follow GDI (negative = character
// height, positive = cell height, zero = a default size). Text is drawn without anti-aliasing, so
// what lands in a bitmap is exactly the text colour.
#pragma once

#include "ui/gdi/gdi_object.h"

#include <wingdi.h>

#include <QFont>
#include <QFontMetrics>

#include <memory>
#include <string>

namespace platform::gdi {

struct Font : GdiObject {
    Font() : GdiObject(Kind::Font) {}
    LOGFONT logFont{};
    std::unique_ptr<QFont> qfont; // made on first use

    const QFont& resolved();
};

Font* fontFrom(HGDIOBJ handle);
Font* systemFont();

// The installed family standing in for a Windows face name.
std::string familyFor(const char* faceName, BYTE pitchAndFamily);

// Metrics of a font as GDI reports them.
struct FontMetrics {
    int ascent;
    int descent;
    int internalLeading;
    int externalLeading;
    int averageWidth;
    int maxWidth;
};
FontMetrics metricsOf(Font& font);
int textWidth(Font& font, const QString& text);

// The suite's 8-bit text as Qt draws and measures it (ui/text_codec.h).
QString fromAnsi(const char* text, int length);

} // namespace platform::gdi
