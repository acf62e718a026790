// Test hooks for the layer clock: manual time, and knowing when other threads sleep on it.
#include "vektest.h"

#include "../base/clock.h"
#include "../base/wait.h"

#include <chrono>

void VekTestClockManual(BOOL manual) { platform::clockSetManual(manual != FALSE); }

void VekTestClockAdvance(DWORD ms) { platform::clockAdvance(ms); }

BOOL VekTestAwaitBlockedThreads(int threads, DWORD realTimeoutMs) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    auto lock = platform::lockKernel();
    while (platform::blockedWaiters(lock) < threads) {
        if (std::chrono::steady_clock::now() >= giveUp) return FALSE;
        platform::waitBriefly(lock, 5);
    }
    return TRUE;
}
