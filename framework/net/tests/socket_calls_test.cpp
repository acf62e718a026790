// The socket calls and event routing: unknown sockets, error names, binding and listening, accept
// on stream and datagram servers, routing to owner windows, handlers and defaults, name look-up.
#include "support/owner_window.h"
#include "support/peer.h"
#include "support/recorder.h"

#include "vektest.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>

namespace {

using SocketCalls = SockTest;

// Predicate helper for pumpUntil: true once any recorded entry has the given kind.
bool hasKind(const std::vector<Heard>& all, Heard::Kind kind) {
    for (const Heard& h : all) {
        if (h.kind == kind) return true;
    }
    return false;
}

// dead is closed at once, so every call below meets a closed socket. Each must return 0 for it and
// for NULL, and none may raise anything.
TEST_F(SocketCalls, UnknownSocketsDoNothing) {
    PVEK_SOCKET dead = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(vekSockClose(dead), nullptr);
    char buffer[16] = "data";
    SOCKADDR_IN addr = loopbackAddr(1);
    const struct {
        const char* call;
        std::function<long(PVEK_SOCKET)> run;
    } kCalls[] = {
        {"vekSockListen", [](PVEK_SOCKET s) { return (long)vekSockListen(s, 0); }},
        {"vekSockNotify", [](PVEK_SOCKET s) { return (long)vekSockNotify(s, VEK_SOCK_READ); }},
        {"vekSockConnect", [&](PVEK_SOCKET s) { return (long)vekSockConnect(s, &addr); }},
        {"vekSockResolveAsync",
         [](PVEK_SOCKET s) { return (long)vekSockResolveAsync(s, 1, "127.0.0.1", 1); }},
        {"vekSockGetIP", [&](PVEK_SOCKET s) { return (long)vekSockGetIP(s, &addr); }},
        {"vekSockSend", [&](PVEK_SOCKET s) { return (long)vekSockSend(s, buffer, 4); }},
        {"vekSockRecv", [&](PVEK_SOCKET s) { return (long)vekSockRecv(s, buffer, 4); }},
        {"vekSockSendUDP",
         [&](PVEK_SOCKET s) { return (long)vekSockSendUDP(s, &addr, buffer, 4); }},
        {"vekSockRecvUDP",
         [&](PVEK_SOCKET s) { return (long)vekSockRecvUDP(s, &addr, buffer, 4); }},
        {"vekSockReset", [](PVEK_SOCKET s) { return (long)vekSockReset(s, VEK_SOCK_TCP); }},
        {"vekSockPacketMode", [](PVEK_SOCKET s) { return (long)vekSockPacketMode(s, TRUE); }},
        {"vekSockSendPacket",
         [&](PVEK_SOCKET s) { return (long)vekSockSendPacket(s, 1, buffer, 4, TRUE); }},
        {"vekSockClose", [](PVEK_SOCKET s) { return (long)(vekSockClose(s) != nullptr); }},
    };
    for (PVEK_SOCKET sock : {(PVEK_SOCKET)NULL, dead}) {
        for (const auto& call : kCalls) {
            SCOPED_TRACE(std::string(call.call) + (sock ? " on a closed socket" : " on null"));
            EXPECT_EQ(call.run(sock), 0);
        }
        // Setting a window handler on NULL or on the closed socket must record nothing either, as
        // the check on the empty recorder below requires.
        vekSockSetWindowHandler(sock, (HWND)1, 1);
        vekSockSetEventHandler(dead, recordEvent); // a dead socket never becomes a default
    }
    // An empty recorder proves that no call above produced an event, error, packet or accept.
    EXPECT_TRUE(Recorder::the().all().empty());
}

// Codes in the table give their name, some followed by a text in parentheses. Codes the table
// lacks, inside the range like 10072 or outside it like 10000, 11005 and -1, give "Undefined Error
// Code". Code 0 means the last socket error, here set to WSAECONNRESET.
TEST(SockErrorNames, TableAndFallbacks) {
    const struct {
        int code;
        const char* text;
    } kNames[] = {
        {10004, "WSAEINTR (Interrupted function call.)"},
        {10009, "WSAEBADF"},
        {10035, "WSAEWOULDBLOCK (Resource temporarily unavailable.)"},
        {10047, "WSAEAFNOSUPPORT (Address family not supported by protocol family.)"},
        {10061, "WSAECONNREFUSED (Connection refused.)"},
        {10071, "WSAEREMOTE"},
        {10092, "WSAVERNOTSUPPORTED (WINSOCK.DLL version out of range.)"},
        {10101, "WSAEDISCON (Graceful shutdown in progress.)"},
        {11004, "WSANO_DATA (Valid name, no data record of requested type.)"},
        {10072, "Undefined Error Code"},
        {10000, "Undefined Error Code"},
        {11005, "Undefined Error Code"},
        {-1, "Undefined Error Code"},
    };
    for (const auto& name : kNames)
        EXPECT_STREQ(gSockErrorString(name.code), name.text) << name.code;
    WSASetLastError(WSAECONNRESET);
    EXPECT_STREQ(gSockErrorString(0), "WSAECONNRESET (Connection reset by peer.)");
}

// Port 0 lets the layer choose. For both types the chosen port must lie in 5000..5999, and
// vekSockGetIP must report the same port in network order.
TEST_F(SocketCalls, ListenOnAnyPortPicksOneFrom5000To5999) {
    for (int type : {VEK_SOCK_TCP, VEK_SOCK_UDP}) {
        SCOPED_TRACE(type);
        PVEK_SOCKET sock = vekSockCreate(type, VEK_SOCK_NORMAL, 0);
        ASSERT_TRUE(vekSockListen(sock, 0));
        EXPECT_GE(sock->dwLocalPort, 5000u);
        EXPECT_LE(sock->dwLocalPort, 5999u);
        SOCKADDR_IN own;
        ASSERT_TRUE(vekSockGetIP(sock, &own));
        EXPECT_EQ(ntohs(own.sin_port), sock->dwLocalPort);
        vekSockClose(sock);
    }
}

// Both rounds bind the same fixed port. The second binds it while the first round's connection,
// closed by our side first, still holds it in TIME_WAIT, so creating the server must succeed
// despite that.
TEST_F(SocketCalls, FixedPortIsReusedWhileTheLastConnectionWaits) {
    int port = peerUnusedPort();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        // Cleared each round so that this round's Accept is the first one recorded.
        Recorder::the().clear();
        PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, (WORD)port, recordAccept);
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->dwLocalPort, (DWORD)port);
        PeerStream peer = PeerStream::connectTo(port);
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Accept, 1));
        // Closing our side first leaves the port in TIME_WAIT for the next round.
        vekSockClose(Recorder::the().of(Heard::Accept)[0].accepted);
        vekSockClose(server);
    }
}

