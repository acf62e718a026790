// Levelled log lines on standard error: "vekserverd: LEVEL: text".
#pragma once

#include <cstdarg>

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

void logSetLevel(LogLevel level);
bool logParseLevel(const char* text, LogLevel* level);
// Compilers that know printf formats check the arguments of every log line.
#if defined(__GNUC__) || defined(__clang__)
#define LOG_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))
#else
#define LOG_PRINTF_FORMAT
#endif

void logLine(LogLevel level, const char* format, ...) LOG_PRINTF_FORMAT;

#define LOG_DEBUG(...) logLine(LogLevel::Debug, __VA_ARGS__)
#define LOG_INFO(...) logLine(LogLevel::Info, __VA_ARGS__)
#define LOG_WARN(...) logLine(LogLevel::Warn, __VA_ARGS__)
#define LOG_ERROR(...) logLine(LogLevel::Error, __VA_ARGS__)
