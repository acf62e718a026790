// Console input on the terminal: the standard input's line discipline stands for the console
// mode, and bytes typed become key events (arrow keys from their escape sequences).
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "last_error.h"

namespace {

// The standard handles are fixed values only the console calls know.
HANDLE const kStdIn = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x5C10));
// Only kStdIn passes isConsole; GetStdHandle also hands out the output and error values, but every
// console call here refuses those with ERROR_INVALID_HANDLE.
HANDLE const kStdOut = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x5C11));
HANDLE const kStdErr = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x5C12));

// Held by SetConsoleMode while it reads, saves and changes the terminal settings.
std::mutex gTerminalMutex;
// Set by the first SetConsoleMode that gets past its checks; until then restoreTerminal does
// nothing, so a process that never changed the mode leaves the terminal as it was.
bool gSaved = false;
struct termios gOriginal;

void restoreTerminal() {
    if (gSaved) tcsetattr(STDIN_FILENO, TCSANOW, &gOriginal);
}

// Installed for SIGINT and SIGTERM: puts the saved settings back, then restores the default action
// and raises the signal again, so the process still ends the way that signal would end it.
void restoreAndDie(int sig) {
    restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Accepts only the standard input handle, and only when standard input is a terminal; otherwise it
// sets ERROR_INVALID_HANDLE so callers can return FALSE at once.
bool isConsole(HANDLE handle) {
    if (handle != kStdIn || !isatty(STDIN_FILENO)) {
        platform::setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

struct Key {
    const char* sequence;
    WORD vk;
};

// Escape sequences terminals send for the keys a tool is likely to use.
const Key kSequences[] = {{"\x1b[A", VK_UP},    {"\x1b[B", VK_DOWN}, {"\x1b[C", VK_RIGHT},
                          {"\x1b[D", VK_LEFT},  {"\x1bOA", VK_UP},   {"\x1bOB", VK_DOWN},
                          {"\x1bOC", VK_RIGHT}, {"\x1bOD", VK_LEFT}};

// A single key-down event with a repeat count of one; no key-up record is made for any byte.
INPUT_RECORD keyRecord(WORD vk, char c) {
    INPUT_RECORD r = {};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = TRUE;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.uChar.AsciiChar = c;
    return r;
}

// Lower-case letters map to their upper-case code ('q' gives 'Q'); upper-case letters, digits and
// space map to themselves; CR and LF give VK_RETURN and ESC gives VK_ESCAPE. Any other byte gives
// 0 and is carried only as the character.
WORD virtualKey(char c) {
    if (c >= 'a' && c <= 'z') return (WORD)(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return (WORD)c;
    if (c == '\r' || c == '\n') return VK_RETURN;
    if (c == 27) return VK_ESCAPE;
    return 0;
}

} // namespace

HANDLE WINAPI GetStdHandle(DWORD which) {
    switch (which) {
    case STD_INPUT_HANDLE: return kStdIn;
    case STD_OUTPUT_HANDLE: return kStdOut;
    case STD_ERROR_HANDLE: return kStdErr;
    default: platform::setLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
}

// Only ICANON, ECHO and ISIG are read back; every other console mode bit reads as clear.
BOOL WINAPI GetConsoleMode(HANDLE console, LPDWORD mode) {
    struct termios t;
    if (!mode || !isConsole(console) || tcgetattr(STDIN_FILENO, &t) != 0) return FALSE;
    *mode = ((t.c_lflag & ICANON) ? ENABLE_LINE_INPUT : 0) | ((t.c_lflag & ECHO) ? ENABLE_ECHO_INPUT : 0) |
            ((t.c_lflag & ISIG) ? ENABLE_PROCESSED_INPUT : 0);
    return TRUE;
}

BOOL WINAPI SetConsoleMode(HANDLE console, DWORD mode) {
    std::lock_guard<std::mutex> lock(gTerminalMutex);
    struct termios t;
    if (!isConsole(console) || tcgetattr(STDIN_FILENO, &t) != 0) return FALSE;
    // The first call keeps the settings from before any change and arranges for them to come back
    // at exit or on SIGINT and SIGTERM.
    if (!gSaved) {
        gOriginal = t;
        gSaved = true;
        atexit(restoreTerminal);
        signal(SIGINT, restoreAndDie);
        signal(SIGTERM, restoreAndDie);
    }
    auto flag = [&](DWORD bit, tcflag_t local) {
        if (mode & bit) t.c_lflag |= local;
        else t.c_lflag &= ~local;
    };
    flag(ENABLE_LINE_INPUT, ICANON);
    flag(ENABLE_ECHO_INPUT, ECHO);
    flag(ENABLE_PROCESSED_INPUT, ISIG);
    // With VMIN 1 and VTIME 0, a non-canonical read waits until at least one byte is there instead
    // of returning at once with none.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
}

BOOL WINAPI GetNumberOfConsoleInputEvents(HANDLE console, LPDWORD count) {
    if (!count || !isConsole(console)) return FALSE;
    int bytes = 0;
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    // FIONREAD counts bytes, not events: an arrow key's three-byte sequence counts three here but
    // becomes one record.
    if (poll(&p, 1, 0) > 0 && ioctl(STDIN_FILENO, FIONREAD, &bytes) == 0 && bytes > 0)
        *count = (DWORD)bytes; // at most one event a byte; never fewer than one when any
    else
        *count = 0;
    return TRUE;
}

BOOL WINAPI ReadConsoleInput(HANDLE console, PINPUT_RECORD records, DWORD length, LPDWORD read) {
    if (!records || !read || length == 0 || !isConsole(console)) return FALSE;
    *read = 0;
    char bytes[64];
    // Reads no more bytes than there are record slots, since each byte yields at most one record.
    // In line mode the read waits for a whole line.
    ssize_t got = ::read(STDIN_FILENO, bytes, std::min<size_t>(sizeof(bytes), length));
    if (got <= 0) {
        platform::setLastError(ERROR_HANDLE_EOF);
        return FALSE;
    }
    // Each pass turns either a whole known escape sequence into one arrow key with no character,
    // or one byte into one record. For the bytes ESC [ A x, the first pass yields VK_UP and the
    // next yields x.
    for (ssize_t i = 0; i < got && *read < length;) {
        bool matched = false;
        for (const Key& key : kSequences) {
            size_t n = strlen(key.sequence);
            // The remaining-length check keeps memcmp inside the bytes read. A sequence cut short
            // by the read does not match, so its bytes come out one by one, the ESC as VK_ESCAPE.
            if ((size_t)(got - i) >= n && memcmp(bytes + i, key.sequence, n) == 0) {
                records[(*read)++] = keyRecord(key.vk, 0);
                i += (ssize_t)n;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        records[(*read)++] = keyRecord(virtualKey(bytes[i]), bytes[i]);
        ++i;
    }
    return TRUE;
}
