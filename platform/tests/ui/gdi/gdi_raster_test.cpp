// Raster operations, monochrome conversions, stretching and clipping on memory DCs.
#include <windows.h>
#include <commctrl.h>
#include <vektest.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Formula = std::function<uint32_t(uint32_t p, uint32_t s, uint32_t d)>;

struct RopCase {
    const char* name;
    DWORD rop;
    Formula expected;
};

// Channel values chosen so that every bit combination of P, S and D occurs somewhere.
constexpr COLORREF kPattern = RGB(0xF0, 0x0F, 0xCC);
constexpr COLORREF kSource = RGB(0xCC, 0xAA, 0x0F);
constexpr COLORREF kDest = RGB(0xAA, 0xF0, 0x55);

const RopCase kRops[] = {
    {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
    {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
    {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
    {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
    {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
    {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
    {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
    {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
    {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
    {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
    {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
    {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
    {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
    {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
    // Two unnamed operations of the general table: the pattern selecting between source and
    // destination, and the pattern XORed with source OR destination.
    {"0xCA0749", 0x00CA0749, [](uint32_t p, uint32_t s, uint32_t d) { return (p & s) | (~p & d); }},
    {"0x1E01A8", 0x001E01A8, [](uint32_t p, uint32_t s, uint32_t d) { return p ^ (s | d); }},
};

TEST(GdiRaster, EveryRasterOperationCombinesPatternSourceAndDestination) {
    for (const RopCase& c : kRops) {
        SCOPED_TRACE(c.name);
        Canvas dst(3, 2, kDest);
        Canvas src(3, 2, kSource);
        HBRUSH brush = CreateSolidBrush(kPattern);
        HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, c.rop));
        uint32_t expected = c.expected(kPattern, kSource, kDest) & 0xFFFFFF;
        EXPECT_EQ(dst.at(0, 0), expected);
        EXPECT_EQ(dst.at(1, 1), expected);
        EXPECT_EQ(dst.at(2, 0), kDest) << "outside the blit";
        SelectObject(dst.dc, oldBrush);
        DeleteObject(brush);
    }
}

TEST(GdiRaster, PatBltRefusesOperationsThatNeedASource) {
    Canvas dst(2, 2, kDest);
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 2, 2, DSTINVERT));
    EXPECT_EQ(dst.at(1, 1), ~kDest & 0xFFFFFF);
}

TEST(GdiRaster, ColourToMonochromeMakesTheSourceBackgroundWhite) {
    Canvas src(3, 1, RGB(10, 20, 30));
    SetPixel(src.dc, 1, 0, RGB(200, 0, 0));
    SetPixel(src.dc, 2, 0, RGB(10, 20, 31)); // one step away from the background colour
    SetBkColor(src.dc, RGB(10, 20, 30));
    MonoCanvas dst(3, 1);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dst.dc, 2, 0), RGB(0, 0, 0));
}

TEST(GdiRaster, MonochromeToColourUsesTheDestinationTextAndBackgroundColours) {
    const BYTE bits[2] = {0x40, 0x00}; // row of 16 bits: pixel 1 set
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, mono);
    SetTextColor(src, RGB(1, 2, 3)); // the source DC's colours play no part
    SetBkColor(src, RGB(4, 5, 6));
    Canvas dst(2, 1, RGB(0, 0, 0));
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), RGB(255, 0, 0)) << "0 bits take the text colour";
    EXPECT_EQ(dst.at(1, 0), RGB(0, 0, 255)) << "1 bits take the background colour";
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(mono);
}

TEST(GdiRaster, BitmapsCompatibleWithAFreshMemoryDcAreMonochrome) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, 8, 8);
    BITMAP bm{};
    ASSERT_EQ(GetObject(b, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    DeleteObject(b);
    Canvas colour(1, 1, 0);
    b = CreateCompatibleBitmap(colour.dc, 8, 8);
    GetObject(b, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(b);
    DeleteDC(dc);
}

// The classic sprite technique: the mask ANDed (black where the sprite is), then the image, black
// where transparent, ORed on top.
TEST(GdiRaster, TwoMaskTransparentBlitKeepsTheBackgroundWhereMasked) {
    const COLORREF green = RGB(0, 160, 0);
    Canvas dst(4, 1, green);
    Canvas image(4, 1, RGB(0, 0, 0));
    SetPixel(image.dc, 1, 0, RGB(200, 100, 50));
    SetPixel(image.dc, 2, 0, RGB(255, 255, 255));
    const BYTE maskBits[2] = {0x90, 0x00}; // pixels 0 and 3 transparent (1)
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskBits);
    HDC maskDc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(maskDc, mask);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, maskDc, 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, image.dc, 0, 0, SRCPAINT));
    EXPECT_EQ(dst.at(0, 0), green);
    EXPECT_EQ(dst.at(1, 0), RGB(200, 100, 50));
    EXPECT_EQ(dst.at(2, 0), RGB(255, 255, 255));
    EXPECT_EQ(dst.at(3, 0), green);
    SelectObject(maskDc, old);
    DeleteDC(maskDc);
    DeleteObject(mask);
}

TEST(GdiRaster, StretchBltScalesAndMirrors) {
    Canvas src(2, 1, RGB(10, 10, 10));
    SetPixel(src.dc, 1, 0, RGB(20, 20, 20));
    Canvas dst(4, 2, 0);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), RGB(10, 10, 10));
    EXPECT_EQ(dst.at(1, 0), RGB(10, 10, 10));
    EXPECT_EQ(dst.at(2, 0), RGB(20, 20, 20));
    EXPECT_EQ(dst.at(3, 0), RGB(20, 20, 20));
    // A negative destination width mirrors into [x + w, x).
    ASSERT_TRUE(StretchBlt(dst.dc, 2, 1, -2, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 1), RGB(20, 20, 20));
    EXPECT_EQ(dst.at(1, 1), RGB(10, 10, 10));
    EXPECT_EQ(dst.at(2, 1), 0u);
}

TEST(GdiRaster, OverlappingCopyWithinOneBitmapReadsTheOriginal) {
    Canvas c(4, 1, 0);
    for (int x = 0; x < 4; ++x) {
        SetPixel(c.dc, x, 0, RGB(x * 10, 0, 0));
    }
    ASSERT_TRUE(BitBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(c.at(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.at(2, 0), RGB(10, 0, 0));
    EXPECT_EQ(c.at(3, 0), RGB(20, 0, 0));
}

TEST(GdiRaster, SourceOutsideItsBitmapLeavesTheDestinationAlone) {
    Canvas src(2, 2, RGB(9, 9, 9));
    Canvas dst(4, 1, RGB(1, 1, 1));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(1, 0), RGB(9, 9, 9));
    EXPECT_EQ(dst.at(2, 0), RGB(1, 1, 1));
}

TEST(GdiRaster, ClippingLimitsEveryWrite) {
    Canvas c(6, 6, 0);
    EXPECT_EQ(IntersectClipRect(c.dc, 1, 1, 5, 5), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(c.dc, 2, 2, 4, 4), COMPLEXREGION);
    RECT box{};
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.bottom, 5);
    ASSERT_TRUE(PatBlt(c.dc, 0, 0, 6, 6, WHITENESS));
    EXPECT_EQ(c.at(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(c.bits[0], 0u) << "outside the clip";
    EXPECT_EQ(c.bits[2 * 6 + 2], 0u) << "in the excluded hole";
    EXPECT_EQ(GetPixel(c.dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc, 0, 0, RGB(1, 1, 1)), CLR_INVALID);

    HRGN region = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(SelectClipRgn(c.dc, region), SIMPLEREGION);
    // The DC keeps its own copy: changing the region afterwards does not move the clip.
    SetRectRgn(region, 5, 5, 6, 6);
    ASSERT_TRUE(PatBlt(c.dc, 0, 0, 6, 6, WHITENESS));
    EXPECT_EQ(c.at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(c.bits[5 * 6 + 5], 0u);
    EXPECT_EQ(SelectClipRgn(c.dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(c.at(5, 5), RGB(0, 0, 0));
    DeleteObject(region);
}

TEST(GdiRaster, MonochromePatternBrushTakesTextAndBackgroundColoursFromItsOrigin) {
    const BYTE rows[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
    HBITMAP tile = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(tile);
    DeleteObject(tile); // the brush keeps its own copy
    Canvas c(4, 1, 0);
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkColor(c.dc, RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(c.dc, brush);
    ASSERT_TRUE(PatBlt(c.dc, 0, 0, 4, 1, PATCOPY));
    EXPECT_EQ(c.at(0, 0), RGB(255, 0, 0)); // bit 0
    EXPECT_EQ(c.at(1, 0), RGB(0, 255, 0)); // bit 1
    SetBrushOrgEx(c.dc, 1, 0, nullptr);
    ASSERT_TRUE(PatBlt(c.dc, 0, 0, 4, 1, PATCOPY));
    EXPECT_EQ(c.at(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(c.at(1, 0), RGB(255, 0, 0));
    SelectObject(c.dc, old);
    DeleteObject(brush);
}

TEST(GdiRaster, SaveAndRestoreBringBackColoursObjectsAndClip) {
    Canvas c(4, 4, 0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    int level = SaveDC(c.dc);
    ASSERT_EQ(level, 1);
    SetTextColor(c.dc, RGB(1, 2, 3));
    HGDIOBJ before = SelectObject(c.dc, red);
    IntersectClipRect(c.dc, 0, 0, 1, 1);
    SaveDC(c.dc);
    ASSERT_TRUE(RestoreDC(c.dc, -2));
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), before);
    EXPECT_NE(GetPixel(c.dc, 3, 3), CLR_INVALID);
    EXPECT_FALSE(RestoreDC(c.dc, 1)) << "nothing saved any more";
    DeleteObject(red);
}

TEST(GdiRaster, DeletingASelectedBitmapWaitsUntilItIsDeselected) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(SetPixelV(dc, 1, 1, RGB(7, 8, 9)));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(7, 8, 9));
    EXPECT_EQ(SelectObject(dc, old), b);
    EXPECT_EQ(GetObjectType(b), 0u) << "freed once deselected";
    EXPECT_FALSE(DeleteObject(b));
    DeleteDC(dc);
}

TEST(GdiRaster, ABitmapIsSelectedIntoOneDcAtATime) {
    HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(first, b);
    EXPECT_EQ(SelectObject(second, b), nullptr);
    SelectObject(first, old);
    EXPECT_NE(SelectObject(second, b), nullptr);
    DeleteDC(first);
    DeleteDC(second);
    DeleteObject(b);
}

TEST(GdiRaster, StaleHandlesAreRefused) {
    HDC dc = CreateCompatibleDC(nullptr);
    DeleteDC(dc);
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
    HBRUSH brush = CreateSolidBrush(0);
    DeleteObject(brush);
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects shrug it off";
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
}

// A deleted handle must stay dead while new objects of its kind are made, so that a second
// delete or a late call through it fails instead of reaching someone else's object.
TEST(GdiRaster, DeletedHandlesDoNotComeBackForLaterObjects) {
    struct Kind {
        const char* name;
        std::function<HANDLE()> make;
        std::function<BOOL(HANDLE)> destroy;
    };
    auto deleteObject = [](HANDLE h) { return DeleteObject(static_cast<HGDIOBJ>(h)); };
    const Kind kinds[] = {
        {"memory DC", [] { return static_cast<HANDLE>(CreateCompatibleDC(nullptr)); },
         [](HANDLE h) { return DeleteDC(static_cast<HDC>(h)); }},
        {"brush", [] { return static_cast<HANDLE>(CreateSolidBrush(RGB(1, 2, 3))); }, deleteObject},
        {"pen", [] { return static_cast<HANDLE>(CreatePen(PS_SOLID, 1, 0)); }, deleteObject},
        {"bitmap", [] { return static_cast<HANDLE>(CreateBitmap(4, 4, 1, 32, nullptr)); },
         deleteObject},
        {"region", [] { return static_cast<HANDLE>(CreateRectRgn(0, 0, 3, 3)); }, deleteObject},
        {"image list",
         [] { return static_cast<HANDLE>(ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1)); },
         [](HANDLE h) { return ImageList_Destroy(static_cast<HIMAGELIST>(h)); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        HANDLE dead = kind.make();
        ASSERT_NE(dead, nullptr);
        ASSERT_TRUE(kind.destroy(dead));
        std::vector<HANDLE> later;
        for (int i = 0; i < 50; ++i) {
            later.push_back(kind.make());
            EXPECT_NE(later.back(), dead) << "made " << i << " after the deletion";
        }
        EXPECT_FALSE(kind.destroy(dead)) << "a second delete fails";
        for (HANDLE h : later) {
            EXPECT_TRUE(kind.destroy(h)) << "and harms none of the later objects";
        }
    }
}

TEST(GdiRaster, TestHookSavesPixelsAsPng) {
    Canvas c(3, 2, RGB(10, 20, 30));
    const std::string dcPath = testing::TempDir() + "gdi_hook_dc.png";
    const std::string bitmapPath = testing::TempDir() + "gdi_hook_bitmap.png";
    ASSERT_TRUE(VekTestSaveDCImage(c.dc, dcPath.c_str()));
    ASSERT_TRUE(VekTestSaveBitmapImage(c.bitmap, bitmapPath.c_str()));
    for (const std::string& path : {dcPath, bitmapPath}) {
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        unsigned char signature[8] = {};
        EXPECT_EQ(std::fread(signature, 1, 8, f), 8u);
        std::fclose(f);
        EXPECT_EQ(signature[1], 'P');
        EXPECT_EQ(signature[2], 'N');
        EXPECT_EQ(signature[3], 'G');
        std::remove(path.c_str());
    }
    EXPECT_FALSE(VekTestSaveDCImage(nullptr, dcPath.c_str()));
    EXPECT_FALSE(VekTestSaveBitmapImage(c.bitmap, "/nonexistent-folder/x.png"));
}

} // namespace
