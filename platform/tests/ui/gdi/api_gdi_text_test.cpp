// Fonts and text: heights in pixels and cells, styles, pitch of the stand-in faces, text extents,
// TextOut/ExtTextOut backgrounds and alignment, and DrawText's layout flags measured against
// GetTextExtentPoint32 and against where the ink lands.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory DC on a white 32-bit DIB section with a font selected, black text, transparent mode.
struct TextCanvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    HFONT font;
    HGDIOBJ oldFont;
    const DWORD* bits;
    int width, height;

    // Builds the canvas in a fixed order: memory DC, DIB section, select the bitmap, paint it
    // white, then create and select the font. The default height of -16 asks for a 16-pixel
    // character height. Every test draws on the white background and judges the result by which
    // pixels are no longer white.
    TextCanvas(int w, int h, const char* face = "Arial", int fontHeight = -16)
        : width(w), height(h) {
        BITMAPINFO info = {};
        // The negative height makes the DIB top-down, so row y starts at bits[y * width], which
        // at() relies on; 32 bits per pixel gives one DWORD per pixel with no row padding.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* raw;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
        // bits points into memory owned by the DIB section, so it stays valid only until the
        // destructor deletes the bitmap.
        bits = static_cast<const DWORD*>(raw);
        oldBitmap = SelectObject(dc, bitmap);
        // The background is painted white before any drawing so that ink() and inked() see only
        // what a test draws.
        clear();
        font = CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                          face);
        oldFont = SelectObject(dc, font);
        SetTextColor(dc, kBlack);
        // In transparent mode TextOut leaves the pixels around the glyphs white; tests that want a
        // filled background switch to OPAQUE themselves.
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextCanvas() {
        // The original objects are selected back in before the font and bitmap are deleted,
        // because GDI objects should not be deleted while selected into a DC. Tests that select
        // their own fonts reselect canvas.font before deleting theirs for the same reason.
        SelectObject(dc, oldFont);
        DeleteObject(font);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void clear() { PatBlt(dc, 0, 0, width, height, WHITENESS); }
    COLORREF at(int x, int y) const {
        // A DIB pixel is laid out as 0x00RRGGBB, while a COLORREF is 0x00BBGGRR, so the channels
        // are swapped. For example, pure red stored as 0x00FF0000 comes back as RGB(255, 0, 0).
        DWORD p = bits[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    bool inked(int x, int y) const { return at(x, y) != kWhite; }
    // The bounding box of every non-white pixel; empty when nothing is drawn.
    RECT ink() const {
        // The box starts inverted, with left at width and right at 0, so a blank canvas returns
        // left >= right; tests check left < right to prove that something was drawn.
        RECT r = {width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inked(x, y)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    // Right and bottom are exclusive: a single inked pixel at (3, 4) gives {3, 4,
                    // 4, 5}.
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    // Returns a copy of the whole frame, so two drawings can be compared pixel for pixel after
    // clear() wipes the canvas.
    std::vector<DWORD> pixels() const { return std::vector<DWORD>(bits, bits + width * height); }
    SIZE extent(const std::string& text) const {
        // The size starts at {-1, -1}, so a failed call that leaves it untouched cannot pass as an
        // empty extent.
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
        // Bottom starts equal to top. DT_CALCRECT then moves bottom down by the text height, and
        // it moves right out when a single line or an unbreakable word is wider than boxWidth.
        // Passing a width of 1 therefore yields the plain text extent.
        RECT r = {left, top, left + boxWidth, top};
        // A count of -1 makes DrawText treat the string as NUL-terminated.
        int height = DrawText(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
        // DrawText returns the text height, which must match the height of the rectangle it
        // computed.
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
        // A negative height requests the character height, which is the cell height minus the
        // internal leading; the ±1 absorbs rounding. For instance, a tmHeight of 19 with an
        // internal leading of 3 passes for size 16.
        EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, size, 1);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        TextCanvas cell(10, 10, "Arial", size);
        EXPECT_NEAR(cell.metrics().tmHeight, size, 1);
        // A positive height requests the cell height, which includes the leading, so the same
        // number gives a smaller font than its negative form.
        EXPECT_LT(cell.metrics().tmHeight, tm.tmHeight);
    }
}

TEST(ApiGdiText, StylesShowInTheMetricsAndTheLogicalFont) {
    // The three TRUE arguments are italic, underline and strike-out; the zeros after the charset
    // leave precision, quality and pitch at their defaults.
    HFONT font = CreateFont(-14, 0, 0, 0, FW_BOLD, TRUE, TRUE, TRUE, ANSI_CHARSET, 0, 0, 0, 0,
                            "Times New Roman");
    ASSERT_NE(font, nullptr);
    LOGFONT lf = {};
    // GetObject returns the number of bytes it wrote, so the full LOGFONT size shows that the
    // whole structure was filled.
    ASSERT_EQ(GetObject(font, sizeof lf, &lf), (int)sizeof lf);
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    TextCanvas canvas(10, 10);
    SelectObject(canvas.dc, font);
    TEXTMETRIC tm = canvas.metrics();
    // The weight is only required to be at least semibold, since the realized face may report a
    // weight other than the exact FW_BOLD requested.
    EXPECT_GE(tm.tmWeight, FW_SEMIBOLD);
    EXPECT_TRUE(tm.tmItalic);
    EXPECT_TRUE(tm.tmUnderlined);
    EXPECT_TRUE(tm.tmStruckOut);
    // The test font is deselected before it is deleted, as in the destructor.
    SelectObject(canvas.dc, canvas.font);
    DeleteObject(font);

    // Zeroing the LOGFONT leaves weight, italic, underline and strike-out at 0, so the font
    // created from it should come out plain.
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
    // NONANTIALIASED_QUALITY keeps the glyph edges pure black rather than grey, which makes the
    // pixel counts and runs repeatable.
    HFONT font = CreateFont(-20, 0, 0, 0, weight, FALSE, underline, strikeOut, ANSI_CHARSET, 0, 0,
                            NONANTIALIASED_QUALITY, 0, "Arial");
    SelectObject(canvas.dc, font);
    TextOut(canvas.dc, 10, 10, text, (int)std::strlen(text));
    StyledDrawing d;
    d.ink = canvas.ink();
    d.extent = canvas.extent(text).cx;
    // The loop bounds of 60 and 200 match the size of the canvas created above.
    for (int y = 0; y < 60; ++y) {
        int run = 0;
        for (int x = 0; x < 200; ++x) {
            bool inked = canvas.inked(x, y);
            d.inkedPixels += inked;
            // A white pixel resets the run, so longestRow holds the longest unbroken horizontal
            // stretch of ink in any one row.
            run = inked ? run + 1 : 0;
            d.longestRow = std::max(d.longestRow, run);
        }
    }
    SelectObject(canvas.dc, canvas.font);
    DeleteObject(font);
    return d;
}

TEST(ApiGdiText, UnderlineStrikeOutAndBoldShowInTheInk) {
    // The letters n and u are built from separate vertical stems, so without a line through them
    // no row holds a long horizontal run.
    const char* text = "nununu";
    StyledDrawing plain = drawStyled(text, FW_NORMAL, false, false);
    StyledDrawing underline = drawStyled(text, FW_NORMAL, true, false);
    StyledDrawing strike = drawStyled(text, FW_NORMAL, false, true);
    StyledDrawing bold = drawStyled(text, FW_BOLD, false, false);
    // Lines run most of the text's width, where the letters alone never join up.
    EXPECT_LT(plain.longestRow, plain.extent / 2);
    // An underline or strike-out line must span at least 80% of the measured width. For example,
    // an extent of 60 requires a run of 48 pixels.
    EXPECT_GE(underline.longestRow, underline.extent * 8 / 10);
    EXPECT_GE(strike.longestRow, strike.extent * 8 / 10);
    // The underline lies below the letters, the strike-out across them.
    EXPECT_GT(underline.ink.bottom, plain.ink.bottom);
    // The strike-out line lies within the letters, so the bottom of the ink does not move, whereas
    // the underline extends it.
    EXPECT_EQ(strike.ink.bottom, plain.ink.bottom);
    // Bold must add more than 10% to the ink: with 400 plain pixels it needs more than 440.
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
        // GetTextFace returns the number of characters copied, so a positive count together with a
        // non-empty first character shows that a face name was realized.
        EXPECT_GT(GetTextFace(canvas.dc, sizeof face, face), 0);
        EXPECT_NE(face[0], 0);
        // The narrow i and the wide W differ only in a proportional font, so equal extents imply
        // fixed pitch.
        SIZE narrow = canvas.extent("iiiii"), wide = canvas.extent("WWWWW");
        EXPECT_GT(narrow.cx, 0);
        if (c.fixed) {
            EXPECT_EQ(narrow.cx, wide.cx);
            // In TEXTMETRIC the TMPF_FIXED_PITCH bit is set for variable-pitch fonts and clear for
            // fixed-pitch ones, which is why fixed faces expect 0 here.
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
        // Stock fonts are never deleted; canvas.font is reselected at the end of each iteration so
        // that the destructor restores and frees its own objects.
        SelectObject(canvas.dc, GetStockObject(c.stock));
        TEXTMETRIC tm = canvas.metrics();
        // The bounds of 8 to 30 pixels only rule out fonts that are absurdly small or large.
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
        // A stock font is still a font object, so GetObject must fill a complete LOGFONT for it.
        EXPECT_EQ(GetObject(GetStockObject(c.stock), sizeof lf, &lf), (int)sizeof lf);
        SelectObject(canvas.dc, canvas.font);
    }
}

TEST(ApiGdiText, ZeroHeightGivesTheDefaultSize) {
    // A height of 0 asks GDI for its default size; the bounds of 10 to 24 accept any ordinary
    // default.
    TextCanvas canvas(10, 10, "Arial", 0);
    TEXTMETRIC tm = canvas.metrics();
    EXPECT_GE(tm.tmHeight, 10);
    EXPECT_LE(tm.tmHeight, 24);
}

TEST(ApiGdiText, ExtentsGrowWithTheTextAndHaveTheLineHeight) {
    TextCanvas canvas(10, 10);
    TEXTMETRIC tm = canvas.metrics();
    SIZE empty = canvas.extent("");
    // An empty string has no width; only cx is checked.
    EXPECT_EQ(empty.cx, 0);
    SIZE a = canvas.extent("Hello"), b = canvas.extent("Hello, world");
    // The extent's height is the full cell height, tmHeight, whatever letters the string contains.
    EXPECT_EQ(a.cy, tm.tmHeight);
    EXPECT_EQ(b.cy, tm.tmHeight);
    EXPECT_GT(a.cx, 0);
    EXPECT_GT(b.cx, a.cx);
    // The length counts: only the first five characters are measured.
    SIZE counted = {};
    // A count of 5 measures only "Hello", so the result must match the earlier measurement of
    // "Hello".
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
    // The canvas font uses ANSI_CHARSET, so each single byte selects a glyph from that character
    // set.
    const Case cases[] = {{"euro", '\x80'},        {"ellipsis", '\x85'}, {"left quote", '\x93'},
                          {"right quote", '\x94'}, {"en dash", '\x96'},  {"trade mark", '\x99'},
                          {"e acute", '\xE9'}};
    // Each call wipes the canvas, draws at (5, 5) and returns a snapshot, so frames can be
    // compared whole.
    auto inkOf = [&](const std::string& text) {
        canvas.clear();
        TextOut(canvas.dc, 5, 5, text.c_str(), (int)text.size());
        return canvas.pixels();
    };
    // The question mark is drawn first as the reference frame for a replacement glyph.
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
        // Each glyph's frame is compared with every earlier one, so no two of the bytes may draw
        // identically.
        for (const std::vector<DWORD>& other : seen)
            EXPECT_FALSE(ink == other);
        seen.push_back(ink);
        // Measuring from left 0 with a width of 1 lets DT_CALCRECT widen the rectangle to exactly
        // the text extent, so right must equal cx.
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
            // Each character is measured on its own. Pairs such as "AV", "To" and "fi" would
            // reveal kerning or ligatures if the whole string measured differently from the sum.
            for (const char* c = text; *c; ++c)
                sum += canvas.extent(std::string(1, *c)).cx;
            EXPECT_EQ(canvas.extent(text).cx, sum);
        }
    }
}

// ---- TextOut and ExtTextOut --------------------------------------------------------------------

TEST(ApiGdiText, TextOutInksInsideItsExtentInTheTextColour) {
    TextCanvas canvas(200, 40);
    // A red text colour makes drawn pixels distinguishable from both the white background and
    // black.
    SetTextColor(canvas.dc, RGB(200, 0, 0));
    EXPECT_TRUE(TextOut(canvas.dc, 10, 8, "Hxl", 3));
    SIZE size = canvas.extent("Hxl");
    RECT ink = canvas.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 8);
    // One extra pixel on the right allows for glyph overhang past the advance width.
    EXPECT_LE(ink.right, 10 + size.cx + 1);
    EXPECT_LE(ink.bottom, 8 + size.cy);
    // Somewhere the stroke of the H is solid text colour.
    bool solid = false;
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x)
            solid = solid || canvas.at(x, y) == RGB(200, 0, 0);
    EXPECT_TRUE(solid);
}

