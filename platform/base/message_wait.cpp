// MsgWaitForMultipleObjects: a wait on kernel objects that also ends when the calling thread gets
// input of the kinds asked for.
#include "clock.h"
#include "message_queue.h"
#include "object_wait.h"
#include "window_record.h"

#include <algorithm>

namespace platform {
namespace {

// Whether input of `mask` has come that the thread has not yet looked at. Kernel lock held.
bool inputArrived(ThreadQueue& queue, DWORD mask) {
    if ((mask & QS_SENDMESSAGE) && !queue.incoming.empty()) return true;
    if ((mask & QS_POSTMESSAGE) && queue.changes != queue.seenChanges &&
        (!queue.posted.empty() || queue.quitPending))
        return true;
    if ((mask & QS_TIMER) && dueTimer(queue, nullptr, 0, 0, clockNowMs())) return true;
    if ((mask & inputStatus(queue)) && queue.changes != queue.seenChanges) return true;
    MSG scratch;
    auto generate = windowUiHooks().generateMessage;
    return (mask & (QS_INPUT | QS_PAINT | QS_HOTKEY)) && generate &&
           generate(queue.threadId, nullptr, 0, 0, false, &scratch);
}

} // namespace
} // namespace platform

using namespace platform;

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask) {
    ThreadQueue* queue;
    {
        auto lock = lockKernel();
        queue = &currentQueue(); // lives as long as this thread
    }
    auto arrived = [queue, wakeMask] { return inputArrived(*queue, wakeMask); };
    const Deadline end = deadlineAfter(milliseconds);
    // The object wait knows nothing of timers: wait in slices that end when the next one is due.
    for (;;) {
        Deadline next;
        {
            auto lock = lockKernel();
            next = (wakeMask & QS_TIMER) ? nextTimerDue(*queue, nullptr, 0, 0) : kNoDeadline;
        }
        Deadline until = std::min(end, next);
        uint64_t now = clockNowMs();
        DWORD slice = until == kNoDeadline ? INFINITE
                                            : static_cast<DWORD>(until > now ? until - now : 0);
        DWORD result = waitForObjects(count, handles, waitAll != FALSE, slice, arrived);
        if (result != WAIT_TIMEOUT) return result;
        if (end != kNoDeadline && clockNowMs() >= end) return WAIT_TIMEOUT;
        // A timer fell due: the next slice sees it as input at once.
    }
}
