// Real SOCKS servers for the proxy client's API tests, started on a free 127.0.0.1 port of their
// own and stopped again when the object goes. No Windows or POSIX types cross this header.
#pragma once

#include <memory>
#include <string>

class ProxyDaemon {
public:
    // Dante (SOCKS 4 and 5: CONNECT, BIND, UDP ASSOCIATE); null when it is not installed or does
    // not come up, with the reason in `why`.
    static std::unique_ptr<ProxyDaemon> dante(std::string* why);
    // microsocks (SOCKS 5 CONNECT only).
    static std::unique_ptr<ProxyDaemon> microsocks(std::string* why);
    ~ProxyDaemon();
    int port() const { return port_; }

private:
    // A configuration text makes a Dante command line, none a microsocks one.
    static std::unique_ptr<ProxyDaemon> start(const std::string& program,
                                              const std::string& configText, std::string* why);
    int pid_ = -1;
    int port_ = 0;
    std::string dir_;
};
