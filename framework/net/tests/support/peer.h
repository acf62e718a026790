// A peer that speaks the bytes on the host's own sockets, on 127.0.0.1 only, so that the layer
// under test is checked against something other than itself. No Windows or POSIX types cross this
// header.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Builds a frame by hand: identifier, length, the optional sequence, the payload (little-endian).
Bytes peerFrame(uint16_t id, const Bytes& payload);
// The parts one after another.
Bytes concat(std::initializer_list<Bytes> parts);
Bytes peerSeqFrame(uint16_t id, uint16_t sequence, const Bytes& payload);
uint16_t peerGet16(const Bytes& bytes, size_t offset);

// A stream listener; accept() waits for the layer to connect.
class PeerListener {
public:
    PeerListener();
    ~PeerListener();
    int port() const { return port_; }
    // A connected stream (file descriptor), or -1 after timeoutMs of real time.
    int accept(int timeoutMs = 5000);

private:
    int fd_ = -1;
    int port_ = 0;
};

// One connected stream.
class PeerStream {
public:
    explicit PeerStream(int fd) : fd_(fd) {}
    // Connects to 127.0.0.1:port; check ok().
    static PeerStream connectTo(int port);
    ~PeerStream();
    PeerStream(PeerStream&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    bool ok() const { return fd_ >= 0; }
    int localPort() const;
    bool send(const Bytes& bytes);
    // Exactly `count` bytes, or what arrived before timeoutMs of real time passed.
    Bytes receive(size_t count, int timeoutMs = 5000);
    // Whatever is waiting now, without waiting.
    Bytes drain();
    // True once the other end has closed (data before the close is dropped), false after timeoutMs.
    bool waitClosed(int timeoutMs = 5000);
    void close();

private:
    int fd_;
};

// A datagram endpoint bound to 127.0.0.1.
class PeerDatagram {
public:
    PeerDatagram();
    ~PeerDatagram();
    int port() const { return port_; }
    bool sendTo(int port, const Bytes& bytes);
    // One datagram (empty when none arrived within timeoutMs of real time); its sender's port.
    Bytes receive(int timeoutMs = 5000, int* fromPort = nullptr);
    // Every datagram waiting now.
    std::vector<Bytes> drain();

private:
    int fd_ = -1;
    int port_ = 0;
};

// A local port on which nothing listens (bound to find it, then released).
int peerUnusedPort();

// Holds datagram ports from..to on 127.0.0.1 (those it can get) for as long as it lives.
class PeerPortHog {
public:
    PeerPortHog(int from, int to);
    ~PeerPortHog();

private:
    std::vector<int> fds_;
};
