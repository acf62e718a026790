// Shapes with pens and brushes: which pixels Rectangle, FrameRect, FillRect, InvertRect, LineTo,
// Polyline and Ellipse touch, near and far past the bitmap's edge, the binary raster modes, the
// colours of DrawEdge's bevels, the XOR focus rectangle and hatch brushes.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// True only for pixels inside the half-open rectangle that lie in its first or last column or row;
// for {2, 2, 8, 6} those are columns 2 and 7 and rows 2 and 5.
bool onBorder(int x, int y, RECT r) {
    bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    return in && (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
}
// Half-open test: right and bottom are excluded, matching how GDI rectangles are passed.
bool inside(int x, int y, RECT r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// ---- Rectangles --------------------------------------------------------------------------------

TEST(GdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrushInsideRightAndBottom) {
    // Right and bottom are exclusive, so the outline covers columns 2 to 7 and rows 2 to 5, and
    // the brush fills only columns 3 to 6 of rows 3 and 4.
    const RECT r = {2, 2, 8, 6};
    struct Case {
        const char* name;
        int pen;
        bool nullBrush;
    };
    // Both cases use the black stock pen; only the hollow case swaps the red brush for NULL_BRUSH,
    // so its inside must stay white.
    for (Case c : {Case{"pen and brush", BLACK_PEN, false}, Case{"hollow", BLACK_PEN, true}}) {
        SCOPED_TRACE(c.name);
        Canvas canvas(10, 8);
        HBRUSH brush = CreateSolidBrush(kRed);
        SelectObject(canvas.dc, GetStockObject(c.pen));
        // The previous brush is kept so it can be selected back before the red brush is deleted,
        // since a brush still selected into the DC should not be deleted.
        HGDIOBJ oldBrush =
            SelectObject(canvas.dc, c.nullBrush ? GetStockObject(NULL_BRUSH) : brush);
        EXPECT_TRUE(Rectangle(canvas.dc, r.left, r.top, r.right, r.bottom));
        SelectObject(canvas.dc, oldBrush);
        DeleteObject(brush);
        // The expected colour is given per pixel: the border is black, the inside red unless the
        // brush is hollow, and everything else white.
        canvas.expect([&](int x, int y) {
            if (onBorder(x, y, r)) return kBlack;
            return inside(x, y, r) && !c.nullBrush ? kRed : kWhite;
        });
    }
}

TEST(GdiShapes, RectangleWithANullPenIsOnePixelSmaller) {
    Canvas canvas(10, 8);
    HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    SelectObject(canvas.dc, brush);
    // Without a pen the fill takes the whole rectangle less its last column and row: {2, 2, 8, 6}
    // paints columns 2 to 6 and rows 2 to 4.
    Rectangle(canvas.dc, 2, 2, 8, 6);
    // The red brush is deselected before DeleteObject, so the delete does not act on a selected
    // brush.
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    canvas.expect([](int x, int y) { return inside(x, y, RECT{2, 2, 7, 5}) ? kRed : kWhite; });
    // With neither pen nor brush there is nothing to draw, and that is still success.
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(Rectangle(canvas.dc, 0, 0, 10, 8));
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    // Both stock defaults go back so the DC is left with a pen and a brush.
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
}

TEST(GdiShapes, ColouredPenDrawsTheOutlineInItsColour) {
    Canvas canvas(6, 6);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 200, 0));
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    Rectangle(canvas.dc, 1, 1, 5, 5);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    LOGPEN lp = {};
    // GetObject fills a LOGPEN and returns the bytes written, which lets the test read back the
    // colour and style the pen was made with.
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), (int)sizeof lp);
    EXPECT_EQ(lp.lopnColor, RGB(0, 200, 0));
    EXPECT_EQ(lp.lopnStyle, (UINT)PS_SOLID);
    DeleteObject(pen);
    canvas.expect([](int x, int y) {
        return onBorder(x, y, RECT{1, 1, 5, 5}) ? RGB(0, 200, 0) : kWhite;
    });
}

