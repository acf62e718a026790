// WSAAsyncSelect against a peer on real loopback sockets: which events come, when they come again.
#include "support/winsock_fixture.h"

#include <string>

using namespace wstest;

namespace {

using AsyncSelect = WinsockTest;

TEST_F(AsyncSelect, ConnectReportsConnectThenWrite) {
    int peerFd;
    SOCKET s = connectedPair(peerFd);
    // FD_WRITE is awaited rather than FD_CONNECT because it is expected second; once it has
    // arrived, the FD_CONNECT before it must already be recorded, so the checks below can index
    // the first two events.
    ASSERT_TRUE(waitFor(s, FD_WRITE));
    EXPECT_EQ(first(s, FD_CONNECT)->error, 0);
    ASSERT_GE(events().size(), 2u);
    EXPECT_EQ(events()[0].event, FD_CONNECT);
    EXPECT_EQ(events()[1].event, FD_WRITE);
    EXPECT_EQ(events()[0].message, kSocketMessage);
    // The counts are checked only after settle(), so a second FD_CONNECT or FD_WRITE posted late
    // would show up as a count of two instead of passing unseen.
    settle();
    EXPECT_EQ(countOf(s, FD_CONNECT), 1u);
    EXPECT_EQ(countOf(s, FD_WRITE), 1u);
    closesocket(s);
    peer::closeGracefully(peerFd);
}

TEST_F(AsyncSelect, AnUnconnectedStreamSocketStaysQuietUntilItConnects) {
    uint16_t port = 0;
    int listener = peer::listenTcp(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, window, kSocketMessage, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE),
              0);
    // The socket is selected for FD_WRITE and FD_CLOSE but has no connection yet, so neither may
    // be posted here.
    settle();
    EXPECT_TRUE(events().empty()) << "no event before connect, least of all FD_CLOSE";

    sockaddr_in to = loopback(port);
    // WSAAsyncSelect has made the socket non-blocking, so connect returns SOCKET_ERROR while the
    // handshake runs, and the outcome arrives later as FD_CONNECT.
    EXPECT_EQ(connect(s, asAddress(to), sizeof to), SOCKET_ERROR);
    int peerFd = peer::acceptTcp(listener);
    ASSERT_TRUE(waitFor(s, FD_CONNECT));
    ASSERT_TRUE(peer::sendAll(peerFd, "hello"));
    EXPECT_TRUE(waitFor(s, FD_READ));
    // Incoming data on a live connection must come as FD_READ only, never be taken for a close.
    EXPECT_EQ(countOf(s, FD_CLOSE), 0u);
    closesocket(s);
    peer::closeGracefully(peerFd);
    peer::closeGracefully(listener);
}

TEST_F(AsyncSelect, RefusedConnectCarriesTheErrorAndNoWrite) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, window, kSocketMessage, FD_CONNECT | FD_WRITE | FD_CLOSE), 0);
    // Nothing listens on this port, so the loopback connect is refused at once.
    sockaddr_in to = loopback(peer::closedPort());
    EXPECT_EQ(connect(s, asAddress(to), sizeof to), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(waitFor(s, FD_CONNECT));
    // The refusal travels in the FD_CONNECT event's error field and not through WSAGetLastError.
    EXPECT_EQ(first(s, FD_CONNECT)->error, WSAECONNREFUSED);
    settle();
    EXPECT_EQ(countOf(s, FD_CONNECT), 1u);
    // A connect that failed never becomes writable, even though FD_WRITE is selected.
    EXPECT_EQ(countOf(s, FD_WRITE), 0u);
    closesocket(s);
}

TEST_F(AsyncSelect, ReadIsPostedOnceAndReEnabledByRecv) {
    int peerFd;
    SOCKET s = connectedPair(peerFd);
    ASSERT_TRUE(peer::sendAll(peerFd, "0123456789"));
    ASSERT_TRUE(waitFor(s, FD_READ));
    settle();
    EXPECT_EQ(countOf(s, FD_READ), 1u) << "no second FD_READ before recv";

    char buffer[16];
    // Reading 4 of the 10 queued bytes leaves 6 behind.
    EXPECT_EQ(recv(s, buffer, 4, 0), 4);
    // The third argument is the running count of FD_READ notifications expected for this socket: 1
    // came from the send, and this recv should bring it to 2.
    ASSERT_TRUE(waitFor(s, FD_READ, 2)) << "data remain: recv re-posts FD_READ";
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    settle();
    // The second recv took all 6 remaining bytes, so that call re-enables FD_READ without posting
    // a third one.
    EXPECT_EQ(countOf(s, FD_READ), 2u) << "nothing left: no FD_READ";

    ASSERT_TRUE(peer::sendAll(peerFd, "x"));
    // The count goes to 3 only because the drained recv left FD_READ enabled for the next arrival.
    EXPECT_TRUE(waitFor(s, FD_READ, 3)) << "new data after the recv re-enabled it";
    closesocket(s);
    peer::closeGracefully(peerFd);
}

