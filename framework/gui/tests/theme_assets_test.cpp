// What a theme supplies besides defines: fonts by name (system fonts with their face and size,
// bitmap fonts cut into 93 glyphs and drawn by the character map), the icon cache, and image
// lists cut from bitmap strips.
#include "support/gui_fixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A 24-bit memory canvas filled with white, for drawing bitmap-font text on.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Canvas(int w, int h) {
        // The bitmap is made compatible with the screen DC rather than the new memory DC, whose
        // default bitmap is one monochrome pixel; the screen DC is released once both exist.
        HDC screen = GetDC(NULL);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(NULL, screen);
        // The original object is kept in old so the destructor can select it back before the
        // bitmap is deleted, as a bitmap still selected into a DC cannot be deleted.
        old = SelectObject(dc, bitmap);
        RECT all = {0, 0, w, h};
        // The whole canvas starts white, so cellAt reads -1 wherever no glyph landed; the brush is
        // deleted right away since FillRect does not keep it.
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    ~Canvas() {
        // Restoring the first object releases the bitmap from the DC before it and then the DC are
        // deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The glyph cell drawn at (x, y): the test sheet paints cell i in colour (i, 100, 200);
    // -1 for untouched white, -2 for anything else.
    int cellAt(int x, int y) {
        COLORREF c = GetPixel(dc, x, y);
        if (c == RGB(255, 255, 255)) return -1;
        // Example: a pixel of RGB(7, 100, 200) reads as cell 7, and a pixel whose green or blue is
        // anything else, such as a blended edge, reads -2.
        return GetGValue(c) == 100 && GetBValue(c) == 200 ? GetRValue(c) : -2;
    }
};

class ThemeAssets : public GuiTest {};

TEST_F(ThemeAssets, SystemFontsHaveTheFaceAndSizeTheirStatementGives) {
    PVEK_FONT font = vekThemeGetFont("boxfont");
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->hFont);
    // A system font carries no glyph image list.
    EXPECT_EQ(font->hList, nullptr);
    LOGFONT info = {};
    ASSERT_TRUE(GetObject(font->hFont, sizeof info, &info));
    EXPECT_EQ(info.lfHeight, 13);
    EXPECT_STREQ(info.lfFaceName, "Arial");
    // An unknown name yields null, not a fallback font.
    EXPECT_EQ(vekThemeGetFont("Nothing"), nullptr);
}

TEST_F(ThemeAssets, AFontWithoutSizeTakesThePreviousSizeOfItsScript) {
    // The loaded theme is freed first, so the load below reads the new Shared.vek instead of
    // keeping the fonts already made.
    vekThemeFree();
    // Same has no Size and takes the 20 of Big, the statement before it; NoFace has a Size but no
    // Face and is not created.
    writeSandboxFile("Themes/Test/Shared.vek", "[Font Name=Big Type=System Face=Arial Size=20]\n"
                                               "[Font Name=Same Type=System Face=Arial]\n"
                                               "[Font Name=NoFace Type=System Size=9]\n");
    vekThemeLoad();
    LOGFONT info = {};
    GetObject(vekThemeGetFont("Same")->hFont, sizeof info, &info);
    EXPECT_EQ(info.lfHeight, 20);
    EXPECT_EQ(vekThemeGetFont("NoFace"), nullptr) << "Face is required";
}

