// Regions: combining, hit testing, region data both ways, scaling, equality, filling, bitmap
// shapes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

// RECT lives in the global namespace, so its test printers must too.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

// Regions: combining, hit testing at the edges, the RGNDATA layout both ways (GetRegionData and
// ExtCreateRegion with a scaling transform), equality and filling, checked point by point.
namespace rules {

namespace {

// Owns a region handle for the length of a test.
struct Rgn {
    HRGN h;
    explicit Rgn(HRGN region) : h(region) {}
    Rgn(int l, int t, int r, int b) : h(CreateRectRgn(l, t, r, b)) {}
    ~Rgn() {
        if (h) DeleteObject(h);
    }
    operator HRGN() const { return h; }
};

bool inRect(int x, int y, RECT r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Compares a region with a predicate on every point of a grid around it.
void expectShape(HRGN region, const std::function<bool(int, int)>& inside, int size = 20) {
    for (int y = -1; y < size; ++y)
        for (int x = -1; x < size; ++x)
            ASSERT_EQ(PtInRegion(region, x, y) != FALSE, inside(x, y)) << "point " << x << "," << y;
}

std::vector<RECT> rectsOf(HRGN region) {
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<BYTE> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, size, data) != size) return {};
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(rects, rects + data->rdh.nCount);
}

const RECT kA = {0, 0, 10, 10};
const RECT kB = {5, 5, 15, 15};

// ---- Combining ---------------------------------------------------------------------------------

TEST(ApiGdiRegion, CombineRgnModesGiveTheSetOperationAndItsKind) {
    struct Case {
        const char* name;
        int mode;
        int kind;
        bool (*inside)(bool a, bool b);
    };
    const Case cases[] = {
        {"AND", RGN_AND, SIMPLEREGION, [](bool a, bool b) { return a && b; }},
        {"OR", RGN_OR, COMPLEXREGION, [](bool a, bool b) { return a || b; }},
        {"XOR", RGN_XOR, COMPLEXREGION, [](bool a, bool b) { return a != b; }},
        {"DIFF", RGN_DIFF, COMPLEXREGION, [](bool a, bool b) { return a && !b; }},
        {"COPY", RGN_COPY, SIMPLEREGION, [](bool a, bool) { return a; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB)), dest(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(dest, a, c.mode == RGN_COPY ? nullptr : b.h, c.mode), c.kind);
        expectShape(dest,
                    [&](int x, int y) { return c.inside(inRect(x, y, kA), inRect(x, y, kB)); });
        // The sources are left as they were.
        expectShape(a, [](int x, int y) { return inRect(x, y, kA); });
    }
}

TEST(ApiGdiRegion, CombineRgnIntoOneOfItsSources) {
    Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB));
    EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), COMPLEXREGION);
    expectShape(a, [](int x, int y) { return inRect(x, y, kA) && !inRect(x, y, kB); });
    EXPECT_EQ(CombineRgn(b, a, b, RGN_OR), COMPLEXREGION);
    expectShape(b, [](int x, int y) { return inRect(x, y, kA) || inRect(x, y, kB); });
}

TEST(ApiGdiRegion, EmptyResultsAreNullRegions) {
    Rgn a(0, 0, 5, 5), b(5, 0, 10, 5), dest(1, 1, 2, 2);
    EXPECT_EQ(CombineRgn(dest, a, b, RGN_AND), NULLREGION);
    RECT box = {1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(dest, &box), NULLREGION);
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(CombineRgn(dest, a, a, RGN_XOR), NULLREGION);
    EXPECT_EQ(CombineRgn(dest, a, a, RGN_DIFF), NULLREGION);
    Rgn empty(3, 3, 3, 9);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
}

