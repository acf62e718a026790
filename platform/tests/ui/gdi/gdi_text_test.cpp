// Fonts and text: metrics from the LOGFONT, extents, TextOut backgrounds and DrawText's layout
// flags.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Fonts and text: heights in pixels and cells, styles, pitch of the stand-in faces, text extents,
// TextOut/ExtTextOut backgrounds and alignment, and DrawText's layout flags measured against
// GetTextExtentPoint32 and against where the ink lands.
namespace rules {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A white canvas with a font selected, black text, transparent mode.
struct TextCanvas : Canvas {
    HFONT font;
    HGDIOBJ oldFont;

    TextCanvas(int w, int h, const char* face = "Arial", int fontHeight = -16) : Canvas(w, h) {
        font = CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                          face);
        oldFont = SelectObject(dc, font);
        SetTextColor(dc, kBlack);
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextCanvas() {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    void clear() { PatBlt(dc, 0, 0, width, height, WHITENESS); }
    bool inked(int x, int y) const { return pixel(x, y) != kWhite; }
    // The bounding box of every non-white pixel; empty when nothing is drawn.
    RECT ink() const { return Canvas::ink(kWhite); }
    std::vector<DWORD> pixels() const { return std::vector<DWORD>(bits, bits + width * height); }
    SIZE extent(const std::string& text) const {
        SIZE s = {-1, -1};
        GetTextExtentPoint32(dc, text.c_str(), (int)text.size(), &s);
        return s;
    }
    TEXTMETRIC metrics() const {
        TEXTMETRIC tm = {};
        GetTextMetrics(dc, &tm);
        return tm;
    }
    // The rectangle DrawText computes for `text` from a rectangle `width` wide at (left, top).
    RECT calc(const std::string& text, UINT format, LONG left = 10, LONG top = 5,
              LONG boxWidth = 0) const {
        RECT r = {left, top, left + boxWidth, top};
        int height = DrawText(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
        EXPECT_EQ(height, r.bottom - r.top);
        return r;
    }
};

// ---- Fonts -------------------------------------------------------------------------------------

TEST(ApiGdiText, NegativeHeightsAreCharacterHeightsAndPositiveOnesCellHeights) {
    for (int size : {12, 16, 24}) {
        SCOPED_TRACE(size);
        TextCanvas character(10, 10, "Arial", -size);
        TEXTMETRIC tm = character.metrics();
        EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, size, 1);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        TextCanvas cell(10, 10, "Arial", size);
        EXPECT_NEAR(cell.metrics().tmHeight, size, 1);
        EXPECT_LT(cell.metrics().tmHeight, tm.tmHeight);
    }
}

TEST(ApiGdiText, StylesShowInTheMetricsAndTheLogicalFont) {
    HFONT font = CreateFont(-14, 0, 0, 0, FW_BOLD, TRUE, TRUE, TRUE, ANSI_CHARSET, 0, 0, 0, 0,
                            "Times New Roman");
    ASSERT_NE(font, nullptr);
    LOGFONT lf = {};
    ASSERT_EQ(GetObject(font, sizeof lf, &lf), (int)sizeof lf);
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    TextCanvas canvas(10, 10);
    SelectObject(canvas.dc, font);
    TEXTMETRIC tm = canvas.metrics();
    EXPECT_GE(tm.tmWeight, FW_SEMIBOLD);
    EXPECT_TRUE(tm.tmItalic);
    EXPECT_TRUE(tm.tmUnderlined);
    EXPECT_TRUE(tm.tmStruckOut);
    SelectObject(canvas.dc, canvas.font);
    DeleteObject(font);

    LOGFONT plain = {};
    plain.lfHeight = -14;
    std::strcpy(plain.lfFaceName, "Arial");
    HFONT indirect = CreateFontIndirect(&plain);
    SelectObject(canvas.dc, indirect);
    tm = canvas.metrics();
    EXPECT_LT(tm.tmWeight, FW_SEMIBOLD);
    EXPECT_FALSE(tm.tmItalic);
    EXPECT_FALSE(tm.tmUnderlined);
    SelectObject(canvas.dc, canvas.font);
    DeleteObject(indirect);
}

// Draws `text` at (10, 10) with a font of the given style and reports the canvas.
struct StyledDrawing {
    int inkedPixels = 0;
    int longestRow = 0; // the longest unbroken run of ink in any row
    RECT ink = {};
    LONG extent = 0;
};

StyledDrawing drawStyled(const char* text, int weight, bool underline, bool strikeOut) {
    TextCanvas canvas(200, 60);
    HFONT font = CreateFont(-20, 0, 0, 0, weight, FALSE, underline, strikeOut, ANSI_CHARSET, 0, 0,
                            NONANTIALIASED_QUALITY, 0, "Arial");
    SelectObject(canvas.dc, font);
    TextOut(canvas.dc, 10, 10, text, (int)std::strlen(text));
    StyledDrawing d;
    d.ink = canvas.ink();
    d.extent = canvas.extent(text).cx;
    for (int y = 0; y < 60; ++y) {
        int run = 0;
        for (int x = 0; x < 200; ++x) {
            bool inked = canvas.inked(x, y);
            d.inkedPixels += inked;
            run = inked ? run + 1 : 0;
            d.longestRow = std::max(d.longestRow, run);
        }
    }
    SelectObject(canvas.dc, canvas.font);
    DeleteObject(font);
    return d;
}

TEST(ApiGdiText, UnderlineStrikeOutAndBoldShowInTheInk) {
    const char* text = "nununu";
    StyledDrawing plain = drawStyled(text, FW_NORMAL, false, false);
    StyledDrawing underline = drawStyled(text, FW_NORMAL, true, false);
    StyledDrawing strike = drawStyled(text, FW_NORMAL, false, true);
    StyledDrawing bold = drawStyled(text, FW_BOLD, false, false);
    // Lines run most of the text's width, where the letters alone never join up.
    EXPECT_LT(plain.longestRow, plain.extent / 2);
    EXPECT_GE(underline.longestRow, underline.extent * 8 / 10);
    EXPECT_GE(strike.longestRow, strike.extent * 8 / 10);
    // The underline lies below the letters, the strike-out across them.
    EXPECT_GT(underline.ink.bottom, plain.ink.bottom);
    EXPECT_EQ(strike.ink.bottom, plain.ink.bottom);
    EXPECT_GT(bold.inkedPixels, plain.inkedPixels * 11 / 10);
    EXPECT_GE(bold.extent, plain.extent);
}

TEST(ApiGdiText, StandInFacesKeepTheirPitch) {
    struct Case {
        const char* face;
        bool fixed;
    };
    const Case cases[] = {{"Courier", true}, {"Courier New", true},      {"Fixedsys", true},
                          {"Arial", false},  {"Times New Roman", false}, {"MS Sans Serif", false},
                          {"Times", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        TextCanvas canvas(10, 10, c.face, -13);
        char face[LF_FACESIZE] = {};
        EXPECT_GT(GetTextFace(canvas.dc, sizeof face, face), 0);
        EXPECT_NE(face[0], 0);
        SIZE narrow = canvas.extent("iiiii"), wide = canvas.extent("WWWWW");
        EXPECT_GT(narrow.cx, 0);
        if (c.fixed) {
            EXPECT_EQ(narrow.cx, wide.cx);
            EXPECT_EQ(canvas.metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
        } else {
            EXPECT_LT(narrow.cx, wide.cx);
            EXPECT_NE(canvas.metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
        }
    }
}

TEST(ApiGdiText, StockFontsHaveTheirPitchAndASensibleSize) {
    struct Case {
        const char* name;
        int stock;
        bool fixed;
    };
    const Case cases[] = {
        {"ANSI_FIXED_FONT", ANSI_FIXED_FONT, true},
        {"OEM_FIXED_FONT", OEM_FIXED_FONT, true},
        {"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT, true},
        {"ANSI_VAR_FONT", ANSI_VAR_FONT, false},
        {"SYSTEM_FONT", SYSTEM_FONT, false},
        {"DEFAULT_GUI_FONT", DEFAULT_GUI_FONT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextCanvas canvas(10, 10);
        SelectObject(canvas.dc, GetStockObject(c.stock));
        TEXTMETRIC tm = canvas.metrics();
        EXPECT_GE(tm.tmHeight, 8);
        EXPECT_LE(tm.tmHeight, 30);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        SIZE narrow = canvas.extent("iiii"), wide = canvas.extent("MMMM");
        if (c.fixed) {
            EXPECT_EQ(narrow.cx, wide.cx);
        } else {
            EXPECT_LT(narrow.cx, wide.cx);
        }
        LOGFONT lf = {};
        EXPECT_EQ(GetObject(GetStockObject(c.stock), sizeof lf, &lf), (int)sizeof lf);
        SelectObject(canvas.dc, canvas.font);
    }
}

TEST(ApiGdiText, ZeroHeightGivesTheDefaultSize) {
    TextCanvas canvas(10, 10, "Arial", 0);
    TEXTMETRIC tm = canvas.metrics();
    EXPECT_GE(tm.tmHeight, 10);
    EXPECT_LE(tm.tmHeight, 24);
}

TEST(ApiGdiText, ExtentsGrowWithTheTextAndHaveTheLineHeight) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    SIZE empty = canvas.extent("");
    EXPECT_EQ(empty.cx, 0);
    SIZE a = canvas.extent("Hello"), b = canvas.extent("Hello, world");
    EXPECT_EQ(a.cy, tm.tmHeight);
    EXPECT_EQ(b.cy, tm.tmHeight);
    EXPECT_GT(a.cx, 0);
    EXPECT_GT(b.cx, a.cx);
    // The length counts: only the first five characters are measured.
    SIZE counted = {};
    GetTextExtentPoint32(canvas.dc, "Hello, world", 5, &counted);
    EXPECT_EQ(counted.cx, a.cx);
    // A bigger font measures wider.
    TextCanvas big(10, 10, "Arial", -32);
    EXPECT_GT(big.extent("Hello").cx, a.cx);
}

TEST(ApiGdiText, WindowsLatinBytesDrawTheirOwnGlyphs) {
    // Bytes 0x80-0x9F carry the euro, quotes, dashes and the like; each draws something of its
    // own (not a box or a question mark), measured as wide as it draws.
    TextCanvas canvas(60, 40, "Arial", -20);
    struct Case {
        const char* name;
        char byte;
    };
    const Case cases[] = {{"euro", '\x80'},        {"ellipsis", '\x85'}, {"left quote", '\x93'},
                          {"right quote", '\x94'}, {"en dash", '\x96'},  {"trade mark", '\x99'},
                          {"e acute", '\xE9'}};
    auto inkOf = [&](const std::string& text) {
        canvas.clear();
        TextOut(canvas.dc, 5, 5, text.c_str(), (int)text.size());
        return canvas.pixels();
    };
    const std::vector<DWORD> question = inkOf("?");
    std::vector<std::vector<DWORD>> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text(1, c.byte);
        EXPECT_GT(canvas.extent(text).cx, 0);
        std::vector<DWORD> ink = inkOf(text);
        RECT box = canvas.ink();
        EXPECT_LT(box.left, box.right) << "nothing drawn";
        EXPECT_FALSE(ink == question);
        for (const std::vector<DWORD>& other : seen)
            EXPECT_FALSE(ink == other);
        seen.push_back(ink);
        RECT r = canvas.calc(text, DT_SINGLELINE | DT_NOPREFIX, 0, 0, 1);
        EXPECT_EQ(r.right, canvas.extent(text).cx);
    }
}

TEST(ApiGdiText, ExtentsAddUpCharacterByCharacter) {
    // GDI advances each character by its own whole-pixel width: no kerning, no ligatures, no
    // fractions carried between characters, so a string measures the sum of its characters.
    for (const char* face : {"Arial", "Times New Roman", "MS Sans Serif"}) {
        SCOPED_TRACE(face);
        TextCanvas canvas(10, 10, face, -13);
        for (const char* text :
             {"AVAVAV", "To Ty", "office fifty", "Wave.", "iiilll111", "LT-Yo"}) {
            SCOPED_TRACE(text);
            LONG sum = 0;
            for (const char* c = text; *c; ++c)
                sum += canvas.extent(std::string(1, *c)).cx;
            EXPECT_EQ(canvas.extent(text).cx, sum);
        }
    }
}

// ---- TextOut and ExtTextOut --------------------------------------------------------------------

TEST(ApiGdiText, TextOutInksInsideItsExtentInTheTextColour) {
    TextCanvas canvas(200, 40);
    SetTextColor(canvas.dc, RGB(200, 0, 0));
    EXPECT_TRUE(TextOut(canvas.dc, 10, 8, "Hxl", 3));
    SIZE size = canvas.extent("Hxl");
    RECT ink = canvas.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 8);
    EXPECT_LE(ink.right, 10 + size.cx + 1);
    EXPECT_LE(ink.bottom, 8 + size.cy);
    // Somewhere the stroke of the H is solid text colour.
    bool solid = false;
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x)
            solid = solid || canvas.pixel(x, y) == RGB(200, 0, 0);
    EXPECT_TRUE(solid);
}

TEST(ApiGdiText, OpaqueModeFillsTheTextCellWithTheBackgroundColour) {
    TextCanvas canvas(100, 40);
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 0, 200));
    TextOut(canvas.dc, 5, 6, "   ", 3);
    SIZE size = canvas.extent("   ");
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            bool cell = x >= 5 && x < 5 + size.cx && y >= 6 && y < 6 + size.cy;
            ASSERT_EQ(canvas.pixel(x, y), cell ? RGB(0, 0, 200) : kWhite) << x << "," << y;
        }
}

