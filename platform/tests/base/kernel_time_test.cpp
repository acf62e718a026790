// Tick counts, the wall clock and file times under the manual clock.
#include "vektest.h"

#include <mmsystem.h>
#include <winbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

// Switches the clock to manual for each test and back afterwards, so time moves only when a test
// calls VekTestClockAdvance and every expected difference can be exact.
class ManualTime : public ::testing::Test {
protected:
    void SetUp() override { VekTestClockManual(TRUE); }
    void TearDown() override { VekTestClockManual(FALSE); }
};

// Joins the two halves of a FILETIME into one count of 100-nanosecond ticks; the high half is
// widened to 64 bits before the shift, because shifting a 32-bit DWORD by 32 would lose it.
uint64_t ticksOf(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Inverse of ticksOf: the cast keeps the low 32 bits and the shift supplies the high ones, so
// 0x0000000200000000 becomes low 0, high 2.
FILETIME fileTime(uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

TEST_F(ManualTime, TickCountsAndWallClockMoveTogether) {
    DWORD tick = GetTickCount();
    DWORD mm = timeGetTime();
    FILETIME before;
    GetSystemTimeAsFileTime(&before);
    // Nothing else moves the manual clock between the readings, so each counter must grow by
    // exactly 30 000 ms; the DWORD subtractions stay correct even if the 32-bit tick count wraps
    // in between.
    VekTestClockAdvance(30'000);
    EXPECT_EQ(GetTickCount() - tick, 30'000u);
    EXPECT_EQ(timeGetTime() - mm, 30'000u);
    FILETIME after;
    GetSystemTimeAsFileTime(&after);
    // FILETIME counts 10 000 ticks per millisecond, so 30 000 ms must show as 300 000 000 ticks.
    EXPECT_EQ(ticksOf(after) - ticksOf(before), 30'000ULL * 10'000);
}

TEST_F(ManualTime, SleepReturnsOnlyWhenItsTimeHasPassed) {
    std::atomic<int> stage{0};
    std::thread sleeper([&] {
        stage = 1;
        Sleep(5000);
        stage = 2;
    });
    // Waits until the sleeper is blocked inside Sleep before moving time, so its 5000 ms are
    // measured against the clock the test then advances.
    ASSERT_TRUE(VekTestAwaitBlockedThreads(1, 60'000));
    VekTestClockAdvance(4999);
    // One millisecond short of the deadline the thread must be blocked again, and stage still
    // being 1 shows Sleep has not returned.
    ASSERT_TRUE(VekTestAwaitBlockedThreads(1, 60'000)) << "the sleeper went back to sleep";
    EXPECT_EQ(stage, 1);
    // This millisecond brings the total to 5000; join would hang if Sleep did not return now.
    VekTestClockAdvance(1);
    sleeper.join();
    EXPECT_EQ(stage, 2);
}

// One expected conversion: a FILETIME tick count and the SYSTEMTIME it stands for, with the fields
// in SYSTEMTIME's declared order.
struct CalendarCase {
    uint64_t ticks;
    SYSTEMTIME time; // year, month, day of week, day, hour, minute, second, ms
};

TEST(CalendarConversion, FileTimeAndSystemTimeAgree) {
    // Every tick count is a whole number of milliseconds, since SYSTEMTIME keeps nothing finer and
    // the round trip must give back the same count; the last one is rounded down by dividing and
    // multiplying by 10 000.
    const CalendarCase cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},                     // the epoch, a Monday
        {116444736000000000ULL, {1970, 1, 4, 1, 0, 0, 0, 0}}, // Unix epoch, Thursday
        {125911584000000000ULL, {2000, 1, 6, 1, 0, 0, 0, 0}}, // Saturday
        {125962560000000000ULL + 864000000000ULL - 10000,     // last ms of 2000-02-29
         {2000, 2, 2, 29, 23, 59, 59, 999}},
        {131726304000000000ULL + 10000ULL * 3723004, // 2018-06-05 01:02:03.004
         {2018, 6, 2, 5, 1, 2, 3, 4}},
        {0x7FFFFFFFFFFFFFFFULL / 10000 * 10000, // the last valid time
         {30828, 9, 4, 14, 2, 48, 5, 477}},
    };
    for (const auto& c : cases) {
        SYSTEMTIME st{};
        FILETIME ft = fileTime(c.ticks);
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.ticks;
        EXPECT_EQ(st.wYear, c.time.wYear) << c.ticks;
        EXPECT_EQ(st.wMonth, c.time.wMonth) << c.ticks;
        EXPECT_EQ(st.wDayOfWeek, c.time.wDayOfWeek) << c.ticks;
        EXPECT_EQ(st.wDay, c.time.wDay) << c.ticks;
        EXPECT_EQ(st.wHour, c.time.wHour) << c.ticks;
        EXPECT_EQ(st.wMinute, c.time.wMinute) << c.ticks;
        EXPECT_EQ(st.wSecond, c.time.wSecond) << c.ticks;
        EXPECT_EQ(st.wMilliseconds, c.time.wMilliseconds) << c.ticks;
        if (c.time.wYear > 30827) continue; // beyond SystemTimeToFileTime's range
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
        EXPECT_EQ(ticksOf(back), c.ticks);
    }
}

TEST(CalendarConversion, InvalidInputIsRefused) {
    // Setting only the top bit makes the count negative as a signed 64-bit value, which the
    // conversion must reject with ERROR_INVALID_PARAMETER.
    FILETIME negative = fileTime(0x8000000000000000ULL);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Each entry breaks exactly one field; wDayOfWeek is 0 throughout, and the accepted leap day
    // below shows that field is ignored on input, so each refusal comes from the field named.
    const SYSTEMTIME bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, // before 1601
        {2001, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
        {1900, 2, 0, 29, 0, 0, 0, 0},  // centuries are not leap years
        {2000, 13, 0, 1, 0, 0, 0, 0},  {2000, 0, 0, 1, 0, 0, 0, 0},    {2000, 4, 0, 31, 0, 0, 0, 0},
        {2000, 1, 0, 0, 0, 0, 0, 0},   {2000, 1, 0, 1, 24, 0, 0, 0},   {2000, 1, 0, 1, 0, 60, 0, 0},
        {2000, 1, 0, 1, 0, 0, 60, 0},  {2000, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const auto& s : bad) {
        FILETIME ft{};
        EXPECT_FALSE(SystemTimeToFileTime(&s, &ft)) << s.wYear << "-" << s.wMonth << "-" << s.wDay;
    }
    // 2000 is divisible by 400, so unlike 1900 it is a leap year and 29 February is accepted even
    // with a wrong day of week.
    SYSTEMTIME leap{2000, 2, 6 /* ignored */, 29, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
}

TEST(CalendarConversion, CompareFileTimeOrdersFullSixtyFourBitValues) {
    // The two values differ across the 32-bit boundary: a's low half 0xFFFFFFFF is larger than b's
    // 0, so comparing low halves alone would put them in the wrong order.
    FILETIME a = fileTime(0x00000001FFFFFFFFULL), b = fileTime(0x0000000200000000ULL);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

// Runs the body with the process time zone set to `tz`, then restores it.
class TimeZone : public ManualTime {
protected:
    // Saves any earlier TZ before overwriting it so TearDown can restore it; tzset makes the C
    // library reread the variable.
    void use(const char* tz) {
        const char* old = std::getenv("TZ");
        hadTz_ = old != nullptr;
        if (old) oldTz_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Restores or removes TZ first, then lets the base class leave manual clock mode.
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        ManualTime::TearDown();
    }
    // Whether TZ existed before use, which decides between restoring oldTz_ and unsetting.
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(TimeZone, LocalConversionsApplyTheCurrentBiasBothWays) {
    // In a POSIX TZ string a negative offset means east of UTC.
    use("XYZ-3"); // three hours east of UTC, no daylight saving
    FILETIME utc = fileTime(125911584000000000ULL), local{}, back{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    // Three hours are 10 800 s times 10 000 000 ticks per second, which is 108 000 000 000 ticks.
    EXPECT_EQ(ticksOf(local) - ticksOf(utc), 3ULL * 3600 * 10'000'000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(ticksOf(back), ticksOf(utc));

    SYSTEMTIME sys{}, loc{};
    // The manual clock does not move between the two reads, so their difference is exactly the
    // three-hour bias.
    GetSystemTime(&sys);
    GetLocalTime(&loc);
    FILETIME fs, fl;
    SystemTimeToFileTime(&sys, &fs);
    SystemTimeToFileTime(&loc, &fl);
    EXPECT_EQ(ticksOf(fl) - ticksOf(fs), 3ULL * 3600 * 10'000'000);
}

} // namespace