TEST(ApiGdiRegion, CombineRgnWithABadHandleFails) {
    Rgn a(0, 0, 5, 5), dest(0, 0, 0, 0);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(CombineRgn(dest, a, reinterpret_cast<HRGN>(brush), RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(dest, a, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(CombineRgn(dest, a, a, 99), ERROR);
    DeleteObject(brush);
}

// ---- Hit testing -------------------------------------------------------------------------------

TEST(ApiGdiRegion, PtInRegionExcludesTheRightAndBottomEdges) {
    Rgn r(10, 20, 30, 40);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{10, 20, true}, {29, 39, true},  {30, 20, false}, {10, 40, false},
                          {9, 20, false}, {10, 19, false}, {29, 20, true},  {30, 40, false}};
    for (Case c : cases)
        EXPECT_EQ(PtInRegion(r, c.x, c.y) != FALSE, c.inside) << c.x << "," << c.y;
}

TEST(ApiGdiRegion, RectInRegionIsTrueForAnyOverlap) {
    Rgn r(10, 20, 30, 40);
    struct Case {
        RECT rect;
        bool overlaps;
    };
    const Case cases[] = {
        {{29, 39, 35, 45}, true}, {{30, 20, 35, 25}, false}, {{0, 0, 10, 20}, false},
        {{15, 25, 16, 26}, true}, {{0, 0, 100, 100}, true},  {{5, 39, 11, 50}, true},
        {{5, 40, 11, 50}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectInRegion(r, &c.rect) != FALSE, c.overlaps) << c.rect;
}

TEST(ApiGdiRegion, HitTestingFollowsTheHoleOfAComplexRegion) {
    Rgn ring(0, 0, 9, 9), hole(3, 3, 6, 6);
    CombineRgn(ring, ring, hole, RGN_DIFF);
    EXPECT_TRUE(PtInRegion(ring, 2, 4));
    EXPECT_FALSE(PtInRegion(ring, 3, 3));
    EXPECT_FALSE(PtInRegion(ring, 5, 5));
    EXPECT_TRUE(PtInRegion(ring, 6, 5));
    RECT insideHole = {3, 3, 6, 6};
    EXPECT_FALSE(RectInRegion(ring, &insideHole));
    RECT across = {5, 5, 7, 7};
    EXPECT_TRUE(RectInRegion(ring, &across));
}

// ---- Moving, boxes, equality -------------------------------------------------------------------

TEST(ApiGdiRegion, OffsetRgnMovesAndReportsTheKind) {
    Rgn r(0, 0, 4, 4), other(2, 2, 6, 6);
    EXPECT_EQ(OffsetRgn(r, 3, -1), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{3, -1, 7, 3}));
    CombineRgn(r, r, other, RGN_OR);
    EXPECT_EQ(OffsetRgn(r, -3, 1), COMPLEXREGION);
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{-1, 0, 4, 7}));
    EXPECT_TRUE(SetRectRgn(r, 1, 2, 3, 4));
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{1, 2, 3, 4}));
}

TEST(ApiGdiRegion, EqualRgnComparesShapesNotHistories) {
    // The same L shape built two ways.
    Rgn l1(0, 0, 4, 2), foot(0, 2, 2, 6);
    CombineRgn(l1, l1, foot, RGN_OR);
    Rgn l2(0, 0, 4, 6), cut(2, 2, 4, 6);
    CombineRgn(l2, l2, cut, RGN_DIFF);
    EXPECT_TRUE(EqualRgn(l1, l2));
    OffsetRgn(l2, 1, 0);
    EXPECT_FALSE(EqualRgn(l1, l2));
    Rgn e1(0, 0, 0, 0), e2(7, 7, 7, 9);
    EXPECT_TRUE(EqualRgn(e1, e2));
    EXPECT_FALSE(EqualRgn(e1, l1));
}

