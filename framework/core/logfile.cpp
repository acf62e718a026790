// One-line text logs: each call opens the file, appends a stamped line and closes it again, so
// a log survives a crash up to its last line.
#include "vekutil.h"

#include "errortext.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr size_t kUserText = 1000;
constexpr size_t kDescription = 512;

BOOL appendToFile(LPCSTR path, const char* line) {
    // OPEN_ALWAYS makes a missing log; others may read it while it is open.
    HANDLE file = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    SetFilePointer(file, 0, NULL, FILE_END);
    DWORD length = (DWORD)strlen(line);
    DWORD written = 0;
    WriteFile(file, line, length, &written, NULL);
    CloseHandle(file);
    // The result says only that the file opened; the write's outcome is not checked.
    return TRUE;
}

} // namespace

BOOL vekLogFile(BOOL bAddError, LPCSTR szPath, LPCSTR szFormat, ...) {
    // Taken first, before formatting and the clock calls can change the code that bAddError
    // reports.
    DWORD error = GetLastError();
    char text[kUserText + 1];
    va_list args;
    va_start(args, szFormat);
    vek::formatText(text, sizeof text, szFormat, args);
    va_end(args);

    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[32];
    char time[32];
    // The year keeps its last two digits only.
    snprintf(date, sizeof date, "%02u/%02u/%02u", now.wMonth, now.wDay, now.wYear % 100u);
    snprintf(time, sizeof time, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);

    // Room for the text, the description, both stamps and the brackets, labels and line breaks
    // around them.
    char line[kUserText + kDescription + 2 * 32 + 32];
    if (bAddError) {
        char description[kDescription];
        vek::describeError(error, description, sizeof description);
        snprintf(line, sizeof line, "[%s %s] %s\nError Info: %s\n", date, time, text, description);
    } else {
        snprintf(line, sizeof line, "[%s %s] %s\n", date, time, text);
    }
    // Without a path the line is built but written nowhere, and the call returns FALSE.
    return szPath && appendToFile(szPath, line);
}
