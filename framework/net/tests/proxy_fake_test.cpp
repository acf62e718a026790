// The proxy client against a proxy the test scripts byte by byte on 127.0.0.1: good, refused,
// short, garbled and cut-off replies, relays and accepted connections.
#include "support/owner_window.h"
#include "support/peer.h"
#include "support/recorder.h"
#include "support/scripted_proxy.h"
#include "vekproxy.h"
#include "vektest.h"
#include "vekutil.h"

#include <ctype.h>
#include <string.h>

#include <memory>
#include <string>

// The proxy client against a scripted proxy in the test: each case plays the proxy's side byte by
// byte, including the replies a broken or hostile proxy sends.
namespace framing {

namespace {

constexpr int kDestPort = 0x1F90; // where owners ask the proxy to connect: never reached directly

// A version 5 reply with an IPv4 address.
Bytes reply5(BYTE code, const Bytes& addr = {0, 0, 0, 0}, int port = 0) {
    return concat({{5, code, 0, 1}, addr, {(BYTE)(port >> 8), (BYTE)port}});
}

const Bytes kLoopback = {127, 0, 0, 1};

class FakeProxy : public SockTest {
protected:
    void SetUp() override {
        SockTest::SetUp();
        VekTestMessageBoxRecord(0);
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)listener.port());
    }
    void TearDown() override {
        vekSockSetProxy(FALSE, NULL, 0);
        control.reset();
        SockTest::TearDown();
        VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
    }

    // An owner socket whose connect starts the exchange; the proxy accepts its control connection.
    PVEK_SOCKET start(int nType, DWORD dwVersion, int nMode = VEK_SOCK_NORMAL,
                      LPCSTR szUser = NULL) {
        PVEK_SOCKET owner = vekSockCreate(nType, nMode, 0);
        EXPECT_NE(owner, nullptr);
        if (!owner) return NULL;
        recordAll(owner);
        vekProxySetExt(szUser, NULL, dwVersion, proxyOf(owner));
        vekSockNotify(owner, VEK_SOCK_READ | VEK_SOCK_CONNECT);
        if (nType == VEK_SOCK_UDP) {
            EXPECT_TRUE(vekSockListen(owner, 0));
        }
        SOCKADDR_IN dest = loopbackAddr(kDestPort);
        EXPECT_TRUE(vekSockConnect(owner, &dest));
        acceptControl();
        return owner;
    }
    void acceptControl() {
        control = std::make_unique<PeerStream>(listener.accept());
        EXPECT_TRUE(control->ok());
    }
    // Reads the method request and answers it.
    void negotiate(BYTE method = 0) {
        EXPECT_EQ(control->receive(3), (Bytes{5, 1, 0}));
        ASSERT_TRUE(control->send({5, method}));
    }
    // The whole way to a version 5 command: method, then the command bytes checked.
    void expectCommand(const Bytes& command) {
        negotiate();
        EXPECT_EQ(control->receive(command.size()), command);
    }
    static Bytes connectCommand() { return {5, 1, 0, 1, 127, 0, 0, 1, 0x1F, 0x90}; }
    // BIND names 127.0.0.1:5000 as the peer to expect; the proxy picks the address it binds.
    const Bytes kBindCommand = {5, 2, 0, 1, 127, 0, 0, 1, 0x13, 0x88};
    // True once the proxy sees the control connection end.
    bool controlClosed() { return control->receive(1, 5000).empty(); }
    std::vector<Heard> heardOn(PVEK_SOCKET sock) {
        std::vector<Heard> out;
        for (const Heard& h : Recorder::the().all()) {
            if (h.sock == sock) out.push_back(h);
        }
        return out;
    }
    std::string box(int index) {
        char text[512] = "";
        VekTestMessageBoxGet(index, NULL, 0, text, sizeof text, NULL);
        return text;
    }

    PeerListener listener;
    std::unique_ptr<PeerStream> control;
};

TEST_F(FakeProxy, DirectSocketsNeverTouchTheProxy) {
    PVEK_SOCKET direct = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->pProxy, nullptr);
    EXPECT_EQ(direct->pProxyControl, nullptr);
    EXPECT_NE(direct->hSocket, 0u);
    PVEK_SOCKET proxied = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(proxied, nullptr);
    EXPECT_EQ(proxied->hSocket, 0u); // the proxy supplies it
    EXPECT_NE(proxied->pProxy, nullptr);
    EXPECT_EQ(vekSockSend(proxied, "x", 1), 0); // nothing to send on before the connect
}

