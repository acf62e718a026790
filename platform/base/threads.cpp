// Threads: POSIX threads behind thread handles. A thread object is signaled once its thread has
// finished, with its exit code kept for GetExitCodeThread. TerminateThread cancels the thread at
// its next blocking call (every wait of the layer is one), unwinding its stack so that locks are
// released and owned mutexes become abandoned.
#include "kernel_object.h"
#include "last_error.h"
#include "message_queue.h"
#include "mutex.h"
#include "wait.h"

#include <winbase.h>

#include <climits>
#include <pthread.h>

namespace platform {
namespace {

class ThreadObject : public KernelObject {
public:
    ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID param, bool suspended)
        : start(start), param(param), suspended(suspended) {}

    bool signaled(DWORD) override { return finished; }

    LPTHREAD_START_ROUTINE start;
    LPVOID param;
    // The rest is guarded by the kernel lock.
    bool suspended;
    bool started = false;
    bool finished = false;
    bool terminated = false;
    DWORD id = 0;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    pthread_t thread{};
};

// The calling thread's exit code once ExitThread names one.
thread_local bool tExitCalled = false;
thread_local DWORD tExitCode = 0;
// Priority of threads the layer did not start, reached only through GetCurrentThread().
thread_local int tOwnPriority = THREAD_PRIORITY_NORMAL;
thread_local ThreadObject* tSelf = nullptr;

// Everything the thread holds of the layer goes before it counts as finished: whoever waited for
// it may free what it used, or end the process, as soon as it is.
void finish(ThreadObject& self, DWORD returned) {
    abandonMutexesOfThisThread();
    endCurrentQueue();
    {
        auto lock = lockKernel();
        if (!self.terminated) self.exitCode = tExitCalled ? tExitCode : returned;
        self.finished = true;
    }
    wakeWaiters();
}

// Runs finish() however the thread ends: by returning, by ExitThread, or by cancellation.
struct Finisher {
    std::shared_ptr<ThreadObject> self;
    DWORD returned = 0;
    ~Finisher() { finish(*self, returned); }
};

void* threadMain(void* arg) {
    auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(arg);
    Finisher finisher{std::move(*holder)};
    delete holder;
    ThreadObject& self = *finisher.self;
    tSelf = &self;
    {
        auto lock = lockKernel();
        self.id = GetCurrentThreadId();
        self.started = true;
        wakeWaiters();
        waitUntil(lock, kNoDeadline, [&] { return !self.suspended || self.terminated; });
        if (self.terminated) return nullptr;
    }
    finisher.returned = self.start(self.param);
    return nullptr;
}

std::shared_ptr<ThreadObject> threadOf(HANDLE handle) {
    auto thread = lookupHandleAs<ThreadObject>(handle);
    if (!thread) setLastError(ERROR_INVALID_HANDLE);
    return thread;
}

} // namespace
} // namespace platform

using platform::ThreadObject;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES /*attributes*/, SIZE_T stackSize,
                           LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                           LPDWORD threadId) {
    if (!start) {
        platform::setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto self = std::make_shared<ThreadObject>(start, param, (flags & CREATE_SUSPENDED) != 0);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize >= static_cast<SIZE_T>(PTHREAD_STACK_MIN))
        pthread_attr_setstacksize(&attr, stackSize);
    auto* holder = new std::shared_ptr<ThreadObject>(self);
    pthread_t thread;
    int err = pthread_create(&thread, &attr, platform::threadMain, holder);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete holder;
        platform::setLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        // The id is the new thread's own, which only it can read: wait for it to start.
        auto lock = platform::lockKernel();
        self->thread = thread;
        platform::waitUntil(lock, platform::kNoDeadline, [&] { return self->started; });
        if (threadId) *threadId = self->id;
    }
    return platform::insertHandle(self);
}

DWORD WINAPI ResumeThread(HANDLE handle) {
    auto thread = platform::threadOf(handle);
    if (!thread) return static_cast<DWORD>(-1);
    DWORD previous;
    {
        auto lock = platform::lockKernel();
        previous = thread->suspended ? 1 : 0;
        thread->suspended = false;
    }
    platform::wakeWaiters();
    return previous;
}

void WINAPI ExitThread(DWORD exitCode) {
    platform::tExitCalled = true;
    platform::tExitCode = exitCode;
    pthread_exit(nullptr);
}

BOOL WINAPI GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    if (!exitCode) return platform::fail(ERROR_INVALID_PARAMETER);
    if (handle == GetCurrentThread()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto thread = platform::threadOf(handle);
    if (!thread) return FALSE;
    auto lock = platform::lockKernel();
    *exitCode = thread->exitCode;
    return TRUE;
}

BOOL WINAPI TerminateThread(HANDLE handle, DWORD exitCode) {
    auto thread = platform::threadOf(handle);
    if (!thread) return FALSE;
    {
        auto lock = platform::lockKernel();
        if (thread->finished || thread->terminated) return TRUE;
        thread->terminated = true;
        thread->exitCode = exitCode;
        // The thread cannot have finished while we hold the lock, so its id is still valid.
        pthread_cancel(thread->thread);
    }
    // A suspended thread wakes to see that it was terminated.
    platform::wakeWaiters();
    return TRUE;
}

BOOL WINAPI SetThreadPriority(HANDLE handle, int priority) {
    bool known = priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
                 (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
    if (!known) return platform::fail(ERROR_INVALID_PARAMETER);
    // Ordinary users may not raise priorities on Linux, so the value is kept, not applied.
    if (handle == GetCurrentThread()) {
        if (platform::tSelf) {
            auto lock = platform::lockKernel();
            platform::tSelf->priority = priority;
        }
        platform::tOwnPriority = priority;
        return TRUE;
    }
    auto thread = platform::threadOf(handle);
    if (!thread) return FALSE;
    auto lock = platform::lockKernel();
    thread->priority = priority;
    return TRUE;
}

int WINAPI GetThreadPriority(HANDLE handle) {
    if (handle == GetCurrentThread()) {
        if (!platform::tSelf) return platform::tOwnPriority;
        auto lock = platform::lockKernel();
        return platform::tSelf->priority;
    }
    auto thread = platform::threadOf(handle);
    if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
    auto lock = platform::lockKernel();
    return thread->priority;
}
