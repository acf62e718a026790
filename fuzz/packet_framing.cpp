// The frame codec under any bytes and any split into reads. Stream side: the reads land in a
// reassembly buffer of the socket layer's size and whole frames are cut from its front, as a
// stream socket in packet mode does. Datagram side: every read is one datagram, cut as a whole and
// split into sequence number and payload, with the duplicate window over the numbers. The first
// byte seeds the read sizes.
#include "reliable.h"
#include "fuzz_fail.h"

#include <stdint.h>
#include <string.h>
#include <vector>

using namespace vekproto;

namespace {

class ReadSizes {
public:
    explicit ReadSizes(uint8_t seed) : state_(seed + 1u) {}
    size_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        size_t span = (state_ >> 30) == 0 ? 3 : (state_ >> 30) == 1 ? 40 : 2000;
        return 1 + (state_ >> 8) % span;
    }

private:
    uint32_t state_;
};

void checkCut(const CutFrame& cut, const uint8_t* buffer, size_t fill) {
    if (cut.result != CutResult::Frame) return;
    if (cut.consumed > fill || cut.body != buffer + kPlainHeader ||
        cut.consumed != kPlainHeader + cut.length || cut.length > kFrameMaxPayload)
        VEK_FUZZ_FAIL();
}

void datagram(RecentWindow& recent, const uint8_t* data, size_t size) {
    // A copy of exactly the datagram, so that a read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    CutFrame cut = frameCut(bytes.data(), bytes.size());
    checkCut(cut, bytes.data(), bytes.size());
    if (cut.result != CutResult::Frame) return;
    SequencedBody body = datagramSplit(cut.body, cut.length);
    if (!body.valid) return;
    if (body.payload + body.size != cut.body + cut.length) VEK_FUZZ_FAIL();
    recentSeenOrRemember(recent, body.sequence);
    if (recent.size() > kRecentSequences) VEK_FUZZ_FAIL();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t seed = data[0];
    data++;
    size--;

    std::vector<uint8_t> buffer(kFrameBufferSize);
    size_t fill = 0;
    ReadSizes reads(seed);
    RecentWindow recent;
    for (size_t at = 0; at < size;) {
        size_t n = reads.next();
        if (n > size - at) n = size - at;
        datagram(recent, data + at, n);
        // The stream read: at most the room left; a full buffer without a frame is dropped.
        if (buffer.size() - fill < 1) fill = 0;
        size_t got = n < buffer.size() - fill ? n : buffer.size() - fill;
        memcpy(buffer.data() + fill, data + at, got);
        fill += got;
        at += got;
        for (;;) {
            CutFrame cut = frameCut(buffer.data(), fill);
            checkCut(cut, buffer.data(), fill);
            if (cut.result == CutResult::Oversize) fill = 0;
            if (cut.result != CutResult::Frame) break;
            fill -= cut.consumed;
            memmove(buffer.data(), buffer.data() + cut.consumed, fill);
        }
    }
    return 0;
}
