// DrawText: lines, word breaks, tabs, '&' prefixes, alignment and end ellipses, laid out with
// the DC's font and drawn through the same text path as TextOut.
#include "ui/gdi/raster.h"
#include "ui/gdi/region.h"
#include "ui/gdi/text.h"

#include <winbase.h>

#include <cstring>
#include <vector>

using namespace platform::gdi;

namespace {

// ellipsize appends these three characters after trimming; layoutLines counts on there being three
// of them when it checks whether the underlined character survived.
const QString kEllipsis = QStringLiteral("...");
// Tab stops fall every this many average character widths; DrawText multiplies it by the font's
// average width to get tabWidth.
constexpr int kTabChars = 8;

// One laid-out line ready to draw, with its '&' prefixes already removed.
struct Line {
    QString text;
    // -1 when the line has no underlined character.
    int underline = -1; // index into text of the prefixed character
};

// Bundles the font, the DrawText format flags and the tab step, so measuring and drawing expand
// tabs the same way.
struct Layouter {
    Font& font;
    UINT format;
    int tabWidth;

    // Measures s as it will be drawn. With DT_EXPANDTABS each tab advances to the next multiple of
    // tabWidth. Example: tabWidth 64 and "ab" 20 px wide, "ab\tc" reaches x = 64 and then adds the
    // width of "c".
    int width(const QString& s) const {
        if (!(format & DT_EXPANDTABS) || !s.contains('\t')) {
            return textWidth(font, s);
        }
        int x = 0;
        const QStringList parts = s.split('\t');
        for (int i = 0; i < parts.size(); ++i) {
            x += textWidth(font, parts[i]);
            if (i + 1 < parts.size()) {
                // The +1 always moves forward, so text ending exactly on a stop (x = 64) jumps to
                // 128 rather than staying.
                x = (x / tabWidth + 1) * tabWidth;
            }
        }
        return x;
    }
};

// Removes '&' prefixes: "&&" stands for '&', and the character after a single '&' is underlined.
Line stripPrefixes(const QString& text, UINT format) {
    // Example: "Save &As && Exit" yields "Save As & Exit" with underline 5, the index of 'A' in
    // the stripped text; a later single '&' replaces an earlier underline.
    Line line;
    if (format & DT_NOPREFIX) {
        line.text = text;
        return line;
    }
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&') {
                line.underline = static_cast<int>(line.text.size());
            }
        } else if (text[i] == '&') {
            // A lone '&' as the final character is dropped.
            continue;
        }
        line.text.append(text[i]);
    }
    return line;
}

// Splits at CR, LF or CRLF. With DT_SINGLELINE every break becomes a space instead, giving one
// paragraph.
std::vector<QString> paragraphs(const QString& text, UINT format) {
    if (format & DT_SINGLELINE) {
        QString flat = text;
        // CRLF is replaced first so it becomes one space rather than two.
        flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
        flat.replace('\n', ' ');
        flat.replace('\r', ' ');
        return {flat};
    }
    std::vector<QString> out;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == '\r' || c == '\n') {
            // Consecutive breaks push empty paragraphs: "a\n\nb" gives "a", "" and "b".
            out.push_back(current);
            current.clear();
            // CRLF counts as a single break; LF followed by CR counts as two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            current.append(c);
        }
    }
    // The last paragraph is pushed even when empty, so empty text yields one empty paragraph and a
    // trailing break yields a trailing empty line.
    out.push_back(current);
    return out;
}

// Greedy word wrap: a word wider than the rectangle stays whole on its own line.
std::vector<QString> wrap(const QString& paragraph, int maxWidth, const Layouter& lay) {
    // Each step takes one word together with its leading spaces. The word joins the current line
    // if the line is empty or the result still fits. Example: "aa bb" where only "aa" fits pushes
    // "aa", and " bb" starts the next line as "bb".
    std::vector<QString> lines;
    QString current;
    int i = 0;
    const int n = static_cast<int>(paragraph.size());
    while (i < n) {
        int start = i;
        while (i < n && paragraph[i] == ' ') {
            ++i;
        }
        while (i < n && paragraph[i] != ' ') {
            ++i;
        }
        QString word = paragraph.mid(start, i - start);
        QString candidate = current + word;
        if (current.isEmpty() || lay.width(candidate) <= maxWidth) {
            current = candidate;
        } else {
            lines.push_back(current);
            // A word made only of spaces starts the new line empty; other words lose their leading
            // spaces, so a wrapped line never begins with a space.
            current = word.trimmed().isEmpty() ? QString() : word;
            while (current.startsWith(' ')) {
                current.remove(0, 1);
            }
        }
    }
    // Only the last line has its trailing spaces trimmed, and a line of spaces keeps one.
    while (current.endsWith(' ') && current.size() > 1) {
        current.chop(1);
    }
    lines.push_back(current);
    return lines;
}

// Removes characters from the end until the remainder plus "..." fits. If nothing fits, the result
// is "..." alone, even when that is wider than maxWidth.
QString ellipsize(const QString& text, int maxWidth, const Layouter& lay) {
    if (lay.width(text) <= maxWidth) {
        return text;
    }
    QString cut = text;
    while (!cut.isEmpty() && lay.width(cut + kEllipsis) > maxWidth) {
        cut.chop(1);
    }
    return cut + kEllipsis;
}

