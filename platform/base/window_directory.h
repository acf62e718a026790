// The window directory: how processes of one session reach each other. Every process that has a
// window listens on a socket in the session folder (window_session.h); a request goes to the
// process named in a window handle (handles carry their process id in their upper half), or to
// every process of the session for searches and broadcasts.
#pragma once

#include "window_directory_wire.h"

#include <windef.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct RemoteRequest {
    wire::RequestHead head{};
    std::string className, title, data;
};

struct RemoteReply {
    wire::ReplyHead head{};
    std::vector<uint64_t> handles;
    std::string text, className, data;
};

// Starts this process's listener once (a thread of its own); later calls do nothing. Does
// nothing when the process keeps to itself.
void joinWindowDirectory();

// The other processes of the session that listen now.
std::vector<pid_t> directoryPeers();

// Sends one request to process `pid` and waits for its reply: false when the process is gone, not
// in the session, or answers with something that is not a reply. `quick` requests (searches,
// queries) give up after a few seconds of real time, so a stuck process cannot stall a search;
// sends wait as long as the receiver takes.
bool exchangeWithProcess(pid_t pid, const RemoteRequest& request, RemoteReply* reply, bool quick);

// The process id a window handle carries, and whether it names a window of another process.
pid_t processOfHandle(HWND hwnd);
bool isRemoteHandle(HWND hwnd);
// The value this process's window handles start from: its process id in the upper half.
uintptr_t firstLocalHandle();

// Answers one request on the listener's behalf (remote_window.cpp); runs on a thread of its own.
void answerRemoteRequest(const RemoteRequest& request, RemoteReply* reply);

} // namespace platform