TEST(ApiGdiRegion, RandomCombinationsMatchAPixelModelAndStayBanded) {
    // Regions built by random rectangles and modes (a fixed seed) against a grid of booleans; the
    // rectangles GetRegionData gives must be the usual y-x bands: sorted, not overlapping, runs in
    // a band not touching, and the bands not overlapping.
    const int n = 24;
    std::mt19937 random(4242);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<bool> model(n * n, false);
        Rgn region(0, 0, 0, 0);
        for (int step = 0; step < 6; ++step) {
            int l = (int)(random() % n), t = (int)(random() % n);
            int r = l + 1 + (int)(random() % (n - l)), b = t + 1 + (int)(random() % (n - t));
            int mode = step == 0 ? RGN_OR : 1 + (int)(random() % 4);
            Rgn rect(l, t, r, b);
            CombineRgn(region, region, rect, mode);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    bool a = model[y * n + x], in = inRect(x, y, RECT{l, t, r, b});
                    bool v = mode == RGN_AND   ? a && in
                             : mode == RGN_OR  ? a || in
                             : mode == RGN_XOR ? a != in
                                               : a && !in;
                    model[y * n + x] = v;
                }
        }
        expectShape(
            region,
            [&](int x, int y) { return x >= 0 && y >= 0 && x < n && y < n && model[y * n + x]; },
            n + 1);
        std::vector<RECT> rects = rectsOf(region);
        for (size_t i = 0; i < rects.size(); ++i) {
            const RECT& r = rects[i];
            ASSERT_LT(r.left, r.right);
            ASSERT_LT(r.top, r.bottom);
            if (i == 0) continue;
            const RECT& p = rects[i - 1];
            if (p.top == r.top) {
                ASSERT_EQ(p.bottom, r.bottom) << "band heights differ at " << i;
                ASSERT_LT(p.right, r.left) << "runs touch or overlap at " << i;
            } else {
                ASSERT_LE(p.bottom, r.top) << "bands overlap at " << i;
            }
        }
        // Touching bands with the same runs are one band.
        std::vector<std::vector<RECT>> bands;
        for (const RECT& r : rects) {
            if (bands.empty() || bands.back()[0].top != r.top) bands.emplace_back();
            bands.back().push_back(r);
        }
        for (size_t i = 1; i < bands.size(); ++i) {
            const std::vector<RECT>&above = bands[i - 1], &below = bands[i];
            if (above[0].bottom != below[0].top || above.size() != below.size()) continue;
            bool same = true;
            for (size_t k = 0; k < above.size(); ++k)
                same = same && above[k].left == below[k].left && above[k].right == below[k].right;
            ASSERT_FALSE(same) << "bands " << i - 1 << " and " << i << " should be one";
        }
    }
}

// ---- Region data -------------------------------------------------------------------------------

TEST(ApiGdiRegion, GetRegionDataGivesBandedRectanglesTopToBottomLeftToRight) {
    Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB));
    CombineRgn(a, a, b, RGN_XOR);
    DWORD size = GetRegionData(a, 0, nullptr);
    ASSERT_EQ(size, sizeof(RGNDATAHEADER) + 4 * sizeof(RECT));
    std::vector<BYTE> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(GetRegionData(a, size - 1, data), 0u);
    ASSERT_EQ(GetRegionData(a, size, data), size);
    EXPECT_EQ(data->rdh.dwSize, sizeof(RGNDATAHEADER));
    EXPECT_EQ(data->rdh.iType, (DWORD)RDH_RECTANGLES);
    EXPECT_EQ(data->rdh.nCount, 4u);
    EXPECT_TRUE(data->rdh.nRgnSize == 0 || data->rdh.nRgnSize == 4 * sizeof(RECT));
    EXPECT_EQ(data->rdh.rcBound, (RECT{0, 0, 15, 15}));
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    const RECT want[] = {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r[i], want[i]) << i;
}

