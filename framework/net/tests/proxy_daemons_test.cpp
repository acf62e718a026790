// The proxy client against real SOCKS servers (Dante, microsocks) that the test starts on free
// 127.0.0.1 ports: conversations through CONNECT, reliable datagrams through a UDP association,
// listening through BIND, the commands a server or a protocol version refuses, and the login (user
// name and password, RFC 1929). Dante checks logins against the system's accounts, so its login
// cases run again inside network and mount namespaces of their own, where the account files hold a
// user for the test.
#include "support/owner_window.h"
#include "support/peer.h"
#include "support/proxy_daemon.h"
#include "support/proxy_support.h"
#include "support/recorder.h"
#include "vekproxy.h"
#include "vektest.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr char kUser[] = "player";
constexpr char kPassword[] = "secret";
// Set in the inner run, inside the namespaces.
constexpr char kInsideVariable[] = "VEK2_DANTE_LOGIN_INSIDE";
// The account Dante checks inside the namespaces: kUser with the SHA-512 crypt of kPassword.
constexpr char kShadowLine[] =
    "player:$6$vek2test$1MTuMwnz6P.kBKxeZjaE1fnOsLbcTiPlnGPK3Nsq685VisvhmphQbi0X3bt9Re2F0oMy5pDHi4."
    "xipeecNoTB0:19000:0:99999:7:::\n";
constexpr char kPasswdLine[] = "player:x:64999:64999::/nonexistent:/usr/sbin/nologin\n";

// Goes on only with the server running: skips where it is not installed, fails where it would not
// start.
#define NEED(daemon, why)                                                                          \
    do {                                                                                           \
        if (!(daemon)) {                                                                           \
            if ((why).find("not installed") != std::string::npos) GTEST_SKIP() << (why);           \
            FAIL() << (why);                                                                       \
        }                                                                                          \
    } while (0)

class SocksServer : public ProxyApiTest {
protected:
    static void SetUpTestSuite() {
        dante_ = ProxyDaemon::dante(&danteWhy_);
        microsocks_ = ProxyDaemon::microsocks(&microsocksWhy_);
    }
    static void TearDownTestSuite() {
        dante_.reset();
        microsocks_.reset();
    }

    // A proxied socket of the given kind and SOCKS version, recording everything.
    PVEK_SOCKET proxied(ProxyDaemon* daemon, int type, int mode, DWORD version) {
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)daemon->port());
        PVEK_SOCKET sock = vekSockCreate(type, mode, 0);
        if (!sock) return NULL;
        recordAll(sock);
        if (version != 5) vekProxySetExt(NULL, NULL, version, proxyOf(sock));
        return sock;
    }

    static std::unique_ptr<ProxyDaemon> dante_;
    static std::unique_ptr<ProxyDaemon> microsocks_;
    static std::string danteWhy_;
    static std::string microsocksWhy_;
};

std::unique_ptr<ProxyDaemon> SocksServer::dante_;
std::unique_ptr<ProxyDaemon> SocksServer::microsocks_;
std::string SocksServer::danteWhy_;
std::string SocksServer::microsocksWhy_;

struct ConnectCase {
    const char* what;
    bool dante;
    DWORD version;
};

const ConnectCase kConnects[] = {
    {"Dante, SOCKS 5", true, 5},
    {"microsocks, SOCKS 5", false, 5},
    {"Dante, SOCKS 4", true, 4},
};

bool heardEvent(const std::vector<Heard>& all, PVEK_SOCKET sock, DWORD event) {
    for (const Heard& h : all) {
        if (h.sock == sock && h.kind == Heard::Event && h.id == event) return true;
    }
    return false;
}

size_t packetCount(const std::vector<Heard>& all) {
    size_t n = 0;
    for (const Heard& h : all)
        n += h.kind == Heard::Packet;
    return n;
}

