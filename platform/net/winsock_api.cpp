// The Winsock calls. Each looks its socket up with the table locked, runs the system call without
// the lock (it may block), then takes the lock again to keep WSAAsyncSelect's re-enabling rules.
#include <winsock.h>

#include "async_select.h"
#include "sys_socket.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::net;

namespace {

// Sets the thread's last error and returns SOCKET_ERROR. Callers that return other types use it in
// a comma expression, such as `fail(x), INVALID_SOCKET`.
int fail(int code) {
    SetLastError(code);
    return SOCKET_ERROR;
}

// Read under the lock, since WSAStartup and WSACleanup on other threads change the count.
bool initialised() {
    SocketTable& table = socketTable();
    std::lock_guard lock(table.mutex);
    return table.startups > 0;
}

// A copy of the socket's record taken under the lock, or null (with the error set) when the
// library is not started or `s` is not an open socket.
bool lookUp(SOCKET s, SocketRecord& out) {
    // The record is copied so the caller can make blocking calls on copy.fd with the lock
    // released; the copy can be stale by then, so later updates go through withRecord.
    SocketTable& table = socketTable();
    std::lock_guard lock(table.mutex);
    if (table.startups == 0) return fail(WSANOTINITIALISED), false;
    SocketRecord* r = table.find(s);
    if (!r) return fail(WSAENOTSOCK), false;
    out = *r;
    return true;
}

// Runs `update` on the live record if the socket is still open.
template <class Update> void withRecord(SOCKET s, Update update) {
    // Finds the record again by handle, so a socket closed while the lock was released is skipped
    // without a word.
    SocketTable& table = socketTable();
    std::lock_guard lock(table.mutex);
    if (SocketRecord* r = table.find(s)) update(*r);
}

// Every address must hold the full 16-byte IPv4 form that sys_socket copies.
bool addressFits(const void* address, int size) { return address && size >= kAddressSize; }

// Errors that end a connection attempt. For a selected stream they are delivered through
// FD_CONNECT instead of being returned.
bool isConnectOutcome(int error) {
    return error == WSAECONNREFUSED || error == WSAETIMEDOUT || error == WSAENETUNREACH ||
           error == WSAEHOSTUNREACH || error == WSAEHOSTDOWN;
}

// Backing store for the hostent that gethostbyname returns; h_addr_list points into `addresses`,
// so that vector must not change after addressList is built.
struct HostEntryStorage {
    std::string name;
    std::vector<uint32_t> addresses;
    std::vector<char*> addressList;
    char* aliases[1] = {nullptr};
    hostent entry{};
};

} // namespace

namespace platform::net {
SocketTable& socketTable() {
    static SocketTable* table = new SocketTable; // outlives every static destructor
    return *table;
}
} // namespace platform::net

// Any version above 1.0 is accepted and answered with 1.1: a request for 2.2 succeeds with
// wVersion 1.1. Each success must be matched by one WSACleanup.
int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (!data) return WSAEFAULT;
    BYTE major = LOBYTE(versionRequested), minor = HIBYTE(versionRequested);
    if (major == 0 || (major == 1 && minor == 0)) return WSAVERNOTSUPPORTED;
    std::memset(data, 0, sizeof *data);
    data->wVersion = MAKEWORD(1, 1);
    data->wHighVersion = MAKEWORD(1, 1);
    std::snprintf(data->szDescription, sizeof data->szDescription, "VEK2 Windows Sockets 1.1");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxSockets = 32767;
    data->iMaxUdpDg = 65467;
    SocketTable& table = socketTable();
    std::lock_guard lock(table.mutex);
    ++table.startups;
    return 0;
}

// Only the call that brings the count to zero tears down. The service thread is stopped first,
// without the lock, then every socket is unwatched and closed and the table is emptied. The handle
// counter keeps running, so old handles are not given out again.
int WINAPI WSACleanup(void) {
    SocketTable& table = socketTable();
    {
        std::lock_guard lock(table.mutex);
        if (table.startups == 0) return fail(WSANOTINITIALISED);
        if (--table.startups > 0) return 0;
    }
    stopSelectService();
    std::lock_guard lock(table.mutex);
    for (auto& [handle, record] : table.all()) {
        stopWatching(record);
        sysClose(record.fd);
    }
    table.all().clear();
    return 0;
}

// Winsock errors live in the thread's Win32 last-error value, the same one fail() sets.
int WINAPI WSAGetLastError(void) { return static_cast<int>(GetLastError()); }

void WINAPI WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

