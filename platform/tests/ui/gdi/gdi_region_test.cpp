// Regions: combining, hit testing at the edges, the RGNDATA layout both ways (GetRegionData and
// ExtCreateRegion with a transform), equality, filling and framing, checked point by point, and a
// region built from a bitmap's opaque runs as skinned windows are shaped.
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
    // Compares all four edges, so two empty rectangles with different corners are unequal:
    // {0,0,0,0} is not {3,3,3,3}. The null-region tests rely on this to check that GetRgnBox
    // zeroes the box.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Prints "(l,t,r,b)". gtest failure messages use it, and so does the `<< c.rect` in the
// RectInRegion cases.
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// Owns a region handle for the length of a test.
struct Rgn {
    // May be null when the creating call fails; the destructor then skips DeleteObject.
    HRGN h;
    explicit Rgn(HRGN region) : h(region) {}
    Rgn(int l, int t, int r, int b) : h(CreateRectRgn(l, t, r, b)) {}
    ~Rgn() {
        if (h) DeleteObject(h);
    }
    operator HRGN() const { return h; }
};

// Half-open, like region hit testing: {0,0,10,10} holds (9,9) but not (10,9) or (9,10).
bool inRect(int x, int y, RECT r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Compares a region with a predicate on every point of a grid around it.
void expectShape(HRGN region, const std::function<bool(int, int)>& inside, int size = 20) {
    // Starts at -1 so one column and one row before the origin must also match. For size 20 that
    // is 21 by 21 points, from -1 to 19. An ASSERT here leaves only this helper, which is why
    // callers check HasFatalFailure.
    for (int y = -1; y < size; ++y)
        for (int x = -1; x < size; ++x)
            ASSERT_EQ(PtInRegion(region, x, y) != FALSE, inside(x, y)) << "point " << x << "," << y;
}

// The rectangles GetRegionData gives, and its header when asked.
std::vector<RECT> rectsOf(HRGN region, RGNDATAHEADER* header = nullptr) {
    // A null buffer asks only for the byte count: the header plus nCount rectangles.
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<BYTE> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    // A failed or short read gives an empty list, so callers see zero rectangles rather than an
    // uninitialised buffer.
    if (GetRegionData(region, size, data) != size) return {};
    if (header) *header = data->rdh;
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(rects, rects + data->rdh.nCount);
}

// Windows' banding rules: rows of rectangles sharing top and bottom, sorted by x, not touching,
// bands sorted by y and not overlapping, and no two touching bands with the same runs.
void expectBanded(const std::vector<RECT>& rects) {
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        ASSERT_LT(r.left, r.right);
        ASSERT_LT(r.top, r.bottom);
        if (i == 0) continue;
        const RECT& p = rects[i - 1];
        // A shared top means the same band. Such rectangles need equal bottoms and a strict gap,
        // so runs that touch (p.right == r.left) fail because they should have been one run.
        if (p.top == r.top) {
            ASSERT_EQ(p.bottom, r.bottom) << "band heights differ at " << i;
            ASSERT_LT(p.right, r.left) << "runs touch or overlap at " << i;
        } else {
            // A new band may start at or below the previous band's bottom, never inside it.
            ASSERT_LE(p.bottom, r.top) << "bands overlap at " << i;
        }
    }
    // Groups consecutive rectangles with the same top into bands, relying on the order already
    // checked above.
    std::vector<std::vector<RECT>> bands;
    for (const RECT& r : rects) {
        if (bands.empty() || bands.back()[0].top != r.top) bands.emplace_back();
        bands.back().push_back(r);
    }
    for (size_t i = 1; i < bands.size(); ++i) {
        const std::vector<RECT>&above = bands[i - 1], &below = bands[i];
        // Only bands that touch vertically and have the same number of runs can be merge
        // candidates.
        if (above[0].bottom != below[0].top || above.size() != below.size()) continue;
        bool same = true;
        for (size_t k = 0; k < above.size(); ++k)
            same = same && above[k].left == below[k].left && above[k].right == below[k].right;
        // For example, rows 0 and 1 each holding the run [2,6) must come out as one band
        // {2,0,6,2}, as RowsWithTheSameRunsMergeIntoOneBand expects.
        ASSERT_FALSE(same) << "bands " << i - 1 << " and " << i << " should be one";
    }
}

