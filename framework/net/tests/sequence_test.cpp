// The process-wide sequence counter: alone in its program, so that nothing has drawn from it yet.
#include "support/peer.h"
#include "support/recorder.h"

namespace {

using FirstSequence = SockTest;

TEST_F(FirstSequence, StartsAt1000AndIsSharedBySockets) {
    PeerDatagram peer;
    PVEK_SOCKET first = connectedDatagram(peer.port());
    PVEK_SOCKET second = connectedDatagram(peer.port());
    ASSERT_TRUE(first && second);
    const struct {
        PVEK_SOCKET sock;
        BOOL reliable;
        uint16_t sequence; // 0: no sequence field expected
    } kSends[] = {
        {first, TRUE, 1000}, {second, TRUE, 1001}, {first, FALSE, 0}, {first, TRUE, 1002}};
    for (const auto& send : kSends) {
        ASSERT_TRUE(vekSockSendPacket(send.sock, 9, "ab", 2, send.reliable));
        Bytes got = peer.receive();
        if (send.sequence) {
            ASSERT_EQ(got.size(), 8u);
            EXPECT_EQ(peerGet16(got, 4), send.sequence);
        } else {
            EXPECT_EQ(got.size(), 6u);
        }
    }
}

} // namespace