TEST(ApiGdiText, OpaqueModeFillsTheTextCellWithTheBackgroundColour) {
    TextCanvas canvas(100, 40);
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 0, 200));
    // Spaces have no ink, so every changed pixel must come from the opaque background fill, which
    // covers exactly the extent cell starting at (5, 6).
    TextOut(canvas.dc, 5, 6, "   ", 3);
    SIZE size = canvas.extent("   ");
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            bool cell = x >= 5 && x < 5 + size.cx && y >= 6 && y < 6 + size.cy;
            // ASSERT stops at the first wrong pixel instead of reporting thousands of failures.
            ASSERT_EQ(canvas.at(x, y), cell ? RGB(0, 0, 200) : kWhite) << x << "," << y;
        }
}

TEST(ApiGdiText, ExtTextOutOpaqueFillsItsRectangleAndClippedStaysInside) {
    TextCanvas canvas(100, 40);
    SetBkColor(canvas.dc, RGB(0, 200, 0));
    RECT box = {2, 3, 30, 20};
    // With ETO_OPAQUE and an empty string, only the rectangle is filled, even though the DC's
    // background mode is still TRANSPARENT; the reference point (4, 4) draws nothing.
    EXPECT_TRUE(ExtTextOut(canvas.dc, 4, 4, ETO_OPAQUE, &box, "", 0, nullptr));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            bool in = x >= 2 && x < 30 && y >= 3 && y < 20;
            ASSERT_EQ(canvas.at(x, y), in ? RGB(0, 200, 0) : kWhite) << x << "," << y;
        }
    canvas.clear();
    RECT clip = {10, 0, 25, 40};
    // The eight W's start at x = 0 and run well past x = 25, so ETO_CLIPPED must cut their ink to
    // the rectangle from 10 to 25. The check that left < right shows something still landed
    // inside.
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
    // This first draw uses the default TA_LEFT | TA_TOP and gives the reference ink box.
    TextOut(canvas.dc, 100, 20, text.c_str(), (int)text.size());
    RECT base = canvas.ink();
    struct Case {
        const char* name;
        UINT align;
        int dx, dy;
    };
    // TA_RIGHT ends the text at x, so the ink moves left by the extent; TA_CENTER moves it by
    // half. TA_BASELINE puts the baseline at y, lifting the ink by the ascent, and TA_BOTTOM lifts
    // it by the full height. For example, an ascent of 15 puts the ink 15 pixels higher.
    const Case cases[] = {
        {"right", TA_RIGHT, -size.cx, 0},
        {"centre", TA_CENTER, -size.cx / 2, 0},
        {"baseline", TA_BASELINE, 0, -tm.tmAscent},
        {"bottom", TA_BOTTOM, 0, -tm.tmHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.clear();
        // SetTextAlign returns the previous alignment. It is always TA_LEFT | TA_TOP here because
        // each iteration restores that alignment after drawing.
        EXPECT_EQ(SetTextAlign(canvas.dc, c.align), (UINT)(TA_LEFT | TA_TOP));
        EXPECT_EQ(GetTextAlign(canvas.dc), c.align);
        TextOut(canvas.dc, 100, 20, text.c_str(), (int)text.size());
        SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);
        RECT ink = canvas.ink();
        // The ±1 tolerance covers halving an odd extent for TA_CENTER.
        EXPECT_NEAR(ink.left, base.left + c.dx, 1);
        EXPECT_NEAR(ink.top, base.top + c.dy, 1);
    }
}