// A 32-bit DIB section selected into a memory DC, black at first, for drawing checks.
class Canvas {
public:
    Canvas(int width, int height) : dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info = {};
        // The negative height makes a top-down DIB, so row 0 is the top row and GetPixel(x,y) maps
        // directly; 32 bits per pixel, BI_RGB.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The previous bitmap is kept so the destructor can select it back before deleting the
        // DIB, because a bitmap still selected into a DC cannot be deleted.
        old_ = SelectObject(dc_, bitmap_);
    }
    // The order matters: deselect the bitmap, delete it, then delete the DC.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // Copying is deleted because each handle must be released exactly once.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    operator HDC() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// kA and kB overlap in the square from 5 to 10 on both axes, so AND gives {5,5,10,10}, the union's
// box is {0,0,15,15}, and kA minus kB is an L that is still bounded by kA.
const RECT kA = {0, 0, 10, 10};
const RECT kB = {5, 5, 15, 15};

// ---- Combining ---------------------------------------------------------------------------------

TEST(GdiRegion, CombineRgnModesGiveTheSetOperationAndItsKind) {
    // mode is the CombineRgn mode; kind is what both CombineRgn and GetRgnBox must return; box is
    // the expected bounds; inside turns membership in kA and kB into membership in the result.
    struct Case {
        const char* name;
        int mode;
        int kind;
        RECT box;
        bool (*inside)(bool a, bool b);
    };
    const Case cases[] = {
        {"AND", RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, [](bool a, bool b) { return a && b; }},
        {"OR", RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, [](bool a, bool b) { return a || b; }},
        {"XOR", RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, [](bool a, bool b) { return a != b; }},
        {"DIFF", RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, [](bool a, bool b) { return a && !b; }},
        {"COPY", RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, [](bool a, bool) { return a; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh empty dest each round keeps one case from affecting the next.
        Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB)), dest(0, 0, 0, 0);
        // RGN_COPY reads only the first source, so no second region is passed.
        EXPECT_EQ(CombineRgn(dest, a, c.mode == RGN_COPY ? nullptr : b.h, c.mode), c.kind);
        expectShape(dest,
                    [&](int x, int y) { return c.inside(inRect(x, y, kA), inRect(x, y, kB)); });
        RECT box{};
        EXPECT_EQ(GetRgnBox(dest, &box), c.kind);
        EXPECT_EQ(box, c.box);
        expectBanded(rectsOf(dest));
        // The sources are left as they were.
        expectShape(a, [](int x, int y) { return inRect(x, y, kA); });
    }
}

TEST(GdiRegion, CombineRgnIntoOneOfItsSources) {
    Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB));
    // The destination aliases the first source: a becomes kA minus kB, an L shape.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), COMPLEXREGION);
    expectShape(a, [](int x, int y) { return inRect(x, y, kA) && !inRect(x, y, kB); });
    // Here the destination aliases the second source. (kA∖kB) ∪ kB equals kA ∪ kB, so the earlier
    // change to a loses no points.
    EXPECT_EQ(CombineRgn(b, a, b, RGN_OR), COMPLEXREGION);
    expectShape(b, [](int x, int y) { return inRect(x, y, kA) || inRect(x, y, kB); });
    // Two overlapping rectangles of the same rows become one simple region.
    Rgn left(0, 0, 4, 4), right(2, 0, 6, 4);
    // {0,0,4,4} ∪ {2,0,6,4} covers the same rows with one run, giving the single rectangle
    // {0,0,6,4}.
    EXPECT_EQ(CombineRgn(left, left, right, RGN_OR), SIMPLEREGION);
    RECT box{};
    GetRgnBox(left, &box);
    EXPECT_EQ(box, (RECT{0, 0, 6, 4}));
    // XOR of a region with itself leaves nothing.
    EXPECT_EQ(CombineRgn(left, left, left, RGN_XOR), NULLREGION);
}

