// Shapes with pens and brushes: rectangles, lines, edges, ellipses, focus rectangles, object
// queries.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

// Shapes with pens and brushes: which pixels Rectangle, FrameRect, FillRect, InvertRect, LineTo and
// Polyline touch, the colours of DrawEdge's bevels, and the XOR focus rectangle.
namespace rules {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

bool onBorder(int x, int y, RECT r) {
    bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    return in && (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
}
bool inside(int x, int y, RECT r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// ---- Rectangles --------------------------------------------------------------------------------

TEST(ApiGdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrushInsideRightAndBottom) {
    const RECT r = {2, 2, 8, 6};
    struct Case {
        const char* name;
        int pen;
        bool nullBrush;
    };
    for (Case c : {Case{"pen and brush", BLACK_PEN, false}, Case{"hollow", BLACK_PEN, true}}) {
        SCOPED_TRACE(c.name);
        Canvas canvas(10, 8);
        HBRUSH brush = CreateSolidBrush(kRed);
        SelectObject(canvas.dc, GetStockObject(c.pen));
        HGDIOBJ oldBrush =
            SelectObject(canvas.dc, c.nullBrush ? GetStockObject(NULL_BRUSH) : brush);
        EXPECT_TRUE(Rectangle(canvas.dc, r.left, r.top, r.right, r.bottom));
        SelectObject(canvas.dc, oldBrush);
        DeleteObject(brush);
        canvas.expect([&](int x, int y) {
            if (onBorder(x, y, r)) return kBlack;
            return inside(x, y, r) && !c.nullBrush ? kRed : kWhite;
        });
    }
}

TEST(ApiGdiShapes, RectangleWithANullPenIsOnePixelSmaller) {
    Canvas canvas(10, 8);
    HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    SelectObject(canvas.dc, brush);
    Rectangle(canvas.dc, 2, 2, 8, 6);
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    canvas.expect([](int x, int y) { return inside(x, y, RECT{2, 2, 7, 5}) ? kRed : kWhite; });
}

TEST(ApiGdiShapes, ColouredPenDrawsTheOutlineInItsColour) {
    Canvas canvas(6, 6);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 200, 0));
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    Rectangle(canvas.dc, 1, 1, 5, 5);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    LOGPEN lp = {};
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), (int)sizeof lp);
    EXPECT_EQ(lp.lopnColor, RGB(0, 200, 0));
    EXPECT_EQ(lp.lopnStyle, (UINT)PS_SOLID);
    DeleteObject(pen);
    canvas.expect([](int x, int y) {
        return onBorder(x, y, RECT{1, 1, 5, 5}) ? RGB(0, 200, 0) : kWhite;
    });
}

TEST(ApiGdiShapes, FillFrameAndInvertRectTouchTheirOwnPixels) {
    const RECT r = {1, 2, 7, 6};
    struct Case {
        const char* name;
        std::function<void(HDC, HBRUSH)> draw;
        std::function<COLORREF(int, int)> want;
    };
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
        c.draw(canvas.dc, brush);
        DeleteObject(brush);
        canvas.expect(c.want);
    }
}

TEST(ApiGdiShapes, InvertRectTwiceRestoresEveryColour) {
    Canvas canvas(4, 4);
    for (int i = 0; i < 16; ++i)
        SetPixelV(canvas.dc, i % 4, i / 4, RGB(i * 16, 255 - i * 9, i * 3));
    std::vector<COLORREF> before = canvas.snapshot();
    RECT r = {0, 0, 4, 4};
    InvertRect(canvas.dc, &r);
    EXPECT_EQ(canvas.at(1, 0), ~RGB(16, 246, 3) & 0xFFFFFF);
    InvertRect(canvas.dc, &r);
    EXPECT_EQ(canvas.snapshot(), before);
}

TEST(ApiGdiShapes, EmptyRectanglesDrawNothingAndFrameRectSkipsReversedOnes) {
    struct Case {
        const char* name;
        RECT rect;
        bool fill;
    };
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
        canvas.expect([](int, int) { return kWhite; });
    }
}

