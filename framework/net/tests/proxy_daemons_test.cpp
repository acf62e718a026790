// The proxy client against real SOCKS servers started by the test on 127.0.0.1: Dante (CONNECT,
// BIND, UDP ASSOCIATE, version 4) and microsocks (version 5 CONNECT, optional login).
#include "support/peer.h"
#include "support/recorder.h"

#include "vekproxy.h"
#include "vektest.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool eventually(const std::function<bool()>& pred, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A proxy server process on a free loopback port, stopped (and waited for) at the end.
class Daemon {
public:
    Daemon(const std::string& program, std::vector<std::string> args) : port_(peerUnusedPort()) {
        dir_ = fs::temp_directory_path() / ("vek-proxy-" + std::to_string(getpid()) + "-" +
                                            std::to_string(port_));
        fs::create_directories(dir_);
        for (std::string& arg : args) {
            replace(arg, "@PORT@", std::to_string(port_));
            replace(arg, "@DIR@", dir_.string());
        }
        if (access(program.c_str(), X_OK) != 0)
            return;
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Daemon() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // True once the server accepts connections.
    bool ready() {
        return pid_ > 0 && eventually([&] { return PeerStream::connectTo(port_).ok(); });
    }
    int port() const { return port_; }
    const fs::path& dir() const { return dir_; }

    static void replace(std::string& text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), to);
    }

private:
    int port_;
    pid_t pid_ = -1;
    fs::path dir_;
};

const char kDantePath[] = "/usr/sbin/danted";
const char kMicrosocksPath[] = "/usr/bin/microsocks";

// Dante's configuration for loopback only, every command allowed, no login.
const char kDanteConfig[] = R"(logoutput: stderr
internal: 127.0.0.1 port = @PORT@
external: 127.0.0.1
socksmethod: none
clientmethod: none
user.privileged: root
user.unprivileged: nobody
client pass {
  from: 127.0.0.0/8 to: 0.0.0.0/0
}
socks pass {
  from: 0.0.0.0/0 to: 0.0.0.0/0
  command: bind connect udpassociate bindreply udpreply
}
)";

std::unique_ptr<Daemon> startDante() {
    auto daemon = std::make_unique<Daemon>(kDantePath, std::vector<std::string>{
                                                           "-f", "@DIR@/danted.conf", "-p",
                                                           "@DIR@/danted.pid"});
    return daemon;
}

class RealProxy : public SockTest {
protected:
    void TearDown() override {
        vekSockSetProxy(FALSE, NULL, 0);
        daemon.reset();
        SockTest::TearDown();
        VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
    }
    // Starts the server; the test is skipped where it is not installed.
    bool launch(const char* program, std::vector<std::string> args,
                const char* config = nullptr) {
        if (access(program, X_OK) != 0)
            return false;
        daemon = std::make_unique<Daemon>(program, args);
        if (config) {
            std::string text = config;
            Daemon::replace(text, "@PORT@", std::to_string(daemon->port()));
            std::ofstream(daemon->dir() / "danted.conf") << text;
            daemon = nullptr; // the configuration must exist before the server starts
        }
        return true;
    }
    bool startDante() {
        if (access(kDantePath, X_OK) != 0)
            return false;
        // The port is chosen before the configuration is written, then the server is started.
        int port = peerUnusedPort();
        fs::path dir = fs::temp_directory_path() /
                       ("vek-dante-" + std::to_string(getpid()) + "-" + std::to_string(port));
        fs::create_directories(dir);
        std::string text = kDanteConfig;
        Daemon::replace(text, "@PORT@", std::to_string(port));
        std::ofstream(dir / "danted.conf") << text;
        daemon = std::make_unique<Daemon>(
            kDantePath, std::vector<std::string>{"-f", (dir / "danted.conf").string(), "-p",
                                                 (dir / "danted.pid").string()},
            port);
        danteDir = dir;
        return true;
    }
    bool startMicrosocks(std::vector<std::string> extra = {}) {
        if (access(kMicrosocksPath, X_OK) != 0)
            return false;
        std::vector<std::string> args = {"-i", "127.0.0.1", "-p", "@PORT@", "-b", "127.0.0.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        daemon = std::make_unique<Daemon>(kMicrosocksPath, args);
        return true;
    }
    void useProxy() {
        ASSERT_TRUE(daemon->ready());
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)daemon->port());
    }
    PVEK_SOCKET owner(int nType, int nMode, DWORD dwVersion = 5) {
        PVEK_SOCKET sock = vekSockCreate(nType, nMode, 0);
        EXPECT_NE(sock, nullptr);
        if (sock) {
            recordAll(sock);
            vekProxySetExt(NULL, NULL, dwVersion, (PVEK_PROXY)sock->pProxy);
            vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT);
        }
        return sock;
    }
    static PVEK_PROXY record(PVEK_SOCKET sock) { return (PVEK_PROXY)sock->pProxy; }
    std::vector<Heard> heardOn(PVEK_SOCKET sock) {
        std::vector<Heard> out;
        for (const Heard& h : Recorder::the().all()) {
            if (h.sock == sock)
                out.push_back(h);
        }
        return out;
    }
    // A framed conversation through an outgoing stream: one connect, then packets both ways.
    void converse(DWORD dwVersion) {
        PeerListener dest;
        PVEK_SOCKET sock = owner(VEK_SOCK_TCP, VEK_SOCK_PACKET, dwVersion);
        SOCKADDR_IN addr = loopbackAddr(dest.port());
        ASSERT_TRUE(vekSockConnect(sock, &addr));
        PeerStream far(dest.accept());
        ASSERT_TRUE(far.ok());
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
        ASSERT_TRUE(vekSockSendPacket(sock, 501, "hello", 5, FALSE));
        EXPECT_EQ(far.receive(9), peerFrame(501, {'h', 'e', 'l', 'l', 'o'}));
        ASSERT_TRUE(far.send(peerFrame(502, {1, 2})));
        ASSERT_TRUE(far.send(peerFrame(503, {})));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 2));
        far.close();
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 2));
        auto heard = Recorder::the().all();
        ASSERT_EQ(heard.size(), 4u);
        EXPECT_EQ(heard[0].kind, Heard::Event);
        EXPECT_EQ(heard[0].id, (DWORD)VEK_SOCK_CONNECT);
        EXPECT_EQ(heard[1].id, 502u);
        EXPECT_EQ(heard[1].data, (Bytes{1, 2}));
        EXPECT_EQ(heard[2].id, 503u);
        EXPECT_EQ(heard[3].id, (DWORD)VEK_SOCK_CLOSE);
        for (const Heard& h : heard)
            EXPECT_EQ(h.sock, sock);
    }

    std::unique_ptr<Daemon> daemon;
    fs::path danteDir;
};

} // namespace
