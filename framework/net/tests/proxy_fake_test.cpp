// The proxy client against a proxy the test scripts byte by byte on 127.0.0.1: good, refused,
// short, garbled and cut-off replies, relays and accepted connections.
#include "support/owner_window.h"
#include "support/peer.h"
#include "support/recorder.h"
#include "support/scripted_proxy.h"
#include "vekproxy.h"
#include "vektest.h"
#include "vekutil.h"

#include <string.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>

namespace {

// A case of a table prints as its `what`, not as the bytes of the structure.
// clang-format off
template <typename Case>
    requires requires(const Case& c) { c.what; }
// gtest's printer finds this overload through argument-dependent lookup for any case type in this
// namespace. The requires clause limits it to types that have a `what` member, so a failing
// parameterized test names its case; other types keep gtest's default printing.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}
// clang-format on

// A reply code, the code the owner is told and the code's text.
struct ReplyCase {
    const char* what;
    // The reply byte the scripted proxy sends.
    uint8_t code;
    // The code the owner is told, which need not equal the byte sent. In the version 5 table,
    // unassigned 12 and 255 are both reported as 9. The version 4 table reports every code
    // unchanged, so 94 stays 94.
    DWORD reported;
    // Compared with the error's name. For version 4 rejections and failed binds, it is also
    // compared with the message box, which reads "Proxy Error: " followed by this text.
    const char* text;
};

// ---- Which sockets go through the proxy --------------------------------------------------------

struct DirectCase {
    const char* what;
    int type;
    // Passed as the third argument of vekSockCreate: VEK_SOCK_DIRECT or 0.
    DWORD flags;
    // Whether the proxy is switched on before the socket is made. The test switches it on
    // afterwards in every case, so a socket that stays direct shows that the choice is fixed at
    // creation.
    bool proxyAtCreation;
};

class SocksScriptedDirect : public SocksScripted, public testing::WithParamInterface<DirectCase> {};

// Sockets that connect on their own: the destination hears from them, the proxy never does.
TEST_P(SocksScriptedDirect, NeverTouchesTheProxy) {
    const DirectCase& dc = GetParam();
    // This call decides what the socket becomes. The call after creation turns the proxy on for
    // everything that follows, including the connect.
    vekSockSetProxy(dc.proxyAtCreation, "127.0.0.1", (WORD)proxy_.port());
    PVEK_SOCKET sock = vekSockCreate(dc.type, VEK_SOCK_NORMAL, dc.flags);
    ASSERT_NE(sock, nullptr);
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)proxy_.port());
    recordAll(sock);
    EXPECT_EQ(sock->dwFlags & VEK_SOCK_PROXIED, 0u);
    EXPECT_EQ(sock->pProxyControl, nullptr);
    EXPECT_EQ(sock->pProxy, nullptr);
    // A direct socket has its own handle from creation. A proxied one starts at 0 and gets its
    // handle only at the hand-over, as the version 5 test checks.
    EXPECT_NE(sock->hSocket, (SOCKET)0);

    if (dc.type == VEK_SOCK_TCP) {
        PeerListener destination;
        SOCKADDR_IN to = loopbackAddr(destination.port());
        vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
        ASSERT_TRUE(vekSockConnect(sock, &to));
        PeerStream peer(destination.accept());
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(waitEvent(sock, VEK_SOCK_CONNECT));
        // A direct stream sends the bytes as given, with no greeting in front, so the
        // destination's first three bytes are exactly these.
        EXPECT_EQ(vekSockSend(sock, "raw", 3), 3);
        EXPECT_EQ(peer.receive(3), textBytes("raw")) << "no SOCKS bytes in front";
    } else {
        PeerDatagram destination;
        SOCKADDR_IN to = loopbackAddr(destination.port());
        // Listen and then connect is the same sequence that, on a proxied datagram socket, starts
        // an association. Here it must reach the destination straight.
        ASSERT_TRUE(vekSockListen(sock, 0));
        ASSERT_TRUE(vekSockConnect(sock, &to));
        EXPECT_EQ(vekSockSend(sock, "raw", 3), 3);
        EXPECT_EQ(destination.receive(), textBytes("raw")) << "no relay header in front";
    }
    // A -1 from the proxy's listener means that neither branch opened a control connection to it.
    EXPECT_EQ(proxy_.accept(0), -1) << "the proxy was contacted";
    vekSockClose(sock);
}

// The two ways to stay direct are the flag, or no proxy at creation time. Each is tried for both
// stream and datagram sockets.
const DirectCase kDirectCases[] = {
    {"stream with the direct flag", VEK_SOCK_TCP, VEK_SOCK_DIRECT, true},
    {"stream created without a proxy", VEK_SOCK_TCP, 0, false},
    {"datagram with the direct flag", VEK_SOCK_UDP, VEK_SOCK_DIRECT, true},
    {"datagram created without a proxy", VEK_SOCK_UDP, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Sockets, SocksScriptedDirect, testing::ValuesIn(kDirectCases),
                         whatName<DirectCase>);

// A connection accepted by a server that listens on its own is a plain socket, whatever the proxy
// setting is when it arrives; so is a socket made to hold an accepted connection.
TEST_F(SocksScripted, AcceptedStreamsAreNeverProxied) {
    // The accepted mode gets no proxy record, no control socket and no proxied flag, whatever the
    // proxy setting is.
    PVEK_SOCKET bare = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_ACCEPTED, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->pProxy, nullptr);
    EXPECT_EQ(bare->pProxyControl, nullptr);
    EXPECT_EQ(bare->dwFlags & VEK_SOCK_PROXIED, 0u);
    vekSockClose(bare);

    // The server is made with the proxy off, so it listens on its own. The proxy is switched on
    // before the peer arrives, to show that the accepted socket does not follow the later setting.
    vekSockSetProxy(FALSE, "", 0);
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAcceptAndServe);
    ASSERT_NE(server, nullptr);
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)proxy_.port());
    EXPECT_EQ(server->pProxy, nullptr);

    // The peer reaches the server's local port directly, not through any relay.
    PeerStream peer = PeerStream::connectTo((int)localPort(server));
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(peer.send(peerFrame(40, textBytes("direct"))));
    // The packet comes after the accept, so waiting for the packet means the accept has been
    // recorded too.
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    auto accepts = Recorder::the().of(Heard::Accept);
    ASSERT_EQ(accepts.size(), 1u);
    PVEK_SOCKET accepted = accepts[0].accepted;
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->dwFlags & VEK_SOCK_PROXIED, 0u);
    EXPECT_EQ(accepted->pProxy, nullptr);
    EXPECT_EQ(accepted->pProxyControl, nullptr);
    auto packets = Recorder::the().of(Heard::Packet);
    EXPECT_EQ(packets[0].sock, accepted);
    EXPECT_EQ(packets[0].id, 40u);
    EXPECT_EQ(packets[0].data, textBytes("direct"));
    ASSERT_TRUE(vekSockSendPacket(accepted, 41, "k", 1, FALSE));
    // A stream frame here is four bytes in front of the data, so the frame for one byte is read as
    // 5.
    EXPECT_EQ(peer.receive(5), peerFrame(41, {'k'}));
    EXPECT_EQ(proxy_.accept(0), -1) << "the proxy was contacted";
    vekSockClose(accepted);
    vekSockClose(server);
}

// vekFree turns away memory the heap does not own without touching it, so a password buffer of
// the test's own, put in the record's place, can be looked at after the record let it go.
TEST_F(SocksScripted, PasswordIsWipedBeforeItIsLetGo) {
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    PVEK_PROXY p = proxyOf(owner);
    vekProxySetExt("alice", "secret", 5, p);
    EXPECT_STREQ(p->szUser, "alice");
    EXPECT_STREQ(p->szPassword, "secret");
    // The record's own copy is freed first. Pointing the field at a stack buffer then loses
    // nothing, and the wipe on that buffer can be checked afterwards.
    vekFree(p->szPassword);

    char replaced[] = "hunter2";
    p->szPassword = replaced;
    vekProxySetExt("alice", "", 4, p);
    // sizeof covers all 8 bytes of "hunter2" and its terminator. Every one of them must be zero,
    // not just the first.
    EXPECT_EQ(std::string(replaced, sizeof replaced), std::string(sizeof replaced, '\0'));
    EXPECT_EQ(p->szPassword, nullptr); // an empty password leaves the field null
    EXPECT_EQ(p->dwVersion, 4u);

    char cleaned[] = "swordfish";
    p->szPassword = cleaned;
    vekProxyClean(p); // closes the owner, and the record with it
    EXPECT_EQ(std::string(cleaned, sizeof cleaned), std::string(sizeof cleaned, '\0'));
    // vekProxyClean has closed the owner, so a send fails with 0. The owner is not closed again
    // here.
    EXPECT_EQ(vekSockSend(owner, "x", 1), 0);
}

