// Processes: CreateProcess and its waitable handles. A reaper thread per child collects its exit
// status, so the handle turns signaled, and the exit code readable, the moment the child ends.
#include "file_info.h"
#include "kernel_object.h"
#include "last_error.h"
#include "path.h"
#include "process_spawn.h"
#include "wait.h"

#include <winbase.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace platform {
namespace {

class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(pid_t pid) : pid(pid) {}
    bool signaled(DWORD) override { return finished; }

    const pid_t pid;
    // Guarded by the kernel lock.
    bool finished = false;
    bool terminated = false;
    DWORD exitCode = STILL_ACTIVE;
};

DWORD exitCodeFromStatus(int status) {
    if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
    // Killed by a signal we did not send: report it the way shells do.
    return 128 + static_cast<DWORD>(WTERMSIG(status));
}

void reap(std::shared_ptr<ProcessObject> process) {
    // Wait for the end without collecting the child: until it is collected, under the kernel
    // lock, its id cannot be given to another process, so TerminateProcess may signal it safely.
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(process->pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    {
        auto lock = lockKernel();
        int status = 0;
        while (waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!process->terminated) process->exitCode = exitCodeFromStatus(status);
        process->finished = true;
    }
    wakeWaiters();
}

std::shared_ptr<ProcessObject> processOf(HANDLE handle) {
    auto process = lookupHandleAs<ProcessObject>(handle);
    if (!process) setLastError(ERROR_INVALID_HANDLE);
    return process;
}

int fdOf(HANDLE handle) {
    auto file = lookupHandleAs<FileObject>(handle);
    return file ? file->fd : -1;
}

} // namespace

HANDLE processHandle(long pid) {
    auto process = std::make_shared<ProcessObject>(static_cast<pid_t>(pid));
    std::thread(reap, process).detach();
    return insertHandle(process);
}

} // namespace platform

BOOL WINAPI CreateProcess(LPCSTR applicationName, LPSTR commandLine,
                          LPSECURITY_ATTRIBUTES /*processAttributes*/,
                          LPSECURITY_ATTRIBUTES /*threadAttributes*/, BOOL /*inheritHandles*/,
                          DWORD /*creationFlags*/, LPVOID environment, LPCSTR currentDirectory,
                          LPSTARTUPINFO startupInfo, LPPROCESS_INFORMATION processInformation) {
    platform::SpawnRequest request;
    request.args = platform::splitCommandLine(commandLine);
    std::string name = applicationName ? applicationName : "";
    if (name.empty() && !request.args.empty()) name = request.args[0];
    if (name.empty()) return platform::fail(ERROR_INVALID_PARAMETER);
    request.program = platform::findProgram(name);
    if (request.program.empty()) return platform::fail(ERROR_FILE_NOT_FOUND);
    if (request.args.empty()) request.args.push_back(name);

    if (currentDirectory && *currentDirectory) {
        request.folder = platform::resolvePath(currentDirectory);
        struct stat st;
        if (stat(request.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return platform::fail(ERROR_DIRECTORY);
    }
    request.environment = static_cast<const char*>(environment);
    if (startupInfo && (startupInfo->dwFlags & STARTF_USESTDHANDLES)) {
        HANDLE std[] = {startupInfo->hStdInput, startupInfo->hStdOutput, startupInfo->hStdError};
        for (int i = 0; i < 3; ++i)
            request.stdFds[i] = platform::fdOf(std[i]);
    }

    long pid = platform::spawnProcess(request);
    if (pid < 0) return FALSE;
    HANDLE process = platform::processHandle(pid);
    if (processInformation) {
        processInformation->hProcess = process;
        // The main thread of a Linux process has the process's id; its handle waits like the
        // process's.
        HANDLE thread = nullptr;
        DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        processInformation->hThread = thread;
        processInformation->dwProcessId = static_cast<DWORD>(pid);
        processInformation->dwThreadId = static_cast<DWORD>(pid);
    } else {
        CloseHandle(process);
    }
    platform::setLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
    if (!exitCode) return platform::fail(ERROR_INVALID_PARAMETER);
    if (handle == GetCurrentProcess()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = platform::processOf(handle);
    if (!process) return FALSE;
    auto lock = platform::lockKernel();
    *exitCode = process->exitCode;
    return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE handle, UINT exitCode) {
    if (handle == GetCurrentProcess()) _exit(static_cast<int>(exitCode));
    auto process = platform::processOf(handle);
    if (!process) return FALSE;
    auto lock = platform::lockKernel();
    if (process->finished) return platform::fail(ERROR_ACCESS_DENIED);
    // Not yet collected (that happens under this lock), so the id is still the child's.
    process->terminated = true;
    process->exitCode = exitCode;
    kill(process->pid, SIGKILL);
    return TRUE;
}

void WINAPI ExitProcess(UINT exitCode) {
    std::exit(static_cast<int>(exitCode));
}