TEST_F(SocketCalls, StreamServerHandsTheAcceptedSocketToItsHandler) {
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAccept);
    ASSERT_NE(server, nullptr);
    PeerStream peer = PeerStream::connectTo((int)server->dwLocalPort);
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Accept, 1));
    // The handler is called with the server as sock and the new connection as accepted. The
    // connection's peer address must be the peer's own loopback address and port.
    Heard accepted = Recorder::the().of(Heard::Accept)[0];
    EXPECT_EQ(accepted.sock, server);
    EXPECT_EQ(accepted.type, VEK_SOCK_TCP);
    PVEK_SOCKET conn = accepted.accepted;
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(ntohs(conn->addrPeer.sin_port), peer.localPort());
    EXPECT_EQ(conn->addrPeer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    // An accepted record frames packets once its new owner asks for reads.
    recordAll(conn);
    ASSERT_TRUE(vekSockNotify(conn, VEK_SOCK_READ));
    ASSERT_TRUE(peer.send(peerFrame(33, {4, 5})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    EXPECT_EQ(Recorder::the().of(Heard::Packet)[0].sock, conn);
    ASSERT_TRUE(vekSockSendPacket(conn, 34, "ok", 2, TRUE));
    // The frame on the stream is id 34 and length 2, each as a little-endian 16-bit word, then the
    // two data bytes.
    EXPECT_EQ(peer.receive(6), (Bytes{34, 0, 2, 0, 'o', 'k'}));
}

TEST_F(SocketCalls, StreamServerWithoutAHandlerHangsUpOnItsPeers) {
    // With no handler, each accepted connection is hung up, which the peer sees through
    // waitClosed. The second round shows the server still accepts after the first.
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, NULL);
    ASSERT_NE(server, nullptr);
    for (int i = 0; i < 2; ++i) {
        PeerStream peer = PeerStream::connectTo((int)server->dwLocalPort);
        ASSERT_TRUE(peer.ok());
        EXPECT_TRUE(peer.waitClosed()) << "connection " << i;
    }
    vekSockClose(server);
}

// Hand what readDatagram read back to the test thread.
Bytes gDatagram;
int gDatagramPort = 0;

// A datagram server passes no new socket, so the handler reads the datagram itself from pServer
// with vekSockRecvUDP. A failed read (n <= 0) leaves gDatagram empty.
void readDatagram(PVEK_SOCKET pServer, PVEK_SOCKET pNew, int nType) {
    char buffer[64];
    SOCKADDR_IN from = {};
    int n = vekSockRecvUDP(pServer, &from, buffer, sizeof buffer);
    gDatagram.assign(buffer, buffer + (n > 0 ? n : 0));
    gDatagramPort = ntohs(from.sin_port);
    recordAccept(pServer, pNew, nType);
}

TEST_F(SocketCalls, DatagramServerCallsItsHandlerWithoutANewSocket) {
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_UDP, 0, readDatagram);
    ASSERT_NE(server, nullptr);
    PeerDatagram peer;
    ASSERT_TRUE(peer.sendTo((int)server->dwLocalPort, {'p', 'i', 'n', 'g'}));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Accept, 1));
    Heard heard = Recorder::the().of(Heard::Accept)[0];
    EXPECT_EQ(heard.accepted, nullptr);
    EXPECT_EQ(heard.type, VEK_SOCK_UDP);
    EXPECT_EQ(gDatagram, (Bytes{'p', 'i', 'n', 'g'}));
    EXPECT_EQ(gDatagramPort, peer.port());
}

