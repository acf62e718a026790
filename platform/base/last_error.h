// The calling thread's last-error code, and the translation of POSIX errors into Windows codes.
#pragma once

#include <windef.h>

namespace platform {

void setLastError(DWORD error);
DWORD lastError();

// The Windows code closest to a POSIX errno value.
DWORD errorFromErrno(int err);

// Sets the last error from errno (or `err`) and returns FALSE, for the common failure path.
BOOL failWithErrno();
BOOL failWithErrno(int err);
// Sets the last error and returns FALSE.
BOOL fail(DWORD error);

} // namespace platform