TEST(ApiGdiRegion, RowsWithTheSameRunsMergeIntoOneBand) {
    // A region built row by row from the opaque runs of a picture, as skinned windows are shaped.
    const char* picture[] = {
        "..####..", "..####..", "########", "#..##..#", "#..##..#",
    };
    Rgn shape(0, 0, 0, 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8;) {
            if (picture[y][x] != '#') {
                ++x;
                continue;
            }
            int start = x;
            while (x < 8 && picture[y][x] == '#')
                ++x;
            Rgn run(start, y, x, y + 1);
            CombineRgn(shape, shape, run, RGN_OR);
        }
    }
    expectShape(shape, [&](int x, int y) {
        return x >= 0 && x < 8 && y >= 0 && y < 5 && picture[y][x] == '#';
    });
    std::vector<RECT> rects = rectsOf(shape);
    const RECT want[] = {{2, 0, 6, 2}, {0, 2, 8, 3}, {0, 3, 1, 5}, {3, 3, 5, 5}, {7, 3, 8, 5}};
    ASSERT_EQ(rects.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rects[i], want[i]) << i;
}

// Region data with the given rectangles, as a byte buffer.
std::vector<BYTE> regionData(const std::vector<RECT>& rects) {
    std::vector<BYTE> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = (DWORD)rects.size();
    data->rdh.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
    data->rdh.rcBound = {0, 0, 0, 0};
    for (const RECT& r : rects) {
        if (data->rdh.rcBound.right == 0 && data->rdh.rcBound.bottom == 0) data->rdh.rcBound = r;
        data->rdh.rcBound.left = std::min(data->rdh.rcBound.left, r.left);
        data->rdh.rcBound.top = std::min(data->rdh.rcBound.top, r.top);
        data->rdh.rcBound.right = std::max(data->rdh.rcBound.right, r.right);
        data->rdh.rcBound.bottom = std::max(data->rdh.rcBound.bottom, r.bottom);
    }
    if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return buffer;
}

TEST(ApiGdiRegion, ExtCreateRegionRebuildsWhatGetRegionDataGave) {
    Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB));
    CombineRgn(a, a, b, RGN_XOR);
    DWORD size = GetRegionData(a, 0, nullptr);
    std::vector<BYTE> buffer(size);
    GetRegionData(a, size, reinterpret_cast<RGNDATA*>(buffer.data()));
    Rgn copy(ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(buffer.data())));
    ASSERT_NE(copy.h, nullptr);
    EXPECT_TRUE(EqualRgn(copy, a));
}

