// The system's error text in the form every report of the framework shows it.
#include "errortext.h"

#include <stdio.h>
#include <string.h>

namespace vek {

namespace {
constexpr DWORD kMessageBuffer = 512;
constexpr size_t kSuffixRoom = 14; // " (EC:%ld)" with room to spare
} // namespace

void describeError(DWORD error, char* out, size_t size) {
    char message[kMessageBuffer] = "";
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                                 error, 0, message, kMessageBuffer, NULL);
    out[0] = '\0';
    if (length == 0 || length + kSuffixRoom > kMessageBuffer)
        return;
    // System texts end in a line break, which would split the "(EC:...)" off onto a line of its own.
    while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == '\r'))
        message[--length] = '\0';
    snprintf(out, size, "%s (EC:%ld)", message, (long)(LONG)error);
}

} // namespace vek
