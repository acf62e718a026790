// Starting and stopping the SOCKS servers as child processes of the test.
#include "proxy_daemon.h"

#include "peer.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace {

const char* kDante = "/usr/sbin/danted";
const char* kMicrosocks = "/usr/bin/microsocks";

// Waits until the server takes connections, or has ended, or 10 seconds have passed.
bool waitListening(vektest::ChildProcess& process, int port) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PeerStream::connectTo(port).ok()) return true;
        if (!process.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

std::unique_ptr<ProxyDaemon> ProxyDaemon::dante(std::string* why, bool requireLogin) {
    // Dante learns its port from the configuration; %PORT% is filled in by start().
    const std::string config = std::string("logoutput: stderr\n"
                                           "internal: 127.0.0.1 port = %PORT%\n"
                                           "external: 127.0.0.1\n") +
                               (requireLogin ? "socksmethod: username\n" : "socksmethod: none\n") +
                               "clientmethod: none\n"
                               "user.privileged: root\n"
                               "user.unprivileged: nobody\n"
                               "client pass {\n"
                               "  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
                               "  log: error\n"
                               "}\n"
                               "socks pass {\n"
                               "  from: 0.0.0.0/0 to: 0.0.0.0/0\n"
                               "  command: bind connect udpassociate bindreply udpreply\n"
                               "  log: error\n"
                               "}\n";
    return start(kDante, config, {}, why);
}

std::unique_ptr<ProxyDaemon> ProxyDaemon::microsocks(std::string* why, const std::string& user,
                                                     const std::string& password) {
    if (user.empty()) return start(kMicrosocks, "", {}, why);
    return start(kMicrosocks, "", {"-u", user, "-P", password}, why);
}

std::unique_ptr<ProxyDaemon> ProxyDaemon::start(const std::string& program,
                                                const std::string& configText,
                                                const std::vector<std::string>& login,
                                                std::string* why) {
    if (!vektest::isExecutable(program)) {
        *why = program + " is not installed";
        return nullptr;
    }
    std::unique_ptr<ProxyDaemon> daemon(new ProxyDaemon);
    if (daemon->dir_.path().empty()) {
        *why = "no temporary folder";
        return nullptr;
    }
    daemon->port_ = peerUnusedPort();
    std::string port = std::to_string(daemon->port_);
    std::string conf = daemon->dir_.file("socks.conf");
    std::string log = daemon->dir_.file("log");
    std::string pidFile = daemon->dir_.file("pid");

    std::vector<std::string> args{program};
    if (!configText.empty()) {
        std::string text = configText;
        text.replace(text.find("%PORT%"), 6, port);
        std::ofstream(conf) << text;
        args.insert(args.end(), {"-f", conf, "-p", pidFile});
    } else {
        args.insert(args.end(), {"-i", "127.0.0.1", "-p", port, "-b", "127.0.0.1"});
        args.insert(args.end(), login.begin(), login.end());
    }

    daemon->process_ = std::make_unique<vektest::ChildProcess>(args, log);
    if (!waitListening(*daemon->process_, daemon->port_)) {
        *why = program + " did not start: " + vektest::readFile(log);
        return nullptr; // the destructor stops what did start
    }
    return daemon;
}

ProxyDaemon::~ProxyDaemon() {
    // Stops the server and its helpers and collects every one of them, then removes the folder.
    process_.reset();
}