TEST_F(FakeProxy, AcceptedStreamsAreNeverProxied) {
    PVEK_SOCKET bare = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_ACCEPTED, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->pProxy, nullptr);
    EXPECT_EQ(bare->pProxyControl, nullptr);
    EXPECT_EQ(bare->dwFlags & VEK_SOCK_PROXIED, 0u);
    vekSockClose(bare);

    // A server made before the proxy was set accepts a peer after: the connection stays direct.
    vekSockSetProxy(FALSE, NULL, 0);
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAcceptAndServe);
    ASSERT_NE(server, nullptr);
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)listener.port());
    PeerStream peer = PeerStream::connectTo((int)server->dwLocalPort);
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(peer.send(peerFrame(40, {4})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    PVEK_SOCKET accepted = Recorder::the().of(Heard::Accept)[0].accepted;
    EXPECT_EQ(Recorder::the().of(Heard::Packet)[0].sock, accepted);
    EXPECT_EQ(accepted->pProxy, nullptr);
    EXPECT_EQ(accepted->pProxyControl, nullptr);
    EXPECT_EQ(accepted->dwFlags & VEK_SOCK_PROXIED, 0u);
    ASSERT_TRUE(vekSockSendPacket(accepted, 41, "k", 1, FALSE));
    EXPECT_EQ(peer.receive(5), peerFrame(41, {'k'}));
    vekSockClose(accepted);
    vekSockClose(server);
}

// vekFree turns away memory the heap does not own without touching it, so a password buffer of
// the test's own, put in the record's place, can be looked at after the record let it go.
TEST_F(FakeProxy, PasswordIsWipedBeforeItIsLetGo) {
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    PVEK_PROXY p = proxyOf(owner);
    vekProxySetExt("alice", "secret", 5, p);
    EXPECT_STREQ(p->szUser, "alice");
    EXPECT_STREQ(p->szPassword, "secret");
    vekFree(p->szPassword);

    char replaced[] = "hunter2";
    p->szPassword = replaced;
    vekProxySetExt("alice", "", 4, p);
    EXPECT_EQ(std::string(replaced, sizeof replaced), std::string(sizeof replaced, '\0'));
    EXPECT_EQ(p->szPassword, nullptr); // an empty password leaves the field null
    EXPECT_EQ(p->dwVersion, 4u);

    char cleaned[] = "swordfish";
    p->szPassword = cleaned;
    vekProxyClean(p); // closes the owner, and the record with it
    EXPECT_EQ(std::string(cleaned, sizeof cleaned), std::string(sizeof cleaned, '\0'));
    EXPECT_EQ(vekSockSend(owner, "x", 1), 0);
}

TEST_F(FakeProxy, ConnectHandsTheConnectionToTheOwner) {
    PVEK_SOCKET owner = start(VEK_SOCK_TCP, 5, VEK_SOCK_PACKET);
    expectCommand(connectCommand());
    // The socket thread records the new state just after the command has left, so the proxy may
    // hold the command a moment before the state shows it.
    EXPECT_TRUE(waitProxyState(owner, VEK_PROXY_COMMAND_SENT));
    PVEK_SOCKET pControl = owner->pProxyControl;
    // The destination's first frame rides right behind the reply: it must reach the owner whole.
    ASSERT_TRUE(control->send(concat({reply5(0, kLoopback, 4000), peerFrame(77, {1, 2, 3})})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    auto events = Recorder::the().of(Heard::Event);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(events[0].sock, owner);
    auto packets = Recorder::the().of(Heard::Packet);
    EXPECT_EQ(packets[0].sock, owner);
    EXPECT_EQ(packets[0].id, 77u);
    EXPECT_EQ(packets[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_NE(owner->hSocket, 0u);
    EXPECT_EQ(pControl->hSocket, 0u);
    // The conversation goes on on the owner's socket, both ways.
    ASSERT_TRUE(vekSockSendPacket(owner, 78, "ab", 2, FALSE));
    EXPECT_EQ(control->receive(6), peerFrame(78, {'a', 'b'}));
    control->close();
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 2));
    EXPECT_EQ(Recorder::the().of(Heard::Event)[1].id, (DWORD)VEK_SOCK_CLOSE);
    EXPECT_EQ(Recorder::the().of(Heard::Event)[1].sock, owner);
    EXPECT_TRUE(Recorder::the().of(Heard::Error).empty());
}

TEST_F(FakeProxy, RefusedMethodEndsSilently) {
    const BYTE kMethods[] = {0xFF, 0x02, 0x01};
    for (BYTE method : kMethods) {
        SCOPED_TRACE((int)method);
        Recorder::the().clear();
        PVEK_SOCKET owner = start(VEK_SOCK_TCP, 5);
        negotiate(method);
        ASSERT_TRUE(controlClosed());
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_REFUSED);
        EXPECT_EQ(owner->pProxyControl, nullptr);
        EXPECT_TRUE(heardOn(owner).empty());
        vekSockClose(owner);
    }
}

TEST_F(FakeProxy, ErrorReplyReachesTheOwnerWithItsText) {
    struct Case {
        BYTE code;
        DWORD reported;
        const char* text;
    };
    const Case kCases[] = {
        {1, 1, "General SOCKS Server failure"},
        {2, 2, "Security Error, user not allowed to use this socks server"},
        {5, 5, "Connection Error, Connection was refused by Destination"},
        {8, 8, "Address type not supported by SOCKS Server (Server is not RFC Compliant)"},
        {9, 9, "Unknown Error"},
        {12, 9, "Unknown Error"},
        {255, 9, "Unknown Error"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE((int)c.code);
        Recorder::the().clear();
        PVEK_SOCKET owner = start(VEK_SOCK_TCP, 5);
        expectCommand(connectCommand());
        ASSERT_TRUE(control->send(reply5(c.code)));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
        auto errors = Recorder::the().of(Heard::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].sock, owner);
        EXPECT_EQ(errors[0].id, c.reported);
        EXPECT_EQ(errors[0].name, c.text);
        EXPECT_EQ(errors[0].info, VEK_PROXY_REPLY_ERROR);
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
        EXPECT_TRUE(Recorder::the().of(Heard::Event).empty());
        vekSockClose(owner);
    }
}

TEST_F(FakeProxy, Socks4ConnectAndRejections) {
    struct Case {
        BYTE code;
        const char* text; // null: granted
    };
    const Case kCases[] = {
        {90, NULL},
        {91, "Access rejected by SOCKS4 Server"},
        {92, "Access rejected because server can't ident user"},
        {93, "Access rejected because client and server userid does not match"},
        {94, "Unknown Error"},
        {0, "Unknown Error"},
        {5, "Unknown Error"},
    };
    const Bytes kRequest = {4, 1, 0x1F, 0x90, 127, 0, 0, 1, 'b', 'o', 'b', 0};
    for (const Case& c : kCases) {
        SCOPED_TRACE((int)c.code);
        Recorder::the().clear();
        VekTestMessageBoxRecord(0);
        PVEK_SOCKET owner = start(VEK_SOCK_TCP, 4, VEK_SOCK_NORMAL, "bob");
        EXPECT_EQ(control->receive(12), kRequest);
        ASSERT_TRUE(control->send({0, c.code, 0, 0, 0, 0, 0, 0}));
        if (c.text) {
            // The user sees the box, and the owner hears of it instead of waiting for ever.
            ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
            EXPECT_EQ(VekTestMessageBoxCount(), 1);
            EXPECT_EQ(box(0), std::string("Proxy Error: ") + c.text);
            auto errors = Recorder::the().of(Heard::Error);
            EXPECT_EQ(errors[0].sock, owner);
            EXPECT_EQ(errors[0].id, (DWORD)c.code);
            EXPECT_EQ(errors[0].name, c.text);
            EXPECT_EQ(errors[0].info, VEK_PROXY_REPLY_ERROR);
            EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
            control->close(); // a version 4 proxy hangs up after a rejection
            // Trying again reaches a proxy that grants this time.
            SOCKADDR_IN dest = loopbackAddr(kDestPort);
            ASSERT_TRUE(vekSockConnect(owner, &dest));
            acceptControl();
            EXPECT_EQ(control->receive(12), kRequest);
            ASSERT_TRUE(control->send({0, 90, 0, 0, 0, 0, 0, 0}));
        }
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
        EXPECT_EQ(Recorder::the().of(Heard::Event)[0].id, (DWORD)VEK_SOCK_CONNECT);
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
        EXPECT_EQ(Recorder::the().count(Heard::Error), c.text ? 1u : 0u);
        vekSockClose(owner);
    }
}

TEST_F(FakeProxy, ShortAndGarbledRepliesAreErrors) {
    struct Case {
        const char* what;
        int version;
        bool command; // the reply answers the command (else the method request)
        Bytes reply;
        const char* info;
    };
    const char* kShort = "Proxy server reply too short";
    const char* kGarbled = "Proxy server reply not understood";
    const Case kCases[] = {
        {"method reply of one byte", 5, false, {5}, kShort},
        {"method reply of another version", 5, false, {4, 0}, kGarbled},
        {"command reply cut in the address", 5, true, {5, 0, 0, 1, 127, 0}, kShort},
        {"command reply of another version", 5, true, {4, 0, 0, 1, 0, 0, 0, 0, 0, 0}, kGarbled},
        {"command reply with unknown address type",
         5,
         true,
         {5, 0, 0, 9, 0, 0, 0, 0, 0, 0},
         kGarbled},
        {"command reply with IPv6 address cut",
         5,
         true,
         {5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0},
         kShort},
        {"version 4 reply cut", 4, true, {0, 90, 0}, kShort},
        {"version 4 reply of version 5", 4, true, {5, 90, 0, 0, 0, 0, 0, 0}, kGarbled},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Recorder::the().clear();
        PVEK_SOCKET owner = start(VEK_SOCK_TCP, (DWORD)c.version);
        if (c.version == 5 && c.command)
            expectCommand(connectCommand());
        else if (c.version == 5)
            EXPECT_EQ(control->receive(3), (Bytes{5, 1, 0}));
        else
            EXPECT_EQ(control->receive(9).size(), 9u);
        ASSERT_TRUE(control->send(c.reply));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
        control->close(); // the proxy's close after a failure adds nothing
        auto errors = Recorder::the().of(Heard::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].sock, owner);
        EXPECT_EQ(errors[0].id, (DWORD)WSAECONNABORTED);
        EXPECT_EQ(errors[0].info.rfind(c.info, 0), 0u) << errors[0].info;
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
        EXPECT_TRUE(Recorder::the().of(Heard::Event).empty());
        vekSockClose(owner);
    }
}

TEST_F(FakeProxy, ProxyClosingMidExchangeIsReported) {
    struct Case {
        const char* what;
        int steps; // 0: at once; 1: after the method reply; 2: after the command
    };
    const Case kCases[] = {
        {"before the method reply", 0}, {"before the command", 1}, {"before the command reply", 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Recorder::the().clear();
        PVEK_SOCKET owner = start(VEK_SOCK_TCP, 5);
        if (c.steps == 1) negotiate();
        if (c.steps == 2) expectCommand(connectCommand());
        control->close();
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
        auto errors = Recorder::the().of(Heard::Error);
        EXPECT_EQ(errors[0].sock, owner);
        EXPECT_EQ(errors[0].id, (DWORD)WSAECONNRESET);
        EXPECT_EQ(errors[0].info, "Proxy server closed the connection during the exchange");
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
        EXPECT_TRUE(heardOn(owner).size() == 1);
        vekSockClose(owner);
    }
}

TEST_F(FakeProxy, ProxyThatCannotBeReachedIsReported) {
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)peerUnusedPort());
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    SOCKADDR_IN dest = loopbackAddr(kDestPort);
    ASSERT_TRUE(vekSockConnect(owner, &dest));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].sock, owner);
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNREFUSED);
    EXPECT_EQ(errors[0].info.rfind("Proxy connection failed: ", 0), 0u) << errors[0].info;
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
}