TEST(ApiGdiText, ExtTextOutOpaqueFillsItsRectangleAndClippedStaysInside) {
    TextCanvas canvas(100, 40);
    SetBkColor(canvas.dc, RGB(0, 200, 0));
    RECT box = {2, 3, 30, 20};
    EXPECT_TRUE(ExtTextOut(canvas.dc, 4, 4, ETO_OPAQUE, &box, "", 0, nullptr));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            bool in = x >= 2 && x < 30 && y >= 3 && y < 20;
            ASSERT_EQ(canvas.pixel(x, y), in ? RGB(0, 200, 0) : kWhite) << x << "," << y;
        }
    canvas.clear();
    RECT clip = {10, 0, 25, 40};
    EXPECT_TRUE(ExtTextOut(canvas.dc, 0, 5, ETO_CLIPPED, &clip, "WWWWWWWW", 8, nullptr));
    RECT ink = canvas.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 25);
    EXPECT_LT(ink.left, ink.right);
}

TEST(ApiGdiText, AlignmentMovesTheReferencePoint) {
    // The same text drawn with each alignment lands shifted by its extent or its ascent.
    TextCanvas canvas(200, 60);
    const std::string text = "Align";
    SIZE size = canvas.extent(text);
    TEXTMETRIC tm = canvas.metrics();
    TextOut(canvas.dc, 100, 20, text.c_str(), (int)text.size());
    RECT base = canvas.ink();
    struct Case {
        const char* name;
        UINT align;
        int dx, dy;
    };
    const Case cases[] = {
        {"right", TA_RIGHT, -size.cx, 0},
        {"centre", TA_CENTER, -size.cx / 2, 0},
        {"baseline", TA_BASELINE, 0, -tm.tmAscent},
        {"bottom", TA_BOTTOM, 0, -tm.tmHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.clear();
        EXPECT_EQ(SetTextAlign(canvas.dc, c.align), (UINT)(TA_LEFT | TA_TOP));
        EXPECT_EQ(GetTextAlign(canvas.dc), c.align);
        TextOut(canvas.dc, 100, 20, text.c_str(), (int)text.size());
        SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);
        RECT ink = canvas.ink();
        EXPECT_NEAR(ink.left, base.left + c.dx, 1);
        EXPECT_NEAR(ink.top, base.top + c.dy, 1);
    }
}

