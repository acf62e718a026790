// WSAAsyncSelect: the service thread that turns socket readiness into messages.
#include "async_select.h"

#include "event_poller.h"

#include <winsock.h>

#include <atomic>
#include <thread>

namespace platform::net {
namespace {

// Both live for the rest of the process once started: a thread object destroyed while joinable
// would end the process, and the service may be running when static destructors start.
EventPoller* gPoller = nullptr;
std::thread* gService = nullptr;
std::atomic<bool> gStopping{false};

void post(SocketHandle s, const SocketRecord& r, long event, int error) {
    if (r.wants(event))
        PostMessage(r.window, r.message, static_cast<WPARAM>(s),
                    WSAMAKESELECTREPLY(event, error));
}

uint32_t interestOf(const SocketRecord& r) {
    if (!r.window || r.events == 0) return 0;
    if (r.connecting) return EventPoller::WantWrite;
    if (r.listening) return r.wants(FD_ACCEPT) && !r.acceptPosted ? uint32_t(EventPoller::WantRead) : 0u;
    // Linux reports a stream socket that is not yet connected as hung up; nothing can happen on it
    // until connect or listen, which watch it again.
    if (r.isStream() && !r.connected) return 0;
    uint32_t interest = 0;
    if (!r.peerClosed || !r.isStream()) {
        if (r.wants(FD_READ) && !r.readPosted) interest |= EventPoller::WantRead;
        if (r.isStream() && r.wants(FD_CLOSE) && !r.closePosted)
            interest |= EventPoller::WantPeerClose;
    }
    if (r.writeBlocked && r.wants(FD_WRITE)) interest |= EventPoller::WantWrite;
    return interest;
}

void refresh(SocketHandle s, SocketRecord& r) {
    if (gPoller) gPoller->watch(r.fd, s, interestOf(r), r.watched);
}

// Data or an end of stream may be waiting: tell the owner, FD_CLOSE only once nothing is left
// unread (or the owner does not read), so data that came before the close stay readable.
void noteReadable(SocketHandle s, SocketRecord& r, const Readiness& ready) {
    if (!r.isStream()) {
        if (ready.failed) sysPendingError(r.fd); // a stale ICMP error must not wake us forever
        if (ready.readable && r.wants(FD_READ) && !r.readPosted) {
            r.readPosted = true;
            post(s, r, FD_READ, 0);
        }
        return;
    }
    int unread = sysBytesAvailable(r.fd);
    if (unread > 0 && r.wants(FD_READ) && !r.readPosted) {
        r.readPosted = true;
        post(s, r, FD_READ, 0);
    }
    bool ended = ready.peerClosed || ready.failed || (ready.readable && unread == 0);
    if (!ended) return;
    r.peerClosed = true;
    if (ready.hangUp || ready.failed) r.writeBlocked = false;
    if (!r.closePosted && r.wants(FD_CLOSE) && (unread == 0 || !r.wants(FD_READ))) {
        r.closePosted = true;
        post(s, r, FD_CLOSE, ready.failed ? sysPendingError(r.fd) : 0);
    }
}

void handle(SocketHandle s, SocketRecord& r, const Readiness& ready) {
    if (r.connecting) {
        if (ready.writable || ready.failed || ready.peerClosed)
            connectFinished(s, r, sysPendingError(r.fd));
        return;
    }
    if (r.listening) {
        if (ready.readable && r.wants(FD_ACCEPT) && !r.acceptPosted) {
            r.acceptPosted = true;
            post(s, r, FD_ACCEPT, 0);
        }
        refresh(s, r);
        return;
    }
    if (ready.readable || ready.peerClosed || ready.failed) noteReadable(s, r, ready);
    if (ready.writable && r.writeBlocked) {
        r.writeBlocked = false;
        post(s, r, FD_WRITE, 0);
    }
    refresh(s, r);
}

void serviceLoop() {
    while (!gStopping) {
        for (const auto& event : gPoller->wait()) {
            SocketTable& table = socketTable();
            std::lock_guard lock(table.mutex);
            if (SocketRecord* r = table.find(event.key)) handle(event.key, *r, event.readiness);
        }
    }
}

void ensureService() {
    if (gService) return;
    if (!gPoller) gPoller = new EventPoller;
    gStopping = false;
    gService = new std::thread(serviceLoop);
}

} // namespace

void selectEvents(SocketHandle s, SocketRecord& r, HWND window, UINT message, long events) {
    r.window = events ? window : nullptr;
    r.message = message;
    r.events = events;
    r.readPosted = r.acceptPosted = false;
    if (events == 0) {
        refresh(s, r);
        return;
    }
    ensureService();
    bool ready = r.isStream() ? r.connected : true;
    if (ready && !r.connecting && !r.listening) post(s, r, FD_WRITE, 0);
    if (r.listening || ready) handle(s, r, sysPollNow(r.fd));
    else refresh(s, r);
}

void readConsumed(SocketHandle s, SocketRecord& r) {
    r.readPosted = false;
    noteReadable(s, r, sysPollNow(r.fd));
    refresh(s, r);
}

void acceptConsumed(SocketHandle s, SocketRecord& r) {
    r.acceptPosted = false;
    handle(s, r, sysPollNow(r.fd));
}

void sendBlocked(SocketHandle s, SocketRecord& r) {
    r.writeBlocked = true;
    refresh(s, r);
}

void connectStarted(SocketHandle s, SocketRecord& r) {
    r.connecting = true;
    refresh(s, r);
}

void connectFinished(SocketHandle s, SocketRecord& r, int error) {
    r.connecting = false;
    r.connected = error == 0;
    if (error) r.peerClosed = true;
    post(s, r, FD_CONNECT, error);
    if (!error) {
        post(s, r, FD_WRITE, 0);
        noteReadable(s, r, sysPollNow(r.fd));
    }
    refresh(s, r);
}

void stopWatching(SocketRecord& r) {
    if (gPoller) gPoller->watch(r.fd, 0, 0, r.watched);
}

void stopSelectService() {
    if (!gService) return;
    gStopping = true;
    gPoller->wake();
    gService->join();
    delete gService;
    gService = nullptr;
}

} // namespace platform::net
