// Rectangles, lines, edges, ellipses, binary raster operations, palettes and object queries.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

TEST(GdiShapes, FillFrameAndInvertRectangles) {
    Canvas c(8, 8);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{1, 1, 5, 4};
    ASSERT_TRUE(FillRect(c.dc, &r, red));
    EXPECT_EQ(c.at(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.at(4, 3), RGB(255, 0, 0));
    EXPECT_EQ(c.at(5, 3), kPaper) << "right edge is exclusive";
    EXPECT_EQ(c.at(4, 4), kPaper) << "bottom edge is exclusive";

    // A system colour index + 1 stands for that colour's brush.
    RECT all{0, 0, 8, 8};
    ASSERT_TRUE(FillRect(c.dc, &all, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(c.at(0, 0), GetSysColor(COLOR_BTNFACE));

    ASSERT_TRUE(FrameRect(c.dc, &r, red));
    EXPECT_EQ(c.at(1, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.at(4, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.at(2, 2), GetSysColor(COLOR_BTNFACE));

    const COLORREF before = c.at(2, 2);
    ASSERT_TRUE(InvertRect(c.dc, &r));
    EXPECT_EQ(c.at(2, 2), ~before & 0xFFFFFF);
    ASSERT_TRUE(InvertRect(c.dc, &r));
    EXPECT_EQ(c.at(2, 2), before);
    DeleteObject(red);
}

TEST(GdiShapes, FocusRectanglesAreDottedAndUndoThemselves) {
    Canvas c(10, 10, RGB(0, 0, 0));
    RECT r{1, 1, 9, 9};
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    EXPECT_EQ(c.at(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(c.at(2, 1), RGB(0, 0, 0)) << "every other pixel";
    EXPECT_EQ(c.at(3, 1), RGB(255, 255, 255));
    EXPECT_EQ(c.at(4, 4), RGB(0, 0, 0)) << "inside untouched";
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(c.at(x, y), RGB(0, 0, 0));
        }
    }
}

TEST(GdiShapes, LinesStopBeforeTheirEndPoint) {
    Canvas c(10, 10);
    POINT previous{};
    ASSERT_TRUE(MoveToEx(c.dc, 1, 2, &previous));
    ASSERT_TRUE(LineTo(c.dc, 6, 2));
    EXPECT_EQ(c.at(1, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.at(5, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.at(6, 2), kPaper);
    ASSERT_TRUE(LineTo(c.dc, 6, 7));
    EXPECT_EQ(c.at(6, 2), RGB(0, 0, 0)) << "the next segment starts at the old end";
    EXPECT_EQ(c.at(6, 7), kPaper);
    const POINT zigzag[] = {{0, 9}, {3, 9}, {3, 8}};
    ASSERT_TRUE(Polyline(c.dc, zigzag, 3));
    EXPECT_EQ(c.at(2, 9), RGB(0, 0, 0));
    EXPECT_EQ(c.at(3, 9), RGB(0, 0, 0));
    EXPECT_EQ(c.at(3, 8), kPaper);
    EXPECT_FALSE(Polyline(c.dc, zigzag, 1));

    HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
    HGDIOBJ old = SelectObject(c.dc, none);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 9, 0);
    EXPECT_EQ(c.at(1, 0), kPaper);
    SelectObject(c.dc, old);
}

TEST(GdiShapes, XorPenLinesDrawnTwiceLeaveNoTrace) {
    Canvas c(8, 3, RGB(10, 200, 30));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(c.dc, pen);
    EXPECT_EQ(SetROP2(c.dc, R2_XORPEN), R2_COPYPEN);
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(c.dc, 0, 1, nullptr);
        LineTo(c.dc, 8, 1);
        if (pass == 0) {
            EXPECT_EQ(c.at(3, 1), RGB(245, 55, 225));
        }
    }
    EXPECT_EQ(c.at(3, 1), RGB(10, 200, 30));
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

TEST(GdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    Canvas c(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, brush);
    ASSERT_TRUE(Rectangle(c.dc, 1, 1, 6, 5));
    EXPECT_EQ(c.at(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(c.at(5, 4), RGB(0, 0, 255));
    EXPECT_EQ(c.at(2, 2), RGB(0, 255, 0));
    EXPECT_EQ(c.at(6, 5), kPaper);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(c.dc, 0, 0, 10, 10)) << "nothing to draw is still success";
    EXPECT_EQ(c.at(0, 0), kPaper);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiShapes, EllipsesFillTheirMiddleAndSpareTheCorners) {
    Canvas c(21, 21);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Ellipse(c.dc, 0, 0, 21, 21));
    EXPECT_EQ(c.at(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(c.at(0, 0), kPaper);
    EXPECT_EQ(c.at(20, 20), kPaper);
    EXPECT_EQ(c.at(10, 0), RGB(0, 0, 0)) << "the outline touches the top";
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
}

// Shapes reaching past the bitmap draw exactly the pixels they would draw on a larger one: a
// 100x100 window into a 1000x400 canvas, whose (300, 100) is the window's (0, 0).
TEST(GdiShapes, ShapesCutByTheBitmapsEdgeKeepTheirPixels) {
    constexpr int kDx = 300;
    constexpr int kDy = 100;
    struct ShapeCase {
        const char* name;
        std::function<void(HDC, int, int)> draw; // draws with its origin moved by (ox, oy)
    };
    const ShapeCase cases[] = {
        {"shallow line",
         [](HDC dc, int ox, int oy) {
             MoveToEx(dc, ox - 250, oy + 7, nullptr);
             LineTo(dc, ox + 530, oy + 93);
         }},
        {"steep dotted line",
         [](HDC dc, int ox, int oy) {
             HPEN dots = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
             HGDIOBJ was = SelectObject(dc, dots);
             MoveToEx(dc, ox + 3, oy - 90, nullptr);
             LineTo(dc, ox + 61, oy + 300);
             SelectObject(dc, was);
             DeleteObject(dots);
         }},
        {"wide line",
         [](HDC dc, int ox, int oy) {
             HPEN wide = CreatePen(PS_SOLID, 5, RGB(200, 0, 0));
             HGDIOBJ was = SelectObject(dc, wide);
             MoveToEx(dc, ox - 200, oy + 80, nullptr);
             LineTo(dc, ox + 150, oy + 10);
             SelectObject(dc, was);
             DeleteObject(wide);
         }},
        {"ellipse",
         [](HDC dc, int ox, int oy) {
             HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
             HGDIOBJ was = SelectObject(dc, blue);
             Ellipse(dc, ox - 130, oy - 40, ox + 70, oy + 75);
             SelectObject(dc, was);
             DeleteObject(blue);
         }},
        {"focus rectangle",
         [](HDC dc, int ox, int oy) {
             RECT r{ox - 33, oy - 17, ox + 71, oy + 58};
             DrawFocusRect(dc, &r);
         }},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas whole(1000, 400);
        c.draw(whole.dc, kDx, kDy);
        Canvas window(100, 100);
        c.draw(window.dc, 0, 0);
        int inked = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                ASSERT_EQ(window.at(x, y), whole.at(x + kDx, y + kDy)) << x << "," << y;
                inked += window.at(x, y) != kPaper;
            }
        }
        EXPECT_GT(inked, 0) << "the shape crosses the window";
    }
}

// Coordinates near the ends of the int range cost no more than the pixels that can be seen.
TEST(GdiShapes, EnormousShapesDrawOnlyWhatCanBeSeen) {
    constexpr int kFar = 2000000000;
    Canvas c(64, 64);
    // A line of slope 1/2 through the origin: one pixel per column, on the ideal line.
    MoveToEx(c.dc, -kFar, -kFar / 2, nullptr);
    ASSERT_TRUE(LineTo(c.dc, kFar, kFar / 2));
    for (int x = 0; x < 64; ++x) {
        int count = 0;
        for (int y = 0; y < 64; ++y) {
            if (c.at(x, y) != kPaper) {
                ++count;
                EXPECT_LE(std::abs(2 * y - x), 1) << x << "," << y;
            }
        }
        EXPECT_EQ(count, 1) << "column " << x;
    }
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ was = SelectObject(c.dc, blue);
    ASSERT_TRUE(Ellipse(c.dc, -kFar, -kFar, kFar, kFar));
    EXPECT_EQ(c.at(10, 40), RGB(0, 0, 255)) << "deep inside the ellipse";
    ASSERT_TRUE(Rectangle(c.dc, -kFar, -kFar, kFar, kFar));
    EXPECT_EQ(c.at(63, 63), RGB(0, 0, 255));
    SelectObject(c.dc, was);
    DeleteObject(blue);
    RECT far{-kFar, -kFar, kFar, kFar};
    ASSERT_TRUE(DrawFocusRect(c.dc, &far));
    EXPECT_EQ(c.at(0, 0), RGB(0, 0, 255)) << "the frame lies outside the bitmap";
    HRGN square = CreateRectRgn(0, 0, 20, 20);
    ASSERT_TRUE(
        FrameRgn(c.dc, square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), kFar, kFar));
    EXPECT_EQ(c.at(10, 10), kPaper) << "a frame wider than the region covers all of it";
    DeleteObject(square);
}

TEST(GdiShapes, EdgesUseTheThreeDimensionalColours) {
    struct Case {
        UINT edge;
        int outerTopLeft;
        int outerBottomRight;
        int innerTopLeft;
        int innerBottomRight;
    };
    const Case cases[] = {
        {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW},
        {EDGE_SUNKEN, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {EDGE_ETCHED, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DHILIGHT, COLOR_3DSHADOW},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.edge);
        Canvas c(10, 10, RGB(1, 2, 3));
        RECT r{0, 0, 10, 10};
        ASSERT_TRUE(DrawEdge(c.dc, &r, k.edge, BF_RECT | BF_ADJUST));
        EXPECT_EQ(c.at(0, 5), GetSysColor(k.outerTopLeft));
        EXPECT_EQ(c.at(5, 0), GetSysColor(k.outerTopLeft));
        EXPECT_EQ(c.at(9, 5), GetSysColor(k.outerBottomRight));
        EXPECT_EQ(c.at(5, 9), GetSysColor(k.outerBottomRight));
        EXPECT_EQ(c.at(9, 0), GetSysColor(k.outerBottomRight)) << "far corners go to the shadow";
        EXPECT_EQ(c.at(1, 5), GetSysColor(k.innerTopLeft));
        EXPECT_EQ(c.at(8, 5), GetSysColor(k.innerBottomRight));
        EXPECT_EQ(c.at(5, 5), RGB(1, 2, 3));
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.right, 8);
    }
    Canvas c(6, 6, RGB(1, 2, 3));
    RECT top{0, 0, 6, 6};
    DrawEdge(c.dc, &top, BDR_RAISEDOUTER, BF_TOP | BF_MIDDLE);
    EXPECT_EQ(c.at(0, 5), GetSysColor(COLOR_BTNFACE)) << "only the top side, the middle filled";
    EXPECT_EQ(c.at(2, 0), GetSysColor(COLOR_3DLIGHT));
}

TEST(GdiShapes, HatchBrushesDrawLinesOnTheBackgroundColour) {
    Canvas c(8, 8);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    SetBkColor(c.dc, RGB(0, 0, 255));
    RECT r{0, 0, 8, 8};
    FillRect(c.dc, &r, hatch);
    int red = 0;
    int blue = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            red += c.at(x, y) == RGB(255, 0, 0);
            blue += c.at(x, y) == RGB(0, 0, 255);
        }
    }
    EXPECT_EQ(red, 15) << "one row and one column of the 8x8 tile";
    EXPECT_EQ(red + blue, 64);
    LOGBRUSH lb{};
    ASSERT_EQ(GetObject(hatch, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    DeleteObject(hatch);
}

TEST(GdiShapes, PalettesAnswerWithoutChangingColours) {
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[3];
    } lp{0x300, 3, {{255, 0, 0, 0}, {0, 128, 0, 0}, {0, 0, 0, 0}}};
    HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    ASSERT_NE(palette, nullptr);
    Canvas c(2, 2);
    HPALETTE previous = SelectPalette(c.dc, palette, FALSE);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(c.dc), 0u);
    EXPECT_EQ(GetNearestColor(c.dc, RGB(1, 2, 3)), RGB(1, 2, 3)) << "true colour keeps it";
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(0, 120, 10)), 1u);
    SetPixel(c.dc, 0, 0, PALETTEINDEX(1));
    EXPECT_EQ(c.at(0, 0), RGB(0, 128, 0));
    WORD count = 0;
    EXPECT_EQ(GetObject(palette, sizeof(count), &count), 2);
    EXPECT_EQ(count, 3);
    SelectPalette(c.dc, previous, FALSE);
    DeleteObject(palette);

    Canvas mono(1, 1);
    HBITMAP bits = CreateBitmap(1, 1, 1, 1, nullptr);
    HGDIOBJ oldBits = SelectObject(mono.dc, bits);
    EXPECT_EQ(GetNearestColor(mono.dc, RGB(200, 200, 200)), RGB(255, 255, 255));
    EXPECT_EQ(GetNearestColor(mono.dc, RGB(20, 20, 90)), RGB(0, 0, 0));
    SelectObject(mono.dc, oldBits);
    DeleteObject(bits);
}

TEST(GdiShapes, ObjectsDescribeThemselves) {
    HPEN pen = CreatePen(PS_DOT, 3, RGB(1, 2, 3));
    LOGPEN lp{};
    ASSERT_EQ(GetObject(pen, sizeof(lp), &lp), static_cast<int>(sizeof(lp)));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(lp.lopnWidth.x, 1) << "styled pens are one pixel wide";
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    LOGFONT lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "Tahoma");
    HFONT font = CreateFontIndirect(&lf);
    LOGFONT back{};
    ASSERT_EQ(GetObject(font, sizeof(back), &back), static_cast<int>(sizeof(back)));
    EXPECT_STREQ(back.lfFaceName, "Tahoma");
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1) << "a fresh memory DC holds a monochrome bitmap";
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetObject(pen, 2, &lp), 0) << "too small a buffer";
    DeleteDC(dc);
    DeleteObject(pen);
    DeleteObject(font);
    EXPECT_EQ(GetObject(font, sizeof(back), &back), 0);
}

} // namespace
