// The open sockets of the process. A SOCKET is a handle of ours, never a descriptor number, and a
// closed handle is never handed out again, so a stale handle fails instead of reaching a new socket.
#pragma once

#include <windef.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform::net {

using SocketHandle = uintptr_t;

struct SocketRecord {
    int fd = -1;
    int type = 0; // 1 stream, 2 datagram
    bool nonBlocking = false;
    bool listening = false;
    bool connecting = false;
    bool connected = false;

    // WSAAsyncSelect: where events go, which ones, and which are waiting to be re-enabled.
    HWND window = nullptr;
    UINT message = 0;
    long events = 0;
    bool readPosted = false;   // FD_READ waits for the next recv
    bool acceptPosted = false; // FD_ACCEPT waits for the next accept
    bool closePosted = false;  // FD_CLOSE goes out once
    bool writeBlocked = false; // a send failed with WSAEWOULDBLOCK: FD_WRITE when space returns
    bool peerClosed = false;
    bool watched = false; // registered with the service thread's poller

    bool isStream() const { return type == 1; }
    bool wants(long event) const { return window && (events & event); }
};

class SocketTable {
public:
    std::mutex mutex; // guards everything below; never held across a blocking system call

    SocketRecord* find(SocketHandle s) {
        auto it = records_.find(s);
        return it == records_.end() ? nullptr : &it->second;
    }
    SocketHandle insert(const SocketRecord& record) {
        SocketHandle s = next_++;
        records_.emplace(s, record);
        return s;
    }
    void erase(SocketHandle s) { records_.erase(s); }
    std::unordered_map<SocketHandle, SocketRecord>& all() { return records_; }

    int startups = 0; // WSAStartup calls not yet matched by WSACleanup

private:
    std::unordered_map<SocketHandle, SocketRecord> records_;
    SocketHandle next_ = 0x100;
};

SocketTable& socketTable();

} // namespace platform::net