TEST(ApiGdiText, UpdateCpDrawsAtAndAdvancesTheCurrentPosition) {
    TextCanvas canvas(200, 40);
    TextOut(canvas.dc, 30, 8, "ab", 2);
    std::vector<DWORD> placed = canvas.pixels();
    canvas.clear();
    SetTextAlign(canvas.dc, TA_UPDATECP);
    MoveToEx(canvas.dc, 30, 8, nullptr);
    EXPECT_TRUE(TextOut(canvas.dc, 150, 30, "ab", 2)); // the coordinates are ignored
    EXPECT_TRUE(canvas.pixels() == placed);
    POINT position;
    MoveToEx(canvas.dc, 0, 0, &position);
    EXPECT_EQ(position.x, 30 + canvas.extent("ab").cx);
    EXPECT_EQ(position.y, 8);
}

TEST(ApiGdiText, ExtTextOutPlacesEachCharacterAtTheGivenAdvances) {
    TextCanvas canvas(200, 40);
    TextOut(canvas.dc, 10, 5, "a", 1);
    TextOut(canvas.dc, 40, 5, "b", 1);
    TextOut(canvas.dc, 47, 5, "c", 1);
    std::vector<DWORD> separate = canvas.pixels();
    canvas.clear();
    const INT dx[3] = {30, 7, 20};
    EXPECT_TRUE(ExtTextOut(canvas.dc, 10, 5, 0, nullptr, "abc", 3, dx));
    EXPECT_TRUE(canvas.pixels() == separate);
}

