// The wait on kernel objects behind WaitForSingleObject and WaitForMultipleObjects, open to other
// parts of the layer that wait on objects and something of their own at once (a message queue).
#pragma once

#include <windef.h>

#include <functional>

namespace platform {

// Waits until one (or, with `all`, every) object is signaled, or `extra` (checked with the kernel
// lock held) becomes true, or `ms` pass on the layer clock. Returns WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i, WAIT_OBJECT_0 + count when `extra` ended the wait, WAIT_TIMEOUT, or
// WAIT_FAILED with the last error set.
DWORD waitForObjects(DWORD count, const HANDLE* handles, bool all, DWORD ms,
                     const std::function<bool()>& extra = nullptr);

} // namespace platform
