// Lays a rich edit's document out in lines: each character measured in its own font, paragraphs
// wrapped at spaces to the width, lines as tall as their tallest font, aligned as their paragraph
// says. Fonts are made once per distinct look and kept.
#pragma once

#include "ui/richedit/rich_document.h"

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace platform::ui::richedit {

struct FontMetrics {
    HFONT font = nullptr;
    int ascent = 0;
    int descent = 0;
    std::array<int, 256> widths{};
};

class FontCache {
public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache();
    // The font and measures for a format, made on `dc` when first asked for.
    const FontMetrics& get(HDC dc, const CharFormat& format);
    static int pixels(int twips); // at the screen's resolution

private:
    std::map<std::tuple<std::string, int, uint32_t, uint8_t>, std::unique_ptr<FontMetrics>> fonts_;
};

struct LayoutLine {
    int start = 0; // first character
    int end = 0;   // after the last character shown (a paragraph's "\r\n" is not shown)
    int next = 0;  // first character of the next line
    int top = 0;
    int height = 0;
    int ascent = 0;
    int left = 0;        // where the line starts, after alignment
    std::vector<int> x;  // x[i]: left edge of character start + i, from `left`; one more at the end
};

// `width` is the text area's width; `margin` its left edge.
std::vector<LayoutLine> layoutDocument(HDC dc, const RichDocument& doc, FontCache& fonts, int margin,
                                       int width, bool wrap);

// The line holding position `index` (a position at a wrap belongs to the line it starts).
int lineOfIndex(const std::vector<LayoutLine>& lines, int index);

} // namespace platform::ui::richedit
