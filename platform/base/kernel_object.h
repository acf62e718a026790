// Kernel objects behind HANDLEs (threads, processes, mutexes, events, files, searches) and the one
// handle table that names them. A handle stays valid until CloseHandle; its value is never given
// out again, so a stale handle fails cleanly instead of reaching some newer object.
#pragma once

#include <windef.h>

#include <memory>

namespace platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // The waiting interface, always called with the kernel lock held. `tid` is the waiting thread.
    // signaled(): would a wait by `tid` be satisfied now?
    virtual bool signaled(DWORD tid) { return true; }
    // Consumes the signal for a satisfied wait (an auto-reset event resets, a mutex changes hands).
    // Returns true when the wait must report the object as abandoned.
    virtual bool acquire(DWORD tid) { return false; }
    // Called once a wait that looked at the object is over, whether or not it took the object.
    virtual void waitEnded() {}
    // True for objects whose state changes in another process: their waits poll.
    virtual bool changesElsewhere() const { return false; }

    int waiters = 0; // threads blocked on the object now (kernel lock)
};

HANDLE insertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);
// Removes the handle; the object lives on while other handles or running calls hold it.
bool removeHandle(HANDLE handle);

template <class T> std::shared_ptr<T> lookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(lookupHandle(handle));
}

} // namespace platform
