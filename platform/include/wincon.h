// Console input subset: the standard handles and key events read from the terminal, for tools
// that take keys while they work.
#pragma once

#include "windef.h"

VEK_BEGIN_DECLS

#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)

#define ENABLE_PROCESSED_INPUT 0x0001
#define ENABLE_LINE_INPUT 0x0002
#define ENABLE_ECHO_INPUT 0x0004

#define KEY_EVENT 0x0001

typedef struct _KEY_EVENT_RECORD {
    BOOL bKeyDown;
    WORD wRepeatCount;
    WORD wVirtualKeyCode; // VK_ code: letters and digits as their upper-case character
    WORD wVirtualScanCode;
    union {
        WCHAR UnicodeChar;
        CHAR AsciiChar;
    } uChar;
    DWORD dwControlKeyState;
} KEY_EVENT_RECORD, *PKEY_EVENT_RECORD;

typedef struct _INPUT_RECORD {
    WORD EventType;
    union {
        KEY_EVENT_RECORD KeyEvent;
    } Event;
} INPUT_RECORD, *PINPUT_RECORD;

HANDLE WINAPI GetStdHandle(DWORD which);
// FALSE when the handle is not a console (standard input redirected from a file or a pipe).
BOOL WINAPI GetConsoleMode(HANDLE console, LPDWORD mode);
// Line input and echo on or off; the terminal is put back as it was when the program ends.
BOOL WINAPI SetConsoleMode(HANDLE console, DWORD mode);
// Key events ready to be read without waiting (at least 1 when a key is waiting).
BOOL WINAPI GetNumberOfConsoleInputEvents(HANDLE console, LPDWORD count);
// Waits for at least one key and reads the events ready, a key press each.
BOOL WINAPI ReadConsoleInput(HANDLE console, PINPUT_RECORD records, DWORD length, LPDWORD read);

VEK_END_DECLS
