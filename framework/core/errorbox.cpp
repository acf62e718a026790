// Error boxes: the caller's text followed by the system's description of an error code.
#include "vekutil.h"

#include "errortext.h"

#include <stdio.h>

namespace {

constexpr size_t kUserText = 1000;
constexpr size_t kDescription = 512;

void showError(DWORD error, LPCSTR format, va_list args) {
    char text[kUserText + 1];
    char description[kDescription];
    char box[kUserText + kDescription + 4];
    vek::formatText(text, sizeof text, format, args);
    vek::describeError(error, description, sizeof description);
    snprintf(box, sizeof box, "%s\n\n%s", text, description);
    MessageBox(vek::boxOwner(), box, "VEK2 Error", MB_OK | MB_ICONSTOP);
}

} // namespace

int vekError(LPCSTR szFormat, ...) {
    // Taken first: building the box must not change the error being described.
    DWORD error = GetLastError();
    va_list args;
    va_start(args, szFormat);
    showError(error, szFormat, args);
    va_end(args);
    return 0;
}

int vekErrorID(DWORD dwError, LPCSTR szFormat, ...) {
    va_list args;
    va_start(args, szFormat);
    showError(dwError, szFormat, args);
    va_end(args);
    return 0;
}
