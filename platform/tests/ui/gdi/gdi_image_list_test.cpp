// Image lists: adding strips with masks or a mask colour, masked, blended and opaque drawing with
// the background colour rules, overlays, icons in and out, and the bookkeeping calls.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <functional>

namespace {

// Magenta key colour marking the pixels that AddMasked and the masks treat as transparent; none of
// the three strip image colours equals it.
constexpr COLORREF kKey = RGB(255, 0, 255);
// Every Screen starts in this colour, so a pixel that still shows it was not drawn on; this is how
// transparency is checked.
constexpr COLORREF kScreen = RGB(0, 120, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A 32-bit top-down DIB section drawn pixel by pixel.
HBITMAP makeBitmap(int w, int h, const std::function<COLORREF(int, int)>& colour) {
    BITMAPINFO info = {};
    // The negative height makes the DIB top-down, so row y of the bits is row y of the image. At
    // 32 bits per pixel every colour is kept exactly, so GetPixel later gives back the COLORREF
    // that was set.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    // CreateCompatibleDC(nullptr) gives a memory DC compatible with the screen; it is used only to
    // select the bitmap for SetPixelV.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(dc, x, y, colour(x, y));
    // The first object is selected back before DeleteDC so the bitmap is no longer held by a DC
    // and the caller can select or delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// A monochrome mask: set bits are transparent.
HBITMAP makeMask(int w, int h, const std::function<bool(int, int)>& transparent) {
    // One plane at one bit per pixel; drawing white on it sets a bit and drawing black clears it.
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
    // Image 0 is (40, 0, 200), image 1 is (100, 10, 170) and image 2 is (160, 20, 140). They
    // differ from each other, the key and the screen, so each check can tell which image landed.
    return RGB(40 + i * 60, 10 * i, 200 - i * 30);
}
bool cornerAt(int x, int y) {
    return x < 3 && y < 3;
}
COLORREF stripPixel(int x, int y) {
    // x / 8 picks the image and x % 8 the column inside it. For example x = 13, y = 4 is column 5
    // of image 1, giving imageColour(1), while x = 10, y = 1 is column 2 of a corner and gives the
    // key.
    return cornerAt(x % 8, y) ? kKey : imageColour(x / 8);
}

// A 20x12 canvas filled with the screen colour.
struct Screen : Canvas {
    Screen() : Canvas(20, 12, kScreen) {}
    // The 8x8 block at (x0, y0) against a function of the block position; outside it the screen.
    void expectBlock(int x0, int y0, const std::function<COLORREF(int, int)>& want, int w = 8,
                     int h = 8) const {
        // The wanted colour is given in block coordinates, so callers describe only the image.
        // With w or h zero nothing is inside, and the whole canvas must still be the screen
        // colour.
        expect([&](int x, int y) {
            bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            return in ? want(x - x0, y - y0) : kScreen;
        });
    }
};

// A masked list holding the three images of the strip, added by mask colour.
struct List {
    HIMAGELIST h;
    // Images are 8x8, so the 24-pixel-wide strip from stripPixel holds three; callers can drop
    // ILC_MASK or change the colour depth through flags.
    explicit List(UINT flags = ILC_COLOR24 | ILC_MASK) {
        h = ImageList_Create(8, 8, flags, 1, 2);
        HBITMAP strip = makeBitmap(24, 8, stripPixel);
        // Index of the first image added: 0 for this new list on success, -1 on failure.
        added = ImageList_AddMasked(h, strip, kKey);
        DeleteObject(strip);
    }
    ~List() { ImageList_Destroy(h); }
    int added;
};

// Blending mixes each opaque pixel channel by channel: (image * (4 - q) + with * q + 2) / 4, q = 1
// for 25 percent and 2 for 50.
COLORREF blended(COLORREF image, COLORREF with, int q) {
    // Adding 2 before dividing by 4 rounds to the nearest value. For image 0 with blue (0, 0, 255)
    // at q = 2 the channels are 82/4 = 20, 2/4 = 0 and 912/4 = 228, giving (20, 0, 228).
    auto channel = [&](int a, int b) { return (a * (4 - q) + b * q + 2) / 4; };
    return RGB(channel(GetRValue(image), GetRValue(with)), channel(GetGValue(image), GetGValue(with)),
               channel(GetBValue(image), GetBValue(with)));
}

// ---- Adding ------------------------------------------------------------------------------------

TEST(GdiImageList, StripsAddOneImagePerWidthAndReturnTheFirstIndex) {
    // Created with an initial size of 0 and a growth of 4, so the 20 images added below go well
    // past the starting size.
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 0, 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 8);
    EXPECT_EQ(cy, 8);
    HBITMAP strip = makeBitmap(24, 8, stripPixel);
    HBITMAP mask = makeMask(24, 8, [](int x, int y) { return cornerAt(x % 8, y); });
    // The mask's set bits cover the same corners as the key colour in the strip, so this adds the
    // same three images that AddMasked would.
    EXPECT_EQ(ImageList_Add(list, strip, mask), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    // A strip that is not a whole number of images wide adds the whole ones; the list grows.
    HBITMAP odd = makeBitmap(20, 8, stripPixel);
    // 20 / 8 = 2 whole images, which get indexes 3 and 4; the remaining 4 columns add nothing.
    EXPECT_EQ(ImageList_Add(list, odd, nullptr), 3);
    EXPECT_EQ(ImageList_GetImageCount(list), 5);
    EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), 5);
    EXPECT_EQ(ImageList_GetImageCount(list), 8);
    // Four more strips start at 8, 11, 14 and 17, which leaves 20 images.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), 8 + 3 * i);
    EXPECT_EQ(ImageList_GetImageCount(list), 20);
    // Growing kept what was there.
    Screen canvas;
    // Image 1 was added before any of the growth, so drawing it checks that the early contents
    // survived.
    EXPECT_TRUE(ImageList_Draw(list, 1, canvas.dc, 4, 2, ILD_TRANSPARENT));
    canvas.expectBlock(4, 2, [](int x, int y) { return cornerAt(x, y) ? kScreen : imageColour(1); });
    DeleteObject(strip);
    DeleteObject(mask);
    DeleteObject(odd);
    EXPECT_TRUE(ImageList_Destroy(list));
}

TEST(GdiImageList, ImageInfoGivesEachImageItsOwnPlaceInTheListBitmaps) {
    List list;
    ASSERT_EQ(list.added, 0);
    RECT seen[3];
    for (int i = 0; i < 3; ++i) {
        IMAGEINFO info = {};
        // rcImage locates image i inside the list's bitmaps; the loop records it to check after
        // the loop that the rectangles differ.
        ASSERT_TRUE(ImageList_GetImageInfo(list.h, i, &info));
        ASSERT_NE(info.hbmImage, nullptr);
        ASSERT_NE(info.hbmMask, nullptr);
        EXPECT_EQ(info.rcImage.right - info.rcImage.left, 8);
        EXPECT_EQ(info.rcImage.bottom - info.rcImage.top, 8);
        seen[i] = info.rcImage;
        // The image as stored, with the key colour turned black by AddMasked.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, info.hbmImage);
        // (5, 5) lies outside the 3x3 corner and (1, 1) lies inside it.
        EXPECT_EQ(GetPixel(dc, info.rcImage.left + 5, info.rcImage.top + 5), imageColour(i));
        EXPECT_EQ(GetPixel(dc, info.rcImage.left + 1, info.rcImage.top + 1), kBlack);
        SelectObject(dc, info.hbmMask);
        // In the mask the corner is a set bit (white, transparent) and the body is clear (black,
        // opaque).
        EXPECT_EQ(GetPixel(dc, info.rcImage.left + 1, info.rcImage.top + 1), kWhite);
        EXPECT_EQ(GetPixel(dc, info.rcImage.left + 5, info.rcImage.top + 5), kBlack);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    BITMAP mask = {};
    IMAGEINFO first = {};
    ASSERT_TRUE(ImageList_GetImageInfo(list.h, 0, &first));
    GetObject(first.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmBitsPixel, 1);
    // Comparing only the top-left points is enough because every image is 8x8.
    EXPECT_FALSE(seen[0].left == seen[1].left && seen[0].top == seen[1].top);
    EXPECT_FALSE(seen[1].left == seen[2].left && seen[1].top == seen[2].top);
    IMAGEINFO info;
    // Index 3 is one past the last of the three images.
    EXPECT_FALSE(ImageList_GetImageInfo(list.h, 3, &info));
    EXPECT_FALSE(ImageList_GetImageInfo(list.h, -1, &info));
}

// ---- Drawing -----------------------------------------------------------------------------------

TEST(GdiImageList, DrawStylesAndBackgroundColours) {
    const COLORREF blue = RGB(0, 0, 220);
    const COLORREF listBk = RGB(90, 90, 10);
    struct Case {
        const char* name;
        COLORREF listBackground; // set on the list first
        bool drawEx;
        COLORREF drawBackground; // for ImageList_DrawEx
        UINT style;
        std::function<COLORREF(int, int)> corner; // what the transparent corner shows
        // When true, the opaque body is expected black, because ILD_MASK draws the mask instead of
        // the image.
        bool maskOnly;
    };
    auto screen = [](int, int) { return kScreen; };
    // Each case draws image 1 at (4, 2) on its own new list and canvas, so one case cannot affect
    // another.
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
        {"image alone, masked pixels stored black", CLR_NONE, false, 0, ILD_IMAGE,
         [](int, int) { return kBlack; }, false},
        {"mask ignores a blend", CLR_NONE, false, 0, ILD_MASK | ILD_BLEND50,
         [](int, int) { return kWhite; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        // SetBkColor returns the previous colour, so CLR_NONE here checks that a new list starts
        // with no background colour.
        EXPECT_EQ(ImageList_SetBkColor(list.h, c.listBackground), (COLORREF)CLR_NONE) << "before";
        EXPECT_EQ(ImageList_GetBkColor(list.h), c.listBackground);
        Screen canvas;
        // A GDI blit from monochrome to colour maps clear bits to the DC text colour and set bits
        // to its background colour. A mask path that relied on the default black and white would
        // leave (9, 9, 9) or (8, 8, 8) pixels.
        SetTextColor(canvas.dc, RGB(9, 9, 9)); // drawing must not depend on these
        SetBkColor(canvas.dc, RGB(8, 8, 8));
        // A width and height of zero ask DrawEx for the whole 8x8 image.
        BOOL ok = c.drawEx ? ImageList_DrawEx(list.h, 1, canvas.dc, 4, 2, 0, 0, c.drawBackground,
                                              CLR_NONE, c.style)
                           : ImageList_Draw(list.h, 1, canvas.dc, 4, 2, c.style);
        EXPECT_TRUE(ok);
        canvas.expectBlock(4, 2, [&](int x, int y) {
            // Only the corner differs between cases; the body is image 1 unless the mask alone was
            // drawn.
            if (cornerAt(x, y)) return c.corner(x, y);
            return c.maskOnly ? kBlack : imageColour(1);
        });
    }
}

// A masked pixel keeps whatever was drawn there before, another image included.
TEST(GdiImageList, MaskedPixelsKeepWhatWasDrawnBefore) {
    List list;
    Screen canvas;
    // Image 1 is drawn one pixel right and one down, so its corner covers canvas (5..7, 3..5), and
    // part of that area is image 0's opaque body.
    ASSERT_TRUE(ImageList_Draw(list.h, 0, canvas.dc, 4, 2, ILD_TRANSPARENT));
    ASSERT_TRUE(ImageList_Draw(list.h, 1, canvas.dc, 5, 3, ILD_TRANSPARENT));
    // Canvas (7, 5) is (2, 2) in image 1, inside its corner, and (3, 3) in image 0, outside its
    // corner.
    EXPECT_EQ(GetPixel(canvas.dc, 7, 5), imageColour(0)) << "image 1's corner over image 0";
    EXPECT_EQ(GetPixel(canvas.dc, 8, 6), imageColour(1));
    // (5, 3) is (1, 1) in image 0 and (0, 0) in image 1, a corner pixel of both.
    EXPECT_EQ(GetPixel(canvas.dc, 5, 3), kScreen) << "masked in both";
}

TEST(GdiImageList, BlendStylesMixTheImageWithTheForegroundColour) {
    // Image 0 drawn transparently at (0,0) on the screen colour; its masked corner is left alone.
    const COLORREF image = imageColour(0);
    const COLORREF blue = RGB(0, 0, 255);
    struct Case {
        const char* name;
        UINT style;
        COLORREF foreground;
        COLORREF want;
    };
    // The highlight colour of the classic scheme is (0, 0, 128).
    ASSERT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
    const Case cases[] = {
        {"50 percent", ILD_BLEND50, blue, blended(image, blue, 2)},
        {"25 percent", ILD_BLEND25, blue, blended(image, blue, 1)},
        {"ILD_BLEND is 50 percent", ILD_BLEND, blue, blended(image, blue, 2)},
        {"selected is 50 percent", ILD_SELECTED, kWhite, blended(image, kWhite, 2)},
        {"focus is 25 percent", ILD_FOCUS, blue, blended(image, blue, 1)},
        {"default is the highlight colour", ILD_BLEND50, CLR_DEFAULT,
         blended(image, RGB(0, 0, 128), 2)},
        {"no colour blends with what is underneath", ILD_BLEND50, CLR_NONE,
         blended(image, kScreen, 2)},
        {"no colour at 25 percent", ILD_BLEND25, CLR_NONE, blended(image, kScreen, 1)},
        {"no blend style ignores the colour", ILD_NORMAL, blue, image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        Screen canvas;
        // ILD_TRANSPARENT is added to every style, so the corner must stay the screen colour even
        // while the body is blended.
        EXPECT_TRUE(ImageList_DrawEx(list.h, 0, canvas.dc, 0, 0, 0, 0, CLR_NONE, c.foreground,
                                     ILD_TRANSPARENT | c.style));
        canvas.expectBlock(0, 0, [&](int x, int y) { return cornerAt(x, y) ? kScreen : c.want; });
    }
}

// Over the list's background colour the masked pixels show that colour unblended, and blending
// with what is underneath meets the background, not the screen.
TEST(GdiImageList, BlendingOverABackgroundColourLeavesTheBackgroundUnblended) {
    const COLORREF background = RGB(0, 0, 80);
    List list;
    // The returned old colour is not needed here.
    ImageList_SetBkColor(list.h, background);
    Screen canvas;
    // ImageList_Draw takes no foreground colour; with ILD_SELECTED it blends with the highlight
    // colour, as the check below expects.
    ASSERT_TRUE(ImageList_Draw(list.h, 0, canvas.dc, 0, 0, ILD_SELECTED));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), background);
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), blended(imageColour(0), RGB(0, 0, 128), 2))
        << "ImageList_Draw blends with the highlight colour";
    // A CLR_DEFAULT background picks the list's own background colour, and a CLR_NONE foreground
    // blends with what lies under the image.
    ASSERT_TRUE(
        ImageList_DrawEx(list.h, 0, canvas.dc, 0, 0, 0, 0, CLR_DEFAULT, CLR_NONE, ILD_BLEND50));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), background);
    // The expected value ignores the blended pixel the first draw left at (5, 5): the blend meets
    // the list background fill, not the canvas contents.
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), blended(imageColour(0), background, 2));
}