// ---- Version 5 CONNECT ----------------------------------------------------------------------

TEST_F(SocksScripted, Version5ConnectWalksItsStatesAndHandsTheConnectionToTheOwner) {
    // No socket is named, and the handlers are in place before the owner exists. The closing
    // check, that every event came from the owner, would catch one raised on the control socket.
    vekSockSetErrorHandler(NULL, recordError);
    vekSockSetEventHandler(NULL, recordEvent);
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    EXPECT_NE(owner->pProxy, nullptr);
    // A proxied stream has no handle of its own until the hand-over. The proxy record exists from
    // creation, as the line above checks.
    EXPECT_EQ(owner->hSocket, (SOCKET)0) << "the proxy supplies the connection";
    // With no connection, a send returns 0 and is reported as an error. Such errors are counted
    // later as the early-send errors.
    EXPECT_EQ(vekSockSend(owner, "x", 1), 0) << "nothing to send on before the connect";
    recordAll(owner);
    vekSockNotify(owner, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
    ASSERT_TRUE(vekSockConnect(owner, &dest_));
    // The connect creates a separate control socket that carries the exchange. The owner's handle
    // stays 0 throughout.
    PVEK_SOCKET control = owner->pProxyControl;
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(owner->dwFlags & VEK_SOCK_PROXIED, (DWORD)VEK_SOCK_PROXIED);
    EXPECT_EQ(owner->hSocket, (SOCKET)0);

    auto c = acceptControl();
    ASSERT_TRUE(c->ok());
    // The first three bytes on the control connection are the client's greeting, checked before
    // anything is answered.
    ASSERT_EQ(c->receive(3), kMethodRequest);
    ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_METHOD_SENT));
    // Mid-exchange the owner still has no connection. The bytes must not leak onto the control
    // connection, where they would corrupt the exchange.
    EXPECT_EQ(vekSockSend(owner, "early", 5), 0);

    ASSERT_TRUE(c->send(kMethodAccepted));
    // Ten bytes make a version 5 command with an IPv4 destination: four header bytes, four address
    // bytes and two port bytes.
    EXPECT_EQ(c->receive(10), connectRequest());
    // The socket thread records the new state just after the command has left, so the proxy may
    // hold the command a moment before the state shows it.
    ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_COMMAND_SENT));
    EXPECT_EQ(vekSockSend(owner, "early", 5), 0);
    expectNoConnect(owner);
    // Each send that found no connection yet was reported as such.
    const size_t earlySendErrors = Recorder::the().count(Heard::Error);

    // On the success reply, the control connection's handle moves to the owner. The owner's handle
    // becomes non-zero and the control socket's becomes 0, so one TCP connection serves both roles
    // in turn.
    ASSERT_TRUE(c->send(socks5Reply(0, 0x7f000001, 4321)));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    EXPECT_NE(owner->hSocket, (SOCKET)0);
    EXPECT_EQ(control->hSocket, (SOCKET)0);

    // The conversation now belongs to the owner, both ways, up to the far end's close.
    ASSERT_TRUE(c->send(textBytes("hello")));
    // The owner now gets read events for data on the connection that carried the exchange.
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ));
    char buffer[64] = {};
    ASSERT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(vekSockSend(owner, "world", 5), 5);
    EXPECT_EQ(c->receive(5), textBytes("world"));
    c->close();
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CLOSE));

    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 1u);
    for (const Heard& h : Recorder::the().of(Heard::Event))
        EXPECT_EQ(h.sock, owner) << "the control socket is the proxy client's own";
    // The error count must not grow past the early sends: neither the hand-over nor the
    // conversation reports anything.
    EXPECT_EQ(Recorder::the().count(Heard::Error), earlySendErrors)
        << "the hand-over and the conversation report nothing";
    vekSockClose(owner);
}

struct AddressCase {
    const char* what;
    // A complete version 5 success reply whose bound address takes the form named by `what`.
    Bytes reply;
};

class SocksScriptedDataBehindReply : public SocksScripted,
                                     public testing::WithParamInterface<AddressCase> {};

// The destination's first frames may ride right behind the reply, whatever form the bound address
// takes in it: they reach the owner whole, byte for byte, and the conversation goes on both ways.
TEST_P(SocksScriptedDataBehindReply, ReachesTheOwnerWhole) {
    // The packet mode makes the owner read the connection as frames, which the Recorder logs as
    // Packet entries.
    PVEK_SOCKET owner = connectOwner(VEK_SOCK_TCP, VEK_SOCK_PACKET);
    ASSERT_NE(owner, nullptr);
    auto c = acceptControl();
    // The exchange is brought to the point where the proxy owes the command reply.
    upToCommand(*c);
    // The reply and three frames in one segment, together longer than any single read.
    const Bytes big(VEK_PACKET_MAX, 0x5a);
    // The client must find where the reply ends, which takes 10, 16 or 22 bytes in these cases.
    // What follows in the same read is the first frame, and the large middle frame must be
    // reassembled across reads.
    ASSERT_TRUE(c->send(concat({GetParam().reply, peerFrame(7, textBytes("first")),
                                peerFrame(8, big), peerFrame(9, textBytes("last"))})));

    ASSERT_TRUE(waitPacket(owner, 9));
    auto packets = Recorder::the().of(Heard::Packet);
    ASSERT_EQ(packets.size(), 3u);
    for (const Heard& h : packets)
        EXPECT_EQ(h.sock, owner);
    EXPECT_EQ(packets[0].id, 7u);
    EXPECT_EQ(packets[0].data, textBytes("first"));
    EXPECT_EQ(packets[1].id, 8u);
    EXPECT_EQ(packets[1].data, big);
    EXPECT_EQ(packets[2].id, 9u);
    EXPECT_EQ(packets[2].data, textBytes("last"));
    auto events = Recorder::the().of(Heard::Event);
    // The frames are recorded as packets, not events, so the single event is the connect.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(events[0].sock, owner);
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);

    ASSERT_TRUE(vekSockSendPacket(owner, 78, "ab", 2, FALSE));
    // Six bytes: the four-byte frame header and "ab".
    EXPECT_EQ(c->receive(6), peerFrame(78, {'a', 'b'}));
    c->close();
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CLOSE));
    // The far end's close adds the second event, and it too belongs to the owner.
    events = Recorder::the().of(Heard::Event);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].sock, owner);
    EXPECT_EQ(Recorder::the().count(Heard::Error), 0u);
    vekSockClose(owner);
}

// The replies differ in how long the bound address is. For the domain name, the byte before
// "localhost" holds its length of 9. A client that reads a fixed-length reply would mistake
// address bytes for frame bytes.
const AddressCase kAddressCases[] = {
    {"IPv4 address", {5, 0, 0, 1, 127, 0, 0, 1, 0x0f, 0xa0}},
    {"domain name", {5, 0, 0, 3, 9, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 0x10, 0x92}},
    {"IPv6 address", {5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0x92}},
};
INSTANTIATE_TEST_SUITE_P(Replies, SocksScriptedDataBehindReply, testing::ValuesIn(kAddressCases),
                         whatName<AddressCase>);

// After the hand-over the connection follows the owner's own choice of events; the close is
// always among them.
TEST_F(SocksScripted, HandedConnectionCarriesTheEventsTheOwnerAskedFor) {
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    // Only write and connect events are asked for, so data from the proxy must arrive without a
    // read event.
    ASSERT_TRUE(vekSockNotify(owner, VEK_SOCK_WRITE | VEK_SOCK_CONNECT)); // no reads wanted
    ASSERT_TRUE(vekSockConnect(owner, &dest_));
    auto c = acceptControl();
    upToCommand(*c);
    // Three bytes ride behind the reply. Without read events, they can only be picked up by an
    // explicit receive.
    ASSERT_TRUE(c->send(concat({socks5Reply(0, 0x7f000001, 4000), Bytes{1, 2, 3}})));
    // The connect event is followed by a write event, because the handed-over connection can be
    // written to at once.
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 2));
    auto events = Recorder::the().of(Heard::Event);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(events[1].id, (DWORD)VEK_SOCK_WRITE);
    // The bytes behind the reply wait in the owner's socket until it reads them.
    char buffer[8] = {};
    // The bytes that came with the reply were kept in the owner's socket rather than consumed by
    // the exchange.
    EXPECT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 3);
    ASSERT_TRUE(c->send(textBytes("unasked")));
    c->close();
    // The third event is the close. Data sent just before it raised no read event, as the closing
    // check confirms.
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 3));
    events = Recorder::the().of(Heard::Event);
    EXPECT_EQ(events[2].id, (DWORD)VEK_SOCK_CLOSE);
    for (const Heard& h : events)
        EXPECT_EQ(h.sock, owner);
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_READ), 0u) << "reads were not asked for";
    vekSockClose(owner);
}