// A framed conversation through CONNECT, with an owner window as the client's sockets have: one
// connection event, the packets both ways, then the far end's close, all on the owner's socket.
TEST_F(SocksServer, ConnectCarriesAFramedConversation) {
    for (const ConnectCase& cc : kConnects) {
        SCOPED_TRACE(cc.what);
        ProxyDaemon* daemon = cc.dante ? dante_.get() : microsocks_.get();
        NEED(daemon, cc.dante ? danteWhy_ : microsocksWhy_);
        Recorder::the().clear();
        OwnerWindow owner;
        PeerListener destination;
        PVEK_SOCKET sock = proxied(daemon, VEK_SOCK_TCP, VEK_SOCK_PACKET, cc.version);
        ASSERT_NE(sock, nullptr);
        PVEK_SOCKET control = sock->pProxyControl;
        vekSockSetWindowHandler(sock, owner.hwnd(), kOwnerMsg);
        ASSERT_TRUE(vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE));
        SOCKADDR_IN to = loopbackAddr(destination.port());
        ASSERT_TRUE(vekSockConnect(sock, &to));

        PeerStream peer(destination.accept());
        ASSERT_TRUE(peer.ok()) << "the proxy never reached the destination";
        ASSERT_TRUE(owner.pumpUntil([&](const std::vector<Heard>& all) {
            return heardEvent(all, sock, VEK_SOCK_CONNECT);
        }));
        EXPECT_EQ(proxyRecord(sock).dwState, (DWORD)VEK_PROXY_ESTABLISHED);

        // Three frames in one write: a short one, the largest there is and an empty one.
        Bytes three = peerFrame(100, textBytes("from the far end"));
        for (const Bytes& more : {peerFrame(101, Bytes(VEK_PACKET_MAX, 0x33)), peerFrame(103, {})})
            three.insert(three.end(), more.begin(), more.end());
        ASSERT_TRUE(peer.send(three));
        ASSERT_TRUE(
            owner.pumpUntil([](const std::vector<Heard>& all) { return packetCount(all) >= 3; }));
        auto packets = Recorder::the().of(Heard::Packet);
        ASSERT_EQ(packets.size(), 3u);
        for (const Heard& packet : packets)
            EXPECT_EQ(packet.sock, sock);
        EXPECT_EQ(packets[0].id, 100u);
        EXPECT_EQ(packets[0].data, textBytes("from the far end"));
        EXPECT_EQ(packets[1].id, 101u);
        EXPECT_EQ(packets[1].data, Bytes(VEK_PACKET_MAX, 0x33));
        EXPECT_EQ(packets[2].id, 103u);
        EXPECT_TRUE(packets[2].data.empty());

        ASSERT_TRUE(vekSockSendPacket(sock, 102, "answer", 6, TRUE));
        EXPECT_EQ(peer.receive(10), peerFrame(102, textBytes("answer")));
        ASSERT_TRUE(vekSockSendPacket(sock, 104, "hello", 5, FALSE));
        EXPECT_EQ(peer.receive(9), peerFrame(104, textBytes("hello")));

        peer.close();
        ASSERT_TRUE(owner.pumpUntil(
            [&](const std::vector<Heard>& all) { return heardEvent(all, sock, VEK_SOCK_CLOSE); }));
        EXPECT_EQ(eventsOn(sock, VEK_SOCK_CONNECT), 1u);
        EXPECT_EQ(eventsOn(sock, VEK_SOCK_CLOSE), 1u);
        EXPECT_EQ(Recorder::the().count(Heard::Error), 0u);
        EXPECT_TRUE(heardOn(control).empty());
        for (WPARAM kind : OwnerWindow::kinds)
            EXPECT_TRUE(kind == NM_SOCK_EVENT || kind == NM_SOCK_PACKET) << kind;
        vekSockClose(sock);
    }
}

