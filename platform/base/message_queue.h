// Per-thread message queues: posted messages, messages sent from other threads, timers and the quit
// request. A thread gets its queue the first time it calls a queue or window function and loses it
// when it ends; senders waiting on it are then released with a failure.
//
// All state is guarded by the kernel lock; whoever changes it calls wakeWaiters().
#pragma once

#include "wait.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

struct ThreadQueue;

// A message sent to a window of another thread, waiting there to be run.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool notify = false;   // SendNotifyMessage: nobody waits for the result
    bool taken = false;    // the receiver has begun to run it
    bool done = false;     // result is final (replied, finished or failed)
    bool failed = false;   // the receiver ended before answering
    LRESULT result = 0;
    // Set instead of a message: work that must run on the window's thread (callOnWindowThread).
    std::function<LRESULT()> call;
};
using SentPtr = std::shared_ptr<SentMessage>;

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    uint64_t interval = 0;
    uint64_t due = 0; // on the layer clock
};

struct ThreadQueue {
    DWORD threadId = 0;
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<MSG> input;              // mouse and keyboard messages: taken after the posted ones
    std::deque<SentPtr> incoming;       // sent here by other threads, oldest first
    std::vector<SentPtr> running;       // being run by this thread, innermost last
    std::vector<Timer> timers;
    bool quitPending = false;
    int quitCode = 0;
    uint64_t changes = 0;     // counts arrivals, so WaitMessage can tell new from seen
    uint64_t seenChanges = 0; // value of `changes` when the thread last looked at its queue
    uint64_t lastLookMs = 0;  // when the thread last looked at its queue (hang detection)
    DWORD lastMessageTime = 0;
    POINT lastMessagePos{};
};
using QueuePtr = std::shared_ptr<ThreadQueue>;

// The calling thread's queue, created on first use. Call with the kernel lock held.
ThreadQueue& currentQueue();
// Ends the calling thread's queue now, as its end would (senders released, its windows and hooks
// gone), so that a thread can be done with it before it reports itself finished. Without the
// kernel lock.
void endCurrentQueue();
// Registers the calling thread's queue holder, empty until currentQueue() (see kernelMutex()).
void registerThreadQueue();
// Another thread's queue, or null when it has none (or has ended). Kernel lock held.
QueuePtr queueOf(DWORD threadId);

// Records an arrival in `queue` and wakes its thread. Kernel lock held.
void queueChanged(ThreadQueue& queue);

// Appends a posted message. Kernel lock held.
void postToQueue(ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Appends an input message (what the UI half makes of mouse and keyboard events) for a window, to
// the queue of the window's thread. Takes the kernel lock; false when the window is gone.
bool postInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The QS_ bits of the input messages a queue holds. Kernel lock held.
DWORD inputStatus(const ThreadQueue& queue);

// Runs every message other threads have sent to the calling thread. Called with the kernel lock
// held; releases it while window procedures run. Returns true if any ran.
bool runIncomingSent(KernelLock& lock, ThreadQueue& queue);

// Runs `call` on the thread that owns `hwnd`, the way a sent message runs there, and waits for it
// (running what others send to the calling thread meanwhile). Without the kernel lock. False when
// the window is gone or its thread ended first.
bool callOnWindowThread(HWND hwnd, const std::function<LRESULT()>& call, LRESULT* result);

// Waits, with the kernel lock held, until `sent` is done or the deadline passes, running the
// messages other threads send to the calling thread meanwhile (unless `runOthers` is false), so
// that a receiver that sends back does not deadlock. False on time-out.
bool waitForSent(KernelLock& lock, const SentPtr& sent, bool runOthers, Deadline deadline);

// Whether `hwnd` passes a message filter: null takes all, (HWND)-1 only thread messages, a window
// takes itself and its descendants. Kernel lock held.
bool matchesWindowFilter(HWND filter, HWND hwnd);
bool matchesRange(UINT message, UINT first, UINT last);

// Timer queries used by the message fetch. Kernel lock held.
// The earliest timer that is due and passes the filter, or null.
Timer* dueTimer(ThreadQueue& queue, HWND filter, UINT first, UINT last, uint64_t now);
// When the next timer passing the filter falls due, or kNoDeadline.
Deadline nextTimerDue(const ThreadQueue& queue, HWND filter, UINT first, UINT last);
// Drops the timers of a window that is going away. Kernel lock held.
void killWindowTimers(HWND hwnd);

// Calls the WH_GETMESSAGE hooks that apply to the calling thread; without the kernel lock.
void callGetMessageHooks(bool removed, MSG* msg);
// Forgets the hooks a thread installed. Kernel lock held.
void dropThreadHooks(DWORD threadId);

} // namespace platform
