// The Linux side of the socket calls, in plain types so that the Winsock half never sees a system
// socket header. Addresses cross as the 16-byte IPv4 socket address, whose layout Linux and Windows
// share. Failing calls return -1 (or false) and leave the Winsock code in lastSocketError().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

constexpr int kAddressSize = 16;

int lastSocketError();             // the Winsock code of the last failed call on this thread
int socketErrorFromErrno(int err); // errno -> Winsock code

int sysOpen(int type, int protocol);
void sysClose(int fd);
bool sysBind(int fd, const void* address);
bool sysListen(int fd, int backlog);
int sysAccept(int fd, void* addressOut); // addressOut may be null
// Returns 0 when connected at once, 1 when the connection is under way, -1 on failure.
int sysConnect(int fd, const void* address);
int sysSend(int fd, const void* data, int size, int flags, const void* to);
// `truncated` reports a datagram larger than the buffer.
int sysReceive(int fd, void* data, int size, int flags, void* fromOut, bool* truncated);
bool sysShutdown(int fd, int how);
bool sysLocalAddress(int fd, void* addressOut);
bool sysPeerAddress(int fd, void* addressOut);
bool sysSetNonBlocking(int fd, bool on);
// Windows option levels and numbers; values in Windows' forms (DWORD milliseconds, u_short linger).
bool sysSetOption(int fd, int level, int option, const void* value, int size);
bool sysGetOption(int fd, int level, int option, void* value, int* size);
int sysBytesAvailable(int fd);
int sysPendingError(int fd); // SO_ERROR as a Winsock code, 0 when none

struct Readiness {
    bool readable = false;
    bool writable = false;
    bool peerClosed = false; // the peer shut its sending side (or the connection is gone)
    bool hangUp = false;     // both directions are closed
    bool failed = false;
};
Readiness sysPollNow(int fd);

// IPv4 addresses (network order) of `name`; 0 or the Winsock resolver error.
int sysLookupHost(const char* name, std::vector<uint32_t>& addresses, std::string& canonicalName);
bool sysHostName(char* name, int size);
// Parses the dotted forms inet_addr accepts (a.b.c.d, a.b.c, a.b, a; decimal, octal, hex).
bool sysParseIPv4(const char* text, uint32_t* networkOrder);

} // namespace platform::net