// ---- DrawText ----------------------------------------------------------------------------------

TEST(ApiGdiText, CalcRectOfOneLineIsTheExtentAndTheLineHeight) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    for (const char* text : {"Status", "Contact list", "x"}) {
        SCOPED_TRACE(text);
        RECT r = canvas.calc(text, DT_SINGLELINE | DT_NOPREFIX, 10, 5, 3);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 5);
        EXPECT_EQ(r.right, 10 + canvas.extent(text).cx);
        EXPECT_EQ(r.bottom, 5 + tm.tmHeight);
    }
}

TEST(ApiGdiText, CalcRectOfSeveralLinesTakesTheWidestAndStacksTheHeights) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    RECT r = canvas.calc("ab\nWWWW\ncd", DT_NOPREFIX, 0, 0, 500);
    EXPECT_EQ(r.bottom, 3 * tm.tmHeight);
    EXPECT_EQ(r.right, canvas.extent("WWWW").cx);
    // A single-line format keeps everything on one line.
    RECT single = canvas.calc("ab\ncd", DT_SINGLELINE, 0, 0, 500);
    EXPECT_EQ(single.bottom, tm.tmHeight);
}

TEST(ApiGdiText, LineBreaksAreCarriageReturnsLineFeedsOrBoth) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    struct Case {
        const char* name;
        const char* text;
        int lines;
    };
    const Case cases[] = {{"CR LF", "ab\r\ncdef", 2},
                          {"LF", "ab\ncdef", 2},
                          {"CR", "ab\rcdef", 2},
                          {"two CR LF", "ab\r\n\r\ncdef", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r = canvas.calc(c.text, DT_NOPREFIX, 0, 0, 500);
        EXPECT_EQ(r.bottom, c.lines * tm.tmHeight);
        EXPECT_EQ(r.right, canvas.extent("cdef").cx);
    }
}

TEST(ApiGdiText, WordBreakWrapsAtSpacesToTheBoxWidth) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    const LONG twoWords = canvas.extent("aaa bbb").cx;
    struct Case {
        const char* name;
        const char* text;
        LONG width;
        int lines;
        LONG resultWidth;
    };
    const Case cases[] = {
        {"fits on one line", "aaa bbb ccc", 1000, 1, canvas.extent("aaa bbb ccc").cx},
        {"two words per line", "aaa bbb ccc", twoWords + 2, 2, twoWords},
        {"one word per line", "aaa bbb ccc", canvas.extent("aaa").cx + 2, 3,
         canvas.extent("aaa").cx},
        {"a word wider than the box widens it", "aaa bbbbbbbbbbbbbbbb", canvas.extent("aaa").cx + 2,
         2, canvas.extent("bbbbbbbbbbbbbbbb").cx},
        {"hard line breaks still count", "aaa\nbbb ccc", 1000, 2, canvas.extent("bbb ccc").cx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r = canvas.calc(c.text, DT_WORDBREAK | DT_NOPREFIX, 0, 0, c.width);
        EXPECT_EQ(r.bottom, c.lines * tm.tmHeight);
        EXPECT_EQ(r.right, c.resultWidth);
    }
}

TEST(ApiGdiText, PrefixCharactersAreHiddenUnlessNoPrefix) {
    TextCanvas canvas(10, 10);
    struct Case {
        const char* text;
        UINT format;
        const char* measuredAs;
    };
    const Case cases[] = {
        {"&Open", DT_SINGLELINE, "Open"},
        {"&Open", DT_SINGLELINE | DT_NOPREFIX, "&Open"},
        {"Fish && Chips", DT_SINGLELINE, "Fish & Chips"},
        {"Fish && Chips", DT_SINGLELINE | DT_NOPREFIX, "Fish && Chips"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.format & DT_NOPREFIX ? " no prefix" : ""));
        RECT r = canvas.calc(c.text, c.format, 0, 0, 1);
        EXPECT_EQ(r.right, canvas.extent(c.measuredAs).cx);
    }
}

TEST(ApiGdiText, ExpandTabsStopsEveryEightAverageCharacters) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    const LONG stop = 8 * tm.tmAveCharWidth;
    ASSERT_LT(canvas.extent("ab").cx, stop);
    RECT one = canvas.calc("ab\tcd", DT_SINGLELINE | DT_EXPANDTABS, 0, 0, 1);
    EXPECT_EQ(one.right, stop + canvas.extent("cd").cx);
    RECT two = canvas.calc("ab\t\tcd", DT_SINGLELINE | DT_EXPANDTABS, 0, 0, 1);
    EXPECT_EQ(two.right, 2 * stop + canvas.extent("cd").cx);
    // Text past the first stop tabs to the next one.
    std::string wide = "x";
    while (canvas.extent(wide).cx <= stop)
        wide += 'x';
    ASSERT_LT(canvas.extent(wide).cx, 2 * stop);
    RECT past = canvas.calc(wide + "\tcd", DT_SINGLELINE | DT_EXPANDTABS, 0, 0, 1);
    EXPECT_EQ(past.right, 2 * stop + canvas.extent("cd").cx);
}