TEST_F(FakeProxy, Socks4CannotListenOrRelay) {
    struct Case {
        const char* what;
        int type;
    };
    const Case kCases[] = {{"listen", VEK_SOCK_TCP}, {"datagrams", VEK_SOCK_UDP}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Recorder::the().clear();
        PVEK_SOCKET owner = vekSockCreate(c.type, VEK_SOCK_NORMAL, 0);
        ASSERT_NE(owner, nullptr);
        recordAll(owner);
        vekProxySetExt(NULL, NULL, 4, proxyOf(owner));
        if (c.type == VEK_SOCK_TCP) {
            ASSERT_TRUE(vekSockListen(owner, 0));
        } else {
            SOCKADDR_IN dest = loopbackAddr(kDestPort);
            ASSERT_TRUE(vekSockListen(owner, 0));
            ASSERT_TRUE(vekSockConnect(owner, &dest));
        }
        acceptControl();
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
        auto errors = Recorder::the().of(Heard::Error);
        EXPECT_EQ(errors[0].sock, owner);
        EXPECT_EQ(errors[0].id, (DWORD)WSAEOPNOTSUPP);
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
        EXPECT_TRUE(control->drain().empty()); // nothing was sent to the proxy
        vekSockClose(owner);
    }
}

TEST_F(FakeProxy, SocketCanConnectAgainHoweverItsExchangeEnded) {
    enum Ending { ErrorReply, RefusedMethod, ClosedAfterConnect };
    struct Case {
        const char* what;
        Ending ending;
    };
    const Case kCases[] = {{"error reply", ErrorReply},
                           {"refused method", RefusedMethod},
                           {"connection closed by the far end", ClosedAfterConnect}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Recorder::the().clear();
        PVEK_SOCKET owner = start(VEK_SOCK_TCP, 5, VEK_SOCK_PACKET);
        SOCKET hFirst = 0;
        if (c.ending == RefusedMethod) {
            negotiate(0xFF);
            ASSERT_TRUE(controlClosed());
        } else {
            expectCommand(connectCommand());
            ASSERT_TRUE(control->send(reply5(c.ending == ErrorReply ? 4 : 0, kLoopback, 4000)));
            ASSERT_TRUE(Recorder::the().waitFor(
                [](const std::vector<Heard>& heard) { return !heard.empty(); }));
            if (c.ending == ClosedAfterConnect) {
                hFirst = owner->hSocket;
                control->close();
                ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 2));
            }
        }
        Recorder::the().clear();
        SOCKADDR_IN dest = loopbackAddr(kDestPort);
        ASSERT_TRUE(vekSockConnect(owner, &dest));
        acceptControl();
        expectCommand(connectCommand());
        ASSERT_TRUE(control->send(concat({reply5(0, kLoopback, 4000), peerFrame(5, {5})})));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
        auto events = Recorder::the().of(Heard::Event);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CONNECT);
        EXPECT_EQ(Recorder::the().of(Heard::Packet)[0].sock, owner);
        EXPECT_TRUE(Recorder::the().of(Heard::Error).empty());
        EXPECT_NE(owner->hSocket, hFirst); // the old connection is not reused
        vekSockClose(owner);
    }
}

TEST_F(FakeProxy, HandedConnectionCarriesTheEventsTheOwnerAskedFor) {
    PVEK_SOCKET owner = start(VEK_SOCK_TCP, 5);
    vekSockNotify(owner, VEK_SOCK_WRITE | VEK_SOCK_CONNECT); // no reads wanted
    expectCommand(connectCommand());
    ASSERT_TRUE(control->send(concat({reply5(0, kLoopback, 4000), Bytes{1, 2, 3}})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 2));
    auto events = Recorder::the().of(Heard::Event);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(events[1].id, (DWORD)VEK_SOCK_WRITE);
    // The bytes behind the reply wait in the owner's socket until it reads them.
    char buffer[8] = {};
    EXPECT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 3);
    control->close();
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 3));
    events = Recorder::the().of(Heard::Event);
    EXPECT_EQ(events[2].id, (DWORD)VEK_SOCK_CLOSE);
    for (const Heard& h : events)
        EXPECT_EQ(h.sock, owner);
}

TEST_F(FakeProxy, ListenAsksForABindAndTakesTheBoundPort) {
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    ASSERT_TRUE(vekSockListen(owner, 0));
    acceptControl();
    expectCommand(kBindCommand);
    ASSERT_TRUE(control->send(reply5(0, {127, 0, 0, 2}, 6123)));
    ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_ESTABLISHED));
    EXPECT_EQ(localPort(owner), 6123u);
    EXPECT_EQ(ntohs(proxyRecord(owner).addrProxy.sin_port), 6123);
    EXPECT_EQ(proxyRecord(owner).addrProxy.sin_addr.s_addr, inet_addr("127.0.0.2"));
    EXPECT_TRUE(heardOn(owner).empty());
}

TEST_F(FakeProxy, PeerOfABindIsHandedToTheServerAsAnAcceptedSocket) {
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAcceptAndServe);
    ASSERT_NE(server, nullptr);
    recordAll(server);
    acceptControl();
    expectCommand(kBindCommand);
    ASSERT_TRUE(control->send(reply5(0, kLoopback, 6123)));
    ASSERT_TRUE(waitProxyState(server, VEK_PROXY_ESTABLISHED));
    PVEK_SOCKET pControl = server->pProxyControl;
    // The peer's first frame rides right behind the second reply: it belongs to the new socket.
    ASSERT_TRUE(control->send(concat({reply5(0, {10, 1, 2, 3}, 4567), peerFrame(90, {7, 8})})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    auto accepts = Recorder::the().of(Heard::Accept);
    ASSERT_EQ(accepts.size(), 1u);
    EXPECT_EQ(accepts[0].sock, server);
    EXPECT_EQ(accepts[0].type, VEK_SOCK_TCP);
    PVEK_SOCKET accepted = accepts[0].accepted;
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->addrPeer.sin_family, AF_INET);
    EXPECT_EQ(accepted->addrPeer.sin_addr.s_addr, inet_addr("10.1.2.3"));
    EXPECT_EQ(ntohs(accepted->addrPeer.sin_port), 4567);
    EXPECT_NE(accepted->hSocket, 0u);
    EXPECT_EQ(pControl->hSocket, 0u);
    // A connected stream of its own: never proxied.
    EXPECT_EQ(accepted->pProxy, nullptr);
    EXPECT_EQ(accepted->pProxyControl, nullptr);
    EXPECT_EQ(accepted->dwFlags & VEK_SOCK_PROXIED, 0u);
    auto packets = Recorder::the().of(Heard::Packet);
    EXPECT_EQ(packets[0].sock, accepted);
    EXPECT_EQ(packets[0].id, 90u);
    EXPECT_EQ(packets[0].data, (Bytes{7, 8}));
    ASSERT_TRUE(vekSockSendPacket(accepted, 91, "yz", 2, FALSE));
    EXPECT_EQ(control->receive(6), peerFrame(91, {'y', 'z'}));
    control->close();
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
    auto events = Recorder::the().of(Heard::Event);
    EXPECT_EQ(events[0].sock, accepted);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CLOSE);
    EXPECT_TRUE(heardOn(server).size() == 1); // the accept, nothing else
    // One read notification per arrival: a second, stale one would fail its read.
    EXPECT_TRUE(Recorder::the().of(Heard::Error).empty());
    EXPECT_EQ(VekTestMessageBoxCount(), 0);
}

TEST_F(FakeProxy, ErrorInTheSecondBindReplyIsShownAndReported) {
    struct Case {
        BYTE code;
        DWORD reported;
        const char* text;
    };
    const Case kCases[] = {
        {1, 1, "General SOCKS Server failure"},
        {3, 3, "Network Error, Network unreachable"},
        {6, 6, "TTL Expired"},
        {12, 9, "Unknown Error"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE((int)c.code);
        Recorder::the().clear();
        VekTestMessageBoxRecord(0);
        PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
        ASSERT_NE(owner, nullptr);
        recordAll(owner);
        ASSERT_TRUE(vekSockListen(owner, 0));
        acceptControl();
        expectCommand(kBindCommand);
        ASSERT_TRUE(control->send(concat({reply5(0, kLoopback, 6123), reply5(c.code)})));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
        EXPECT_EQ(VekTestMessageBoxCount(), 1);
        EXPECT_EQ(box(0), std::string("Proxy Error: ") + c.text);
        auto errors = Recorder::the().of(Heard::Error);
        EXPECT_EQ(errors[0].sock, owner);
        EXPECT_EQ(errors[0].id, c.reported);
        EXPECT_EQ(errors[0].name, c.text);
        EXPECT_EQ(errors[0].info, VEK_PROXY_REPLY_ERROR);
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
        // Listening again asks the proxy for a new bind, which it grants.
        control->close();
        ASSERT_TRUE(vekSockListen(owner, 0));
        acceptControl();
        expectCommand(kBindCommand);
        ASSERT_TRUE(control->send(reply5(0, kLoopback, 6124)));
        ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_ESTABLISHED));
        EXPECT_EQ(localPort(owner), 6124u);
        EXPECT_EQ(Recorder::the().count(Heard::Error), 1u);
        vekSockClose(owner);
    }
}

