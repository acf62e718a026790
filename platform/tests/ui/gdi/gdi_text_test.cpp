// Fonts and text: heights in pixels and cells, styles, pitch of the stand-in faces, text extents,
// TextOut/ExtTextOut backgrounds, alignment and clipping, and DrawText's layout flags measured
// against GetTextExtentPoint32 and against where the ink lands.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// White is the cleared background; inked() and ink() count any other colour as drawn.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A white canvas with a font selected, black text, transparent mode.
struct TextCanvas : Canvas {
    // Owned by the canvas and deleted in the destructor only after oldFont is selected back, since
    // a GDI object should not be deleted while selected into a DC.
    HFONT font;
    HGDIOBJ oldFont;

    // A negative fontHeight asks for the character height, a positive one for the cell height,
    // zero for a default. DEFAULT_QUALITY is used here, while drawStyled asks for
    // NONANTIALIASED_QUALITY.
    TextCanvas(int w, int h, const char* face = "Arial", int fontHeight = -16) : Canvas(w, h) {
        font = CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                          face);
        // Keeps the font that was selected before, so the destructor can put it back before
        // deleting font.
        oldFont = SelectObject(dc, font);
        SetTextColor(dc, kBlack);
        // TRANSPARENT leaves the white around the glyphs untouched, so ink() finds only the
        // strokes; the opaque tests switch it back.
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextCanvas() {
        // The destructor restores oldFont whatever is selected at that moment, so tests that
        // select their own font must reselect canvas.font before deleting theirs, as they do.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    void clear() { PatBlt(dc, 0, 0, width, height, WHITENESS); }
    bool inked(int x, int y) const { return pixel(x, y) != kWhite; }
    // The bounding box of every non-white pixel; empty when nothing is drawn.
    RECT ink() const { return Canvas::ink(kWhite); }
    // Copies the whole width * height bitmap so two drawings can be compared pixel for pixel with
    // ==.
    std::vector<DWORD> pixels() const { return std::vector<DWORD>(bits, bits + width * height); }
    SIZE extent(const std::string& text) const {
        // If GetTextExtentPoint32 fails, {-1, -1} remains, so a failure shows up as an impossible
        // size instead of an uninitialised one.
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
        // r starts at zero height. DT_CALCRECT grows bottom to fit the lines and sets right; the
        // width matters only for word breaking. With DT_SINGLELINE a 1-pixel box still comes back
        // as wide as the text.
        RECT r = {left, top, left + boxWidth, top};
        int height = DrawText(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
        // DrawText returns the text height; with the rectangle starting at top, the two must
        // agree, and every calc call checks it.
        EXPECT_EQ(height, r.bottom - r.top);
        return r;
    }
};

// ---- Fonts -------------------------------------------------------------------------------------

TEST(GdiText, NegativeHeightsAreCharacterHeightsAndPositiveOnesCellHeights) {
    for (int size : {12, 16, 24}) {
        SCOPED_TRACE(size);
        TextCanvas character(10, 10, "Arial", -size);
        TEXTMETRIC tm = character.metrics();
        // With a negative height the requested size is the cell height minus the internal leading,
        // within a pixel for rounding.
        EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, size, 1);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        TextCanvas cell(10, 10, "Arial", size);
        EXPECT_NEAR(cell.metrics().tmHeight, size, 1);
        // A positive height of the same number includes the leading that the negative one leaves
        // out, so its cell is smaller.
        EXPECT_LT(cell.metrics().tmHeight, tm.tmHeight);
    }
}

TEST(GdiText, StylesShowInTheMetricsAndTheLogicalFont) {
    HFONT font = CreateFont(-14, 0, 0, 0, FW_BOLD, TRUE, TRUE, TRUE, ANSI_CHARSET, 0, 0, 0, 0,
                            "Times New Roman");
    ASSERT_NE(font, nullptr);
    LOGFONT lf = {};
    // GetObject returns the number of bytes copied; a full LOGFONT read back shows the creation
    // parameters were kept.
    ASSERT_EQ(GetObject(font, sizeof lf, &lf), (int)sizeof lf);
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    TextCanvas canvas(10, 10);
    SelectObject(canvas.dc, font);
    TEXTMETRIC tm = canvas.metrics();
    // The weight is checked loosely against FW_SEMIBOLD rather than for equality with FW_BOLD, so
    // a realized weight near the request still passes.
    EXPECT_GE(tm.tmWeight, FW_SEMIBOLD);
    EXPECT_TRUE(tm.tmItalic);
    EXPECT_TRUE(tm.tmUnderlined);
    EXPECT_TRUE(tm.tmStruckOut);
    // Puts canvas.font back so that font is not deleted while selected and the destructor's
    // cleanup still holds.
    SelectObject(canvas.dc, canvas.font);
    DeleteObject(font);

    // A zeroed LOGFONT means weight 0, no italic and no underline, so the realized font must come
    // out regular.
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
    // The count of non-white pixels over the whole 200x60 canvas.
    int inkedPixels = 0;
    int longestRow = 0; // the longest unbroken run of ink in any row
    RECT ink = {};
    LONG extent = 0;
};

// Each call draws on its own canvas. NONANTIALIASED_QUALITY keeps grey fringe pixels out of the
// counts and runs, since inked() counts any non-white pixel.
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
            // A white pixel resets the run, so longestRow is the longest horizontal line of
            // consecutive ink. A row of 3 inked, 1 white and 5 inked pixels gives 5.
            run = inked ? run + 1 : 0;
            d.longestRow = std::max(d.longestRow, run);
        }
    }
    SelectObject(canvas.dc, canvas.font);
    DeleteObject(font);
    return d;
}

