// Waiting on kernel objects for WaitForSingleObject and WaitForMultipleObjects.
#include "object_wait.h"

#include "clock.h"
#include "kernel_object.h"
#include "last_error.h"
#include "wait.h"

#include <winbase.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

// How often a wait re-checks objects that another process may change.
constexpr uint32_t kPollMs = 5;

using Objects = std::vector<std::shared_ptr<KernelObject>>;

// Stops at the first unknown handle, so one bad handle fails the whole wait.
bool lookupAll(DWORD count, const HANDLE* handles, Objects* objects) {
    for (DWORD i = 0; i < count; ++i) {
        auto object = lookupHandle(handles[i]);
        if (!object) return false;
        objects->push_back(std::move(object));
    }
    return true;
}

// The index of the object that satisfies the wait now, `count` for every object (wait-all), or -1.
long readyIndex(const Objects& objects, bool all, DWORD tid) {
    // Wait-any returns the lowest signaled index; wait-all stops at the first object not ready.
    // With 3 objects all signaled, wait-all returns 3.
    for (size_t i = 0; i < objects.size(); ++i) {
        bool ready = objects[i]->signaled(tid);
        if (!all && ready) return static_cast<long>(i);
        if (all && !ready) return -1;
    }
    return all ? static_cast<long>(objects.size()) : -1;
}

// An index below size means wait-any: an abandoned mutex at index 2 gives WAIT_ABANDONED_0 + 2.
// Wait-all reports the lowest abandoned index.
DWORD take(const Objects& objects, long index, DWORD tid) {
    if (index < static_cast<long>(objects.size()))
        return (objects[index]->acquire(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + index;
    // Wait-all: every object changes state at once; an abandoned mutex among them is reported.
    long abandoned = -1;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i]->acquire(tid) && abandoned < 0) abandoned = static_cast<long>(i);
    return abandoned >= 0 ? WAIT_ABANDONED_0 + abandoned : WAIT_OBJECT_0;
}

bool anyChangesElsewhere(const Objects& objects) {
    for (const auto& object : objects)
        if (object->changesElsewhere()) return true;
    return false;
}

} // namespace

DWORD waitForObjects(DWORD count, const HANDLE* handles, bool all, DWORD ms,
                     const std::function<bool()>& extra) {
    // A wait on no handles is allowed only when extra supplies the condition.
    if ((count == 0 && !extra) || count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    Objects objects;
    if (!lookupAll(count, handles, &objects)) {
        setLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const DWORD tid = GetCurrentThreadId();
    const bool poll = anyChangesElsewhere(objects);
    const Deadline deadline = deadlineAfter(ms);

    auto lock = lockKernel();
    // Waiter counts rise under the lock and fall again below, on every exit from the loop.
    for (auto& object : objects)
        ++object->waiters;
    long index = -1;
    bool extraReady = false;
    // Objects are checked before extra, so when both are ready an object wins; index and
    // extraReady carry the outcome out.
    auto ready = [&] {
        index = count ? readyIndex(objects, all, tid) : -1;
        extraReady = index < 0 && extra && extra();
        return index >= 0 || extraReady;
    };
    bool done = false;
    for (;;) {
        if (!poll) {
            done = waitUntil(lock, deadline, ready);
            break;
        }
        // Objects changed by another process wake no one here, so the check is repeated every
        // kPollMs until the deadline; kNoDeadline polls forever.
        if ((done = ready())) break;
        if (deadline != kNoDeadline && clockNowMs() >= deadline) break;
        waitBriefly(lock, kPollMs);
    }
    DWORD result = WAIT_TIMEOUT;
    // When extra ended the wait, the result is WAIT_OBJECT_0 + count, e.g. WAIT_OBJECT_0 + 2 for
    // two handles.
    if (done) result = extraReady ? WAIT_OBJECT_0 + count : take(objects, index, tid);
    for (auto& object : objects) {
        --object->waiters;
        // Runs after take, so a mutex whose process lock signaled() took without being acquired
        // gives it back.
        object->waitEnded();
    }
    lock.unlock();
    if (done) wakeWaiters(); // taking an object changes what other waiters see
    return result;
}

} // namespace platform

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD ms) {
    return platform::waitForObjects(1, &handle, false, ms);
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
    return platform::waitForObjects(count, handles, waitAll != FALSE, ms);
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    // Closing a pseudo handle is allowed and does nothing.
    if (handle == GetCurrentProcess() || handle == GetCurrentThread()) return TRUE;
    if (!platform::removeHandle(handle)) return platform::fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

// Duplicates only within the current process; the new handle refers to the same object, and the
// source is closed afterwards when asked.
BOOL WINAPI DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                            LPHANDLE target, DWORD /*access*/, BOOL /*inherit*/, DWORD options) {
    if (sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess() || !target)
        return platform::fail(ERROR_INVALID_PARAMETER);
    auto object = platform::lookupHandle(source);
    if (!object) return platform::fail(ERROR_INVALID_HANDLE);
    *target = platform::insertHandle(std::move(object));
    if (options & DUPLICATE_CLOSE_SOURCE) platform::removeHandle(source);
    return TRUE;
}