TEST_F(ThemeAssets, SystemFontStylesFollowTheFlags) {
    // Each bit of the flags argument of vekFontCreate drives one LOGFONT field, and 0xF00 sets all
    // four, giving weight 700 with italic, underline and strike-out on.
    struct Case {
        const char* what;
        DWORD flags;
        LONG weight;
        BYTE italic, underline, strike;
    } cases[] = {{"plain", 0, 400, 0, 0, 0},         {"bold", 0x100, 700, 0, 0, 0},
                 {"italic", 0x200, 400, 1, 0, 0},     {"underline", 0x400, 400, 0, 1, 0},
                 {"strike-out", 0x800, 400, 0, 0, 1}, {"all", 0xF00, 700, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PVEK_FONT font = vekFontCreate("Arial", 12, c.flags);
        ASSERT_TRUE(font);
        LOGFONT info = {};
        GetObject(font->hFont, sizeof info, &info);
        EXPECT_EQ(info.lfWeight, c.weight);
        // The !! compares only whether each BYTE is non-zero, not its exact value.
        EXPECT_EQ(!!info.lfItalic, !!c.italic);
        EXPECT_EQ(!!info.lfUnderline, !!c.underline);
        EXPECT_EQ(!!info.lfStrikeOut, !!c.strike);
        // Each font is closed inside the loop, with null expected back, before the next case makes
        // its own.
        EXPECT_EQ(vekFontClose(font), nullptr);
    }
}

TEST_F(ThemeAssets, ABitmapFontDrawsGlyphsByTheCharacterMap) {
    PVEK_FONT font = vekThemeGetFont("GlyphFont");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->iWidth, 10) << "a 310 x 30 sheet holds 10 x 10 glyphs";
    EXPECT_EQ(font->iHeight, 10);
    // Cell numbers follow the sheet's map: a to z are 0 to 25 with H drawn like h as 7, the digits
    // 0 to 9 are 31 to 40, and the punctuation shown takes 44 to 60. The sheet holds 310 / 10 = 31
    // columns by 30 / 10 = 3 rows, 93 cells.
    struct Case {
        const char* text;
        std::vector<int> cells;
    } cases[] = {
        {"Hi!", {7, 8, 48}},
        {"az09", {0, 25, 31, 40}},
        {"()-'!_+\\/", {44, 45, 46, 47, 48, 49, 50, 51, 52}},
        {"[]^&%.=#", {53, 54, 55, 56, 57, 58, 59, 60}},
        {"a b", {0, -1, 1}}, // a character off the map takes its place but draws nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Canvas canvas(200, 20);
        RECT rect = {0, 0, 200, 20};
        // The return value counts glyph positions used, including the blank step taken for a
        // character off the map.
        EXPECT_EQ(vekFontDraw(font, canvas.dc, &rect, c.text, 0), (int)c.cells.size());
        // Each 10-pixel cell is sampled at its centre, x = i * 10 + 5 and y = 5, so the third
        // glyph is read at (25, 5).
        for (size_t i = 0; i < c.cells.size(); i++) EXPECT_EQ(canvas.cellAt((int)i * 10 + 5, 5), c.cells[i]);
        // One cell past the text must still be white, proving nothing was drawn beyond it.
        EXPECT_EQ(canvas.cellAt((int)c.cells.size() * 10 + 5, 5), -1);
    }
}