TEST(GdiText, UnderlineStrikeOutAndBoldShowInTheInk) {
    const char* text = "nununu";
    StyledDrawing plain = drawStyled(text, FW_NORMAL, false, false);
    StyledDrawing underline = drawStyled(text, FW_NORMAL, true, false);
    StyledDrawing strike = drawStyled(text, FW_NORMAL, false, true);
    StyledDrawing bold = drawStyled(text, FW_BOLD, false, false);
    // Lines run most of the text's width, where the letters alone never join up.
    EXPECT_LT(plain.longestRow, plain.extent / 2);
    // A line must span 80% of the extent, e.g. 64 pixels of an 80-pixel run, while the plain
    // letters stay below half.
    EXPECT_GE(underline.longestRow, underline.extent * 8 / 10);
    EXPECT_GE(strike.longestRow, strike.extent * 8 / 10);
    // The underline lies below the letters, the strike-out across them.
    EXPECT_GT(underline.ink.bottom, plain.ink.bottom);
    // The strike-out lies within the letters' height, so the bottom of the ink doesn't move.
    EXPECT_EQ(strike.ink.bottom, plain.ink.bottom);
    // Bold must add more than a tenth of extra ink: 400 plain pixels need over 440.
    EXPECT_GT(bold.inkedPixels, plain.inkedPixels * 11 / 10);
    EXPECT_GE(bold.extent, plain.extent);
}

TEST(GdiText, StandInFacesKeepTheirPitch) {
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
        // The face name read back must be the one requested, whatever glyphs render it.
        EXPECT_STREQ(face, c.face);
        // Five i's against five W's measure equal only in a fixed-pitch font.
        SIZE narrow = canvas.extent("iiiii"), wide = canvas.extent("WWWWW");
        EXPECT_GT(narrow.cx, 0);
        if (c.fixed) {
            EXPECT_EQ(narrow.cx, wide.cx);
            // TMPF_FIXED_PITCH is set for variable-pitch fonts and clear for fixed ones, the
            // reverse of its name, hence EQ 0 here and NE 0 below.
            EXPECT_EQ(canvas.metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
        } else {
            EXPECT_LT(narrow.cx, wide.cx);
            EXPECT_NE(canvas.metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
        }
    }
}

TEST(GdiText, StockFontsHaveTheirPitchAndASensibleSize) {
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
        // Stock fonts are not deleted; canvas.font is selected back at the end of each pass so the
        // destructor's cleanup holds.
        SelectObject(canvas.dc, GetStockObject(c.stock));
        TEXTMETRIC tm = canvas.metrics();
        // 8 to 30 pixels is the range taken as sensible for every stock font.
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
        // Each stock font must also describe itself as a complete LOGFONT.
        EXPECT_EQ(GetObject(GetStockObject(c.stock), sizeof lf, &lf), (int)sizeof lf);
        SelectObject(canvas.dc, canvas.font);
    }
}

