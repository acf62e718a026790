// Real SOCKS servers for the proxy client's API tests, started on a free 127.0.0.1 port of their
// own and stopped again when the object goes. No Windows or POSIX types cross this header.
#pragma once

#include <vektest_support.h>

#include <memory>
#include <string>
#include <vector>

class ProxyDaemon {
public:
    // Dante (SOCKS 4 and 5: CONNECT, BIND, UDP ASSOCIATE); null when it is not installed or does
    // not come up, with the reason in `why`. With `requireLogin` it takes SOCKS 5 clients only
    // after a user name and password login, checked against the system's accounts.
    static std::unique_ptr<ProxyDaemon> dante(std::string* why, bool requireLogin = false);
    // microsocks (SOCKS 5 CONNECT only); with a user name it requires a login with that name and
    // password.
    static std::unique_ptr<ProxyDaemon> microsocks(std::string* why, const std::string& user = "",
                                                   const std::string& password = "");
    ~ProxyDaemon();
    int port() const { return port_; }

private:
    // A configuration text makes a Dante command line, none a microsocks one with `login`
    // (user and password) added when given.
    static std::unique_ptr<ProxyDaemon> start(const std::string& program,
                                              const std::string& configText,
                                              const std::vector<std::string>& login,
                                              std::string* why);
    // The folder goes last, after the server that writes into it has stopped.
    vektest::TempFolder dir_{"vek2-socks"};
    std::unique_ptr<vektest::ChildProcess> process_;
    int port_ = 0;
};
