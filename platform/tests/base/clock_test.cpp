// The layer's clock: manual time, deadlines and timed waits.
#include "base/clock.h"
#include "base/wait.h"
#include "vektest.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class ManualClock : public ::testing::Test {
protected:
    // Manual mode is switched on for each test and off again in TearDown, so tests after these see
    // the running clock.
    void SetUp() override { VekTestClockManual(TRUE); }
    void TearDown() override { VekTestClockManual(FALSE); }
};

TEST_F(ManualClock, StandsStillUntilAdvanced) {
    uint64_t ms = platform::clockNowMs();
    uint64_t ft = platform::clockNowFileTime();
    EXPECT_EQ(platform::clockNowMs(), ms);
    VekTestClockAdvance(1500);
    EXPECT_EQ(platform::clockNowMs(), ms + 1500);
    // File time counts 100 ns units, so a 1,500 ms advance moves it by 1,500 × 10,000 =
    // 15,000,000.
    EXPECT_EQ(platform::clockNowFileTime(), ft + 1500 * 10'000ULL);
}

TEST_F(ManualClock, TimedWaitEndsOnlyWhenTheClockReachesItsDeadline) {
    // Stages: 0 not started, 1 waiting, 2 timed out, 3 predicate met. The always-false predicate
    // means 3 never happens.
    std::atomic<int> stage{0};
    std::thread waiter([&] {
        auto lock = platform::lockKernel();
        platform::Deadline deadline = platform::deadlineAfter(30'000);
        stage = 1;
        bool ready = platform::waitUntil(lock, deadline, [] { return false; });
        stage = ready ? 3 : 2;
    });
    while (stage == 0) std::this_thread::yield();
    // One millisecond short of the 30,000 ms deadline.
    VekTestClockAdvance(29'999);
    // The waiter re-checks and goes back to sleep: nothing short of the deadline releases it.
    {
        // This takes the lock the waiter held while setting stage 1, so the check below runs only
        // after waitUntil has let the lock go.
        auto lock = platform::lockKernel();
    }
    EXPECT_EQ(stage, 1);
    // This reaches exactly 30,000 ms, so waitUntil returns false and the waiter records 2.
    VekTestClockAdvance(1);
    waiter.join();
    EXPECT_EQ(stage, 2);
}

TEST(Clock, InfiniteMeansNoDeadline) {
    EXPECT_EQ(platform::deadlineAfter(0xFFFFFFFFu), platform::kNoDeadline);
}

} // namespace
