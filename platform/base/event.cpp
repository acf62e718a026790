// Event objects, manual- and auto-reset.
#include "kernel_object.h"
#include "last_error.h"
#include "wait.h"

#include <winbase.h>

#include <algorithm>
#include <map>
#include <string>

namespace platform {
namespace {

class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool state) : manualReset_(manualReset), state_(state) {}

    bool signaled(DWORD) override { return state_ || pulses_ > 0; }

    bool acquire(DWORD) override {
        if (!state_) {
            --pulses_;
        } else if (!manualReset_) {
            state_ = false;
        }
        return false;
    }

    void waitEnded() override {
        if (waiters == 0) pulses_ = 0;
    }

    void set() { state_ = true; }
    void reset() { state_ = false; }
    // Releases the threads waiting right now (one of them for an auto-reset event) and leaves the
    // event reset: each of those waiters holds a ticket that a later waiter cannot use up, since
    // tickets lapse once nobody waits.
    void pulse() {
        state_ = false;
        pulses_ = manualReset_ ? waiters : std::min(waiters, 1);
    }

private:
    bool manualReset_;
    bool state_;
    int pulses_ = 0;
};

// Named events of this process, by exact name. Kernel lock.
std::map<std::string, std::weak_ptr<EventObject>>& namedEvents() {
    static auto* names = new std::map<std::string, std::weak_ptr<EventObject>>;
    return *names;
}

template <class Change> BOOL changeEvent(HANDLE handle, Change change) {
    auto event = lookupHandleAs<EventObject>(handle);
    if (!event) return fail(ERROR_INVALID_HANDLE);
    {
        auto lock = lockKernel();
        change(*event);
    }
    wakeWaiters();
    return TRUE;
}

} // namespace
} // namespace platform

using platform::EventObject;

HANDLE WINAPI CreateEvent(LPSECURITY_ATTRIBUTES /*attributes*/, BOOL manualReset, BOOL initialState,
                          LPCSTR name) {
    std::shared_ptr<EventObject> event;
    bool existed = false;
    {
        auto lock = platform::lockKernel();
        if (name && *name) {
            auto& slot = platform::namedEvents()[name];
            event = slot.lock();
            existed = event != nullptr;
            if (!event) slot = event = std::make_shared<EventObject>(manualReset, initialState);
        } else {
            event = std::make_shared<EventObject>(manualReset, initialState);
        }
    }
    HANDLE handle = platform::insertHandle(event);
    platform::setLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI SetEvent(HANDLE event) {
    return platform::changeEvent(event, [](EventObject& e) { e.set(); });
}

BOOL WINAPI ResetEvent(HANDLE event) {
    return platform::changeEvent(event, [](EventObject& e) { e.reset(); });
}

BOOL WINAPI PulseEvent(HANDLE event) {
    return platform::changeEvent(event, [](EventObject& e) { e.pulse(); });
}