// Reliable datagrams through Dante's relay: each side's datagram arrives and is acknowledged, so
// nothing is sent again; one left unacknowledged is sent again through the relay.
TEST_F(SocksServer, UdpAssociationCarriesReliableDatagramsBothWays) {
    NEED(dante_, danteWhy_);
    PeerDatagram destination;
    PVEK_SOCKET sock = proxied(dante_.get(), VEK_SOCK_UDP, VEK_SOCK_PACKET, 5);
    ASSERT_NE(sock, nullptr);
    ASSERT_TRUE(vekSockListen(sock, 0));
    ASSERT_TRUE(vekSockNotify(sock, VEK_SOCK_READ));
    SOCKADDR_IN to = loopbackAddr(destination.port());
    ASSERT_TRUE(vekSockConnect(sock, &to));
    ASSERT_TRUE(waitEvent(sock, VEK_SOCK_CONNECT));
    EXPECT_EQ(proxyRecord(sock).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_NE(hostPort(proxyRecord(sock).addrProxy), 0) << "the relay's port";

    // Out: the destination sees the frame as sent and acknowledges it through the relay.
    VekTestClockManual(TRUE);
    ASSERT_TRUE(vekSockSendPacket(sock, 200, "hello", 5, TRUE));
    int relayPort = 0;
    Bytes out = destination.receive(5000, &relayPort);
    ASSERT_EQ(out.size(), 11u) << "the relay header should be gone";
    EXPECT_NE(relayPort, (int)sock->dwLocalPort) << "the datagram went around the relay";
    EXPECT_EQ(peerGet16(out, 0), 200u);
    EXPECT_EQ(peerGet16(out, 2), 7u);
    uint16_t sequence = peerGet16(out, 4);
    EXPECT_EQ(Bytes(out.begin() + 6, out.end()), textBytes("hello"));
    ASSERT_TRUE(destination.sendTo(
        relayPort, peerFrame(VEK_PACKET_ACK, {(uint8_t)sequence, (uint8_t)(sequence >> 8)})));

    // In: a reliable frame from the destination is delivered once and acknowledged.
    ASSERT_TRUE(destination.sendTo(relayPort, peerSeqFrame(201, 7000, textBytes("world"))));
    ASSERT_TRUE(waitPacket(sock, 201));
    EXPECT_EQ(packetsOn(sock)[0].data, textBytes("world"));
    Bytes ack = destination.receive();
    EXPECT_EQ(ack, peerFrame(VEK_PACKET_ACK, {7000 & 0xff, 7000 >> 8}));
    syncSocketThread();

    // Time passes: the acknowledged frame is not sent again.
    VekTestClockAdvance(6000);
    syncSocketThread();
    EXPECT_TRUE(destination.drain().empty()) << "an acknowledged datagram was sent again";

    ASSERT_TRUE(vekSockSendPacket(sock, 202, "again", 5, TRUE));
    Bytes first = destination.receive();
    ASSERT_EQ(first.size(), 11u);
    VekTestClockAdvance(6000);
    syncSocketThread();
    EXPECT_EQ(destination.receive(), first) << "the unacknowledged datagram should come again";
    EXPECT_EQ(Recorder::the().count(Heard::Error), 0u);
    vekSockClose(sock);
}

// Listening through Dante: the port the proxy bound becomes the socket's local port, a peer that
// connects there reaches the owner as an accepted socket, and the two talk in frames.
TEST_F(SocksServer, BindListensAndAcceptsAPeer) {
    NEED(dante_, danteWhy_);
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)dante_->port());
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAccept);
    ASSERT_NE(server, nullptr);
    recordAll(server);
    ASSERT_TRUE(waitUntil([&] { return localPort(server) != 0; }));
    EXPECT_EQ(proxyRecord(server).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_EQ(hostPort(proxyRecord(server).addrProxy), (int)localPort(server));
    EXPECT_EQ(addressBytes(proxyRecord(server).addrProxy)[0], 127);

    PeerStream peer = PeerStream::connectTo((int)localPort(server));
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Accept, 1));
    Heard accept = Recorder::the().of(Heard::Accept)[0];
    EXPECT_EQ(accept.sock, server);
    PVEK_SOCKET conn = accept.accepted;
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(hostPort(conn->addrPeer), peer.localPort());
    EXPECT_EQ(addressBytes(conn->addrPeer)[0], 127);
    recordAll(conn);
    ASSERT_TRUE(vekSockNotify(conn, VEK_SOCK_READ | VEK_SOCK_CLOSE));

    ASSERT_TRUE(peer.send(peerFrame(300, textBytes("knock"))));
    ASSERT_TRUE(waitPacket(conn, 300));
    EXPECT_EQ(packetsOn(conn)[0].data, textBytes("knock"));
    ASSERT_TRUE(vekSockSendPacket(conn, 301, "enter", 5, TRUE));
    EXPECT_EQ(peer.receive(9), peerFrame(301, textBytes("enter")));
    ASSERT_TRUE(peer.send(peerFrame(302, {})));
    ASSERT_TRUE(waitPacket(conn, 302));
    EXPECT_TRUE(packetsOn(conn)[1].data.empty());
    peer.close();
    EXPECT_TRUE(waitEvent(conn, VEK_SOCK_CLOSE));
    EXPECT_EQ(Recorder::the().count(Heard::Error), 0u);
    vekSockClose(conn);
    vekSockClose(server);
}

