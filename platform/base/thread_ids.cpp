// Identities of the calling thread and process.
#include <winbase.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Pseudo handles, as Windows defines them: they always mean "the caller".
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// Each thread's id, read once. A forked child's only thread has a new id, so the cache of the
// thread that forked is cleared in the child.
thread_local DWORD tThreadId = 0;
[[maybe_unused]] const int kForkHandler = pthread_atfork(nullptr, nullptr, [] { tThreadId = 0; });

} // namespace

DWORD WINAPI GetCurrentThreadId(void) {
    // The kernel's thread id: unique among live threads of every process, and what tools show.
    if (!tThreadId) tThreadId = static_cast<DWORD>(syscall(SYS_gettid));
    return tThreadId;
}

DWORD WINAPI GetCurrentProcessId(void) {
    return static_cast<DWORD>(getpid());
}

HANDLE WINAPI GetCurrentThread(void) {
    return kCurrentThread;
}

HANDLE WINAPI GetCurrentProcess(void) {
    return kCurrentProcess;
}
