// Regions from bitmaps and the shapes of bitmap windows: the region holds exactly the pixels that
// differ from the top-left one (checked pixel by pixel on random bitmaps of several depths and on
// the theme's drawn skins), kept as banded, coalesced rectangles; a skinned window's shape keeps
// its corners and stretches its tiled strips, and its background is painted to match.
#include "support/gui_fixture.h"

#include "gui_internal.h"

#include <random>

namespace {

// A bottom-up DIB section of the given depth with its own pixel writer (colour indexes for 8 bits).
struct Dib {
    // bits points into memory owned by the DIB section and is valid only while bitmap exists.
    HBITMAP bitmap = NULL;
    BYTE* bits = NULL;
    int width, height, depth, stride;
    Dib(int w, int h, int bpp) : width(w), height(h), depth(bpp) {
        // Leaves room for a full 256-entry palette, although only 8-bit bitmaps fill it.
        std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        BITMAPINFO* info = (BITMAPINFO*)block.data();
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = w;
        // A positive height makes the section bottom-up, which set() corrects for.
        info->bmiHeader.biHeight = h;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = (WORD)bpp;
        if (bpp == 8) {
            info->bmiHeader.biClrUsed = 256;
            // Entries are stored blue, green, red. The red byte 255-i differs for every index, so
            // no two indexes share a colour.
            for (int i = 0; i < 256; i++) info->bmiColors[i] = {(BYTE)i, (BYTE)(i * 3), (BYTE)(255 - i), 0};
        }
        bitmap = CreateDIBSection(NULL, info, DIB_RGB_COLORS, (void**)&bits, NULL, 0);
        // Rows are padded to 4 bytes. For example, 33 pixels at 24 bits: (792+31)/32 = 25 words,
        // so 100 bytes for 99 bytes of pixels.
        stride = ((w * bpp + 31) / 32) * 4;
    }
    ~Dib() { DeleteObject(bitmap); }
    // Writes value (an index, or a 0xRRGGBB colour) at the top-down point.
    void set(int x, int y, DWORD value) {
        // The top-down row y is stored at row height-1-y, and each pixel takes depth/8 bytes.
        BYTE* p = bits + (size_t)(height - 1 - y) * stride + (size_t)x * (depth / 8);
        if (depth == 8) *p = (BYTE)value;
        else {
            // Bytes are stored as blue, green, red: 0xFF00FF becomes FF, 00, FF.
            p[0] = (BYTE)value;
            p[1] = (BYTE)(value >> 8);
            p[2] = (BYTE)(value >> 16);
            if (depth == 32) p[3] = 0;
        }
    }
};

// Every pixel of the bitmap is inside the region exactly when it differs from the top-left one.
void expectMatchesPixels(HRGN region, const std::vector<std::vector<DWORD>>& pixels) {
    // The key colour is whatever the top-left pixel holds, as in the rule the region follows.
    DWORD key = pixels[0][0];
    int mismatches = 0;
    for (size_t y = 0; y < pixels.size(); y++)
        for (size_t x = 0; x < pixels[y].size(); x++)
            if ((bool)PtInRegion(region, (int)x, (int)y) != (pixels[y][x] != key)) mismatches++;
    EXPECT_EQ(mismatches, 0);
    // The points just left of, right of and below the bitmap must be outside the region.
    EXPECT_FALSE(PtInRegion(region, -1, 0));
    EXPECT_FALSE(PtInRegion(region, (int)pixels[0].size(), 0));
    EXPECT_FALSE(PtInRegion(region, 0, (int)pixels.size()));
}

// Bands: rectangles ordered top to bottom and left to right, the ones of a band sharing its top and
// bottom and not touching; coalesced: two bands that meet never have the same spans.
void expectBanded(const std::vector<RECT>& rects) {
    // bands holds each band's horizontal spans, and edges holds the same band's top and bottom at
    // the same index.
    std::vector<std::vector<std::pair<LONG, LONG>>> bands;
    std::vector<std::pair<LONG, LONG>> edges;
    for (size_t i = 0; i < rects.size(); i++) {
        const RECT& r = rects[i];
        ASSERT_LT(r.left, r.right);
        ASSERT_LT(r.top, r.bottom);
        // A rectangle with a new top starts a band, which must not overlap the previous one.
        if (i == 0 || r.top != rects[i - 1].top) {
            if (i > 0) {
                ASSERT_GE(r.top, rects[i - 1].bottom);
            }
            bands.emplace_back();
            edges.push_back({r.top, r.bottom});
        } else {
            ASSERT_EQ(r.bottom, rects[i - 1].bottom);
            // Requiring left to be strictly greater than the previous right rules out touching
            // runs, which should have been merged into one.
            ASSERT_GT(r.left, rects[i - 1].right) << "runs of a band never touch";
        }
        bands.back().push_back({r.left, r.right});
    }
    // Only bands that meet, where one's top equals the previous bottom, must differ; bands with a
    // gap between them may repeat the same spans.
    for (size_t b = 1; b < bands.size(); b++)
        if (edges[b].first == edges[b - 1].second) {
            EXPECT_NE(bands[b], bands[b - 1]) << "band " << b;
        }
}

class Regions : public GuiTest {};

TEST_F(Regions, RandomBitmapsOfEveryDepthMatchTheirPixels) {
    // Widths are chosen so rows need padding: 33 by 3 bytes is 99 of 100, 29 bytes is 29 of 32. A
    // one-pixel-wide bitmap is also covered.
    struct Case {
        const char* what;
        int width, height, depth, percent;
    } cases[] = {
        {"32-bit, half opaque", 37, 23, 32, 50},   {"24-bit, padded rows", 33, 17, 24, 70},
        {"8-bit palette", 29, 19, 8, 30},           {"mostly transparent", 64, 40, 32, 3},
        {"mostly opaque", 64, 40, 24, 97},          {"one pixel wide", 1, 30, 24, 50},
    };
    // A fixed seed makes every run draw the same bitmaps.
    std::mt19937 random(2026);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib dib(c.width, c.height, c.depth);
        std::vector<std::vector<DWORD>> pixels(c.height, std::vector<DWORD>(c.width));
        // The opaque values 1 to 5, or 0x100000 to 0x100002, never equal the key. The top-left
        // pixel, where x and y are both 0, is always the key.
        DWORD key = c.depth == 8 ? 7 : 0xFF00FF;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                bool opaque = (x || y) && (int)(random() % 100) < c.percent;
                DWORD value = opaque ? (c.depth == 8 ? 1 + random() % 5 : 0x100000 + random() % 3)
                                     : key;
                pixels[y][x] = value;
                dib.set(x, y, value);
            }
        // The same bitmap is checked twice: the region pixel by pixel, and the rectangles from
        // opaqueRects for their band form.
        HRGN region = vekRgnFromBitmap(dib.bitmap);
        ASSERT_TRUE(region);
        expectMatchesPixels(region, pixels);
        DeleteObject(region);
        std::vector<RECT> rects;
        ASSERT_TRUE(vekgui::opaqueRects(dib.bitmap, rects));
        expectBanded(rects);
    }
}