// Every event these tests ask for except writes.
constexpr long kAllEvents = VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE;

// A call the owner makes on another thread just before the socket thread hands it its connection,
// and the events the owner asked for before the exchange.
struct CallBeforeHandOverCase {
    const char* what;
    void (*call)(PVEK_SOCKET owner);
    // The events the owner asks for on its own thread before the exchange starts. The other
    // thread's call may change them before the hand-over.
    long ownEvents;
};

class SocksScriptedCallBeforeHandOver : public SocksScripted,
                                        public testing::WithParamInterface<CallBeforeHandOverCase> {
};

// The hand-over takes the socket from where the other thread's call left it; the connection then
// carries the conversation both ways, with reads reported.
TEST_P(SocksScriptedCallBeforeHandOver, IsSeenByTheHandOver) {
    const CallBeforeHandOverCase& cc = GetParam();
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    vekSockSetEventHandler(owner, recordEvent);
    ASSERT_TRUE(vekSockNotify(owner, cc.ownEvents));
    ASSERT_TRUE(vekSockConnect(owner, &dest_));
    auto c = acceptControl();
    upToCommand(*c);
    {
        // The call runs on another thread. Waiting for it to finish before the reply is sent puts
        // it strictly before the hand-over, so the hand-over must see its result.
        OtherThreadCall call([&] { cc.call(owner); });
        ASSERT_TRUE(call.waitDone());
        ASSERT_TRUE(c->send(socks5Reply(0)));
        ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
    }
    ASSERT_TRUE(c->send(textBytes("hello")));
    // In the notify case, reads were asked for only by the other thread's call. This read event
    // shows that the hand-over used the events as that call left them.
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ));
    char buffer[8] = {};
    EXPECT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 5);
    EXPECT_EQ(vekSockSend(owner, "world", 5), 5);
    EXPECT_EQ(c->receive(5), textBytes("world"));
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 1u);
    vekSockClose(owner);
}

// Each case is one call made just before the hand-over, paired with the events the owner asked for
// earlier.
const CallBeforeHandOverCase kCallsBeforeHandOver[] = {
    // Reads are asked for on the other thread only: the connection must carry them.
    {"notify", [](PVEK_SOCKET s) { vekSockNotify(s, kAllEvents); },
     VEK_SOCK_CONNECT | VEK_SOCK_CLOSE},
    {"local address",
     [](PVEK_SOCKET s) {
         SOCKADDR_IN addr;
         // Before the hand-over, the owner has no connection of its own, so asking for its local
         // address must fail.
         EXPECT_FALSE(vekSockGetIP(s, &addr)) << "no connection, no address";
     },
     kAllEvents},
};
INSTANTIATE_TEST_SUITE_P(Calls, SocksScriptedCallBeforeHandOver,
                         testing::ValuesIn(kCallsBeforeHandOver), whatName<CallBeforeHandOverCase>);

// The owner sends on another thread over and over while the socket thread hands it its
// connection, again and again: sends on a connection reach its far end, and none reaches a
// control connection.
TEST_F(SocksScripted, SendsOnAnotherThreadDuringHandOversGoToTheConnectionAtHand) {
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    // The failures of sends made between two connections are not kept.
    vekSockSetEventHandler(owner, recordEvent);
    ASSERT_TRUE(vekSockNotify(owner, kAllEvents));
    std::unique_ptr<PeerStream> c;
    {
        // Keeps calling send with one "x" on another thread for the whole loop, so sends overlap
        // the exchange and each hand-over.
        RepeatingCaller sender([&] { vekSockSend(owner, "x", 1); });
        constexpr size_t kRounds = 8;
        for (size_t round = 1; round <= kRounds; round++) {
            SCOPED_TRACE(round);
            // The same owner connects again each round, so each round brings a new control
            // connection and a new hand-over.
            ASSERT_TRUE(vekSockConnect(owner, &dest_));
            // Replacing the stream drops the previous round's connection to the proxy.
            c = acceptControl();
            upToCommand(*c);
            ASSERT_TRUE(c->send(socks5Reply(0)));
            // Waits until the owner has heard as many connect events as rounds so far.
            ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT, round));
            // The first byte after the hand-over must be an "x". A send that had reached the
            // control connection would have shown up in the exchange bytes that were checked
            // before.
            ASSERT_EQ(c->receive(1), textBytes("x")) << "no send went through after the hand-over";
        }
        EXPECT_TRUE(sender.stop());
    }
    // The last connection carries the conversation on: behind the other thread's sends, the
    // owner's own.
    ASSERT_TRUE(c->send(textBytes("hello")));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ));
    char buffer[8] = {};
    EXPECT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 5);
    EXPECT_EQ(vekSockSend(owner, "!", 1), 1);
    Bytes got;
    // The number of "x" bytes ahead is unknown because the sender ran freely. Bytes are read one
    // at a time until the owner's "!" turns up.
    while (got.empty() || got.back() != '!') {
        Bytes next = c->receive(1);
        ASSERT_EQ(next.size(), 1u) << "the owner's own send did not arrive";
        got.push_back(next[0]);
    }
    // Everything before the "!" must be "x". For example, seven bytes read means six "x" and then
    // "!".
    EXPECT_EQ(got, concat({Bytes(got.size() - 1, 'x'), {'!'}}));
    vekSockClose(owner);
}

// Two sockets through the same proxy at once: each exchange has its own control connection, and
// each owner gets its own connection, whatever order the proxy answers in.
TEST_F(SocksScripted, ExchangesAtTheSameTimeKeepToTheirOwnSockets) {
    PVEK_SOCKET first = connectOwner(VEK_SOCK_TCP, VEK_SOCK_PACKET);
    auto c1 = acceptControl();
    PVEK_SOCKET second = connectOwner(VEK_SOCK_TCP, VEK_SOCK_PACKET);
    auto c2 = acceptControl();
    // Each exchange gets a control socket of its own, so replies cannot be matched to the wrong
    // owner.
    ASSERT_NE(first->pProxyControl, second->pProxyControl);
    upToCommand(*c1);
    upToCommand(*c2);
    // The second exchange is answered first, with a frame behind its reply. The first owner must
    // stay unconnected until its own reply comes.
    ASSERT_TRUE(c2->send(concat({socks5Reply(0), peerFrame(22, textBytes("second"))})));
    ASSERT_TRUE(waitPacket(second, 22));
    EXPECT_EQ(eventsOn(first, VEK_SOCK_CONNECT), 0u);

    ASSERT_TRUE(c1->send(socks5Reply(0)));
    ASSERT_TRUE(waitEvent(first, VEK_SOCK_CONNECT));
    ASSERT_TRUE(c1->send(peerFrame(21, textBytes("first"))));
    ASSERT_TRUE(waitPacket(first, 21));
    // Each owner holds exactly its own frame, so nothing crossed between the two connections.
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
    // The exchange has started. Clearing here means anything recorded later comes from the close
    // or after it.
    Recorder::the().clear();
    // Closing the owner returns nullptr and must also close its control socket.
    EXPECT_EQ(vekSockClose(owner), nullptr);
    // The method reply may or may not be delivered once the client has hung up, so the result is
    // not checked.
    c->send(kMethodAccepted);
    // An empty read means the client's end of the control connection has closed.
    EXPECT_TRUE(c->receive(1).empty()) << "the control connection should be closed";
    syncSocketThread();
    // Nothing reaches the owner or the default handlers after the close, even though the proxy
    // kept talking.
    EXPECT_TRUE(Recorder::the().all().empty());
}

TEST_F(SocksScripted, AProxyNamedByHostNameIsLookedUp) {
    // The proxy is named by host name rather than address. A control connection can only arrive if
    // the name was resolved.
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

TEST_F(SocksScripted, ProxyThatCannotBeReachedIsReported) {
    // Nothing listens on this port, so the connection to the proxy itself is refused.
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)peerUnusedPort());
    PVEK_SOCKET owner = connectOwner();
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(waitError(owner));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].sock, owner);
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNREFUSED);
    // An rfind from position 0 tests that the text starts with the prefix. The reason from the
    // socket layer may follow it.
    EXPECT_EQ(errors[0].info.rfind("Proxy connection failed: ", 0), 0u) << errors[0].info;
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
    expectNoConnect(owner);
    vekSockClose(owner);
}

