// Packet framing on a connected datagram socket: sequence numbers, acknowledgements and duplicate
// suppression, against a peer that reads and writes the datagrams byte by byte.
#include "support/peer.h"
#include "support/recorder.h"

namespace {

// Each test builds a fresh packet-mode UDP socket connected to its own PeerDatagram, and every
// callback of the socket is recorded from before it connects.
class DatagramFraming : public SockTest {
protected:
    void SetUp() override {
        SockTest::SetUp();
        sock = vekSockCreate(VEK_SOCK_UDP, VEK_SOCK_PACKET, 0);
        ASSERT_NE(sock, nullptr);
        // Recording is hooked up before listen and connect, so nothing the socket reports during
        // SetUp is missed, the connect event included.
        recordAll(sock);
        ASSERT_TRUE(vekSockListen(sock, 0));
        ASSERT_TRUE(vekSockNotify(sock, VEK_SOCK_READ));
        SOCKADDR_IN addr = loopbackAddr(peer.port());
        ASSERT_TRUE(vekSockConnect(sock, &addr));
        // The local port the socket ended up on; the peer addresses every datagram it sends to
        // this port.
        port = (int)sock->dwLocalPort;
    }
    std::vector<Heard> packets() { return Recorder::the().of(Heard::Packet); }
    // The acknowledgement the peer must receive for `sequence`.
    void expectAck(uint16_t sequence) {
        Bytes ack = peer.receive();
        // Six bytes: the ACK id, a length field of 2, and the two-byte sequence being
        // acknowledged.
        ASSERT_EQ(ack.size(), 6u);
        EXPECT_EQ(peerGet16(ack, 0), VEK_PACKET_ACK);
        EXPECT_EQ(peerGet16(ack, 2), 2);
        EXPECT_EQ(peerGet16(ack, 4), sequence);
    }

    PeerDatagram peer;
    PVEK_SOCKET sock = nullptr;
    int port = 0;
};

// SetUp never waits for an event, and exactly one is recorded, so the connect must have been
// routed while vekSockConnect was still running.
TEST_F(DatagramFraming, ConnectIsRoutedBeforeConnectReturns) {
    auto events = Recorder::the().of(Heard::Event);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, (DWORD)VEK_SOCK_CONNECT);
    EXPECT_EQ(events[0].sock, sock);
}

TEST_F(DatagramFraming, ReliableSendCarriesSequenceAndLength) {
    const Bytes kPayload = {0xaa, 0xbb, 0xcc};
    ASSERT_TRUE(vekSockSendPacket(sock, 300, kPayload.data(), 3, TRUE));
    ASSERT_TRUE(vekSockSendPacket(sock, 301, kPayload.data(), 3, TRUE));
    Bytes first = peer.receive();
    Bytes second = peer.receive();
    // Id 300 in two bytes, a length of 5 (two sequence bytes plus three payload bytes), the
    // two-byte sequence, then the three payload bytes: 9 bytes in all.
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(peerGet16(first, 0), 300);
    EXPECT_EQ(peerGet16(first, 2), 5);
    EXPECT_EQ(Bytes(first.begin() + 6, first.end()), kPayload);
    ASSERT_EQ(second.size(), 9u);
    // The second reliable send takes the sequence number after the first one's.
    EXPECT_EQ(peerGet16(second, 4), (uint16_t)(peerGet16(first, 4) + 1));
}

TEST_F(DatagramFraming, UnreliableSendHasNoSequence) {
    ASSERT_TRUE(vekSockSendPacket(sock, 302, "xy", 2, FALSE));
    Bytes got = peer.receive();
    // 302 is 0x012e, written low byte first, then the length 2 and the payload, with no sequence
    // field between them.
    EXPECT_EQ(got, (Bytes{0x2e, 0x01, 2, 0, 'x', 'y'}));
}