struct RefusedCase {
    const char* what;
    bool dante;
    DWORD version;
    int type;
    DWORD code; // the code the owner is told; 0: any
};

// Commands that the protocol version or the server does not offer end in an error for the owner.
TEST_F(SocksServer, RefusedCommandsEndInAnErrorForTheOwner) {
    const RefusedCase cases[] = {
        {"listen through SOCKS 4", true, 4, VEK_SOCK_TCP, 0},
        {"datagrams through SOCKS 4", true, 4, VEK_SOCK_UDP, 0},
        {"listen through microsocks", false, 5, VEK_SOCK_TCP, 7},
        {"datagrams through microsocks", false, 5, VEK_SOCK_UDP, 7},
    };
    for (const RefusedCase& rc : cases) {
        SCOPED_TRACE(rc.what);
        ProxyDaemon* daemon = rc.dante ? dante_.get() : microsocks_.get();
        NEED(daemon, rc.dante ? danteWhy_ : microsocksWhy_);
        Recorder::the().clear();
        PVEK_SOCKET sock = proxied(daemon, rc.type, VEK_SOCK_NORMAL, rc.version);
        ASSERT_NE(sock, nullptr);
        vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
        ASSERT_TRUE(vekSockListen(sock, 0));
        if (rc.type == VEK_SOCK_UDP) {
            SOCKADDR_IN to = loopbackAddr(peerUnusedPort());
            vekSockConnect(sock, &to);
        }
        ASSERT_TRUE(waitError(sock)) << "the owner was left waiting";
        Heard error = heardOn(sock)[0];
        EXPECT_EQ(error.kind, Heard::Error);
        if (rc.code) {
            EXPECT_EQ(error.id, rc.code);
            EXPECT_EQ(error.name, vekProxyReplyText((int)rc.code));
            EXPECT_EQ(error.info, VEK_PROXY_REPLY_ERROR);
            EXPECT_EQ(proxyRecord(sock).dwState, (DWORD)VEK_PROXY_FAILED);
        }
        EXPECT_FALSE(error.name.empty());
        EXPECT_EQ(eventsOn(sock, VEK_SOCK_CONNECT), 0u);
        vekSockClose(sock);
    }
}

