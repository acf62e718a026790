// Regions: combining, banded region data, scaling, and a region built from a bitmap's opaque runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<RECT> rectsOf(HRGN region, RGNDATAHEADER* header = nullptr) {
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(GetRegionData(region, size, data), size);
    if (header != nullptr) {
        *header = data->rdh;
    }
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(r, r + data->rdh.nCount);
}

// Windows' banding rules: rows of rectangles sharing top and bottom, sorted by x, not touching,
// bands sorted by y and not overlapping, and no two touching bands with the same spans.
void expectBanded(const std::vector<RECT>& rects) {
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        ASSERT_LT(r.left, r.right);
        ASSERT_LT(r.top, r.bottom);
        if (i == 0) {
            continue;
        }
        const RECT& p = rects[i - 1];
        if (p.top == r.top) {
            ASSERT_EQ(p.bottom, r.bottom);
            ASSERT_LT(p.right, r.left) << "touching rectangles of a band are merged";
        } else {
            ASSERT_GE(r.top, p.bottom);
        }
    }
    // Compare the spans of touching bands.
    std::vector<std::vector<std::pair<LONG, LONG>>> spans;
    std::vector<std::pair<LONG, LONG>> extents;
    for (const RECT& r : rects) {
        if (extents.empty() || extents.back().first != r.top) {
            extents.emplace_back(r.top, r.bottom);
            spans.emplace_back();
        }
        spans.back().emplace_back(r.left, r.right);
    }
    for (size_t i = 1; i < spans.size(); ++i) {
        if (extents[i - 1].second == extents[i].first) {
            ASSERT_NE(spans[i - 1], spans[i]) << "identical touching bands are one band";
        }
    }
}

TEST(GdiRegion, CombineModesGiveTheirAreasAndComplexity) {
    struct Case {
        int mode;
        int result;
        RECT box;
        int inside; // pixels of the 10x10 grid covered
    };
    // A = (0,0)-(6,6), B = (3,3)-(9,9), overlap (3,3)-(6,6).
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {3, 3, 6, 6}, 9},   {RGN_OR, COMPLEXREGION, {0, 0, 9, 9}, 63},
        {RGN_XOR, COMPLEXREGION, {0, 0, 9, 9}, 54}, {RGN_DIFF, COMPLEXREGION, {0, 0, 6, 6}, 27},
        {RGN_COPY, SIMPLEREGION, {0, 0, 6, 6}, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        HRGN a = CreateRectRgn(0, 0, 6, 6);
        HRGN b = CreateRectRgn(3, 3, 9, 9);
        HRGN d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.result);
        RECT box{};
        EXPECT_EQ(GetRgnBox(d, &box), c.result);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        int inside = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                inside += PtInRegion(d, x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(inside, c.inside);
        expectBanded(rectsOf(d));
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(d);
    }
}

TEST(GdiRegion, CombiningIntoOneOfTheSourcesWorks) {
    HRGN a = CreateRectRgn(0, 0, 4, 4);
    HRGN b = CreateRectRgn(2, 0, 6, 4);
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), SIMPLEREGION);
    RECT box{};
    GetRgnBox(a, &box);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(CombineRgn(a, a, a, RGN_XOR), NULLREGION);
    EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_AND), ERROR);
    DeleteObject(a);
    DeleteObject(b);
}