// The descriptor is made non-blocking before the record changes, so a failure leaves the selection
// as it was. With events 0 the selection is cancelled and the window is not checked.
int WINAPI WSAAsyncSelect(SOCKET s, HWND hwnd, u_int msg, long events) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    if (events && !IsWindow(hwnd)) return fail(WSAEINVAL);
    if (!sysSetNonBlocking(copy.fd, true)) return fail(lastSocketError());
    withRecord(s, [&](SocketRecord& r) {
        r.nonBlocking = true;
        selectEvents(s, r, hwnd, msg, events);
    });
    return 0;
}

// sysOpen rejects types other than 1 and 2. The lock is taken only for the insert.
SOCKET WINAPI socket(int af, int type, int protocol) {
    if (!initialised()) return fail(WSANOTINITIALISED), INVALID_SOCKET;
    if (af != AF_INET) return fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
    int fd = sysOpen(type, protocol);
    if (fd < 0) return fail(lastSocketError()), INVALID_SOCKET;
    SocketRecord record;
    record.fd = fd;
    record.type = type;
    SocketTable& table = socketTable();
    std::lock_guard lock(table.mutex);
    return table.insert(record);
}

// The watch is dropped and the handle erased under the lock, so the service thread can no longer
// reach the record. The descriptor is closed after unlocking because close may block while
// lingering.
int WINAPI closesocket(SOCKET s) {
    SocketTable& table = socketTable();
    int fd;
    {
        std::lock_guard lock(table.mutex);
        if (table.startups == 0) return fail(WSANOTINITIALISED);
        SocketRecord* r = table.find(s);
        if (!r) return fail(WSAENOTSOCK);
        stopWatching(*r);
        fd = r->fd;
        table.erase(s);
    }
    sysClose(fd);
    return 0;
}

int WINAPI bind(SOCKET s, const struct sockaddr* name, int namelen) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    if (!addressFits(name, namelen)) return fail(WSAEFAULT);
    return sysBind(copy.fd, name) ? 0 : fail(lastSocketError());
}

// After listen succeeds, the socket is treated as if an accept had just happened, so FD_ACCEPT is
// armed for it.
int WINAPI listen(SOCKET s, int backlog) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    if (!copy.isStream()) return fail(WSAEOPNOTSUPP);
    if (!sysListen(copy.fd, backlog)) return fail(lastSocketError());
    withRecord(s, [&](SocketRecord& r) {
        r.listening = true;
        acceptConsumed(s, r);
    });
    return 0;
}

SOCKET WINAPI accept(SOCKET s, struct sockaddr* addr, int* addrlen) {
    SocketRecord listener;
    if (!lookUp(s, listener)) return INVALID_SOCKET;
    if (addr && (!addrlen || *addrlen < kAddressSize)) return fail(WSAEFAULT), INVALID_SOCKET;
    if (!listener.listening) return fail(WSAEINVAL), INVALID_SOCKET;
    // accept may block, so it runs on the snapshot's descriptor without the lock.
    int fd = sysAccept(listener.fd, addr);
    // The error is saved before the lock is taken again, so nothing done under the lock can
    // replace it.
    int error = fd < 0 ? lastSocketError() : 0;
    // Runs on success and failure alike, so even a would-block accept re-enables FD_ACCEPT.
    withRecord(s, [&](SocketRecord& r) { acceptConsumed(s, r); });
    if (fd < 0) return fail(error), INVALID_SOCKET;
    if (addrlen) *addrlen = kAddressSize;
    // Linux does not carry O_NONBLOCK over to the accepted descriptor, so it is set again; a
    // failure here is ignored.
    if (listener.nonBlocking) sysSetNonBlocking(fd, true);

    // The accepted socket takes over the listener's WSAAsyncSelect, as on Windows.
    SocketRecord record;
    record.fd = fd;
    record.type = listener.type;
    record.connected = true;
    record.nonBlocking = listener.nonBlocking;
    SocketTable& table = socketTable();
    std::lock_guard lock(table.mutex);
    SOCKET peer = table.insert(record);
    // Uses the listener's selection as it stood in the snapshot. find cannot return null here
    // because the record was inserted under this same lock.
    if (listener.events) {
        SocketRecord& r = *table.find(peer);
        selectEvents(peer, r, listener.window, listener.message, listener.events);
    }
    return peer;
}

