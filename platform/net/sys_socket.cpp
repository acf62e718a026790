// The Linux side of the socket calls, in plain types.
#include "sys_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {
namespace {

// Kept per thread, so a failure on one thread never overwrites the code another thread is about to
// read through lastSocketError().
thread_local int tLastError = 0;

struct ErrnoMapping {
    int err;
    int wsa;
};

// Winsock numbers its codes after the BSD errno values, offset by 10000.
constexpr ErrnoMapping kErrnoToWinsock[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},       {EPERM, 10013},
    {EFAULT, 10014},       {EINVAL, 10022},          {EMFILE, 10024},       {ENFILE, 10024},
    {EWOULDBLOCK, 10035},  {EINPROGRESS, 10036},     {EALREADY, 10037},     {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045}, {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053}, {ECONNRESET, 10054},
    {EPIPE, 10054},        {ENOBUFS, 10055},         {ENOMEM, 10055},       {EISCONN, 10056},
    {ENOTCONN, 10057},     {ESHUTDOWN, 10058},       {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {ELOOP, 10062},           {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065}, {ENOTEMPTY, 10066},
};

// Records errno as a Winsock code and returns false, so a call can end in `ok || fail()`; it must
// run straight after the failing system call, before anything else can change errno.
bool fail() {
    tLastError = socketErrorFromErrno(errno);
    return false;
}

// The int form, for calls whose failure value is -1.
int failInt() {
    fail();
    return -1;
}

// Copies exactly 16 bytes, so the caller must already have checked the buffer's size; the family
// check reads the copied field, which sits where Windows puts it too.
bool toSystemAddress(const void* address, sockaddr_in& out) {
    std::memcpy(&out, address, sizeof out);
    if (out.sin_family != AF_INET) {
        tLastError = 10047; // address family not supported
        return false;
    }
    return true;
}

// A null `out` means the caller does not want the address.
void fromSystemAddress(const sockaddr_in& in, void* out) {
    if (out) std::memcpy(out, &in, kAddressSize);
}

// One row per supported Windows option: its Windows level and number, the Linux level and option,
// and how the value is converted between the two forms.
struct OptionMapping {
    int winLevel, winOption, level, option;
    enum Kind { Int, Milliseconds, Linger, DontLinger } kind;
};

constexpr int kWinSolSocket = 0xffff;
// Two rows lead to SO_LINGER: one takes the two-field linger value, and the row with the bitwise
// complement of its number takes a single flag with the opposite meaning. A pair not listed here
// fails in findOption.
constexpr OptionMapping kOptions[] = {
    {kWinSolSocket, 0x0001, SOL_SOCKET, SO_DEBUG, OptionMapping::Int},
    {kWinSolSocket, 0x0002, SOL_SOCKET, SO_ACCEPTCONN, OptionMapping::Int},
    {kWinSolSocket, 0x0004, SOL_SOCKET, SO_REUSEADDR, OptionMapping::Int},
    {kWinSolSocket, 0x0008, SOL_SOCKET, SO_KEEPALIVE, OptionMapping::Int},
    {kWinSolSocket, 0x0010, SOL_SOCKET, SO_DONTROUTE, OptionMapping::Int},
    {kWinSolSocket, 0x0020, SOL_SOCKET, SO_BROADCAST, OptionMapping::Int},
    {kWinSolSocket, 0x0080, SOL_SOCKET, SO_LINGER, OptionMapping::Linger},
    {kWinSolSocket, ~0x0080, SOL_SOCKET, SO_LINGER, OptionMapping::DontLinger},
    {kWinSolSocket, 0x0100, SOL_SOCKET, SO_OOBINLINE, OptionMapping::Int},
    {kWinSolSocket, 0x1001, SOL_SOCKET, SO_SNDBUF, OptionMapping::Int},
    {kWinSolSocket, 0x1002, SOL_SOCKET, SO_RCVBUF, OptionMapping::Int},
    {kWinSolSocket, 0x1005, SOL_SOCKET, SO_SNDTIMEO, OptionMapping::Milliseconds},
    {kWinSolSocket, 0x1006, SOL_SOCKET, SO_RCVTIMEO, OptionMapping::Milliseconds},
    {kWinSolSocket, 0x1007, SOL_SOCKET, SO_ERROR, OptionMapping::Int},
    {kWinSolSocket, 0x1008, SOL_SOCKET, SO_TYPE, OptionMapping::Int},
    {IPPROTO_TCP, 0x0001, IPPROTO_TCP, TCP_NODELAY, OptionMapping::Int},
};

// Linear search on the Windows pair; on a miss it sets the error itself, so callers just return
// false.
const OptionMapping* findOption(int level, int option) {
    for (const auto& m : kOptions)
        if (m.winLevel == level && m.winOption == option) return &m;
    tLastError = 10042; // bad option or level
    return nullptr;
}

// The Windows linger value: two 16-bit fields, 4 bytes in all, unlike Linux's pair of ints.
struct WinLinger {
    uint16_t onoff, seconds;
};

} // namespace