// Half the image hangs off the left edge; the visible half blends with its own destination.
TEST(GdiImageList, BlendingOffTheEdgeStaysInPlace) {
    List list;
    Screen canvas;
    const COLORREF marked = RGB(0, 0, 200);
    // A pixel of a different colour lets the check at (0, 5) show that the blend reads the
    // destination at the same place, not at a shifted one.
    SetPixelV(canvas.dc, 0, 5, marked);
    // At x = -4, image columns 4..7 land on canvas columns 0..3. The key corner in columns 0..2
    // falls off the canvas, so every visible pixel is opaque.
    ASSERT_TRUE(ImageList_DrawEx(list.h, 0, canvas.dc, -4, 0, 0, 0, CLR_NONE, CLR_NONE,
                                 ILD_BLEND50 | ILD_TRANSPARENT));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), blended(imageColour(0), kScreen, 2));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 5), blended(imageColour(0), marked, 2));
    EXPECT_EQ(GetPixel(canvas.dc, 3, 7), blended(imageColour(0), kScreen, 2));
    EXPECT_EQ(GetPixel(canvas.dc, 4, 0), kScreen) << "past the image";
}

TEST(GdiImageList, ListsWithoutAMaskDrawTheWholeImage) {
    // ILC_COLOR32 without ILC_MASK, so the key corner is drawn as plain colour.
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
    HBITMAP strip = makeBitmap(8, 8, stripPixel);
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    DeleteObject(strip);
    Screen canvas;
    EXPECT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_TRANSPARENT));
    // The corner shows kKey from stripPixel even with ILD_TRANSPARENT.
    canvas.expectBlock(0, 0, stripPixel);
    ASSERT_TRUE(ImageList_DrawEx(list, 0, canvas.dc, 0, 0, 0, 0, CLR_NONE, kBlack, ILD_BLEND50));
    canvas.expectBlock(0, 0, stripPixel); // lists without a mask are not blended
    EXPECT_TRUE(ImageList_Destroy(list));
    // A second destroy of the same handle fails, and the stale handle then counts 0 images.
    EXPECT_FALSE(ImageList_Destroy(list)) << "destroyed already";
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    // A zero image width gives a null list.
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR24, 1, 1), nullptr);
}