TEST_F(AsyncSelect, PeerCloseWithUnreadDataKeepsTheDataAndClosesOnce) {
    int peerFd;
    SOCKET s = connectedPair(peerFd);
    ASSERT_TRUE(peer::sendAll(peerFd, "last words"));
    // The peer closes straight after sending, so the data and the close reach the socket close
    // together.
    peer::closeGracefully(peerFd);
    ASSERT_TRUE(waitFor(s, FD_READ));

    char buffer[64];
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 10);
    EXPECT_EQ(std::string(buffer, 10), "last words");
    // FD_CLOSE is awaited only after the 10 bytes have been read; a close with unread data must
    // not drop that data.
    ASSERT_TRUE(waitFor(s, FD_CLOSE));
    EXPECT_EQ(first(s, FD_CLOSE)->error, 0);
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0) << "graceful end of stream";
    settle();
    EXPECT_EQ(countOf(s, FD_CLOSE), 1u);
    closesocket(s);
}

TEST_F(AsyncSelect, ResetReportsCloseWithConnectionReset) {
    int peerFd;
    SOCKET s = connectedPair(peerFd);
    peer::closeWithReset(peerFd);
    ASSERT_TRUE(waitFor(s, FD_CLOSE));
    // An abortive close on the peer is reported as FD_CLOSE carrying WSAECONNRESET, not error 0.
    EXPECT_EQ(first(s, FD_CLOSE)->error, WSAECONNRESET);
    closesocket(s);
}