TEST(GdiText, ZeroHeightGivesTheDefaultSize) {
    // Height 0 lets the font mapper pick its default; only a 10-24 pixel range is required.
    TextCanvas canvas(10, 10, "Arial", 0);
    TEXTMETRIC tm = canvas.metrics();
    EXPECT_GE(tm.tmHeight, 10);
    EXPECT_LE(tm.tmHeight, 24);
}

TEST(GdiText, ExtentsGrowWithTheTextAndHaveTheLineHeight) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    // An empty string measures zero wide; its height isn't checked.
    SIZE empty = canvas.extent("");
    EXPECT_EQ(empty.cx, 0);
    SIZE a = canvas.extent("Hello"), b = canvas.extent("Hello, world");
    // Every extent is exactly tmHeight tall, whatever characters it holds.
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

TEST(GdiText, WindowsLatinBytesDrawTheirOwnGlyphs) {
    // Bytes 0x80-0x9F carry the euro, quotes, dashes and the like; each draws something of its
    // own (not a box or a question mark), measured as wide as it draws.
    TextCanvas canvas(60, 40, "Arial", -20);
    struct Case {
        const char* name;
        char byte;
    };
    const Case cases[] = {{"euro", '\x80'},        {"ellipsis", '\x85'}, {"left quote", '\x93'},
                          {"right quote", '\x94'}, {"en dash", '\x96'},  {"em dash", '\x97'},
                          {"trade mark", '\x99'},  {"e acute", '\xE9'}};
    auto inkOf = [&](const std::string& text) {
        canvas.clear();
        TextOut(canvas.dc, 5, 5, text.c_str(), (int)text.size());
        return canvas.pixels();
    };
    // The ink of "?" is taken first; a byte that fell back to a question mark would draw identical
    // pixels and fail the check below.
    const std::vector<DWORD> question = inkOf("?");
    // Holds the pixels of every earlier byte; comparing each new drawing against all of them makes
    // sure no two bytes share a glyph.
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
        // With a 1-pixel box and DT_SINGLELINE, the computed right edge is the byte's width, which
        // must match GetTextExtentPoint32.
        RECT r = canvas.calc(text, DT_SINGLELINE | DT_NOPREFIX, 0, 0, 1);
        EXPECT_EQ(r.right, canvas.extent(text).cx);
    }
    EXPECT_GT(canvas.extent("\x97").cx, canvas.extent("\x96").cx)
        << "an em dash is longer than an en dash";
}

TEST(GdiText, ExtentsAddUpCharacterByCharacter) {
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

TEST(GdiText, TextOutInksInsideItsExtentInTheTextColour) {
    TextCanvas canvas(200, 40);
    // A red text colour tells text ink apart from black and from the white background.
    SetTextColor(canvas.dc, RGB(200, 0, 0));
    EXPECT_TRUE(TextOut(canvas.dc, 10, 8, "Hxl", 3));
    SIZE size = canvas.extent("Hxl");
    RECT ink = canvas.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 8);
    // One pixel past the extent is allowed for a glyph that overhangs its advance.
    EXPECT_LE(ink.right, 10 + size.cx + 1);
    EXPECT_LE(ink.bottom, 8 + size.cy);
    // Somewhere the stroke of the H is solid text colour, and nothing is a shade between.
    bool solid = false;
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x)
            solid = solid || canvas.pixel(x, y) == RGB(200, 0, 0);
    EXPECT_TRUE(solid);
    // Every pixel must be exactly background or exactly text colour; a single blended pixel fails.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_TRUE(canvas.pixel(x, y) == kWhite || canvas.pixel(x, y) == RGB(200, 0, 0))
                << "no anti-aliased shades at " << x << "," << y;
}

TEST(GdiText, OpaqueModeFillsTheTextCellWithTheBackgroundColour) {
    TextCanvas canvas(100, 40);
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 0, 200));
    // Three spaces draw no strokes, so the only change is the background cell: extent wide,
    // size.cy tall, starting at the reference point.
    TextOut(canvas.dc, 5, 6, "   ", 3);
    SIZE size = canvas.extent("   ");
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            bool cell = x >= 5 && x < 5 + size.cx && y >= 6 && y < 6 + size.cy;
            ASSERT_EQ(canvas.pixel(x, y), cell ? RGB(0, 0, 200) : kWhite) << x << "," << y;
        }
}