// A region built the way skinned windows get their shape: one rectangle per run of opaque pixels
// on each row of a bitmap, ORed together.
TEST(GdiRegion, ARegionBuiltFromABitmapsOpaqueRunsCoversExactlyThoseRuns) {
    const int w = 12;
    const int h = 10;
    const COLORREF key = RGB(255, 0, 255);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // A ring: opaque between radius 2 and 5 around (6,5), and a solid block in rows 0-1.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int dx = x - 6;
            int dy = y - 5;
            int d2 = dx * dx + dy * dy;
            bool opaque = (d2 >= 4 && d2 <= 25) || (y < 2 && x >= 2 && x < 10);
            SetPixel(dc, x, y, opaque ? RGB(x, y, 0) : key);
        }
    }
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h; ++y) {
        int x = 0;
        while (x < w) {
            while (x < w && GetPixel(dc, x, y) == key) {
                ++x;
            }
            int start = x;
            while (x < w && GetPixel(dc, x, y) != key) {
                ++x;
            }
            if (x > start) {
                HRGN run = CreateRectRgn(start, y, x, y + 1);
                CombineRgn(shape, shape, run, RGN_OR);
                DeleteObject(run);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(PtInRegion(shape, x, y) != FALSE, GetPixel(dc, x, y) != key) << x << "," << y;
        }
    }
    RGNDATAHEADER header{};
    std::vector<RECT> rects = rectsOf(shape, &header);
    EXPECT_EQ(header.dwSize, sizeof(RGNDATAHEADER));
    EXPECT_EQ(header.iType, static_cast<DWORD>(RDH_RECTANGLES));
    EXPECT_EQ(header.nRgnSize, rects.size() * sizeof(RECT));
    expectBanded(rects);
    // Rows 0 and 1 are identical runs: one band of height 2.
    EXPECT_EQ(rects[0].top, 0);
    EXPECT_EQ(rects[0].bottom, 2);

    // Filling the region paints exactly the opaque pixels.
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(FillRgn(dc, shape, black));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            ASSERT_TRUE(c == key || c == RGB(0, 0, 0)) << x << "," << y;
            ASSERT_EQ(c == RGB(0, 0, 0), PtInRegion(shape, x, y) != FALSE);
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(shape);
}

TEST(GdiRegion, RegionDataRoundTripsAndScalesThroughATransform) {
    HRGN a = CreateRectRgn(0, 0, 4, 2);
    HRGN b = CreateRectRgn(1, 2, 3, 5);
    CombineRgn(a, a, b, RGN_OR);
    DWORD size = GetRegionData(a, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(GetRegionData(a, size - 1, data), 0u) << "too small a buffer";
    ASSERT_EQ(GetRegionData(a, size, data), size);

    HRGN same = ExtCreateRegion(nullptr, size, data);
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(EqualRgn(a, same));

    XFORM twice{2, 0, 0, 2, 10, 0};
    HRGN scaled = ExtCreateRegion(&twice, size, data);
    ASSERT_NE(scaled, nullptr);
    HRGN expected = CreateRectRgn(10, 0, 18, 4);
    HRGN lower = CreateRectRgn(12, 4, 16, 10);
    CombineRgn(expected, expected, lower, RGN_OR);
    EXPECT_TRUE(EqualRgn(scaled, expected));

    // A count that claims more rectangles than the buffer holds is refused.
    data->rdh.nCount += 5;
    EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
    for (HRGN r : {a, b, same, scaled, expected, lower}) {
        DeleteObject(r);
    }
}

TEST(GdiRegion, QueriesAndMoves) {
    HRGN r = CreateRectRgn(10, 10, 20, 20);
    RECT probe{0, 0, 11, 11};
    EXPECT_TRUE(RectInRegion(r, &probe));
    RECT outside{0, 0, 10, 10};
    EXPECT_FALSE(RectInRegion(r, &outside)) << "right and bottom edges are exclusive";
    EXPECT_FALSE(PtInRegion(r, 20, 15));
    EXPECT_EQ(OffsetRgn(r, -10, 5), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r, 0, 15));
    ASSERT_TRUE(SetRectRgn(r, 5, 5, 5, 9));
    RECT box{};
    EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
    HRGN inverted = CreateRectRgn(8, 8, 2, 2);
    EXPECT_TRUE(PtInRegion(inverted, 2, 2)) << "corners are normalised";
    DeleteObject(r);
    DeleteObject(inverted);
}

TEST(GdiRegion, FrameRgnPaintsTheInsideEdgeOfTheRegion) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HRGN r = CreateRectRgn(1, 1, 7, 7);
    ASSERT_TRUE(FrameRgn(dc, r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), 1, 1));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 6, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteObject(r);
    DeleteDC(dc);
}

} // namespace