TEST_F(Regions, DrawnSkinsBecomeFewBands) {
    HBITMAP skin = (HBITMAP)LoadImage(NULL, (sandboxBase() + "/Themes/Test/main.bmp").c_str(),
                                      IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_TRUE(skin);
    std::vector<RECT> rects;
    ASSERT_TRUE(vekgui::opaqueRects(skin, rects));
    expectBanded(rects);
    // Rounded corners of radius 16 top and bottom, one straight band between.
    EXPECT_LE(rects.size(), 2u * 16 + 1);
    RECT box;
    HRGN region = vekRgnFromBitmap(skin);
    GetRgnBox(region, &box);
    EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right, box.bottom}),
              std::vector<LONG>({0, 0, 180, 260}));
    // The top-left corner falls in the rounded-off area, while the middle of the top row is
    // opaque.
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_TRUE(PtInRegion(region, 90, 0));
    DeleteObject(region);
    DeleteObject(skin);
}

TEST_F(Regions, AFirstRowOfTheKeyColourStartsTheRegionAtRowOne) {
    // small.bmp's first row is all key colour, so the region's box begins at row 1. It also has a
    // key-coloured hole around (20, 15).
    HBITMAP small = vekgui::loadThemeBitmap("small.bmp");
    HRGN region = vekRgnFromBitmap(small);
    RECT box;
    GetRgnBox(region, &box);
    EXPECT_EQ(box.top, 1);
    EXPECT_FALSE(PtInRegion(region, 20, 15)) << "the hole";
    EXPECT_TRUE(PtInRegion(region, 5, 15));
    DeleteObject(region);
    DeleteObject(small);
}

TEST_F(Regions, NoOpaquePixelGivesNoRegionAndABadHandleIsTold) {
    // Every pixel equals the top-left one, so nothing is opaque: null is returned without a
    // message. A bad handle also gives null, but with a message.
    Dib blank(10, 10, 24);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) blank.set(x, y, 0x123456);
    EXPECT_EQ(vekRgnFromBitmap(blank.bitmap), nullptr);
    EXPECT_TRUE(takeMessageBoxes().empty());
    EXPECT_EQ(vekRgnFromBitmap((HBITMAP)(UINT_PTR)0x1234), nullptr);
    EXPECT_EQ(takeMessageBoxes(),
              std::vector<std::string>{"VEK|Invalid hBitmap passed to vekRgnFromBitmap"});
}