TEST(GdiText, ExtTextOutOpaqueFillsItsRectangleAndClippedStaysInside) {
    TextCanvas canvas(100, 40);
    SetBkColor(canvas.dc, RGB(0, 200, 0));
    RECT box = {2, 3, 30, 20};
    // An empty string with ETO_OPAQUE fills exactly the rectangle, even though the canvas is in
    // TRANSPARENT mode; the text origin (4, 4) draws nothing.
    EXPECT_TRUE(ExtTextOut(canvas.dc, 4, 4, ETO_OPAQUE, &box, "", 0, nullptr));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            bool in = x >= 2 && x < 30 && y >= 3 && y < 20;
            ASSERT_EQ(canvas.pixel(x, y), in ? RGB(0, 200, 0) : kWhite) << x << "," << y;
        }
    canvas.clear();
    RECT clip = {10, 0, 25, 40};
    // Eight W's from x = 0 run past column 25. ETO_CLIPPED keeps the ink in columns 10-25, and the
    // last check makes sure some ink was drawn at all.
    EXPECT_TRUE(ExtTextOut(canvas.dc, 0, 5, ETO_CLIPPED, &clip, "WWWWWWWW", 8, nullptr));
    RECT ink = canvas.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 25);
    EXPECT_LT(ink.left, ink.right);
}

TEST(GdiText, AlignmentMovesTheReferencePoint) {
    // The same text drawn with each alignment lands shifted by its extent or its ascent.
    TextCanvas canvas(200, 60);
    const std::string text = "Align";
    SIZE size = canvas.extent(text);
    TEXTMETRIC tm = canvas.metrics();
    // The TA_LEFT | TA_TOP drawing is the reference that every case's offset is measured from.
    TextOut(canvas.dc, 100, 20, text.c_str(), (int)text.size());
    RECT base = canvas.ink();
    struct Case {
        const char* name;
        UINT align;
        int dx, dy;
    };
    // With an extent of 40, right alignment moves the ink by -40 and centring by -20. Baseline
    // moves it up by the ascent and bottom by the full height.
    const Case cases[] = {
        {"right", TA_RIGHT, -size.cx, 0},
        {"centre", TA_CENTER, -size.cx / 2, 0},
        {"baseline", TA_BASELINE, 0, -tm.tmAscent},
        {"bottom", TA_BOTTOM, 0, -tm.tmHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.clear();
        // SetTextAlign returns the previous alignment; resetting to TA_LEFT | TA_TOP after each
        // draw makes every case start from the default.
        EXPECT_EQ(SetTextAlign(canvas.dc, c.align), (UINT)(TA_LEFT | TA_TOP));
        EXPECT_EQ(GetTextAlign(canvas.dc), c.align);
        TextOut(canvas.dc, 100, 20, text.c_str(), (int)text.size());
        SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);
        RECT ink = canvas.ink();
        // One pixel of tolerance covers the rounding of the half extent.
        EXPECT_NEAR(ink.left, base.left + c.dx, 1);
        EXPECT_NEAR(ink.top, base.top + c.dy, 1);
    }
}

TEST(GdiText, UpdateCpDrawsAtAndAdvancesTheCurrentPosition) {
    TextCanvas canvas(200, 40);
    TextOut(canvas.dc, 30, 8, "ab", 2);
    std::vector<DWORD> placed = canvas.pixels();
    canvas.clear();
    // With TA_UPDATECP, TextOut draws at the current position instead of its coordinate arguments.
    SetTextAlign(canvas.dc, TA_UPDATECP);
    MoveToEx(canvas.dc, 30, 8, nullptr);
    EXPECT_TRUE(TextOut(canvas.dc, 150, 30, "ab", 2)); // the coordinates are ignored
    EXPECT_TRUE(canvas.pixels() == placed);
    POINT position;
    // MoveToEx reports the old position in its last argument, which is how the position after
    // TextOut is read back.
    MoveToEx(canvas.dc, 0, 0, &position);
    // The position advances along x by the extent of "ab", and y stays at 8.
    EXPECT_EQ(position.x, 30 + canvas.extent("ab").cx);
    EXPECT_EQ(position.y, 8);
}

