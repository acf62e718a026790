// Tick counts, sleeps and calendar time, all read from the layer clock so that manual test time
// moves every one of them together.
#include "clock.h"
#include "last_error.h"
#include "wait.h"

#include <mmsystem.h>
#include <winbase.h>

#include <ctime>
#include <sched.h>

namespace {

// FILETIME counts 100-nanosecond ticks, so a millisecond is 10,000 of them and a day is
// 864,000,000,000.
constexpr uint64_t kTicksPerMs = 10'000;
constexpr uint64_t kTicksPerSecond = 1000 * kTicksPerMs;
constexpr uint64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
// 1601-01-01 as days since 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kDaysFrom1970To1601 = -134774;

uint64_t toTicks(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME fromTicks(uint64_t ticks) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

// Howard Hinnant's civil-calendar algorithms: days since 1970-01-01 <-> year, month, day.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months 10 and 11 of the previous year, so a leap day is the
    // last day of the shifted year. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    // The inverse of daysFromCivil: z of 0 gives 1970, 1, 1. The era division rounds down for
    // negative z, so days before 1970 land in the right era.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool isLeap(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(unsigned y, unsigned m) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Expects m from 1 to 12. SystemTimeToFileTime tests the month first, and && stops before this
    // call when the month is out of range.
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// The local zone's offset from UTC now, in FILETIME ticks: Windows converts every FILETIME with
// the bias in force at the moment of the call, not at the time being converted.
int64_t localBiasTicks() {
    // Seconds since 1970 on the layer clock, so a manual test clock also picks which offset
    // applies.
    time_t now = static_cast<time_t>((platform::clockNowFileTime() - kUnixEpochAsFileTime) /
                                     kTicksPerSecond);
    struct tm local;
    // When the zone cannot be read, local time equals UTC.
    if (!localtime_r(&now, &local)) return 0;
    // tm_gmtoff is seconds east of UTC: a zone one hour east gives 3600 seconds, or 36,000,000,000
    // ticks.
    return static_cast<int64_t>(local.tm_gmtoff) * static_cast<int64_t>(kTicksPerSecond);
}

} // namespace

DWORD WINAPI GetTickCount(void) {
    // Truncation to 32 bits makes the count wrap to zero every 2^32 ms.
    return static_cast<DWORD>(platform::clockNowMs());
}

DWORD WINAPI timeGetTime(void) {
    return static_cast<DWORD>(platform::clockNowMs());
}

void WINAPI Sleep(DWORD milliseconds) {
    // A zero sleep gives up the processor on the real clock. On the manual clock the deadline is
    // now, so waitUntil returns at once.
    if (milliseconds == 0 && !platform::clockIsManual()) {
        sched_yield();
        return;
    }
    auto lock = platform::lockKernel();
    // Nothing makes the condition true, so only the deadline ends the sleep, and other wake-ups
    // just loop. INFINITE becomes no deadline and never returns.
    platform::waitUntil(lock, platform::deadlineAfter(milliseconds), [] { return false; });
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) {
    if (time) *time = fromTicks(platform::clockNowFileTime());
}

void WINAPI GetSystemTime(LPSYSTEMTIME time) {
    FILETIME now = fromTicks(platform::clockNowFileTime());
    FileTimeToSystemTime(&now, time);
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
    FILETIME now = fromTicks(platform::clockNowFileTime());
    FILETIME local;
    FileTimeToLocalFileTime(&now, &local);
    FileTimeToSystemTime(&local, time);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (!fileTime || !systemTime) return platform::fail(ERROR_INVALID_PARAMETER);
    uint64_t ticks = toTicks(*fileTime);
    // Only counts below 2^63 are converted. The year limit in SystemTimeToFileTime keeps its
    // results under the same bound.
    if (ticks >= 0x8000000000000000ULL) return platform::fail(ERROR_INVALID_PARAMETER);
    // Whole days since 1601 become days since 1970, the base of the calendar and weekday formulas.
    // Example: the Unix-epoch count is 134774 days, giving 0, 1970-01-01, weekday 11 % 7 = 4.
    int64_t days = static_cast<int64_t>(ticks / kTicksPerDay) + kDaysFrom1970To1601;
    uint64_t inDay = ticks % kTicksPerDay;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, &y, &m, &d);
    systemTime->wYear = static_cast<WORD>(y);
    systemTime->wMonth = static_cast<WORD>(m);
    systemTime->wDay = static_cast<WORD>(d);
    // 1970-01-01 was a Thursday.
    systemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);
    systemTime->wHour = static_cast<WORD>(inDay / (3600 * kTicksPerSecond));
    systemTime->wMinute = static_cast<WORD>(inDay / (60 * kTicksPerSecond) % 60);
    systemTime->wSecond = static_cast<WORD>(inDay / kTicksPerSecond % 60);
    systemTime->wMilliseconds = static_cast<WORD>(inDay / kTicksPerMs % 1000);
    return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
    if (!st || !fileTime) return platform::fail(ERROR_INVALID_PARAMETER);
    // The day of the week is ignored, as on Windows; every other field must be in range.
    bool valid = st->wYear >= 1601 && st->wYear <= 30827 && st->wMonth >= 1 && st->wMonth <= 12 &&
                 st->wDay >= 1 && st->wDay <= daysInMonth(st->wYear, st->wMonth) &&
                 st->wHour < 24 && st->wMinute < 60 && st->wSecond < 60 && st->wMilliseconds < 1000;
    if (!valid) return platform::fail(ERROR_INVALID_PARAMETER);
    // Days since 1601: 1601-01-01 gives −134774 − (−134774) = 0, a count of 0. The end of
    // 30827-12-31 stays below 2^63 ticks.
    int64_t days = daysFromCivil(st->wYear, st->wMonth, st->wDay) - kDaysFrom1970To1601;
    uint64_t ticks = static_cast<uint64_t>(days) * kTicksPerDay +
                     (st->wHour * 3600ULL + st->wMinute * 60ULL + st->wSecond) * kTicksPerSecond +
                     st->wMilliseconds * kTicksPerMs;
    *fileTime = fromTicks(ticks);
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (!fileTime || !localFileTime) return platform::fail(ERROR_INVALID_PARAMETER);
    *localFileTime = fromTicks(toTicks(*fileTime) + static_cast<uint64_t>(localBiasTicks()));
    return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (!localFileTime || !fileTime) return platform::fail(ERROR_INVALID_PARAMETER);
    *fileTime = fromTicks(toTicks(*localFileTime) - static_cast<uint64_t>(localBiasTicks()));
    return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
    // Compared as whole 64-bit counts, so the high halves decide before the low halves.
    uint64_t x = toTicks(*a), y = toTicks(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
