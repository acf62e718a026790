// Image lists: adding with masks, masked, blended and opaque drawing, overlays, icons in and out.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <functional>

// Image lists: adding strips with masks or a mask colour, masked and opaque drawing with the
// background colour rules, overlays, icons in and out, and the bookkeeping calls.
namespace rules {

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kScreen = RGB(0, 120, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A 32-bit top-down DIB section drawn pixel by pixel.
HBITMAP makeBitmap(int w, int h, const std::function<COLORREF(int, int)>& colour) {
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(dc, x, y, colour(x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// A monochrome mask: set bits are transparent.
HBITMAP makeMask(int w, int h, const std::function<bool(int, int)>& transparent) {
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(dc, x, y, transparent(x, y) ? kWhite : kBlack);
    SelectObject(dc, old);
    DeleteDC(dc);
    return mask;
}

// Image i of a strip of 8x8 images: its own colour, with the key colour in a 3x3 top-left corner.
COLORREF imageColour(int i) {
    return RGB(40 + i * 60, 10 * i, 200 - i * 30);
}
bool cornerAt(int x, int y) {
    return x < 3 && y < 3;
}
COLORREF stripPixel(int x, int y) {
    return cornerAt(x % 8, y) ? kKey : imageColour(x / 8);
}

// A 20x12 canvas filled with the screen colour.
struct Screen : Canvas {
    Screen() : Canvas(20, 12, kScreen) {}
    // The 8x8 block at (x0, y0) against a function of the block position; outside it the screen.
    void expectBlock(int x0, int y0, const std::function<COLORREF(int, int)>& want, int w = 8,
                     int h = 8) const {
        expect([&](int x, int y) {
            bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            return in ? want(x - x0, y - y0) : kScreen;
        });
    }
};

// A masked list holding the three images of the strip, added by mask colour.
struct List {
    HIMAGELIST h;
    explicit List(UINT flags = ILC_COLOR24 | ILC_MASK) {
        h = ImageList_Create(8, 8, flags, 1, 2);
        HBITMAP strip = makeBitmap(24, 8, stripPixel);
        added = ImageList_AddMasked(h, strip, kKey);
        DeleteObject(strip);
    }
    ~List() { ImageList_Destroy(h); }
    int added;
};

// ---- Adding ------------------------------------------------------------------------------------

TEST(ApiGdiImageList, StripsAddOneImagePerWidthAndReturnTheFirstIndex) {
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 0, 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 8);
    EXPECT_EQ(cy, 8);
    HBITMAP strip = makeBitmap(24, 8, stripPixel);
    HBITMAP mask = makeMask(24, 8, [](int x, int y) { return cornerAt(x % 8, y); });
    EXPECT_EQ(ImageList_Add(list, strip, mask), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    // A strip that is not a whole number of images wide adds the whole ones; the list grows.
    HBITMAP odd = makeBitmap(20, 8, stripPixel);
    EXPECT_EQ(ImageList_Add(list, odd, nullptr), 3);
    EXPECT_EQ(ImageList_GetImageCount(list), 5);
    EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), 5);
    EXPECT_EQ(ImageList_GetImageCount(list), 8);
    DeleteObject(strip);
    DeleteObject(mask);
    DeleteObject(odd);
    EXPECT_TRUE(ImageList_Destroy(list));
}

TEST(ApiGdiImageList, ImageInfoGivesEachImageItsOwnPlaceInTheListBitmaps) {
    List list;
    ASSERT_EQ(list.added, 0);
    RECT seen[3];
    for (int i = 0; i < 3; ++i) {
        IMAGEINFO info = {};
        ASSERT_TRUE(ImageList_GetImageInfo(list.h, i, &info));
        ASSERT_NE(info.hbmImage, nullptr);
        ASSERT_NE(info.hbmMask, nullptr);
        EXPECT_EQ(info.rcImage.right - info.rcImage.left, 8);
        EXPECT_EQ(info.rcImage.bottom - info.rcImage.top, 8);
        seen[i] = info.rcImage;
        // The image as stored, with the key colour turned black by AddMasked.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, info.hbmImage);
        EXPECT_EQ(GetPixel(dc, info.rcImage.left + 5, info.rcImage.top + 5), imageColour(i));
        EXPECT_EQ(GetPixel(dc, info.rcImage.left + 1, info.rcImage.top + 1), kBlack);
        SelectObject(dc, info.hbmMask);
        EXPECT_EQ(GetPixel(dc, info.rcImage.left + 1, info.rcImage.top + 1), kWhite);
        EXPECT_EQ(GetPixel(dc, info.rcImage.left + 5, info.rcImage.top + 5), kBlack);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    EXPECT_FALSE(seen[0].left == seen[1].left && seen[0].top == seen[1].top);
    EXPECT_FALSE(seen[1].left == seen[2].left && seen[1].top == seen[2].top);
    IMAGEINFO info;
    EXPECT_FALSE(ImageList_GetImageInfo(list.h, 3, &info));
    EXPECT_FALSE(ImageList_GetImageInfo(list.h, -1, &info));
}

// ---- Drawing -----------------------------------------------------------------------------------

TEST(ApiGdiImageList, DrawStylesAndBackgroundColours) {
    const COLORREF blue = RGB(0, 0, 220);
    const COLORREF listBk = RGB(90, 90, 10);
    struct Case {
        const char* name;
        COLORREF listBackground; // set on the list first
        bool drawEx;
        COLORREF drawBackground; // for ImageList_DrawEx
        UINT style;
        std::function<COLORREF(int, int)> corner; // what the transparent corner shows
        bool maskOnly;
    };
    auto screen = [](int, int) { return kScreen; };
    const Case cases[] = {
        {"transparent", CLR_NONE, false, 0, ILD_TRANSPARENT, screen, false},
        {"normal without a background colour", CLR_NONE, false, 0, ILD_NORMAL, screen, false},
        {"normal over the list's background", listBk, false, 0, ILD_NORMAL,
         [&](int, int) { return listBk; }, false},
        {"transparent ignores the list's background", listBk, false, 0, ILD_TRANSPARENT, screen,
         false},
        {"DrawEx with its own background", listBk, true, blue, ILD_NORMAL,
         [&](int, int) { return blue; }, false},
        {"DrawEx with the default background", listBk, true, CLR_DEFAULT, ILD_NORMAL,
         [&](int, int) { return listBk; }, false},
        {"DrawEx with no background", listBk, true, CLR_NONE, ILD_NORMAL, screen, false},
        {"mask", CLR_NONE, false, 0, ILD_MASK, [](int, int) { return kWhite; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        ImageList_SetBkColor(list.h, c.listBackground);
        EXPECT_EQ(ImageList_GetBkColor(list.h), c.listBackground);
        Screen canvas;
        BOOL ok = c.drawEx ? ImageList_DrawEx(list.h, 1, canvas.dc, 4, 2, 0, 0, c.drawBackground,
                                              CLR_NONE, c.style)
                           : ImageList_Draw(list.h, 1, canvas.dc, 4, 2, c.style);
        EXPECT_TRUE(ok);
        canvas.expectBlock(4, 2, [&](int x, int y) {
            if (cornerAt(x, y)) return c.corner(x, y);
            return c.maskOnly ? kBlack : imageColour(1);
        });
    }
}

TEST(ApiGdiImageList, BlendStylesMixTheImageWithTheForegroundColour) {
    // Image 0's colour against a blend colour, 25 or 50 percent of the way; the masked corner is
    // left alone.
    const COLORREF image = imageColour(0);
    auto mix = [&](COLORREF blend, int percent) {
        auto channel = [&](int a, int b) { return a + (b - a) * percent / 100; };
        return RGB(channel(GetRValue(image), GetRValue(blend)),
                   channel(GetGValue(image), GetGValue(blend)),
                   channel(GetBValue(image), GetBValue(blend)));
    };
    const COLORREF white = kWhite;
    struct Case {
        const char* name;
        UINT style;
        COLORREF foreground;
        COLORREF want;
    };
    const Case cases[] = {
        {"50 percent", ILD_BLEND50, white, mix(white, 50)},
        {"25 percent", ILD_BLEND25, white, mix(white, 25)},
        {"selected is 50 percent", ILD_SELECTED, white, mix(white, 50)},
        {"default is the highlight colour", ILD_BLEND50, CLR_DEFAULT,
         mix(GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF, 50)},
        {"no colour blends with what is underneath", ILD_BLEND50, CLR_NONE, mix(kScreen, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        Screen canvas;
        EXPECT_TRUE(ImageList_DrawEx(list.h, 0, canvas.dc, 0, 0, 0, 0, CLR_NONE, c.foreground,
                                     ILD_TRANSPARENT | c.style));
        COLORREF got = GetPixel(canvas.dc, 5, 5);
        EXPECT_NEAR(GetRValue(got), GetRValue(c.want), 8) << std::hex << got;
        EXPECT_NEAR(GetGValue(got), GetGValue(c.want), 8) << std::hex << got;
        EXPECT_NEAR(GetBValue(got), GetBValue(c.want), 8) << std::hex << got;
        EXPECT_EQ(GetPixel(canvas.dc, 1, 1), kScreen);
    }
}

TEST(ApiGdiImageList, ListsWithoutAMaskDrawTheWholeImage) {
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
    HBITMAP strip = makeBitmap(8, 8, stripPixel);
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    DeleteObject(strip);
    Screen canvas;
    EXPECT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_TRANSPARENT));
    canvas.expectBlock(0, 0, stripPixel);
    ImageList_Destroy(list);
}

TEST(ApiGdiImageList, DrawExDrawsOnlyThePartAsked) {
    List list;
    Screen canvas;
    EXPECT_TRUE(ImageList_DrawEx(list.h, 2, canvas.dc, 1, 1, 5, 4, CLR_NONE, CLR_NONE, ILD_NORMAL));
    canvas.expectBlock(
        1, 1, [](int x, int y) { return cornerAt(x, y) ? kScreen : imageColour(2); }, 5, 4);
}

TEST(ApiGdiImageList, OverlaysDrawTransparentlyOverTheImage) {
    // Image 3 is an overlay: a 2x2 dot at (5,5), transparent elsewhere.
    const COLORREF dot = RGB(250, 250, 0);
    List list;
    HBITMAP overlay = makeBitmap(
        8, 8, [&](int x, int y) { return x >= 5 && x < 7 && y >= 5 && y < 7 ? dot : kKey; });
    ASSERT_EQ(ImageList_AddMasked(list.h, overlay, kKey), 3);
    DeleteObject(overlay);
    EXPECT_TRUE(ImageList_SetOverlayImage(list.h, 3, 1));
    EXPECT_FALSE(ImageList_SetOverlayImage(list.h, 3, 0));
    EXPECT_FALSE(ImageList_SetOverlayImage(list.h, 3, 16));
    Screen canvas;
    EXPECT_TRUE(
        ImageList_Draw(list.h, 0, canvas.dc, 2, 2, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1)));
    canvas.expectBlock(2, 2, [&](int x, int y) {
        if (x >= 5 && x < 7 && y >= 5 && y < 7) return dot;
        return cornerAt(x, y) ? kScreen : imageColour(0);
    });
}

TEST(ApiGdiImageList, BadIndexesAndHandlesFail) {
    List list;
    Screen canvas;
    EXPECT_FALSE(ImageList_Draw(list.h, 3, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(list.h, -2, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(ImageList_GetIcon(list.h, 7, ILD_NORMAL), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(nullptr), 0);
    EXPECT_FALSE(ImageList_Destroy(nullptr));
    canvas.expectBlock(
        0, 0, [](int, int) { return kScreen; }, 0, 0);
}

TEST(ApiGdiImageList, RemoveOneOrAll) {
    List list;
    EXPECT_TRUE(ImageList_Remove(list.h, 0));
    EXPECT_EQ(ImageList_GetImageCount(list.h), 2);
    // The images after it move up.
    Screen canvas;
    ImageList_Draw(list.h, 0, canvas.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), imageColour(1));
    EXPECT_FALSE(ImageList_Remove(list.h, 5));
    EXPECT_TRUE(ImageList_RemoveAll(list.h));
    EXPECT_EQ(ImageList_GetImageCount(list.h), 0);
}

// ---- Icons -------------------------------------------------------------------------------------

HICON iconOf(COLORREF colour) {
    HBITMAP mask = makeMask(8, 8, [](int x, int y) { return cornerAt(x, y); });
    HBITMAP image =
        makeBitmap(8, 8, [&](int x, int y) { return cornerAt(x, y) ? kBlack : colour; });
    ICONINFO info = {TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(image);
    return icon;
}

TEST(ApiGdiImageList, ReplaceIconAddsOrReplacesAndGetIconGivesItBack) {
    List list;
    const COLORREF teal = RGB(0, 128, 128), olive = RGB(128, 128, 0);
    HICON a = iconOf(teal), b = iconOf(olive);
    EXPECT_EQ(ImageList_AddIcon(list.h, a), 3);
    EXPECT_EQ(ImageList_GetImageCount(list.h), 4);
    EXPECT_EQ(ImageList_ReplaceIcon(list.h, 1, b), 1);
    EXPECT_EQ(ImageList_GetImageCount(list.h), 4);
    EXPECT_EQ(ImageList_ReplaceIcon(list.h, 9, b), -1);
    DestroyIcon(a);
    DestroyIcon(b);

    struct Case {
        int index;
        COLORREF colour;
    };
    for (Case c : {Case{3, teal}, Case{1, olive}, Case{2, imageColour(2)}}) {
        SCOPED_TRACE(c.index);
        Screen drawn;
        ImageList_Draw(list.h, c.index, drawn.dc, 0, 0, ILD_TRANSPARENT);
        drawn.expectBlock(0, 0, [&](int x, int y) { return cornerAt(x, y) ? kScreen : c.colour; });
        HICON icon = ImageList_GetIcon(list.h, c.index, ILD_NORMAL);
        ASSERT_NE(icon, nullptr);
        Screen viaIcon;
        EXPECT_TRUE(DrawIconEx(viaIcon.dc, 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL));
        viaIcon.expectBlock(0, 0,
                            [&](int x, int y) { return cornerAt(x, y) ? kScreen : c.colour; });
        DestroyIcon(icon);
    }
}

} // namespace

} // namespace rules

// Image lists: masked adding, transparent and background drawing, overlays, icons in and out.
namespace uses {

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Two 4x4 images side by side: image 0 red with a key-coloured left column, image 1 blue with a
// key-coloured top row.
HBITMAP strip(Canvas& c) {
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SetPixel(c.dc, x, y, x == 0 ? kKey : RGB(255, 0, 0));
            SetPixel(c.dc, 4 + x, y, y == 0 ? kKey : RGB(0, 0, 255));
        }
    }
    return c.release();
}

class GdiImageList : public testing::Test {
protected:
    void SetUp() override {
        list_ = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1);
        ASSERT_NE(list_, nullptr);
        Canvas images(8, 4, 0);
        ASSERT_EQ(ImageList_AddMasked(list_, strip(images), kKey), 0);
        ASSERT_EQ(ImageList_GetImageCount(list_), 2);
    }
    void TearDown() override { EXPECT_TRUE(ImageList_Destroy(list_)); }
    HIMAGELIST list_ = nullptr;
};

TEST_F(GdiImageList, TransparentDrawingShowsTheBackgroundThroughTheMask) {
    for (UINT style : {UINT{ILD_TRANSPARENT}, UINT{ILD_NORMAL}}) {
        SCOPED_TRACE(style);
        Canvas dst(6, 6, kGreen);
        SetTextColor(dst.dc, RGB(9, 9, 9)); // drawing must not depend on these
        SetBkColor(dst.dc, RGB(8, 8, 8));
        // With no background colour set, normal drawing is transparent too.
        ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 1, 1, style));
        EXPECT_EQ(dst.at(1, 1), kGreen);
        EXPECT_EQ(dst.at(2, 1), RGB(255, 0, 0));
        EXPECT_EQ(dst.at(4, 4), RGB(255, 0, 0));
        EXPECT_EQ(dst.at(5, 5), kGreen) << "outside the image";
        ASSERT_TRUE(ImageList_Draw(list_, 1, dst.dc, 1, 1, style));
        EXPECT_EQ(dst.at(2, 1), RGB(255, 0, 0)) << "masked row keeps what was there";
        EXPECT_EQ(dst.at(2, 2), RGB(0, 0, 255));
    }
}

TEST_F(GdiImageList, BackgroundColourFillsMaskedPixelsInNormalDrawing) {
    EXPECT_EQ(ImageList_SetBkColor(list_, RGB(0, 0, 80)), static_cast<COLORREF>(CLR_NONE));
    Canvas dst(4, 4, kGreen);
    ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(dst.at(0, 0), RGB(0, 0, 80));
    EXPECT_EQ(dst.at(1, 0), RGB(255, 0, 0));
    ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(dst.at(0, 0), RGB(0, 0, 80)) << "transparent drawing ignores the list's colour";
    ASSERT_TRUE(
        ImageList_DrawEx(list_, 0, dst.dc, 0, 0, 0, 0, RGB(1, 1, 1), CLR_DEFAULT, ILD_NORMAL));
    EXPECT_EQ(dst.at(0, 0), RGB(1, 1, 1)) << "an explicit colour wins";
}

TEST_F(GdiImageList, MaskDrawingShowsTheMaskInBlackAndWhite) {
    Canvas dst(4, 4, kGreen);
    ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_MASK));
    EXPECT_EQ(dst.at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(dst.at(1, 0), RGB(0, 0, 0));
}

TEST_F(GdiImageList, ImageDrawingIgnoresTheMask) {
    Canvas dst(4, 4, kGreen);
    ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_IMAGE));
    EXPECT_EQ(dst.at(0, 0), RGB(0, 0, 0)) << "masked pixels are stored black";
    EXPECT_EQ(dst.at(1, 0), RGB(255, 0, 0));
}

