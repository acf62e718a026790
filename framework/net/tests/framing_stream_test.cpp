// Packet framing on a stream, against a peer that writes and reads the frames byte by byte.
#include "support/peer.h"
#include "support/recorder.h"

#include "vektest.h"

#include <atomic>
#include <thread>

namespace {

Bytes payloadOf(size_t size, uint8_t seed) {
    Bytes out(size);
    for (size_t i = 0; i < size; i++)
        out[i] = (uint8_t)(seed + i);
    return out;
}

// A packet handler that records, then holds the socket thread inside packet 1 until released.
HANDLE gInHandler = NULL;
HANDLE gRelease = NULL;

BOOL holdFirstPacket(PVEK_SOCKET pSock, WORD wID, DWORD dwSize, LPBYTE pData) {
    BOOL result = recordPacket(pSock, wID, dwSize, pData);
    if (wID == 1) {
        SetEvent(gInHandler);
        WaitForSingleObject(gRelease, INFINITE);
    }
    return result;
}

class StreamFraming : public SockTest {
protected:
    void SetUp() override {
        SockTest::SetUp();
        sock = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_PACKET, 0);
        ASSERT_NE(sock, nullptr);
        recordAll(sock);
        ASSERT_TRUE(vekSockNotify(sock, VEK_SOCK_READ | VEK_SOCK_CONNECT));
        SOCKADDR_IN addr = loopbackAddr(listener.port());
        ASSERT_TRUE(vekSockConnect(sock, &addr));
        peer = std::make_unique<PeerStream>(listener.accept());
        ASSERT_TRUE(peer->ok());
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Event, 1));
        EXPECT_EQ(Recorder::the().of(Heard::Event)[0].id, (DWORD)VEK_SOCK_CONNECT);
    }
    std::vector<Heard> packets() { return Recorder::the().of(Heard::Packet); }

    PeerListener listener;
    std::unique_ptr<PeerStream> peer;
    PVEK_SOCKET sock = nullptr;
};

TEST_F(StreamFraming, FramesMergedInOneReadAreDeliveredInOrder) {
    ASSERT_TRUE(peer->send(
        concat({peerFrame(7, {1, 2, 3}), peerFrame(8, {}), peerFrame(9, payloadOf(300, 5))})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 3));
    auto got = packets();
    EXPECT_EQ(got[0].id, 7u);
    EXPECT_EQ(got[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(got[1].id, 8u);
    EXPECT_TRUE(got[1].data.empty());
    EXPECT_EQ(got[2].id, 9u);
    EXPECT_EQ(got[2].data, payloadOf(300, 5));
    EXPECT_EQ(got[0].sock, sock);
}

// The first frame of each write proves that the write's tail (a piece of the next frame) has been
// read before the rest of that frame is sent.
TEST_F(StreamFraming, FrameSplitAcrossReadsIsDeliveredOnceWhenComplete) {
    struct Split {
        const char* what;
        size_t cut; // bytes of the split frame sent with the first write
    };
    const Split kSplits[] = {
        {"inside the header", 3}, {"after the header", 4}, {"in the payload", 100}};
    uint16_t marker = 100;
    for (const Split& split : kSplits) {
        SCOPED_TRACE(split.what);
        Recorder::the().clear();
        Bytes frame = peerFrame(42, payloadOf(500, (uint8_t)split.cut));
        Bytes head(frame.begin(), frame.begin() + split.cut);
        Bytes tail(frame.begin() + split.cut, frame.end());
        ASSERT_TRUE(peer->send(concat({peerFrame(marker, {}), head})));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
        ASSERT_TRUE(peer->send(tail));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 2));
        ASSERT_TRUE(peer->send(peerFrame(marker + 1, {})));
        ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 3));
        auto got = packets();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].id, marker);
        EXPECT_EQ(got[1].id, 42u);
        EXPECT_EQ(got[1].data, payloadOf(500, (uint8_t)split.cut));
        EXPECT_EQ(got[2].id, (DWORD)marker + 1);
        marker += 2;
    }
}