// Dante answers a CONNECT to a port where nothing listens with its error reply; the owner hears the
// code and its text (and a SOCKS 4 rejection is shown to the user as well).
TEST_F(SocksServer, ConnectToAClosedPortEndsInTheProxysErrorReply) {
    NEED(dante_, danteWhy_);
    const struct {
        DWORD version;
        DWORD code;
        int boxes;
    } cases[] = {{5, 5, 0}, {4, 91, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "SOCKS " << c.version);
        Recorder::the().clear();
        VekTestMessageBoxRecord(0);
        PVEK_SOCKET sock = proxied(dante_.get(), VEK_SOCK_TCP, VEK_SOCK_NORMAL, c.version);
        ASSERT_NE(sock, nullptr);
        vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
        SOCKADDR_IN to = loopbackAddr(peerUnusedPort());
        ASSERT_TRUE(vekSockConnect(sock, &to));
        ASSERT_TRUE(waitError(sock));
        syncSocketThread();
        Heard error = heardOn(sock)[0];
        EXPECT_EQ(error.kind, Heard::Error);
        EXPECT_EQ(error.id, c.code);
        EXPECT_EQ(error.name, vekProxyReplyText((int)c.code));
        EXPECT_EQ(error.info, VEK_PROXY_REPLY_ERROR);
        EXPECT_EQ(proxyRecord(sock).dwState, (DWORD)VEK_PROXY_FAILED);
        EXPECT_EQ(eventsOn(sock, VEK_SOCK_CONNECT), 0u);
        EXPECT_EQ(VekTestMessageBoxCount(), c.boxes);
        vekSockClose(sock);
    }
    VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
}

// microsocks answers a version 4 request with two bytes of its own version and hangs up.
TEST_F(SocksServer, MicrosocksAnswerToVersion4IsReported) {
    NEED(microsocks_, microsocksWhy_);
    PVEK_SOCKET sock = proxied(microsocks_.get(), VEK_SOCK_TCP, VEK_SOCK_NORMAL, 4);
    ASSERT_NE(sock, nullptr);
    vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT);
    SOCKADDR_IN to = loopbackAddr(9);
    ASSERT_TRUE(vekSockConnect(sock, &to));
    ASSERT_TRUE(waitError(sock));
    auto errors = Recorder::the().of(Heard::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].sock, sock);
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNABORTED);
    EXPECT_EQ(errors[0].info, "Proxy server reply too short (2 bytes)");
    EXPECT_EQ(proxyRecord(sock).dwState, (DWORD)VEK_PROXY_FAILED);
    EXPECT_TRUE(Recorder::the().of(Heard::Event).empty());
    vekSockClose(sock);
}

// A server that needs no login picks method 0 even when one is offered.
TEST_F(SocksServer, AServerWithoutLoginIgnoresTheStoredOne) {
    NEED(microsocks_, microsocksWhy_);
    PeerListener destination;
    PVEK_SOCKET sock = proxied(microsocks_.get(), VEK_SOCK_TCP, VEK_SOCK_NORMAL, 5);
    ASSERT_NE(sock, nullptr);
    vekProxySetExt(kUser, kPassword, 5, proxyOf(sock));
    vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
    SOCKADDR_IN to = loopbackAddr(destination.port());
    ASSERT_TRUE(vekSockConnect(sock, &to));
    ASSERT_TRUE(waitEvent(sock, VEK_SOCK_CONNECT));
    vekSockClose(sock);
}

// ---- Logins --------------------------------------------------------------------------------------

struct LoginServer {
    const char* what;
    std::unique_ptr<ProxyDaemon> (*start)(std::string* why);
    bool insideNamespace; // runs only in the inner run
};

void PrintTo(const LoginServer& server, std::ostream* out) {
    *out << server.what;
}

const LoginServer kServers[] = {
    {"Microsocks",
     [](std::string* why) { return ProxyDaemon::microsocks(why, kUser, kPassword); }, false},
    {"Dante", [](std::string* why) { return ProxyDaemon::dante(why, true); }, true},
};

class SocksLogin : public ProxyApiTest, public ::testing::WithParamInterface<LoginServer> {
protected:
    void SetUp() override {
        ProxyApiTest::SetUp();
        if (GetParam().insideNamespace && !vektest::hasEnvironment(kInsideVariable))
            GTEST_SKIP() << "runs inside its own namespaces only (DanteLogin starts that run)";
        guarded_ = GetParam().start(&why_);
    }
    void TearDown() override {
        guarded_.reset();
        ProxyApiTest::TearDown();
    }