TEST(GdiImageList, DrawExDrawsOnlyThePartAsked) {
    List list;
    Screen canvas;
    // A width of 5 and a height of 4 draw only the top-left 5x4 part of image 2 at (1, 1), corner
    // included; the rest of the canvas stays untouched.
    EXPECT_TRUE(ImageList_DrawEx(list.h, 2, canvas.dc, 1, 1, 5, 4, CLR_NONE, CLR_NONE, ILD_NORMAL));
    canvas.expectBlock(
        1, 1, [](int x, int y) { return cornerAt(x, y) ? kScreen : imageColour(2); }, 5, 4);
}

TEST(GdiImageList, OverlaysDrawTransparentlyOverTheImage) {
    // Image 3 is an overlay: a 2x2 dot at (5,5), transparent elsewhere.
    const COLORREF dot = RGB(250, 250, 0);
    List list;
    // The extra pixel at (1, 1) lies inside the base image's masked corner, to show that the
    // overlay is drawn there too.
    auto inDot = [](int x, int y) { return (x >= 5 && x < 7 && y >= 5 && y < 7) || (x == 1 && y == 1); };
    HBITMAP overlay = makeBitmap(8, 8, [&](int x, int y) { return inDot(x, y) ? dot : kKey; });
    // Appended after the three strip images, so it gets index 3.
    ASSERT_EQ(ImageList_AddMasked(list.h, overlay, kKey), 3);
    DeleteObject(overlay);
    // Overlay slot 1 now refers to image 3; slots 0 and 16 are refused.
    EXPECT_TRUE(ImageList_SetOverlayImage(list.h, 3, 1));
    EXPECT_FALSE(ImageList_SetOverlayImage(list.h, 3, 0));
    EXPECT_FALSE(ImageList_SetOverlayImage(list.h, 3, 16));
    Screen canvas;
    EXPECT_TRUE(
        ImageList_Draw(list.h, 0, canvas.dc, 2, 2, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1)));
    canvas.expectBlock(2, 2, [&](int x, int y) {
        if (inDot(x, y)) return dot; // over the base's masked corner too
        return cornerAt(x, y) ? kScreen : imageColour(0);
    });
    // A blended image is blended with its overlay.
    Screen blendedCanvas;
    ASSERT_TRUE(ImageList_DrawEx(list.h, 0, blendedCanvas.dc, 2, 2, 0, 0, CLR_NONE, kBlack,
                                 ILD_TRANSPARENT | ILD_BLEND50 | INDEXTOOVERLAYMASK(1)));
    // Canvas (7, 7) is overlay pixel (5, 5): the dot is blended with black just like the base.
    EXPECT_EQ(GetPixel(blendedCanvas.dc, 2 + 5, 2 + 5), blended(dot, kBlack, 2));
    // (6, 6) is base pixel (4, 4), which lies outside both the corner and the dot.
    EXPECT_EQ(GetPixel(blendedCanvas.dc, 2 + 4, 2 + 4), blended(imageColour(0), kBlack, 2));
}