int lastSocketError() { return tLastError; }

// An errno that is not in the table falls back to the invalid-argument code rather than failing;
// ENOMEM, for example, becomes 10055, the same code as ENOBUFS.
int socketErrorFromErrno(int err) {
    for (const auto& m : kErrnoToWinsock)
        if (m.err == err) return m.wsa;
    return 10022;
}

// Types 1 and 2 follow SocketRecord's numbering. Only IPv4 sockets are made, and SOCK_CLOEXEC
// keeps the descriptor out of child processes.
int sysOpen(int type, int protocol) {
    int kind = type == 1 ? SOCK_STREAM : type == 2 ? SOCK_DGRAM : -1;
    if (kind < 0) {
        tLastError = 10044; // socket type not supported
        return -1;
    }
    int fd = ::socket(AF_INET, kind | SOCK_CLOEXEC, protocol);
    return fd < 0 ? failInt() : fd;
}

void sysClose(int fd) { ::close(fd); }

bool sysBind(int fd, const void* address) {
    sockaddr_in sa;
    if (!toSystemAddress(address, sa)) return false;
    return ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 || fail();
}

bool sysListen(int fd, int backlog) { return ::listen(fd, backlog) == 0 || fail(); }

// accept4 sets close-on-exec at once. On Linux the new descriptor does not take on the listener's
// O_NONBLOCK, so the caller has to set it again.
int sysAccept(int fd, void* addressOut) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int peer = ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (peer < 0) return failInt();
    fromSystemAddress(sa, addressOut);
    return peer;
}

// EINPROGRESS is not a failure here. On a non-blocking socket it means the handshake has started,
// so it returns 1 and records no error.
int sysConnect(int fd, const void* address) {
    sockaddr_in sa;
    if (!toSystemAddress(address, sa)) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 0;
    if (errno == EINPROGRESS) return 1;
    return failInt();
}

// MSG_NOSIGNAL turns a write to a closed connection into EPIPE, mapped to a reset, instead of a
// SIGPIPE that would end the process. With no `to`, the connected address is used.
int sysSend(int fd, const void* data, int size, int flags, const void* to) {
    sockaddr_in sa;
    if (to && !toSystemAddress(to, sa)) return -1;
    ssize_t n = ::sendto(fd, data, size, flags | MSG_NOSIGNAL,
                         to ? reinterpret_cast<sockaddr*>(&sa) : nullptr, to ? sizeof sa : 0);
    return n < 0 ? failInt() : static_cast<int>(n);
}