    // A proxied stream socket through the guarded server with the given login stored.
    PVEK_SOCKET proxied(LPCSTR szUser, LPCSTR szPassword) {
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)guarded_->port());
        PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
        if (!sock) return NULL;
        recordAll(sock);
        vekProxySetExt(szUser, szPassword, 5, proxyOf(sock));
        vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
        return sock;
    }

    std::unique_ptr<ProxyDaemon> guarded_;
    std::string why_;
};

TEST_P(SocksLogin, TheStoredLoginLetsTheUserThrough) {
    NEED(guarded_, why_);
    PeerListener destination;
    PVEK_SOCKET sock = proxied(kUser, kPassword);
    ASSERT_NE(sock, nullptr);
    SOCKADDR_IN to = loopbackAddr(destination.port());
    ASSERT_TRUE(vekSockConnect(sock, &to));
    ASSERT_TRUE(waitEvent(sock, VEK_SOCK_CONNECT));
    EXPECT_EQ(proxyRecord(sock).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_NE(destination.accept(5000), -1) << "the proxy did not reach the destination";
    vekSockClose(sock);
}

struct RefusedLoginCase {
    const char* what;
    LPCSTR szUser;
    LPCSTR szPassword;
    bool ownerTold; // a refused login is reported; a refused method (nothing offered) is not
};

TEST_P(SocksLogin, AWrongOrMissingLoginEndsTheExchange) {
    NEED(guarded_, why_);
    const RefusedLoginCase cases[] = {
        {"wrong password", kUser, "guess", true},
        {"unknown user", "someone", kPassword, true},
        {"no login stored", NULL, NULL, false},
        {"a user name without a password", kUser, NULL, false},
    };
    for (const RefusedLoginCase& rc : cases) {
        SCOPED_TRACE(rc.what);
        Recorder::the().clear();
        PeerListener destination;
        PVEK_SOCKET sock = proxied(rc.szUser, rc.szPassword);
        ASSERT_NE(sock, nullptr);
        SOCKADDR_IN to = loopbackAddr(destination.port());
        ASSERT_TRUE(vekSockConnect(sock, &to));
        ASSERT_TRUE(waitProxyState(sock, VEK_PROXY_REFUSED));
        EXPECT_EQ(sock->pProxyControl, nullptr) << "the control socket was kept";
        if (rc.ownerTold) {
            ASSERT_TRUE(waitError(sock)) << "the owner was left waiting";
            Heard error = heardOn(sock)[0];
            EXPECT_EQ(error.kind, Heard::Error);
            EXPECT_EQ(error.id, 2u);
            EXPECT_EQ(error.name, vekProxyReplyText(2));
            EXPECT_EQ(error.info, VEK_PROXY_LOGIN_ERROR);
        } else {
            syncSocketThread();
            EXPECT_TRUE(heardOn(sock).empty());
        }
        EXPECT_EQ(eventsOn(sock, VEK_SOCK_CONNECT), 0u);
        EXPECT_EQ(destination.accept(0), -1) << "the proxy went on to the destination";
        vekSockClose(sock);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, SocksLogin, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<LoginServer>& info) {
                             return std::string(info.param.what);
                         });

std::string fileText(const char* path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the inner run of Dante's cases with the test's account added to the account files.
TEST(DanteLogin, RunsItsCasesInNamespacesOfTheirOwn) {
    if (vektest::hasEnvironment(kInsideVariable)) GTEST_SKIP() << "this is the inner run";
    if (!vektest::isExecutable("/usr/sbin/danted")) GTEST_SKIP() << "/usr/sbin/danted is not installed";
    if (!vektest::networkNamespacesAllowed(true))
        GTEST_SKIP() << "no permission to create network and mount namespaces";
    vektest::NamespaceRun run = vektest::rerunInNetworkNamespace(
        kInsideVariable, "1", "Servers/SocksLogin.*/Dante",
        {{"/etc/passwd", fileText("/etc/passwd") + kPasswdLine},
         {"/etc/shadow", fileText("/etc/shadow") + kShadowLine}});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("[  PASSED  ] 2 tests"), std::string::npos) << run.log;
}

} // namespace
