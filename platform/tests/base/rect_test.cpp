// The rectangle helpers: right and bottom edges lie outside, a rectangle without area is empty,
// and a missing argument fails rather than crashes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns EqualRect's BOOL result into a bool for the checks.
bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// The expected results for one pair. An empty intersection is expected as {0,0,0,0}.
struct PairCase {
    const char* what;
    RECT a, b;
    RECT intersection;
    BOOL intersects;
    RECT unionRect;
};

class RectPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(RectPairTest, IntersectAndUnite) {
    const PairCase& c = GetParam();
    // `out` starts with non-zero values, so a pair with no overlap shows that IntersectRect
    // cleared it.
    RECT out{1, 2, 3, 4};
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
    EXPECT_TRUE(same(out, c.intersection));
    RECT joined{};
    UnionRect(&joined, &c.a, &c.b);
    EXPECT_TRUE(same(joined, c.unionRect));
}

// Edges are exclusive: a right edge of 10 and a left edge of 10 do not overlap. {3,3,3,9} has no
// width, so the union is just the other rectangle.
INSTANTIATE_TEST_SUITE_P(
    Pairs, RectPairTest,
    ::testing::Values(
        PairCase{"overlapping", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, TRUE, {0, 0, 20, 20}},
        PairCase{"touching_edges_do_not_meet", {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE,
                 {0, 0, 20, 10}},
        PairCase{"apart", {0, 0, 5, 5}, {10, 10, 15, 15}, {0, 0, 0, 0}, FALSE, {0, 0, 15, 15}},
        PairCase{"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, TRUE, {0, 0, 10, 10}},
        PairCase{"an_empty_one_is_left_out_of_the_union", {3, 3, 3, 9}, {5, 5, 8, 8}, {0, 0, 0, 0},
                 FALSE, {5, 5, 8, 8}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(RectTest, PointsOnTheRightAndBottomEdgesAreOutside) {
    RECT r{10, 20, 30, 40};
    // The left and top edges are inside; x = 30 and y = 40 are outside.
    EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
    EXPECT_TRUE(PtInRect(&r, POINT{29, 39}));
    EXPECT_FALSE(PtInRect(&r, POINT{30, 25}));
    EXPECT_FALSE(PtInRect(&r, POINT{15, 40}));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST(RectTest, MovingGrowingAndEmptiness) {
    RECT r;
    ASSERT_TRUE(SetRect(&r, 1, 2, 3, 4));
    // Offsetting by (10, -2) moves {1,2,3,4} to {11,0,13,2}.
    ASSERT_TRUE(OffsetRect(&r, 10, -2));
    EXPECT_TRUE(same(r, RECT{11, 0, 13, 2}));
    // Inflating by (1, -1) gives {10,1,14,1}: the top and bottom meet, so the rectangle has no
    // height.
    ASSERT_TRUE(InflateRect(&r, 1, -1));
    EXPECT_TRUE(same(r, RECT{10, 1, 14, 1}));
    EXPECT_TRUE(IsRectEmpty(&r)) << "no height";
    RECT copy;
    ASSERT_TRUE(CopyRect(&copy, &r));
    EXPECT_TRUE(same(copy, r));
    ASSERT_TRUE(SetRectEmpty(&copy));
    EXPECT_TRUE(same(copy, RECT{0, 0, 0, 0}));
    RECT backwards{5, 5, 1, 1};
    // A rectangle whose left is past its right counts as empty, and so does a null pointer.
    EXPECT_TRUE(IsRectEmpty(&backwards));
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

// Each call with a null pointer returns FALSE.
TEST(RectTest, MissingArgumentsFail) {
    RECT r{0, 0, 1, 1};
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(CopyRect(nullptr, &r));
    EXPECT_FALSE(CopyRect(&r, nullptr));
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
    EXPECT_FALSE(InflateRect(nullptr, 1, 1));
    EXPECT_FALSE(EqualRect(&r, nullptr));
    EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
    EXPECT_FALSE(UnionRect(&r, nullptr, &r));
}

} // namespace