// ---- Version 5 refusals and error replies ---------------------------------------------------

struct MethodCase {
    const char* what;
    // The method the scripted proxy chooses in its reply to the greeting.
    uint8_t method;
};

class SocksScriptedRefusedMethod : public SocksScripted,
                                   public testing::WithParamInterface<MethodCase> {};

// A proxy that wants a method the client does not offer hangs up; the owner is not told.
TEST_P(SocksScriptedRefusedMethod, ClosesTheControlConnectionSilently) {
    PVEK_SOCKET owner = connectOwner();
    ASSERT_NE(owner, nullptr);
    auto c = acceptControl();
    // The proxy answers the greeting with a method the client did not offer. The client has no
    // login stored, so even user name and password counts as not offered.
    greet(*c, GetParam().method);
    EXPECT_TRUE(c->waitClosed()) << "the control connection should be closed";
    // A refused method ends in the REFUSED state, which is kept apart from the FAILED state that
    // error replies reach.
    ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_REFUSED));
    EXPECT_EQ(owner->pProxyControl, nullptr);
    // The owner is not told. Syncing with the socket thread first ensures that a late report would
    // already be in the record.
    syncSocketThread();
    EXPECT_TRUE(heardOn(owner).empty());
    expectNoConnect(owner);
    vekSockClose(owner);
}

const MethodCase kRefusedMethods[] = {
    {"no acceptable method", 0xff},
    {"user name and password", 0x02},
    {"GSSAPI", 0x01},
};
INSTANTIATE_TEST_SUITE_P(Methods, SocksScriptedRefusedMethod, testing::ValuesIn(kRefusedMethods),
                         whatName<MethodCase>);

class SocksScriptedErrorReply : public SocksScripted,
                                public testing::WithParamInterface<ReplyCase> {};

// An error reply to the command reaches the owner with the code, its text and the description;
// the owner never counts as connected.
TEST_P(SocksScriptedErrorReply, ReachesTheOwnerWithItsCodeAndText) {
    const ReplyCase& rc = GetParam();
    PVEK_SOCKET owner = connectOwner();
    ASSERT_NE(owner, nullptr);
    auto c = acceptControl();
    upToCommand(*c);
    ASSERT_TRUE(c->send(socks5Reply(rc.code)));
    ASSERT_TRUE(waitError(owner));
    // Syncing after the first error ensures that any second report would be counted.
    syncSocketThread();

    auto errors = Recorder::the().of(Heard::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].sock, owner);
    EXPECT_EQ(errors[0].id, rc.reported);
    EXPECT_EQ(errors[0].name, rc.text);
    EXPECT_EQ(errors[0].info, VEK_PROXY_REPLY_ERROR);
    // The error is the only thing heard on the owner: no connect event and no close.
    EXPECT_EQ(heardOn(owner).size(), 1u);
    EXPECT_TRUE(Recorder::the().of(Heard::Event).empty());
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
    expectNoConnect(owner);
    vekSockClose(owner);
}

// Codes 1 to 8 each have a text of their own. Any other code is reported as 9 with "Unknown
// Error"; for example, a reply with code 12 reaches the owner as 9.
const ReplyCase kVersion5Errors[] = {
    {"general failure", 1, 1, "General SOCKS Server failure"},
    {"not allowed", 2, 2, "Security Error, user not allowed to use this socks server"},
    {"network unreachable", 3, 3, "Network Error, Network unreachable"},
    {"host unreachable", 4, 4, "Host Error, Host unreachable"},
    {"refused by the destination", 5, 5, "Connection Error, Connection was refused by Destination"},
    {"TTL expired", 6, 6, "TTL Expired"},
    {"command not supported", 7, 7,
     "Command not supported by SOCKS Server (SOCKS Server is not RFC Compliant)"},
    {"address type not supported", 8, 8,
     "Address type not supported by SOCKS Server (Server is not RFC Compliant)"},
    {"unassigned code 9", 9, 9, "Unknown Error"},
    {"unassigned code 12", 12, 9, "Unknown Error"},
    {"unassigned code 255", 255, 9, "Unknown Error"},
};
INSTANTIATE_TEST_SUITE_P(Codes, SocksScriptedErrorReply, testing::ValuesIn(kVersion5Errors),
                         whatName<ReplyCase>);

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
    // The window's messages are pumped until the first report arrives.
    ASSERT_TRUE(window.pumpUntil([](const std::vector<Heard>& all) { return !all.empty(); }));
    // The owner window hears exactly one message, and its kind is NM_SOCK_ERROR.
    ASSERT_EQ(OwnerWindow::kinds, std::vector<WPARAM>{NM_SOCK_ERROR});
    Heard error = Recorder::the().all()[0];
    EXPECT_EQ(error.sock, owner);
    EXPECT_EQ(error.id, 2u);
    EXPECT_EQ(error.name, "Security Error, user not allowed to use this socks server");
    EXPECT_EQ(error.info, VEK_PROXY_REPLY_ERROR);
    vekSockClose(owner);
}

// ---- Replies that cannot be read --------------------------------------------------------------

// How far a scripted exchange goes before the proxy misbehaves.
enum Step { AtMethodReply, AfterMethodReply, AtCommandReply, AtVersion4Reply };

// Texts shared by the tables below: one for a reply that cannot be parsed, and one for a proxy
// that hangs up mid-exchange.
const char* const kGarbled = "Proxy server reply not understood";
const char* const kClosed = "Proxy server closed the connection during the exchange";

struct BadReplyCase {
    const char* what;
    // How far the exchange gets before the bad reply or the close.
    Step step;
    Bytes reply; // empty: the proxy closes the connection instead
    // WSAECONNABORTED for replies that are too short or cannot be read, and WSAECONNRESET for a
    // proxy that closes.
    DWORD error;
    const char* info;
};

class SocksScriptedBadReply : public SocksScripted,
                              public testing::WithParamInterface<BadReplyCase> {};

// Whatever goes wrong in the exchange, the owner learns of it once, with the reason, and never
// counts as connected.
TEST_P(SocksScriptedBadReply, EndsInAnErrorForTheOwner) {
    const BadReplyCase& bc = GetParam();
    PVEK_SOCKET owner =
        connectOwner(VEK_SOCK_TCP, VEK_SOCK_NORMAL, bc.step == AtVersion4Reply ? 4 : 5);
    ASSERT_NE(owner, nullptr);
    auto c = acceptControl();
    // Plays the proxy's side until the chosen step, so that the bad reply or the close lands
    // exactly there.
    switch (bc.step) {
    case AtMethodReply:
        ASSERT_EQ(c->receive(3), kMethodRequest);
        break;
    case AfterMethodReply:
        // The method reply is given, so a close at this step comes before the command has been
        // read.
        greet(*c);
        break;
    case AtCommandReply:
        upToCommand(*c);
        break;
    case AtVersion4Reply:
        // Nine bytes make a version 4 request with an empty user: version, command, two port
        // bytes, four address bytes and the closing zero.
        ASSERT_EQ(c->receive(9), version4Request());
        break;
    }
    // When there is a reply, the error is awaited before the close. This way, the error comes from
    // the reply, not from the hang-up.
    if (!bc.reply.empty()) {
        ASSERT_TRUE(c->send(bc.reply));
        ASSERT_TRUE(waitError(owner)) << bc.what << " left the owner waiting";
    }
    c->close(); // after a failure, the proxy's close adds nothing
    ASSERT_TRUE(waitError(owner)) << bc.what << " left the owner waiting";
    syncSocketThread();

    auto errors = Recorder::the().of(Heard::Error);
    // A reply followed by a close still yields one error: the client reports once per failed
    // exchange.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].sock, owner);
    EXPECT_EQ(errors[0].id, bc.error);
    EXPECT_EQ(errors[0].info, bc.info);
    EXPECT_EQ(heardOn(owner).size(), 1u);
    EXPECT_TRUE(Recorder::the().of(Heard::Event).empty());
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
    expectNoConnect(owner);
    // A failed exchange leaves the owner without a connection, so sends keep failing.
    EXPECT_EQ(vekSockSend(owner, "x", 1), 0);
    EXPECT_EQ(vekSockClose(owner), nullptr);
}

