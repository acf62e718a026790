// Image lists: masked adding, transparent and background drawing, overlays, icons in and out.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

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