TEST_F(SocketCalls, RefusedConnectReachesTheOwnerWindowAsAnError) {
    OwnerWindow owner;
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_PACKET, 0);
    recordAll(sock); // the window wins over the handlers
    vekSockSetWindowHandler(sock, owner.hwnd(), kOwnerMsg);
    ASSERT_TRUE(vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT));
    SOCKADDR_IN addr = loopbackAddr(peerUnusedPort());
    // The refusal may come at once (the call then fails) or later as an event.
    BOOL started = vekSockConnect(sock, &addr);
    ASSERT_TRUE(
        owner.pumpUntil([](const std::vector<Heard>& all) { return hasKind(all, Heard::Error); }));
    auto errors = Recorder::the().of(Heard::Error);
    ASSERT_EQ(errors.size(), 1u);
    Heard error = errors[0];
    EXPECT_EQ(error.sock, sock);
    EXPECT_EQ(error.id, (DWORD)WSAECONNREFUSED);
    EXPECT_EQ(error.name, "WSAECONNREFUSED (Connection refused.)");
    char target[64];
    snprintf(target, sizeof target, "vekSockConnect() - connect(IP:127.0.0.1 Port:%d)",
             (int)ntohs(addr.sin_port));
    // If connect started, the refusal comes later and the info text is the select-error message.
    // If connect failed at once, the info names the call and the target address and port.
    EXPECT_EQ(error.info, started ? "gSockMsg() - WSAGETSELECTERROR(16 Event)" : target);
}