int WINAPI connect(SOCKET s, const struct sockaddr* name, int namelen) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    if (!addressFits(name, namelen)) return fail(WSAEFAULT);
    if (copy.connecting) return fail(WSAEALREADY);
    if (copy.listening) return fail(WSAEINVAL);
    int result = sysConnect(copy.fd, name);
    int error = result < 0 ? lastSocketError() : 0;
    // A selected stream socket reports every connect outcome through FD_CONNECT instead of through
    // the return value.
    bool reportLater = copy.isStream() && copy.window;

    if (result == 0) {
        withRecord(s, [&](SocketRecord& r) {
            if (reportLater) connectFinished(s, r, 0);
            else r.connected = true;
        });
        // A selected stream always completes through FD_CONNECT, as on Windows.
        return reportLater ? fail(WSAEWOULDBLOCK) : 0;
    }
    // The handshake goes on in the kernel. connectStarted runs whether or not the socket is
    // selected, and the caller sees would-block.
    if (result == 1) {
        withRecord(s, [&](SocketRecord& r) { connectStarted(s, r); });
        return fail(WSAEWOULDBLOCK);
    }
    // Only the errors that end an attempt are delayed; others, such as an unsupported address
    // family, return at once.
    if (reportLater && isConnectOutcome(error)) {
        withRecord(s, [&](SocketRecord& r) { connectFinished(s, r, error); });
        return fail(WSAEWOULDBLOCK);
    }
    return fail(error);
}

// Flags other than MSG_OOB and MSG_DONTROUTE are dropped. A zero-length send with a null buffer is
// allowed.
static int sendCommon(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    if (len < 0) return fail(WSAEINVAL);
    if (!buf && len > 0) return fail(WSAEFAULT);
    if (to && !addressFits(to, tolen)) return fail(WSAEFAULT);
    int sent = sysSend(copy.fd, buf, len, flags & (MSG_OOB | MSG_DONTROUTE), to);
    if (sent >= 0) return sent;
    int error = lastSocketError();
    // Only a would-block failure marks the socket, so that FD_WRITE is posted once space returns.
    if (error == WSAEWOULDBLOCK) withRecord(s, [&](SocketRecord& r) { sendBlocked(s, r); });
    return fail(error);
}

int WINAPI send(SOCKET s, const char* buf, int len, int flags) {
    return sendCommon(s, buf, len, flags, nullptr, 0);
}

int WINAPI sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to,
                  int tolen) {
    return sendCommon(s, buf, len, flags, to, tolen);
}

// MSG_OOB and MSG_PEEK are the only flags passed on.
static int receiveCommon(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    if (len < 0) return fail(WSAEINVAL);
    if (!buf && len > 0) return fail(WSAEFAULT);
    if (from && (!fromlen || *fromlen < kAddressSize)) return fail(WSAEFAULT);
    bool truncated = false;
    int got = sysReceive(copy.fd, buf, len, flags & (MSG_OOB | MSG_PEEK), from, &truncated);
    int error = got < 0 ? lastSocketError() : 0;
    // Every receive attempt, failed or not, counts as consuming FD_READ, so the next readable
    // state posts it again.
    withRecord(s, [&](SocketRecord& r) { readConsumed(s, r); });
    if (got < 0) return fail(error);
    if (from && fromlen) *fromlen = kAddressSize;
    // recvmsg has already discarded the part of the datagram that did not fit, so the call fails
    // even though `got` bytes were written.
    if (truncated && !copy.isStream()) return fail(WSAEMSGSIZE); // buffer holds the datagram's start
    return got;
}

int WINAPI recv(SOCKET s, char* buf, int len, int flags) {
    return receiveCommon(s, buf, len, flags, nullptr, nullptr);
}

int WINAPI recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen) {
    return receiveCommon(s, buf, len, flags, from, fromlen);
}

int WINAPI shutdown(SOCKET s, int how) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    // SD_RECEIVE, SD_SEND and SD_BOTH are 0, 1 and 2, the same values as SHUT_RD, SHUT_WR and
    // SHUT_RDWR, so `how` passes through unchanged.
    if (how < SD_RECEIVE || how > SD_BOTH) return fail(WSAEINVAL);
    return sysShutdown(copy.fd, how) ? 0 : fail(lastSocketError());
}

int WINAPI getsockname(SOCKET s, struct sockaddr* name, int* namelen) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    // The buffer must hold the full 16-byte address; on success *namelen becomes 16.
    if (!namelen || !addressFits(name, *namelen)) return fail(WSAEFAULT);
    if (!sysLocalAddress(copy.fd, name)) return fail(lastSocketError());
    *namelen = kAddressSize;
    return 0;
}

