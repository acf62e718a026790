// The proxy client against real SOCKS servers started by the test on 127.0.0.1: Dante (CONNECT,
// BIND, UDP ASSOCIATE, version 4) and microsocks (version 5 CONNECT, optional login).
#include "support/peer.h"
#include "support/recorder.h"

#include "vekproxy.h"

#include <fcntl.h>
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

const char kDantePath[] = "/usr/sbin/danted";
const char kMicrosocksPath[] = "/usr/bin/microsocks";

// Dante on loopback only, every command allowed, no login.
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

// Waits for something a server or the socket thread does (real time as a safety net only).
bool eventually(const std::function<bool()>& pred, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A proxy server on a free loopback port with a folder of its own; stopped and waited for at the
// end (Dante's own children leave with it).
class Daemon {
public:
    Daemon() : port_(peerUnusedPort()) {
        dir_ = fs::temp_directory_path() /
               ("vek-proxy-" + std::to_string(getpid()) + "-" + std::to_string(port_));
        fs::create_directories(dir_);
    }
    ~Daemon() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // Writes a file into the folder, with @PORT@ replaced.
    void write(const char* name, std::string text) {
        replaceAll(text, "@PORT@", std::to_string(port_));
        std::ofstream(dir_ / name) << text;
    }
    // Starts the program (@PORT@ and @DIR@ replaced in its arguments); true once it accepts.
    bool start(const char* program, std::vector<std::string> args) {
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            replaceAll(arg, "@PORT@", std::to_string(port_));
            replaceAll(arg, "@DIR@", dir_.string());
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid_ > 0 && eventually([&] { return PeerStream::connectTo(port_).ok(); });
    }
    int port() const { return port_; }

private:
    int port_;
    pid_t pid_ = -1;
    fs::path dir_;
};

class RealProxy : public SockTest {
protected:
    void TearDown() override {
        vekSockSetProxy(FALSE, NULL, 0);
        SockTest::TearDown();
        daemon.reset();
    }
    // False (the test is then skipped) where the server is not installed.
    bool startDante() {
        if (access(kDantePath, X_OK) != 0) return false;
        daemon = std::make_unique<Daemon>();
        daemon->write("danted.conf", kDanteConfig);
        EXPECT_TRUE(daemon->start(kDantePath, {"-f", "@DIR@/danted.conf", "-p", "@DIR@/pid"}));
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)daemon->port());
        return true;
    }
    bool startMicrosocks(std::vector<std::string> login = {}) {
        if (access(kMicrosocksPath, X_OK) != 0) return false;
        daemon = std::make_unique<Daemon>();
        std::vector<std::string> args = {"-i", "127.0.0.1", "-p", "@PORT@", "-b", "127.0.0.1"};
        args.insert(args.end(), login.begin(), login.end());
        EXPECT_TRUE(daemon->start(kMicrosocksPath, args));
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)daemon->port());
        return true;
    }
    PVEK_SOCKET owner(int nType, int nMode, DWORD dwVersion = 5) {
        PVEK_SOCKET sock = vekSockCreate(nType, nMode, 0);
        EXPECT_NE(sock, nullptr);
        if (sock) {
            recordAll(sock);
            vekProxySetExt(NULL, NULL, dwVersion, record(sock));
            vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT);
        }
        return sock;
    }
    static PVEK_PROXY record(PVEK_SOCKET sock) { return (PVEK_PROXY)sock->pProxy; }

    // A framed conversation through an outgoing stream: one connect, then packets both ways, and
    // every notification on the owner's own socket.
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
        EXPECT_EQ(heard[3].kind, Heard::Event);
        EXPECT_EQ(heard[3].id, (DWORD)VEK_SOCK_CLOSE);
        for (const Heard& h : heard)
            EXPECT_EQ(h.sock, sock);
    }

    // An exchange that the server ends with an error reply of this code.
    void expectCommandError(PVEK_SOCKET sock, DWORD dwCode) {
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
        auto errors = Recorder::the().of(Heard::Error);
        EXPECT_EQ(errors[0].sock, sock);
        EXPECT_EQ(errors[0].id, dwCode);
        EXPECT_EQ(errors[0].name, vekProxyReplyText((int)dwCode));
        EXPECT_EQ(errors[0].info, VEK_PROXY_REPLY_ERROR);
        EXPECT_EQ(record(sock)->dwState, (DWORD)VEK_PROXY_FAILED);
    }

    std::unique_ptr<Daemon> daemon;
};

TEST_F(RealProxy, DanteConnectCarriesAFramedConversation) {
    if (!startDante()) GTEST_SKIP() << "danted is not installed";
    converse(5);
}

TEST_F(RealProxy, DanteVersion4Connect) {
    if (!startDante()) GTEST_SKIP() << "danted is not installed";
    converse(4);
}

TEST_F(RealProxy, MicrosocksConnectCarriesAFramedConversation) {
    if (!startMicrosocks()) GTEST_SKIP() << "microsocks is not installed";
    converse(5);
}