TEST_F(SocketCalls, OwnerWindowGetsPacketsAndItsAnswerPausesReading) {
    OwnerWindow owner;
    PeerListener listener;
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_PACKET, 0);
    vekSockSetWindowHandler(sock, owner.hwnd(), kOwnerMsg);
    ASSERT_TRUE(vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT));
    SOCKADDR_IN addr = loopbackAddr(listener.port());
    ASSERT_TRUE(vekSockConnect(sock, &addr));
    PeerStream peer(listener.accept());
    ASSERT_TRUE(owner.pumpUntil([](const std::vector<Heard>& all) { return !all.empty(); }));
    // packetAnswer is what OwnerWindow returns for each packet message. It is 0 while frames 1 and
    // 2 are sent and 1 before frame 3, and all three frames must still arrive, in order, after the
    // connect event.
    OwnerWindow::packetAnswer = 0;
    ASSERT_TRUE(peer.send(concat({peerFrame(1, {7}), peerFrame(2, {8})})));
    ASSERT_TRUE(
        owner.pumpUntil([](const std::vector<Heard>& all) { return hasKind(all, Heard::Packet); }));
    OwnerWindow::packetAnswer = 1;
    Recorder::the().phase = 1;
    ASSERT_TRUE(peer.send(peerFrame(3, {9})));
    ASSERT_TRUE(owner.pumpUntil([](const std::vector<Heard>& all) { return all.size() >= 4; }));
    auto all = Recorder::the().all();
    EXPECT_EQ(OwnerWindow::kinds,
              (std::vector<WPARAM>{NM_SOCK_EVENT, NM_SOCK_PACKET, NM_SOCK_PACKET, NM_SOCK_PACKET}));
    EXPECT_EQ(all[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(all[1].id, 1u);
    EXPECT_EQ(all[1].data, Bytes{7});
    EXPECT_EQ(all[2].id, 2u);
    EXPECT_EQ(all[3].id, 3u);
}

TEST_F(SocketCalls, PlainSocketHearsReadAndCloseThroughTheDefaultHandler) {
    // NULL sets the default event handler. This socket has none of its own, so its connect, read
    // and close events must reach recordEvent.
    vekSockSetEventHandler(NULL, recordEvent);
    PeerListener listener;
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_TRUE(vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT));
    SOCKADDR_IN addr = loopbackAddr(listener.port());
    ASSERT_TRUE(vekSockConnect(sock, &addr));
    PeerStream peer(listener.accept());
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
    ASSERT_TRUE(peer.send({'a', 'b'}));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 2));
    char buffer[8];
    // A normal socket is not framed, so the two bytes stay in the socket until they are read here
    // as raw data.
    EXPECT_EQ(vekSockRecv(sock, buffer, sizeof buffer), 2);
    peer.close();
    ASSERT_TRUE(Recorder::the().waitFor([](const std::vector<Heard>& all) {
        return !all.empty() && all.back().id == VEK_SOCK_CLOSE;
    }));
    auto events = Recorder::the().of(Heard::Event);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(events[1].id, (DWORD)VEK_SOCK_READ);
    // Hearing the close sets bClosed on the record.
    EXPECT_TRUE(sock->bClosed);
    // A new connect clears the closed flag.
    vekSockConnect(sock, &addr);
    EXPECT_FALSE(sock->bClosed);
}

// Counts the closes a socket hears: the first says (see waitRelaxed) that closes are arriving, the
// last that they are over.
constexpr int kCloseFrames = 500; // 2000 bytes: one read takes them all
std::atomic<int> gClosesHeard{0};
std::atomic<bool> gClosesArriving{false};
std::atomic<bool> gClosesOver{false};

