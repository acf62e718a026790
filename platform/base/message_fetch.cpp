// Taking messages off the calling thread's queue: GetMessage, PeekMessage, WaitMessage and the
// order Windows gives them (sent messages first, then posted, input, the quit request, messages the
// UI half makes, and timers last).
#include "message_queue.h"

#include "clock.h"
#include "remote_window.h"
#include "window_directory.h"
#include "window_record.h"

namespace platform {
namespace {

// The window and message range the caller passed. matchesWindowFilter and matchesRange decide what
// they admit.
struct Filter {
    HWND hwnd;
    UINT first;
    UINT last;
};

// Scans from the oldest message and takes the first that matches. Non-matching messages stay where
// they are. With `remove` false it only copies, which lets peeks and hasMessage look without
// consuming.
bool takeFrom(std::deque<MSG>& messages, const Filter& f, bool remove, MSG* out) {
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        if (!matchesWindowFilter(f.hwnd, it->hwnd) || !matchesRange(it->message, f.first, f.last))
            continue;
        *out = *it;
        // Erasing invalidates `it`, which is harmless only because the function returns at once.
        if (remove) messages.erase(it);
        return true;
    }
    return false;
}

bool takePosted(ThreadQueue& queue, const Filter& f, bool remove, MSG* out) {
    return takeFrom(queue.posted, f, remove, out);
}

bool takeInput(ThreadQueue& queue, const Filter& f, bool remove, MSG* out) {
    return takeFrom(queue.input, f, remove, out);
}

// The quit request ignores every filter, and comes only once the posted messages are gone.
bool takeQuit(ThreadQueue& queue, bool remove, MSG* out) {
    if (!queue.quitPending) return false;
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = static_cast<WPARAM>(queue.quitCode);
    // A quit request stores no time of its own, so it is stamped with the time it is taken.
    out->time = static_cast<DWORD>(clockNowMs());
    // Only a removing take clears the flag, so a peek leaves the quit request for the next
    // GetMessage.
    if (remove) queue.quitPending = false;
    return true;
}

bool takeGenerated(ThreadQueue& queue, const Filter& f, bool remove, MSG* out) {
    // With no hook installed nothing is generated, and this source is simply skipped.
    auto generate = windowUiHooks().generateMessage;
    return generate && generate(queue.threadId, f.hwnd, f.first, f.last, remove, out);
}

bool takeTimer(ThreadQueue& queue, const Filter& f, bool remove, MSG* out) {
    uint64_t now = clockNowMs();
    Timer* timer = dueTimer(queue, f.hwnd, f.first, f.last, now);
    if (!timer) return false;
    *out = MSG{};
    out->hwnd = timer->hwnd;
    out->message = WM_TIMER;
    out->wParam = timer->id;
    // The procedure travels in lParam. DispatchMessage calls it only after matching it against a
    // live timer.
    out->lParam = reinterpret_cast<LPARAM>(timer->proc);
    out->time = static_cast<DWORD>(now);
    // The next due time counts from now, not from the old due time. A 100 ms timer due at 1000 but
    // taken at 1250 next falls due at 1350, so missed ticks become one message.
    if (remove) timer->due = now + timer->interval;
    return true;
}

// The || chain sets the priority: posted, input, quit, generated, then timers. A later source is
// asked only when every earlier one has nothing matching.
bool take(ThreadQueue& queue, const Filter& f, bool remove, MSG* out) {
    return takePosted(queue, f, remove, out) || takeInput(queue, f, remove, out) ||
           takeQuit(queue, remove, out) || takeGenerated(queue, f, remove, out) ||
           takeTimer(queue, f, remove, out);
}

bool hasMessage(ThreadQueue& queue, const Filter& f) {
    MSG scratch;
    // Looks at every source without removing anything, for use as a wait condition.
    return take(queue, f, false, &scratch);
}

// One look at the queue: runs sent messages, then takes a message if one passes the filter.
bool peekOnce(KernelLock& lock, const Filter& f, bool remove, MSG* out) {
    ThreadQueue& queue = currentQueue();
    // Sent messages run on every look, even when no message is then taken.
    runIncomingSent(lock, queue);
    queue.lastLookMs = clockNowMs();
    // Records the change count, so WaitMessage and GetQueueStatus treat only later changes as new.
    queue.seenChanges = queue.changes;
    if (!take(queue, f, remove, out)) return false;
    // Only a message actually taken updates what GetMessageTime and GetMessagePos report.
    queue.lastMessageTime = out->time;
    queue.lastMessagePos = out->pt;
    return true;
}

// Waits until something for this filter may be there: a sent message, a matching message, or the
// next timer's time (which a new timer can bring forward).
void waitForMessage(KernelLock& lock, const Filter& f) {
    ThreadQueue& queue = currentQueue();
    // Also ends the wait when a timer added meanwhile falls due before the deadline worked out
    // here. The caller's loop then looks again and works out a new deadline.
    Deadline deadline = nextTimerDue(queue, f.hwnd, f.first, f.last);
    waitUntil(lock, deadline, [&] {
        return !queue.incoming.empty() || hasMessage(queue, f) ||
               nextTimerDue(queue, f.hwnd, f.first, f.last) < deadline;
    });
}

void processUiEvents() {
    if (auto process = windowUiHooks().processEvents) process();
}

// The UI half's say on a message just taken off the queue: false when it swallowed it.
bool keepTaken(MSG* msg) {
    auto taken = windowUiHooks().messageTaken;
    return !taken || taken(msg);
}

bool validFilterWindow(HWND hwnd) {
    // A null filter window or -1 needs no lookup. Any other value must name an existing window, or
    // GetMessage fails with -1.
    if (!hwnd || hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return true;
    auto lock = lockKernel();
    return findWindow(hwnd) != nullptr;
}

} // namespace
} // namespace platform

