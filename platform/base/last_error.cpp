// The calling thread's last-error code and POSIX errors as Windows codes.
#include "last_error.h"

#include <winbase.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// Each thread keeps its own copy, so a failure on one thread never changes the code another thread
// reads, and every new thread starts at ERROR_SUCCESS.
thread_local DWORD tLastError = ERROR_SUCCESS;

struct ErrnoMapping {
    int err;
    DWORD error;
};

// Searched front to back, so the first row for an errno wins. Several errno values share one
// Windows code, and 0 maps to ERROR_SUCCESS.
constexpr ErrnoMapping kErrnoMap[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBADF, ERROR_INVALID_HANDLE},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_INVALID_NAME},
    {ELOOP, ERROR_INVALID_NAME},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EXDEV, ERROR_NOT_SUPPORTED},
    {EIO, ERROR_READ_FAULT},
    {ETIMEDOUT, ERROR_TIMEOUT},
};

} // namespace

void setLastError(DWORD error) {
    tLastError = error;
}

DWORD lastError() {
    return tLastError;
}

// A linear scan of the table. An errno with no row, ERANGE for example, comes back as
// ERROR_INVALID_FUNCTION.
DWORD errorFromErrno(int err) {
    for (const auto& m : kErrnoMap)
        if (m.err == err) return m.error;
    return ERROR_INVALID_FUNCTION;
}

// Reads errno at the moment of the call, so it must follow the failing POSIX call before anything
// else can change errno.
BOOL failWithErrno() {
    return failWithErrno(errno);
}

BOOL failWithErrno(int err) {
    return fail(errorFromErrno(err));
}

// Always returns FALSE, so a failing API can end with `return fail(code);`.
BOOL fail(DWORD error) {
    tLastError = error;
    return FALSE;
}

} // namespace platform

// The Win32 entry points only forward to the calling thread's stored code.
DWORD WINAPI GetLastError(void) {
    return platform::lastError();
}

void WINAPI SetLastError(DWORD error) {
    platform::setLastError(error);
}

void WINAPI OutputDebugString(LPCSTR text) {
    // Read each time: a test or a developer may switch it on after start-up.
    if (!text || !std::getenv("VEK2_DEBUG")) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