TEST(GdiText, ExtTextOutPlacesEachCharacterAtTheGivenAdvances) {
    TextCanvas canvas(200, 40);
    TextOut(canvas.dc, 10, 5, "a", 1);
    TextOut(canvas.dc, 40, 5, "b", 1);
    TextOut(canvas.dc, 47, 5, "c", 1);
    std::vector<DWORD> separate = canvas.pixels();
    canvas.clear();
    // dx[i] is the distance from character i to the next: a at 10, b at 40, c at 47, as drawn
    // separately above. The last advance, 20, places nothing.
    const INT dx[3] = {30, 7, 20};
    EXPECT_TRUE(ExtTextOut(canvas.dc, 10, 5, 0, nullptr, "abc", 3, dx));
    EXPECT_TRUE(canvas.pixels() == separate);
}

// ---- DrawText ----------------------------------------------------------------------------------

TEST(GdiText, CalcRectOfOneLineIsTheExtentAndTheLineHeight) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    for (const char* text : {"Status", "Contact list", "x"}) {
        SCOPED_TRACE(text);
        // The 3-pixel box still comes back as wide as the full extent, because a single line is
        // never wrapped.
        RECT r = canvas.calc(text, DT_SINGLELINE | DT_NOPREFIX, 10, 5, 3);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 5);
        EXPECT_EQ(r.right, 10 + canvas.extent(text).cx);
        EXPECT_EQ(r.bottom, 5 + tm.tmHeight);
    }
}

TEST(GdiText, CalcRectOfSeveralLinesTakesTheWidestAndStacksTheHeights) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    // Without DT_WORDBREAK nothing wraps; the three lines stack to 3 * tmHeight, and the width is
    // that of the widest line, WWWW.
    RECT r = canvas.calc("ab\nWWWW\ncd", DT_NOPREFIX, 0, 0, 500);
    EXPECT_EQ(r.bottom, 3 * tm.tmHeight);
    EXPECT_EQ(r.right, canvas.extent("WWWW").cx);
    // A single-line format keeps everything on one line.
    RECT single = canvas.calc("ab\ncd", DT_SINGLELINE, 0, 0, 500);
    EXPECT_EQ(single.bottom, tm.tmHeight);
}

TEST(GdiText, LineBreaksAreCarriageReturnsLineFeedsOrBoth) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    struct Case {
        const char* name;
        const char* text;
        int lines;
    };
    // In the last case the empty middle line still takes a full line height, giving 3 lines.
    const Case cases[] = {{"CR LF", "ab\r\ncdef", 2},
                          {"LF", "ab\ncdef", 2},
                          {"CR", "ab\rcdef", 2},
                          {"two CR LF", "ab\r\n\r\ncdef", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r = canvas.calc(c.text, DT_NOPREFIX, 0, 0, 500);
        EXPECT_EQ(r.bottom, c.lines * tm.tmHeight);
        // The width is that of cdef, the widest line, so the break characters add nothing to it.
        EXPECT_EQ(r.right, canvas.extent("cdef").cx);
    }
}

TEST(GdiText, WordBreakWrapsAtSpacesToTheBoxWidth) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    // This width includes the inner space; the cases add 2 pixels so the box is just wider than
    // that line.
    const LONG twoWords = canvas.extent("aaa bbb").cx;
    struct Case {
        const char* name;
        const char* text;
        LONG width;
        int lines;
        LONG resultWidth;
    };
    // With two words per line, ccc wraps and the width is that of "aaa bbb", without the space at
    // the break. A word longer than the box isn't split; it widens the result to its own extent.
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

TEST(GdiText, PrefixCharactersAreHiddenUnlessNoPrefix) {
    TextCanvas canvas(10, 10);
    struct Case {
        const char* text;
        UINT format;
        const char* measuredAs;
    };
    // Unless DT_NOPREFIX is given, "&O" measures as O alone and "&&" as a single &; with it, every
    // byte is measured.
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
    TextCanvas drawn(200, 60);
    RECT box = {10, 10, 200, 60};
    DrawText(drawn.dc, "&File", -1, &box, DT_SINGLELINE);
    RECT prefixed = drawn.ink();
    drawn.clear();
    DrawText(drawn.dc, "File", -1, &box, DT_SINGLELINE);
    // The underline under the prefixed letter reaches below the plain text's ink.
    EXPECT_GT(prefixed.bottom, drawn.ink().bottom) << "the prefixed letter is underlined";
}