// The count in "too short" is the number of bytes received. For example, {5, 0, 0, 1, 127, 0}
// gives "(6 bytes)", and a single byte gives "(1 byte)". A wrong version or an unknown address
// type is "not understood" instead.
const BadReplyCase kBadReplies[] = {
    {"short method reply",
     AtMethodReply,
     {5},
     WSAECONNABORTED,
     "Proxy server reply too short (1 byte)"},
    {"method reply of another version", AtMethodReply, {4, 0}, WSAECONNABORTED, kGarbled},
    {"command reply cut after the address type",
     AtCommandReply,
     {5, 0, 0, 1},
     WSAECONNABORTED,
     "Proxy server reply too short (4 bytes)"},
    {"command reply cut in the address",
     AtCommandReply,
     {5, 0, 0, 1, 127, 0},
     WSAECONNABORTED,
     "Proxy server reply too short (6 bytes)"},
    {"command reply of another version",
     AtCommandReply,
     {4, 0, 0, 1, 0, 0, 0, 0, 0, 0},
     WSAECONNABORTED,
     kGarbled},
    {"version 4 reply to a version 5 command",
     AtCommandReply,
     {4, 90, 0, 0, 0, 0, 0, 0},
     WSAECONNABORTED,
     kGarbled},
    {"command reply with unknown address type",
     AtCommandReply,
     {5, 0, 0, 9, 0, 0, 0, 0, 0, 0},
     WSAECONNABORTED,
     kGarbled},
    {"command reply with IPv6 address cut",
     AtCommandReply,
     {5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0},
     WSAECONNABORTED,
     "Proxy server reply too short (12 bytes)"},
    {"garbled command reply", AtCommandReply, textBytes("HTTP/1.0 400 Bad Request\r\n\r\n"),
     WSAECONNABORTED, kGarbled},
    {"short version 4 reply",
     AtVersion4Reply,
     {0, 90, 0},
     WSAECONNABORTED,
     "Proxy server reply too short (3 bytes)"},
    {"version 4 reply of version 5",
     AtVersion4Reply,
     {5, 90, 0, 0, 0, 0, 0, 0},
     WSAECONNABORTED,
     kGarbled},
    {"garbled version 4 reply", AtVersion4Reply, textBytes("HTTP/1.0 400 Bad\r\n"), WSAECONNABORTED,
     kGarbled},
    {"close before the method reply", AtMethodReply, {}, WSAECONNRESET, kClosed},
    {"close before the command", AfterMethodReply, {}, WSAECONNRESET, kClosed},
    {"close before the command reply", AtCommandReply, {}, WSAECONNRESET, kClosed},
    {"close before the version 4 reply", AtVersion4Reply, {}, WSAECONNRESET, kClosed},
};
INSTANTIATE_TEST_SUITE_P(Cases, SocksScriptedBadReply, testing::ValuesIn(kBadReplies),
                         whatName<BadReplyCase>);

// ---- Version 4 ---------------------------------------------------------------------------------

struct Version4Case {
    const char* what;
    // Both NULL and "" produce a request with an empty user field, since the expected request is
    // built from no bytes in either case.
    const char* user;
    uint8_t replyVersion; // 0 as the protocol has it; some servers answer with 4
};

class SocksScriptedVersion4Grant : public SocksScripted,
                                   public testing::WithParamInterface<Version4Case> {};

TEST_P(SocksScriptedVersion4Grant, SendsItsRequestAndHandsOver) {
    const Version4Case& vc = GetParam();
    // A version 4 owner, with the user name stored as the version 4 user id.
    PVEK_SOCKET owner = connectOwner(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 4, vc.user);
    ASSERT_NE(owner, nullptr);
    auto c = acceptControl();
    Bytes expected = version4Request(vc.user ? textBytes(vc.user) : Bytes{});
    EXPECT_EQ(c->receive(expected.size()), expected);
    // Version 4 has no method stage, so the state moves straight to COMMAND_SENT once the request
    // has left.
    ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_COMMAND_SENT));
    EXPECT_TRUE(c->drain().empty()) << "nothing after the request's closing zero";

    Bytes reply = socks4Reply(90);
    // Only the version byte of the grant is changed, to test that the client accepts both 0 and 4
    // there.
    reply[0] = vc.replyVersion;
    ASSERT_TRUE(c->send(reply));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
    EXPECT_EQ(Recorder::the().of(Heard::Event)[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    // After the grant, the connection carries raw bytes straight to the proxy's end.
    EXPECT_EQ(vekSockSend(owner, "ping", 4), 4);
    EXPECT_EQ(c->receive(4), textBytes("ping"));
    EXPECT_EQ(Recorder::the().count(Heard::Error), 0u);
    vekSockClose(owner);
}

// The first two cases expect identical request bytes.
const Version4Case kVersion4Grants[] = {
    {"no user", NULL, 0},
    {"empty user", "", 0},
    {"named user", "gamer", 0},
    {"reply of version 4", NULL, 4},
};
INSTANTIATE_TEST_SUITE_P(Requests, SocksScriptedVersion4Grant, testing::ValuesIn(kVersion4Grants),
                         whatName<Version4Case>);

class SocksScriptedVersion4Rejection : public SocksScripted,
                                       public testing::WithParamInterface<ReplyCase> {};

// The user sees the box, and the owner hears of it instead of waiting for ever; the same socket
// may then try again.
TEST_P(SocksScriptedVersion4Rejection, IsShownReportedAndCanBeTriedAgain) {
    const ReplyCase& rc = GetParam();
    const Bytes request = version4Request(textBytes("bob"));
    PVEK_SOCKET owner = connectOwner(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 4, "bob");
    ASSERT_NE(owner, nullptr);
    auto c = acceptControl();
    EXPECT_EQ(c->receive(request.size()), request);
    // Any code other than the grant used below is a rejection here, including 0 and 5.
    ASSERT_TRUE(c->send(socks4Reply(rc.code)));
    ASSERT_TRUE(waitError(owner));
    syncSocketThread();

    // A version 4 rejection is also shown to the user in a message box. The Dante closed-port case
    // likewise expects one box for version 4 and none for version 5.
    ASSERT_EQ(VekTestMessageBoxCount(), 1);
    EXPECT_EQ(box(0), std::string("Proxy Error: ") + rc.text);
    auto heard = heardOn(owner);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Heard::Error);
    EXPECT_EQ(heard[0].id, rc.reported);
    EXPECT_EQ(heard[0].name, rc.text);
    EXPECT_EQ(heard[0].info, VEK_PROXY_REPLY_ERROR);
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
    expectNoConnect(owner);

    c->close(); // a version 4 proxy hangs up after a rejection
    // Trying again reaches a proxy that grants this time.
    ASSERT_TRUE(vekSockConnect(owner, &dest_));
    c = acceptControl();
    EXPECT_EQ(c->receive(request.size()), request);
    ASSERT_TRUE(c->send(socks4Reply(90)));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CONNECT));
    EXPECT_EQ(Recorder::the().of(Heard::Event)[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    // The recorder was not cleared, so the single error is still the earlier rejection. The grant
    // itself reports nothing.
    EXPECT_EQ(Recorder::the().count(Heard::Error), 1u);
    vekSockClose(owner);
}

// Codes 91 to 93 have texts of their own. Any other code gets "Unknown Error" but is reported
// unchanged, unlike version 5's mapping to 9.
const ReplyCase kVersion4Rejections[] = {
    {"rejected", 91, 91, "Access rejected by SOCKS4 Server"},
    {"no ident", 92, 92, "Access rejected because server can't ident user"},
    {"user ids differ", 93, 93, "Access rejected because client and server userid does not match"},
    {"unassigned code 94", 94, 94, "Unknown Error"},
    {"unassigned code 0", 0, 0, "Unknown Error"},
    {"unassigned code 5", 5, 5, "Unknown Error"},
};
INSTANTIATE_TEST_SUITE_P(Codes, SocksScriptedVersion4Rejection,
                         testing::ValuesIn(kVersion4Rejections), whatName<ReplyCase>);

struct Version4LimitCase {
    const char* what;
    int type;
};

class SocksScriptedVersion4Limit : public SocksScripted,
                                   public testing::WithParamInterface<Version4LimitCase> {};

// Version 4 has no BIND the client can use and no datagram relay: the owner is told at once and
// the proxy hears nothing.
TEST_P(SocksScriptedVersion4Limit, IsReportedWithoutAskingTheProxy) {
    PVEK_SOCKET owner = vekSockCreate(GetParam().type, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    // Switches this socket to version 4 before it asks for a bind or an association.
    vekProxySetExt(NULL, NULL, 4, proxyOf(owner));
    // A stream socket asks for a bind when it listens. A datagram socket asks for an association
    // only once it also connects.
    ASSERT_TRUE(vekSockListen(owner, 0));
    if (GetParam().type == VEK_SOCK_UDP) {
        ASSERT_TRUE(vekSockConnect(owner, &dest_));
    }
    // Whether or not a control connection was opened, nothing may arrive on it.
    auto c = acceptControl();
    ASSERT_TRUE(waitError(owner));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].sock, owner);
    // WSAEOPNOTSUPP tells the owner that the protocol version lacks the command.
    EXPECT_EQ(errors[0].id, (DWORD)WSAEOPNOTSUPP);
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
    EXPECT_TRUE(c->drain().empty()); // nothing was sent to the proxy
    vekSockClose(owner);
}