TEST_F(FakeProxy, SecondBindReplyThatCannotBeReadEndsTheListen) {
    struct Case {
        const char* what;
        Bytes reply;
        const char* info;
    };
    const Case kCases[] = {
        {"cut in the address", {5, 0, 0, 1, 127, 0}, "Proxy server reply too short (6 bytes)"},
        {"another version", {4, 0, 0, 1, 127, 0, 0, 1, 0, 1}, "Proxy server reply not understood"},
        {"unknown address type",
         {5, 0, 0, 7, 127, 0, 0, 1, 0, 1},
         "Proxy server reply not understood"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Recorder::the().clear();
        PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAcceptAndServe);
        ASSERT_NE(server, nullptr);
        recordAll(server);
        acceptControl();
        expectCommand(kBindCommand);
        ASSERT_TRUE(control->send(concat({reply5(0, kLoopback, 6123), c.reply})));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
        auto errors = Recorder::the().of(Heard::Error);
        EXPECT_EQ(errors[0].sock, server);
        EXPECT_EQ(errors[0].id, (DWORD)WSAECONNABORTED);
        EXPECT_EQ(errors[0].info, c.info);
        EXPECT_EQ(proxyRecord(server).dwState, (DWORD)VEK_PROXY_FAILED);
        EXPECT_EQ(Recorder::the().count(Heard::Accept), 0u);
        vekSockClose(server);
    }
}

TEST_F(FakeProxy, BoundListenWhoseProxyHangsUpIsReported) {
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    ASSERT_TRUE(vekSockListen(owner, 0));
    acceptControl();
    expectCommand(kBindCommand);
    ASSERT_TRUE(control->send(reply5(0, kLoopback, 6123)));
    ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_ESTABLISHED));
    control->close();
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].sock, owner);
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNRESET);
    EXPECT_EQ(errors[0].info, "Proxy server closed the connection before a peer connected");
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
    EXPECT_EQ(VekTestMessageBoxCount(), 0);
    ASSERT_TRUE(vekSockListen(owner, 0));
    acceptControl();
    expectCommand(kBindCommand);
}

TEST_F(FakeProxy, DatagramsTravelThroughTheRelayWithAHeader) {
    PeerDatagram relay;
    PVEK_SOCKET owner = start(VEK_SOCK_UDP, 5);
    Bytes port = {(BYTE)(owner->dwLocalPort >> 8), (BYTE)owner->dwLocalPort};
    expectCommand(concat({{5, 3, 0, 1, 0, 0, 0, 0}, port}));
    // "Any address" in the reply means the proxy's own.
    ASSERT_TRUE(control->send(reply5(0, {0, 0, 0, 0}, relay.port())));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
    EXPECT_EQ(Recorder::the().of(Heard::Event)[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(proxyRecord(owner).addrProxy.sin_addr.s_addr, inet_addr("127.0.0.1"));

    EXPECT_EQ(vekSockSend(owner, "hello", 5), 5);
    int fromPort = 0;
    EXPECT_EQ(relay.receive(5000, &fromPort),
              concat({{0, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90}, {'h', 'e', 'l', 'l', 'o'}}));
    EXPECT_EQ(fromPort, (int)owner->dwLocalPort);

    Bytes header = {0, 0, 0, 1, 10, 9, 8, 7, 0, 99};
    ASSERT_TRUE(relay.sendTo(fromPort, concat({header, {'o', 'k'}})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 2));
    char buffer[16] = {};
    SOCKADDR_IN from = {};
    EXPECT_EQ(vekProxyRecvUDP(proxyOf(owner), &from, buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "ok");
    EXPECT_EQ(from.sin_addr.s_addr, inet_addr("10.9.8.7"));
    EXPECT_EQ(ntohs(from.sin_port), 99);

    // A datagram shorter than its header, or a fragment, gives nothing.
    const Bytes kBad[] = {{0, 0, 0, 1, 1}, {0, 0, 1, 1, 1, 2, 3, 4, 0, 1, 'x'}};
    for (const Bytes& bad : kBad) {
        size_t events = Recorder::the().count(Heard::Event);
        ASSERT_TRUE(relay.sendTo(fromPort, bad));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, events + 1));
        EXPECT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 0);
    }
    // The relay ends with the control connection: the owner is told rather than left sending.
    EXPECT_TRUE(Recorder::the().of(Heard::Error).empty());
    control->close();
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].sock, owner);
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNRESET);
    EXPECT_EQ(errors[0].info,
              "Proxy server closed the connection; datagrams are no longer relayed");
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
}

} // namespace

} // namespace framing

// The proxy client against a scripted proxy on 127.0.0.1: the test plays the proxy's side of each
// exchange byte by byte, so every reply (good, refused, short, garbled, cut off) is under its
// control.
namespace replies {

namespace {

TEST_F(SocksScripted, Version5ConnectWalksItsStatesAndHandsTheConnectionToTheOwner) {
    vekSockSetErrorHandler(NULL, recordError);
    vekSockSetEventHandler(NULL, recordEvent);
    PVEK_SOCKET owner = connectOwner();
    ASSERT_NE(owner, nullptr);
    PVEK_SOCKET control = owner->pProxyControl;
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(owner->dwFlags & VEK_SOCK_PROXIED, (DWORD)VEK_SOCK_PROXIED);
    EXPECT_EQ(owner->hSocket, (SOCKET)0);

    auto c = acceptControl();
    ASSERT_TRUE(c->ok());
    ASSERT_EQ(c->receive(3), kMethodRequest);
    ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_METHOD_SENT));
    EXPECT_EQ(vekSockSend(owner, "early", 5), 0);

    ASSERT_TRUE(c->send(kMethodAccepted));
    Bytes request = c->receive(10);
    ASSERT_EQ(request.size(), 10u);
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 4), (Bytes{5, 1, 0, 1}));
    EXPECT_EQ(Bytes(request.begin() + 4, request.end()), addressBytes(dest_));
    ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_COMMAND_SENT));
    EXPECT_EQ(vekSockSend(owner, "early", 5), 0);
    expectNoConnect(owner);

    ASSERT_TRUE(c->send(socks5Reply(0, 0x7f000001, 4321)));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_NE(owner->hSocket, (SOCKET)0);
    EXPECT_EQ(control->hSocket, (SOCKET)0);

    // The conversation now belongs to the owner, both ways, up to the far end's close.
    ASSERT_TRUE(c->send(textBytes("hello")));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ));
    char buffer[64] = {};
    ASSERT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(vekSockSend(owner, "world", 5), 5);
    EXPECT_EQ(c->receive(5), textBytes("world"));
    c->close();
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CLOSE));

    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 1u);
    EXPECT_TRUE(heardOn(control).empty()) << "the control socket is the proxy client's own";
    vekSockClose(owner);
}

// After the hand-over the connection follows the owner's own choice of events.
TEST_F(SocksScripted, TheOwnersEventMaskHoldsAfterTheHandOver) {
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    ASSERT_TRUE(vekSockNotify(owner, VEK_SOCK_CONNECT));
    ASSERT_TRUE(vekSockConnect(owner, &dest_));
    auto c = acceptControl();
    upToCommand(*c);
    ASSERT_TRUE(c->send(socks5Reply(0)));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
    ASSERT_TRUE(c->send(textBytes("unasked")));
    c->close();
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CLOSE)) << "the close is always among the events";
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_READ), 0u) << "reads were not asked for";
    vekSockClose(owner);
}

