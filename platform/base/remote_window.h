// Windows of other processes of the session, as the window and message calls see them: searches,
// queries, posted and sent messages, broadcasts, showing and bringing forward. Each call reaches
// the owning process through the window directory (window_directory.h); that process runs the
// request on the window's own thread, as Windows does.
//
// Messages cross with their parameters as numbers, except that WM_COPYDATA's bytes, WM_SETTEXT's
// text and WM_GETTEXT's answer are copied over; other system messages that carry pointers are
// refused (ERROR_MESSAGE_SYNC_ONLY when posted, ERROR_INVALID_PARAMETER when sent), since a
// pointer means nothing in another process.
#pragma once

#include "wait.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Top-level (or, with HWND_MESSAGE as root, message-only) windows of the other processes that
// match, process by process; a class given as an atom matches by atom (the session shares them).
std::vector<HWND> remoteFindWindows(HWND root, LPCSTR className, LPCSTR title);

struct RemoteWindowState {
    DWORD threadId = 0;
    DWORD style = 0;
    std::string text;
    std::string className;
};
// False (and ERROR_INVALID_WINDOW_HANDLE) when the window or its process is gone.
bool remoteWindowState(HWND hwnd, RemoteWindowState* state);

BOOL remotePostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL remoteSendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

enum class RemoteSend { Done, Failed, TimedOut };
// SendMessage to a window of another process; the calling thread keeps running the messages sent
// to it meanwhile, so the receiver may send back. Sets the last error when not Done.
RemoteSend remoteSendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                             Deadline deadline, LRESULT* result);

// HWND_BROADCAST to the other processes: posted, sent (waiting for each process in turn) or
// notified.
enum class BroadcastHow { Post, Send, Notify };
void remoteBroadcast(BroadcastHow how, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                     Deadline deadline);

BOOL remoteShowWindow(HWND hwnd, int command);
BOOL remoteSetForegroundWindow(HWND hwnd);

} // namespace platform