// Where DrawText puts the ink of `text` in a box, as an offset from where DT_LEFT | DT_TOP puts it.
POINT inkShift(TextCanvas& canvas, const char* text, RECT box, UINT format) {
    canvas.clear();
    RECT r = box;
    DrawText(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    RECT plain = canvas.ink();
    canvas.clear();
    r = box;
    DrawText(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX | format);
    RECT moved = canvas.ink();
    return {moved.left - plain.left, moved.top - plain.top};
}

TEST(ApiGdiText, AlignmentFlagsPlaceTheLineInTheBox) {
    TextCanvas canvas(300, 80);
    TEXTMETRIC tm = canvas.metrics();
    const char* text = "Player";
    const RECT box = {10, 5, 210, 65};
    const LONG spareX = 200 - canvas.extent(text).cx, spareY = 60 - tm.tmHeight;
    struct Case {
        const char* name;
        UINT format;
        LONG dx, dy;
    };
    const Case cases[] = {
        {"right", DT_RIGHT, spareX, 0},
        {"centre", DT_CENTER, spareX / 2, 0},
        {"vertical centre", DT_VCENTER, 0, spareY / 2},
        {"bottom", DT_BOTTOM, 0, spareY},
        {"centre of the box", DT_CENTER | DT_VCENTER, spareX / 2, spareY / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        POINT shift = inkShift(canvas, text, box, c.format);
        EXPECT_NEAR(shift.x, c.dx, 1);
        EXPECT_NEAR(shift.y, c.dy, 1);
    }
}

TEST(ApiGdiText, VerticalPlacementAppliesToSingleLinesOnly) {
    // DT_VCENTER and DT_BOTTOM need DT_SINGLELINE; on several lines they change nothing.
    TextCanvas canvas(200, 120);
    const char* text = "first\nsecond";
    RECT box = {10, 10, 190, 110};
    for (UINT format : {(UINT)DT_VCENTER, (UINT)DT_BOTTOM}) {
        SCOPED_TRACE(format);
        canvas.clear();
        RECT r = box;
        DrawText(canvas.dc, text, -1, &r, DT_NOPREFIX);
        std::vector<DWORD> top = canvas.pixels();
        canvas.clear();
        r = box;
        DrawText(canvas.dc, text, -1, &r, DT_NOPREFIX | format);
        EXPECT_TRUE(canvas.pixels() == top);
    }
}

TEST(ApiGdiText, DrawTextClipsToItsRectangleUnlessNoClip) {
    TextCanvas canvas(300, 40);
    const char* text = "WWWWWWWWWWWWWWWWWWWW";
    RECT box = {10, 5, 60, 35};
    DrawText(canvas.dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    RECT ink = canvas.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 60);
    canvas.clear();
    box = {10, 5, 60, 35};
    DrawText(canvas.dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    EXPECT_GT(canvas.ink().right, 60);
}

TEST(ApiGdiText, DrawnTextStaysInsideTheRectangleCalcRectGave) {
    TextCanvas canvas(300, 120);
    for (UINT format :
         {(UINT)DT_SINGLELINE, (UINT)DT_WORDBREAK, (UINT)(DT_WORDBREAK | DT_CENTER)}) {
        SCOPED_TRACE(format);
        canvas.clear();
        const char* text = "Someone wants to add you to their list";
        RECT r = canvas.calc(text, format, 20, 10, 120);
        RECT drawn = r;
        DrawText(canvas.dc, text, -1, &drawn, format);
        RECT ink = canvas.ink();
        EXPECT_GE(ink.left, r.left - 1);
        EXPECT_LE(ink.right, r.right + 1);
        EXPECT_GE(ink.top, r.top);
        EXPECT_LE(ink.bottom, r.bottom);
    }
}

TEST(ApiGdiText, EndEllipsisKeepsTheLongestPrefixThatFitsWithTheDots) {
    TextCanvas canvas(300, 40);
    const std::string text = "A rather long nickname for a small box";
    const LONG boxWidth = canvas.extent("A rather long").cx;
    // The longest prefix that fits with the three dots after it.
    std::string shown;
    for (size_t n = text.size(); n > 0; --n) {
        std::string candidate = text.substr(0, n) + "...";
        if (canvas.extent(candidate).cx <= boxWidth) {
            shown = candidate;
            break;
        }
    }
    ASSERT_FALSE(shown.empty());
    RECT box = {5, 5, 5 + boxWidth, 30};
    DrawText(canvas.dc, text.c_str(), -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    std::vector<DWORD> withEllipsis = canvas.pixels();
    RECT ink = canvas.ink();
    EXPECT_LE(ink.right, 5 + boxWidth + 1);
    canvas.clear();
    TextOut(canvas.dc, 5, 5, shown.c_str(), (int)shown.size());
    EXPECT_TRUE(canvas.pixels() == withEllipsis) << "expected \"" << shown << "\"";
    // Text that fits is drawn whole, without dots.
    canvas.clear();
    RECT wide = {5, 5, 295, 30};
    DrawText(canvas.dc, text.c_str(), -1, &wide, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    std::vector<DWORD> whole = canvas.pixels();
    canvas.clear();
    TextOut(canvas.dc, 5, 5, text.c_str(), (int)text.size());
    EXPECT_TRUE(canvas.pixels() == whole);
}

TEST(ApiGdiText, DrawTextDrawsOnlyTheCountedCharacters) {
    TextCanvas canvas(200, 40);
    RECT box = {0, 0, 200, 40};
    DrawText(canvas.dc, "Hello, world", 5, &box, DT_SINGLELINE | DT_NOPREFIX);
    std::vector<DWORD> counted = canvas.pixels();
    canvas.clear();
    box = {0, 0, 200, 40};
    DrawText(canvas.dc, "Hello", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_TRUE(canvas.pixels() == counted);
}

} // namespace

} // namespace rules

// Fonts and text: metrics follow the LOGFONT, and DrawText's flags are checked by relations
// between measurements and drawn ink rather than by any font's exact pixels.
namespace uses {

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 160);

class GdiText : public testing::Test {
protected:
    void SetUp() override {
        font_ = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        oldFont_ = SelectObject(dc_, font_);
        SetTextColor(dc_, kInk);
        SetBkMode(dc_, TRANSPARENT);
        clear();
    }
    void TearDown() override {
        SelectObject(dc_, oldFont_);
        DeleteObject(font_);
    }
    void clear() { PatBlt(dc_, 0, 0, kWidth, kHeight, WHITENESS); }

    // Bounding box of every pixel that is not paper.
    RECT ink() { return canvas_.ink(kPaper); }
    SIZE extent(const char* text) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32(dc_, text, static_cast<int>(std::strlen(text)), &size));
        return size;
    }
    TEXTMETRIC metrics() {
        TEXTMETRIC tm{};
        EXPECT_TRUE(GetTextMetrics(dc_, &tm));
        return tm;
    }
    RECT calc(const char* text, RECT r, UINT format) {
        DrawText(dc_, text, -1, &r, format | DT_CALCRECT);
        return r;
    }

    static constexpr int kWidth = 300;
    static constexpr int kHeight = 120;
    Canvas canvas_{kWidth, kHeight};
    HDC dc_ = canvas_.dc;
    HFONT font_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
};

TEST_F(GdiText, HeightsFollowTheLogfontSign) {
    for (int h : {10, 13, 20, 32}) {
        SCOPED_TRACE(h);
        HFONT character = CreateFont(-h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HFONT cell = CreateFont(h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        SelectObject(dc_, character);
        TEXTMETRIC tm = metrics();
        EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, h, 1) << "negative: character height";
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        SelectObject(dc_, cell);
        tm = metrics();
        EXPECT_LE(tm.tmHeight, h) << "positive: cell height";
        EXPECT_GE(tm.tmHeight, h - 2);
        SelectObject(dc_, font_);
        DeleteObject(character);
        DeleteObject(cell);
    }
}

TEST_F(GdiText, WeightsStylesAndFacesChangeTheText) {
    const LONG normal = extent("Heading Text").cx;
    HFONT bold = CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SelectObject(dc_, bold);
    EXPECT_GT(extent("Heading Text").cx, normal);
    EXPECT_EQ(metrics().tmWeight, FW_BOLD);

    HFONT mono = CreateFont(-13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    SelectObject(dc_, mono);
    EXPECT_EQ(extent("iiii").cx, extent("WWWW").cx) << "Courier stands in as a fixed-pitch face";
    EXPECT_EQ(metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    char face[LF_FACESIZE] = {};
    GetTextFace(dc_, sizeof(face), face);
    EXPECT_STREQ(face, "Courier New");

    HFONT underlined = CreateFont(-13, 0, 0, 0, 0, 0, TRUE, 0, 0, 0, 0, 0, 0, "Arial");
    SelectObject(dc_, underlined);
    EXPECT_TRUE(metrics().tmUnderlined);
    TextOut(dc_, 10, 10, "_", 0);
    TextOut(dc_, 10, 10, "ab", 2);
    RECT withLine = ink();
    SelectObject(dc_, font_);
    clear();
    TextOut(dc_, 10, 10, "ab", 2);
    RECT plain = ink();
    EXPECT_GT(withLine.bottom, plain.bottom) << "the underline lies below the letters";
    for (HFONT f : {bold, mono, underlined}) {
        DeleteObject(f);
    }
}

TEST_F(GdiText, TextOutDrawsOnlyTextColourAndFillsTheCellWhenOpaque) {
    ASSERT_TRUE(TextOut(dc_, 5, 5, "Mixed Text 123", 14));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            COLORREF c = GetPixel(dc_, x, y);
            ASSERT_TRUE(c == kPaper || c == kInk) << "no anti-aliased shades at " << x << "," << y;
        }
    }
    RECT box = ink();
    SIZE size = extent("Mixed Text 123");
    EXPECT_GE(box.left, 5);
    EXPECT_LE(box.right, 5 + size.cx + 1);
    EXPECT_GE(box.top, 5);
    EXPECT_LE(box.bottom, 5 + size.cy);

    clear();
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, RGB(255, 255, 0));
    TextOut(dc_, 5, 5, "x", 1);
    SIZE one = extent("x");
    EXPECT_EQ(GetPixel(dc_, 5, 5), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(dc_, 5 + one.cx - 1, 5 + one.cy - 1), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(dc_, 5 + one.cx, 5), kPaper);
}

TEST_F(GdiText, ExtTextOutOpaqueAndClippedRectangles) {
    RECT r{20, 20, 40, 30};
    ASSERT_TRUE(ExtTextOut(dc_, 20, 20, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWWWWWW", 10, nullptr));
    SetBkColor(dc_, kPaper);
    // The opaque fill uses the background colour, even in transparent mode.
    RECT box = ink();
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.right, 40);
    EXPECT_LE(box.bottom, 30);
    SetBkColor(dc_, RGB(0, 255, 0));
    ASSERT_TRUE(ExtTextOut(dc_, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr));
    EXPECT_EQ(GetPixel(dc_, 39, 29), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc_, 40, 30), kPaper);
}

TEST_F(GdiText, CalcRectMeasuresOneLineAsItsExtent) {
    SIZE size = extent("Contact list");
    RECT r = calc("Contact list", RECT{10, 10, 11, 11}, DT_SINGLELINE);
    EXPECT_EQ(r.right - r.left, size.cx);
    EXPECT_EQ(r.bottom - r.top, metrics().tmHeight);
    EXPECT_EQ(r.left, 10);
}

// Bytes 0x80-0x9F are the Windows-1252 characters (euro, dashes, quotes, trademark), drawn and
// measured as such rather than as invisible control characters.
TEST_F(GdiText, HighBlockBytesAreDrawnAndMeasuredAsWindows1252Characters) {
    struct Glyph {
        const char* text;
        const char* name;
    };
    const Glyph glyphs[] = {{"\x80", "euro"},        {"\x85", "ellipsis"}, {"\x93", "left quote"},
                            {"\x94", "right quote"}, {"\x96", "en dash"},  {"\x97", "em dash"},
                            {"\x99", "trademark"},   {"\x8A", "S caron"}};
    std::vector<int> inkWidths;
    for (const Glyph& g : glyphs) {
        SCOPED_TRACE(g.name);
        clear();
        SIZE size = extent(g.text);
        EXPECT_GT(size.cx, 1);
        ASSERT_TRUE(TextOut(dc_, 10, 10, g.text, 1));
        RECT box = ink();
        ASSERT_LT(box.left, box.right) << "nothing drawn";
        EXPECT_GE(box.left, 10);
        EXPECT_LE(box.right, 10 + size.cx + 1);
        inkWidths.push_back(box.right - box.left);
    }
    EXPECT_GT(extent("\x97").cx, extent("\x96").cx) << "an em dash is longer than an en dash";
    EXPECT_GT(inkWidths[5], inkWidths[4]);
}

// Every entry point converts the same way, so what is measured is what is drawn.
TEST_F(GdiText, HighBlockTextMeasuresAndDrawsAlikeThroughEveryEntryPoint) {
    const char* text = "\x93Price\x94 \x96 5\x80 \x85 VEK\x99";
    const int length = static_cast<int>(std::strlen(text));
    auto snapshot = [&] {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                pixels.push_back(GetPixel(dc_, x, y));
            }
        }
        return pixels;
    };
    SIZE size = extent(text);
    ASSERT_TRUE(TextOut(dc_, 4, 4, text, length));
    std::vector<COLORREF> byTextOut = snapshot();
    RECT box = ink();
    EXPECT_LE(box.right, 4 + size.cx + 1);
    EXPECT_GE(box.right, 4 + size.cx - 3) << "the trademark sign ends the drawn text";

    clear();
    RECT r{4, 4, kWidth, kHeight};
    DrawText(dc_, text, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(snapshot(), byTextOut) << "DrawText draws what TextOut draws";
    RECT calcRect = calc(text, RECT{0, 0, 1, 1}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(calcRect.right - calcRect.left, size.cx);

    clear();
    ASSERT_TRUE(ExtTextOut(dc_, 4, 4, 0, nullptr, text, static_cast<UINT>(length), nullptr));
    EXPECT_EQ(snapshot(), byTextOut) << "ExtTextOut draws what TextOut draws";

    clear();
    SetTextAlign(dc_, TA_UPDATECP);
    MoveToEx(dc_, 4, 4, nullptr);
    ASSERT_TRUE(TextOut(dc_, 0, 0, text, length));
    POINT after{};
    MoveToEx(dc_, 0, 0, &after);
    EXPECT_EQ(after.x, 4 + size.cx) << "the current position moves by the extent";
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
}

// Text is rendered only where the DC can show it; the pixels that are shown must not depend on
// how much of the run is cut off, by a clip or by the bitmap's edge, with or without advances.
TEST_F(GdiText, ClippedOrShiftedTextShowsTheSamePixels) {
    const char* text = "Clipped _text_ with italics? Wide WWW and thin iii";
    const int length = static_cast<int>(std::strlen(text));
    std::vector<INT> advances(static_cast<size_t>(length), 9);
    auto snapshot = [&] {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                pixels.push_back(GetPixel(dc_, x, y));
            }
        }
        return pixels;
    };
    const INT* choices[] = {nullptr, advances.data()};
    for (const INT* dx : choices) {
        SCOPED_TRACE(dx == nullptr ? "own advances" : "given advances");
        clear();
        ASSERT_TRUE(ExtTextOut(dc_, 0, 10, 0, nullptr, text, static_cast<UINT>(length), dx));
        const std::vector<COLORREF> whole = snapshot();

        clear();
        IntersectClipRect(dc_, 40, 0, 90, kHeight);
        ASSERT_TRUE(ExtTextOut(dc_, 0, 10, 0, nullptr, text, static_cast<UINT>(length), dx));
        SelectClipRgn(dc_, nullptr);
        const std::vector<COLORREF> clipped = snapshot();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                size_t i = static_cast<size_t>(y * kWidth + x);
                COLORREF expected = x >= 40 && x < 90 ? whole[i] : kPaper;
                ASSERT_EQ(clipped[i], expected) << x << "," << y;
            }
        }

        clear();
        constexpr int kShift = 37;
        ASSERT_TRUE(ExtTextOut(dc_, -kShift, 10, 0, nullptr, text, static_cast<UINT>(length), dx));
        const std::vector<COLORREF> shifted = snapshot();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x + kShift < kWidth; ++x) {
                ASSERT_EQ(shifted[static_cast<size_t>(y * kWidth + x)],
                          whole[static_cast<size_t>(y * kWidth + x + kShift)])
                    << x << "," << y;
            }
        }
    }
}