TEST_F(GdiImageList, OverlaysAreDrawnTransparentlyOnTop) {
    ASSERT_TRUE(ImageList_SetOverlayImage(list_, 1, 1));
    EXPECT_FALSE(ImageList_SetOverlayImage(list_, 1, 16));
    Canvas dst(4, 4, kGreen);
    ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1)));
    EXPECT_EQ(dst.at(0, 0), kGreen) << "masked in both";
    EXPECT_EQ(dst.at(1, 0), RGB(255, 0, 0)) << "overlay masked, base shows";
    EXPECT_EQ(dst.at(0, 1), RGB(0, 0, 255)) << "base masked, overlay shows";
    EXPECT_EQ(dst.at(2, 2), RGB(0, 0, 255)) << "overlay on top";
    // A selected image looks selected with its overlay: both are blended.
    ASSERT_TRUE(ImageList_DrawEx(list_, 0, dst.dc, 0, 0, 0, 0, CLR_NONE, RGB(0, 0, 0),
                                 ILD_TRANSPARENT | ILD_BLEND50 | INDEXTOOVERLAYMASK(1)));
    EXPECT_EQ(dst.at(1, 0), RGB(128, 0, 0));
    EXPECT_EQ(dst.at(2, 2), RGB(0, 0, 128));
}