const Version4LimitCase kVersion4Limits[] = {{"listen", VEK_SOCK_TCP}, {"datagrams", VEK_SOCK_UDP}};
INSTANTIATE_TEST_SUITE_P(Uses, SocksScriptedVersion4Limit, testing::ValuesIn(kVersion4Limits),
                         whatName<Version4LimitCase>);

// ---- Trying again ------------------------------------------------------------------------------

TEST_F(SocksScripted, AFailedExchangeCanBeClosedAndTriedAgain) {
    PVEK_SOCKET owner = connectOwner();
    auto first = acceptControl();
    // The greeting is read and then the proxy hangs up, so the exchange fails before the method
    // reply.
    ASSERT_EQ(first->receive(3), kMethodRequest);
    first->close();
    ASSERT_TRUE(waitError(owner));
    // Closing after a failure returns nullptr like any other close. A new socket then starts from
    // a cleared record.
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

enum Ending { ErrorReply, RefusedMethod, ClosedAfterConnect };

struct EndingCase {
    const char* what;
    Ending ending;
};

class SocksScriptedReconnect : public SocksScripted,
                               public testing::WithParamInterface<EndingCase> {};

// The same socket connects again through a new control connection, however its last exchange
// ended; the old connection is not reused.
TEST_P(SocksScriptedReconnect, GoesThroughANewControlConnection) {
    const Ending ending = GetParam().ending;
    PVEK_SOCKET owner = connectOwner(VEK_SOCK_TCP, VEK_SOCK_PACKET);
    ASSERT_NE(owner, nullptr);
    auto first = acceptControl();
    // This stays 0 unless the first exchange reached a connection. Only then is there a handle to
    // compare against.
    SOCKET hFirst = 0;
    if (ending == RefusedMethod) {
        // 0xff is the method reply that accepts none of the offered methods, so the proxy then
        // hangs up.
        greet(*first, 0xff);
        ASSERT_TRUE(first->waitClosed());
        ASSERT_TRUE(waitProxyState(owner, VEK_PROXY_REFUSED));
    } else {
        upToCommand(*first);
        // Code 4 makes the first exchange fail with an error reply. Code 0 grants it, and the far
        // end later closes.
        ASSERT_TRUE(first->send(socks5Reply(ending == ErrorReply ? 4 : 0, 0x7f000001, 4000)));
        // Waits for the first thing heard: the error for an error reply, or the connect event for
        // a grant.
        ASSERT_TRUE(Recorder::the().waitFor(
            [](const std::vector<Heard>& heard) { return !heard.empty(); }));
        if (ending == ClosedAfterConnect) {
            hFirst = owner->hSocket;
            first->close();
            ASSERT_TRUE(waitEvent(owner, VEK_SOCK_CLOSE));
        }
    }

    Recorder::the().clear();
    ASSERT_TRUE(vekSockConnect(owner, &dest_));
    auto second = acceptControl();
    ASSERT_TRUE(second->ok()) << "no new control connection";
    upToCommand(*second);
    // The new reply carries a frame behind it. Its arrival on the owner proves the new connection
    // was handed over.
    ASSERT_TRUE(second->send(concat({socks5Reply(0, 0x7f000001, 4000), peerFrame(5, {5})})));
    ASSERT_TRUE(waitPacket(owner, 5));
    auto events = Recorder::the().of(Heard::Event);
    // After clearing, only the new connect event is heard. The ended exchange leaves no late
    // report behind.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(Recorder::the().of(Heard::Packet)[0].sock, owner);
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    // After a far-end close, the new connection must have a different handle from the one that
    // closed.
    EXPECT_NE(owner->hSocket, hFirst);
    ASSERT_TRUE(vekSockSendPacket(owner, 6, "again", 5, FALSE));
    EXPECT_EQ(second->receive(9), peerFrame(6, textBytes("again")));
    EXPECT_TRUE(Recorder::the().of(Heard::Error).empty());
    vekSockClose(owner);
}

const EndingCase kEndings[] = {{"error reply", ErrorReply},
                               {"refused method", RefusedMethod},
                               {"connection closed by the far end", ClosedAfterConnect}};
INSTANTIATE_TEST_SUITE_P(Endings, SocksScriptedReconnect, testing::ValuesIn(kEndings),
                         whatName<EndingCase>);

// ---- BIND: listening through the proxy ------------------------------------------------------

TEST_F(SocksScripted, ListenAsksForABindAndTakesTheBoundAddress) {
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    // Listening on a proxied stream starts a bind exchange instead of binding a local port.
    ASSERT_TRUE(vekSockListen(owner, 0));
    // No port is known until the proxy's first reply names one.
    EXPECT_EQ(localPort(owner), 0u) << "no port until the proxy has bound one";
    bindThrough(owner, 6123, 0x7f000002);
    EXPECT_EQ(localPort(owner), 6123u);
    VEK_PROXY record = proxyRecord(owner);
    // The record is marked as a listen, so the next reply on the control connection is read as a
    // peer arriving.
    EXPECT_EQ(record.nConnType, VEK_PROXY_LISTEN);
    EXPECT_EQ(record.addrProxy.sin_family, AF_INET);
    EXPECT_EQ(hostPort(record.addrProxy), 6123);
    EXPECT_EQ(record.addrProxy.sin_addr.s_addr, inet_addr("127.0.0.2"));
    syncSocketThread();
    // The first reply only names the bound address, so the owner hears neither an event nor an
    // accept.
    EXPECT_TRUE(heardOn(owner).empty()) << "listening is no connection";
    vekSockClose(owner);
}

// The peer's first frame may ride right behind the second reply: it belongs to the new socket,
// which carries the conversation on its own from then on.
TEST_F(SocksScripted, PeerOfABindIsHandedToTheServerAsAnAcceptedSocket) {
    // Creates a server through the proxy and plays the exchange through the first reply, with port
    // 0x2345.
    PVEK_SOCKET server = listenThrough(0x2345);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(localPort(server), 0x2345u);
    // addressBytes lists the four address bytes, then the port with its high byte first: 0x2345
    // becomes 0x23, 0x45.
    EXPECT_EQ(addressBytes(proxyRecord(server).addrProxy), (Bytes{127, 0, 0, 1, 0x23, 0x45}));
    // The control socket is kept after the first reply, because the second reply and the peer's
    // data will arrive on it.
    PVEK_SOCKET pControl = server->pProxyControl;
    ASSERT_NE(pControl, nullptr);

    ASSERT_TRUE(control_->send(
        concat({socks5Reply(0, 0x0a010203, 4567), peerFrame(90, textBytes("early bird"))})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    auto accepts = Recorder::the().of(Heard::Accept);
    ASSERT_EQ(accepts.size(), 1u);
    EXPECT_EQ(accepts[0].sock, server);
    EXPECT_EQ(accepts[0].type, VEK_SOCK_TCP);
    PVEK_SOCKET accepted = accepts[0].accepted;
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->addrPeer.sin_family, AF_INET);
    // Port 4567 is 0x11d7, so the peer's address reads as 10, 1, 2, 3, 0x11, 0xd7.
    EXPECT_EQ(addressBytes(accepted->addrPeer), (Bytes{10, 1, 2, 3, 0x11, 0xd7}));
    EXPECT_NE(accepted->hSocket, 0u);
    // The control connection's handle has moved to the accepted socket, as at a CONNECT's
    // hand-over.
    EXPECT_EQ(pControl->hSocket, 0u);
    // A connected stream of its own: never proxied.
    EXPECT_EQ(accepted->pProxy, nullptr);
    EXPECT_EQ(accepted->pProxyControl, nullptr);
    EXPECT_EQ(accepted->dwFlags & VEK_SOCK_PROXIED, 0u);
    auto packets = Recorder::the().of(Heard::Packet);
    EXPECT_EQ(packets[0].sock, accepted);
    EXPECT_EQ(packets[0].id, 90u);
    EXPECT_EQ(packets[0].data, textBytes("early bird"));

    // Accepted sockets carry framed packets, as those of a server that listens on its own do.
    ASSERT_TRUE(control_->send(peerFrame(42, textBytes("hi"))));
    ASSERT_TRUE(waitPacket(accepted, 42));
    // Index 1 because the early frame is the accepted socket's first packet.
    EXPECT_EQ(packetsOn(accepted)[1].data, textBytes("hi"));
    ASSERT_TRUE(vekSockSendPacket(accepted, 91, "yz", 2, FALSE));
    EXPECT_EQ(control_->receive(6), peerFrame(91, {'y', 'z'}));
    // Closing the proxy's end is the peer hanging up. The close event goes to the accepted socket,
    // not to the server.
    control_->close();
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
    auto events = Recorder::the().of(Heard::Event);
    EXPECT_EQ(events[0].sock, accepted);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CLOSE);
    EXPECT_EQ(heardOn(server).size(), 1u); // the accept, nothing else: no connect event
    // One read notification per arrival: a second, stale one would fail its read.
    EXPECT_TRUE(Recorder::the().of(Heard::Error).empty());
    // A successful peer shows no message box; only error replies do.
    EXPECT_EQ(VekTestMessageBoxCount(), 0);
    vekSockClose(accepted);
    vekSockClose(server);
}

struct SecondReplyErrorCase {
    const char* what;
    uint8_t code;
    DWORD reported;
    const char* text;
    bool withFirst; // arrives in one segment with the first reply
};

class SocksScriptedSecondBindReplyError : public SocksScripted,
                                          public testing::WithParamInterface<SecondReplyErrorCase> {
};

// An error in the reply that should bring the peer is shown and reported; listening again asks
// the proxy for a new bind.
TEST_P(SocksScriptedSecondBindReplyError, IsShownReportedAndListeningGoesOn) {
    const SecondReplyErrorCase& ec = GetParam();
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    ASSERT_TRUE(vekSockListen(owner, 0));
    // With the first reply, both replies go in one segment, so the client must parse the second
    // out of the leftover bytes. Otherwise, the error reply comes on its own after the bind.
    if (ec.withFirst) {
        acceptBindRequest();
        ASSERT_TRUE(
            control_->send(concat({socks5Reply(0, 0x7f000001, 6123), socks5Reply(ec.code)})));
    } else {
        bindThrough(owner, 6123);
        ASSERT_TRUE(control_->send(socks5Reply(ec.code)));
    }
    ASSERT_TRUE(waitError(owner));
    syncSocketThread();
    // An error in the second reply is shown to the user as well as reported to the owner.
    ASSERT_EQ(VekTestMessageBoxCount(), 1);
    EXPECT_EQ(box(0), std::string("Proxy Error: ") + ec.text);
    auto heard = heardOn(owner);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Heard::Error);
    EXPECT_EQ(heard[0].id, ec.reported);
    EXPECT_EQ(heard[0].name, ec.text);
    EXPECT_EQ(heard[0].info, VEK_PROXY_REPLY_ERROR);
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
    EXPECT_EQ(Recorder::the().count(Heard::Accept), 0u);

    control_->close();
    // The same owner listens again and gets a new bind on a new port, 6124 in place of 6123.
    ASSERT_TRUE(vekSockListen(owner, 0));
    bindThrough(owner, 6124);
    EXPECT_EQ(localPort(owner), 6124u);
    // The recorder was not cleared, so the only error is still the one from the failed second
    // reply.
    EXPECT_EQ(Recorder::the().count(Heard::Error), 1u);
    vekSockClose(owner);
}

