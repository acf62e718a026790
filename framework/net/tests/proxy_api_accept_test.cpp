// Connections that arrive at a listening socket, through the proxy's BIND and directly: each
// reaches the owner as an accepted socket that carries the conversation.
#include "support/proxy_api_fake.h"

#include <string>

namespace {

// A connection accepted by a server that listens on its own is a plain socket, whatever the
// proxy setting is when it arrives.
TEST_F(SocksScripted, ConnectionsAcceptedDirectlyStayDirect) {
    vekSockSetProxy(FALSE, "", 0);
    PVEK_SOCKET server = vekSockCreateServer(VEK_SOCK_TCP, 0, recordAccept);
    ASSERT_NE(server, nullptr);
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)proxy_.port());
    EXPECT_EQ(server->pProxy, nullptr);

    PeerStream peer = PeerStream::connectTo((int)server->dwLocalPort);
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
    EXPECT_EQ(server->dwLocalPort, 0x2345u);
    EXPECT_EQ(hostPort(proxyOf(server)->addrProxy), 0x2345);
    EXPECT_EQ(addressBytes(proxyOf(server)->addrProxy), (Bytes{127, 0, 0, 1, 0x23, 0x45}));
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