// Blending mixes each opaque pixel channel by channel: out = (image * (4 - q) + blend * q + 2) / 4,
// q = 1 for a 25% blend and 2 for 50%, with the blend colour or (CLR_NONE) the pixel beneath.
// Image 0 is red with its masked left column; it is drawn transparently on green.
TEST_F(GdiImageList, BlendedDrawingMixesOpaquePixelsWithTheBlendColour) {
    struct BlendCase {
        const char* name;
        UINT style;
        COLORREF foreground;
        COLORREF expected;
    };
    constexpr COLORREF kBlue = RGB(0, 0, 255);
    const BlendCase cases[] = {
        {"50% blue", ILD_BLEND50, kBlue, RGB(128, 0, 128)},
        {"25% blue", ILD_BLEND25, kBlue, RGB(191, 0, 64)},
        {"ILD_BLEND is 50%", ILD_BLEND, kBlue, RGB(128, 0, 128)},
        {"ILD_SELECTED is 50%", ILD_SELECTED, kBlue, RGB(128, 0, 128)},
        {"ILD_FOCUS is 25%", ILD_FOCUS, kBlue, RGB(191, 0, 64)},
        // The highlight colour of the classic scheme is (0, 0, 128).
        {"default is the highlight colour", ILD_BLEND50, CLR_DEFAULT, RGB(128, 0, 64)},
        {"none mixes with the destination", ILD_BLEND50, CLR_NONE, RGB(128, 80, 0)},
        {"none at 25%", ILD_BLEND25, CLR_NONE, RGB(191, 40, 0)},
        {"no blend style ignores the colour", ILD_NORMAL, kBlue, RGB(255, 0, 0)},
    };
    ASSERT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas dst(6, 6, kGreen);
        ASSERT_TRUE(ImageList_DrawEx(list_, 0, dst.dc, 1, 1, 0, 0, CLR_NONE, c.foreground,
                                     c.style | ILD_TRANSPARENT));
        EXPECT_EQ(dst.at(1, 1), kGreen) << "masked pixels are untouched";
        EXPECT_EQ(dst.at(1, 4), kGreen);
        EXPECT_EQ(dst.at(2, 1), c.expected);
        EXPECT_EQ(dst.at(4, 4), c.expected);
        EXPECT_EQ(dst.at(5, 5), kGreen) << "outside the image";
    }
}