TEST(ApiGdiText, UpdateCpDrawsAtAndAdvancesTheCurrentPosition) {
    TextCanvas canvas(200, 40);
    TextOut(canvas.dc, 30, 8, "ab", 2);
    // The frame drawn at (30, 8) is kept as the reference for the current-position draw below.
    std::vector<DWORD> placed = canvas.pixels();
    canvas.clear();
    // With TA_UPDATECP, TextOut draws at the current position and then moves it past the text.
    SetTextAlign(canvas.dc, TA_UPDATECP);
    MoveToEx(canvas.dc, 30, 8, nullptr);
    EXPECT_TRUE(TextOut(canvas.dc, 150, 30, "ab", 2)); // the coordinates are ignored
    EXPECT_TRUE(canvas.pixels() == placed);
    POINT position;
    // This MoveToEx reads back the current position that TextOut left; the move to (0, 0) itself
    // plays no part in the check.
    MoveToEx(canvas.dc, 0, 0, &position);
    // The position advanced by exactly the extent of "ab", so it must be 30 + cx with y unchanged.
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
    // Each dx entry is the distance from one character's origin to the next: a at 10, b at 10 + 30
    // = 40, c at 40 + 7 = 47. The final 20 places nothing visible.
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
        // A box width of 3 is narrower than any of the texts, so DT_CALCRECT widens it to the
        // extent while left and top stay put.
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
    // Three lines starting from top 0 stack to 3 * tmHeight, and the width is that of the widest
    // line, "WWWW".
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
        // "cdef" is wider than "ab", so the result's width is that of the second line.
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
    // Tab stops fall every eight average character widths: with tmAveCharWidth 7, the stops are at
    // 56 and 112.
    const LONG stop = 8 * tm.tmAveCharWidth;
    // "ab" must end before the first stop; otherwise the tab would jump to the second stop and the
    // expected widths would be wrong.
    ASSERT_LT(canvas.extent("ab").cx, stop);
    RECT one = canvas.calc("ab\tcd", DT_SINGLELINE | DT_EXPANDTABS, 0, 0, 1);
    EXPECT_EQ(one.right, stop + canvas.extent("cd").cx);
    // Each tab moves to the next stop, so two tabs place "cd" at the second stop.
    RECT two = canvas.calc("ab\t\tcd", DT_SINGLELINE | DT_EXPANDTABS, 0, 0, 1);
    EXPECT_EQ(two.right, 2 * stop + canvas.extent("cd").cx);
    // Text past the first stop tabs to the next one.
    std::string wide = "x";
    // The loop grows the run of x's until it passes the first stop, and the next check requires
    // that it still ends before the second.
    while (canvas.extent(wide).cx <= stop)
        wide += 'x';
    ASSERT_LT(canvas.extent(wide).cx, 2 * stop);
    RECT past = canvas.calc(wide + "\tcd", DT_SINGLELINE | DT_EXPANDTABS, 0, 0, 1);
    EXPECT_EQ(past.right, 2 * stop + canvas.extent("cd").cx);
}

