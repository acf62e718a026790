// Delivering a wave or mixer device's notifications: to a function, a window, a thread or an event.
#include "device_callback.h"

#include <windows.h>

namespace platform::audio {

bool DeviceCallback::set(DWORD flags, DWORD_PTR callback, DWORD_PTR inst) {
    // Only the CALLBACK_TYPEMASK bits of flags are kept. The target and instance are stored even
    // when the result is false.
    kind = flags & CALLBACK_TYPEMASK;
    target = callback;
    instance = inst;
    switch (kind) {
    case CALLBACK_NULL: return true;
    // A zero window is accepted, and notify then skips it. A nonzero value must name an existing
    // window.
    case CALLBACK_WINDOW: return callback == 0 || IsWindow((HWND)callback);
    case CALLBACK_THREAD: return true;
    case CALLBACK_FUNCTION:
    case CALLBACK_EVENT: return callback != 0;
    default: return false;
    }
}

void DeviceCallback::notify(HANDLE device, UINT msg, DWORD_PTR param1) const {
    switch (kind) {
    case CALLBACK_WINDOW:
        // PostMessage queues the message and returns without waiting for the window to handle it.
        if (target) PostMessage((HWND)target, msg, (WPARAM)device, (LPARAM)param1);
        break;
    case CALLBACK_THREAD:
        PostThreadMessage((DWORD)target, msg, (WPARAM)device, (LPARAM)param1);
        break;
    case CALLBACK_FUNCTION:
        // The function runs on the notifying thread. It gets the stored instance as its third
        // argument and 0 as its last.
        reinterpret_cast<LPDRVCALLBACK>(target)(device, msg, instance, param1, 0);
        break;
    case CALLBACK_EVENT: SetEvent((HANDLE)target); break;
    default: break;
    }
}

} // namespace platform::audio