TEST_F(DatagramFraming, EverySequencedDatagramIsAcknowledgedAndDelivered) {
    // 65535 followed by 0 shows that wrapping round is not taken as a duplicate, and neither is
    // any other jump.
    const uint16_t kSequences[] = {7, 65535, 0, 1000};
    for (uint16_t seq : kSequences) {
        SCOPED_TRACE(seq);
        ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(500, seq, {1, 2, 3, (uint8_t)seq})));
        expectAck(seq);
    }
    // Each ack is checked as its frame goes in; delivery to the handler is awaited afterwards and
    // must follow the order sent.
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 4));
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(packets()[i].id, 500u);
        EXPECT_EQ(packets()[i].data, (Bytes{1, 2, 3, (uint8_t)kSequences[i]}));
    }
}

TEST_F(DatagramFraming, DuplicatesAreAcknowledgedButNotDelivered) {
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(10, 42, {1})));
    expectAck(42);
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(11, 42, {2})));
    expectAck(42);
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(12, 43, {3})));
    expectAck(43);
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 2));
    auto got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 10u);
    EXPECT_EQ(got[1].id, 12u);
}

TEST_F(DatagramFraming, DuplicatesAreRememberedOverTheLast21) {
    // Frames 1 to 22 are each acknowledged and delivered, so the remembered window ends up holding
    // 2 to 22.
    for (uint16_t seq = 1; seq <= 22; seq++) {
        ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(20, seq, {})));
        expectAck(seq);
    }
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 22));
    // 2 is among the last 21 accepted, 1 is not any more.
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(21, 2, {})));
    expectAck(2);
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(22, 1, {})));
    expectAck(1);
    // Only sequence 1 is delivered again, so the count goes from 22 to 23 and the last packet is
    // the one with id 22.
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 23));
    auto got = packets();
    ASSERT_EQ(got.size(), 23u);
    EXPECT_EQ(got[22].id, 22u);
}

TEST_F(DatagramFraming, AcknowledgementIsNotDelivered) {
    // If the socket answered this ACK, that reply would reach the peer before the ack for 5 and
    // expectAck(5) would fail.
    ASSERT_TRUE(peer.sendTo(port, peerFrame(VEK_PACKET_ACK, {0x11, 0x22})));
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(30, 5, {})));
    expectAck(5);
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    ASSERT_EQ(packets().size(), 1u);
    EXPECT_EQ(packets()[0].id, 30u);
}

TEST_F(DatagramFraming, RemoteCloseRaisesExactlyOneClose) {
    // A sequenced frame sent after the close is still acknowledged and delivered, as the wait for
    // one packet below shows.
    ASSERT_TRUE(peer.sendTo(port, peerFrame(VEK_PACKET_CLOSE, {})));
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(31, 6, {})));
    expectAck(6);
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    auto events = Recorder::the().of(Heard::Event);
    ASSERT_EQ(events.size(), 2u); // the connect, then one close
    EXPECT_EQ(events[1].id, (DWORD)VEK_SOCK_CLOSE);
    EXPECT_TRUE(sock->bClosed);
    EXPECT_TRUE(peer.drain().empty()); // a close is not acknowledged
}

TEST_F(DatagramFraming, TooShortForASequenceIsDropped) {
    // A one-byte payload cannot hold the two-byte sequence, so frame 40 is neither acknowledged
    // nor delivered; the first ack the peer sees is the one for 8.
    ASSERT_TRUE(peer.sendTo(port, peerFrame(40, {7})));
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(41, 8, {})));
    expectAck(8);
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    ASSERT_EQ(packets().size(), 1u);
    EXPECT_EQ(packets()[0].id, 41u);
}

TEST_F(DatagramFraming, LargestReliablePayloadThatArrives) {
    // 2046 payload bytes plus the two-byte sequence give a length field of 2048.
    Bytes payload(2046, 0x5a);
    ASSERT_TRUE(peer.sendTo(port, peerSeqFrame(50, 9, payload)));
    expectAck(9);
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    EXPECT_EQ(packets()[0].data, payload);
}

} // namespace