// Where DrawText puts the ink of `text` in a box, as an offset from where DT_LEFT | DT_TOP puts it.
POINT inkShift(TextCanvas& canvas, const char* text, RECT box, UINT format) {
    // The canvas is cleared and r is reset from box before each draw, so both drawings start from
    // the same rectangle.
    canvas.clear();
    RECT r = box;
    // Without alignment flags, DrawText places the line at the left and top of the box; this gives
    // the reference ink.
    DrawText(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    RECT plain = canvas.ink();
    canvas.clear();
    r = box;
    DrawText(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX | format);
    RECT moved = canvas.ink();
    // Only the differences of the ink boxes are returned, so the glyphs' own side bearings cancel
    // out.
    return {moved.left - plain.left, moved.top - plain.top};
}

TEST(ApiGdiText, AlignmentFlagsPlaceTheLineInTheBox) {
    TextCanvas canvas(300, 80);
    TEXTMETRIC tm = canvas.metrics();
    const char* text = "Player";
    const RECT box = {10, 5, 210, 65};
    // The spare space is the box size (200 × 60) minus the text: an extent of 50 leaves spareX =
    // 150, so centring shifts the ink by 75.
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
        // The ±1 tolerance covers halving an odd amount of spare space.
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
        // This draw with no vertical flag gives the frame that the flagged draw must reproduce
        // exactly.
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
    // Twenty W's are far wider than the 50-pixel box, so clipping is sure to cut them.
    const char* text = "WWWWWWWWWWWWWWWWWWWW";
    RECT box = {10, 5, 60, 35};
    DrawText(canvas.dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    RECT ink = canvas.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 60);
    canvas.clear();
    box = {10, 5, 60, 35};
    // DT_NOCLIP lets the same text run past the box's right edge at x = 60.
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
        // The rectangle is computed from (20, 10) with a width of 120 and then used as the box for
        // the real draw.
        RECT r = canvas.calc(text, format, 20, 10, 120);
        RECT drawn = r;
        DrawText(canvas.dc, text, -1, &drawn, format);
        RECT ink = canvas.ink();
        // One pixel of horizontal slack allows for overhang; vertically the ink must stay within
        // the computed lines.
        EXPECT_GE(ink.left, r.left - 1);
        EXPECT_LE(ink.right, r.right + 1);
        EXPECT_GE(ink.top, r.top);
        EXPECT_LE(ink.bottom, r.bottom);
    }
}

