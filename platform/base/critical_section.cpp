// Critical sections: recursive in-process locks. The structure keeps Windows' fields; the lock
// itself is a recursive POSIX mutex the structure points to.
#include <winbase.h>

#include <pthread.h>

namespace {

// The mutex pointer lives in DebugInfo, so every call but the initialisers needs a section that
// has been initialised and not yet deleted.
pthread_mutex_t* lockOf(LPCRITICAL_SECTION section) {
    return static_cast<pthread_mutex_t*>(section->DebugInfo);
}

// Runs only once the mutex is held, so only the owning thread writes the owner and count. The
// recursive mutex lets that thread enter again and raise the count.
void noteEntered(LPCRITICAL_SECTION section) {
    section->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
    ++section->RecursionCount;
}

} // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    auto* mutex = new pthread_mutex_t;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    section->DebugInfo = mutex;
    // Nothing here reads LockCount, LockSemaphore or SpinCount later; locking uses only DebugInfo,
    // RecursionCount and OwningThread.
    section->LockCount = -1;
    section->RecursionCount = 0;
    section->OwningThread = nullptr;
    section->LockSemaphore = nullptr;
    section->SpinCount = 0;
}

// Always succeeds. The spin count is recorded in the structure, while entering still goes straight
// to the mutex.
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
    InitializeCriticalSection(section);
    section->SpinCount = spinCount;
    return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_lock(lockOf(section));
    noteEntered(section);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    if (pthread_mutex_trylock(lockOf(section)) != 0) return FALSE;
    noteEntered(section);
    return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
    // Only the owner may leave; anyone else would corrupt the counts.
    if (section->OwningThread !=
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId())))
        return;
    // The owner is cleared when the last nested entry leaves, and before the unlock. If the unlock
    // came first, a thread that had just entered could have its ownership wiped.
    if (--section->RecursionCount == 0) section->OwningThread = nullptr;
    pthread_mutex_unlock(lockOf(section));
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_t* mutex = lockOf(section);
    // A second delete finds DebugInfo null and returns.
    if (!mutex) return;
    pthread_mutex_destroy(mutex);
    delete mutex;
    section->DebugInfo = nullptr;
}