TEST_F(GdiImageList, BlendedDrawingOverABackgroundColourLeavesTheBackgroundUnblended) {
    ASSERT_EQ(ImageList_SetBkColor(list_, RGB(0, 0, 80)), static_cast<COLORREF>(CLR_NONE));
    Canvas dst(4, 4, kGreen);
    // ImageList_Draw blends with the highlight colour.
    ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_SELECTED));
    EXPECT_EQ(dst.at(0, 0), RGB(0, 0, 80));
    EXPECT_EQ(dst.at(1, 0), RGB(128, 0, 64));
    // Blending with the destination meets the background the image is drawn on, not the green.
    ASSERT_TRUE(ImageList_DrawEx(list_, 0, dst.dc, 0, 0, 0, 0, CLR_DEFAULT, CLR_NONE, ILD_BLEND50));
    EXPECT_EQ(dst.at(0, 0), RGB(0, 0, 80));
    EXPECT_EQ(dst.at(1, 0), RGB(128, 0, 40));
    // Drawing the mask ignores the blend.
    ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_MASK | ILD_BLEND50));
    EXPECT_EQ(dst.at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(dst.at(1, 0), RGB(0, 0, 0));
}

TEST_F(GdiImageList, BlendedDrawingClippedOrOffTheEdgeStaysInPlace) {
    // Half the image hangs off the left edge; the visible half blends with its own destination.
    Canvas dst(4, 4, kGreen);
    SetPixel(dst.dc, 0, 2, RGB(0, 0, 200));
    ASSERT_TRUE(ImageList_DrawEx(list_, 0, dst.dc, -2, 0, 0, 0, CLR_NONE, CLR_NONE,
                                 ILD_BLEND50 | ILD_TRANSPARENT));
    EXPECT_EQ(dst.at(0, 0), RGB(128, 80, 0));
    EXPECT_EQ(dst.at(0, 2), RGB(128, 0, 100));
    EXPECT_EQ(dst.at(1, 1), RGB(128, 80, 0));
    EXPECT_EQ(dst.at(2, 1), kGreen);
}

