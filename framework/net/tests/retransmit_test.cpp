// Retransmission of reliable datagrams on the layer's manual clock: the timer of the socket window
// runs only as the test advances time, so the schedule is checked to the millisecond.
#include "support/peer.h"
#include "support/recorder.h"

#include "vektest.h"

namespace {

// Each step of run() moves the manual clock by 500 ms, so arrival times have that grain. The upper
// bound in the first test allows one step of slack for it.
constexpr DWORD kStepMs = 500;

class Retransmit : public SockTest {
protected:
    void SetUp() override {
        SockTest::SetUp();
        sock = connectedDatagram(peer.port());
        ASSERT_NE(sock, nullptr);
        // The clock is switched to manual only after the socket is connected. start is read after
        // that, so every recorded time is an offset from this moment.
        VekTestClockManual(TRUE);
        start = GetTickCount();
    }
    // Advances time step by step for `ms`, collecting what reaches the peer and when.
    void run(DWORD ms) {
        for (DWORD t = 0; t < ms; t += kStepMs) {
            VekTestClockAdvance(kStepMs);
            // Waits for the socket thread after each advance, so anything it sent because of this
            // step is drained and stamped with this step's time.
            syncSocketThread();
            for (Bytes& datagram : peer.drain())
                arrivals.push_back({GetTickCount() - start, datagram});
            // closeCount only grows. closedAt keeps the step time at which another VEK_SOCK_CLOSE
            // event was first seen.
            size_t closes = closeEvents().size();
            if (closes > closeCount) {
                closeCount = closes;
                closedAt = GetTickCount() - start;
            }
        }
    }
    // Keeps only the recorded events whose id is VEK_SOCK_CLOSE, whichever socket they name.
    std::vector<Heard> closeEvents() {
        std::vector<Heard> out;
        for (const Heard& h : Recorder::the().of(Heard::Event)) {
            if (h.id == VEK_SOCK_CLOSE) out.push_back(h);
        }
        return out;
    }

    PeerDatagram peer;
    PVEK_SOCKET sock = nullptr;
    DWORD start = 0;
    std::vector<std::pair<DWORD, Bytes>> arrivals;
    size_t closeCount = 0;
    DWORD closedAt = 0;
};

TEST_F(Retransmit, UnacknowledgedIsSentFourTimesAtLeastFiveSecondsApartThenClosed) {
    // The first copy is stamped at time 0. Within 40000 ms, three identical resends must follow,
    // each more than 5000 ms and at most 7500 ms after the one before, then one close event more
    // than 5000 ms after the last copy.
    ASSERT_TRUE(vekSockSendPacket(sock, 77, "hello", 5, TRUE));
    arrivals.push_back({0, peer.receive()});
    run(40000);
    ASSERT_EQ(arrivals.size(), 4u);
    for (size_t i = 1; i < arrivals.size(); i++) {
        EXPECT_EQ(arrivals[i].second, arrivals[0].second) << "transmission " << i;
        EXPECT_GT(arrivals[i].first - arrivals[i - 1].first, 5000u) << "transmission " << i;
        EXPECT_LE(arrivals[i].first - arrivals[i - 1].first, 5000u + 2000u + kStepMs);
    }
    ASSERT_EQ(closeCount, 1u);
    EXPECT_GT(closedAt - arrivals[3].first, 5000u);
    EXPECT_EQ(closeEvents()[0].sock, sock);
}

TEST_F(Retransmit, AcknowledgedIsNeverSentAgain) {
    ASSERT_TRUE(vekSockSendPacket(sock, 78, "x", 1, TRUE));
    Bytes sent = peer.receive();
    ASSERT_EQ(sent.size(), 7u);
    int port = (int)sock->dwLocalPort;
    // The acknowledgement echoes bytes 4 and 5 of the sent datagram, its sequence field, in the
    // order they were sent.
    ASSERT_TRUE(peer.sendTo(port, peerFrame(VEK_PACKET_ACK, {sent[4], sent[5]})));
    // Datagrams are read in order: once the marker is delivered, the acknowledgement was taken.
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(79, 3, {})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    Bytes markerAck = peer.receive();
    EXPECT_EQ(peerGet16(markerAck, 0), VEK_PACKET_ACK);
    run(30000);
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(closeCount, 0u);
}

TEST_F(Retransmit, AcknowledgementOfAnotherSequenceChangesNothing) {
    ASSERT_TRUE(vekSockSendPacket(sock, 80, "y", 1, TRUE));
    Bytes sent = peer.receive();
    // The sent sequence plus one, wrapped to 16 bits, so the acknowledgement names a sequence that
    // is not pending.
    uint16_t other = (uint16_t)(peerGet16(sent, 4) + 1);
    int port = (int)sock->dwLocalPort;
    ASSERT_TRUE(
        peer.sendTo(port, peerFrame(VEK_PACKET_ACK, {(uint8_t)other, (uint8_t)(other >> 8)})));
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(81, 4, {})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    peer.receive(); // the marker's acknowledgement
    // 8000 ms leaves room for exactly one resend (due more than 5000 ms after the send) but not a
    // second one. That single copy must equal the original.
    run(8000);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].second, sent);
}

TEST_F(Retransmit, ClosingTheSocketDropsItsPendingDatagrams) {
    ASSERT_TRUE(vekSockSendPacket(sock, 82, "z", 1, TRUE));
    peer.receive();
    // vekSockClose returns nullptr once the socket is closed. For the next 30000 ms nothing may
    // reach the peer and no close event may be raised.
    EXPECT_EQ(vekSockClose(sock), nullptr);
    run(30000);
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(closeCount, 0u);
}

} // namespace
