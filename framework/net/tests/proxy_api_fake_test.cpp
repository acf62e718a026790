// The proxy client against a scripted proxy on 127.0.0.1: the test plays the proxy's side of each
// exchange byte by byte, so every reply (good, refused, short, garbled, cut off) is under its
// control.
#include "support/owner_window.h"
#include "support/proxy_api_fake.h"

#include "vektest.h"

#include <ctype.h>
#include <string.h>

#include <memory>
#include <string>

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
    EXPECT_EQ(proxyOf(owner)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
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
        EXPECT_EQ(proxyOf(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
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
        EXPECT_EQ(proxyOf(owner)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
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
        EXPECT_EQ(proxyOf(owner)->dwState, (DWORD)VEK_PROXY_FAILED);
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
    DWORD state = proxyOf(owner)->dwState;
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
    EXPECT_EQ(proxyOf(owner)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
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
    EXPECT_EQ(proxyOf(owner)->dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_EQ(hostPort(proxyOf(owner)->addrProxy), relay_.port()) << "the relay is remembered";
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
    EXPECT_EQ(server->dwLocalPort, 0x2345u);
    EXPECT_EQ(proxyOf(server)->nConnType, VEK_PROXY_LISTEN);
    EXPECT_EQ(proxyOf(server)->addrProxy.sin_family, AF_INET);
    EXPECT_EQ(addressBytes(proxyOf(server)->addrProxy), (Bytes{127, 0, 0, 1, 0x23, 0x45}));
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
    EXPECT_EQ(server->dwLocalPort, 0x2346u);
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