TEST(ApiGdiShapes, FillRectTakesASystemColourIndexPlusOneAsABrush) {
    for (int index : {COLOR_BTNFACE, COLOR_WINDOW, COLOR_HIGHLIGHT}) {
        SCOPED_TRACE(index);
        Canvas canvas(3, 3, RGB(1, 2, 3));
        RECT r = {0, 0, 2, 2};
        FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>((INT_PTR)(index + 1)));
        EXPECT_EQ(canvas.at(1, 1), GetSysColor(index) & 0xFFFFFF);
        EXPECT_EQ(canvas.at(2, 2), RGB(1, 2, 3));
        // The stock brush for the colour paints the same.
        FillRect(canvas.dc, &r, GetSysColorBrush(index));
        EXPECT_EQ(canvas.at(0, 0), GetSysColor(index) & 0xFFFFFF);
    }
}

// ---- Lines -------------------------------------------------------------------------------------

TEST(ApiGdiShapes, LineToLeavesOutItsEndPointAndMovesThePosition) {
    struct Case {
        const char* name;
        POINT from, to;
        std::vector<POINT> drawn;
        POINT notDrawn;
    };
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
        EXPECT_EQ(previous.x, 0);
        EXPECT_EQ(previous.y, 0);
        EXPECT_TRUE(LineTo(canvas.dc, c.to.x, c.to.y));
        int black = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                black += canvas.at(x, y) == kBlack;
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

TEST(ApiGdiShapes, PolylineJoinsItsPointsAndLeavesOutOnlyTheLast) {
    Canvas canvas(8, 8);
    MoveToEx(canvas.dc, 7, 7, nullptr);
    const POINT points[] = {{1, 1}, {5, 1}, {5, 4}};
    EXPECT_TRUE(Polyline(canvas.dc, points, 3));
    canvas.expect([](int x, int y) {
        bool top = y == 1 && x >= 1 && x <= 5;
        bool side = x == 5 && y >= 1 && y < 4;
        return top || side ? kBlack : kWhite;
    });
    // Polyline neither uses nor moves the current position.
    POINT previous;
    MoveToEx(canvas.dc, 0, 0, &previous);
    EXPECT_EQ(previous.x, 7);
    EXPECT_EQ(previous.y, 7);
}

TEST(ApiGdiShapes, WidePensAreCentredOnTheLine) {
    Canvas canvas(12, 12);
    HPEN pen = CreatePen(PS_SOLID, 3, kBlack);
    SelectObject(canvas.dc, pen);
    MoveToEx(canvas.dc, 2, 5, nullptr);
    LineTo(canvas.dc, 9, 5);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    for (int x = 3; x < 8; ++x) {
        EXPECT_EQ(canvas.at(x, 3), kWhite) << x;
        EXPECT_EQ(canvas.at(x, 4), kBlack) << x;
        EXPECT_EQ(canvas.at(x, 5), kBlack) << x;
        EXPECT_EQ(canvas.at(x, 6), kBlack) << x;
        EXPECT_EQ(canvas.at(x, 7), kWhite) << x;
    }
}

TEST(ApiGdiShapes, InsideFramePensStayWithinTheRectangle) {
    Canvas canvas(16, 14);
    HPEN pen = CreatePen(PS_INSIDEFRAME, 3, kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, brush);
    Rectangle(canvas.dc, 2, 2, 14, 12);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
    const int y = 7;
    const COLORREF row[] = {kWhite, kWhite, kBlack, kBlack, kBlack, kRed,   kRed,   kRed,
                            kRed,   kRed,   kRed,   kBlack, kBlack, kBlack, kWhite, kWhite};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(canvas.at(x, y), row[x]) << x;
    EXPECT_EQ(canvas.at(7, 1), kWhite);
    EXPECT_EQ(canvas.at(7, 2), kBlack);
    EXPECT_EQ(canvas.at(7, 4), kBlack);
    EXPECT_EQ(canvas.at(7, 5), kRed);
    EXPECT_EQ(canvas.at(7, 9), kBlack);
    EXPECT_EQ(canvas.at(7, 11), kBlack);
    EXPECT_EQ(canvas.at(7, 12), kWhite);
}

TEST(ApiGdiShapes, XorPenLineDrawnTwiceRestoresTheBackground) {
    Canvas canvas(8, 3, RGB(10, 200, 30));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    SelectObject(canvas.dc, pen);
    EXPECT_EQ(SetROP2(canvas.dc, R2_XORPEN), R2_COPYPEN);
    MoveToEx(canvas.dc, 0, 1, nullptr);
    LineTo(canvas.dc, 8, 1);
    EXPECT_EQ(canvas.at(3, 1), RGB(10 ^ 255, 200 ^ 255, 30));
    MoveToEx(canvas.dc, 0, 1, nullptr);
    LineTo(canvas.dc, 8, 1);
    EXPECT_EQ(canvas.at(3, 1), RGB(10, 200, 30));
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(ApiGdiShapes, EveryBinaryRasterModeAppliesToPensAndBrushes) {
    // Mode m combines pen (or brush) P and destination D by bit (m - 1) >> (P * 2 + D).
    const DWORD pen = 0x00F0CC33, dest = 0x00AA5A0F;
    auto colour = [](DWORD v) { return RGB(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); };
    auto expected = [&](int mode) {
        DWORD out = 0;
        for (int bit = 0; bit < 24; ++bit) {
            int i = (int)(((pen >> bit) & 1) << 1 | ((dest >> bit) & 1));
            out |= (DWORD)(((mode - 1) >> i) & 1) << bit;
        }
        return colour(out);
    };
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        SCOPED_TRACE(mode);
        Canvas canvas(8, 8, colour(dest));
        HPEN p = CreatePen(PS_SOLID, 1, colour(pen));
        HBRUSH b = CreateSolidBrush(colour(pen));
        SelectObject(canvas.dc, p);
        SelectObject(canvas.dc, b);
        EXPECT_GT(SetROP2(canvas.dc, mode), 0);
        MoveToEx(canvas.dc, 0, 0, nullptr);
        LineTo(canvas.dc, 8, 0);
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

TEST(ApiGdiShapes, FillRectAndFrameRectCopyWhateverTheBinaryRasterMode) {
    Canvas canvas(8, 8, RGB(10, 200, 30));
    SetROP2(canvas.dc, R2_XORPEN);
    HBRUSH brush = CreateSolidBrush(kRed);
    RECT fill = {0, 0, 4, 4}, frame = {4, 4, 8, 8};
    FillRect(canvas.dc, &fill, brush);
    FrameRect(canvas.dc, &frame, brush);
    DeleteObject(brush);
    EXPECT_EQ(canvas.at(2, 2), kRed);
    EXPECT_EQ(canvas.at(4, 6), kRed);
    EXPECT_EQ(canvas.at(6, 6), RGB(10, 200, 30));
}

TEST(ApiGdiShapes, NullPenDrawsNoLine) {
    Canvas canvas(6, 3);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    MoveToEx(canvas.dc, 0, 1, nullptr);
    LineTo(canvas.dc, 6, 1);
    canvas.expect([](int, int) { return kWhite; });
}

TEST(ApiGdiShapes, ShapesFarLargerThanTheBitmapDrawOnlyWhatShows) {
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
             StretchBlt(dc, -big, -big, 2 * big, 2 * big, src, 0, 0, 1, 1, SRCCOPY);
             SelectObject(src, old);
             DeleteObject(one);
             DeleteDC(src);
         },
         kRed},
        {"DrawFocusRect",
         [&](HDC dc) {
             RECT r = {-big, -big, big, big};
             DrawFocusRect(dc, &r);
         },
         kWhite},
        {"Ellipse", [&](HDC dc) { Ellipse(dc, -big, -big, big, big); }, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(8, 8);
        HBRUSH brush = CreateSolidBrush(kRed);
        SelectObject(canvas.dc, brush);
        c.draw(canvas.dc);
        SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
        EXPECT_EQ(canvas.at(3, 3), c.inside);
    }
}

// ---- Edges and focus ---------------------------------------------------------------------------

COLORREF sys(int index) {
    return GetSysColor(index) & 0xFFFFFF;
}

TEST(ApiGdiShapes, DrawEdgeBevelsUseTheThreeDColoursOnEachSide) {
    struct Case {
        const char* name;
        UINT edge;
        int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    const Case cases[] = {
        {"raised", EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW},
        {"sunken", EDGE_SUNKEN, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {"etched", EDGE_ETCHED, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DHILIGHT, COLOR_3DSHADOW},
    };
    const COLORREF background = RGB(1, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(12, 12, background);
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
        // Nothing inside the bevel or outside the rectangle.
        EXPECT_EQ(canvas.at(6, 6), background);
        EXPECT_EQ(canvas.at(0, 6), background);
        EXPECT_EQ(canvas.at(11, 6), background);
        EXPECT_EQ(canvas.at(6, 11), background);
    }
}

TEST(ApiGdiShapes, DrawEdgeDrawsOnlyTheSidesAskedForAndCanAdjustAndFill) {
    const COLORREF background = RGB(1, 2, 3);
    Canvas canvas(12, 12, background);
    RECT r = {1, 1, 11, 11};
    EXPECT_TRUE(DrawEdge(canvas.dc, &r, EDGE_SUNKEN, BF_LEFT | BF_BOTTOM));
    EXPECT_EQ(canvas.at(1, 6), sys(COLOR_3DSHADOW));
    EXPECT_EQ(canvas.at(6, 10), sys(COLOR_3DHILIGHT));
    EXPECT_EQ(canvas.at(6, 1), background);
    EXPECT_EQ(canvas.at(10, 6), background);

    Canvas filled(12, 12, background);
    RECT adjusted = {1, 1, 11, 11};
    EXPECT_TRUE(DrawEdge(filled.dc, &adjusted, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
    EXPECT_EQ(adjusted.left, 3);
    EXPECT_EQ(adjusted.top, 3);
    EXPECT_EQ(adjusted.right, 9);
    EXPECT_EQ(adjusted.bottom, 9);
    for (int y = 3; y < 9; ++y)
        for (int x = 3; x < 9; ++x)
            ASSERT_EQ(filled.at(x, y), sys(COLOR_3DFACE)) << x << "," << y;
    EXPECT_EQ(filled.at(0, 0), background);
}

TEST(ApiGdiShapes, DrawFocusRectIsADottedXorOnTheBorderThatUndoesItself) {
    for (COLORREF background : {kWhite, kBlack, RGB(0x33, 0x99, 0xCC)}) {
        SCOPED_TRACE(background);
        Canvas canvas(14, 10, background);
        std::vector<COLORREF> before = canvas.snapshot();
        const RECT r = {2, 2, 12, 8};
        EXPECT_TRUE(DrawFocusRect(canvas.dc, &r));
        int changed = 0, border = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 14; ++x) {
                if (onBorder(x, y, r)) ++border;
                if (canvas.at(x, y) == background) continue;
                ++changed;
                EXPECT_TRUE(onBorder(x, y, r)) << "changed off the border at " << x << "," << y;
                EXPECT_EQ(canvas.at(x, y), background ^ 0xFFFFFF) << x << "," << y;
            }
        // Dotted: some of the border, not all of it.
        EXPECT_GT(changed, border / 3);
        EXPECT_LT(changed, border);
        EXPECT_TRUE(DrawFocusRect(canvas.dc, &r));
        EXPECT_EQ(canvas.snapshot(), before);
    }
}

} // namespace

} // namespace rules

// Rectangles, lines, edges, ellipses, binary raster operations, palettes and object queries.
namespace uses {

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

} // namespace uses
