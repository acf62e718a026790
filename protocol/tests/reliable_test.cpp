// The reliable-datagram codec: writing and cutting frames, sequence numbers, duplicate suppression
// and the retransmission decision.
#include "reliable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vekproto;

// Id 1400 is 0x0578, so the frame opens with 0x78 0x05; the length field 3 counts only the
// payload, giving 4 + 3 = 7 bytes.
TEST(FrameCodec, PlainFrameIsHeaderAndPayload) {
    uint8_t out[16] = {};
    const uint8_t payload[] = {7, 8, 9};
    ASSERT_EQ(frameWrite(out, 1400, payload, 3, false), 7u);
    const uint8_t expected[] = {0x78, 0x05, 3, 0, 7, 8, 9};
    EXPECT_EQ(0, memcmp(out, expected, sizeof expected));
}

// Id 1067 is 0x042B and sequence 1000 is 0x03E8; the length field is 4 because it counts the two
// sequence bytes plus the 2-byte payload.
TEST(FrameCodec, SequencedFrameCountsTheSequenceInItsLength) {
    uint8_t out[16] = {};
    const uint8_t payload[] = {1, 2};
    ASSERT_EQ(frameWrite(out, 1067, payload, 2, true, 1000), 8u);
    const uint8_t expected[] = {0x2b, 0x04, 4, 0, 0xe8, 0x03, 1, 2};
    EXPECT_EQ(0, memcmp(out, expected, sizeof expected));
    EXPECT_EQ(frameSequence(out), 1000);
}

// 2048 bytes is the largest payload that fits, giving 2048 + 4 = 2052; one byte more writes
// nothing. A null payload is fine at size 0 because the copy is skipped.
TEST(FrameCodec, PayloadLimit) {
    std::vector<uint8_t> payload(kFrameMaxPayload + 1), out(kFrameMaxPayload + 8);
    EXPECT_EQ(frameWrite(out.data(), 1, payload.data(), kFrameMaxPayload, false), 2052u);
    EXPECT_EQ(frameWrite(out.data(), 1, payload.data(), kFrameMaxPayload + 1, false), 0u);
    EXPECT_EQ(frameSize(kFrameMaxPayload + 1, true), 0u);
    EXPECT_EQ(frameWrite(out.data(), 1, nullptr, 0, false), 4u);
}

// One buffer given to frameCut, with the result and consumed count expected from it.
struct CutCase {
    const char* what;
    std::vector<uint8_t> bytes;
    CutResult result;
    size_t consumed;
};

class FrameCut : public testing::TestWithParam<CutCase> {};

TEST_P(FrameCut, FindsTheFirstFrame) {
    const CutCase& c = GetParam();
    CutFrame cut = frameCut(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(cut.result, c.result);
    EXPECT_EQ(cut.consumed, c.consumed);
}

// At the limit, 0x0800 is 2048, which is allowed, so four bytes are merely incomplete; 0x0801 is
// 2049, which is refused at once. With two frames, only the first frame's 4 bytes are consumed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCut,
    testing::Values(CutCase{"empty", {}, CutResult::Incomplete, 0},
                    CutCase{"half_header", {1, 2, 3}, CutResult::Incomplete, 0},
                    CutCase{"payload_missing", {1, 0, 3, 0, 9}, CutResult::Incomplete, 0},
                    CutCase{"exact", {1, 0, 1, 0, 9}, CutResult::Frame, 5},
                    CutCase{"two_frames", {1, 0, 0, 0, 2, 0, 0, 0}, CutResult::Frame, 4},
                    CutCase{"length_at_limit", {1, 0, 0x00, 0x08}, CutResult::Incomplete, 0},
                    CutCase{"length_over_limit", {1, 0, 0x01, 0x08}, CutResult::Oversize, 0}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.what); });

// A one-byte body cannot hold the 2-byte sequence; in the three-byte body, 0xE9 0x03 reads as 1001
// and leaves one payload byte.
TEST(FrameCodec, DatagramBodyTooShortForASequence) {
    const uint8_t body[] = {5};
    EXPECT_FALSE(datagramSplit(body, 1).valid);
    const uint8_t full[] = {0xe9, 0x03, 42};
    SequencedBody split = datagramSplit(full, 3);
    ASSERT_TRUE(split.valid);
    EXPECT_EQ(split.sequence, 1001);
    EXPECT_EQ(split.size, 1u);
    EXPECT_EQ(split.payload[0], 42);
}

// The 16-bit counter steps from 65535 to 0 by unsigned wraparound.
TEST(SequenceCounterTest, StartsAt1000AndWraps) {
    SequenceCounter counter;
    EXPECT_EQ(counter.next(), 1000);
    EXPECT_EQ(counter.next(), 1001);
    for (int i = 1002; i < 65535; i++) counter.next();
    EXPECT_EQ(counter.next(), 65535);
    EXPECT_EQ(counter.next(), 0);
}

TEST(SequenceCounterTest, StartsWhereAServerPutsIt) {
    SequenceCounter counter(65535);
    EXPECT_EQ(counter.next(), 65535);
    EXPECT_EQ(counter.next(), 0);
}

// Each of the 21 first numbers is new; repeating 0 or 20 is found in the window and not stored
// again.
TEST(RecentWindowTest, RemembersTheLast21) {
    RecentWindow recent;
    for (uint16_t s = 0; s < 21; s++) EXPECT_FALSE(recentSeenOrRemember(recent, s));
    EXPECT_TRUE(recentSeenOrRemember(recent, 0));
    EXPECT_TRUE(recentSeenOrRemember(recent, 20));
    // A 22nd number pushes out the oldest, which then counts as new again.
    EXPECT_FALSE(recentSeenOrRemember(recent, 21));
    // The ring stays capped at kRecentSequences.
    EXPECT_EQ(recent.size(), 21u);
    // Accepting 0 again drops 1, the oldest, while 21 stays in the window.
    EXPECT_FALSE(recentSeenOrRemember(recent, 0));
    EXPECT_TRUE(recentSeenOrRemember(recent, 21));
}

struct ResendCase {
    const char* what;
    uint32_t now, lastSent, resendsBefore;
    ResendAction action;
    uint32_t resendsAfter;
};

class ResendStep : public testing::TestWithParam<ResendCase> {};

TEST_P(ResendStep, Decides) {
    const ResendCase& c = GetParam();
    uint32_t resends = c.resendsBefore;
    EXPECT_EQ(resendStep(c.now, c.lastSent, resends), c.action);
    EXPECT_EQ(resends, c.resendsAfter);
}

// Waiting exactly 5000 ms still waits; the wait is 6000 - 1000. The counter goes up even on
// GiveUp, from 3 to 4. In the wrap case the unsigned difference is 4000 + 4096 = 8096 ms, so it
// resends.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResendStep,
    testing::Values(ResendCase{"too_early", 6000, 1000, 0, ResendAction::Wait, 0},
                    ResendCase{"just_past", 6001, 1000, 0, ResendAction::Resend, 1},
                    ResendCase{"third_resend", 20000, 1000, 2, ResendAction::Resend, 3},
                    ResendCase{"after_three", 20000, 1000, 3, ResendAction::GiveUp, 4},
                    ResendCase{"tick_count_wraps", 4000, 0xFFFFF000u, 0, ResendAction::Resend, 1}),
    [](const testing::TestParamInfo<ResendCase>& info) { return std::string(info.param.what); });

} // namespace