TEST_F(GdiText, EnormousRunsAndAdvancesDrawOnlyWhatFits) {
    std::string many(100000, 'W');
    ASSERT_TRUE(TextOut(dc_, 0, 0, many.c_str(), static_cast<int>(many.size())));
    EXPECT_NE(GetPixel(dc_, kWidth / 2, metrics().tmAscent / 2), kPaper) << "the visible part";
    clear();
    const INT huge[3] = {1000000000, 1000000000, 1000000000};
    ASSERT_TRUE(ExtTextOut(dc_, 5, 5, 0, nullptr, "WWW", 3, huge));
    RECT box = ink();
    ASSERT_LT(box.left, box.right) << "the first letter is drawn";
    EXPECT_GE(box.left, 5);
    EXPECT_LE(box.right, 5 + extent("W").cx + 1) << "only the first letter is on the bitmap";
}

TEST_F(GdiText, PrefixesAreRemovedAndUnderlinedUnlessNoPrefix) {
    const LONG file = extent("File").cx;
    EXPECT_EQ(calc("&File", RECT{0, 0, 200, 50}, DT_SINGLELINE).right, file);
    EXPECT_EQ(calc("&File", RECT{0, 0, 200, 50}, DT_SINGLELINE | DT_NOPREFIX).right,
              extent("&File").cx);
    EXPECT_EQ(calc("A&&B", RECT{0, 0, 200, 50}, DT_SINGLELINE).right, extent("A&B").cx);

    RECT r{10, 10, 200, 60};
    DrawText(dc_, "&File", -1, &r, DT_SINGLELINE);
    RECT prefixed = ink();
    clear();
    DrawText(dc_, "File", -1, &r, DT_SINGLELINE);
    RECT plain = ink();
    EXPECT_GT(prefixed.bottom, plain.bottom) << "the prefixed letter is underlined";
}

