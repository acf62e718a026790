// The test peer on Linux sockets.
#include "peer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

int boundPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(fd, (sockaddr*)&addr, &len);
    return ntohs(addr.sin_port);
}

int bindLoopback(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in addr = loopback(0);
    if (fd < 0 || bind(fd, (sockaddr*)&addr, sizeof addr) != 0) return -1;
    return fd;
}

bool readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

void put16(Bytes& out, uint16_t v) {
    out.push_back((uint8_t)(v & 0xff));
    out.push_back((uint8_t)(v >> 8));
}

} // namespace

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes peerFrame(uint16_t id, const Bytes& payload) {
    Bytes out;
    put16(out, id);
    put16(out, (uint16_t)payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes peerSeqFrame(uint16_t id, uint16_t sequence, const Bytes& payload) {
    Bytes out;
    put16(out, id);
    put16(out, (uint16_t)(payload.size() + 2));
    put16(out, sequence);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

uint16_t peerGet16(const Bytes& bytes, size_t offset) {
    if (offset + 2 > bytes.size()) return 0xffff;
    return (uint16_t)(bytes[offset] | (bytes[offset + 1] << 8));
}

PeerListener::PeerListener() {
    fd_ = bindLoopback(SOCK_STREAM);
    if (fd_ >= 0 && listen(fd_, 4) == 0) port_ = boundPort(fd_);
}

PeerListener::~PeerListener() {
    if (fd_ >= 0) ::close(fd_);
}

int PeerListener::accept(int timeoutMs) {
    if (!readable(fd_, timeoutMs)) return -1;
    return ::accept(fd_, nullptr, nullptr);
}

PeerStream PeerStream::connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(port);
    if (fd >= 0 && connect(fd, (sockaddr*)&addr, sizeof addr) != 0) {
        ::close(fd);
        fd = -1;
    }
    return PeerStream(fd);
}

PeerStream::~PeerStream() {
    close();
}

void PeerStream::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int PeerStream::localPort() const {
    return boundPort(fd_);
}

bool PeerStream::send(const Bytes& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size();
}

Bytes PeerStream::receive(size_t count, int timeoutMs) {
    Bytes out;
    while (out.size() < count && readable(fd_, timeoutMs)) {
        uint8_t buffer[4096];
        size_t want = count - out.size() < sizeof buffer ? count - out.size() : sizeof buffer;
        ssize_t n = ::recv(fd_, buffer, want, 0);
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

bool PeerStream::waitClosed(int timeoutMs) {
    while (readable(fd_, timeoutMs)) {
        uint8_t buffer[4096];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0) return true;
        if (n < 0) return errno == ECONNRESET;
    }
    return false;
}

Bytes PeerStream::drain() {
    Bytes out;
    while (readable(fd_, 0)) {
        uint8_t buffer[4096];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

PeerDatagram::PeerDatagram() {
    fd_ = bindLoopback(SOCK_DGRAM);
    if (fd_ >= 0) port_ = boundPort(fd_);
}

PeerDatagram::~PeerDatagram() {
    if (fd_ >= 0) ::close(fd_);
}

bool PeerDatagram::sendTo(int port, const Bytes& bytes) {
    sockaddr_in addr = loopback(port);
    return sendto(fd_, bytes.data(), bytes.size(), 0, (sockaddr*)&addr, sizeof addr) ==
           (ssize_t)bytes.size();
}

Bytes PeerDatagram::receive(int timeoutMs, int* fromPort) {
    if (!readable(fd_, timeoutMs)) return {};
    uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, (sockaddr*)&from, &len);
    if (n < 0) return {};
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return Bytes(buffer, buffer + n);
}

std::vector<Bytes> PeerDatagram::drain() {
    std::vector<Bytes> out;
    while (readable(fd_, 0))
        out.push_back(receive(0));
    return out;
}

int peerUnusedPort() {
    int fd = bindLoopback(SOCK_STREAM);
    int port = boundPort(fd);
    ::close(fd);
    return port;
}

PeerPortHog::PeerPortHog(int from, int to) {
    for (int port = from; port <= to; port++) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr = loopback(port);
        if (fd >= 0 && bind(fd, (sockaddr*)&addr, sizeof addr) == 0)
            fds_.push_back(fd);
        else if (fd >= 0)
            ::close(fd);
    }
}

PeerPortHog::~PeerPortHog() {
    for (int fd : fds_)
        ::close(fd);
}
