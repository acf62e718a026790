// The layer without its own thread: the socket window lives on the caller's thread, whose message
// loop drives it, and its end must not end that loop.
#include "support/owner_window.h"
#include "support/peer.h"

namespace {

TEST(Unthreaded, CallersLoopDrivesTheSocketsAndKeepsRunningAfterCleanUp) {
    Recorder::the().clear();
    ASSERT_TRUE(vekSockInit(FALSE));
    OwnerWindow owner; // only for its pump
    PeerDatagram peer;
    PVEK_SOCKET sock = connectedDatagram(peer.port());
    ASSERT_NE(sock, nullptr);
    ASSERT_TRUE(peer.sendTo((int)sock->dwLocalPort, peerSeqFrame(60, 1, {1, 2})));
    ASSERT_TRUE(owner.pumpUntil([](const std::vector<Heard>& all) {
        for (const Heard& h : all)
            if (h.kind == Heard::Packet) return true;
        return false;
    }));
    Bytes ack = peer.receive();
    EXPECT_EQ(peerGet16(ack, 0), VEK_PACKET_ACK);
    EXPECT_EQ(vekSockCleanup(), 0);
    vekSockSetErrorHandler(NULL, NULL);
    vekSockSetEventHandler(NULL, NULL);
    vekSockSetPacketHandler(NULL, NULL);
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        EXPECT_NE(msg.message, (UINT)WM_QUIT) << "the caller's loop was told to quit";
}

} // namespace
