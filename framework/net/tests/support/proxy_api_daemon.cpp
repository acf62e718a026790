// Starting and stopping the SOCKS servers on the host's own processes.
#include "proxy_api_daemon.h"

#include "peer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

const char* kDante = "/usr/sbin/danted";
const char* kMicrosocks = "/usr/bin/microsocks";

// Waits until the server takes connections, or has ended, or 10 seconds have passed.
bool waitListening(int pid, int port) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PeerStream::connectTo(port).ok()) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::unique_ptr<ProxyDaemon> ProxyDaemon::dante(std::string* why) {
    // Dante learns its port from the configuration; %PORT% is filled in by start().
    const std::string config = "logoutput: stderr\n"
                               "internal: 127.0.0.1 port = %PORT%\n"
                               "external: 127.0.0.1\n"
                               "socksmethod: none\n"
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
    if (access(program.c_str(), X_OK) != 0) {
        *why = program + " is not installed";
        return nullptr;
    }
    char dirTemplate[] = "/tmp/vek2-socks-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        *why = "no temporary folder";
        return nullptr;
    }
    std::unique_ptr<ProxyDaemon> daemon(new ProxyDaemon);
    daemon->dir_ = dirTemplate;
    daemon->port_ = peerUnusedPort();
    std::string port = std::to_string(daemon->port_);
    std::string conf = daemon->dir_ + "/socks.conf";
    std::string log = daemon->dir_ + "/log";
    std::string pidFile = daemon->dir_ + "/pid";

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

    // Dante's helpers outlive its main process by a moment; as their subreaper this process can
    // wait for them too, instead of leaving them to an init that may never collect them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int pid = fork();
    if (pid == 0) {
        setpgid(0, 0); // the server and its helpers form a group of their own
        FILE* out = freopen(log.c_str(), "w", stderr);
        if (out) dup2(fileno(stderr), 1);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    daemon->pid_ = pid;
    if (pid < 0 || !waitListening(pid, daemon->port_)) {
        *why = program + " did not start: " + readFile(log);
        return nullptr; // the destructor stops what did start
    }
    return daemon;
}

ProxyDaemon::~ProxyDaemon() {
    if (pid_ > 0) {
        // End the server and its helpers, and collect every one of them.
        kill(-pid_, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            int status = 0;
            pid_t ended = waitpid(-pid_, &status, WNOHANG);
            if (ended < 0) break; // none of the group is left
            if (ended > 0) continue;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(-pid_, SIGKILL);
                deadline += std::chrono::seconds(5);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}