TEST_F(AsyncSelect, AcceptIsReEnabledWhileConnectionsWait) {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any = loopback(0);
    ASSERT_EQ(bind(listener, asAddress(any), sizeof any), 0);
    ASSERT_EQ(listen(listener, 5), 0);
    // FD_READ and FD_WRITE do nothing for a listener itself; they are selected so that the
    // accepted sockets inherit them.
    ASSERT_EQ(WSAAsyncSelect(listener, window, kSocketMessage, FD_ACCEPT | FD_READ | FD_WRITE), 0);
    uint16_t port = localPort(listener);
    int clients[3];
    // All three clients connect before any accept, so three connections wait in the backlog of 5.
    for (int& c : clients) c = peer::connectTcp(port);

    ASSERT_TRUE(waitFor(listener, FD_ACCEPT));
    settle();
    // Three waiting connections still give a single FD_ACCEPT until accept is called.
    EXPECT_EQ(countOf(listener, FD_ACCEPT), 1u);

    SOCKET accepted[3];
    for (int i = 0; i < 3; ++i) {
        sockaddr_in from{};
        int fromLen = sizeof from;
        accepted[i] = accept(listener, reinterpret_cast<sockaddr*>(&from), &fromLen);
        ASSERT_NE(accepted[i], INVALID_SOCKET) << i;
        // 16 is sizeof(sockaddr_in), the length accept writes back for an IPv4 peer.
        EXPECT_EQ(fromLen, 16);
        EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
        if (i < 2) {
            // Each accept re-posts FD_ACCEPT while connections remain: after the first the count
            // is 2, after the second 3; after the third the queue is empty and no fourth comes.
            EXPECT_TRUE(waitFor(listener, FD_ACCEPT, i + 2)) << "more are waiting";
        }
    }
    // The listener is non-blocking under WSAAsyncSelect, so an empty queue gives WSAEWOULDBLOCK
    // instead of waiting.
    EXPECT_EQ(accept(listener, nullptr, nullptr), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    // Accepted sockets inherit the listener's selection: writable at once, readable on data.
    EXPECT_TRUE(waitFor(accepted[0], FD_WRITE));
    ASSERT_TRUE(peer::sendAll(clients[0], "hi"));
    EXPECT_TRUE(waitFor(accepted[0], FD_READ));
    for (int i = 0; i < 3; ++i) {
        closesocket(accepted[i]);
        peer::closeGracefully(clients[i]);
    }
    closesocket(listener);
}

TEST_F(AsyncSelect, DatagramReadIsPostedPerDatagram) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = loopback(0);
    ASSERT_EQ(bind(s, asAddress(any), sizeof any), 0);
    ASSERT_EQ(WSAAsyncSelect(s, window, kSocketMessage, FD_READ | FD_WRITE), 0);
    // A bound datagram socket is writable at once and needs no connect.
    EXPECT_TRUE(waitFor(s, FD_WRITE));
    uint16_t peerPort;
    int udp = peer::openUdp(&peerPort);
    // All three datagrams are queued before the first read, so any further FD_READ can come only
    // from a recvfrom re-enabling it.
    for (const char* text : {"one", "two", "three"}) ASSERT_TRUE(peer::sendTo(udp, localPort(s), text));

    for (size_t i = 1; i <= 3; ++i) {
        // For the i-th datagram the i-th FD_READ is expected: each recvfrom takes one datagram
        // and, with more still queued, posts the next notification.
        ASSERT_TRUE(waitFor(s, FD_READ, i)) << i;
        char buffer[16];
        sockaddr_in from{};
        int fromLen = sizeof from;
        int n = recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        EXPECT_GT(n, 0);
        EXPECT_EQ(ntohs(from.sin_port), peerPort);
    }
    settle();
    EXPECT_EQ(countOf(s, FD_READ), 3u);

    // A datagram larger than the buffer: its start is delivered, the rest is an error.
    ASSERT_TRUE(peer::sendTo(udp, localPort(s), "a long datagram"));
    ASSERT_TRUE(waitFor(s, FD_READ, 4));
    char small[4];
    // The datagram is 15 bytes and the buffer 4: recv fails with WSAEMSGSIZE yet still fills the
    // buffer with the first 4 bytes, and the rest is dropped.
    EXPECT_EQ(recv(s, small, sizeof small, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(small, 4), "a lo");
    peer::closeGracefully(udp);
    closesocket(s);
}

TEST_F(AsyncSelect, WriteComesBackAfterAFullSendBuffer) {
    int peerFd;
    SOCKET s = connectedPair(peerFd);
    ASSERT_TRUE(waitFor(s, FD_WRITE));
    int small = 4096;
    // A small send buffer makes the socket fill quickly; the result of setsockopt is not checked.
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small);
    std::string block(65536, 'z');
    size_t queued = 0;
    int rc;
    while ((rc = send(s, block.data(), static_cast<int>(block.size()), 0)) > 0) queued += rc;
    ASSERT_EQ(rc, SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Filling the buffer does not post another FD_WRITE; only the one from the connect exists so
    // far.
    EXPECT_EQ(countOf(s, FD_WRITE), 1u);

    // The peer drains exactly the queued bytes, which frees space on the sending side.
    EXPECT_EQ(peer::receiveExactly(peerFd, queued).size(), queued);
    EXPECT_TRUE(waitFor(s, FD_WRITE, 2)) << "space again after a blocked send";
    closesocket(s);
    peer::closeGracefully(peerFd);
}

TEST_F(AsyncSelect, ANewSelectionReplacesTheOldAndZeroStopsIt) {
    int peerFd;
    SOCKET s = connectedPair(peerFd);
    const UINT other = kSocketMessage + 1;
    // A second WSAAsyncSelect replaces both the message number and the event mask of the first
    // call.
    ASSERT_EQ(WSAAsyncSelect(s, window, other, FD_READ), 0);
    // Clearing the recorded events makes back() below come from the new selection only.
    events().clear();
    ASSERT_TRUE(peer::sendAll(peerFd, "a"));
    ASSERT_TRUE(waitFor(s, FD_READ));
    EXPECT_EQ(events().back().message, other);

    char buffer[8];
    // A mask of zero stops all notifications; the recv that follows would otherwise re-enable
    // FD_READ.
    ASSERT_EQ(WSAAsyncSelect(s, window, other, 0), 0);
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 1);
    ASSERT_TRUE(peer::sendAll(peerFd, "b"));
    settle();
    // The FD_READ for "a" is still the only one, although "b" arrived after the recv.
    EXPECT_EQ(countOf(s, FD_READ), 1u) << "stopped: nothing more is posted";
    // The byte "b" is still delivered by a direct recv.
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 1) << "the socket stays non-blocking and usable";
    closesocket(s);
    peer::closeGracefully(peerFd);
}

} // namespace
