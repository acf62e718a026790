// Sent messages. Within a thread a send is a call; across threads the message waits in the
// receiver's queue until that thread looks at it (GetMessage, PeekMessage or a send of its own),
// and the sender keeps running what others send to it meanwhile, so two threads sending to each
// other never deadlock.
#include "message_queue.h"

#include "clock.h"
#include "remote_window.h"
#include "window_directory.h"
#include "window_record.h"

namespace platform {
namespace {

// Windows calls a thread hung when it has not looked at its queue for this long.
constexpr uint64_t kHungAfterMs = 5000;

enum class SendResult { Done, Failed, TimedOut };

bool isHung(const ThreadQueue& queue) { return clockNowMs() - queue.lastLookMs > kHungAfterMs; }

// Runs the message on this thread, marking it as not sent by another thread for InSendMessage.
LRESULT sendHere(KernelLock& lock, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ThreadQueue& self = currentQueue();
    self.running.push_back(nullptr);
    lock.unlock();
    LRESULT result = callWindowProcOf(hwnd, message, wParam, lParam);
    lock.lock();
    if (!self.running.empty()) self.running.pop_back();
    return result;
}

void withdraw(ThreadQueue& target, const SentPtr& sent) {
    for (auto it = target.incoming.begin(); it != target.incoming.end(); ++it) {
        if (*it == sent) {
            target.incoming.erase(it);
            return;
        }
    }
}

SendResult sendAcross(KernelLock& lock, ThreadQueue& target, const SentPtr& sent, UINT flags,
                      Deadline deadline) {
    target.incoming.push_back(sent);
    queueChanged(target);
    if (!waitForSent(lock, sent, !(flags & SMTO_BLOCK), deadline)) {
        withdraw(target, sent); // if the receiver has begun, its answer is simply dropped
        return SendResult::TimedOut;
    }
    return sent->failed ? SendResult::Failed : SendResult::Done;
}

// The shared path of SendMessage and SendMessageTimeout for one window.
SendResult sendTo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                  Deadline deadline, LRESULT* result) {
    auto lock = lockKernel();
    auto window = findWindow(hwnd);
    QueuePtr target = window ? queueOf(window->threadId) : nullptr;
    if (!target) return SendResult::Failed;
    if (window->threadId == GetCurrentThreadId()) {
        *result = sendHere(lock, hwnd, message, wParam, lParam);
        return SendResult::Done;
    }
    if ((flags & SMTO_ABORTIFHUNG) && isHung(*target)) return SendResult::TimedOut;
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    SendResult outcome = sendAcross(lock, *target, sent, flags, deadline);
    if (outcome == SendResult::Done) *result = sent->result;
    return outcome;
}

void reportFailure(SendResult outcome) {
    if (outcome == SendResult::Failed) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    if (outcome == SendResult::TimedOut) SetLastError(ERROR_TIMEOUT);
}

} // namespace

bool waitForSent(KernelLock& lock, const SentPtr& sent, bool runOthers, Deadline deadline) {
    ThreadQueue& self = currentQueue();
    for (;;) {
        bool ready = waitUntil(lock, deadline, [&] {
            return sent->done || (runOthers && !self.incoming.empty());
        });
        if (sent->done) return true;
        if (!ready) return false;
        runIncomingSent(lock, self);
    }
}

bool callOnWindowThread(HWND hwnd, const std::function<LRESULT()>& call, LRESULT* result) {
    auto lock = lockKernel();
    auto window = findWindow(hwnd);
    QueuePtr target = window ? queueOf(window->threadId) : nullptr;
    if (!target) return false;
    if (window->threadId == GetCurrentThreadId()) {
        lock.unlock();
        *result = call();
        return true;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->call = call;
    if (sendAcross(lock, *target, sent, SMTO_NORMAL, kNoDeadline) != SendResult::Done) return false;
    *result = sent->result;
    return true;
}

} // namespace platform

using namespace platform;

LRESULT WINAPI SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT flags, UINT timeout, PDWORD_PTR result) {
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            auto lock = lockKernel();
            targets = broadcastTargets();
        }
        for (HWND target : targets)
            SendMessageTimeout(target, message, wParam, lParam, flags, timeout, nullptr);
        remoteBroadcast(BroadcastHow::Send, message, wParam, lParam, flags, deadlineAfter(timeout));
        if (result) *result = 0;
        return TRUE;
    }
    LRESULT answer = 0;
    if (isRemoteHandle(hwnd)) {
        if (remoteSendMessage(hwnd, message, wParam, lParam, flags, deadlineAfter(timeout),
                              &answer) != RemoteSend::Done)
            return 0;
        if (result) *result = static_cast<DWORD_PTR>(answer);
        return TRUE;
    }
    SendResult outcome =
        sendTo(hwnd, message, wParam, lParam, flags, deadlineAfter(timeout), &answer);
    if (outcome != SendResult::Done) {
        reportFailure(outcome);
        return 0;
    }
    if (result) *result = static_cast<DWORD_PTR>(answer);
    return TRUE;
}

LRESULT WINAPI SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        SendMessageTimeout(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, nullptr);
        return TRUE;
    }
    LRESULT answer = 0;
    if (isRemoteHandle(hwnd)) {
        remoteSendMessage(hwnd, message, wParam, lParam, SMTO_NORMAL, kNoDeadline, &answer);
        return answer;
    }
    SendResult outcome = sendTo(hwnd, message, wParam, lParam, SMTO_NORMAL, kNoDeadline, &answer);
    if (outcome != SendResult::Done) {
        reportFailure(outcome);
        return 0;
    }
    return answer;
}

BOOL WINAPI SendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            auto lock = lockKernel();
            targets = broadcastTargets();
        }
        for (HWND target : targets) SendNotifyMessage(target, message, wParam, lParam);
        remoteBroadcast(BroadcastHow::Notify, message, wParam, lParam, 0, kNoDeadline);
        return TRUE;
    }
    if (isRemoteHandle(hwnd)) return remoteSendNotifyMessage(hwnd, message, wParam, lParam);
    auto lock = lockKernel();
    auto window = findWindow(hwnd);
    QueuePtr target = window ? queueOf(window->threadId) : nullptr;
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (window->threadId == GetCurrentThreadId()) {
        sendHere(lock, hwnd, message, wParam, lParam);
        return TRUE;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->notify = true;
    target->incoming.push_back(sent);
    queueChanged(*target);
    return TRUE;
}

BOOL WINAPI InSendMessage(void) {
    auto lock = lockKernel();
    ThreadQueue& self = currentQueue();
    return !self.running.empty() && self.running.back() != nullptr;
}

BOOL WINAPI ReplyMessage(LRESULT result) {
    auto lock = lockKernel();
    ThreadQueue& self = currentQueue();
    if (self.running.empty() || !self.running.back()) return FALSE;
    SentPtr& sent = self.running.back();
    if (sent->done) return FALSE;
    sent->result = result;
    sent->done = true;
    wakeWaiters();
    return TRUE;
}