// recvmsg is used so that msg_flags can report MSG_TRUNC for a datagram that did not fit. The
// sender's address is copied only when the kernel filled a whole IPv4 address; otherwise `fromOut`
// keeps its contents.
int sysReceive(int fd, void* data, int size, int flags, void* fromOut, bool* truncated) {
    sockaddr_in sa{};
    iovec io{data, static_cast<size_t>(size)};
    msghdr msg{};
    msg.msg_name = &sa;
    msg.msg_namelen = sizeof sa;
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    ssize_t n = ::recvmsg(fd, &msg, flags);
    if (n < 0) return failInt();
    if (truncated) *truncated = (msg.msg_flags & MSG_TRUNC) != 0;
    if (msg.msg_namelen >= sizeof sa) fromSystemAddress(sa, fromOut);
    return static_cast<int>(n);
}

bool sysShutdown(int fd, int how) { return ::shutdown(fd, how) == 0 || fail(); }

bool sysLocalAddress(int fd, void* addressOut) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return fail();
    fromSystemAddress(sa, addressOut);
    return true;
}

bool sysPeerAddress(int fd, void* addressOut) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return fail();
    fromSystemAddress(sa, addressOut);
    return true;
}

// Read-modify-write of the status flags, so the other flags on the descriptor survive.
bool sysSetNonBlocking(int fd, bool on) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return fail();
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) == 0 || fail();
}

bool sysSetOption(int fd, int level, int option, const void* value, int size) {
    const OptionMapping* m = findOption(level, option);
    if (!m) return false;
    // Linger needs all 4 bytes of the Windows structure; the other kinds accept as little as one
    // byte.
    if (!value || size < (m->kind == OptionMapping::Linger ? 4 : 1)) {
        tLastError = 10014;
        return false;
    }
    switch (m->kind) {
    case OptionMapping::Int: {
        int v = 0;
        std::memcpy(&v, value, std::min<int>(size, sizeof v)); // Windows accepts a BOOL or a char
        // A single byte is taken as the whole value on any host byte order; the memcpy alone would
        // only fill v's first byte.
        if (size == 1) v = *static_cast<const unsigned char*>(value);
        return ::setsockopt(fd, m->level, m->option, &v, sizeof v) == 0 || fail();
    }
    case OptionMapping::Milliseconds: {
        uint32_t ms = 0;
        std::memcpy(&ms, value, std::min<int>(size, sizeof ms));
        // Windows passes a DWORD of milliseconds; 2500, for example, becomes 2 seconds and 500000
        // microseconds.
        timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
        return ::setsockopt(fd, m->level, m->option, &tv, sizeof tv) == 0 || fail();
    }
    // The 16-bit pair is widened to Linux's ints, and any non-zero onoff becomes 1.
    case OptionMapping::Linger: {
        WinLinger wl;
        std::memcpy(&wl, value, sizeof wl);
        ::linger l{wl.onoff ? 1 : 0, wl.seconds};
        return ::setsockopt(fd, m->level, m->option, &l, sizeof l) == 0 || fail();
    }
    // The inverted flag: a non-zero value turns lingering off, and zero turns it on with a timeout
    // of 0 seconds.
    case OptionMapping::DontLinger: {
        int v = 0;
        std::memcpy(&v, value, std::min<int>(size, sizeof v));
        ::linger l{v ? 0 : 1, 0};
        return ::setsockopt(fd, m->level, m->option, &l, sizeof l) == 0 || fail();
    }
    }
    return false;
}

