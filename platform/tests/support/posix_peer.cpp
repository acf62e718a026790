// A socket-test peer that talks through Linux sockets directly.
#include "posix_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace peer {
namespace {

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Reads back the port the kernel chose, for sockets bound to port 0.
uint16_t boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Gives a socket of `type` bound on loopback to a kernel-chosen port, or -1 when socket or bind
// fails; in that case `port` is left unchanged.
int bound(int type, uint16_t* port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    *port = boundPort(fd);
    return fd;
}

} // namespace

// The port is known before listen returns, so a test can connect as soon as this returns. Up to 16
// connections may wait to be accepted.
int listenTcp(uint16_t* port) {
    int fd = bound(SOCK_STREAM, port);
    return fd >= 0 && listen(fd, 16) == 0 ? fd : -1;
}

int acceptTcp(int listener) { return accept(listener, nullptr, nullptr); }

int connectTcp(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(port);
    return connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
}

int openUdp(uint16_t* port) { return bound(SOCK_DGRAM, port); }

// Binds a port and closes it without ever listening, so nothing listens on the number returned.
uint16_t closedPort() {
    uint16_t port = 0;
    int fd = bound(SOCK_STREAM, &port);
    close(fd);
    return port;
}

// Loops because send may take fewer bytes than offered. MSG_NOSIGNAL turns a closed peer into a
// false return instead of SIGPIPE.
bool sendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// True only when the whole datagram was sent in one call.
bool sendTo(int fd, uint16_t port, const std::string& data) {
    sockaddr_in a = loopback(port);
    return sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
           static_cast<ssize_t>(data.size());
}

// An error and an orderly close both give an empty string, and the caller cannot tell them apart.
std::string receiveSome(int fd, int max) {
    std::string buffer(max, '\0');
    ssize_t n = recv(fd, buffer.data(), max, 0);
    buffer.resize(n > 0 ? n : 0);
    return buffer;
}

// Stops at the first empty read, so a shorter result means the connection closed or failed first.
std::string receiveExactly(int fd, size_t size) {
    std::string all;
    while (all.size() < size) {
        std::string part = receiveSome(fd, static_cast<int>(size - all.size()));
        if (part.empty()) break;
        all += part;
    }
    return all;
}

void closeGracefully(int fd) { close(fd); }

// Linger on with a zero timeout makes close discard unsent data and send a reset instead of an
// orderly close.
void closeWithReset(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

void setReceiveBuffer(int fd, int bytes) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

// Returns false when port 53 cannot be bound. Otherwise the socket and its detached thread last
// until the process ends.
bool startDenyingNameServer() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(53);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    std::thread([fd] {
        unsigned char packet[512];
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // Shorter than the 12-byte DNS header, so there is nothing to answer.
            if (n < 12) continue;
            packet[2] = 0x80 | (packet[2] & 0x01); // a response, recursion desired as asked
            packet[3] = 0x80 | 3;                  // recursion available, NXDOMAIN
            for (int i = 6; i < 12; ++i) packet[i] = 0; // no answer, authority or extra records
            // The query goes back as its own reply, keeping its id and question with the flags and
            // counts rewritten.
            sendto(fd, packet, n, 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }).detach();
    return true;
}

// With carrier, TUNSETIFF creates the device and it lives as long as fd_. Without carrier, the ip
// tool creates a persistent device. ok_ becomes true only when bringing the link up succeeds.
Tunnel::Tunnel(const std::string& name, bool carrier) : name_(name) {
    if (carrier) {
        fd_ = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        struct ifreq request = {};
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
        if (fd_ < 0 || ioctl(fd_, TUNSETIFF, &request) != 0) return;
    } else if (std::system(("ip tuntap add dev " + name + " mode tun").c_str()) != 0) {
        return;
    }
    ok_ = std::system(("ip link set " + name + " up").c_str()) == 0;
}

Tunnel::~Tunnel() {
    if (fd_ >= 0) {
        close(fd_); // the device goes with the last descriptor that holds it
    } else {
        // A device the ip tool made stays until deleted, so it is removed here; errors are
        // silenced and the result is ignored.
        int ignored = std::system(("ip link del " + name_ + " 2>/dev/null").c_str());
        (void)ignored;
    }
}

} // namespace peer