TEST(ApiGdiRegion, ExtCreateRegionScalesAndMovesWithATransform) {
    std::vector<BYTE> data = regionData({{1, 1, 3, 2}, {0, 2, 4, 3}});
    struct Case {
        const char* name;
        XFORM xform;
        std::vector<RECT> want;
    };
    const Case cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, {{1, 1, 3, 2}, {0, 2, 4, 3}}},
        {"scale", {2, 0, 0, 3, 0, 0}, {{2, 3, 6, 6}, {0, 6, 8, 9}}},
        {"scale and move", {2, 0, 0, 3, 10, 20}, {{12, 23, 16, 26}, {10, 26, 18, 29}}},
        {"move", {1, 0, 0, 1, -1, 5}, {{0, 6, 2, 7}, {-1, 7, 3, 8}}},
        {"mirror", {-1, 0, 0, 1, 0, 0}, {{-3, 1, -1, 2}, {-4, 2, 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rgn made(ExtCreateRegion(&c.xform, (DWORD)data.size(),
                                 reinterpret_cast<const RGNDATA*>(data.data())));
        ASSERT_NE(made.h, nullptr);
        Rgn want(0, 0, 0, 0);
        for (const RECT& r : c.want) {
            Rgn part(CreateRectRgnIndirect(&r));
            CombineRgn(want, want, part, RGN_OR);
        }
        EXPECT_TRUE(EqualRgn(made, want));
        RECT box, wantBox;
        GetRgnBox(made, &box);
        GetRgnBox(want, &wantBox);
        EXPECT_EQ(box, wantBox);
    }
}

TEST(ApiGdiRegion, ExtCreateRegionOfNoRectanglesIsEmpty) {
    std::vector<BYTE> data = regionData({});
    Rgn made(ExtCreateRegion(nullptr, (DWORD)data.size(),
                             reinterpret_cast<const RGNDATA*>(data.data())));
    ASSERT_NE(made.h, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(made, &box), NULLREGION);
}

TEST(ApiGdiRegion, ExtCreateRegionBuildsTheRectanglesNotTheBoundsItIsTold) {
    std::vector<BYTE> data = regionData({{1, 1, 3, 2}, {0, 2, 4, 3}});
    reinterpret_cast<RGNDATA*>(data.data())->rdh.rcBound = {0, 0, 1, 1};
    Rgn made(ExtCreateRegion(nullptr, (DWORD)data.size(),
                             reinterpret_cast<const RGNDATA*>(data.data())));
    ASSERT_NE(made.h, nullptr);
    expectShape(made, [](int x, int y) {
        return inRect(x, y, {1, 1, 3, 2}) || inRect(x, y, {0, 2, 4, 3});
    });
    RECT box;
    GetRgnBox(made, &box);
    EXPECT_EQ(box, (RECT{0, 1, 4, 3}));
}

TEST(ApiGdiRegion, ExtCreateRegionRejectsDataThatLies) {
    struct Case {
        const char* name;
        std::function<void(RGNDATA*)> spoil;
        int trim;
    };
    const Case cases[] = {
        {"count beyond the buffer", [](RGNDATA* d) { d->rdh.nCount = 1000; }, 0},
        {"huge count", [](RGNDATA* d) { d->rdh.nCount = 0x80000000u; }, 0},
        {"buffer cut short", [](RGNDATA*) {}, 8},
        {"header size wrong", [](RGNDATA* d) { d->rdh.dwSize = 8; }, 0},
        {"not rectangles", [](RGNDATA* d) { d->rdh.iType = 2; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> data = regionData({{1, 1, 3, 2}, {0, 2, 4, 3}});
        c.spoil(reinterpret_cast<RGNDATA*>(data.data()));
        HRGN made = ExtCreateRegion(nullptr, (DWORD)data.size() - c.trim,
                                    reinterpret_cast<const RGNDATA*>(data.data()));
        EXPECT_EQ(made, nullptr);
        if (made) DeleteObject(made);
    }
}

// ---- Filling -----------------------------------------------------------------------------------

TEST(ApiGdiRegion, FillRgnAndInvertRgnPaintExactlyTheRegion) {
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 20, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB));
    CombineRgn(a, a, b, RGN_XOR);
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
    EXPECT_TRUE(FillRgn(dc, a, brush));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool in = inRect(x, y, kA) != inRect(x, y, kB);
            ASSERT_EQ(GetPixel(dc, x, y), in ? RGB(0, 128, 255) : RGB(0, 0, 0)) << x << "," << y;
        }
    EXPECT_TRUE(InvertRgn(dc, b));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool in = inRect(x, y, kA) != inRect(x, y, kB);
            COLORREF c = in ? RGB(0, 128, 255) : RGB(0, 0, 0);
            if (inRect(x, y, kB)) c = ~c & 0xFFFFFF;
            ASSERT_EQ(GetPixel(dc, x, y), c) << x << "," << y;
        }
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(ApiGdiRegion, FrameRgnDrawsTheRegionsInnerEdgeOfTheGivenThickness) {
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 12, -12, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Rgn r(1, 2, 11, 10);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_TRUE(FrameRgn(dc, r, brush, 2, 1));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            bool in = inRect(x, y, RECT{1, 2, 11, 10});
            bool hollow = inRect(x, y, RECT{3, 3, 9, 9});
            ASSERT_EQ(GetPixel(dc, x, y), in && !hollow ? RGB(255, 0, 0) : RGB(0, 0, 0))
                << x << "," << y;
        }
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace

} // namespace rules

// Regions: combining, banded region data, scaling, and a region built from a bitmap's opaque runs.
namespace uses {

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

} // namespace uses