TEST(ApiGdiText, EndEllipsisKeepsTheLongestPrefixThatFitsWithTheDots) {
    TextCanvas canvas(300, 40);
    const std::string text = "A rather long nickname for a small box";
    // The box is exactly as wide as "A rather long", so the full text cannot fit.
    const LONG boxWidth = canvas.extent("A rather long").cx;
    // The longest prefix that fits with the three dots after it.
    std::string shown;
    // Prefixes are tried from the longest down, and the first that fits together with "..." is the
    // one DrawText is expected to show.
    for (size_t n = text.size(); n > 0; --n) {
        std::string candidate = text.substr(0, n) + "...";
        if (canvas.extent(candidate).cx <= boxWidth) {
            shown = candidate;
            break;
        }
    }
    // ASSERT stops the test if no prefix fits with the dots, since there would be nothing to
    // compare.
    ASSERT_FALSE(shown.empty());
    RECT box = {5, 5, 5 + boxWidth, 30};
    DrawText(canvas.dc, text.c_str(), -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    std::vector<DWORD> withEllipsis = canvas.pixels();
    RECT ink = canvas.ink();
    EXPECT_LE(ink.right, 5 + boxWidth + 1);
    canvas.clear();
    TextOut(canvas.dc, 5, 5, shown.c_str(), (int)shown.size());
    // DrawText with left and top placement draws from the box's top-left corner, so TextOut of the
    // expected string at (5, 5) must give the same pixels.
    EXPECT_TRUE(canvas.pixels() == withEllipsis) << "expected \"" << shown << "\"";
    // Text that fits is drawn whole, without dots.
    canvas.clear();
    RECT wide = {5, 5, 295, 30};
    // The 290-pixel box is meant to hold the whole text, which must then match a plain TextOut
    // with no dots.
    DrawText(canvas.dc, text.c_str(), -1, &wide, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    std::vector<DWORD> whole = canvas.pixels();
    canvas.clear();
    TextOut(canvas.dc, 5, 5, text.c_str(), (int)text.size());
    EXPECT_TRUE(canvas.pixels() == whole);
}

TEST(ApiGdiText, DrawTextDrawsOnlyTheCountedCharacters) {
    TextCanvas canvas(200, 40);
    RECT box = {0, 0, 200, 40};
    // A count of 5 limits DrawText to "Hello", so the result must match drawing "Hello" by itself.
    DrawText(canvas.dc, "Hello, world", 5, &box, DT_SINGLELINE | DT_NOPREFIX);
    std::vector<DWORD> counted = canvas.pixels();
    canvas.clear();
    box = {0, 0, 200, 40};
    DrawText(canvas.dc, "Hello", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_TRUE(canvas.pixels() == counted);
}

} // namespace