// Unassigned code 12 is again reported as 9 with "Unknown Error", both with and without the first
// reply.
const SecondReplyErrorCase kSecondReplyErrors[] = {
    {"general failure with the first reply", 1, 1, "General SOCKS Server failure", true},
    {"network unreachable with the first reply", 3, 3, "Network Error, Network unreachable", true},
    {"TTL expired with the first reply", 6, 6, "TTL Expired", true},
    {"unassigned code with the first reply", 12, 9, "Unknown Error", true},
    {"host unreachable on its own", 4, 4, "Host Error, Host unreachable", false},
    {"unassigned code on its own", 12, 9, "Unknown Error", false},
};
INSTANTIATE_TEST_SUITE_P(Codes, SocksScriptedSecondBindReplyError,
                         testing::ValuesIn(kSecondReplyErrors), whatName<SecondReplyErrorCase>);

struct UnreadableReplyCase {
    const char* what;
    Bytes reply;
    const char* info;
};

class SocksScriptedUnreadableSecondBindReply
    : public SocksScripted,
      public testing::WithParamInterface<UnreadableReplyCase> {};

TEST_P(SocksScriptedUnreadableSecondBindReply, EndsTheListen) {
    // With the proxy on, creating a server starts a bind exchange at once.
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAcceptAndServe);
    ASSERT_NE(server, nullptr);
    recordAll(server);
    acceptBindRequest();
    // A valid first reply and an unreadable second one arrive in one segment.
    ASSERT_TRUE(control_->send(concat({socks5Reply(0, 0x7f000001, 6123), GetParam().reply})));
    ASSERT_TRUE(waitError(server));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].sock, server);
    // An unreadable second reply is an aborted exchange, the same code as for unreadable replies
    // elsewhere.
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNABORTED);
    EXPECT_EQ(errors[0].info, GetParam().info);
    EXPECT_EQ(proxyRecord(server).dwState, (DWORD)VEK_PROXY_FAILED);
    EXPECT_EQ(Recorder::the().count(Heard::Accept), 0u);
    vekSockClose(server);
}

// The same rules as in the CONNECT tables: a byte count for short replies, and "not understood"
// for a wrong version or an unknown address type.
const UnreadableReplyCase kUnreadableSecondReplies[] = {
    {"cut in the address", {5, 0, 0, 1, 127, 0}, "Proxy server reply too short (6 bytes)"},
    {"a single byte", {5}, "Proxy server reply too short (1 byte)"},
    {"another version", {4, 0, 0, 1, 127, 0, 0, 1, 0, 1}, "Proxy server reply not understood"},
    {"unknown address type", {5, 0, 0, 7, 127, 0, 0, 1, 0, 1}, "Proxy server reply not understood"},
};
INSTANTIATE_TEST_SUITE_P(Replies, SocksScriptedUnreadableSecondBindReply,
                         testing::ValuesIn(kUnreadableSecondReplies),
                         whatName<UnreadableReplyCase>);

// How far a listen's exchange went before the proxy hung up.
enum ListenStage { BeforeMethodReply, BeforeCommandReply, AfterBinding };

struct ListenGoneCase {
    const char* what;
    ListenStage stage;
    const char* info;
};

class SocksScriptedListenProxyGone : public SocksScripted,
                                     public testing::WithParamInterface<ListenGoneCase> {};

// A listen whose control connection drops can never bring a peer: the owner is told, and may
// listen again through a new bind.
TEST_P(SocksScriptedListenProxyGone, TellsTheOwnerWhoMayListenAgain) {
    const ListenGoneCase& lc = GetParam();
    PVEK_SOCKET server = NULL;
    // After binding, the helper has played the exchange through the first reply. Earlier stages
    // keep only the accepted control connection.
    if (lc.stage == AfterBinding) {
        server = listenThrough(0x2345);
        ASSERT_NE(server, nullptr);
    } else {
        server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAcceptAndServe);
        ASSERT_NE(server, nullptr);
        recordAll(server);
        control_ = acceptControl();
        if (lc.stage == BeforeCommandReply) {
            greet(*control_);
            // Ten bytes: the bind request, read so the close lands before its reply.
            EXPECT_EQ(control_->receive(10), kBindRequest);
        }
    }
    control_->close();
    ASSERT_TRUE(waitError(server)) << "the listening socket was left waiting";
    syncSocketThread();
    auto errors = Recorder::the().of(Heard::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].sock, server);
    // Each stage reports WSAECONNRESET. Only the text tells a close during the exchange from one
    // after binding.
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNRESET);
    EXPECT_EQ(errors[0].info, lc.info);
    EXPECT_EQ(proxyRecord(server).dwState, (DWORD)VEK_PROXY_FAILED);
    EXPECT_EQ(Recorder::the().count(Heard::Accept), 0u);
    // A dropped control connection shows no box, unlike an error in the second reply.
    EXPECT_EQ(VekTestMessageBoxCount(), 0);

    Recorder::the().clear();
    // Listening again opens a new bind with a new port, 0x2346 in place of 0x2345.
    ASSERT_TRUE(vekSockListen(server, 0));
    bindThrough(server, 0x2346);
    EXPECT_EQ(localPort(server), 0x2346u);
    vekSockClose(server);
}

