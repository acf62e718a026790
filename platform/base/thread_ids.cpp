// Identities of the calling thread and process.
#include <winbase.h>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Pseudo handles, as Windows defines them: they always mean "the caller".
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

} // namespace

DWORD WINAPI GetCurrentThreadId(void) {
    // The kernel's thread id: unique among live threads of every process, and what tools show.
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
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