TEST_F(GdiImageList, ImageInfoPointsIntoTheListsBitmaps) {
    IMAGEINFO info{};
    ASSERT_TRUE(ImageList_GetImageInfo(list_, 1, &info));
    EXPECT_EQ(info.rcImage.left, 4);
    EXPECT_EQ(info.rcImage.right, 8);
    EXPECT_EQ(info.rcImage.bottom, 4);
    BITMAP mask{};
    GetObject(info.hbmMask, sizeof(mask), &mask);
    EXPECT_EQ(mask.bmBitsPixel, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmImage);
    EXPECT_EQ(GetPixel(dc, 5, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 5, 0), RGB(0, 0, 0)) << "masked pixels are blacked out";
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_FALSE(ImageList_GetImageInfo(list_, 2, &info));
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list_, &cx, &cy));
    EXPECT_EQ(cx, 4);
}

TEST_F(GdiImageList, GrowingKeepsEarlierImagesAndRemovingShiftsLaterOnes) {
    for (int i = 0; i < 5; ++i) {
        Canvas more(8, 4, 0);
        ASSERT_EQ(ImageList_AddMasked(list_, strip(more), kKey), 2 + 2 * i);
    }
    EXPECT_EQ(ImageList_GetImageCount(list_), 12);
    Canvas dst(4, 4, kGreen);
    ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(dst.at(1, 1), RGB(255, 0, 0));
    ASSERT_TRUE(ImageList_Remove(list_, 0));
    EXPECT_EQ(ImageList_GetImageCount(list_), 11);
    ASSERT_TRUE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(dst.at(1, 1), RGB(0, 0, 255)) << "image 1 moved to 0";
    EXPECT_FALSE(ImageList_Remove(list_, 11));
    ASSERT_TRUE(ImageList_Remove(list_, -1));
    EXPECT_EQ(ImageList_GetImageCount(list_), 0);
    EXPECT_FALSE(ImageList_Draw(list_, 0, dst.dc, 0, 0, ILD_NORMAL));
}