TEST(GdiShapes, FillFrameAndInvertRectTouchTheirOwnPixels) {
    const RECT r = {1, 2, 7, 6};
    struct Case {
        const char* name;
        std::function<void(HDC, HBRUSH)> draw;
        std::function<COLORREF(int, int)> want;
    };
    // Each case pairs a drawing call with the pixels it may change on a white canvas: FillRect
    // covers the whole rectangle, FrameRect only its one-pixel border, and InvertRect turns white
    // to black inside it.
    const Case cases[] = {
        {"FillRect", [&](HDC dc, HBRUSH b) { EXPECT_TRUE(FillRect(dc, &r, b)); },
         [&](int x, int y) { return inside(x, y, r) ? kRed : kWhite; }},
        {"FrameRect", [&](HDC dc, HBRUSH b) { EXPECT_TRUE(FrameRect(dc, &r, b)); },
         [&](int x, int y) { return onBorder(x, y, r) ? kRed : kWhite; }},
        {"InvertRect", [&](HDC dc, HBRUSH) { EXPECT_TRUE(InvertRect(dc, &r)); },
         [&](int x, int y) { return inside(x, y, r) ? kBlack : kWhite; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(9, 8);
        HBRUSH brush = CreateSolidBrush(kRed);
        // All three drawers get the same red brush; InvertRect ignores it.
        c.draw(canvas.dc, brush);
        DeleteObject(brush);
        canvas.expect(c.want);
    }
}

TEST(GdiShapes, InvertRectTwiceRestoresEveryColour) {
    Canvas canvas(4, 4);
    // Pixel i sits at (i % 4, i / 4) and gets its own colour, so any pixel InvertRect fails to
    // restore shows up in the comparison.
    for (int i = 0; i < 16; ++i)
        SetPixelV(canvas.dc, i % 4, i / 4, RGB(i * 16, 255 - i * 9, i * 3));
    std::vector<COLORREF> before = canvas.snapshot();
    RECT r = {0, 0, 4, 4};
    InvertRect(canvas.dc, &r);
    // Pixel 1 is (1, 0) with RGB(16, 246, 3); inversion flips all 24 colour bits, and the mask
    // drops the top byte that ~ also sets.
    EXPECT_EQ(canvas.at(1, 0), ~RGB(16, 246, 3) & 0xFFFFFF);
    InvertRect(canvas.dc, &r);
    EXPECT_EQ(canvas.snapshot(), before);
}

TEST(GdiShapes, EmptyRectanglesDrawNothingAndFrameRectSkipsReversedOnes) {
    struct Case {
        const char* name;
        RECT rect;
        bool fill;
    };
    // Zero width or zero height draws nothing for either call; the reversed rectangle has left and
    // top past right and bottom, and FrameRect must skip it too.
    const Case cases[] = {
        {"FillRect no width", {2, 2, 2, 5}, true},   {"FillRect no height", {2, 2, 5, 2}, true},
        {"FrameRect no width", {2, 2, 2, 5}, false}, {"FrameRect no height", {2, 2, 5, 2}, false},
        {"FrameRect reversed", {4, 4, 2, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(6, 6);
        HBRUSH brush = CreateSolidBrush(kRed);
        if (c.fill)
            FillRect(canvas.dc, &c.rect, brush);
        else
            FrameRect(canvas.dc, &c.rect, brush);
        DeleteObject(brush);
        // A fresh canvas reads white, so any pixel touched by the brush fails here.
        canvas.expect([](int, int) { return kWhite; });
    }
}

TEST(GdiShapes, FillRectTakesASystemColourIndexPlusOneAsABrush) {
    for (int index : {COLOR_BTNFACE, COLOR_WINDOW, COLOR_HIGHLIGHT}) {
        SCOPED_TRACE(index);
        Canvas canvas(3, 3, RGB(1, 2, 3));
        RECT r = {0, 0, 2, 2};
        // A brush handle equal to a system colour index plus one stands for that system colour.
        FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>((INT_PTR)(index + 1)));
        EXPECT_EQ(canvas.at(1, 1), GetSysColor(index) & 0xFFFFFF);
        // Pixel (2, 2) lies on the exclusive right and bottom edges of r, so it keeps the canvas
        // colour.
        EXPECT_EQ(canvas.at(2, 2), RGB(1, 2, 3));
        // The stock brush for the colour paints the same.
        FillRect(canvas.dc, &r, GetSysColorBrush(index));
        // (0, 0) was already painted by the first fill; reading the same system colour there shows
        // the stock brush paints that colour too.
        EXPECT_EQ(canvas.at(0, 0), GetSysColor(index) & 0xFFFFFF);
    }
}

// ---- Lines -------------------------------------------------------------------------------------

TEST(GdiShapes, LineToLeavesOutItsEndPointAndMovesThePosition) {
    struct Case {
        const char* name;
        POINT from, to;
        std::vector<POINT> drawn;
        POINT notDrawn;
    };
    // Each case lists every pixel LineTo should blacken, starting with the start point, plus the
    // end point, which it must leave out; a 5-pixel move right gives 5 pixels, a 4-pixel diagonal
    // 4.
    const Case cases[] = {
        {"right", {1, 1}, {6, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, {6, 1}},
        {"left", {6, 2}, {2, 2}, {{6, 2}, {5, 2}, {4, 2}, {3, 2}}, {2, 2}},
        {"down", {3, 0}, {3, 4}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}, {3, 4}},
        {"diagonal", {0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(8, 6);
        POINT previous = {-5, -5};
        EXPECT_TRUE(MoveToEx(canvas.dc, c.from.x, c.from.y, &previous));
        // A new DC starts its current position at (0, 0), which MoveToEx reports as the previous
        // position.
        EXPECT_EQ(previous.x, 0);
        EXPECT_EQ(previous.y, 0);
        EXPECT_TRUE(LineTo(canvas.dc, c.to.x, c.to.y));
        int black = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                black += canvas.at(x, y) == kBlack;
        // Counting all black pixels also catches any pixel drawn outside the listed ones.
        EXPECT_EQ(black, (int)c.drawn.size());
        for (POINT p : c.drawn)
            EXPECT_EQ(canvas.at(p.x, p.y), kBlack) << p.x << "," << p.y;
        EXPECT_EQ(canvas.at(c.notDrawn.x, c.notDrawn.y), kWhite);
        // The current position is now the end point.
        MoveToEx(canvas.dc, 0, 0, &previous);
        EXPECT_EQ(previous.x, c.to.x);
        EXPECT_EQ(previous.y, c.to.y);
    }
}

TEST(GdiShapes, PolylineJoinsItsPointsAndLeavesOutOnlyTheLast) {
    Canvas canvas(8, 8);
    // The current position is put away from the polyline so that any use of it would draw an extra
    // segment from (7, 7).
    MoveToEx(canvas.dc, 7, 7, nullptr);
    const POINT points[] = {{1, 1}, {5, 1}, {5, 4}};
    EXPECT_TRUE(Polyline(canvas.dc, points, 3));
    canvas.expect([](int x, int y) {
        bool top = y == 1 && x >= 1 && x <= 5;
        // The corner (5, 1) belongs to both segments and is drawn; only the final point (5, 4) is
        // left out, so the side stops at row 3.
        bool side = x == 5 && y >= 1 && y < 4;
        return top || side ? kBlack : kWhite;
    });
    // Polyline neither uses nor moves the current position.
    POINT previous;
    MoveToEx(canvas.dc, 0, 0, &previous);
    EXPECT_EQ(previous.x, 7);
    EXPECT_EQ(previous.y, 7);
    // A polyline needs at least two points.
    EXPECT_FALSE(Polyline(canvas.dc, points, 1)) << "one point is no line";
}

TEST(GdiShapes, WidePensAreCentredOnTheLine) {
    Canvas canvas(12, 12);
    HPEN pen = CreatePen(PS_SOLID, 3, kBlack);
    SelectObject(canvas.dc, pen);
    MoveToEx(canvas.dc, 2, 5, nullptr);
    // The 3-pixel pen is centred on row 5, so it covers rows 4 to 6.
    LineTo(canvas.dc, 9, 5);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    // Only columns 3 to 7 are checked, away from the line's ends at 2 and 9.
    for (int x = 3; x < 8; ++x) {
        EXPECT_EQ(canvas.at(x, 3), kWhite) << x;
        EXPECT_EQ(canvas.at(x, 4), kBlack) << x;
        EXPECT_EQ(canvas.at(x, 5), kBlack) << x;
        EXPECT_EQ(canvas.at(x, 6), kBlack) << x;
        EXPECT_EQ(canvas.at(x, 7), kWhite) << x;
    }
}

TEST(GdiShapes, InsideFramePensStayWithinTheRectangle) {
    Canvas canvas(16, 14);
    HPEN pen = CreatePen(PS_INSIDEFRAME, 3, kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, brush);
    // With PS_INSIDEFRAME the 3-pixel outline stays inside {2, 2, 14, 12}, taking columns 2 to 4
    // and 11 to 13 and rows 2 to 4 and 9 to 11, and the brush fills what lies between.
    Rectangle(canvas.dc, 2, 2, 14, 12);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
    const int y = 7;
    // Row 7 from left to right: two white, three pen, six brush (columns 5 to 10), three pen, two
    // white.
    const COLORREF row[] = {kWhite, kWhite, kBlack, kBlack, kBlack, kRed,   kRed,   kRed,
                            kRed,   kRed,   kRed,   kBlack, kBlack, kBlack, kWhite, kWhite};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(canvas.at(x, y), row[x]) << x;
    // Column 7 downwards: row 1 is outside, rows 2 to 4 pen, row 5 fill, rows 9 to 11 pen, row 12
    // outside.
    EXPECT_EQ(canvas.at(7, 1), kWhite);
    EXPECT_EQ(canvas.at(7, 2), kBlack);
    EXPECT_EQ(canvas.at(7, 4), kBlack);
    EXPECT_EQ(canvas.at(7, 5), kRed);
    EXPECT_EQ(canvas.at(7, 9), kBlack);
    EXPECT_EQ(canvas.at(7, 11), kBlack);
    EXPECT_EQ(canvas.at(7, 12), kWhite);
}

TEST(GdiShapes, XorPenLineDrawnTwiceRestoresTheBackground) {
    Canvas canvas(8, 3, RGB(10, 200, 30));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    SelectObject(canvas.dc, pen);
    // SetROP2 returns the previous mode, so this also checks that a new DC starts with R2_COPYPEN.
    EXPECT_EQ(SetROP2(canvas.dc, R2_XORPEN), R2_COPYPEN);
    MoveToEx(canvas.dc, 0, 1, nullptr);
    // The end point x = 8 is past the 8-pixel row, so the line covers every column of row 1.
    LineTo(canvas.dc, 8, 1);
    // Yellow XOR RGB(10, 200, 30) flips only red and green: 10 ^ 255 = 245, 200 ^ 255 = 55, and
    // blue 30 ^ 0 stays 30.
    EXPECT_EQ(canvas.at(3, 1), RGB(10 ^ 255, 200 ^ 255, 30));
    // XORing the same colour again cancels the first pass.
    MoveToEx(canvas.dc, 0, 1, nullptr);
    LineTo(canvas.dc, 8, 1);
    EXPECT_EQ(canvas.at(3, 1), RGB(10, 200, 30));
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiShapes, EveryBinaryRasterModeAppliesToPensAndBrushes) {
    // Mode m combines pen (or brush) P and destination D by bit (m - 1) >> (P * 2 + D).
    const DWORD pen = 0x00F0CC33, dest = 0x00AA5A0F;
    // Unpacks a 0x00BBGGRR value into a COLORREF channel by channel.
    auto colour = [](DWORD v) { return RGB(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); };
    auto expected = [&](int mode) {
        DWORD out = 0;
        for (int bit = 0; bit < 24; ++bit) {
            // For each of the 24 colour bits the pen bit and destination bit form an index 0 to 3
            // into the mode's truth table.
            int i = (int)(((pen >> bit) & 1) << 1 | ((dest >> bit) & 1));
            // Example: R2_COPYPEN is 13, so the table is 12 = 0b1100, which is 1 only for indices
            // 2 and 3, the pen bit being set, and the result is the pen itself.
            out |= (DWORD)(((mode - 1) >> i) & 1) << bit;
        }
        return colour(out);
    };
    // R2_BLACK to R2_WHITE are the 16 consecutive binary raster modes.
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        SCOPED_TRACE(mode);
        Canvas canvas(8, 8, colour(dest));
        HPEN p = CreatePen(PS_SOLID, 1, colour(pen));
        HBRUSH b = CreateSolidBrush(colour(pen));
        SelectObject(canvas.dc, p);
        SelectObject(canvas.dc, b);
        // SetROP2 returns the previous mode, which is nonzero on success.
        EXPECT_GT(SetROP2(canvas.dc, mode), 0);
        MoveToEx(canvas.dc, 0, 0, nullptr);
        LineTo(canvas.dc, 8, 0);
        // The line takes row 0 and the rectangle starts at row 2, so row 1 must keep the
        // destination colour.
        Rectangle(canvas.dc, 0, 2, 8, 8);
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(p);
        DeleteObject(b);
        EXPECT_EQ(canvas.at(3, 0), expected(mode)) << "line";
        EXPECT_EQ(canvas.at(3, 2), expected(mode)) << "outline";
        EXPECT_EQ(canvas.at(3, 5), expected(mode)) << "fill";
        EXPECT_EQ(canvas.at(3, 1), colour(dest)) << "untouched";
    }
}

TEST(GdiShapes, FillRectAndFrameRectCopyWhateverTheBinaryRasterMode) {
    Canvas canvas(8, 8, RGB(10, 200, 30));
    // XOR is set before the fills to show FillRect and FrameRect do not follow it.
    SetROP2(canvas.dc, R2_XORPEN);
    HBRUSH brush = CreateSolidBrush(kRed);
    RECT fill = {0, 0, 4, 4}, frame = {4, 4, 8, 8};
    FillRect(canvas.dc, &fill, brush);
    FrameRect(canvas.dc, &frame, brush);
    DeleteObject(brush);
    EXPECT_EQ(canvas.at(2, 2), kRed);
    EXPECT_EQ(canvas.at(4, 6), kRed);
    // (4, 6) is on the frame's left edge and takes red; (6, 6) is inside the frame and keeps the
    // background.
    EXPECT_EQ(canvas.at(6, 6), RGB(10, 200, 30));
}

TEST(GdiShapes, NullPenDrawsNoLine) {
    Canvas canvas(6, 3);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    MoveToEx(canvas.dc, 0, 1, nullptr);
    LineTo(canvas.dc, 6, 1);
    canvas.expect([](int, int) { return kWhite; });
}

TEST(GdiShapes, ShapesFarLargerThanTheBitmapDrawOnlyWhatShows) {
    // Coordinates a skin script or a peer could send: the visible part is drawn, at once.
    const int big = 1 << 29;
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
        COLORREF inside;
    };
    const Case cases[] = {
        {"Rectangle", [&](HDC dc) { Rectangle(dc, -big, -big, big, big); }, kRed},
        {"FillRect",
         [&](HDC dc) {
             RECT r = {-big, -big, big, big};
             // The brush passed is the one currently selected, the red brush the loop selects.
             FillRect(dc, &r, (HBRUSH)GetCurrentObject(dc, OBJ_BRUSH));
         },
         kRed},
        {"PatBlt", [&](HDC dc) { PatBlt(dc, -big, -big, 2 * big, 2 * big, PATCOPY); }, kRed},
        {"LineTo",
         [&](HDC dc) {
             MoveToEx(dc, -big, 3, nullptr);
             LineTo(dc, big, 3);
         },
         kBlack},
        {"InvertRect",
         [&](HDC dc) {
             RECT r = {-big, -big, big, big};
             InvertRect(dc, &r);
         },
         kBlack},
        {"StretchBlt",
         [&](HDC dc) {
             HDC src = CreateCompatibleDC(dc);
             HBITMAP one = CreateCompatibleBitmap(dc, 1, 1);
             HGDIOBJ old = SelectObject(src, one);
             SetPixelV(src, 0, 0, kRed);
             // One red source pixel stretched over the whole huge area turns every visible pixel
             // red.
             StretchBlt(dc, -big, -big, 2 * big, 2 * big, src, 0, 0, 1, 1, SRCCOPY);
             SelectObject(src, old);
             DeleteObject(one);
             DeleteDC(src);
         },
         kRed},
        {"DrawFocusRect",
         [&](HDC dc) {
             RECT r = {-big, -big, big, big};
             // The dotted frame lies far outside the 8x8 bitmap, so (3, 3) stays white.
             DrawFocusRect(dc, &r);
         },
         kWhite},
        {"Ellipse", [&](HDC dc) { Ellipse(dc, -big, -big, big, big); }, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(8, 8);
        HBRUSH brush = CreateSolidBrush(kRed);
        // The red brush is selected before drawing so the filling cases paint red.
        SelectObject(canvas.dc, brush);
        c.draw(canvas.dc);
        SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
        // (3, 3) lies inside every shape, so each case shows whether it drew its visible part.
        EXPECT_EQ(canvas.at(3, 3), c.inside);
    }
}

// Coordinates near the ends of the int range cost no more than the pixels that can be seen, and
// the pixels drawn are those of the ideal shape.
TEST(GdiShapes, ShapesNearTheEndsOfTheIntRangeDrawTheirVisiblePixelsExactly) {
    // 2,000,000,000 is close to INT_MAX (2,147,483,647) without reaching it.
    constexpr int kFar = 2000000000;
    Canvas c(64, 64);
    // A line of slope 1/2 through the origin: one pixel per column, on the ideal line.
    MoveToEx(c.dc, -kFar, -kFar / 2, nullptr);
    ASSERT_TRUE(LineTo(c.dc, kFar, kFar / 2));
    for (int x = 0; x < 64; ++x) {
        int count = 0;
        for (int y = 0; y < 64; ++y) {
            if (c.at(x, y) != kWhite) {
                ++count;
                // Each drawn pixel stays within half a pixel of the ideal line: column 5 may be
                // lit at row 2 or 3, since |2y - x| is then 1.
                EXPECT_LE(std::abs(2 * y - x), 1) << x << "," << y;
            }
        }
        EXPECT_EQ(count, 1) << "column " << x;
    }
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ was = SelectObject(c.dc, blue);
    ASSERT_TRUE(Ellipse(c.dc, -kFar, -kFar, kFar, kFar));
    // The ellipse's radius is 2e9, so (10, 40) lies far inside it.
    EXPECT_EQ(c.at(10, 40), RGB(0, 0, 255)) << "deep inside the ellipse";
    ASSERT_TRUE(Rectangle(c.dc, -kFar, -kFar, kFar, kFar));
    // The rectangle covers the whole bitmap, so the far corner takes the fill as well.
    EXPECT_EQ(c.at(63, 63), RGB(0, 0, 255));
    SelectObject(c.dc, was);
    DeleteObject(blue);
    RECT far{-kFar, -kFar, kFar, kFar};
    ASSERT_TRUE(DrawFocusRect(c.dc, &far));
    // The focus frame is XORed along the edges of the huge rectangle, which are all off the
    // bitmap.
    EXPECT_EQ(c.at(0, 0), RGB(0, 0, 255)) << "the frame lies outside the bitmap";
    HRGN square = CreateRectRgn(0, 0, 20, 20);
    ASSERT_TRUE(
        FrameRgn(c.dc, square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), kFar, kFar));
    EXPECT_EQ(c.at(10, 10), kWhite) << "a frame wider than the region covers all of it";
    DeleteObject(square);
}

// ---- Edges and focus ---------------------------------------------------------------------------

COLORREF sys(int index) {
    // Masks to the 24 colour bits so results compare equal to pixels read from the canvas.
    return GetSysColor(index) & 0xFFFFFF;
}

TEST(GdiShapes, DrawEdgeBevelsUseTheThreeDColoursOnEachSide) {
    struct Case {
        const char* name;
        UINT edge;
        int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    // Each row names the system colours of the outer ring, drawn at the rectangle's edge, and of
    // the inner ring one pixel in, for the top-left and bottom-right sides.
    const Case cases[] = {
        {"raised", EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW},
        {"sunken", EDGE_SUNKEN, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {"etched", EDGE_ETCHED, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DHILIGHT, COLOR_3DSHADOW},
    };
    const COLORREF background = RGB(1, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(12, 12, background);
        // Outer ring on columns and rows 1 and 10, inner ring on 2 and 9.
        RECT r = {1, 1, 11, 11};
        EXPECT_TRUE(DrawEdge(canvas.dc, &r, c.edge, BF_RECT));
        // Middles of the sides, away from the corners where the bevels meet.
        EXPECT_EQ(canvas.at(1, 6), sys(c.outerTopLeft)) << "left outer";
        EXPECT_EQ(canvas.at(2, 6), sys(c.innerTopLeft)) << "left inner";
        EXPECT_EQ(canvas.at(6, 1), sys(c.outerTopLeft)) << "top outer";
        EXPECT_EQ(canvas.at(6, 2), sys(c.innerTopLeft)) << "top inner";
        EXPECT_EQ(canvas.at(10, 6), sys(c.outerBottomRight)) << "right outer";
        EXPECT_EQ(canvas.at(9, 6), sys(c.innerBottomRight)) << "right inner";
        EXPECT_EQ(canvas.at(6, 10), sys(c.outerBottomRight)) << "bottom outer";
        EXPECT_EQ(canvas.at(6, 9), sys(c.innerBottomRight)) << "bottom inner";
        // The top-right corner pixel takes the bottom-right colour.
        EXPECT_EQ(canvas.at(10, 1), sys(c.outerBottomRight)) << "the far corners go to the shadow";
        // Nothing inside the bevel or outside the rectangle.
        EXPECT_EQ(canvas.at(6, 6), background);
        EXPECT_EQ(canvas.at(0, 6), background);
        EXPECT_EQ(canvas.at(11, 6), background);
        EXPECT_EQ(canvas.at(6, 11), background);
    }
}

TEST(GdiShapes, DrawEdgeDrawsOnlyTheSidesAskedForAndCanAdjustAndFill) {
    const COLORREF background = RGB(1, 2, 3);
    Canvas canvas(12, 12, background);
    RECT r = {1, 1, 11, 11};
    // Only the left and bottom sides are asked for, so the top and right stay background.
    EXPECT_TRUE(DrawEdge(canvas.dc, &r, EDGE_SUNKEN, BF_LEFT | BF_BOTTOM));
    EXPECT_EQ(canvas.at(1, 6), sys(COLOR_3DSHADOW));
    EXPECT_EQ(canvas.at(6, 10), sys(COLOR_3DHILIGHT));
    EXPECT_EQ(canvas.at(6, 1), background);
    EXPECT_EQ(canvas.at(10, 6), background);

    Canvas filled(12, 12, background);
    RECT adjusted = {1, 1, 11, 11};
    EXPECT_TRUE(DrawEdge(filled.dc, &adjusted, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
    // A two-ring edge takes two pixels from each side, so BF_ADJUST moves {1, 1, 11, 11} in to {3,
    // 3, 9, 9}, which is where BF_MIDDLE filled.
    EXPECT_EQ(adjusted.left, 3);
    EXPECT_EQ(adjusted.top, 3);
    EXPECT_EQ(adjusted.right, 9);
    EXPECT_EQ(adjusted.bottom, 9);
    for (int y = 3; y < 9; ++y)
        for (int x = 3; x < 9; ++x)
            ASSERT_EQ(filled.at(x, y), sys(COLOR_3DFACE)) << x << "," << y;
    EXPECT_EQ(filled.at(0, 0), background);

    // One side and the middle.
    Canvas top(6, 6, background);
    RECT all = {0, 0, 6, 6};
    // BDR_RAISEDOUTER is a single ring, and BF_TOP draws it along row 0 only.
    EXPECT_TRUE(DrawEdge(top.dc, &all, BDR_RAISEDOUTER, BF_TOP | BF_MIDDLE));
    EXPECT_EQ(top.at(2, 0), sys(COLOR_3DLIGHT));
    EXPECT_EQ(top.at(0, 5), sys(COLOR_BTNFACE)) << "no left side, the middle filled";
}

TEST(GdiShapes, DrawFocusRectIsADottedXorOnTheBorderThatUndoesItself) {
    for (COLORREF background : {kWhite, kBlack, RGB(0x33, 0x99, 0xCC)}) {
        SCOPED_TRACE(background);
        Canvas canvas(14, 10, background);
        std::vector<COLORREF> before = canvas.snapshot();
        const RECT r = {2, 2, 12, 8};
        EXPECT_TRUE(DrawFocusRect(canvas.dc, &r));
        int changed = 0, border = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 14; ++x) {
                // The border of {2, 2, 12, 8} has 10 + 10 + 4 + 4 = 28 pixels.
                if (onBorder(x, y, r)) ++border;
                if (canvas.at(x, y) == background) continue;
                ++changed;
                EXPECT_TRUE(onBorder(x, y, r)) << "changed off the border at " << x << "," << y;
                // Every changed pixel is the background with all 24 bits flipped.
                EXPECT_EQ(canvas.at(x, y), background ^ 0xFFFFFF) << x << "," << y;
            }
        // Dotted: every other pixel of the border, from the corner.
        EXPECT_GT(changed, border / 3);
        EXPECT_LT(changed, border);
        EXPECT_NE(canvas.at(2, 2), background);
        EXPECT_EQ(canvas.at(3, 2), background);
        EXPECT_NE(canvas.at(4, 2), background);
        EXPECT_EQ(canvas.at(6, 5), background) << "inside untouched";
        // The same call XORs the same pixels again, so the canvas returns to its saved state.
        EXPECT_TRUE(DrawFocusRect(canvas.dc, &r));
        EXPECT_EQ(canvas.snapshot(), before);
    }
}

// ---- Ellipses, shapes cut by the edge, hatches ------------------------------------------------------

TEST(GdiShapes, EllipsesFillTheirMiddleAndSpareTheCorners) {
    Canvas c(21, 21);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // The ellipse fills a 21x21 bounding box exactly the size of the canvas.
    ASSERT_TRUE(Ellipse(c.dc, 0, 0, 21, 21));
    EXPECT_EQ(c.at(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(c.at(0, 0), kWhite);
    EXPECT_EQ(c.at(20, 20), kWhite);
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
        // The shape is drawn once on a large canvas with its origin at (300, 100)...
        c.draw(whole.dc, kDx, kDy);
        Canvas window(100, 100);
        // ...and once on the small canvas at origin (0, 0), which cuts it at the bitmap's edges.
        c.draw(window.dc, 0, 0);
        int inked = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                // Every window pixel must match the large canvas pixel at the same place in the
                // shape.
                ASSERT_EQ(window.at(x, y), whole.at(x + kDx, y + kDy)) << x << "," << y;
                inked += window.at(x, y) != kWhite;
            }
        }
        // Without ink in the window the comparison would only prove both are blank.
        EXPECT_GT(inked, 0) << "the shape crosses the window";
    }
}

TEST(GdiShapes, HatchBrushesDrawLinesOnTheBackgroundColour) {
    Canvas c(8, 8);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    SetBkColor(c.dc, RGB(0, 0, 255));
    RECT r{0, 0, 8, 8};
    // The hatch lines take the brush colour and the gaps the DC's background colour, set to blue
    // above.
    FillRect(c.dc, &r, hatch);
    int red = 0;
    int blue = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            red += c.at(x, y) == RGB(255, 0, 0);
            blue += c.at(x, y) == RGB(0, 0, 255);
        }
    }
    // A cross is 8 + 8 - 1 pixels, since the row and column share one pixel.
    EXPECT_EQ(red, 15) << "one row and one column of the 8x8 tile";
    // Red and blue together fill all 64 pixels, so no pixel has any other colour.
    EXPECT_EQ(red + blue, 64);
    LOGBRUSH lb{};
    ASSERT_EQ(GetObject(hatch, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    DeleteObject(hatch);
}

} // namespace
