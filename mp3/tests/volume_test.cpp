// The wave output volume word made from two percentages.
#include <gtest/gtest.h>

#include <string>

#include "vekmp3.h"

namespace {

// Each row gives the two percentages and the word expected back.
struct VolumeCase {
    int left, right;
    DWORD value;
};

class Mp3Volume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(Mp3Volume, LeftInTheLowWordRightInTheHigh) {
    EXPECT_EQ(vekMP3VolumeValue(GetParam().left, GetParam().right), GetParam().value);
}

// The rows fit percent × 65536 / 100 with the fraction dropped and capped at 0xFFFF. 1 gives 655
// (0x028F), 99 gives 64880 (0xFD70), and 100 caps at 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, Mp3Volume,
    ::testing::Values(VolumeCase{100, 100, 0xFFFFFFFF}, VolumeCase{0, 100, 0xFFFF0000},
                      VolumeCase{100, 0, 0x0000FFFF}, VolumeCase{0, 0, 0x00000000},
                      VolumeCase{50, 50, 0x80008000}, VolumeCase{25, 75, 0xC0004000},
                      VolumeCase{1, 99, 0xFD70028F},
                      // Out of range: capped at full, never below silence.
                      VolumeCase{150, 1000, 0xFFFFFFFF}, VolumeCase{-5, 100, 0xFFFF0000}),
    [](const ::testing::TestParamInfo<VolumeCase>& info) {
        auto percent = [](int v) {
            // A test parameter name cannot contain '-', so negative percentages are spelt with a
            // minus_ prefix.
            return v < 0 ? "minus_" + std::to_string(-v) : std::to_string(v);
        };
        return "left_" + percent(info.param.left) + "_right_" + percent(info.param.right);
    });

} // namespace
