// The layer's one clock: real or manual time, deadlines and timed waits.
#include "clock.h"

#include "wait.h"

#include <atomic>
#include <chrono>

namespace platform {
namespace {

// Difference between 1601-01-01 and 1970-01-01 in 100 ns units.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

// GetTickCount counts from boot on Windows; starting at the same order of magnitude keeps code that
// subtracts tick counts honest without the 49.7-day wrap showing up in a test.
constexpr uint64_t kTickBase = 60'000;

std::atomic<bool> gManual{false};
std::atomic<uint64_t> gManualNowMs{0};
std::atomic<uint64_t> gManualFileTime{0};

uint64_t realNowMs() {
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return kTickBase + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

uint64_t realFileTime() {
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochAsFileTime +
           std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
}

} // namespace

uint64_t clockNowMs() { return gManual ? gManualNowMs.load() : realNowMs(); }

uint64_t clockNowFileTime() { return gManual ? gManualFileTime.load() : realFileTime(); }

bool clockIsManual() { return gManual; }

void clockSetManual(bool manual) {
    {
        auto lock = lockKernel();
        if (manual && !gManual) {
            gManualNowMs = realNowMs();
            gManualFileTime = realFileTime();
        }
        gManual = manual;
    }
    wakeWaiters();
}

void clockAdvance(uint64_t ms) {
    {
        auto lock = lockKernel();
        gManualNowMs += ms;
        gManualFileTime += ms * 10'000;
    }
    wakeWaiters();
}

} // namespace platform
