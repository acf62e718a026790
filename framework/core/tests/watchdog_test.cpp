// The loop watchdog on the manual layer clock, and the box it shows.
#include <gtest/gtest.h>
#include <vektest_support.h>

#include "support/msgbox_capture.h"
#include "vekapi.h"
#include "vektest.h"

namespace {

class Watchdog : public ::testing::Test {
protected:
    void SetUp() override { VekTestClockManual(TRUE); }
    void TearDown() override { VekTestClockManual(FALSE); }

    // A start tick count `ago` ms in the past.
    DWORD startedAgo(DWORD ago) {
        DWORD start = GetTickCount();
        VekTestClockAdvance(ago);
        return start;
    }

    MessageBoxCapture capture_;
};

std::string boxText(const char* loop, const char* seconds) {
    return std::string("Infinite Loop Error!\n\nTimeout in '") + loop + "'\nSeconds: " + seconds +
           ".\n\nProgram may be unstable from this point on.\nPlease report this error.";
}

struct WatchCase {
    DWORD elapsed;
    DWORD timeout;
    BOOL goesOn;
    const char* seconds; // the box's time-out text when it stops
};

class WatchdogLimit : public Watchdog, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(WatchdogLimit, StopsOnlyPastTheTimeOut) {
    const WatchCase& c = GetParam();
    DWORD start = startedAgo(c.elapsed);
    EXPECT_EQ(vekInfi(&start, c.timeout, "vekListLoad"), c.goesOn);
    if (c.goesOn) {
        EXPECT_TRUE(capture_.boxes().empty());
        return;
    }
    ASSERT_EQ(capture_.boxes().size(), 1u);
    const std::vector<CapturedBox> boxes = capture_.boxes();
    const CapturedBox& box = boxes[0];
    EXPECT_EQ(box.title, "VEK2 - Infinite Loop Error");
    EXPECT_EQ(box.text, boxText("vekListLoad", c.seconds));
    EXPECT_EQ(box.type & MB_ICONMASK, (UINT)MB_ICONSTOP);
}

INSTANTIATE_TEST_SUITE_P(Core, WatchdogLimit, ::testing::Values(
    WatchCase{0, 0, TRUE, ""}, WatchCase{19999, 0, TRUE, ""}, WatchCase{20000, 0, TRUE, ""},
    WatchCase{20001, 0, FALSE, "20.00"}, WatchCase{3600000, 0, FALSE, "20.00"},
    WatchCase{5000, 5000, TRUE, ""}, WatchCase{5001, 5000, FALSE, "5.00"},
    WatchCase{1235, 1234, FALSE, "1.23"}, WatchCase{30000, 60000, TRUE, ""}),
    [](const ::testing::TestParamInfo<WatchCase>& info) {
        const WatchCase& c = info.param;
        return std::to_string(c.elapsed) + "_ms_of_" +
               (c.timeout ? std::to_string(c.timeout) + "_ms" : std::string("the_default"));
    });

TEST_F(Watchdog, TheStartIsNotResetSoEveryLaterAskStops) {
    DWORD start = startedAgo(20001);
    DWORD before = start;
    EXPECT_FALSE(vekInfi(&start, 0, "loop"));
    EXPECT_EQ(start, before);
    EXPECT_FALSE(vekInfi(&start, 0, "loop"));
    EXPECT_EQ(capture_.boxes().size(), 2u); // one box per expiry asked about
}

TEST_F(Watchdog, TheTickCountWrapDoesNotMatter) {
    // A start "after" the current count is one taken before the counter wrapped.
    DWORD now = GetTickCount();
    DWORD start = now - 19999; // wraps when the clock is young
    EXPECT_TRUE(vekInfi(&start, 0, "loop"));
    start = now + 0x7FFFFFFF; // that far back lies far past the time-out
    EXPECT_FALSE(vekInfi(&start, 0, "loop"));
}

// A list whose records take ten seconds each to clean up outlives the watchdog in vekListClose.
void slowCleanup(LPVOID) { VekTestClockAdvance(10001); }

TEST_F(Watchdog, GuardsClosingAList) {
    PVEK_LIST list = vekListCreate();
    for (int i = 0; i < 5; i++)
        vekListAlloc(list, 8);
    vekListSetCleanup(list, slowCleanup);
    EXPECT_EQ(vekListClose(list), nullptr);
    ASSERT_EQ(capture_.boxes().size(), 1u);
    EXPECT_EQ(capture_.boxes()[0].text, boxText("vekListClose", "20.00"));
}

} // namespace