TEST_F(ThemeAssets, BitmapFontTextThatIsTooWideIsCutOrEndsInDots) {
    PVEK_FONT font = vekThemeGetFont("GlyphFont");
    ASSERT_TRUE(font);
    struct Case {
        const char* what;
        UINT flags;
        int width;
        std::vector<int> cells;
    } cases[] = {
        {"cut to what fits", 0, 45, {0, 1, 2, 3}},
        {"three dots after what fits less three", DT_END_ELLIPSIS, 65, {0, 1, 2, 58, 58, 58}},
        {"no clipping draws it all", DT_NOCLIP, 45, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(200, 20);
        RECT rect = {0, 0, c.width, 20};
        vekFontDraw(font, canvas.dc, &rect, "abcdefgh", c.flags);
        for (size_t i = 0; i < c.cells.size(); i++) EXPECT_EQ(canvas.cellAt((int)i * 10 + 5, 5), c.cells[i]);
        EXPECT_EQ(canvas.cellAt((int)c.cells.size() * 10 + 5, 5), -1);
    }
    Canvas canvas(50, 20);
    RECT narrow = {0, 0, 25, 20};
    // Width 25 holds two cells, fewer than the three dots need, so nothing is drawn and 0 is
    // returned.
    EXPECT_EQ(vekFontDraw(font, canvas.dc, &narrow, "abc", DT_END_ELLIPSIS), 0)
        << "no room for one glyph before the dots";
    // Width 5 is less than one 10-pixel glyph, so nothing fits; a null font or null text also
    // returns 0.
    RECT none = {0, 0, 5, 20};
    EXPECT_EQ(vekFontDraw(font, canvas.dc, &none, "abc", 0), 0);
    EXPECT_EQ(vekFontDraw(NULL, canvas.dc, &none, "abc", 0), 0);
    EXPECT_EQ(vekFontDraw(font, canvas.dc, &none, NULL, 0), 0);
}

TEST_F(ThemeAssets, BitmapFontTextCanBeCentredAndMeasured) {
    PVEK_FONT font = vekThemeGetFont("GlyphFont");
    Canvas canvas(100, 40);
    RECT rect = {0, 0, 100, 40};
    vekFontDraw(font, canvas.dc, &rect, "ab", DT_CENTER | DT_VCENTER);
    EXPECT_EQ(canvas.cellAt(45, 20), 0) << "starts at (100 - 20) / 2 and (40 - 10) / 2";
    EXPECT_EQ(canvas.cellAt(55, 20), 1);
    // Row 10 lies above the glyphs, which start at row 15, so it stays white.
    EXPECT_EQ(canvas.cellAt(45, 10), -1);
    // DT_CALCRECT keeps left and top and sets right to 5 + 3 * 10 = 35 and bottom to 7 + 10 = 17.
    RECT measure = {5, 7, 100, 40};
    Canvas blank(100, 40);
    vekFontDraw(font, blank.dc, &measure, "abc", DT_CALCRECT);
    EXPECT_EQ(measure.right, 35);
    EXPECT_EQ(measure.bottom, 17);
    EXPECT_EQ(blank.cellAt(10, 10), -1) << "measuring draws nothing";
}

TEST_F(ThemeAssets, IconsAreLoadedOnceAndRememberedEvenWhenMissing) {
    HICON seven = vekThemeGetIcon("Main", 7);
    ASSERT_TRUE(seven);
    // With icons/07.ico gone, any later answer for index 7 must come from the cache.
    fs::remove(sandboxBase() + "/Themes/Test/icons/07.ico");
    EXPECT_EQ(vekThemeGetIcon(NULL, 7), seven) << "the cache answers without the disk";
    // Index 3 has no file here, so the lookup is null.
    EXPECT_EQ(vekThemeGetIcon("Main", 3), nullptr);
    // Putting a file at 03.ico afterwards changes nothing, because the failed lookup was kept;
    // index 1, never asked for before, still loads from disk.
    fs::copy_file(sandboxBase() + "/Themes/Test/icons/01.ico",
                  sandboxBase() + "/Themes/Test/icons/03.ico");
    EXPECT_EQ(vekThemeGetIcon("Main", 3), nullptr) << "a missing icon is remembered too";
    EXPECT_TRUE(vekThemeGetIcon("Main", 1));
}

TEST_F(ThemeAssets, BitmapStripsAreCutIntoImageLists) {
    struct Case {
        const char* what;
        int width, count;
        int images, cx;
    } cases[] = {{"by cell width", 8, 0, 4, 8},
                 {"by cell count", 0, 2, 2, 16},
                 {"the whole strip", 0, 0, 1, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BITMAP info = {};
        HIMAGELIST list = vekBMPToList("strip.bmp", &info, c.width, TRUE, c.count);
        ASSERT_TRUE(list);
        // The BITMAP passed in receives the strip's dimensions.
        EXPECT_EQ(info.bmWidth, 32);
        EXPECT_EQ(ImageList_GetImageCount(list), c.images);
        int cx = 0, cy = 0;
        ImageList_GetIconSize(list, &cx, &cy);
        EXPECT_EQ(cx, c.cx);
        EXPECT_EQ(cy, 8);
        ImageList_Destroy(list);
    }
    EXPECT_EQ(vekBMPToList("nope.bmp", NULL, 8, TRUE, 0), nullptr);
    std::vector<std::string> boxes = takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the first 43 characters, up to and including the newline after the file name, are
    // compared, because the system's description follows.
    EXPECT_EQ(boxes[0].substr(0, 43), "VEK2 Error|Could not load bitmap: nope.bmp\n");
    EXPECT_TRUE(vekThemeAddImageList("Strip", "strip.bmp", 8, FALSE));
    // A second add under an existing name in other case still reports success. Strip, strip and
    // STRIP all reach one entry, which holds four images.
    EXPECT_TRUE(vekThemeAddImageList("strip", "other.bmp", 8, FALSE)) << "the name exists";
    EXPECT_EQ(ImageList_GetImageCount(vekThemeGetList("STRIP")), 4);
    // No image list was added as Main, so this lookup is null.
    EXPECT_EQ(vekThemeGetList("Main"), nullptr);
}

TEST_F(ThemeAssets, ThePaletteFileStoresBlueGreenRed) {
    ASSERT_TRUE(vekGUILoadMainPal("palette.pal"));
    HPALETTE palette = vekGUIGetPalette();
    ASSERT_TRUE(palette);
    PALETTEENTRY entry = {};
    ASSERT_EQ(GetPaletteEntries(palette, 10, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, 5);
    EXPECT_EQ(entry.peGreen, 245);
    EXPECT_EQ(entry.peBlue, 10);

    // A file of 124 zero bytes is too short to be taken as a palette.
    writeSandboxFile("Themes/Test/short.pal", std::string(24 + 100, '\0'));
    EXPECT_FALSE(vekGUILoadMainPal("short.pal"));
    EXPECT_FALSE(vekGUILoadMainPal("nothing.pal"));
    // Both failed loads keep the palette handle from the good file.
    EXPECT_EQ(vekGUIGetPalette(), palette) << "a file that can't be read leaves the palette";
}

} // namespace