TEST(GdiRegion, EmptyResultsAreNullRegions) {
    // a and b meet only at x = 5, which a excludes, so their AND is empty.
    Rgn a(0, 0, 5, 5), b(5, 0, 10, 5), dest(1, 1, 2, 2);
    EXPECT_EQ(CombineRgn(dest, a, b, RGN_AND), NULLREGION);
    // The box is preset to non-zero values to show that a null region overwrites it with zeros.
    RECT box = {1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(dest, &box), NULLREGION);
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(CombineRgn(dest, a, a, RGN_XOR), NULLREGION);
    EXPECT_EQ(CombineRgn(dest, a, a, RGN_DIFF), NULLREGION);
    // A zero-width rectangle already gives a null region.
    Rgn empty(3, 3, 3, 9);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    Rgn emptied(0, 0, 4, 4);
    // SetRectRgn reuses the handle, so an empty rectangle empties a region that had area.
    ASSERT_TRUE(SetRectRgn(emptied, 5, 5, 5, 9));
    EXPECT_EQ(GetRgnBox(emptied, &box), NULLREGION);
}

TEST(GdiRegion, CombineRgnWithABadHandleFails) {
    Rgn a(0, 0, 5, 5), dest(0, 0, 0, 0);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // A brush handle standing in for a region, a null second source outside RGN_COPY, and mode 99
    // outside the valid modes must each give ERROR.
    EXPECT_EQ(CombineRgn(dest, a, reinterpret_cast<HRGN>(brush), RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(dest, a, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(CombineRgn(dest, a, a, 99), ERROR);
    DeleteObject(brush);
}

// ---- Hit testing -------------------------------------------------------------------------------

TEST(GdiRegion, PtInRegionExcludesTheRightAndBottomEdges) {
    // Covers x from 10 to 29 and y from 20 to 39. (29,39) is the last inside point, and every
    // point on x = 30 or y = 40 is outside.
    Rgn r(10, 20, 30, 40);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{10, 20, true}, {29, 39, true},  {30, 20, false}, {10, 40, false},
                          {9, 20, false}, {10, 19, false}, {29, 20, true},  {30, 40, false}};
    for (Case c : cases)
        EXPECT_EQ(PtInRegion(r, c.x, c.y) != FALSE, c.inside) << c.x << "," << c.y;
    // The corners are given swapped; the test expects the same square as (2,2)-(8,8), with 8 still
    // excluded.
    Rgn inverted(8, 8, 2, 2);
    EXPECT_TRUE(PtInRegion(inverted, 2, 2)) << "corners are normalised";
    EXPECT_FALSE(PtInRegion(inverted, 8, 8));
}

TEST(GdiRegion, RectInRegionIsTrueForAnyOverlap) {
    Rgn r(10, 20, 30, 40);
    struct Case {
        RECT rect;
        bool overlaps;
    };
    // {29,39,35,45} shares only pixel (29,39) and counts. {30,20,35,25} starts on the excluded
    // right edge. {5,39,11,50} overlaps row 39, while {5,40,11,50} starts on the excluded bottom
    // edge.
    const Case cases[] = {
        {{29, 39, 35, 45}, true}, {{30, 20, 35, 25}, false}, {{0, 0, 10, 20}, false},
        {{15, 25, 16, 26}, true}, {{0, 0, 100, 100}, true},  {{5, 39, 11, 50}, true},
        {{5, 40, 11, 50}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectInRegion(r, &c.rect) != FALSE, c.overlaps) << c.rect;
}

TEST(GdiRegion, HitTestingFollowsTheHoleOfAComplexRegion) {
    // The ring is 9x9 with the square 3..5 removed, so (6,5) is the first column right of the hole
    // and (2,4) the last column left of it.
    Rgn ring(0, 0, 9, 9), hole(3, 3, 6, 6);
    CombineRgn(ring, ring, hole, RGN_DIFF);
    EXPECT_TRUE(PtInRegion(ring, 2, 4));
    EXPECT_FALSE(PtInRegion(ring, 3, 3));
    EXPECT_FALSE(PtInRegion(ring, 5, 5));
    EXPECT_TRUE(PtInRegion(ring, 6, 5));
    RECT insideHole = {3, 3, 6, 6};
    EXPECT_FALSE(RectInRegion(ring, &insideHole));
    RECT across = {5, 5, 7, 7};
    // Overlaps the ring at points such as (6,6), even though it also covers hole pixels.
    EXPECT_TRUE(RectInRegion(ring, &across));
}

// ---- Moving, boxes, equality -------------------------------------------------------------------

TEST(GdiRegion, OffsetRgnMovesAndReportsTheKind) {
    Rgn r(0, 0, 4, 4), other(2, 2, 6, 6);
    // {0,0,4,4} moved by (3,-1) becomes {3,-1,7,3}.
    EXPECT_EQ(OffsetRgn(r, 3, -1), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{3, -1, 7, 3}));
    // The union of {3,-1,7,3} and {2,2,6,6} has the box {2,-1,7,6}; after the (-3,1) offset it
    // becomes {-1,0,4,7}.
    CombineRgn(r, r, other, RGN_OR);
    EXPECT_EQ(OffsetRgn(r, -3, 1), COMPLEXREGION);
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{-1, 0, 4, 7}));
    // Replaces the complex shape outright, so the kind drops back to simple.
    EXPECT_TRUE(SetRectRgn(r, 1, 2, 3, 4));
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{1, 2, 3, 4}));
}