using namespace platform;

BOOL WINAPI GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!validFilterWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Filter filter{hwnd, filterMin, filterMax};
    processUiEvents();
    // The lock lives only for one pass of the body, so keepTaken runs unlocked. When the UI half
    // swallows a message, the next pass takes a fresh lock and looks again.
    do {
        auto lock = lockKernel();
        while (!peekOnce(lock, filter, true, msg)) waitForMessage(lock, filter);
    } while (!keepTaken(msg));
    callGetMessageHooks(true, msg);
    // WM_QUIT gives 0 and any other message 1; -1 comes only from the argument checks above.
    return msg->message != WM_QUIT;
}

BOOL WINAPI PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool remove = (removeFlags & PM_REMOVE) != 0;
    processUiEvents();
    do {
        auto lock = lockKernel();
        if (!peekOnce(lock, Filter{hwnd, filterMin, filterMax}, remove, msg)) return FALSE;
    } while (remove && !keepTaken(msg));
    callGetMessageHooks(remove, msg);
    return TRUE;
}

BOOL WINAPI WaitMessage(void) {
    auto lock = lockKernel();
    ThreadQueue& queue = currentQueue();
    const Filter all{nullptr, 0, 0};
    // A change counter newer than the last look counts as arrival, so posted or input messages an
    // earlier PeekMessage already saw do not end the wait.
    auto arrived = [&] {
        MSG scratch;
        return !queue.incoming.empty() || queue.changes != queue.seenChanges ||
               queue.quitPending || takeGenerated(queue, all, false, &scratch) ||
               takeTimer(queue, all, false, &scratch);
    };
    // Messages already seen by an earlier look do not end the wait; new ones and sent ones do.
    while (!arrived()) {
        Deadline deadline = nextTimerDue(queue, nullptr, 0, 0);
        waitUntil(lock, deadline, [&] {
            return arrived() || nextTimerDue(queue, nullptr, 0, 0) < deadline;
        });
    }
    // Sent messages that ended the wait run before WaitMessage returns.
    runIncomingSent(lock, queue);
    return TRUE;
}