TEST_F(GdiText, WordBreakWrapsWithinTheWidth) {
    const char* text = "one two three four five six seven";
    const int width = extent("three four").cx + 2;
    RECT r = calc(text, RECT{0, 0, width, 10}, DT_WORDBREAK);
    const int lineHeight = metrics().tmHeight;
    EXPECT_GT(r.bottom, lineHeight) << "more than one line";
    EXPECT_EQ(r.bottom % lineHeight, 0);
    EXPECT_LE(r.right, width);
    RECT single = calc(text, RECT{0, 0, width, 10}, 0);
    EXPECT_EQ(single.bottom, lineHeight) << "no wrapping without DT_WORDBREAK";
    EXPECT_GT(single.right, width);

    RECT lines = calc("first\nsecond\r\nthird", RECT{0, 0, 200, 10}, 0);
    EXPECT_EQ(lines.bottom, 3 * lineHeight);
    RECT flat = calc("first\nsecond", RECT{0, 0, 200, 10}, DT_SINGLELINE);
    EXPECT_EQ(flat.bottom, lineHeight);

    RECT box{5, 5, 5 + width, 100};
    DrawText(dc_, text, -1, &box, DT_WORDBREAK);
    RECT drawn = ink();
    EXPECT_LE(drawn.right, box.right + 1);
    EXPECT_LE(drawn.bottom, 5 + r.bottom);
}