TEST(GdiRegion, EqualRgnComparesShapesNotHistories) {
    // The same L shape built two ways.
    Rgn l1(0, 0, 4, 2), foot(0, 2, 2, 6);
    // l1: a 4x2 top bar plus a 2-wide foot on rows 2 to 5.
    CombineRgn(l1, l1, foot, RGN_OR);
    Rgn l2(0, 0, 4, 6), cut(2, 2, 4, 6);
    // l2: a 4x6 block minus its lower right 2x4 corner, covering the same points as l1.
    CombineRgn(l2, l2, cut, RGN_DIFF);
    EXPECT_TRUE(EqualRgn(l1, l2));
    OffsetRgn(l2, 1, 0);
    EXPECT_FALSE(EqualRgn(l1, l2));
    // Empty regions compare equal whatever coordinates created them.
    Rgn e1(0, 0, 0, 0), e2(7, 7, 7, 9);
    EXPECT_TRUE(EqualRgn(e1, e2));
    EXPECT_FALSE(EqualRgn(e1, l1));
}

TEST(GdiRegion, RandomCombinationsMatchAPixelModelAndStayBanded) {
    // Regions built by random rectangles and modes (a fixed seed) against a grid of booleans; the
    // rectangles GetRegionData gives must keep Windows' banding rules.
    const int n = 24;
    // The fixed seed makes every round reproducible when one fails.
    std::mt19937 random(4242);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<bool> model(n * n, false);
        Rgn region(0, 0, 0, 0);
        for (int step = 0; step < 6; ++step) {
            // l and t fall in 0..n-1, and r in l+1..n, so each rectangle is non-empty and inside
            // the grid. For example, l = 20 gives r = 21 + random % 4, from 21 to 24.
            int l = (int)(random() % n), t = (int)(random() % n);
            int r = l + 1 + (int)(random() % (n - l)), b = t + 1 + (int)(random() % (n - t));
            // Modes 1 to 4 are RGN_AND, RGN_OR, RGN_XOR and RGN_DIFF. The first step ORs into the
            // empty region so the chain starts from a real rectangle.
            int mode = step == 0 ? RGN_OR : 1 + (int)(random() % 4);
            Rgn rect(l, t, r, b);
            CombineRgn(region, region, rect, mode);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    bool a = model[y * n + x], in = inRect(x, y, RECT{l, t, r, b});
                    // The final branch is RGN_DIFF, the only mode left after the three tested
                    // ones.
                    bool v = mode == RGN_AND   ? a && in
                             : mode == RGN_OR  ? a || in
                             : mode == RGN_XOR ? a != in
                                               : a && !in;
                    model[y * n + x] = v;
                }
        }
        // Size n + 1 checks from -1 to n, so a ring just outside the grid must be empty too; the
        // predicate gives false there.
        expectShape(
            region,
            [&](int x, int y) { return x >= 0 && y >= 0 && x < n && y < n && model[y * n + x]; },
            n + 1);
        expectBanded(rectsOf(region));
        // Helper ASSERTs only leave the helper, so this stops the test at the first failing round
        // instead of repeating the failure 200 times.
        if (HasFatalFailure()) return;
    }
}