// quarters.bmp, 30 x 20: row 0 transparent, a white frame; inside it columns 1-9 blue, 10-11
// green (the tiled strip), 12-28 red, and rows 15-18 dark grey.
class SkinShape : public GuiTest {
protected:
    // Builds a bitmap window on quarters.bmp with xMid 10 and yMid 12; xTile is set by each test.
    PVEK_WINDOW make(int xTile) {
        return createFrom("[BeginWindowCreate name=Q BitmapWindow background=quarters.bmp "
                          "width=30 height=20 xMid=10 xTile=" +
                              std::to_string(xTile) + " yMid=12 yTile=1]",
                          "Q");
    }
    // Paints the skin into an off-screen bitmap the size of the window and reads one pixel, so the
    // result does not depend on what the screen shows.
    COLORREF painted(PVEK_WINDOW window, int x, int y) {
        RECT rect;
        GetWindowRect(window->hWnd, &rect);
        HDC screen = GetDC(NULL);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, rect.right - rect.left, rect.bottom - rect.top);
        ReleaseDC(NULL, screen);
        HGDIOBJ old = SelectObject(dc, canvas);
        vekgui::skinPaint(window, dc);
        COLORREF colour = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteObject(canvas);
        DeleteDC(dc);
        return colour;
    }
    // Keeps the window's position and changes only its size.
    void resize(PVEK_WINDOW window, int w, int h) {
        RECT at;
        GetWindowRect(window->hWnd, &at);
        vekGUIPos(window->hWnd, at.left, at.top, w, h, FALSE);
    }
};

TEST_F(SkinShape, CornersKeepTheirShapeAndTheStripsStretch) {
    PVEK_WINDOW window = make(2);
    resize(window, 50, 30);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window->hWnd, shape), ERROR);
    RECT box;
    GetRgnBox(shape, &box);
    // The box top stays at 1 because row 0 of the bitmap is key colour.
    EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right, box.bottom}),
              std::vector<LONG>({0, 1, 50, 30})) << "the first row stays out";
    // gx and gy are the growth over the bitmap: 50-30 = 20 and 30-20 = 10.
    EXPECT_EQ(window->pSkin->gx, 20);
    EXPECT_EQ(window->pSkin->gy, 10);
    DeleteObject(shape);

    struct Case {
        const char* what;
        int x, y;
        COLORREF colour;
    } cases[] = {
        {"left quarter stays", 5, 5, RGB(0, 0, 0xC0)},
        {"strip at its place", 10, 5, RGB(0, 0xC0, 0)},
        {"strip repeated into the growth", 25, 5, RGB(0, 0xC0, 0)},
        {"last column of the growth", 31, 5, RGB(0, 0xC0, 0)},
        {"right quarter moved by the growth", 32, 5, RGB(0xC0, 0, 0)},
        {"right frame moved", 49, 5, RGB(255, 255, 255)},
        {"bottom rows moved down", 5, 27, RGB(0x40, 0x40, 0x40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(painted(window, c.x, c.y), c.colour);
    }
}

TEST_F(SkinShape, ABitmapWindowIsNeverSmallerThanItsBitmap) {
    PVEK_WINDOW window = make(1);
    // A size smaller than the bitmap is ignored: the window stays 30 by 20 and gx stays 0.
    resize(window, 10, 5);
    RECT rect;
    GetWindowRect(window->hWnd, &rect);
    EXPECT_EQ(rect.right - rect.left, 30);
    EXPECT_EQ(rect.bottom - rect.top, 20);
    EXPECT_EQ(window->pSkin->gx, 0);
}

TEST_F(SkinShape, TheEdgesOfTheShapeStartAResize) {
    PVEK_WINDOW window = make(2);
    resize(window, 60, 40);
    struct Case {
        const char* what;
        int x, y;
        UINT edges;
    } cases[] = {
        {"left edge", 1, 20, 1},     {"right edge", 58, 20, 2},  {"bottom edge", 30, 38, 4},
        {"top edge", 30, 2, 8},      {"middle", 30, 20, 0},      {"top-left corner", 1, 2, 9},
        {"bottom-right corner", 58, 38, 6}, {"outside the shape", 30, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vekgui::skinEdgeAt(window, {c.x, c.y}), c.edges);
    }
}

} // namespace