TEST_F(StreamFraming, HandlerReturningZeroPausesUntilMoreDataArrives) {
    Recorder::the().pauseIDs = {1};
    ASSERT_TRUE(peer->send(concat({peerFrame(1, {}), peerFrame(2, {}), peerFrame(3, {})})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    // Frames 2 and 3 wait in the buffer; the next read delivers them ahead of frame 4.
    Recorder::the().phase = 1;
    ASSERT_TRUE(peer->send(peerFrame(4, {})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 4));
    auto got = packets();
    ASSERT_EQ(got.size(), 4u);
    for (DWORD i = 0; i < 4; i++)
        EXPECT_EQ(got[i].id, i + 1);
    EXPECT_EQ(got[1].type, 1) << "frame 2 was delivered before more data arrived";
}

TEST_F(StreamFraming, PayloadLimitsOnSend) {
    struct Case {
        DWORD size;
        BOOL sent;
    };
    const Case kCases[] = {{0, TRUE}, {1, TRUE}, {2048, TRUE}, {2049, FALSE}, {65535, FALSE}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        Bytes payload = payloadOf(c.size, 3);
        EXPECT_EQ(vekSockSendPacket(sock, 77, payload.data(), c.size, TRUE), c.sent);
        if (!c.sent) continue;
        // On a stream the reliable flag adds nothing: a 4-byte header and the payload.
        Bytes got = peer->receive(4 + c.size);
        ASSERT_EQ(got.size(), 4 + c.size);
        EXPECT_EQ(peerGet16(got, 0), 77);
        EXPECT_EQ(peerGet16(got, 2), c.size);
        EXPECT_EQ(Bytes(got.begin() + 4, got.end()), payload);
    }
    EXPECT_TRUE(peer->drain().empty()); // the refused payloads sent nothing
}

TEST_F(StreamFraming, LargestPayloadIsReceived) {
    ASSERT_TRUE(peer->send(peerFrame(5, payloadOf(2048, 9))));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    EXPECT_EQ(packets()[0].data, payloadOf(2048, 9));
}

TEST_F(StreamFraming, OversizedLengthDropsTheBuffer) {
    // The marker is delivered from the same read that holds the bad header and the frame behind
    // it; both are dropped before the next read, and whatever arrives next starts a frame again.
    const Bytes kBadHeader = {1, 0, 0x01, 0x08}; // length 2049
    ASSERT_TRUE(peer->send(concat({peerFrame(10, {}), kBadHeader, peerFrame(6, {1})})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    ASSERT_TRUE(peer->send(peerFrame(11, {2})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 2));
    auto got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 10u);
    EXPECT_EQ(got[1].id, 11u);
    EXPECT_EQ(got[1].data, Bytes{2});
}

TEST_F(StreamFraming, RemoteCloseRaisesOneCloseAndNoPacket) {
    ASSERT_TRUE(peer->send(concat({peerFrame(VEK_PACKET_CLOSE, {1, 2}), peerFrame(12, {})})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    auto events = Recorder::the().of(Heard::Event);
    ASSERT_EQ(events.size(), 2u); // the connect, then exactly one close
    EXPECT_EQ(events[1].id, (DWORD)VEK_SOCK_CLOSE);
    ASSERT_EQ(packets().size(), 1u);
    EXPECT_EQ(packets()[0].id, 12u);
}

TEST_F(StreamFraming, PacketModeOffAndOnGivesAnEmptyBuffer) {
    ASSERT_TRUE(peer->send(concat({peerFrame(1, {}), Bytes{2, 0, 5}})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 1));
    EXPECT_TRUE(vekSockPacketMode(sock, FALSE));
    EXPECT_EQ(sock->pBuffer, nullptr);
    EXPECT_TRUE(vekSockPacketMode(sock, TRUE));
    EXPECT_EQ(sock->nFill, 0);
    ASSERT_TRUE(peer->send(peerFrame(3, {9})));
    ASSERT_TRUE(Recorder::the().waitCount(Heard::Packet, 2));
    EXPECT_EQ(packets()[1].id, 3u);
    EXPECT_EQ(packets()[1].data, Bytes{9});
}

TEST_F(StreamFraming, PacketModeOffFromAnotherThreadWaitsForTheFrameInHand) {
    gInHandler = CreateEvent(NULL, TRUE, FALSE, NULL);
    gRelease = CreateEvent(NULL, TRUE, FALSE, NULL);
    vekSockSetPacketHandler(sock, holdFirstPacket);
    ASSERT_TRUE(peer->send(concat({peerFrame(1, {}), peerFrame(2, {7})})));
    ASSERT_EQ(WaitForSingleObject(gInHandler, 5000), WAIT_OBJECT_0);

    // The buffer still holds frame 2 while the socket thread is in frame 1's handler: turning
    // packet mode off from here waits for that thread instead of freeing the buffer under it.
    std::atomic<bool> returned{false};
    std::atomic<DWORD> caller{0};
    std::thread off([&] {
        caller = GetCurrentThreadId();
        EXPECT_TRUE(vekSockPacketMode(sock, FALSE));
        returned = true;
    });
    while (caller == 0)
        std::this_thread::yield();
    EXPECT_TRUE(VekTestWaitThreadIdle(caller, 60'000));
    EXPECT_FALSE(returned);
    SetEvent(gRelease);
    off.join();

    EXPECT_EQ(sock->pBuffer, nullptr);
    EXPECT_EQ(sock->nFill, 0);
    ASSERT_EQ(packets().size(), 2u); // the frames already read were delivered first
    EXPECT_EQ(packets()[1].data, Bytes{7});
    CloseHandle(gInHandler);
    CloseHandle(gRelease);
}

} // namespace
