// MulDiv: a 64-bit product, rounded half away from zero, and -1 for what does not fit.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table: the three MulDiv arguments, the expected result, and the name gtest gives
// the generated test.
struct MulDivCase {
    const char* what;
    int number, numerator, denominator, expected;
};

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTest, Scales) {
    const MulDivCase& c = GetParam();
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected);
}

// Worked cases: 8*96 = 768 and 768/72 = 10.67, which rounds to 11. 2000000000*3 overflows int, but
// the 64-bit product divides to 1500000000. 2000000000*4/2 = 4000000000 is past INT_MAX, so the
// result is -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MulDivTest,
    ::testing::Values(MulDivCase{"exact", 10, 3, 5, 6},
                      MulDivCase{"half_rounds_up", 5, 1, 2, 3},
                      MulDivCase{"below_half_rounds_down", 4, 1, 3, 1},
                      MulDivCase{"negative_half_rounds_away", -5, 1, 2, -3},
                      MulDivCase{"negative_denominator", 10, 1, -4, -3},
                      MulDivCase{"point_size_to_pixels", 8, 96, 72, 11},
                      MulDivCase{"product_past_32_bits", 2000000000, 3, 4, 1500000000},
                      MulDivCase{"zero_denominator", 1, 1, 0, -1},
                      MulDivCase{"result_too_big", 2000000000, 4, 2, -1}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