TEST(GdiText, ExpandTabsStopsEveryEightAverageCharacters) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    // With tmAveCharWidth 7, the tab stops fall at 56, 112 and so on.
    const LONG stop = 8 * tm.tmAveCharWidth;
    // "ab" must end before the first stop; otherwise its tab would jump to the second.
    ASSERT_LT(canvas.extent("ab").cx, stop);
    RECT one = canvas.calc("ab\tcd", DT_SINGLELINE | DT_EXPANDTABS, 0, 0, 1);
    EXPECT_EQ(one.right, stop + canvas.extent("cd").cx);
    RECT two = canvas.calc("ab\t\tcd", DT_SINGLELINE | DT_EXPANDTABS, 0, 0, 1);
    EXPECT_EQ(two.right, 2 * stop + canvas.extent("cd").cx);
    // Text past the first stop tabs to the next one.
    std::string wide = "x";
    // Grows the string one x at a time until it passes the first stop; the next assertion requires
    // it to end before the second, so its tab must land on 2 * stop.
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
    // Both drawings start from a fresh copy of box with the same single-line flags, so the
    // difference in ink isolates the effect of format.
    DrawText(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    RECT plain = canvas.ink();
    canvas.clear();
    r = box;
    DrawText(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX | format);
    RECT moved = canvas.ink();
    // Compares the ink's left and top edges, so the glyphs' own bearings cancel out.
    return {moved.left - plain.left, moved.top - plain.top};
}

TEST(GdiText, AlignmentFlagsPlaceTheLineInTheBox) {
    TextCanvas canvas(300, 80);
    TEXTMETRIC tm = canvas.metrics();
    const char* text = "Player";
    const RECT box = {10, 5, 210, 65};
    // The box is 200 by 60; an extent of 50 leaves spareX 150, so right alignment shifts by 150
    // and centring by 75.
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
        // One pixel of tolerance covers odd spare space being halved.
        EXPECT_NEAR(shift.x, c.dx, 1);
        EXPECT_NEAR(shift.y, c.dy, 1);
    }
}

