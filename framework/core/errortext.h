// Texts and owners shared by the reporting functions (internal to the framework core).
#pragma once

#include <windows.h>

#include <stdarg.h>
#include <stddef.h>

namespace vek {

// The system's description of an error code as "<text> (EC:<code>)", or an empty text when the
// system has none that fits.
void describeError(DWORD error, char* out, size_t size);

// The window a report's message box belongs to.
inline HWND boxOwner() { return NULL; }

// vsnprintf that never fails: at most size-1 characters, always terminated.
void formatText(char* out, size_t size, LPCSTR format, va_list args);

} // namespace vek