TEST_F(SocksScripted, DataBehindTheReplyReachesTheOwnerWhole) {
    PVEK_SOCKET owner = connectOwner(VEK_SOCK_TCP, VEK_SOCK_PACKET);
    auto c = acceptControl();
    upToCommand(*c);
    // The reply and three frames in one segment, together longer than any single read.
    const Bytes big(VEK_PACKET_MAX, 0x5a);
    Bytes burst = socks5Reply(0);
    for (const Bytes& frame :
         {peerFrame(7, textBytes("first")), peerFrame(8, big), peerFrame(9, textBytes("last"))})
        burst.insert(burst.end(), frame.begin(), frame.end());
    ASSERT_TRUE(c->send(burst));

    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 3));
    auto packets = Recorder::the().of(Heard::Packet);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].id, 7u);
    EXPECT_EQ(packets[0].data, textBytes("first"));
    EXPECT_EQ(packets[1].id, 8u);
    EXPECT_EQ(packets[1].data, big);
    EXPECT_EQ(packets[2].id, 9u);
    EXPECT_EQ(packets[2].data, textBytes("last"));
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 1u);
    vekSockClose(owner);
}

// Replies may name the bound address as a domain name or an IPv6 address; the data behind such a
// reply is the conversation's, byte for byte.
TEST_F(SocksScripted, RepliesWithLongerAddressesKeepTheDataBehindThem) {
    const struct {
        const char* what;
        Bytes reply;
    } cases[] = {
        {"domain name", {5, 0, 0, 3, 9, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 0x10, 0x92}},
        {"IPv6 address", {5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0x92}},
    };
    for (const auto& rc : cases) {
        SCOPED_TRACE(rc.what);
        Recorder::the().clear();
        PVEK_SOCKET owner = connectOwner(VEK_SOCK_TCP, VEK_SOCK_PACKET);
        auto c = acceptControl();
        upToCommand(*c);
        Bytes burst = rc.reply;
        Bytes frame = peerFrame(11, textBytes("payload"));
        burst.insert(burst.end(), frame.begin(), frame.end());
        ASSERT_TRUE(c->send(burst));
        ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
        ASSERT_TRUE(waitPacket(owner, 11));
        std::vector<Heard> packets = packetsOn(owner);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].data, textBytes("payload"));
        vekSockClose(owner);
    }
}

// Two sockets through the same proxy at once: each exchange has its own control connection, and
// each owner gets its own connection, whatever order the proxy answers in.
TEST_F(SocksScripted, ExchangesAtTheSameTimeKeepToTheirOwnSockets) {
    PVEK_SOCKET first = connectOwner(VEK_SOCK_TCP, VEK_SOCK_PACKET);
    auto c1 = acceptControl();
    PVEK_SOCKET second = connectOwner(VEK_SOCK_TCP, VEK_SOCK_PACKET);
    auto c2 = acceptControl();
    ASSERT_NE(first->pProxyControl, second->pProxyControl);
    upToCommand(*c1);
    upToCommand(*c2);
    Bytes toSecond = socks5Reply(0);
    Bytes frame2 = peerFrame(22, textBytes("second"));
    toSecond.insert(toSecond.end(), frame2.begin(), frame2.end());
    ASSERT_TRUE(c2->send(toSecond));
    ASSERT_TRUE(waitPacket(second, 22));
    EXPECT_EQ(eventsOn(first, VEK_SOCK_CONNECT), 0u);

    ASSERT_TRUE(c1->send(socks5Reply(0)));
    ASSERT_TRUE(waitEvent(first, VEK_SOCK_CONNECT));
    ASSERT_TRUE(c1->send(peerFrame(21, textBytes("first"))));
    ASSERT_TRUE(waitPacket(first, 21));
    EXPECT_EQ(packetsOn(first).size(), 1u);
    EXPECT_EQ(packetsOn(second).size(), 1u);
    EXPECT_EQ(packetsOn(first)[0].data, textBytes("first"));
    EXPECT_EQ(packetsOn(second)[0].data, textBytes("second"));
    EXPECT_TRUE(vekSockSendPacket(first, 23, "1", 1, TRUE));
    EXPECT_TRUE(vekSockSendPacket(second, 24, "2", 1, TRUE));
    EXPECT_EQ(c1->receive(5), peerFrame(23, textBytes("1")));
    EXPECT_EQ(c2->receive(5), peerFrame(24, textBytes("2")));
    vekSockClose(first);
    vekSockClose(second);
}

// An owner closed while its exchange is under way takes the control connection with it; what the
// proxy sends afterwards reaches nobody.
TEST_F(SocksScripted, ClosingTheOwnerMidExchangeEndsTheControlConnection) {
    vekSockSetErrorHandler(NULL, recordError);
    vekSockSetEventHandler(NULL, recordEvent);
    PVEK_SOCKET owner = connectOwner();
    auto c = acceptControl();
    ASSERT_EQ(c->receive(3), kMethodRequest);
    ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_METHOD_SENT));
    Recorder::the().clear();
    EXPECT_EQ(vekSockClose(owner), nullptr);
    c->send(kMethodAccepted);
    EXPECT_TRUE(c->receive(1).empty()) << "the control connection should be closed";
    syncSocketThread();
    EXPECT_TRUE(Recorder::the().all().empty());
}

// An owner window hears an error reply as NM_SOCK_ERROR with the code, its text and the
// description.
TEST_F(SocksScripted, AnErrorReplyReachesAnOwnerWindow) {
    OwnerWindow window;
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_PACKET, 0);
    ASSERT_NE(owner, nullptr);
    vekSockSetWindowHandler(owner, window.hwnd(), kOwnerMsg);
    vekSockNotify(owner, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
    ASSERT_TRUE(vekSockConnect(owner, &dest_));
    auto c = acceptControl();
    upToCommand(*c);
    ASSERT_TRUE(c->send(socks5Reply(2)));
    ASSERT_TRUE(window.pumpUntil([](const std::vector<Heard>& all) { return !all.empty(); }));
    ASSERT_EQ(OwnerWindow::kinds, std::vector<WPARAM>{NM_SOCK_ERROR});
    Heard error = Recorder::the().all()[0];
    EXPECT_EQ(error.sock, owner);
    EXPECT_EQ(error.id, 2u);
    EXPECT_EQ(error.name, "Security Error, user not allowed to use this socks server");
    EXPECT_EQ(error.info, VEK_PROXY_REPLY_ERROR);
    vekSockClose(owner);
}

const ReplyCase kVersion5Errors[] = {
    {1, 1, "General SOCKS Server failure"},
    {2, 2, "Security Error, user not allowed to use this socks server"},
    {3, 3, "Network Error, Network unreachable"},
    {4, 4, "Host Error, Host unreachable"},
    {5, 5, "Connection Error, Connection was refused by Destination"},
    {6, 6, "TTL Expired"},
    {7, 7, "Command not supported by SOCKS Server (SOCKS Server is not RFC Compliant)"},
    {8, 8, "Address type not supported by SOCKS Server (Server is not RFC Compliant)"},
    {12, 9, "Unknown Error"},
};

TEST_F(SocksScripted, Version5ErrorRepliesReachTheOwnerWithTheirCodeAndText) {
    for (const ReplyCase& rc : kVersion5Errors) {
        SCOPED_TRACE(testing::Message() << "reply code " << (int)rc.code);
        Recorder::the().clear();
        PVEK_SOCKET owner = connectOwner();
        auto c = acceptControl();
        upToCommand(*c);
        ASSERT_TRUE(c->send(socks5Reply(rc.code)));
        ASSERT_TRUE(waitError(owner));
        syncSocketThread();

        std::vector<Heard> heard = heardOn(owner);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].kind, Heard::Error);
        EXPECT_EQ(heard[0].id, rc.reported);
        EXPECT_EQ(heard[0].name, rc.text);
        EXPECT_EQ(heard[0].info, VEK_PROXY_REPLY_ERROR);
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
        expectNoConnect(owner);
        vekSockClose(owner);
    }
}

TEST_F(SocksScripted, RefusedMethodClosesTheControlConnectionWithoutTellingTheOwner) {
    for (uint8_t method : {0xff, 0x02}) {
        SCOPED_TRACE(testing::Message() << "method " << (int)method);
        Recorder::the().clear();
        PVEK_SOCKET owner = connectOwner();
        auto c = acceptControl();
        ASSERT_EQ(c->receive(3), kMethodRequest);
        ASSERT_TRUE(c->send(Bytes{5, method}));
        EXPECT_TRUE(c->receive(1).empty()) << "the control connection should be closed";
        ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_REFUSED));
        EXPECT_TRUE(heardOn(owner).empty());
        expectNoConnect(owner);
        vekSockClose(owner);
    }
}

struct Version4Case {
    const char* user;
    Bytes userBytes;
    uint8_t replyVersion; // 0 as the protocol has it; some servers answer with 4
};

