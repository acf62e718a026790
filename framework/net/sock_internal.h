// What the socket layer's files share (internal to the framework's networking).
#pragma once

#include "veksock.h"

#include <atomic>
#include <functional>

namespace vek::sock {

constexpr UINT kSelectMsg = 0x40A; // Windows Sockets notifications to the socket window
constexpr UINT kCallMsg = 0x40B;   // work handed to the socket thread (onSocketThread)
constexpr UINT kPostedCallMsg = 0x40C; // work posted to the socket thread (postToSocketThread)
constexpr UINT_PTR kTimerID = 10;  // retransmission timer of the socket window
constexpr UINT kTimerMs = 2000;
constexpr DWORD kLockTimeoutMs = 10000; // a lock not taken by then: the socket counts as unknown
constexpr int kReassemblySize = 2052;   // one complete frame of the largest payload

// The socket registry; null before vekSockInit and after vekSockCleanup.
PVEK_LIST& registry();
// The pending list of reliable datagrams.
PVEK_LIST& pending();

// Holds the registry lock for a scope; false when it could not be taken.
class RegistryLock {
public:
    RegistryLock();
    ~RegistryLock();
    explicit operator bool() const { return locked_; }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    bool locked_;
};

// TRUE while pSock is a live record (takes the registry lock briefly).
BOOL isValid(PVEK_SOCKET pSock);
// Puts hSocket in pSock's place under the registry lock; the OS socket it held before. The socket
// thread gives a proxied stream its OS socket and takes it away again this way, so calls on other
// threads use a record's OS socket only under the same lock.
SOCKET exchangeOSSocket(PVEK_SOCKET pSock, SOCKET hSocket);
// bClosed is set on the socket thread as a close arrives and cleared by a connect on the owner's
// thread; the record's layout is fixed, so both write it through an atomic view.
inline void setClosed(PVEK_SOCKET pSock, BOOL bClosed) {
    std::atomic_ref<DWORD>(pSock->bClosed).store(bClosed ? TRUE : FALSE);
}
// The live record whose OS socket is hSocket, or null.
PVEK_SOCKET findByOS(SOCKET hSocket);
// The close routine the registry runs on each record it removes.
void closeRecord(LPVOID pRecord);

// A proxied stream socket has no OS socket until the proxy hands one over, so the events its owner
// asks for are kept here and selected on the socket it adopts (and again after a reconnect). Kept
// and selected under one hold of the registry lock: so of an owner asking for events and the socket
// thread handing the socket over, whichever comes second selects the events asked for last.
void rememberEvents(PVEK_SOCKET pSock, long lEvents);
// TRUE (and the events) when events were kept for pSock.
BOOL rememberedEvents(PVEK_SOCKET pSock, long* plEvents);
// Gives pSock the OS socket hSocket and selects on it the events kept for pEventsOf (none kept:
// only the close). hSocket must have been deselected first, so that no notification for it is
// still queued when the new events are selected.
BOOL adoptSocket(PVEK_SOCKET pSock, SOCKET hSocket, PVEK_SOCKET pEventsOf);
// Stops all notifications for an OS socket that is about to change hands.
void deselect(SOCKET hSocket);

// The socket window, null until it exists; callers on every thread look at it.
std::atomic<HWND>& window();
// Creates the socket window on the calling thread; null on failure.
HWND createWindow(void);
// Waits until the socket thread has published its window; FALSE when there is none.
BOOL waitForWindow(void);

// Runs pfnCall(pArg) on the socket window's thread and waits for it to end; at once when the
// caller is that thread, or when there is no socket window. State that the socket thread changes
// while it handles events (a proxy exchange above all) is touched only there, so callers on other
// threads hand their work over instead of racing it. A caller waiting here still runs what the
// socket thread sends to it meanwhile, so an owner may call this from its notification handling;
// but it must hold no lock that a handler on the socket thread takes (postToSocketThread then).
void onSocketThread(void (*pfnCall)(LPVOID), LPVOID pArg);
// The same for a callable: onSocketThread([&] { ... }).
template <typename Fn>
void onSocketThread(Fn fn) {
    onSocketThread([](LPVOID pFn) { (*static_cast<Fn*>(pFn))(); }, &fn);
}
// Queues call for the socket thread, behind the events already waiting there, and returns at once;
// runs it at once when the caller is that thread, or when there is no socket window.
void postToSocketThread(std::function<void()> call);

// Process-wide default handlers.
struct Defaults {
    VEK_SOCK_ERROR_PROC pfnError;
    VEK_SOCK_EVENT_PROC pfnEvent;
    VEK_SOCK_PACKET_PROC pfnPacket;
};
Defaults& defaults();

// The proxy settings and the proxy client's hooks.
struct ProxySettings {
    BOOL bEnabled;
    char szHost[256];
    WORD wPort;
};
// A copy: the settings change on the caller's thread while the socket thread reads them.
ProxySettings proxySettings();
const VEK_SOCK_PROXY_HOOKS& proxyHooks();

// Routing: each builds a VEK_HANDLE and sends it to the owner window, or calls the socket's
// handler, or the default. No lock is held while these run.
void routeError(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szInfo);
// The same with a name of the caller's own instead of the Windows Sockets error name.
void routeNamedError(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szName, LPCSTR szInfo);
void routeEvent(PVEK_SOCKET pSock, DWORD dwEvent);
// The delivery result: non-zero to go on with the next buffered frame.
BOOL routePacket(PVEK_SOCKET pSock, WORD wID, DWORD dwSize, LPBYTE pData);
void routeAsync(PVEK_SOCKET pSock, DWORD dwTag, SOCKADDR_IN* pAddr);

// Event routing for one Windows Sockets notification (on the socket window's thread).
void onSelect(WPARAM wParam, LPARAM lParam);
// Tells a server's accept handler of a new connection (a record of mode VEK_SOCK_ACCEPTED that
// holds it); the handler sets up the record's owner and notifications.
void deliverAccepted(PVEK_SOCKET pServer, PVEK_SOCKET pNew);
// Reads once and dispatches every complete frame (packet mode, read event).
void readPackets(PVEK_SOCKET pSock);
// Turns packet mode on or off; on the socket window's thread, which owns the reassembly buffer.
BOOL setPacketMode(PVEK_SOCKET pSock, BOOL bOn);
// One pass of the retransmission timer.
void retransmit(void);
// The pending list's clean-up: frees an entry's frame copy.
void freePendingEntry(LPVOID pRecord);
// Drops every pending datagram of a socket.
void dropPending(PVEK_SOCKET pSock);

} // namespace vek::sock
