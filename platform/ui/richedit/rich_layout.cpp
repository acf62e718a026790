// Breaking a rich edit's document into measured, wrapped and aligned lines.
#include "ui/richedit/rich_layout.h"

#include <algorithm>

namespace platform::ui::richedit {
namespace {

constexpr int kTabTwips = 720; // the default tab stops, every half inch

} // namespace

// The cache owns every font it made and deletes them all when destroyed, so references returned by
// get must not outlive it.
FontCache::~FontCache() {
    for (auto& entry : fonts_) DeleteObject(entry.second->font);
}

// The resolution is read once per process; 720 twips at 96 dpi give 48 pixels.
int FontCache::pixels(int twips) {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        int value = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return MulDiv(twips, dpi, 1440);
}

const FontMetrics& FontCache::get(HDC dc, const CharFormat& f) {
    // Colour, offset and protection are left out of the key, so formats that differ only in these
    // share one font.
    uint32_t look = f.effects & (kBold | kItalic | kUnderline | kStrikeOut);
    auto key = std::make_tuple(f.face, f.height, look, f.charSet);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return *it->second;
    auto m = std::make_unique<FontMetrics>();
    // A negative height asks for the character height in pixels, and it is never less than 1.
    m->font = CreateFont(-std::max(1, pixels(f.height)), 0, 0, 0, (look & kBold) ? FW_BOLD : FW_NORMAL,
                         (look & kItalic) != 0, (look & kUnderline) != 0, (look & kStrikeOut) != 0,
                         f.charSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         f.pitchAndFamily, f.face.c_str());
    HGDIOBJ old = SelectObject(dc, m->font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // Zero metrics fall back to fixed values, so no line ends up with no height.
    m->ascent = tm.tmAscent > 0 ? tm.tmAscent : 10;
    m->descent = tm.tmDescent > 0 ? tm.tmDescent : 3;
    // All 256 byte widths are measured once per font; bytes below 0x20 get width 0.
    for (int c = 0; c < 256; ++c) {
        char one = static_cast<char>(c);
        SIZE size{};
        if (c >= 0x20) GetTextExtentPoint32(dc, &one, 1, &size);
        m->widths[static_cast<size_t>(c)] = size.cx;
    }
    SelectObject(dc, old);
    return *fonts_.emplace(key, std::move(m)).first->second;
}

namespace {

struct Measurer {
    HDC dc;
    const RichDocument& doc;
    FontCache& fonts;

    const FontMetrics& metrics(int index) { return fonts.get(dc, doc.formatAt(index)); }

    // The pixels the character at `index` takes when it starts at x. A tab runs to the next stop:
    // with 48-pixel stops and x = 50, it advances (1+1)*48-50 = 46.
    int advance(int index, int x) {
        char c = doc.text()[static_cast<size_t>(index)];
        if (c == '\t') {
            int tab = std::max(1, FontCache::pixels(kTabTwips));
            return (x / tab + 1) * tab - x;
        }
        return metrics(index).widths[static_cast<unsigned char>(c)];
    }

    // Height and ascent of a line over [start, end); an empty line takes the format there.
    void size(LayoutLine& line) {
        int ascent = 0;
        int descent = 0;
        int from = line.start;
        // An empty line still measures one position, so it takes its height from the format there,
        // even at the document's end.
        int to = std::max(line.end, line.start + 1);
        for (int i = from; i < to; ++i) {
            if (i >= doc.length() && i > from) break;
            const CharFormat& f = doc.formatAt(i);
            const FontMetrics& m = fonts.get(dc, f);
            int raise = FontCache::pixels(f.offset);
            // A raised run adds to the ascent, and a lowered run adds to the descent.
            ascent = std::max(ascent, m.ascent + std::max(0, raise));
            descent = std::max(descent, m.descent + std::max(0, -raise));
        }
        line.ascent = ascent;
        line.height = std::max(1, ascent + descent);
    }
};

// The line's used width decides `left`: a centred line gets half the slack, and a line wider than
// the area stays at the margin.
void place(LayoutLine& line, Alignment align, int margin, int width) {
    int used = line.x.back();
    line.left = margin;
    if (align == Alignment::Center) line.left = margin + std::max(0, (width - used) / 2);
    if (align == Alignment::Right) line.left = margin + std::max(0, width - used);
}

} // namespace

std::vector<LayoutLine> layoutDocument(HDC dc, const RichDocument& doc, FontCache& fonts, int margin,
                                       int width, bool wrap) {
    std::vector<LayoutLine> lines;
    Measurer m{dc, doc, fonts};
    const std::string& text = doc.text();
    int top = 0;
    int start = 0;
    for (int p = 0; p < doc.paragraphCount(); ++p) {
        size_t brk = text.find("\r\n", static_cast<size_t>(start));
        int end = brk == std::string::npos ? doc.length() : static_cast<int>(brk);
        // The position after the "\r\n"; the last paragraph, having no break, ends at the
        // document's end.
        int afterBreak = end < doc.length() ? end + 2 : end;
        int pos = start;
        // A do-while, so an empty paragraph still gets one line with no characters.
        do {
            LayoutLine line;
            line.start = pos;
            line.x.push_back(0);
            int x = 0;
            int lastSpace = -1;
            int i = pos;
            for (; i < end; ++i) {
                int w = m.advance(i, x);
                // The break comes before a character that would overflow, but never before the
                // first one, so every line takes at least one character.
                if (wrap && i > pos && x + w > width) break;
                x += w;
                line.x.push_back(x);
                if (text[static_cast<size_t>(i)] == ' ') lastSpace = i;
            }
            // When the line stopped inside the paragraph and a space fitted, the line ends after
            // that space; otherwise it breaks mid-word at the overflow.
            if (i < end && lastSpace >= pos) {
                i = lastSpace + 1; // break after the last space that fits
                line.x.resize(static_cast<size_t>(i - pos) + 1);
            }
            line.end = i;
            // The next line begins at the wrap point, or just after the paragraph break.
            line.next = i < end ? i : afterBreak;
            line.top = top;
            m.size(line);
            place(line, doc.alignment(p), margin, width);
            top += line.height;
            lines.push_back(std::move(line));
            pos = i;
        } while (pos < end);
        start = afterBreak;
    }
    return lines;
}

// Searches backwards for the last line starting at or before `index`, so a position at a wrap goes
// to the line it begins; with no lines, it returns 0.
int lineOfIndex(const std::vector<LayoutLine>& lines, int index) {
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].start <= index) return static_cast<int>(i);
    return 0;
}

} // namespace platform::ui::richedit