TEST_F(SocksScripted, Version4ConnectSendsItsRequestAndHandsOverOnGrant) {
    const Version4Case cases[] = {
        {NULL, {0}, 0},
        {"", {0}, 0},
        {"gamer", {'g', 'a', 'm', 'e', 'r', 0}, 0},
        {NULL, {0}, 4},
    };
    for (const Version4Case& vc : cases) {
        SCOPED_TRACE(testing::Message() << "user " << (vc.user ? vc.user : "(none)")
                                        << ", reply version " << (int)vc.replyVersion);
        Recorder::the().clear();
        PVEK_SOCKET owner = connectOwner(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 4, vc.user);
        auto c = acceptControl();
        Bytes dest = addressBytes(dest_);
        Bytes expected{4, 1, dest[4], dest[5], dest[0], dest[1], dest[2], dest[3]};
        expected.insert(expected.end(), vc.userBytes.begin(), vc.userBytes.end());
        EXPECT_EQ(c->receive(expected.size()), expected);
        ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_COMMAND_SENT));
        EXPECT_TRUE(c->drain().empty()) << "nothing after the request's closing zero";

        Bytes reply = socks4Reply(90);
        reply[0] = vc.replyVersion;
        ASSERT_TRUE(c->send(reply));
        ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
        EXPECT_EQ(vekSockSend(owner, "ping", 4), 4);
        EXPECT_EQ(c->receive(4), textBytes("ping"));
        vekSockClose(owner);
    }
}

TEST_F(SocksScripted, Version4RejectionsAreShownAndReportedToTheOwner) {
    const ReplyCase cases[] = {
        {91, 91, "Access rejected by SOCKS4 Server"},
        {92, 92, "Access rejected because server can't ident user"},
        {93, 93, "Access rejected because client and server userid does not match"},
        {94, 94, "Unknown Error"},
    };
    for (const ReplyCase& rc : cases) {
        SCOPED_TRACE(testing::Message() << "result code " << (int)rc.code);
        Recorder::the().clear();
        VekTestMessageBoxRecord(0);
        PVEK_SOCKET owner = connectOwner(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 4);
        auto c = acceptControl();
        EXPECT_EQ(c->receive(9).size(), 9u);
        ASSERT_TRUE(c->send(socks4Reply(rc.code)));
        ASSERT_TRUE(waitError(owner));
        syncSocketThread();

        char text[256] = {};
        ASSERT_EQ(VekTestMessageBoxCount(), 1);
        ASSERT_TRUE(VekTestMessageBoxGet(0, NULL, 0, text, sizeof text, NULL));
        EXPECT_EQ(std::string(text), std::string("Proxy Error: ") + rc.text);
        std::vector<Heard> heard = heardOn(owner);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].id, rc.reported);
        EXPECT_EQ(heard[0].name, rc.text);
        EXPECT_EQ(heard[0].info, VEK_PROXY_REPLY_ERROR);
        EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
        expectNoConnect(owner);
        vekSockClose(owner);
    }
    VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
}

// How far a scripted exchange goes before the proxy misbehaves.
enum Step { AtMethodReply, AtCommandReply, AtVersion4Reply };

struct BadReplyCase {
    const char* what;
    Step step;
    Bytes reply; // empty: the proxy closes the connection instead
};

const BadReplyCase kBadReplies[] = {
    {"short method reply", AtMethodReply, {5}},
    {"short command reply", AtCommandReply, {5, 0, 0, 1}},
    {"short version 4 reply", AtVersion4Reply, {0, 90, 0}},
    {"garbled command reply", AtCommandReply, textBytes("HTTP/1.0 400 Bad Request\r\n\r\n")},
    {"version 4 reply to a version 5 command", AtCommandReply, {4, 90, 0, 0, 0, 0, 0, 0}},
    {"garbled version 4 reply", AtVersion4Reply, textBytes("HTTP/1.0 400 Bad\r\n")},
    {"close before the method reply", AtMethodReply, {}},
    {"close before the command reply", AtCommandReply, {}},
    {"close before the version 4 reply", AtVersion4Reply, {}},
};

class SocksScriptedBadReply : public SocksScripted,
                              public testing::WithParamInterface<BadReplyCase> {};

// Whatever goes wrong in the exchange, the owner learns of it and never counts as connected.
TEST_P(SocksScriptedBadReply, EndsInAnErrorForTheOwner) {
    const BadReplyCase& bc = GetParam();
    PVEK_SOCKET owner =
        connectOwner(VEK_SOCK_TCP, VEK_SOCK_NORMAL, bc.step == AtVersion4Reply ? 4 : 5);
    auto c = acceptControl();
    if (bc.step == AtCommandReply) upToCommand(*c);
    if (bc.step == AtMethodReply) {
        ASSERT_EQ(c->receive(3), kMethodRequest);
    }
    if (bc.step == AtVersion4Reply) {
        ASSERT_EQ(c->receive(9).size(), 9u);
    }
    if (bc.reply.empty())
        c->close();
    else
        ASSERT_TRUE(c->send(bc.reply));

    ASSERT_TRUE(waitError(owner)) << bc.what << " left the owner waiting";
    syncSocketThread();
    expectNoConnect(owner);
    DWORD state = proxyRecord(owner).dwState;
    EXPECT_TRUE(state == VEK_PROXY_FAILED || state == VEK_PROXY_REFUSED) << "state " << state;
    EXPECT_EQ(vekSockSend(owner, "x", 1), 0);
    EXPECT_EQ(vekSockClose(owner), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, SocksScriptedBadReply, testing::ValuesIn(kBadReplies),
                         [](const testing::TestParamInfo<BadReplyCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; p++) {
                                 if (isalnum((unsigned char)*p)) name += *p;
                             }
                             return name;
                         });

TEST_F(SocksScripted, AFailedExchangeCanBeClosedAndTriedAgain) {
    PVEK_SOCKET owner = connectOwner();
    auto first = acceptControl();
    ASSERT_EQ(first->receive(3), kMethodRequest);
    first->close();
    ASSERT_TRUE(waitError(owner));
    EXPECT_EQ(vekSockClose(owner), nullptr);

    Recorder::the().clear();
    owner = connectOwner();
    auto second = acceptControl();
    upToCommand(*second);
    ASSERT_TRUE(second->send(socks5Reply(0)));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
    EXPECT_EQ(Recorder::the().count(Heard::Error), 0u);
    vekSockClose(owner);
}

// The same socket may connect again after an error reply, through a new control connection.
TEST_F(SocksScripted, TheSameSocketConnectsAgainAfterAnErrorReply) {
    PVEK_SOCKET owner = connectOwner();
    auto first = acceptControl();
    upToCommand(*first);
    ASSERT_TRUE(first->send(socks5Reply(4)));
    ASSERT_TRUE(waitError(owner));

    Recorder::the().clear();
    ASSERT_TRUE(vekSockConnect(owner, &dest_));
    auto second = acceptControl();
    ASSERT_TRUE(second->ok()) << "no new control connection";
    upToCommand(*second);
    ASSERT_TRUE(second->send(socks5Reply(0)));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_EQ(vekSockSend(owner, "again", 5), 5);
    EXPECT_EQ(second->receive(5), textBytes("again"));
    EXPECT_EQ(Recorder::the().count(Heard::Error), 0u);
    vekSockClose(owner);
}

TEST_F(SocksScripted, AProxyNamedByHostNameIsLookedUp) {
    vekSockSetProxy(TRUE, "localhost", (WORD)proxy_.port());
    PVEK_SOCKET owner = connectOwner();
    ASSERT_NE(owner, nullptr);
    auto c = acceptControl();
    ASSERT_TRUE(c->ok()) << "the proxy was never contacted";
    upToCommand(*c);
    ASSERT_TRUE(c->send(socks5Reply(0)));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
    vekSockClose(owner);
}

TEST_F(SocksScripted, UnreachableProxyIsReportedToTheOwner) {
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)peerUnusedPort());
    PVEK_SOCKET owner = connectOwner();
    ASSERT_TRUE(waitError(owner));
    expectNoConnect(owner);
    vekSockClose(owner);
}

struct DirectCase {
    const char* what;
    int type;
    DWORD flags;
    bool proxyAtCreation;
};

