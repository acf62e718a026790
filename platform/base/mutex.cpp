// Mutex objects: recursive, owned by a thread, abandoned with their owner.
#include "mutex.h"

#include "kernel_object.h"
#include "last_error.h"
#include "process_lock.h"
#include "wait.h"

#include <winbase.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace platform {
namespace {

// A thread-owned, recursive mutex: owner_ holds the owning thread id (0 when free) and count_ the
// recursion depth. When a process lock is attached, the mutex is also owned across processes by
// holding that lock file, and all fields are read and changed under the kernel lock.
class MutexObject : public KernelObject, public std::enable_shared_from_this<MutexObject> {
public:
    explicit MutexObject(std::unique_ptr<ProcessLock> processLock = nullptr)
        : processLock_(std::move(processLock)) {}

    // Signaled for the thread that already owns it, so recursion never blocks. A free mutex is
    // signaled at once when unnamed; when named, tryLock takes the cross-process lock as a side
    // effect, which waitEnded gives back if acquire does not follow.
    bool signaled(DWORD tid) override {
        if (owner_) return owner_ == tid;
        return !processLock_ || processLock_->tryLock();
    }

    bool acquire(DWORD tid) override;

    void waitEnded() override {
        // A wait-any may have taken the process lock while choosing another object.
        if (!owner_ && processLock_) processLock_->unlock();
    }

    // True only for named mutexes, whose release in another process wakes nobody here, so waits on
    // them must poll.
    bool changesElsewhere() const override { return processLock_ != nullptr; }

    bool release(DWORD tid);
    void abandon(DWORD tid);

private:
    std::unique_ptr<ProcessLock> processLock_;
    DWORD owner_ = 0;
    DWORD count_ = 0;
    bool abandoned_ = false;
};

// What the calling thread owns, so its end can abandon it. Guarded by the kernel lock.
struct OwnedMutexes {
    std::vector<std::weak_ptr<MutexObject>> mutexes;
    ~OwnedMutexes() { abandonMutexesOfThisThread(); }
};
thread_local OwnedMutexes tOwned;

// Named mutexes of this process, by exact name (names are case-sensitive). Kernel lock.
std::map<std::string, std::weak_ptr<MutexObject>>& namedMutexes() {
    static auto* names = new std::map<std::string, std::weak_ptr<MutexObject>>;
    return *names;
}

// Expects signaled(tid) to have been true. It returns true when the previous owner ended without
// releasing, which a wait reports as WAIT_ABANDONED_0 + i. A new owner records the mutex in its
// thread's list so that the thread's end can abandon it.
bool MutexObject::acquire(DWORD tid) {
    if (owner_ == tid) {
        ++count_;
        return false;
    }
    owner_ = tid;
    count_ = 1;
    tOwned.mutexes.push_back(weak_from_this());
    // Abandonment comes from a thread of this process (abandoned_) or from the marker another
    // process left in the lock file; both are cleared so only the first new owner is told.
    bool abandoned = abandoned_ || (processLock_ && processLock_->takeAbandoned());
    abandoned_ = false;
    return abandoned;
}

// Returns false for a caller that does not own it (ERROR_NOT_OWNER). After two acquires, the first
// release drops count_ from 2 to 1 and keeps ownership, and the second frees it.
bool MutexObject::release(DWORD tid) {
    if (owner_ != tid) return false;
    if (--count_ > 0) return true;
    owner_ = 0;
    auto& owned = tOwned.mutexes;
    // Drops this mutex from the thread's list, pruning entries whose mutex is already gone.
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [this](const auto& weak) {
                                   auto strong = weak.lock();
                                   return !strong || strong.get() == this;
                               }),
                owned.end());
    if (processLock_) processLock_->unlock();
    return true;
}

// Runs only for the ending owner thread. It sets abandoned_ for the next local owner, and
// unlock(false) leaves the held marker so an owner in another process sees the abandonment too.
void MutexObject::abandon(DWORD tid) {
    if (owner_ != tid) return;
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
    if (processLock_) processLock_->unlock(false);
}

// Creates or opens a named mutex under the kernel lock; sets `existed`.
std::shared_ptr<MutexObject> namedMutex(const std::string& name, bool create, bool* existed) {
    auto& names = namedMutexes();
    auto it = names.find(name);
    if (it != names.end()) {
        if (auto live = it->second.lock()) {
            *existed = true;
            return live;
        }
    }
    // Opening without creating needs the name to be open in some process; otherwise
    // ERROR_FILE_NOT_FOUND.
    if (!create && !ProcessLock::exists(name)) {
        setLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto processLock = ProcessLock::open(name, existed);
    if (!processLock) return nullptr;
    auto mutex = std::make_shared<MutexObject>(std::move(processLock));
    names[name] = mutex;
    return mutex;
}

} // namespace

// The swap empties the thread's list under the kernel lock, and waiters are woken only after the
// lock is released.
void abandonMutexesOfThisThread() {
    const DWORD tid = GetCurrentThreadId();
    std::vector<std::weak_ptr<MutexObject>> owned;
    {
        auto lock = lockKernel();
        owned.swap(tOwned.mutexes);
        for (auto& weak : owned)
            if (auto mutex = weak.lock()) mutex->abandon(tid);
    }
    if (!owned.empty()) wakeWaiters();
}

// Using tOwned constructs it in the calling thread, so its destructor abandons the thread's
// mutexes when the thread ends.
void registerOwnedMutexes() { (void)tOwned; }

} // namespace platform

using platform::MutexObject;

HANDLE WINAPI CreateMutex(LPSECURITY_ATTRIBUTES /*attributes*/, BOOL initialOwner, LPCSTR name) {
    std::shared_ptr<MutexObject> mutex;
    bool existed = false;
    {
        auto lock = platform::lockKernel();
        if (name && *name) {
            mutex = platform::namedMutex(name, true, &existed);
            if (!mutex) return nullptr;
        } else {
            mutex = std::make_shared<MutexObject>();
        }
        // An existing mutex is opened as it is: the request for ownership is ignored.
        if (initialOwner && !existed && mutex->signaled(GetCurrentThreadId()))
            mutex->acquire(GetCurrentThreadId());
    }
    // The handle is inserted after the kernel lock is released.
    HANDLE handle = platform::insertHandle(mutex);
    platform::setLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE WINAPI OpenMutex(DWORD /*access*/, BOOL /*inherit*/, LPCSTR name) {
    if (!name || !*name) {
        platform::setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<MutexObject> mutex;
    {
        auto lock = platform::lockKernel();
        bool existed = false;
        mutex = platform::namedMutex(name, false, &existed);
    }
    return mutex ? platform::insertHandle(mutex) : nullptr;
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
    auto mutex = platform::lookupHandleAs<MutexObject>(handle);
    if (!mutex) return platform::fail(ERROR_INVALID_HANDLE);
    {
        auto lock = platform::lockKernel();
        // Waiters are woken after the lock is released so they re-check ownership.
        if (!mutex->release(GetCurrentThreadId())) return platform::fail(ERROR_NOT_OWNER);
    }
    platform::wakeWaiters();
    return TRUE;
}
