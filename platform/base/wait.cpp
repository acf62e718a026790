// The one place every blocking call of the layer waits.
#include "wait.h"

#include "clock.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <unordered_map>

namespace platform {
namespace {

std::condition_variable gKernelChanged;
thread_local WaitPump tPump;
std::function<void()> gPumpWaker; // set once by the GUI half, before its thread waits
int gBlockedWaiters = 0;          // guarded by the kernel lock

// Counts the calling thread as blocked for as long as it sleeps inside one wait.
class BlockedWaiter {
public:
    BlockedWaiter() { ++gBlockedWaiters; }
    ~BlockedWaiter() { --gBlockedWaiters; }
    BlockedWaiter(const BlockedWaiter&) = delete;
    BlockedWaiter& operator=(const BlockedWaiter&) = delete;
};

// For tests: which threads sleep on the kernel condition, since which wake-up and until when.
std::atomic<uint64_t> gWakeups{0};
struct Sleeper {
    uint64_t wakeup;
    Deadline deadline;
};
std::unordered_map<DWORD, Sleeper> gSleepers; // guarded by the kernel lock

// Sleeps on the condition, known to threadIsWaiting() meanwhile.
template <typename Wait> void sleepOnCondition(Deadline deadline, Wait wait) {
    DWORD self = GetCurrentThreadId();
    gSleepers[self] = {gWakeups.load(), deadline};
    wait();
    gSleepers.erase(self);
}

} // namespace

std::mutex& kernelMutex() {
    static std::mutex mutex;
    return mutex;
}

Deadline deadlineAfter(uint32_t ms) {
    if (ms == 0xFFFFFFFFu) return kNoDeadline;
    return clockNowMs() + ms;
}

void wakeWaiters() {
    ++gWakeups;
    gKernelChanged.notify_all();
    if (gPumpWaker) gPumpWaker();
}

bool waitUntil(KernelLock& lock, Deadline deadline, const std::function<bool()>& ready) {
    for (;;) {
        if (ready()) return true;
        uint64_t now = clockNowMs();
        if (deadline != kNoDeadline && now >= deadline) return false;
        BlockedWaiter blocked;
        if (tPump) {
            tPump(lock, deadline);
        } else if (deadline == kNoDeadline || clockIsManual()) {
            // Manual time moves only through clockAdvance, which wakes us.
            sleepOnCondition(deadline, [&] { gKernelChanged.wait(lock); });
        } else {
            sleepOnCondition(deadline, [&] {
                gKernelChanged.wait_for(lock, std::chrono::milliseconds(deadline - now));
            });
        }
    }
}

int blockedWaiters(const KernelLock&) {
    return gBlockedWaiters;
}

bool threadIsWaiting(KernelLock& lock, DWORD threadId) {
    auto found = gSleepers.find(threadId);
    return found != gSleepers.end() && found->second.wakeup == gWakeups.load() &&
           (found->second.deadline == kNoDeadline || found->second.deadline > clockNowMs());
}

void waitBriefly(KernelLock& lock, uint32_t realMs) {
    gKernelChanged.wait_for(lock, std::chrono::milliseconds(realMs));
}

void setThreadWaitPump(WaitPump pump) {
    tPump = std::move(pump);
}

void setPumpWaker(std::function<void()> waker) {
    auto lock = lockKernel();
    gPumpWaker = std::move(waker);
}

} // namespace platform