// Only after binding does the text change, since by then the exchange is complete.
const ListenGoneCase kListenGone[] = {
    {"before the method reply", BeforeMethodReply, kClosed},
    {"before the command reply", BeforeCommandReply, kClosed},
    {"after binding", AfterBinding, "Proxy server closed the connection before a peer connected"},
};
INSTANTIATE_TEST_SUITE_P(Stages, SocksScriptedListenProxyGone, testing::ValuesIn(kListenGone),
                         whatName<ListenGoneCase>);

// ---- UDP ASSOCIATE: datagrams through the relay -------------------------------------------

TEST_F(SocksScripted, EachDatagramLeavesForTheRelayWithATenByteHeader) {
    // "Any address" in the reply means the proxy's own.
    PVEK_SOCKET owner = associate(0);
    // The owner is already associated: the exchange has been played to a reply whose bound address
    // is 0.
    ASSERT_NE(owner, nullptr);
    VEK_PROXY record = proxyRecord(owner);
    EXPECT_EQ(record.dwState, (DWORD)VEK_PROXY_ESTABLISHED);
    // The zero address in the reply has been replaced by the proxy's own address, 127.0.0.1.
    EXPECT_EQ(record.addrProxy.sin_addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_EQ(hostPort(record.addrProxy), relay_.port()) << "the relay is remembered";
    // A finished association counts as a connection and raises one connect event.
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 1u);

    // The ten-byte header: two reserved bytes, a fragment byte of 0 and an address type of 1, then
    // the destination's four address bytes and two port bytes.
    const Bytes header = concat({{0, 0, 0, 1}, addressBytes(dest_)});
    // Sizes from 1 to 2048 bytes, each sent through both paths below.
    for (size_t n : {1u, 10u, 100u, 2048u}) {
        SCOPED_TRACE(testing::Message() << n << " bytes");
        Bytes data(n);
        for (size_t i = 0; i < n; i++)
            data[i] = (uint8_t)(i * 7 + n);
        // The owner's plain send and vekProxySendUDP each put one datagram on the wire. The relay
        // therefore reads two identical copies.
        EXPECT_EQ(vekSockSend(owner, data.data(), (int)n), (int)n);
        EXPECT_EQ(vekProxySendUDP(proxyOf(owner), &dest_, data.data(), (int)n), (int)n);
        for (int copy = 0; copy < 2; copy++) {
            int fromPort = 0;
            Bytes got = relay_.receive(5000, &fromPort);
            // Each datagram leaves from the owner's own port and goes to the relay, not to the
            // destination.
            EXPECT_EQ(fromPort, (int)owner->dwLocalPort);
            ASSERT_EQ(got.size(), n + 10);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + 10), header);
            EXPECT_EQ(Bytes(got.begin() + 10, got.end()), data);
        }
    }
    vekSockClose(owner);
}

// Lengths no datagram can have are refused without sending anything.
TEST_F(SocksScripted, ImpossibleDatagramLengthsSendNothing) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    // 70000 is more than a UDP length field can hold, and the negative lengths are impossible, so
    // each must send nothing.
    const Bytes huge(70000, 0x42);
    for (int length : {-1, -10, 70000}) {
        SCOPED_TRACE(testing::Message() << length << " bytes");
        EXPECT_EQ(vekProxySendUDP(proxyOf(owner), &dest_, huge.data(), length), 0);
        EXPECT_EQ(vekSockSend(owner, huge.data(), length), 0);
    }
    EXPECT_TRUE(relay_.drain().empty());
    vekSockClose(owner);
}

TEST_F(SocksScripted, DatagramsFromTheRelayArriveWithoutTheirHeader) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    int ownerPort = (int)owner->dwLocalPort;

    // fromRelay puts the relay header in front of "pong". The owner must receive only the four
    // bytes of data.
    ASSERT_TRUE(relay_.sendTo(ownerPort, fromRelay(loopbackAddr(4567), textBytes("pong"))));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ));
    char buffer[64] = {};
    ASSERT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");

    // The sender comes from the header, wherever the relay itself is.
    Bytes fromFar = {0, 0, 0, 1, 10, 9, 8, 7, 0, 99, 'a', 'b', 'c'};
    ASSERT_TRUE(relay_.sendTo(ownerPort, fromFar));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ, 2));
    SOCKADDR_IN from = {};
    ASSERT_EQ(vekProxyRecvUDP(proxyOf(owner), &from, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(from.sin_addr.s_addr, inet_addr("10.9.8.7"));
    EXPECT_EQ(hostPort(from), 99);

    // A datagram too short to hold a header, or a fragment, carries nothing.
    const struct {
        const char* what;
        Bytes datagram;
    } kBad[] = {
        {"shorter than its header", {0, 0, 0, 1, 127}},
        {"fragment", {0, 0, 1, 1, 1, 2, 3, 4, 0, 1, 'x'}},
    };
    // Two read events have been heard so far. Each bad datagram still raises one more before it is
    // read as nothing.
    size_t reads = 2;
    for (const auto& bad : kBad) {
        SCOPED_TRACE(bad.what);
        ASSERT_TRUE(relay_.sendTo(ownerPort, bad.datagram));
        ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ, ++reads));
        // A datagram that is too short, or that is a fragment, yields 0 bytes and is not reported
        // as an error.
        EXPECT_EQ(vekSockRecv(owner, buffer, sizeof buffer), 0);
    }
    EXPECT_EQ(Recorder::the().count(Heard::Error), 0u);
    vekSockClose(owner);
}

TEST_F(SocksScripted, ABufferSmallerThanTheDatagramGetsOnlyWhatFits) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    // A 16-byte body offered to a 4-byte buffer.
    ASSERT_TRUE(relay_.sendTo((int)owner->dwLocalPort,
                              fromRelay(loopbackAddr(4567), textBytes("0123456789abcdef"))));
    ASSERT_TRUE(waitEvent(owner, VEK_SOCK_READ));
    char buffer[16];
    memset(buffer, 0xee, sizeof buffer);
    SOCKADDR_IN from = {};
    int got = vekProxyRecvUDP(proxyOf(owner), &from, buffer, 4);
    // The test accepts either the first bytes or nothing, but never more than the buffer holds.
    EXPECT_LE(got, 4);
    if (got > 0) {
        EXPECT_EQ(std::string(buffer, got), std::string("0123", got));
    }
    // The bytes past the given length keep their 0xee fill, so nothing was written beyond the four
    // bytes.
    EXPECT_EQ(std::string(buffer + 4, 12), std::string(12, '\xee')) << "written past the buffer";
    vekSockClose(owner);
}

// Closing an associated socket ends its control connection, which is what ends the association at
// the proxy.
TEST_F(SocksScripted, ClosingTheSocketEndsTheAssociation) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(vekSockClose(owner), nullptr);
    // An empty read shows that the owner's close also closed the control connection.
    EXPECT_TRUE(control_->receive(1).empty()) << "the control connection should be closed";
}

// The relay ends with the control connection: the owner is told rather than left sending.
TEST_F(SocksScripted, AnAssociationWhoseControlConnectionEndsTellsTheOwner) {
    PVEK_SOCKET owner = associate();
    ASSERT_NE(owner, nullptr);
    // Syncing first ensures that no report was made before the control connection ends.
    syncSocketThread();
    EXPECT_TRUE(Recorder::the().of(Heard::Error).empty());
    control_->close();
    ASSERT_TRUE(waitError(owner));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].sock, owner);
    // The owner hears WSAECONNRESET with a text saying the relay no longer carries its datagrams.
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNRESET);
    EXPECT_EQ(errors[0].info,
              "Proxy server closed the connection; datagrams are no longer relayed");
    EXPECT_EQ(proxyRecord(owner).dwState, (DWORD)VEK_PROXY_FAILED);
    vekSockClose(owner);
}

// A datagram association cut off before its reply leaves the owner unconnected and told.
TEST_F(SocksScripted, AnAssociationCutOffBeforeItsReplyIsReported) {
    // A datagram owner that connects through the proxy starts an association exchange.
    PVEK_SOCKET owner = connectOwner(VEK_SOCK_UDP);
    ASSERT_NE(owner, nullptr);
    auto c = acceptControl();
    greet(*c);
    // Ten bytes: the association request, read so the close lands before its reply.
    EXPECT_EQ(c->receive(10).size(), 10u);
    c->close();
    ASSERT_TRUE(waitError(owner));
    auto errors = Recorder::the().of(Heard::Error);
    EXPECT_EQ(errors[0].id, (DWORD)WSAECONNRESET);
    // The same close text as for an interrupted stream exchange.
    EXPECT_EQ(errors[0].info, kClosed);
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 0u);
    // The association never completed, so a send fails.
    EXPECT_EQ(vekSockSend(owner, "late", 4), 0);
    vekSockClose(owner);
}

} // namespace