LRESULT WINAPI DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // Only timers that carry a procedure take this path. Any other WM_TIMER goes to the window's
    // procedure like any message.
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure that a live timer names is called: lParam may come from anywhere.
        TIMERPROC proc = nullptr;
        {
            auto lock = lockKernel();
            ThreadQueue& queue = currentQueue();
            for (auto& timer : queue.timers) {
                if (timer.hwnd == msg->hwnd && timer.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(timer.proc) == msg->lParam)
                    proc = timer.proc;
            }
        }
        if (proc) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(clockNowMs()));
            return 0;
        }
    }
    // A thread message with no window and no matching timer procedure is dropped with result 0.
    if (!msg->hwnd) return 0;
    {
        auto lock = lockKernel();
        auto window = findWindow(msg->hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A window is dispatched only on its own thread; another thread's window fails with
        // ERROR_WINDOW_OF_OTHER_THREAD.
        if (window->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
    }
    // The window procedure runs after the block holding the kernel lock has closed.
    return callWindowProcOf(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    auto translate = windowUiHooks().translateMessage;
    return translate ? translate(msg) : FALSE;
}

BOOL WINAPI PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    auto lock = lockKernel();
    // Touches the calling thread's own queue before queueOf looks it up, so a thread posting to
    // itself finds its queue.
    if (threadId == GetCurrentThreadId()) currentQueue();
    QueuePtr queue = queueOf(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    postToQueue(*queue, nullptr, message, wParam, lParam);
    return TRUE;
}

BOOL WINAPI PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window turns the post into a thread message to the caller.
    if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
    if (isRemoteHandle(hwnd)) return remotePostMessage(hwnd, message, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        {
            auto lock = lockKernel();
            for (HWND target : broadcastTargets()) {
                auto window = findWindow(target);
                if (auto queue = queueOf(window->threadId))
                    postToQueue(*queue, target, message, wParam, lParam);
            }
        }
        // Local windows are posted to under the lock. The broadcast to other processes happens
        // after that lock is released.
        remoteBroadcast(BroadcastHow::Post, message, wParam, lParam, 0, kNoDeadline);
        return TRUE;
    }
    auto lock = lockKernel();
    auto window = findWindow(hwnd);
    QueuePtr queue = window ? queueOf(window->threadId) : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    postToQueue(*queue, hwnd, message, wParam, lParam);
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    auto lock = lockKernel();
    ThreadQueue& queue = currentQueue();
    queue.quitPending = true;
    // Calling it again only replaces the exit code; one flag means at most one WM_QUIT is pending.
    queue.quitCode = exitCode;
    queueChanged(queue);
}

DWORD WINAPI GetQueueStatus(UINT flags) {
    auto lock = lockKernel();
    ThreadQueue& queue = currentQueue();
    const Filter all{nullptr, 0, 0};
    MSG scratch;
    DWORD now = 0;
    // A pending quit counts as a posted message.
    if (!queue.posted.empty() || queue.quitPending) now |= QS_POSTMESSAGE;
    if (!queue.incoming.empty()) now |= QS_SENDMESSAGE;
    now |= inputStatus(queue);
    if (takeTimer(queue, all, false, &scratch)) now |= QS_TIMER;
    if (takeGenerated(queue, all, false, &scratch)) now |= QS_PAINT;
    // The low word reports only what changed since the last look, the high word all that is there
    // now. With a posted message waiting and the queue unchanged since the last look, the result
    // is MAKELONG(0, QS_POSTMESSAGE & flags).
    DWORD fresh = queue.changes != queue.seenChanges ? now : 0;
    return MAKELONG(fresh & flags, now & flags);
}

LONG WINAPI GetMessageTime(void) {
    auto lock = lockKernel();
    // Both values come from the last message that peekOnce actually took.
    return static_cast<LONG>(currentQueue().lastMessageTime);
}

DWORD WINAPI GetMessagePos(void) {
    auto lock = lockKernel();
    POINT pt = currentQueue().lastMessagePos;
    // MAKELONG keeps only 16 bits of each coordinate.
    return MAKELONG(pt.x, pt.y);
}