// ---- Region data -------------------------------------------------------------------------------

TEST(GdiRegion, GetRegionDataGivesBandedRectanglesTopToBottomLeftToRight) {
    Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB));
    // kA XOR kB splits into three bands: rows 0-5 with one run 0..10, rows 5-10 with runs 0..5 and
    // 10..15, and rows 10-15 with one run 5..15. That is the four rectangles listed below.
    CombineRgn(a, a, b, RGN_XOR);
    DWORD size = GetRegionData(a, 0, nullptr);
    ASSERT_EQ(size, sizeof(RGNDATAHEADER) + 4 * sizeof(RECT));
    std::vector<BYTE> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    // One byte short of the required size gives 0.
    EXPECT_EQ(GetRegionData(a, size - 1, data), 0u);
    ASSERT_EQ(GetRegionData(a, size, data), size);
    EXPECT_EQ(data->rdh.dwSize, sizeof(RGNDATAHEADER));
    EXPECT_EQ(data->rdh.iType, (DWORD)RDH_RECTANGLES);
    EXPECT_EQ(data->rdh.nCount, 4u);
    // Both 0 and the exact byte count of the rectangles are accepted for nRgnSize.
    EXPECT_TRUE(data->rdh.nRgnSize == 0 || data->rdh.nRgnSize == 4 * sizeof(RECT));
    EXPECT_EQ(data->rdh.rcBound, (RECT{0, 0, 15, 15}));
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    const RECT want[] = {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r[i], want[i]) << i;
}

TEST(GdiRegion, RowsWithTheSameRunsMergeIntoOneBand) {
    // A region built row by row from the opaque runs of a picture, as skinned windows are shaped.
    const char* picture[] = {
        "..####..", "..####..", "########", "#..##..#", "#..##..#",
    };
    Rgn shape(0, 0, 0, 0);
    for (int y = 0; y < 5; ++y) {
        // x only moves forward inside the loop: one step past a blank cell, or past a whole run.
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
    // Rows 0 and 1 share the run [2,6) and merge into a band of height 2. Rows 3 and 4 share three
    // runs and merge likewise, so five rows give five rectangles.
    const RECT want[] = {{2, 0, 6, 2}, {0, 2, 8, 3}, {0, 3, 1, 5}, {3, 3, 5, 5}, {7, 3, 8, 5}};
    ASSERT_EQ(rects.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rects[i], want[i]) << i;
}

// Region data with the given rectangles, as a byte buffer.
std::vector<BYTE> regionData(const std::vector<RECT>& rects) {
    // The header is followed directly by the rectangles, so the byte count is exact.
    std::vector<BYTE> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = (DWORD)rects.size();
    data->rdh.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
    data->rdh.rcBound = {0, 0, 0, 0};
    for (const RECT& r : rects) {
        // While the bound still has its zero starting value, the first rectangle replaces it, so
        // the origin is not pulled in. {1,1,3,2} then {0,2,4,3} gives {0,1,4,3}.
        if (data->rdh.rcBound.right == 0 && data->rdh.rcBound.bottom == 0) data->rdh.rcBound = r;
        data->rdh.rcBound.left = std::min(data->rdh.rcBound.left, r.left);
        data->rdh.rcBound.top = std::min(data->rdh.rcBound.top, r.top);
        data->rdh.rcBound.right = std::max(data->rdh.rcBound.right, r.right);
        data->rdh.rcBound.bottom = std::max(data->rdh.rcBound.bottom, r.bottom);
    }
    // With no rectangles the buffer is only a header: count 0 and bound zero.
    if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return buffer;
}

TEST(GdiRegion, ExtCreateRegionRebuildsWhatGetRegionDataGave) {
    Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB));
    CombineRgn(a, a, b, RGN_XOR);
    DWORD size = GetRegionData(a, 0, nullptr);
    std::vector<BYTE> buffer(size);
    GetRegionData(a, size, reinterpret_cast<RGNDATA*>(buffer.data()));
    // No transform: the rebuilt region must equal the source.
    Rgn copy(ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(buffer.data())));
    ASSERT_NE(copy.h, nullptr);
    EXPECT_TRUE(EqualRgn(copy, a));

    // A T shape, twice the size and 10 to the right.
    Rgn t(0, 0, 4, 2), stem(1, 2, 3, 5);
    CombineRgn(t, t, stem, RGN_OR);
    size = GetRegionData(t, 0, nullptr);
    buffer.assign(size, 0);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    ASSERT_EQ(GetRegionData(t, size, data), size);
    // The fields are eM11, eM12, eM21, eM22, eDx, eDy. x' = 2x + 10 and y' = 2y, so the bar
    // {0,0,4,2} becomes {10,0,18,4} and the stem {1,2,3,5} becomes {12,4,16,10}.
    XFORM twice{2, 0, 0, 2, 10, 0};
    Rgn scaled(ExtCreateRegion(&twice, size, data));
    ASSERT_NE(scaled.h, nullptr);
    Rgn expected(10, 0, 18, 4), lower(12, 4, 16, 10);
    CombineRgn(expected, expected, lower, RGN_OR);
    EXPECT_TRUE(EqualRgn(scaled, expected));
    // The same data claiming five rectangles more than it holds is refused.
    data->rdh.nCount += 5;
    EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
}

