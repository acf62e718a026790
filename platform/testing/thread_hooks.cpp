// Test hook that waits until a thread has nothing left to do at the current time.
#include "vektest.h"

#include "../base/wait.h"

#include <chrono>

BOOL VekTestWaitThreadIdle(DWORD threadId, DWORD timeoutMs) {
    auto lock = platform::lockKernel();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!platform::threadIsWaiting(lock, threadId)) {
        if (std::chrono::steady_clock::now() >= end) return FALSE;
        // Real time: the thread watched may be waiting for this one's clock to move.
        platform::waitBriefly(lock, 1);
    }
    return TRUE;
}