TEST_F(RealProxy, DanteRelaysReliableDatagramsBothWays) {
    if (!startDante()) GTEST_SKIP() << "danted is not installed";
    PeerDatagram dest;
    PVEK_SOCKET sock = owner(VEK_SOCK_UDP, VEK_SOCK_PACKET);
    ASSERT_TRUE(vekSockListen(sock, 0));
    SOCKADDR_IN addr = loopbackAddr(dest.port());
    ASSERT_TRUE(vekSockConnect(sock, &addr));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
    EXPECT_EQ(Recorder::the().of(Heard::Event)[0].id, (DWORD)VEK_SOCK_CONNECT);

    ASSERT_TRUE(vekSockSendPacket(sock, 601, "ping", 4, TRUE));
    int relayPort = 0;
    Bytes got = dest.receive(5000, &relayPort);
    ASSERT_EQ(got.size(), 10u);
    uint16_t sequence = peerGet16(got, 4);
    EXPECT_EQ(got, peerSeqFrame(601, sequence, {'p', 'i', 'n', 'g'}));
    EXPECT_NE(relayPort, (int)sock->dwLocalPort); // it came from the relay, not from the owner
    // The far end acknowledges and answers through the relay; the owner acknowledges in turn.
    ASSERT_TRUE(
        dest.sendTo(relayPort, peerFrame(VEK_PACKET_ACK, {(BYTE)sequence, (BYTE)(sequence >> 8)})));
    ASSERT_TRUE(dest.sendTo(relayPort, peerSeqFrame(602, 4242, {'p', 'o', 'n', 'g'})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    auto packets = Recorder::the().of(Heard::Packet);
    EXPECT_EQ(packets[0].sock, sock);
    EXPECT_EQ(packets[0].id, 602u);
    EXPECT_EQ(packets[0].data, (Bytes{'p', 'o', 'n', 'g'}));
    EXPECT_EQ(dest.receive(5000), peerFrame(VEK_PACKET_ACK, {0x92, 0x10}));
    EXPECT_TRUE(Recorder::the().of(Heard::Error).empty());
}

TEST_F(RealProxy, DanteBindHandsTheIncomingPeerToTheServer) {
    if (!startDante()) GTEST_SKIP() << "danted is not installed";
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAcceptAndServe);
    ASSERT_NE(server, nullptr);
    recordAll(server);
    ASSERT_TRUE(eventually([&] {
        return record(server)->dwState != VEK_PROXY_COMMAND_SENT &&
               record(server)->dwState != VEK_PROXY_START &&
               record(server)->dwState != VEK_PROXY_METHOD_SENT;
    }));
    ASSERT_EQ(record(server)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_NE(server->dwLocalPort, 0u);
    EXPECT_EQ(ntohs(record(server)->addrProxy.sin_port), server->dwLocalPort);
    EXPECT_EQ(record(server)->addrProxy.sin_addr.s_addr, inet_addr("127.0.0.1"));
    // A plain peer connects to where the proxy listens and speaks first.
    PeerStream peer = PeerStream::connectTo((int)server->dwLocalPort);
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(peer.send(peerFrame(701, {'h', 'i'})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    auto accepts = Recorder::the().of(Heard::Accept);
    ASSERT_EQ(accepts.size(), 1u);
    PVEK_SOCKET accepted = accepts[0].accepted;
    EXPECT_EQ(accepts[0].sock, server);
    EXPECT_EQ(accepted->addrPeer.sin_addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_EQ(ntohs(accepted->addrPeer.sin_port), peer.localPort());
    auto packets = Recorder::the().of(Heard::Packet);
    EXPECT_EQ(packets[0].sock, accepted);
    EXPECT_EQ(packets[0].id, 701u);
    EXPECT_EQ(packets[0].data, (Bytes{'h', 'i'}));
    ASSERT_TRUE(vekSockSendPacket(accepted, 702, "there", 5, FALSE));
    EXPECT_EQ(peer.receive(9), peerFrame(702, {'t', 'h', 'e', 'r', 'e'}));
    ASSERT_TRUE(peer.send(peerFrame(703, {})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 2));
    EXPECT_EQ(Recorder::the().of(Heard::Packet)[1].id, 703u);
    peer.close();
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
    auto events = Recorder::the().of(Heard::Event);
    EXPECT_EQ(events[0].sock, accepted);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CLOSE);
    EXPECT_TRUE(Recorder::the().of(Heard::Error).empty());
}

TEST_F(RealProxy, MicrosocksRefusesBindAndDatagrams) {
    if (!startMicrosocks()) GTEST_SKIP() << "microsocks is not installed";
    PVEK_SOCKET listener = owner(VEK_SOCK_TCP, VEK_SOCK_NORMAL);
    ASSERT_TRUE(vekSockListen(listener, 0));
    expectCommandError(listener, 7);
    Recorder::the().clear();
    PVEK_SOCKET datagrams = owner(VEK_SOCK_UDP, VEK_SOCK_NORMAL);
    ASSERT_TRUE(vekSockListen(datagrams, 0));
    SOCKADDR_IN addr = loopbackAddr(9);
    ASSERT_TRUE(vekSockConnect(datagrams, &addr));
    expectCommandError(datagrams, 7);
}

// microsocks answers a version 4 request with two bytes of its own version and hangs up.
TEST_F(RealProxy, MicrosocksAnswerToVersion4IsReported) {
    if (!startMicrosocks()) GTEST_SKIP() << "microsocks is not installed";
    PVEK_SOCKET sock = owner(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 4);
    SOCKADDR_IN addr = loopbackAddr(9);
    ASSERT_TRUE(vekSockConnect(sock, &addr));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].sock, sock);
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNABORTED);
    EXPECT_EQ(errors[0].info, "Proxy server reply too short (2 bytes)");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(record(sock)->dwState, (DWORD)VEK_PROXY_FAILED);
    EXPECT_TRUE(Recorder::the().of(Heard::Event).empty());
}

} // namespace