bool sysGetOption(int fd, int level, int option, void* value, int* size) {
    const OptionMapping* m = findOption(level, option);
    if (!m) return false;
    // Every value comes back as 4 bytes, so a smaller buffer is refused; on success *size is set
    // to 4.
    if (!value || !size || *size < 4) {
        tLastError = 10014;
        return false;
    }
    if (m->kind == OptionMapping::Linger || m->kind == OptionMapping::DontLinger) {
        ::linger l{};
        socklen_t len = sizeof l;
        if (::getsockopt(fd, m->level, m->option, &l, &len) != 0) return fail();
        // Both linger forms come from one SO_LINGER query, narrowed to the Windows shapes.
        WinLinger wl{static_cast<uint16_t>(l.l_onoff), static_cast<uint16_t>(l.l_linger)};
        int dont = l.l_onoff ? 0 : 1;
        if (m->kind == OptionMapping::Linger) std::memcpy(value, &wl, sizeof wl);
        else std::memcpy(value, &dont, sizeof dont);
        *size = 4;
        return true;
    }
    if (m->kind == OptionMapping::Milliseconds) {
        timeval tv{};
        socklen_t len = sizeof tv;
        if (::getsockopt(fd, m->level, m->option, &tv, &len) != 0) return fail();
        // Converted back to milliseconds; 2 s and 500000 µs give 2500.
        uint32_t ms = static_cast<uint32_t>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
        std::memcpy(value, &ms, sizeof ms);
        *size = 4;
        return true;
    }
    int v = 0;
    socklen_t len = sizeof v;
    if (::getsockopt(fd, m->level, m->option, &v, &len) != 0) return fail();
    // SO_ERROR holds an errno and is turned into a Winsock code. SO_TYPE goes back to the 1/2
    // numbering, where anything that is not a stream reads as 2.
    if (m->option == SO_ERROR && m->level == SOL_SOCKET) v = v ? socketErrorFromErrno(v) : 0;
    if (m->option == SO_TYPE && m->level == SOL_SOCKET) v = v == SOCK_STREAM ? 1 : 2;
    std::memcpy(value, &v, sizeof v);
    *size = 4;
    return true;
}

// A failed ioctl reads as 0 bytes pending, not as an error.
int sysBytesAvailable(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// Reading SO_ERROR also clears it in the kernel, so a pending error is reported only once.
int sysPendingError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return socketErrorFromErrno(errno);
    return err ? socketErrorFromErrno(err) : 0;
}

// A zero timeout makes this a snapshot that never blocks; with no events, or a poll error, every
// field stays false. POLLHUP also counts as a peer close, as in EventPoller.
Readiness sysPollNow(int fd) {
    pollfd p{fd, POLLIN | POLLOUT | POLLRDHUP, 0};
    Readiness r;
    if (::poll(&p, 1, 0) <= 0) return r;
    r.readable = p.revents & POLLIN;
    r.writable = p.revents & POLLOUT;
    r.peerClosed = p.revents & (POLLRDHUP | POLLHUP);
    r.hangUp = p.revents & POLLHUP;
    r.failed = p.revents & POLLERR;
    return r;
}

// Asking for one socket type stops getaddrinfo from listing each address once per type. Any
// duplicates still present are dropped in the loop below, and the first-seen order is kept.
int sysLookupHost(const char* name, std::vector<uint32_t>& addresses, std::string& canonicalName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(name, nullptr, &hints, &found);
    // getaddrinfo's failures are mapped to Winsock resolver codes; EAI_SYSTEM is split by errno.
    switch (rc) {
    case 0: break;
    case EAI_NONAME: return 11001;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
    case EAI_AGAIN: return 11002;
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: return errno == ENOENT ? 11001 : 11002;
    default: return 11003;
    }
    // When the resolver gives no canonical name, the name that was asked for is used.
    canonicalName = found->ai_canonname ? found->ai_canonname : name;
    for (addrinfo* a = found; a; a = a->ai_next) {
        uint32_t ip = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (uint32_t known : addresses) seen |= known == ip;
        if (!seen) addresses.push_back(ip);
    }
    ::freeaddrinfo(found);
    // A lookup that succeeds but yields no address is still reported as an error.
    return addresses.empty() ? 11004 : 0;
}

bool sysHostName(char* name, int size) { return ::gethostname(name, size) == 0 || fail(); }

// A null text is refused before inet_aton is called, and so is any string inet_aton rejects.
bool sysParseIPv4(const char* text, uint32_t* networkOrder) {
    in_addr a{};
    if (!text || ::inet_aton(text, &a) == 0) return false;
    *networkOrder = a.s_addr;
    return true;
}

} // namespace platform::net