TEST(GdiText, VerticalPlacementAppliesToSingleLinesOnly) {
    // DT_VCENTER and DT_BOTTOM need DT_SINGLELINE; on several lines they change nothing.
    TextCanvas canvas(200, 120);
    const char* text = "first\nsecond";
    RECT box = {10, 10, 190, 110};
    // Each flag is drawn without DT_SINGLELINE and must match the plain top-aligned pixels
    // exactly.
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
    // A single line centred: DrawText returns the offset from the top to the bottom of the text.
    RECT whole = {0, 0, 200, 120};
    // whole is 120 tall. With tmHeight 16 the centred line spans 52-68, and DrawText returns 68,
    // between 60 and 60 + tmHeight.
    int returned = DrawText(canvas.dc, "Mid", -1, &whole, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_GT(returned, 60);
    EXPECT_LE(returned, 60 + canvas.metrics().tmHeight);
}

TEST(GdiText, DrawTextClipsToItsRectangleUnlessNoClip) {
    TextCanvas canvas(300, 40);
    const char* text = "WWWWWWWWWWWWWWWWWWWW";
    RECT box = {10, 5, 60, 35};
    // Twenty W's run well past the 50-pixel box; without DT_NOCLIP the ink stays within columns
    // 10-60.
    DrawText(canvas.dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    RECT ink = canvas.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 60);
    canvas.clear();
    box = {10, 5, 60, 35};
    DrawText(canvas.dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    EXPECT_GT(canvas.ink().right, 60);
}

TEST(GdiText, DrawnTextStaysInsideTheRectangleCalcRectGave) {
    TextCanvas canvas(300, 120);
    for (UINT format :
         {(UINT)DT_SINGLELINE, (UINT)DT_WORDBREAK, (UINT)(DT_WORDBREAK | DT_CENTER)}) {
        SCOPED_TRACE(format);
        canvas.clear();
        const char* text = "Someone wants to add you to their list";
        // The rectangle computed at (20, 10) with a 120-pixel box is handed to DrawText, so
        // drawing must lay out the text as measuring did. A pixel of slack sideways allows for
        // overhang; none is allowed vertically.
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

TEST(GdiText, EndEllipsisKeepsTheLongestPrefixThatFitsWithTheDots) {
    TextCanvas canvas(300, 40);
    const std::string text = "A rather long nickname for a small box";
    const LONG boxWidth = canvas.extent("A rather long").cx;
    // The longest prefix that fits with the three dots after it.
    std::string shown;
    // Scans from the full length down, so the first candidate that fits is the longest. The whole
    // text plus dots can't fit, since the box is only as wide as "A rather long".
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
    // DT_END_ELLIPSIS must draw exactly the pixels TextOut draws for the prefix plus "...", not
    // just something of the same width.
    EXPECT_TRUE(canvas.pixels() == withEllipsis) << "expected \"" << shown << "\"";
    // Text that fits is drawn whole, without dots.
    canvas.clear();
    RECT wide = {5, 5, 295, 30};
    // Inside the 290-pixel box the whole text must be drawn, with no dots added.
    DrawText(canvas.dc, text.c_str(), -1, &wide, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    std::vector<DWORD> whole = canvas.pixels();
    canvas.clear();
    TextOut(canvas.dc, 5, 5, text.c_str(), (int)text.size());
    EXPECT_TRUE(canvas.pixels() == whole);
}

TEST(GdiText, DrawTextDrawsOnlyTheCountedCharacters) {
    TextCanvas canvas(200, 40);
    RECT box = {0, 0, 200, 40};
    // A count of 5 draws only "Hello"; the rest of the buffer is ignored as if the string ended
    // there.
    DrawText(canvas.dc, "Hello, world", 5, &box, DT_SINGLELINE | DT_NOPREFIX);
    std::vector<DWORD> counted = canvas.pixels();
    canvas.clear();
    box = {0, 0, 200, 40};
    DrawText(canvas.dc, "Hello", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_TRUE(canvas.pixels() == counted);
}

// ---- The same pixels however the text is reached or cut ---------------------------------------

// Windows-1252 text through every entry point: what is measured is what is drawn.
TEST(GdiText, HighBlockTextMeasuresAndDrawsAlikeThroughEveryEntryPoint) {
    TextCanvas canvas(300, 120, "Arial", -13);
    // High-block bytes are mixed with plain ASCII, so every entry point must pass them through the
    // same 8-bit conversion.
    const char* text = "\x93Price\x94 \x96 5\x80 \x85 VEK\x99";
    const int length = static_cast<int>(std::strlen(text));
    SIZE size = canvas.extent(text);
    ASSERT_TRUE(TextOut(canvas.dc, 4, 4, text, length));
    const std::vector<DWORD> byTextOut = canvas.pixels();
    RECT box = canvas.ink();
    EXPECT_LE(box.right, 4 + size.cx + 1);
    // The last glyph must reach within 3 pixels of the extent, so the end of the run was neither
    // dropped nor drawn narrower.
    EXPECT_GE(box.right, 4 + size.cx - 3) << "the trademark sign ends the drawn text";

    canvas.clear();
    RECT r = {4, 4, 300, 120};
    DrawText(canvas.dc, text, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_TRUE(canvas.pixels() == byTextOut) << "DrawText draws what TextOut draws";
    RECT calcRect = canvas.calc(text, DT_SINGLELINE | DT_NOPREFIX, 0, 0, 1);
    // calc starts at x = 0, so the width is right - left, which must equal the TextOut extent.
    EXPECT_EQ(calcRect.right - calcRect.left, size.cx);

    canvas.clear();
    ASSERT_TRUE(ExtTextOut(canvas.dc, 4, 4, 0, nullptr, text, static_cast<UINT>(length), nullptr));
    EXPECT_TRUE(canvas.pixels() == byTextOut) << "ExtTextOut draws what TextOut draws";

    canvas.clear();
    // Under TA_UPDATECP the (0, 0) given to TextOut is ignored; the default alignment is restored
    // afterwards so later use of the canvas isn't affected.
    SetTextAlign(canvas.dc, TA_UPDATECP);
    MoveToEx(canvas.dc, 4, 4, nullptr);
    ASSERT_TRUE(TextOut(canvas.dc, 0, 0, text, length));
    POINT after = {};
    MoveToEx(canvas.dc, 0, 0, &after);
    EXPECT_EQ(after.x, 4 + size.cx) << "the current position moves by the extent";
    SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);
}

// Text is rendered only where the DC can show it; the pixels that are shown must not depend on
// how much of the run is cut off, by a clip or by the bitmap's edge, with or without advances.
TEST(GdiText, ClippedOrShiftedTextShowsTheSamePixels) {
    const int w = 300, h = 120;
    TextCanvas canvas(w, h, "Arial", -13);
    const char* text = "Clipped _text_ with italics? Wide WWW and thin iii";
    const int length = static_cast<int>(std::strlen(text));
    // Every character gets a fixed 9-pixel advance, unlike its natural width, so both spacing
    // paths are exercised.
    std::vector<INT> advances(static_cast<size_t>(length), 9);
    const INT* choices[] = {nullptr, advances.data()};
    for (const INT* dx : choices) {
        SCOPED_TRACE(dx == nullptr ? "own advances" : "given advances");
        canvas.clear();
        ASSERT_TRUE(ExtTextOut(canvas.dc, 0, 10, 0, nullptr, text, static_cast<UINT>(length), dx));
        const std::vector<DWORD> whole = canvas.pixels();

        canvas.clear();
        // Clips to columns 40-89. SelectClipRgn with null then removes the clip, so the shifted
        // draw below is unclipped.
        IntersectClipRect(canvas.dc, 40, 0, 90, h);
        ASSERT_TRUE(ExtTextOut(canvas.dc, 0, 10, 0, nullptr, text, static_cast<UINT>(length), dx));
        SelectClipRgn(canvas.dc, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Inside the clip each pixel must equal the unclipped drawing, and outside it the
                // pixel stays white. The top byte is masked off so only the colour is compared.
                DWORD want = x >= 40 && x < 90 ? whole[y * w + x] : 0x00FFFFFF;
                ASSERT_EQ(canvas.bits[y * w + x] & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
            }

        canvas.clear();
        constexpr int kShift = 37;
        // Starting 37 pixels left of the bitmap cuts the start of the run off the edge; every
        // visible pixel must equal the unshifted pixel 37 columns to its right, compared as a
        // whole DWORD.
        ASSERT_TRUE(
            ExtTextOut(canvas.dc, -kShift, 10, 0, nullptr, text, static_cast<UINT>(length), dx));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x + kShift < w; ++x)
                ASSERT_EQ(canvas.bits[y * w + x], whole[y * w + x + kShift]) << x << "," << y;
    }
}

TEST(GdiText, EnormousRunsAndAdvancesDrawOnlyWhatFits) {
    TextCanvas canvas(300, 120, "Arial", -13);
    std::string many(100000, 'W');
    // A 100000-character run far exceeds the 300-pixel width; drawing must still succeed and ink
    // the visible part, checked half the ascent down at x = 150.
    ASSERT_TRUE(TextOut(canvas.dc, 0, 0, many.c_str(), static_cast<int>(many.size())));
    EXPECT_TRUE(canvas.inked(150, canvas.metrics().tmAscent / 2)) << "the visible part";
    canvas.clear();
    // Each advance is a billion pixels, so the second letter starts far beyond the bitmap, and
    // after two advances the running position passes the int range.
    const INT huge[3] = {1000000000, 1000000000, 1000000000};
    ASSERT_TRUE(ExtTextOut(canvas.dc, 5, 5, 0, nullptr, "WWW", 3, huge));
    RECT box = canvas.ink();
    ASSERT_LT(box.left, box.right) << "the first letter is drawn";
    EXPECT_GE(box.left, 5);
    // The ink may be at most one W wide, plus a pixel of overhang.
    EXPECT_LE(box.right, 5 + canvas.extent("W").cx + 1) << "only the first letter is on the bitmap";
}

TEST(GdiText, TextOnAMonochromeBitmapIsBlackOnWhite) {
    TextCanvas canvas(10, 10, "Arial", -13);
    // canvas.font is borrowed for the white monochrome bitmap and selected back out at the end,
    // before canvas deletes it.
    MonoCanvas mono(60, 20, WHITENESS);
    HGDIOBJ oldFont = SelectObject(mono.dc, canvas.font);
    SetBkMode(mono.dc, TRANSPARENT);
    TextOut(mono.dc, 2, 2, "Hi", 2);
    int black = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            black += GetPixel(mono.dc, x, y) == kBlack ? 1 : 0;
    EXPECT_GT(black, 5);
    SelectObject(mono.dc, oldFont);
}

} // namespace