TEST_F(GdiImageList, IconsGoInAndComeOutWithTheirMasks) {
    // An 8x8 icon (scaled into the 4x4 list): yellow, with its right half transparent.
    Canvas colour(8, 8, RGB(255, 255, 0));
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mask);
    PatBlt(mdc, 4, 0, 4, 8, WHITENESS);
    SelectObject(mdc, old);
    DeleteDC(mdc);
    ICONINFO info{TRUE, 0, 0, mask, colour.release()};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    DeleteObject(mask);

    EXPECT_EQ(ImageList_AddIcon(list_, icon), 2);
    EXPECT_EQ(ImageList_ReplaceIcon(list_, 0, icon), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(list_, 7, icon), -1);
    Canvas dst(4, 4, kGreen);
    ASSERT_TRUE(ImageList_Draw(list_, 2, dst.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(dst.at(0, 0), RGB(255, 255, 0));
    EXPECT_EQ(dst.at(3, 0), kGreen);

    HICON out = ImageList_GetIcon(list_, 2, ILD_NORMAL);
    ASSERT_NE(out, nullptr);
    Canvas again(4, 4, RGB(0, 0, 0));
    ASSERT_TRUE(DrawIconEx(again.dc, 0, 0, out, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(again.at(0, 3), RGB(255, 255, 0));
    EXPECT_EQ(again.at(3, 3), RGB(0, 0, 0));
    DestroyIcon(out);
    DestroyIcon(icon);
}

TEST(GdiImageListPlain, UnmaskedListsCopyWholeImagesAndRefuseBadHandles) {
    HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32, 4, 4);
    Canvas image(2, 2, kKey);
    EXPECT_EQ(ImageList_Add(list, image.release(), nullptr), 0);
    Canvas dst(2, 2, kGreen);
    ASSERT_TRUE(ImageList_Draw(list, 0, dst.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(dst.at(0, 0), kKey) << "no mask, nothing transparent";
    ASSERT_TRUE(ImageList_DrawEx(list, 0, dst.dc, 0, 0, 0, 0, CLR_NONE, RGB(0, 0, 0), ILD_BLEND50));
    EXPECT_EQ(dst.at(1, 1), kKey) << "lists without a mask are not blended";
    ImageList_Destroy(list);
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR24, 1, 1), nullptr);
}

} // namespace

} // namespace uses
