// A peer for socket tests that talks through Linux sockets directly, never through the layer under
// test. Plain types only, so a test may include it next to <winsock.h>.
#pragma once

#include <cstdint>
#include <string>

namespace peer {

int listenTcp(uint16_t* port);            // on 127.0.0.1, an ephemeral port
int acceptTcp(int listener);              // blocking
int connectTcp(uint16_t port);            // blocking, to 127.0.0.1
int openUdp(uint16_t* port);              // bound on 127.0.0.1
uint16_t closedPort();                    // a loopback port that nothing listens on
bool sendAll(int fd, const std::string& data);
bool sendTo(int fd, uint16_t port, const std::string& data);
std::string receiveSome(int fd, int max); // blocking, at most `max` bytes
std::string receiveExactly(int fd, size_t size);
void closeGracefully(int fd);
void closeWithReset(int fd); // linger 0: the peer sees a reset
void setReceiveBuffer(int fd, int bytes);

// A name server on 127.0.0.1:53 that answers every query "no such name", on a thread of its own,
// for as long as the process runs. Only for a private network namespace.
bool startDenyingNameServer();

// A point-to-point link (a tun device), for tests in a network namespace of their own. With
// carrier a descriptor holds the device, so the link carries traffic; without, it is up but has no
// carrier yet.
class Tunnel {
public:
    Tunnel(const std::string& name, bool carrier);
    ~Tunnel();
    bool ok() const { return ok_; }

private:
    std::string name_;
    int fd_ = -1;
    bool ok_ = false;
};

} // namespace peer
