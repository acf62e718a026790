// Timers: WM_TIMER is made when the owning thread looks at its queue and a timer is due, so a
// timer never has more than one WM_TIMER pending however long the thread is busy.
#include "message_queue.h"

#include "clock.h"
#include "last_error.h"
#include "window_record.h"

#include <algorithm>

namespace platform {
namespace {

// Thread timers get numbers of their own; the range keeps them apart from window timer ids the
// suite picks (small numbers).
UINT_PTR gNextThreadTimerId = 0x7F00;

uint64_t clampInterval(UINT elapse) {
    if (elapse < USER_TIMER_MINIMUM) return USER_TIMER_MINIMUM;
    if (elapse > USER_TIMER_MAXIMUM) return USER_TIMER_MAXIMUM;
    return elapse;
}

bool passes(const Timer& timer, HWND filter, UINT first, UINT last) {
    return matchesWindowFilter(filter, timer.hwnd) && matchesRange(WM_TIMER, first, last);
}

Timer* findTimer(ThreadQueue& queue, HWND hwnd, UINT_PTR id) {
    for (auto& timer : queue.timers) {
        if (timer.hwnd == hwnd && timer.id == id) return &timer;
    }
    return nullptr;
}

// The queue that runs a timer: the window's thread, or the caller's for thread timers.
ThreadQueue* timerQueue(HWND hwnd) {
    if (!hwnd) return &currentQueue();
    auto window = findWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto queue = queueOf(window->threadId);
    if (!queue) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return queue.get();
}

} // namespace

Timer* dueTimer(ThreadQueue& queue, HWND filter, UINT first, UINT last, uint64_t now) {
    Timer* best = nullptr;
    for (auto& timer : queue.timers) {
        if (timer.due > now || !passes(timer, filter, first, last)) continue;
        if (!best || timer.due < best->due) best = &timer;
    }
    return best;
}

Deadline nextTimerDue(const ThreadQueue& queue, HWND filter, UINT first, UINT last) {
    Deadline next = kNoDeadline;
    for (auto& timer : queue.timers) {
        if (passes(timer, filter, first, last)) next = std::min<Deadline>(next, timer.due);
    }
    return next;
}

void killWindowTimers(HWND hwnd) {
    auto window = findWindow(hwnd);
    if (!window) return;
    auto queue = queueOf(window->threadId);
    if (!queue) return;
    auto& timers = queue->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

} // namespace platform

using namespace platform;

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    auto lock = lockKernel();
    ThreadQueue* queue = timerQueue(hwnd);
    if (!queue) return 0;
    Timer* timer = findTimer(*queue, hwnd, id);
    if (!timer) {
        if (!hwnd) {
            // A thread timer keeps its number only when it replaces one; otherwise it gets a new one.
            do {
                id = gNextThreadTimerId++;
            } while (!id || findTimer(*queue, nullptr, id));
        }
        queue->timers.push_back(Timer{hwnd, id, nullptr, 0, 0});
        timer = &queue->timers.back();
    }
    timer->proc = proc;
    timer->interval = clampInterval(elapse);
    timer->due = clockNowMs() + timer->interval;
    wakeWaiters(); // a thread waiting for its next timer has a new deadline
    return (hwnd && id == 0) ? 1 : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    auto lock = lockKernel();
    ThreadQueue* queue = timerQueue(hwnd);
    if (!queue) return FALSE;
    auto& timers = queue->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) return fail(ERROR_INVALID_PARAMETER);
    timers.erase(it);
    return TRUE;
}