int WINAPI getpeername(SOCKET s, struct sockaddr* name, int* namelen) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    if (!namelen || !addressFits(name, *namelen)) return fail(WSAEFAULT);
    if (!sysPeerAddress(copy.fd, name)) return fail(lastSocketError());
    *namelen = kAddressSize;
    return 0;
}

int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    // Levels and option numbers stay in their Windows form; sys_socket translates them and sets
    // the error for an unknown pair.
    return sysSetOption(copy.fd, level, optname, optval, optlen) ? 0 : fail(lastSocketError());
}

int WINAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    return sysGetOption(copy.fd, level, optname, optval, optlen) ? 0 : fail(lastSocketError());
}

int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp) {
    SocketRecord copy;
    if (!lookUp(s, copy)) return SOCKET_ERROR;
    if (!argp) return fail(WSAEFAULT);
    // FIONREAD never fails here, because a count that cannot be read comes back as 0.
    if (cmd == FIONREAD) {
        *argp = static_cast<u_long>(sysBytesAvailable(copy.fd));
        return 0;
    }
    if (cmd != FIONBIO) return fail(WSAEINVAL);
    bool on = *argp != 0;
    if (!on && copy.window) return fail(WSAEINVAL); // a selected socket stays non-blocking
    if (!sysSetNonBlocking(copy.fd, on)) return fail(lastSocketError());
    // The record follows the descriptor only after the system call has succeeded.
    withRecord(s, [&](SocketRecord& r) { r.nonBlocking = on; });
    return 0;
}

struct hostent* WINAPI gethostbyname(const char* name) {
    if (!initialised()) return fail(WSANOTINITIALISED), nullptr;
    if (!name) return fail(WSAEFAULT), nullptr;
    // One result per thread, overwritten by the next call on that thread; the returned pointers
    // stay valid until then.
    thread_local HostEntryStorage storage;
    storage = HostEntryStorage{};
    int error = sysLookupHost(name, storage.addresses, storage.name);
    if (error) return fail(error), nullptr;
    // Built only after the lookup has finished filling `addresses`, so the element pointers stay
    // put.
    for (uint32_t& address : storage.addresses)
        storage.addressList.push_back(reinterpret_cast<char*>(&address));
    // h_addr_list ends in a null entry; h_aliases is the one-element null list, so no aliases are
    // given.
    storage.addressList.push_back(nullptr);
    storage.entry.h_name = storage.name.data();
    storage.entry.h_aliases = storage.aliases;
    storage.entry.h_addrtype = AF_INET;
    storage.entry.h_length = 4;
    storage.entry.h_addr_list = storage.addressList.data();
    return &storage.entry;
}

int WINAPI gethostname(char* name, int namelen) {
    if (!initialised()) return fail(WSANOTINITIALISED);
    if (!name || namelen <= 0) return fail(WSAEFAULT);
    // Any failure of the system call is reported as WSAEFAULT.
    return sysHostName(name, namelen) ? 0 : fail(WSAEFAULT);
}

// Returns the parsed address in network order, or INADDR_NONE for null text or any parse failure.
u_long WINAPI inet_addr(const char* cp) {
    uint32_t address;
    return sysParseIPv4(cp, &address) ? address : INADDR_NONE;
}

char* WINAPI inet_ntoa(struct in_addr in) {
    thread_local char text[16];
    // The bytes are printed in memory order, which for a network-order address is the dotted
    // order.
    const auto& b = in.S_un.S_un_b;
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b.s_b1, b.s_b2, b.s_b3, b.s_b4);
    return text;
}

namespace {

// Network order is big-endian. Spelled with shifts, the swap is portable, and compilers turn it
// into a single byte-swap instruction.
constexpr uint16_t networkOrder16(uint16_t v) {
    // On a little-endian host, 0x1234 becomes 0x3412.
    if constexpr (std::endian::native == std::endian::big) return v;
    return uint16_t((v >> 8) | (v << 8));
}

constexpr uint32_t networkOrder32(uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) return v;
    // Each byte moves to the mirrored position, so 0xAABBCCDD becomes 0xDDCCBBAA.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

static_assert(std::endian::native != std::endian::little || networkOrder32(0x01020304u) == 0x04030201u);

} // namespace

// The swap is its own inverse, so host-to-network and network-to-host share one function.
u_short WINAPI htons(u_short v) { return networkOrder16(v); }
u_short WINAPI ntohs(u_short v) { return networkOrder16(v); }
u_long WINAPI htonl(u_long v) { return networkOrder32(v); }
u_long WINAPI ntohl(u_long v) { return networkOrder32(v); }