TEST_F(GdiText, EndEllipsisShortensTextToTheRectangle) {
    const char* text = "A very long nickname that cannot fit";
    const int width = extent("A very long").cx;
    RECT r = calc(text, RECT{0, 0, width, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(r.right, width);
    EXPECT_GT(r.right, extent("...").cx);
    RECT box{10, 10, 10 + width, 40};
    DrawText(dc_, text, -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(ink().right, box.right + 1);
    // Short text is left alone.
    EXPECT_EQ(calc("A", RECT{0, 0, width, 20}, DT_SINGLELINE | DT_END_ELLIPSIS).right,
              extent("A").cx);
}

TEST_F(GdiText, AlignmentPlacesTheInk) {
    RECT box{0, 0, kWidth, kHeight};
    const int w = extent("Mid").cx;
    struct Case {
        UINT format;
        int expectedLeft;
    };
    const Case cases[] = {
        {DT_LEFT, 0},
        {DT_CENTER, (kWidth - w) / 2},
        {DT_RIGHT, kWidth - w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        clear();
        DrawText(dc_, "Mid", -1, &box, DT_SINGLELINE | c.format);
        RECT drawn = ink();
        EXPECT_GE(drawn.left, c.expectedLeft);
        EXPECT_LE(drawn.right, c.expectedLeft + w + 1);
        EXPECT_LT(drawn.top, metrics().tmHeight) << "top-aligned by default";
    }
    clear();
    int returned = DrawText(dc_, "Mid", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    RECT drawn = ink();
    int middle = (drawn.top + drawn.bottom) / 2;
    EXPECT_NEAR(middle, kHeight / 2, metrics().tmHeight / 2);
    EXPECT_GT(returned, kHeight / 2) << "offset from the top to the bottom of the text";
}

TEST_F(GdiText, TabsExpandOnlyWhenAsked) {
    RECT expanded = calc("a\tb", RECT{0, 0, 300, 10}, DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_GE(expanded.right, 8 * metrics().tmAveCharWidth);
    RECT plain = calc("a\tb", RECT{0, 0, 300, 10}, DT_SINGLELINE);
    EXPECT_LT(plain.right, expanded.right);
}

TEST_F(GdiText, TextIsClippedToTheRectangleUnlessNoClip) {
    RECT box{10, 10, 30, 20};
    DrawText(dc_, "WWWWWWWWWWWWWW", -1, &box, DT_SINGLELINE);
    RECT drawn = ink();
    EXPECT_LE(drawn.right, 30);
    clear();
    DrawText(dc_, "WWWWWWWWWWWWWW", -1, &box, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(ink().right, 30);
}

TEST_F(GdiText, TextOnAMonochromeBitmapIsBlackOnWhite) {
    HDC mono = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(60, 20, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mono, bitmap);
    PatBlt(mono, 0, 0, 60, 20, WHITENESS);
    SelectObject(mono, font_);
    SetBkMode(mono, TRANSPARENT);
    TextOut(mono, 2, 2, "Hi", 2);
    int black = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            black += GetPixel(mono, x, y) == RGB(0, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(black, 5);
    SelectObject(mono, GetStockObject(SYSTEM_FONT));
    SelectObject(mono, old);
    DeleteObject(bitmap);
    DeleteDC(mono);
}

// Decoder threads draw into their own bitmaps while others do the same: every thread's text comes
// out as it would on its own.
TEST(GdiTextThreads, ThreadsDrawingTextAtOnceGetTheSamePixels) {
    auto render = [](std::vector<COLORREF>& out) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateBitmap(80, 20, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HFONT font = CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Verdana");
        SelectObject(dc, font);
        for (int round = 0; round < 20; ++round) {
            PatBlt(dc, 0, 0, 80, 20, WHITENESS);
            TextOut(dc, 1, 1, "Threaded", 8);
        }
        out.clear();
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 80; ++x) {
                out.push_back(GetPixel(dc, x, y));
            }
        }
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    };
    std::vector<COLORREF> alone;
    render(alone);
    std::vector<std::vector<COLORREF>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results) {
        threads.emplace_back(render, std::ref(r));
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& r : results) {
        EXPECT_EQ(r, alone);
    }
}

} // namespace

} // namespace uses