// For each paragraph this strips prefixes and wraps only with DT_WORDBREAK and without
// DT_SINGLELINE. It then moves the underline onto whichever piece holds it and ellipsizes each
// line separately.
std::vector<Line> layoutLines(const QString& text, const RECT& rect, const Layouter& lay) {
    const int maxWidth = rect.right - rect.left;
    std::vector<Line> out;
    for (const QString& paragraph : paragraphs(text, lay.format)) {
        Line stripped = stripPrefixes(paragraph, lay.format);
        std::vector<QString> pieces;
        if ((lay.format & DT_WORDBREAK) && !(lay.format & DT_SINGLELINE)) {
            pieces = wrap(stripped.text, maxWidth, lay);
        } else {
            pieces.push_back(stripped.text);
        }
        int consumed = 0;
        for (QString& piece : pieces) {
            Line line;
            // wrap drops spaces, so pieces are searched for in the stripped paragraph starting
            // after the previous match. This keeps a repeated word from matching its earlier
            // occurrence.
            int at = static_cast<int>(stripped.text.indexOf(piece, consumed));
            // Turns the paragraph's underline index into an index within this piece; pieces that
            // do not contain it keep -1.
            if (at >= 0 && stripped.underline >= at && stripped.underline < at + piece.size()) {
                line.underline = stripped.underline - at;
            }
            if (at >= 0) {
                consumed = at + static_cast<int>(piece.size());
            }
            if (lay.format & DT_END_ELLIPSIS) {
                QString shown = ellipsize(piece, maxWidth, lay);
                // An underline at or past the first dot pointed at a character the ellipsis
                // replaced, so it is dropped.
                if (shown != piece && line.underline >= shown.size() - 3) {
                    line.underline = -1;
                }
                piece = shown;
            }
            line.text = piece;
            out.push_back(line);
        }
    }
    return out;
}

// In OPAQUE mode the line's cell is first filled with the background colour. The text is then
// drawn as one run, or with expanded tabs as one run per tab-separated part, at the same stops
// Layouter::width uses.
void drawLine(DeviceContext& dc, int x, int y, const Line& line, const Layouter& lay,
              const std::optional<QRect>& clip, int lineHeight) {
    int width = lay.width(line.text);
    if (dc.state.bkMode == OPAQUE && width > 0) {
        QRect cell(x, y, width, lineHeight);
        Pattern back = solidPattern(dc, dc.rgb(dc.state.bkColor));
        // Raster op 0xF0 copies the pattern, so the cell, intersected with the clip, is filled
        // with the solid background brush.
        rasterOp(dc, toTarget(dc, clip ? cell & *clip : cell), 0xF0, &back, nullptr, nullptr);
    }
    if (!(lay.format & DT_EXPANDTABS) || !line.text.contains('\t')) {
        drawTextRun(dc, x, y, line.text, clip, line.underline);
        return;
    }
    int pos = 0;
    int offset = 0;
    const QStringList parts = line.text.split('\t');
    for (int i = 0; i < parts.size(); ++i) {
        // offset counts the characters of earlier parts plus one per tab. underline - offset is
        // therefore the index within parts[i], and an out-of-range value means another part holds
        // it.
        int underline = line.underline - offset;
        drawTextRun(dc, x + pos, y, parts[i], clip,
                    underline >= 0 && underline < parts[i].size() ? underline : -1);
        pos += textWidth(lay.font, parts[i]);
        offset += static_cast<int>(parts[i].size()) + 1;
        if (i + 1 < parts.size()) {
            pos = (pos / lay.tabWidth + 1) * lay.tabWidth;
        }
    }
}

} // namespace

// Returns the text height, or 0 on bad arguments. With DT_CALCRECT it only widens or narrows rect
// to the widest line and total height, and draws nothing.
int WINAPI DrawText(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || rect == nullptr || (text == nullptr && length != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length means the text runs to its terminating NUL.
    QString s = fromAnsi(text, length < 0 ? -1 : length);
    if (!(format & DT_EXPANDTABS)) {
        s.replace('\t', ' '); // a tab is an ordinary character unless tabs are expanded
    }
    Font& font = currentFont(*dc);
    FontMetrics m = metricsOf(font);
    // tabWidth is at least 1, so the tab-stop division never divides by zero when the average
    // width is 0.
    Layouter lay{font, format, std::max(1, m.averageWidth * kTabChars)};
    int lineHeight = m.ascent + m.descent + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);

    std::vector<Line> lines = layoutLines(s, *rect, lay);
    int maxWidth = 0;
    for (const Line& line : lines) {
        maxWidth = std::max(maxWidth, lay.width(line.text));
    }
    int height = lineHeight * static_cast<int>(lines.size());
    // Empty text still yields one empty line, but the reported height and calculated rectangle are
    // 0.
    if (s.isEmpty()) {
        height = 0;
    }
    if (format & DT_CALCRECT) {
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + height;
        return height;
    }
    int y = rect->top;
    bool single = (format & DT_SINGLELINE) != 0;
    // Vertical centring and bottom alignment apply only to single-line text. Example: rect top 0,
    // bottom 40, lineHeight 16 gives y = 12.
    if (single && (format & DT_VCENTER)) {
        y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if (single && (format & DT_BOTTOM)) {
        y = rect->bottom - lineHeight;
    }
    std::optional<QRect> clip;
    if (!(format & DT_NOCLIP)) {
        clip = qrect(*rect);
    }
    int top = y;
    for (const Line& line : lines) {
        int width = lay.width(line.text);
        int x = rect->left;
        // DT_CENTER takes precedence over DT_RIGHT; a line wider than the rectangle gets an x left
        // of rect->left.
        if (format & DT_CENTER) {
            x = rect->left + (rect->right - rect->left - width) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - width;
        }
        drawLine(*dc, x, y, line, lay, clip, lineHeight);
        y += lineHeight;
    }
    // The offset of a moved single line is added to the returned height: y 12 with height 16
    // returns 28.
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) {
        return top - rect->top + height;
    }
    return height;
}
