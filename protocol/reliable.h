// The reliable-datagram codec: how a frame is written and cut back out of received bytes, how a
// receiver suppresses duplicates and when a sender retransmits or gives up. The framework's socket
// layer and our servers both run on it, so the two ends can never disagree about the bytes.
#pragma once

#include "frame.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace vekproto {

// A reliable datagram is retransmitted when it has gone unacknowledged this long...
constexpr uint32_t kResendAfterMs = 5000;
// ...at most this many times; the sender gives the conversation up after that.
constexpr uint32_t kMaxResends = 3;
// A receiver remembers this many accepted sequence numbers per peer.
constexpr uint32_t kRecentSequences = 21;
// Bytes of header before the payload: plain frames, and reliable datagrams with their sequence.
constexpr size_t kPlainHeader = sizeof(FrameHeader);
constexpr size_t kSequencedHeader = sizeof(FrameSeqHeader);
// The largest datagram that can arrive in one piece: a sequenced one whose length field is at its
// limit (the sequence counts in the length, so its payload is at most kFrameMaxPayload - 2).
constexpr size_t kMaxDatagram = kFrameMaxPayload + kPlainHeader;

// A client hands out sequence numbers from one counter for the whole process: it starts at 1000
// and wraps after 65535. A server, which talks to thousands of peers, keeps one counter per peer:
// from a shared counter each peer would see numbers thousands apart, the counter would wrap within
// seconds, and a fresh datagram would now and then match one of the peer's last 21 and be dropped
// as a duplicate.
class SequenceCounter {
public:
    SequenceCounter() = default;
    explicit SequenceCounter(uint16_t start) : value_(start) {}
    uint16_t next() { return value_++; }
    uint16_t peek() const { return value_; }

private:
    uint16_t value_ = kFrameFirstSequence;
};

// The whole frame's size for a payload, or 0 when the payload is too large to be sent.
inline size_t frameSize(size_t payload, bool sequenced) {
    if (payload > kFrameMaxPayload) return 0;
    return (sequenced ? kSequencedHeader : kPlainHeader) + payload;
}

// Writes a frame into `out`, which holds at least frameSize(size, sequenced) bytes. Returns the
// frame's length, or 0 (nothing written) when the payload is too large. `payload` may be null when
// `size` is 0.
inline size_t frameWrite(void* out, uint16_t id, const void* payload, size_t size, bool sequenced,
                         uint16_t sequence = 0) {
    size_t total = frameSize(size, sequenced);
    if (!total) return 0;
    uint8_t* b = (uint8_t*)out;
    size_t header = sequenced ? kSequencedHeader : kPlainHeader;
    framePut16(b, id);
    framePut16(b + 2, (uint16_t)(total - kPlainHeader));
    if (sequenced) framePut16(b + 4, sequence);
    if (size) memmove(b + header, payload, size);
    return total;
}

// The sequence number of a sequenced frame as it was written.
inline uint16_t frameSequence(const void* frame) {
    return frameGet16((const uint8_t*)frame + kPlainHeader);
}

// What cutting the front of a receive buffer found.
enum class CutResult {
    Incomplete, // not all of the first frame is there yet
    Oversize,   // the length field is above the limit: nothing buffered can be trusted
    Frame,      // one complete frame
};

struct CutFrame {
    CutResult result = CutResult::Incomplete;
    uint16_t id = 0;
    uint16_t length = 0;           // the length field: bytes after the first four
    const uint8_t* body = nullptr; // the bytes after the first four
    size_t consumed = 0;           // bytes the frame takes from the buffer
};

// Looks at the first frame of `fill` buffered bytes.
inline CutFrame frameCut(const void* buffer, size_t fill) {
    CutFrame cut;
    const uint8_t* b = (const uint8_t*)buffer;
    if (fill < kPlainHeader) return cut;
    uint16_t length = frameGet16(b + 2);
    if (length > kFrameMaxPayload) {
        cut.result = CutResult::Oversize;
        return cut;
    }
    if (fill < kPlainHeader + length) return cut;
    cut.result = CutResult::Frame;
    cut.id = frameGet16(b);
    cut.length = length;
    cut.body = b + kPlainHeader;
    cut.consumed = kPlainHeader + length;
    return cut;
}

// A datagram's body split into its sequence number and the payload behind it. `valid` is false when
// the body is too short to hold a sequence number.
struct SequencedBody {
    bool valid = false;
    uint16_t sequence = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0;
};

inline SequencedBody datagramSplit(const uint8_t* body, size_t length) {
    SequencedBody out;
    if (length < 2) return out;
    out.valid = true;
    out.sequence = frameGet16(body);
    out.payload = body + 2;
    out.size = length - 2;
    return out;
}

// Duplicate suppression over the last kRecentSequences accepted numbers, oldest first. Works on any
// list type through four calls: size(), at(i), dropOldest() and append(seq). Returns true when the
// number was accepted lately (a duplicate); otherwise remembers it.
template <class List>
bool recentSeenOrRemember(List& recent, uint16_t sequence) {
    for (size_t i = 0; i < recent.size(); i++)
        if (recent.at(i) == sequence) return true;
    if (recent.size() >= kRecentSequences) recent.dropOldest();
    recent.append(sequence);
    return false;
}

// A fixed ring that satisfies recentSeenOrRemember, for code without the framework's lists.
class RecentWindow {
public:
    size_t size() const { return count_; }
    uint16_t at(size_t i) const { return ring_[(start_ + i) % kRecentSequences]; }
    void dropOldest() {
        start_ = (uint8_t)((start_ + 1) % kRecentSequences);
        count_--;
    }
    void append(uint16_t sequence) { ring_[(start_ + count_++) % kRecentSequences] = sequence; }

private:
    uint16_t ring_[kRecentSequences] = {};
    uint8_t start_ = 0;
    uint8_t count_ = 0;
};

// What the retransmission timer does with one unacknowledged datagram.
enum class ResendAction { Wait, Resend, GiveUp };

// Decides for one pending datagram at `now` (tick counts in milliseconds; the difference is taken
// unsigned so the tick count may wrap). On Resend the caller sends the stored frame again and sets
// its last transmission to now; on GiveUp the caller drops every datagram of that peer and reports
// it gone. `resends` counts the retransmissions so far and is advanced here.
inline ResendAction resendStep(uint32_t now, uint32_t lastSent, uint32_t& resends) {
    if ((uint32_t)(now - lastSent) <= kResendAfterMs) return ResendAction::Wait;
    if (++resends > kMaxResends) return ResendAction::GiveUp;
    return ResendAction::Resend;
}

} // namespace vekproto
