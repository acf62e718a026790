// Every blocking call of the layer (object waits, Sleep, GetMessage, sent messages) waits here: one
// kernel lock guards the state of all waitable objects and one condition wakes every waiter when
// any of it changes or the manual clock moves. Simple, free of lost wake-ups, and cheap at the
// suite's scale of a handful of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

using Deadline = uint64_t; // a time on the layer clock, in ms
constexpr Deadline kNoDeadline = UINT64_MAX;

// Deadline `ms` from now; INFINITE (0xFFFFFFFF) means none.
Deadline deadlineAfter(uint32_t ms);

std::mutex& kernelMutex();
using KernelLock = std::unique_lock<std::mutex>;
inline KernelLock lockKernel() {
    return KernelLock(kernelMutex());
}

// Wakes all waiters so they re-check their conditions; call after changing waitable state (with or
// without the kernel lock held).
void wakeWaiters();

// Waits with the kernel lock held until ready() is true or the deadline passes on the layer clock.
// ready() runs with the lock held. Returns the last value of ready().
bool waitUntil(KernelLock& lock, Deadline deadline, const std::function<bool()>& ready);

// How many threads are blocked in waitUntil right now. Read with the kernel lock held, a count of n
// means n threads have released the lock inside their wait and will re-check their condition at the
// next wake-up: what a test needs to know before it moves the manual clock.
int blockedWaiters(const KernelLock& lock);

// For tests: whether the thread sleeps in waitUntil with nothing having changed since it went
// to sleep and its deadline still ahead, so that it will not move until someone wakes it or the
// clock reaches its deadline.
bool threadIsWaiting(KernelLock& lock, uint32_t threadId);

// Waits on the kernel condition for at most `realMs` of real time, whatever the layer clock does:
// for waits that must also notice changes made by other processes, which wake no one here.
void waitBriefly(KernelLock& lock, uint32_t realMs);

// A thread that must keep another event source running while it waits (the GUI thread pumps its
// toolkit events) installs a pump. waitUntil then calls pump(lock, deadline) instead of sleeping on
// the condition; the pump returns after a short while or once it is woken through wakeWaiters().
using WaitPump = std::function<void(KernelLock& lock, Deadline deadline)>;
void setThreadWaitPump(WaitPump pump);
// Called by wakeWaiters() after notifying the condition, so pumping threads wake too.
void setPumpWaker(std::function<void()> waker);

} // namespace platform
