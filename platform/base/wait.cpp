#include "wait.h"

#include "clock.h"

#include <chrono>
#include <condition_variable>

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
            gKernelChanged.wait(lock);
        } else {
            gKernelChanged.wait_for(lock, std::chrono::milliseconds(deadline - now));
        }
    }
}

int blockedWaiters(const KernelLock&) {
    return gBlockedWaiters;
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
