// Levelled log lines on standard error.
#include "log.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
LogLevel gLevel = LogLevel::Info;
std::mutex gMutex;
// These are indexed by the LogLevel value, so their order must match the enum.
const char* const kNames[] = {"debug", "info", "warn", "error"};
} // namespace

void logSetLevel(LogLevel level) { gLevel = level; }

bool logParseLevel(const char* text, LogLevel* level) {
    // Unknown text returns false and leaves *level unchanged.
    for (int i = 0; i < 4; i++)
        if (strcmp(text, kNames[i]) == 0) {
            *level = (LogLevel)i;
            return true;
        }
    return false;
}

void logLine(LogLevel level, const char* format, ...) {
    // Lines below the set level are dropped before any formatting is done.
    if (level < gLevel) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text longer than 1023 characters is truncated.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Only one thread writes a line at a time.
    std::lock_guard<std::mutex> lock(gMutex);
    fprintf(stderr, "vekserverd: %s: %s\n", kNames[(int)level], text);
}
