// A point-to-point link (a tun device) for network-detection tests; they run in a network
// namespace of their own, where creating links disturbs nobody. No Windows or POSIX types cross
// this header.
#pragma once

#include <string>

class PeerTunnel {
public:
    // carrier: a process holds the device, so the link carries traffic; without, the link is up
    // but has no carrier yet.
    PeerTunnel(const std::string& name, bool carrier);
    ~PeerTunnel();
    bool ok() const { return ok_; }

private:
    std::string name_;
    int fd_ = -1;
    bool ok_ = false;
};