// Sockets that connect on their own: the destination hears from them, the proxy never does.
TEST_F(SocksScripted, DirectSocketsNeverTouchTheProxy) {
    const DirectCase cases[] = {
        {"stream with the direct flag", VEK_SOCK_TCP, VEK_SOCK_DIRECT, true},
        {"stream created without a proxy", VEK_SOCK_TCP, 0, false},
        {"datagram with the direct flag", VEK_SOCK_UDP, VEK_SOCK_DIRECT, true},
        {"datagram created without a proxy", VEK_SOCK_UDP, 0, false},
    };
    for (const DirectCase& dc : cases) {
        SCOPED_TRACE(dc.what);
        Recorder::the().clear();
        vekSockSetProxy(dc.proxyAtCreation, "127.0.0.1", (WORD)proxy_.port());
        PVEK_SOCKET sock = vekSockCreate(dc.type, VEK_SOCK_NORMAL, dc.flags);
        ASSERT_NE(sock, nullptr);
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)proxy_.port());
        recordAll(sock);
        EXPECT_EQ(sock->dwFlags & VEK_SOCK_PROXIED, 0u);
        EXPECT_EQ(sock->pProxyControl, nullptr);
        EXPECT_EQ(sock->pProxy, nullptr);
        EXPECT_NE(sock->hSocket, (SOCKET)0);

        if (dc.type == VEK_SOCK_TCP) {
            PeerListener destination;
            SOCKADDR_IN to = loopbackAddr(destination.port());
            vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
            ASSERT_TRUE(vekSockConnect(sock, &to));
            PeerStream peer(destination.accept());
            ASSERT_TRUE(peer.ok());
            ASSERT_TRUE(waitEvent(sock, VEK_SOCK_CONNECT));
            EXPECT_EQ(vekSockSend(sock, "raw", 3), 3);
            EXPECT_EQ(peer.receive(3), textBytes("raw")) << "no SOCKS bytes in front";
        } else {
            PeerDatagram destination;
            SOCKADDR_IN to = loopbackAddr(destination.port());
            ASSERT_TRUE(vekSockListen(sock, 0));
            ASSERT_TRUE(vekSockConnect(sock, &to));
            EXPECT_EQ(vekSockSend(sock, "raw", 3), 3);
            EXPECT_EQ(destination.receive(), textBytes("raw")) << "no relay header in front";
        }
        EXPECT_EQ(proxy_.accept(0), -1) << "the proxy was contacted";
        vekSockClose(sock);
    }
}

class SocksScriptedRelay : public SocksScripted {
protected:
    // Associates a datagram socket through the scripted proxy with relay_ as the relay.
    PVEK_SOCKET associate() {
        PVEK_SOCKET owner = connectOwner(VEK_SOCK_UDP);
        if (!owner) return NULL;
        control_ = acceptControl();
        greet(*control_);
        Bytes request = control_->receive(10);
        EXPECT_EQ(request.size(), 10u);
        if (request.size() != 10) return owner;
        EXPECT_EQ(Bytes(request.begin(), request.begin() + 8), (Bytes{5, 3, 0, 1, 0, 0, 0, 0}));
        EXPECT_EQ(request[8] << 8 | request[9], (int)owner->dwLocalPort)
            << "the association names the socket's own port";
        EXPECT_EQ(vekSockSend(owner, "early", 5), 0) << "sent before the relay was known";
        control_->send(socks5Reply(0, 0x7f000001, (uint16_t)relay_.port()));
        EXPECT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
        return owner;
    }

    // A datagram as the relay hands it on: the header names the sender, then the data.
    Bytes fromRelay(const SOCKADDR_IN& sender, const Bytes& data) {
        Bytes out{0, 0, 0, 1};
        Bytes addr = addressBytes(sender);
        out.insert(out.end(), addr.begin(), addr.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

    PeerDatagram relay_;
    std::unique_ptr<PeerStream> control_;
};

TEST_F(SocksScriptedRelay, EachDatagramLeavesWithATenByteHeader) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_EQ(hostPort(proxyRecord(owner).addrProxy), relay_.port()) << "the relay is remembered";
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 1u);

    Bytes header{0, 0, 0, 1};
    Bytes dest = addressBytes(dest_);
    header.insert(header.end(), dest.begin(), dest.end());
    for (size_t n : {1u, 10u, 100u, 2048u}) {
        SCOPED_TRACE(testing::Message() << n << " bytes");
        Bytes data(n);
        for (size_t i = 0; i < n; i++)
            data[i] = (uint8_t)(i * 7 + n);
        EXPECT_EQ(vekSockSend(owner, data.data(), (int)n), (int)n);
        EXPECT_EQ(vekProxySendUDP(proxyOf(owner), &dest_, data.data(), (int)n), (int)n);
        for (int copy = 0; copy < 2; copy++) {
            Bytes got = relay_.receive();
            ASSERT_EQ(got.size(), n + 10);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + 10), header);
            EXPECT_EQ(Bytes(got.begin() + 10, got.end()), data);
        }
    }
    vekSockClose(owner);
}

// Lengths no datagram can have are refused without sending anything.
TEST_F(SocksScriptedRelay, ImpossibleLengthsSendNothing) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    const Bytes huge(70000, 0x42);
    for (int length : {-1, -10, 70000}) {
        SCOPED_TRACE(testing::Message() << length << " bytes");
        EXPECT_EQ(vekProxySendUDP(proxyOf(owner), &dest_, huge.data(), length), 0);
        EXPECT_EQ(vekSockSend(owner, huge.data(), length), 0);
    }
    EXPECT_TRUE(relay_.drain().empty());
    vekSockClose(owner);
}

TEST_F(SocksScriptedRelay, DatagramsFromTheRelayArriveWithoutTheirHeader) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    int ownerPort = (int)owner->dwLocalPort;
    SOCKADDR_IN sender = loopbackAddr(4567);

    ASSERT_TRUE(relay_.sendTo(ownerPort, fromRelay(sender, textBytes("pong"))));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ));
    char buffer[64] = {};
    ASSERT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");

    ASSERT_TRUE(relay_.sendTo(ownerPort, fromRelay(sender, textBytes("abc"))));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ, 2));
    SOCKADDR_IN from = {};
    ASSERT_EQ(vekProxyRecvUDP(proxyOf(owner), &from, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(addressBytes(from), addressBytes(sender)) << "the sender comes from the header";

    // A datagram too short to hold a header carries nothing.
    ASSERT_TRUE(relay_.sendTo(ownerPort, Bytes{0, 0, 0, 1, 127}));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ, 3));
    EXPECT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 0);
    vekSockClose(owner);
}

TEST_F(SocksScriptedRelay, ABufferSmallerThanTheDatagramGetsOnlyWhatFits) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(relay_.sendTo((int)owner->dwLocalPort,
                              fromRelay(loopbackAddr(4567), textBytes("0123456789abcdef"))));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ));
    char buffer[16];
    memset(buffer, 0xee, sizeof buffer);
    SOCKADDR_IN from = {};
    int got = vekProxyRecvUDP(proxyOf(owner), &from, buffer, 4);
    EXPECT_LE(got, 4);
    if (got > 0) {
        EXPECT_EQ(std::string(buffer, got), std::string("0123", got));
    }
    EXPECT_EQ(std::string(buffer + 4, 12), std::string(12, '\xee')) << "written past the buffer";
    vekSockClose(owner);
}

TEST_F(SocksScriptedBind, TheBoundAddressBecomesTheOwnersLocalPort) {
    PVEK_SOCKET server = listenThrough(0x2345);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(localPort(server), 0x2345u);
    EXPECT_EQ(proxyRecord(server).nConnType, VEK_PROXY_LISTEN);
    EXPECT_EQ(proxyRecord(server).addrProxy.sin_family, AF_INET);
    EXPECT_EQ(addressBytes(proxyRecord(server).addrProxy), (Bytes{127, 0, 0, 1, 0x23, 0x45}));
    EXPECT_TRUE(heardOn(server).empty()) << "listening is no connection";
    vekSockClose(server);
}

