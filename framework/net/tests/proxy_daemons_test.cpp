// The proxy client against real SOCKS servers (Dante, microsocks) the test starts on 127.0.0.1.
#include "support/owner_window.h"
#include "support/peer.h"
#include "support/proxy_daemon.h"
#include "support/proxy_support.h"
#include "support/recorder.h"
#include "vekproxy.h"
#include "vektest.h"

#include <memory>
#include <string>

// The proxy client against real SOCKS servers started by the test on 127.0.0.1: Dante (CONNECT,
// BIND, UDP ASSOCIATE, version 4) and microsocks (version 5 CONNECT, optional login).
namespace conversations {

namespace {

// Why a server could not be had; "not installed" skips the test, anything else fails it.
bool started(std::unique_ptr<ProxyDaemon> server, const std::string& why,
             std::unique_ptr<ProxyDaemon>* into) {
    if (!server) {
        if (why.find("is not installed") == std::string::npos) ADD_FAILURE() << why;
        return false;
    }
    *into = std::move(server);
    return true;
}

class RealProxy : public SockTest {
protected:
    void TearDown() override {
        vekSockSetProxy(FALSE, NULL, 0);
        SockTest::TearDown();
        daemon.reset();
    }
    // False (the test is then skipped) where the server is not installed.
    bool startDante() {
        std::string why;
        if (!started(ProxyDaemon::dante(&why), why, &daemon)) return false;
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)daemon->port());
        return true;
    }
    bool startMicrosocks(const std::string& user = "", const std::string& password = "") {
        std::string why;
        if (!started(ProxyDaemon::microsocks(&why, user, password), why, &daemon)) return false;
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

    std::unique_ptr<ProxyDaemon> daemon;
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
    ASSERT_TRUE(waitUntil([&] {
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

} // namespace conversations

// The proxy client against real SOCKS servers (Dante, microsocks) that the test starts on free
// 127.0.0.1 ports: conversations through CONNECT, reliable datagrams through a UDP association,
// listening through BIND, and the commands a server or a protocol version refuses.
namespace commands {

namespace {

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

// Goes on only with the server running: skips where it is not installed, fails where it would not
// start.
#define NEED(daemon, why)                                                                          \
    do {                                                                                           \
        if (!(daemon)) {                                                                           \
            if ((why).find("not installed") != std::string::npos) GTEST_SKIP() << (why);           \
            FAIL() << (why);                                                                       \
        }                                                                                          \
    } while (0)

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
        EXPECT_EQ(proxyOf(sock)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);

        Bytes two = peerFrame(100, textBytes("from the far end"));
        Bytes second = peerFrame(101, Bytes(VEK_PACKET_MAX, 0x33));
        two.insert(two.end(), second.begin(), second.end());
        ASSERT_TRUE(peer.send(two));
        ASSERT_TRUE(
            owner.pumpUntil([](const std::vector<Heard>& all) { return packetCount(all) >= 2; }));
        auto packets = Recorder::the().of(Heard::Packet);
        ASSERT_EQ(packets.size(), 2u);
        EXPECT_EQ(packets[0].sock, sock);
        EXPECT_EQ(packets[0].id, 100u);
        EXPECT_EQ(packets[0].data, textBytes("from the far end"));
        EXPECT_EQ(packets[1].id, 101u);
        EXPECT_EQ(packets[1].data, Bytes(VEK_PACKET_MAX, 0x33));

        ASSERT_TRUE(vekSockSendPacket(sock, 102, "answer", 6, TRUE));
        EXPECT_EQ(peer.receive(10), peerFrame(102, textBytes("answer")));

        peer.close();
        ASSERT_TRUE(owner.pumpUntil(
            [&](const std::vector<Heard>& all) { return heardEvent(all, sock, VEK_SOCK_CLOSE); }));
        EXPECT_EQ(eventsOn(sock, VEK_SOCK_CONNECT), 1u);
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
    EXPECT_EQ(proxyOf(sock)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_NE(hostPort(proxyOf(sock)->addrProxy), 0) << "the relay's port";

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
    ASSERT_TRUE(waitUntil([&] { return server->dwLocalPort != 0; }));
    EXPECT_EQ(proxyOf(server)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_EQ(hostPort(proxyOf(server)->addrProxy), (int)server->dwLocalPort);
    EXPECT_EQ(addressBytes(proxyOf(server)->addrProxy)[0], 127);

    PeerStream peer = PeerStream::connectTo((int)server->dwLocalPort);
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Accept, 1));
    Heard accept = Recorder::the().of(Heard::Accept)[0];
    EXPECT_EQ(accept.sock, server);
    PVEK_SOCKET conn = accept.accepted;
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(hostPort(conn->addrPeer), peer.localPort());
    recordAll(conn);
    ASSERT_TRUE(vekSockNotify(conn, VEK_SOCK_READ | VEK_SOCK_CLOSE));

    ASSERT_TRUE(peer.send(peerFrame(300, textBytes("knock"))));
    ASSERT_TRUE(waitPacket(conn, 300));
    EXPECT_EQ(packetsOn(conn)[0].data, textBytes("knock"));
    ASSERT_TRUE(vekSockSendPacket(conn, 301, "enter", 5, TRUE));
    EXPECT_EQ(peer.receive(9), peerFrame(301, textBytes("enter")));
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
        EXPECT_EQ(proxyOf(sock)->dwState, (DWORD)VEK_PROXY_FAILED);
        EXPECT_EQ(eventsOn(sock, VEK_SOCK_CONNECT), 0u);
        EXPECT_EQ(VekTestMessageBoxCount(), c.boxes);
        vekSockClose(sock);
    }
    VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
}

} // namespace

} // namespace commands
