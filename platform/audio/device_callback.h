// Where a wave or mixer device sends its notifications, as the caller chose when opening it.
#pragma once

#include <mmsystem.h>

namespace platform::audio {

struct DeviceCallback {
    DWORD kind = CALLBACK_NULL; // CALLBACK_ flag
    DWORD_PTR target = 0;       // window, thread ID, event handle or function
    DWORD_PTR instance = 0;     // for a function

    // False when the flags name a kind of callback the layer does not know, or its target is
    // missing (no window, no function).
    bool set(DWORD flags, DWORD_PTR callback, DWORD_PTR instance);
    // Tells the target: a window or thread gets msg (wParam the device, lParam param1), a
    // function is called, an event is set. Must not be called with the kernel lock held.
    void notify(HANDLE device, UINT msg, DWORD_PTR param1) const;
};

} // namespace platform::audio