TEST_F(SocksScriptedBind, AnErrorInTheSecondReplyIsShownAndReportedToTheOwner) {
    const ReplyCase cases[] = {{4, 4, "Host Error, Host unreachable"}, {12, 9, "Unknown Error"}};
    for (const ReplyCase& bc : cases) {
        SCOPED_TRACE(testing::Message() << "reply code " << (int)bc.code);
        Recorder::the().clear();
        VekTestMessageBoxRecord(0);
        PVEK_SOCKET server = listenThrough(0x2345);
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(control_->send(socks5Reply(bc.code)));
        ASSERT_TRUE(waitProxyState(server, VEK_PROXY_FAILED));
        char text[256] = {};
        ASSERT_EQ(VekTestMessageBoxCount(), 1);
        ASSERT_TRUE(VekTestMessageBoxGet(0, NULL, 0, text, sizeof text, NULL));
        EXPECT_EQ(std::string(text), std::string("Proxy Error: ") + bc.text);
        EXPECT_EQ(Recorder::the().count(Heard::Accept), 0u);
        ASSERT_TRUE(waitError(server));
        std::vector<Heard> heard = heardOn(server);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].id, bc.reported);
        EXPECT_EQ(heard[0].name, bc.text);
        EXPECT_EQ(heard[0].info, VEK_PROXY_REPLY_ERROR);
        vekSockClose(server);
    }
    VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
}

// A listen whose control connection drops before the proxy has bound a port can never accept
// anything: the owner is told.
TEST_F(SocksScriptedBind, AListenWhoseProxyGoesAwayTellsTheOwner) {
    for (bool greeted : {false, true}) {
        SCOPED_TRACE(greeted ? "before the command reply" : "before the method reply");
        Recorder::the().clear();
        PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAccept);
        ASSERT_NE(server, nullptr);
        recordAll(server);
        control_ = acceptControl();
        if (greeted) {
            greet(*control_);
            EXPECT_EQ(control_->receive(10).size(), 10u);
        }
        control_->close();
        ASSERT_TRUE(waitErrorOrClose(server)) << "the listening socket was left waiting";
        EXPECT_EQ(Recorder::the().count(Heard::Accept), 0u);
        vekSockClose(server);
    }
}

// Once the proxy has bound a port, the listen still waits for the second reply; a control
// connection that drops then can never bring a peer: the owner is told, and may listen again.
TEST_F(SocksScriptedBind, AListenWhoseProxyGoesAwayAfterBindingTellsTheOwner) {
    PVEK_SOCKET server = listenThrough(0x2345);
    ASSERT_NE(server, nullptr);
    control_->close();
    ASSERT_TRUE(waitErrorOrClose(server)) << "the listening socket was left waiting";
    EXPECT_EQ(Recorder::the().count(Heard::Accept), 0u);

    Recorder::the().clear();
    ASSERT_TRUE(vekSockListen(server, 0));
    control_ = acceptControl();
    greet(*control_);
    EXPECT_EQ(control_->receive(10), (Bytes{5, 2, 0, 1, 127, 0, 0, 1, 0x13, 0x88}));
    ASSERT_TRUE(control_->send(socks5Reply(0, 0x7f000001, 0x2346)));
    ASSERT_TRUE(waitProxyState(server, VEK_PROXY_ESTABLISHED));
    EXPECT_EQ(localPort(server), 0x2346u);
    vekSockClose(server);
}

// Closing an associated socket ends its control connection, which is what ends the association at
// the proxy.
TEST_F(SocksScriptedRelay, ClosingTheSocketEndsTheAssociation) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(vekSockClose(owner), nullptr);
    EXPECT_TRUE(control_->receive(1).empty()) << "the control connection should be closed";
}

// A datagram association cut off before its reply leaves the owner unconnected and told.
TEST_F(SocksScriptedRelay, AnAssociationCutOffBeforeItsReplyIsReported) {
    PVEK_SOCKET owner = connectOwner(VEK_SOCK_UDP);
    ASSERT_NE(owner, nullptr);
    auto c = acceptControl();
    greet(*c);
    EXPECT_EQ(c->receive(10).size(), 10u);
    c->close();
    ASSERT_TRUE(waitError(owner));
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 0u);
    EXPECT_EQ(vekSockSend(owner, "late", 4), 0);
    vekSockClose(owner);
}

} // namespace

} // namespace replies

// Connections that arrive at a listening socket, through the proxy's BIND and directly: each
// reaches the owner as an accepted socket that carries the conversation.
namespace accepting {

namespace {

// A connection accepted by a server that listens on its own is a plain socket, whatever the
// proxy setting is when it arrives.
TEST_F(SocksScripted, ConnectionsAcceptedDirectlyStayDirect) {
    vekSockSetProxy(FALSE, "", 0);
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAccept);
    ASSERT_NE(server, nullptr);
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)proxy_.port());
    EXPECT_EQ(server->pProxy, nullptr);

    PeerStream peer = PeerStream::connectTo((int)localPort(server));
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Accept, 1));
    PVEK_SOCKET accepted = Recorder::the().of(Heard::Accept)[0].accepted;
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->dwFlags & VEK_SOCK_PROXIED, 0u);
    EXPECT_EQ(accepted->pProxy, nullptr);
    EXPECT_EQ(accepted->pProxyControl, nullptr);
    recordAll(accepted);
    ASSERT_TRUE(vekSockNotify(accepted, VEK_SOCK_READ | VEK_SOCK_CLOSE));
    ASSERT_TRUE(peer.send(peerFrame(41, textBytes("direct"))));
    ASSERT_TRUE(waitPacket(accepted, 41));
    EXPECT_EQ(packetsOn(accepted)[0].data, textBytes("direct"));
    EXPECT_EQ(proxy_.accept(0), -1) << "the proxy was contacted";
    vekSockClose(accepted);
    vekSockClose(server);
}

TEST_F(SocksScriptedBind, AnIncomingPeerIsAcceptedAndTalksOnItsOwnSocket) {
    PVEK_SOCKET server = listenThrough(0x2345);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(localPort(server), 0x2345u);
    EXPECT_EQ(hostPort(proxyRecord(server).addrProxy), 0x2345);
    EXPECT_EQ(addressBytes(proxyRecord(server).addrProxy), (Bytes{127, 0, 0, 1, 0x23, 0x45}));
    EXPECT_EQ(eventsOn(server, VEK_SOCK_CONNECT), 0u);

    ASSERT_TRUE(control_->send(socks5Reply(0, 0x7f000001, 0x3456)));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Accept, 1));
    Heard accept = Recorder::the().of(Heard::Accept)[0];
    EXPECT_EQ(accept.sock, server);
    EXPECT_EQ(accept.type, VEK_SOCK_TCP);
    PVEK_SOCKET peer = accept.accepted;
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(addressBytes(peer->addrPeer), (Bytes{127, 0, 0, 1, 0x34, 0x56}));
    EXPECT_EQ(peer->pProxy, nullptr) << "the accepted socket talks directly";
    recordAll(peer);
    ASSERT_TRUE(vekSockNotify(peer, VEK_SOCK_READ | VEK_SOCK_CLOSE));

    // Accepted sockets carry framed packets, as those of a server that listens on its own do.
    ASSERT_TRUE(control_->send(peerFrame(42, textBytes("hi"))));
    ASSERT_TRUE(waitPacket(peer, 42));
    EXPECT_EQ(packetsOn(peer)[0].data, textBytes("hi"));
    EXPECT_TRUE(vekSockSendPacket(peer, 43, "yo", 2, TRUE));
    EXPECT_EQ(control_->receive(6), peerFrame(43, textBytes("yo")));
    control_->close();
    EXPECT_TRUE(waitEvent(peer, VEK_SOCK_CLOSE));
    vekSockClose(peer);
    vekSockClose(server);
}

TEST_F(SocksScriptedBind, DataRightBehindTheSecondReplyReachesTheAcceptedSocket) {
    PVEK_SOCKET server = listenThrough(0x2345);
    ASSERT_NE(server, nullptr);
    Bytes burst = socks5Reply(0, 0x7f000001, 0x3456);
    Bytes early = peerFrame(44, textBytes("early bird"));
    burst.insert(burst.end(), early.begin(), early.end());
    ASSERT_TRUE(control_->send(burst));

    ASSERT_TRUE(Recorder::the().waitCount(Heard::Accept, 1));
    PVEK_SOCKET peer = Recorder::the().of(Heard::Accept)[0].accepted;
    ASSERT_NE(peer, nullptr);
    recordAll(peer);
    ASSERT_TRUE(vekSockNotify(peer, VEK_SOCK_READ | VEK_SOCK_CLOSE));
    ASSERT_TRUE(waitPacket(peer, 44));
    EXPECT_EQ(packetsOn(peer)[0].data, textBytes("early bird"));
    vekSockClose(peer);
    vekSockClose(server);
}

} // namespace

} // namespace accepting