TEST(GdiImageList, BadIndexesAndHandlesFail) {
    List list;
    Screen canvas;
    // Index 3 is past the three images, and -2 is negative.
    EXPECT_FALSE(ImageList_Draw(list.h, 3, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(list.h, -2, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(ImageList_GetIcon(list.h, 7, ILD_NORMAL), nullptr);
    // A null list counts as empty instead of failing.
    EXPECT_EQ(ImageList_GetImageCount(nullptr), 0);
    EXPECT_FALSE(ImageList_Destroy(nullptr));
    // With a zero-sized block the whole canvas must still be the screen colour, so the failed
    // draws left nothing behind.
    canvas.expectBlock(
        0, 0, [](int, int) { return kScreen; }, 0, 0);
}

TEST(GdiImageList, RemoveOneOrAll) {
    List list;
    // Removing image 0 moves images 1 and 2 to indexes 0 and 1.
    EXPECT_TRUE(ImageList_Remove(list.h, 0));
    EXPECT_EQ(ImageList_GetImageCount(list.h), 2);
    // The images after it move up.
    Screen canvas;
    ImageList_Draw(list.h, 0, canvas.dc, 0, 0, ILD_TRANSPARENT);
    // (5, 5) lies outside the corner, so it shows the colour of the old image 1.
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), imageColour(1));
    EXPECT_FALSE(ImageList_Remove(list.h, 5));
    EXPECT_TRUE(ImageList_RemoveAll(list.h));
    EXPECT_EQ(ImageList_GetImageCount(list.h), 0);
    EXPECT_FALSE(ImageList_Draw(list.h, 0, canvas.dc, 0, 0, ILD_NORMAL)) << "nothing left";
    List other;
    // Here -1 is not an index but a request to clear the list.
    EXPECT_TRUE(ImageList_Remove(other.h, -1)) << "-1 removes every image";
    EXPECT_EQ(ImageList_GetImageCount(other.h), 0);
}

// ---- Icons -------------------------------------------------------------------------------------

HICON iconOf(COLORREF colour) {
    // The icon has the same shape as the strip images, with a transparent 3x3 top-left corner.
    HBITMAP mask = makeMask(8, 8, [](int x, int y) { return cornerAt(x, y); });
    HBITMAP image =
        makeBitmap(8, 8, [&](int x, int y) { return cornerAt(x, y) ? kBlack : colour; });
    // fIcon TRUE and hotspot (0, 0), followed by the mask and the colour bitmap.
    ICONINFO info = {TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(image);
    return icon;
}

TEST(GdiImageList, ReplaceIconAddsOrReplacesAndGetIconGivesItBack) {
    List list;
    const COLORREF teal = RGB(0, 128, 128), olive = RGB(128, 128, 0);
    HICON a = iconOf(teal), b = iconOf(olive);
    // AddIcon appends after the three strip images and returns index 3.
    EXPECT_EQ(ImageList_AddIcon(list.h, a), 3);
    EXPECT_EQ(ImageList_GetImageCount(list.h), 4);
    // ReplaceIcon with an existing index overwrites that image and keeps the count at 4; an index
    // past the end returns -1.
    EXPECT_EQ(ImageList_ReplaceIcon(list.h, 1, b), 1);
    EXPECT_EQ(ImageList_GetImageCount(list.h), 4);
    EXPECT_EQ(ImageList_ReplaceIcon(list.h, 9, b), -1);
    // Both icons are destroyed before any drawing, so the checks below show that the list keeps
    // its own copy of their images.
    DestroyIcon(a);
    DestroyIcon(b);

    struct Case {
        int index;
        COLORREF colour;
    };
    // Index 2 was never replaced and must still be the strip's third image.
    for (Case c : {Case{3, teal}, Case{1, olive}, Case{2, imageColour(2)}}) {
        SCOPED_TRACE(c.index);
        Screen drawn;
        ImageList_Draw(list.h, c.index, drawn.dc, 0, 0, ILD_TRANSPARENT);
        drawn.expectBlock(0, 0, [&](int x, int y) { return cornerAt(x, y) ? kScreen : c.colour; });
        // With ILD_NORMAL the icon carries the image and its mask, so drawing it must give the
        // same pixels as drawing the list image.
        HICON icon = ImageList_GetIcon(list.h, c.index, ILD_NORMAL);
        ASSERT_NE(icon, nullptr);
        Screen viaIcon;
        EXPECT_TRUE(DrawIconEx(viaIcon.dc, 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL));
        viaIcon.expectBlock(0, 0,
                            [&](int x, int y) { return cornerAt(x, y) ? kScreen : c.colour; });
        DestroyIcon(icon);
    }
}

// An icon larger than the list's images is scaled into them, its mask with it.
TEST(GdiImageList, LargerIconsAreScaledWithTheirMasks) {
    const COLORREF yellow = RGB(255, 255, 0);
    // Mask and image agree: columns 8..15 are transparent and black, and columns 0..7 are yellow
    // and opaque.
    HBITMAP mask = makeMask(16, 16, [](int x, int) { return x >= 8; }); // right half transparent
    HBITMAP image = makeBitmap(16, 16, [&](int x, int) { return x >= 8 ? kBlack : yellow; });
    ICONINFO info = {TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(image);
    ASSERT_NE(icon, nullptr);
    List list;
    // The 16x16 icon is scaled to 8x8, so its left 8 columns become columns 0..3 and its
    // transparent right half becomes columns 4..7.
    EXPECT_EQ(ImageList_AddIcon(list.h, icon), 3);
    Screen canvas;
    ASSERT_TRUE(ImageList_Draw(list.h, 3, canvas.dc, 0, 0, ILD_TRANSPARENT));
    canvas.expectBlock(0, 0, [&](int x, int) { return x < 4 ? yellow : kScreen; });
    HICON out = ImageList_GetIcon(list.h, 3, ILD_NORMAL);
    ASSERT_NE(out, nullptr);
    Screen again;
    // A width and height of zero without DI_DEFAULTSIZE draw the icon at its own size, here 8x8.
    ASSERT_TRUE(DrawIconEx(again.dc, 0, 0, out, 0, 0, 0, nullptr, DI_NORMAL));
    // (0, 7) is in the opaque yellow half and (7, 7) in the transparent half of the scaled icon.
    EXPECT_EQ(GetPixel(again.dc, 0, 7), yellow);
    EXPECT_EQ(GetPixel(again.dc, 7, 7), kScreen);
    DestroyIcon(out);
    DestroyIcon(icon);
}

} // namespace
