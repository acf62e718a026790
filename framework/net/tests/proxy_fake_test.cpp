// The proxy client against a scripted proxy in the test: each case plays the proxy's side byte by
// byte, including the replies a broken or hostile proxy sends.
#include "support/peer.h"
#include "support/recorder.h"

#include "vekproxy.h"
#include "vektest.h"
#include "vekutil.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kDestPort = 0x1F90; // where owners ask the proxy to connect: never reached directly

// A version 5 reply with an IPv4 address.
Bytes reply5(BYTE code, const Bytes& addr = {0, 0, 0, 0}, int port = 0) {
    return concat({{5, code, 0, 1}, addr, {(BYTE)(port >> 8), (BYTE)port}});
}

const Bytes kLoopback = {127, 0, 0, 1};

// Waits for a condition on state the socket thread changes (real time as a safety net only).
bool eventually(const std::function<bool()>& pred, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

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
        vekProxySetExt(szUser, NULL, dwVersion, record(owner));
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
    static PVEK_PROXY record(PVEK_SOCKET owner) { return (PVEK_PROXY)owner->pProxy; }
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
    PVEK_PROXY p = record(owner);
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
    EXPECT_TRUE(eventually([&] { return record(owner)->dwState == VEK_PROXY_COMMAND_SENT; }));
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
    EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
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
        EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_REFUSED);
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
        EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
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
            EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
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
        EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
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
        EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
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
        EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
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
    EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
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
        vekProxySetExt(NULL, NULL, 4, record(owner));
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
        EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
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
    ASSERT_TRUE(eventually([&] { return record(owner)->dwState == VEK_PROXY_ESTABLISHED; }));
    EXPECT_EQ(owner->dwLocalPort, 6123u);
    EXPECT_EQ(ntohs(record(owner)->addrProxy.sin_port), 6123);
    EXPECT_EQ(record(owner)->addrProxy.sin_addr.s_addr, inet_addr("127.0.0.2"));
    EXPECT_TRUE(heardOn(owner).empty());
}

TEST_F(FakeProxy, PeerOfABindIsHandedToTheServerAsAnAcceptedSocket) {
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAcceptAndServe);
    ASSERT_NE(server, nullptr);
    recordAll(server);
    acceptControl();
    expectCommand(kBindCommand);
    ASSERT_TRUE(control->send(reply5(0, kLoopback, 6123)));
    ASSERT_TRUE(eventually([&] { return record(server)->dwState == VEK_PROXY_ESTABLISHED; }));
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
        EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
        // Listening again asks the proxy for a new bind, which it grants.
        control->close();
        ASSERT_TRUE(vekSockListen(owner, 0));
        acceptControl();
        expectCommand(kBindCommand);
        ASSERT_TRUE(control->send(reply5(0, kLoopback, 6124)));
        ASSERT_TRUE(eventually([&] { return record(owner)->dwState == VEK_PROXY_ESTABLISHED; }));
        EXPECT_EQ(owner->dwLocalPort, 6124u);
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
        EXPECT_EQ(record(server)->dwState, (DWORD)VEK_PROXY_FAILED);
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
    ASSERT_TRUE(eventually([&] { return record(owner)->dwState == VEK_PROXY_ESTABLISHED; }));
    control->close();
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Error, 1));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].sock, owner);
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNRESET);
    EXPECT_EQ(errors[0].info, "Proxy server closed the connection before a peer connected");
    EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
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
    EXPECT_EQ(record(owner)->addrProxy.sin_addr.s_addr, inet_addr("127.0.0.1"));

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
    EXPECT_EQ(vekProxyRecvUDP(record(owner), &from, buffer, sizeof buffer), 2);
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
    EXPECT_EQ(record(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
}

} // namespace