TEST(GdiRegion, ExtCreateRegionScalesAndMovesWithATransform) {
    std::vector<BYTE> data = regionData({{1, 1, 3, 2}, {0, 2, 4, 3}});
    struct Case {
        const char* name;
        XFORM xform;
        std::vector<RECT> want;
    };
    // For "scale and move", {1,1,3,2} maps x to 2x + 10 (12..16) and y to 3y + 20 (23..26).
    // "mirror" negates x, so 1..3 becomes -3..-1, with left and right swapped.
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
        // The expected region is built by OR-ing its rectangles, so the comparison does not depend
        // on the order or banding the transform produces.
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

TEST(GdiRegion, ExtCreateRegionOfNoRectanglesIsEmpty) {
    std::vector<BYTE> data = regionData({});
    Rgn made(ExtCreateRegion(nullptr, (DWORD)data.size(),
                             reinterpret_cast<const RGNDATA*>(data.data())));
    ASSERT_NE(made.h, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(made, &box), NULLREGION);
}

TEST(GdiRegion, ExtCreateRegionBuildsTheRectanglesNotTheBoundsItIsTold) {
    std::vector<BYTE> data = regionData({{1, 1, 3, 2}, {0, 2, 4, 3}});
    // The bound is set deliberately wrong; the made region and its box must still come from the
    // two rectangles, giving {0,1,4,3}.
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

TEST(GdiRegion, ExtCreateRegionRejectsDataThatLies) {
    struct Case {
        const char* name;
        std::function<void(RGNDATA*)> spoil;
        int trim;
    };
    // Each case spoils one header field or trims the size. With a trim of 8, nCount still claims
    // two rectangles that no longer fit. At 16 bytes per RECT, a count of 0x80000000 has a byte
    // size that does not fit in 32 bits.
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
        // Frees a region made against expectation, so a failing case does not leak it.
        if (made) DeleteObject(made);
    }
}

// ---- Filling -----------------------------------------------------------------------------------

TEST(GdiRegion, FillRgnAndInvertRgnPaintExactlyTheRegion) {
    Canvas dc(20, 20);
    Rgn a(CreateRectRgnIndirect(&kA)), b(CreateRectRgnIndirect(&kB));
    CombineRgn(a, a, b, RGN_XOR);
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
    EXPECT_TRUE(FillRgn(dc, a, brush));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Only the XOR shape is painted; everything else stays black.
            bool in = inRect(x, y, kA) != inRect(x, y, kB);
            ASSERT_EQ(GetPixel(dc, x, y), in ? RGB(0, 128, 255) : RGB(0, 0, 0)) << x << "," << y;
        }
    EXPECT_TRUE(InvertRgn(dc, b));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool in = inRect(x, y, kA) != inRect(x, y, kB);
            COLORREF c = in ? RGB(0, 128, 255) : RGB(0, 0, 0);
            // InvertRgn flips all 24 colour bits inside kB: black in the overlap becomes white,
            // and (0,128,255) becomes (255,127,0).
            if (inRect(x, y, kB)) c = ~c & 0xFFFFFF;
            ASSERT_EQ(GetPixel(dc, x, y), c) << x << "," << y;
        }
    DeleteObject(brush);
}

