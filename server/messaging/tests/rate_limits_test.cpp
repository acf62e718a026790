// Allowances per address and the slowing of failed log-ins.
#include "rate_limits.h"

#include <gtest/gtest.h>

namespace {

// Three tokens at first, then one per 1000 ms: none at 999, one at 1000, and a long pause refills
// only to three.
TEST(RateLimiterTest, BurstThenOneTokenPerPeriod) {
    RateLimiter limit(3, 1000);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(limit.allow(1, 0));
    EXPECT_FALSE(limit.allow(1, 999));
    EXPECT_TRUE(limit.allow(2, 999)) << "another address has its own bucket";
    EXPECT_TRUE(limit.allow(1, 1000));
    EXPECT_FALSE(limit.allow(1, 1000));
    // A long pause refills to the burst, not beyond.
    for (int i = 0; i < 3; i++) EXPECT_TRUE(limit.allow(1, 100000));
    EXPECT_FALSE(limit.allow(1, 100000));
}

// The bucket used at 0 is still kept by a sweep at 1000 and forgotten by one at 2000.
TEST(RateLimiterTest, SweepForgetsFullBuckets) {
    RateLimiter limit(2, 1000);
    limit.allow(1, 0);
    limit.sweep(1000);
    EXPECT_EQ(limit.size(), 1u);
    limit.sweep(2000);
    EXPECT_EQ(limit.size(), 0u);
}

// With three allowed, the third failure blocks for 1000 ms and the fourth, at 1000, for 2000 ms;
// account 8 is unaffected, and succeeded() lifts the wait at once.
TEST(LoginThrottleTest, WaitDoublesAfterTheFreeFailures) {
    LoginThrottle t(3);
    for (uint32_t i = 0; i < 2; i++) {
        t.failed(7, 0);
        EXPECT_FALSE(t.blocked(7, 0));
    }
    t.failed(7, 0);
    EXPECT_TRUE(t.blocked(7, 999));
    EXPECT_FALSE(t.blocked(7, 1000));
    t.failed(7, 1000);
    EXPECT_TRUE(t.blocked(7, 2999));
    EXPECT_FALSE(t.blocked(7, 3000));
    EXPECT_FALSE(t.blocked(8, 1000));
    t.succeeded(7);
    EXPECT_FALSE(t.blocked(7, 1000));
}

// Twenty failures would double far past it; the wait stops at 300000 ms.
TEST(LoginThrottleTest, WaitStopsGrowingAtFiveMinutes) {
    LoginThrottle t(1);
    uint32_t now = 0;
    for (int i = 0; i < 20; i++) t.failed(7, now);
    EXPECT_TRUE(t.blocked(7, now + 299999));
    EXPECT_FALSE(t.blocked(7, now + 300000));
}

} // namespace
