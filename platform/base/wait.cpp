// The one place every blocking call of the layer waits.
#include "wait.h"

#include "clock.h"
#include "message_queue.h"
#include "mutex.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <unordered_map>

namespace platform {
namespace {

struct Sleeper {
    uint64_t wakeup;
    Deadline deadline;
};

// Everything a wait touches. Never destroyed: a thread the process did not wait for may still be
// leaving a wait (or waking others on its way out) while the process exits, and must not find
// this freed under it.
struct WaitState {
    std::condition_variable changed;
    std::function<void()> pumpWaker; // set once by the GUI half, before its thread waits
    int blockedWaiters = 0;          // guarded by the kernel lock
    // For tests: which threads sleep on the condition, since which wake-up and until when.
    std::atomic<uint64_t> wakeups{0};
    std::unordered_map<DWORD, Sleeper> sleepers; // guarded by the kernel lock
};

WaitState& state() {
    static WaitState* instance = new WaitState;
    return *instance;
}

thread_local WaitPump tPump;

// Counts the calling thread as blocked for as long as it sleeps inside one wait.
class BlockedWaiter {
public:
    BlockedWaiter() { ++state().blockedWaiters; }
    ~BlockedWaiter() { --state().blockedWaiters; }
    BlockedWaiter(const BlockedWaiter&) = delete;
    BlockedWaiter& operator=(const BlockedWaiter&) = delete;
};

// Sleeps on the condition, known to threadIsWaiting() meanwhile.
template <typename Wait> void sleepOnCondition(Deadline deadline, Wait wait) {
    DWORD self = GetCurrentThreadId();
    WaitState& s = state();
    s.sleepers[self] = {s.wakeups.load(), deadline};
    wait();
    s.sleepers.erase(self);
}

} // namespace

std::mutex& kernelMutex() {
    static std::mutex* mutex = new std::mutex; // never destroyed, like the rest of the waiting state
    // A thread's first use of a thread_local with a destructor registers that destructor under the
    // dynamic loader's lock. Doing it with the kernel lock held would wait for any library that is
    // being loaded meanwhile and takes the kernel lock in its start-up code (the Qt half, a
    // plug-in), which waits for us: so every thread registers its own before its first kernel lock.
    thread_local bool tRegistered = false;
    if (!tRegistered) {
        tRegistered = true;
        (void)tPump;
        registerOwnedMutexes();
        registerThreadQueue();
    }
    return *mutex;
}

Deadline deadlineAfter(uint32_t ms) {
    if (ms == 0xFFFFFFFFu) return kNoDeadline;
    return clockNowMs() + ms;
}

void wakeWaiters() {
    WaitState& s = state();
    ++s.wakeups;
    s.changed.notify_all();
    if (s.pumpWaker) s.pumpWaker();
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
            sleepOnCondition(deadline, [&] { state().changed.wait(lock); });
        } else {
            sleepOnCondition(deadline, [&] {
                state().changed.wait_for(lock, std::chrono::milliseconds(deadline - now));
            });
        }
    }
}

int blockedWaiters(const KernelLock&) {
    return state().blockedWaiters;
}

bool threadIsWaiting(KernelLock& lock, DWORD threadId) {
    WaitState& s = state();
    auto found = s.sleepers.find(threadId);
    return found != s.sleepers.end() && found->second.wakeup == s.wakeups.load() &&
           (found->second.deadline == kNoDeadline || found->second.deadline > clockNowMs());
}

void waitBriefly(KernelLock& lock, uint32_t realMs) {
    state().changed.wait_for(lock, std::chrono::milliseconds(realMs));
}

void setThreadWaitPump(WaitPump pump) {
    tPump = std::move(pump);
}

void setPumpWaker(std::function<void()> waker) {
    auto lock = lockKernel();
    state().pumpWaker = std::move(waker);
}

} // namespace platform
