// What the rich edit shows: its layout, painting with every run in its own font and colour, the
// selection and caret, hit tests between points and positions, and vertical scrolling by lines.
#include "ui/richedit/rich_edit.h"

#include <algorithm>

namespace platform::ui::richedit {

// The client rectangle shrinks by kMargin on each side, and a tiny window gives zero width or
// height rather than a negative one.
RECT textArea(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    InflateRect(&r, -kMargin, -kMargin);
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Rebuilds the lines only when layoutValid is false and otherwise returns the cached ones; any
// change to text or format must clear the flag first, as invalidateLayout does.
const std::vector<LayoutLine>& layout(HWND hwnd, RichEditState& s) {
    if (s.layoutValid) return s.lines;
    RECT area = textArea(hwnd);
    HDC dc = GetDC(hwnd);
    // Lines wrap only in a multi-line control without noWrap; otherwise each paragraph is a single
    // line.
    bool wrap = multiLine(hwnd) && !s.noWrap;
    // The width is at least 1, so wrapping always has a positive width.
    s.lines = layoutDocument(dc, s.doc, *s.fonts, area.left, std::max<int>(1, area.right - area.left), wrap);
    ReleaseDC(hwnd, dc);
    s.layoutValid = true;
    // Keeps firstLine inside the new set of lines after the document shrinks.
    s.firstLine = std::clamp(s.firstLine, 0, static_cast<int>(s.lines.size()) - 1);
    return s.lines;
}

void invalidateLayout(HWND hwnd, RichEditState& s) {
    s.layoutValid = false;
    InvalidateRect(hwnd, nullptr, TRUE);
}

namespace {

// The document y of the first visible line; a line's top minus this value gives its y within the
// text area.
int scrollTop(RichEditState& s) {
    return s.lines.empty() ? 0 : s.lines[static_cast<size_t>(s.firstLine)].top;
}

// Counts the lines from firstLine that fit wholly in the text area, so a partly shown last line is
// not counted. The result is at least 1, so a page scroll always moves.
int visibleLines(HWND hwnd, RichEditState& s) {
    const auto& lines = layout(hwnd, s);
    RECT area = textArea(hwnd);
    int height = area.bottom - area.top;
    int top = scrollTop(s);
    int count = 0;
    for (size_t i = static_cast<size_t>(s.firstLine); i < lines.size(); ++i) {
        if (lines[i].top + lines[i].height - top > height) break;
        ++count;
    }
    return std::max(1, count);
}

COLORREF backgroundOf(const RichEditState& s) {
    return s.background ? *s.background : GetSysColor(COLOR_WINDOW);
}

// In a disabled control all text is drawn gray; otherwise auto colour uses the system window-text
// colour.
COLORREF colorOf(HWND hwnd, const CharFormat& f) {
    if (!IsWindowEnabled(hwnd)) return GetSysColor(COLOR_GRAYTEXT);
    return (f.effects & kAutoColor) ? GetSysColor(COLOR_WINDOWTEXT) : f.color;
}

// Draws the characters [from, to) of one line, split where the format changes or a tab stands.
void drawPieces(HWND hwnd, HDC dc, RichEditState& s, const LayoutLine& line, int y, int from, int to,
                bool selected) {
    const std::string& text = s.doc.text();
    // Each pass draws the longest stretch with one format id and no tab.
    for (int i = from; i < to;) {
        int id = s.doc.formatIdAt(i);
        int j = i;
        while (j < to && s.doc.formatIdAt(j) == id && text[static_cast<size_t>(j)] != '\t') ++j;
        if (j == i) { // a tab: nothing to draw
            ++i;
            continue;
        }
        const CharFormat& f = s.doc.format(id);
        const FontMetrics& m = s.fonts->get(dc, f);
        SelectObject(dc, m.font);
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : colorOf(hwnd, f));
        int x = line.left + line.x[static_cast<size_t>(i - line.start)];
        // A positive offset raises the run; 120 twips at 96 dpi is 8 pixels up. TextOut places the
        // top of the text, so the font's ascent is subtracted.
        int baseline = y + line.ascent - FontCache::pixels(f.offset);
        TextOut(dc, x, baseline - m.ascent, text.data() + i, j - i);
        i = j;
    }
}

} // namespace

// Fills the background, then draws each visible line from firstLine: its text, then any selected
// part over the highlight, then the caret.
void paint(HWND hwnd, RichEditState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    controls::fillSolid(dc, client, backgroundOf(s));
    const auto& lines = layout(hwnd, s);
    RECT area = textArea(hwnd);
    // The default GUI font is selected only to save the DC's own font for restoring at the end.
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // Clipping to the text area keeps wide lines and the cut-off bottom line out of the margin.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // hideSelection overrides the rest; otherwise the selection shows while focused, or with
    // ES_NOHIDESEL or ECO_NOHIDESEL.
    bool showSelection = !s.hideSelection && (s.focused || (styleOf(hwnd) & ES_NOHIDESEL) ||
                                              (s.options & ECO_NOHIDESEL));
    int top = scrollTop(s);
    for (size_t row = static_cast<size_t>(s.firstLine); row < lines.size(); ++row) {
        const LayoutLine& line = lines[row];
        int y = area.top + line.top - top;
        if (y >= area.bottom) break;
        // Clamping the selection to the line gives its selected columns; a < b only when the line
        // holds part of the selection.
        int a = std::clamp(selStart(s), line.start, line.end);
        int b = std::clamp(selEnd(s), line.start, line.end);
        bool hasSelection = showSelection && a < b;
        drawPieces(hwnd, dc, s, line, y, line.start, line.end, false);
        // The selected part is drawn twice: first normally, then over the highlight in the
        // highlight-text colour.
        if (hasSelection) {
            RECT sel{line.left + line.x[static_cast<size_t>(a - line.start)], y,
                     line.left + line.x[static_cast<size_t>(b - line.start)], y + line.height};
            controls::fillSolid(dc, sel, GetSysColor(COLOR_HIGHLIGHT));
            drawPieces(hwnd, dc, s, line, y, a, b, true);
        }
        int caretLine = lineOfIndex(lines, s.caret);
        // The caret is a one-pixel bar, drawn only with an empty selection and in the typing
        // format's colour.
        if (s.focused && s.anchor == s.caret && static_cast<int>(row) == caretLine) {
            int cx = line.left + line.x[static_cast<size_t>(std::clamp(s.caret, line.start, line.end) - line.start)];
            RECT caret{cx, y, cx + 1, y + line.height};
            controls::fillSolid(dc, caret, colorOf(hwnd, insertionFormat(s)));
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// The row is the last line whose top lies at or above the point. Within it, the result is the
// first character whose right edge, or midpoint when `nearest`, lies right of x. For a character
// spanning 10..20 with x = 16, nearest gives the next position and the other mode gives this one.
int positionFromPoint(HWND hwnd, RichEditState& s, int x, int y, bool nearest) {
    const auto& lines = layout(hwnd, s);
    RECT area = textArea(hwnd);
    int docY = y - area.top + scrollTop(s);
    size_t row = 0;
    while (row + 1 < lines.size() && docY >= lines[row + 1].top) ++row;
    const LayoutLine& line = lines[row];
    int count = line.end - line.start;
    for (int i = 0; i < count; ++i) {
        int left = line.left + line.x[static_cast<size_t>(i)];
        int right = line.left + line.x[static_cast<size_t>(i) + 1];
        int edge = nearest ? (left + right) / 2 : right;
        if (x < edge) return line.start + i;
    }
    return line.end;
}

// Gives the top-left of the character cell, in client coordinates.
POINT pointFromPosition(HWND hwnd, RichEditState& s, int index) {
    const auto& lines = layout(hwnd, s);
    RECT area = textArea(hwnd);
    const LayoutLine& line = lines[static_cast<size_t>(lineOfIndex(lines, index))];
    int column = std::clamp(index, line.start, line.end) - line.start;
    return POINT{line.left + line.x[static_cast<size_t>(column)], area.top + line.top - scrollTop(s)};
}

void updateScrollBar(HWND hwnd, RichEditState& s) {
    if (!s.scrollBar) return;
    const auto& lines = layout(hwnd, s);
    controls::setLineScrollBar(hwnd, static_cast<int>(lines.size()), visibleLines(hwnd, s),
                               s.firstLine);
}

void scrollToCaret(HWND hwnd, RichEditState& s) {
    if (!multiLine(hwnd)) return;
    const auto& lines = layout(hwnd, s);
    int line = lineOfIndex(lines, s.caret);
    if (line < s.firstLine) s.firstLine = line;
    while (line >= s.firstLine + visibleLines(hwnd, s) && s.firstLine < line) ++s.firstLine;
    updateScrollBar(hwnd, s);
}

LRESULT lineScroll(HWND hwnd, RichEditState& s, int count) {
    if (!multiLine(hwnd)) return FALSE;
    int total = static_cast<int>(layout(hwnd, s).size());
    // Clamped to the range from 0 to the last line, so scrolling past the end leaves the last line
    // at the top.
    s.firstLine = std::clamp(s.firstLine + count, 0, std::max(0, total - 1));
    updateScrollBar(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT scrollMessage(HWND hwnd, RichEditState& s, WORD code) {
    int rows = visibleLines(hwnd, s);
    switch (code) {
    case SB_LINEUP: return lineScroll(hwnd, s, -1);
    case SB_LINEDOWN: return lineScroll(hwnd, s, 1);
    case SB_PAGEUP: return lineScroll(hwnd, s, -rows);
    case SB_PAGEDOWN: return lineScroll(hwnd, s, rows);
    case SB_TOP: return lineScroll(hwnd, s, -s.firstLine);
    // 1 << 20 is a count large enough that the clamp lands on the last line.
    case SB_BOTTOM: return lineScroll(hwnd, s, 1 << 20);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // Reads the thumb's track position and moves by its distance from firstLine.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, SB_VERT, &si);
        return lineScroll(hwnd, s, si.nTrackPos - s.firstLine);
    }
    default: return 0;
    }
}

} // namespace platform::ui::richedit
