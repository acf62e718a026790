// The records two processes of a session exchange over a window-directory socket: one request,
// then one reply, each a fixed head followed by the byte strings its lengths announce. Both ends
// are the same build on the same machine, but the layout is still fixed so that a short or
// foreign message is told apart from a real one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::wire {

constexpr uint32_t kRequestMagic = 0x31525756; // "VWR1"
constexpr uint32_t kReplyMagic = 0x31415756;   // "VWA1"

// What a request asks of the process that owns the window.
enum class RequestKind : uint32_t {
    Find = 1,   // matching windows under a root (flags: kFind*), handles in the reply
    Query,      // one window's state: thread, style, text and class in the reply
    Post,       // PostMessage
    Send,       // SendMessage; the reply carries the result (and WM_GETTEXT's text)
    Notify,     // SendNotifyMessage
    Broadcast,  // to every window HWND_BROADCAST reaches there (flags: how)
    Show,       // ShowWindow with the command in flags; result: was it visible
    Foreground, // SetForegroundWindow
};

// Find flags.
constexpr uint32_t kFindClass = 1;       // class holds the class name
constexpr uint32_t kFindClassAtom = 2;   // `message` holds the class atom
constexpr uint32_t kFindTitle = 4;       // title holds the window name
constexpr uint32_t kFindMessageOnly = 8; // search the message-only windows

// Broadcast flags: how each window hears it.
constexpr uint32_t kBroadcastPost = 0;
constexpr uint32_t kBroadcastSend = 1;
constexpr uint32_t kBroadcastNotify = 2;

// Reply status.
constexpr uint32_t kStatusDone = 0;
constexpr uint32_t kStatusNoWindow = 1; // ERROR_INVALID_WINDOW_HANDLE there
constexpr uint32_t kStatusRefused = 2;  // the request was malformed

struct RequestHead {
    uint32_t magic;
    uint32_t kind;
    uint64_t hwnd;
    uint32_t message;
    uint32_t flags;
    uint64_t wParam;
    uint64_t lParam;
    uint64_t dataTag; // WM_COPYDATA's dwData
    uint32_t classLength;
    uint32_t titleLength;
    uint32_t dataLength; // WM_COPYDATA's bytes, WM_SETTEXT's text
    uint32_t reserved;
};
static_assert(sizeof(RequestHead) == 64);
static_assert(offsetof(RequestHead, hwnd) == 8);
static_assert(offsetof(RequestHead, wParam) == 24);
static_assert(offsetof(RequestHead, dataTag) == 40);
static_assert(offsetof(RequestHead, classLength) == 48);

struct ReplyHead {
    uint32_t magic;
    uint32_t status;
    int64_t result;
    uint32_t threadId;
    uint32_t style;
    uint32_t handleCount; // Find: this many 64-bit handles follow
    uint32_t textLength;
    uint32_t classLength;
    uint32_t dataLength; // WM_GETTEXT's text
};
static_assert(sizeof(ReplyHead) == 40);
static_assert(offsetof(ReplyHead, result) == 8);
static_assert(offsetof(ReplyHead, handleCount) == 24);

// Limits a reader checks before it allocates.
constexpr uint32_t kMaxNameLength = 256;
constexpr uint32_t kMaxTitleLength = 65536;
constexpr uint32_t kMaxDataLength = 64u << 20;
constexpr uint32_t kMaxHandles = 65536;

} // namespace platform::wire