// Ignores every event but VEK_SOCK_CLOSE. The counter is atomic because this runs on the socket
// thread while the test thread polls the flags.
void countCloses(PVEK_SOCKET pSock, DWORD dwEvent) {
    if (dwEvent != VEK_SOCK_CLOSE) return;
    int heard = ++gClosesHeard;
    if (heard == 1) setRelaxed(gClosesArriving);
    if (heard == kCloseFrames) setRelaxed(gClosesOver);
}

// The socket thread marks the socket closed at each close frame while its owner connects again
// on its own thread, which clears the mark: every close is heard, and every connect either goes
// through or is answered that the socket is connected already.
TEST_F(SocketCalls, ConnectingAgainWhileClosesArrive) {
    gClosesHeard = 0;
    gClosesArriving = false;
    gClosesOver = false;
    PeerListener listener;
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_PACKET, 0);
    ASSERT_NE(sock, nullptr);
    vekSockSetEventHandler(sock, countCloses);
    vekSockSetErrorHandler(sock, recordError);
    ASSERT_TRUE(vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT));
    SOCKADDR_IN addr = loopbackAddr(listener.port());
    ASSERT_TRUE(vekSockConnect(sock, &addr));
    PeerStream peer(listener.accept());
    Bytes closes;
    for (int i = 0; i < kCloseFrames; i++)
        closes = concat({closes, peerFrame(VEK_PACKET_CLOSE, {})});
    ASSERT_TRUE(peer.send(closes));

    ASSERT_TRUE(waitRelaxed(gClosesArriving));
    // Real time as a safety net only: the loop ends when the last close has been heard.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t connects = 0;
    size_t refused = 0;
    // Connects again as fast as it can until the last close is heard. Each FALSE return counts as
    // one refusal.
    for (; !gClosesOver.load(std::memory_order_relaxed); connects++) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "closes were lost";
        refused += !vekSockConnect(sock, &addr);
    }
    EXPECT_EQ(gClosesHeard, kCloseFrames);
    auto errors = Recorder::the().of(Heard::Error);
    // Each refused connect must have reported exactly one error, and every error must be
    // WSAEISCONN, the socket being connected already.
    EXPECT_EQ(errors.size(), refused);
    EXPECT_LE(refused, connects);
    for (const Heard& error : errors)
        EXPECT_EQ(error.id, (DWORD)WSAEISCONN);
}

// A packet handler that stays inside until the test lets it go.
HANDLE gInHandler = NULL;
HANDLE gLeaveHandler = NULL;

// Signals that the socket thread is inside the handler, then holds it there until the test sets
// gLeaveHandler.
BOOL blockingPacket(PVEK_SOCKET pSock, WORD wID, DWORD dwSize, LPBYTE pData) {
    recordPacket(pSock, wID, dwSize, pData);
    SetEvent(gInHandler);
    WaitForSingleObject(gLeaveHandler, INFINITE);
    return TRUE;
}

DWORD WINAPI closeSocketThread(LPVOID pSock) {
    vekSockClose((PVEK_SOCKET)pSock);
    return 0;
}

