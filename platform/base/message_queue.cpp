// Per-thread message queues: posted and sent messages, timers and the quit flag.
#include "message_queue.h"

#include "clock.h"
#include "window_record.h"

#include <unordered_map>

namespace platform {
namespace {

std::unordered_map<DWORD, QueuePtr>& queues() {
    static auto* map = new std::unordered_map<DWORD, QueuePtr>;
    return *map;
}

void releaseSenders(std::deque<SentPtr>& list) {
    for (auto& sent : list) {
        if (sent && !sent->done) {
            sent->failed = true;
            sent->done = true;
        }
    }
}

// Tears the queue down when its thread ends: senders stop waiting, windows and hooks go away.
void endQueue(ThreadQueue& queue) {
    {
        auto lock = lockKernel();
        queue.alive = false;
        queues().erase(queue.threadId);
        releaseSenders(queue.incoming);
        std::deque<SentPtr> running(queue.running.begin(), queue.running.end());
        releaseSenders(running);
        queue.incoming.clear();
        queue.running.clear();
        queue.posted.clear();
        queue.input.clear();
        queue.timers.clear();
        dropThreadHooks(queue.threadId);
        dropThreadWindows(queue.threadId);
    }
    wakeWaiters();
}

struct QueueOwner {
    QueuePtr queue;
    ~QueueOwner() {
        if (queue) endQueue(*queue);
    }
};

thread_local QueueOwner tQueue;

} // namespace

ThreadQueue& currentQueue() {
    if (!tQueue.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->threadId = GetCurrentThreadId();
        queue->lastLookMs = clockNowMs();
        queues()[queue->threadId] = queue;
        tQueue.queue = queue;
    }
    return *tQueue.queue;
}

void endCurrentQueue() {
    QueuePtr queue = std::move(tQueue.queue);
    if (queue) endQueue(*queue);
}

void registerThreadQueue() { (void)tQueue; }

QueuePtr queueOf(DWORD threadId) {
    if (tQueue.queue && tQueue.queue->threadId == threadId) return tQueue.queue;
    auto found = queues().find(threadId);
    return found == queues().end() ? nullptr : found->second;
}

void queueChanged(ThreadQueue& queue) {
    ++queue.changes;
    wakeWaiters();
}

namespace {

MSG stamped(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(clockNowMs());
    if (auto cursorPos = windowUiHooks().cursorPos) msg.pt = cursorPos();
    return msg;
}

} // namespace

bool postInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto lock = lockKernel();
    auto window = findWindow(hwnd);
    QueuePtr queue = window ? queueOf(window->threadId) : nullptr;
    if (!queue) return false;
    queue->input.push_back(stamped(hwnd, message, wParam, lParam));
    queueChanged(*queue);
    return true;
}

DWORD inputStatus(const ThreadQueue& queue) {
    DWORD status = 0;
    for (const MSG& m : queue.input) {
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) status |= QS_KEY;
        else if (m.message == WM_MOUSEMOVE) status |= QS_MOUSEMOVE;
        else status |= QS_MOUSEBUTTON;
    }
    return status;
}

void postToQueue(ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    queue.posted.push_back(stamped(hwnd, message, wParam, lParam));
    queueChanged(queue);
}

bool runIncomingSent(KernelLock& lock, ThreadQueue& queue) {
    bool ran = false;
    while (!queue.incoming.empty()) {
        SentPtr sent = queue.incoming.front();
        queue.incoming.pop_front();
        sent->taken = true;
        queue.running.push_back(sent);
        lock.unlock();
        LRESULT result = sent->call ? sent->call()
                                    : callWindowProcOf(sent->hwnd, sent->message, sent->wParam,
                                                       sent->lParam);
        lock.lock();
        if (!queue.running.empty()) queue.running.pop_back();
        if (!sent->done) {
            sent->result = result;
            sent->done = true;
        }
        wakeWaiters();
        ran = true;
    }
    return ran;
}

bool matchesWindowFilter(HWND filter, HWND hwnd) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return hwnd == nullptr;
    for (HWND walk = hwnd; walk && walk != HWND_MESSAGE;) {
        if (walk == filter) return true;
        auto window = findWindow(walk);
        if (!window || !(window->style & WS_CHILD)) return false;
        walk = window->parent;
    }
    return false;
}

bool matchesRange(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

} // namespace platform
