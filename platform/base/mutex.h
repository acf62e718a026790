// Mutex objects: recursive, owned by a thread, abandoned when their owner ends without releasing.
#pragma once

namespace platform {

// Marks every mutex the calling thread still owns as abandoned and frees it for the next waiter.
// Runs when a thread ends; harmless when the thread owns none.
void abandonMutexesOfThisThread();

// Registers the calling thread's record of owned mutexes (see kernelMutex()).
void registerOwnedMutexes();

} // namespace platform