// The socket thread reads frames into the record of a socket that another thread closes: the close
// waits until the socket thread is done with the frame in hand, and frees the record only then.
TEST_F(SocketCalls, CloseOnAnotherThreadWaitsForTheHandlerInProgress) {
    // Manual-reset events: once gLeaveHandler is set it stays set, so the second frame passes
    // through the handler without blocking.
    gInHandler = CreateEvent(NULL, TRUE, FALSE, NULL);
    gLeaveHandler = CreateEvent(NULL, TRUE, FALSE, NULL);
    PeerListener listener;
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_PACKET, 0);
    ASSERT_NE(sock, nullptr);
    vekSockSetPacketHandler(sock, blockingPacket);
    ASSERT_TRUE(vekSockNotify(sock, VEK_SOCK_READ));
    SOCKADDR_IN addr = loopbackAddr(listener.port());
    ASSERT_TRUE(vekSockConnect(sock, &addr));
    PeerStream peer(listener.accept());
    ASSERT_TRUE(peer.send(concat({peerFrame(1, {7}), peerFrame(2, {8})})));
    ASSERT_EQ(WaitForSingleObject(gInHandler, 5000), WAIT_OBJECT_0);

    DWORD closerId = 0;
    HANDLE closer = CreateThread(NULL, 0, closeSocketThread, sock, 0, &closerId);
    ASSERT_NE(closer, nullptr);
    // The closer must be found blocked, and its handle still unsignalled, while the handler holds
    // the frame. Only after the release may the close return.
    ASSERT_TRUE(VekTestWaitThreadIdle(closerId, 5000)) << "the close did not wait";
    EXPECT_EQ(WaitForSingleObject(closer, 0), (DWORD)WAIT_TIMEOUT);
    SetEvent(gLeaveHandler);
    EXPECT_EQ(WaitForSingleObject(closer, 5000), (DWORD)WAIT_OBJECT_0);
    // After the close, the socket answers like any closed one, with FALSE, and the peer sees its
    // connection end.
    EXPECT_FALSE(vekSockPacketMode(sock, TRUE)) << "the socket is still open";
    EXPECT_TRUE(peer.waitClosed());
    CloseHandle(closer);
    CloseHandle(gInHandler);
    CloseHandle(gLeaveHandler);
}

TEST_F(SocketCalls, ResolveNamesAndDottedAddresses) {
    const struct {
        const char* host;
        BOOL found;
        u_long address; // network order
    } kHosts[] = {
        {"127.0.0.1", TRUE, htonl(INADDR_LOOPBACK)},
        {"10.1.2.3", TRUE, htonl(0x0a010203)},
        {"localhost", TRUE, htonl(INADDR_LOOPBACK)},
        {"1host.invalid", TRUE, INADDR_NONE}, // a leading digit means a dotted address, unchecked
    };
    for (const auto& host : kHosts) {
        SCOPED_TRACE(host.host);
        SOCKADDR_IN addr;
        // Filled with 0xcc, so every field checked below, sin_zero included, must have been
        // written by vekSockResolve.
        memset(&addr, 0xcc, sizeof addr);
        ASSERT_EQ(vekSockResolve(host.host, 2601, &addr), host.found);
        EXPECT_EQ(addr.sin_family, AF_INET);
        EXPECT_EQ(addr.sin_port, htons(2601));
        EXPECT_EQ(addr.sin_addr.s_addr, host.address);
        EXPECT_EQ(memcmp(addr.sin_zero, "\0\0\0\0\0\0\0\0", 8), 0);
    }
    SOCKADDR_IN addr;
    // A NULL host fails.
    EXPECT_FALSE(vekSockResolve(NULL, 1, &addr));
}

TEST_F(SocketCalls, AsynchronousLookUpAnswersTheOwnerWindow) {
    OwnerWindow owner;
    PVEK_SOCKET sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    vekSockSetWindowHandler(sock, owner.hwnd(), kOwnerMsg);
    // A NULL host is refused at once with FALSE, so the single NM_SOCK_ASYNC message below belongs
    // to the second call.
    EXPECT_FALSE(vekSockResolveAsync(sock, 5, NULL, 80));
    ASSERT_TRUE(vekSockResolveAsync(sock, 0x1234, "127.0.0.1", 2615));
    ASSERT_TRUE(owner.pumpUntil([](const std::vector<Heard>& all) { return !all.empty(); }));
    ASSERT_EQ(OwnerWindow::kinds, std::vector<WPARAM>{NM_SOCK_ASYNC});
    // id carries the request value 0x1234 back. data is the resolved SOCKADDR_IN, with the port
    // given to the call in network order.
    Heard heard = Recorder::the().all()[0];
    EXPECT_EQ(heard.id, 0x1234u);
    SOCKADDR_IN addr;
    ASSERT_EQ(heard.data.size(), sizeof addr);
    memcpy(&addr, heard.data.data(), sizeof addr);
    EXPECT_EQ(addr.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(addr.sin_port, htons(2615));
}

} // namespace