TEST(GdiRegion, FrameRgnDrawsTheRegionsInnerEdgeOfTheGivenThickness) {
    struct Case {
        const char* what;
        RECT region;
        int width, height;
        RECT hollow; // what stays unpainted inside the region
    };
    // width is the horizontal thickness and height the vertical one. Case one: region {1,2,11,10}
    // with width 2 leaves columns 3..8 hollow, and height 1 leaves rows 3..8 hollow.
    const Case cases[] = {
        {"two across, one down", {1, 2, 11, 10}, 2, 1, {3, 3, 9, 9}},
        {"one each way", {1, 1, 7, 7}, 1, 1, {2, 2, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas dc(12, 12);
        Rgn r(CreateRectRgnIndirect(&c.region));
        // A stock brush, so it is never deleted.
        EXPECT_TRUE(FrameRgn(dc, r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), c.width,
                             c.height));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                bool edge = inRect(x, y, c.region) && !inRect(x, y, c.hollow);
                ASSERT_EQ(GetPixel(dc, x, y), edge ? RGB(255, 255, 255) : RGB(0, 0, 0))
                    << x << "," << y;
            }
    }
}

// A region built the way skinned windows get their shape: one rectangle per run of opaque pixels
// on each row of a bitmap, ORed together.
TEST(GdiRegion, ARegionBuiltFromABitmapsOpaqueRunsCoversExactlyThoseRuns) {
    const int w = 12;
    const int h = 10;
    // Pixels of this colour are transparent. Opaque pixels get RGB(x,y,0), which can never match
    // because their blue is 0.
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
            // Row 0 has dy = -5, so the ring adds only x = 6. Row 1 has dy = -4, so the ring adds
            // x = 3..9. With the block 2..9, both rows come out as exactly the run [2,10).
            bool opaque = (d2 >= 4 && d2 <= 25) || (y < 2 && x >= 2 && x < 10);
            SetPixel(dc, x, y, opaque ? RGB(x, y, 0) : key);
        }
    }
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h; ++y) {
        int x = 0;
        while (x < w) {
            // Skips transparent pixels. The x > start check below drops the empty run found when a
            // row ends in transparency.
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
                // The run handle is freed straight after each OR; shape keeps the combined result.
                DeleteObject(run);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The region must match the bitmap's opacity pixel for pixel.
            ASSERT_EQ(PtInRegion(shape, x, y) != FALSE, GetPixel(dc, x, y) != key) << x << "," << y;
        }
    }
    RGNDATAHEADER header{};
    std::vector<RECT> rects = rectsOf(shape, &header);
    EXPECT_EQ(header.dwSize, sizeof(RGNDATAHEADER));
    EXPECT_EQ(header.iType, static_cast<DWORD>(RDH_RECTANGLES));
    // Stricter than the earlier GetRegionData test: here nRgnSize must be the exact byte count.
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
            // Each pixel is either untouched key colour or painted black, and black must coincide
            // with region membership.
            ASSERT_TRUE(c == key || c == RGB(0, 0, 0)) << x << "," << y;
            ASSERT_EQ(c == RGB(0, 0, 0), PtInRegion(shape, x, y) != FALSE);
        }
    }
    // The original bitmap is selected back before the drawn one is deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(shape);
}

} // namespace
