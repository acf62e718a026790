// MPEG audio streams as the player meets them: the first real frame is searched for, the decoder
// started on it, and the stream handed over in chunks of random size, each decode seeing only the
// bytes that have arrived. The first two bytes choose the output options and the chunk sizes.
#include "mp3_internal.h"
#include "mpeg_decoder.h"
#include "fuzz_chunks.h"
#include "fuzz_fail.h"

#include <stdint.h>
#include <string.h>
#include <vector>

using namespace vek::mp3;

namespace {

// Mostly small pieces, now and then one larger than a frame.
constexpr size_t kChunkSpans[] = {4, 64, 700, 3000};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int reduction = data[0] % 3;
    int conversion = (data[0] >> 2) & (kChannelMask | kChannelsPerFrame | kEightBit);
    FuzzChunks chunks(data[1], kChunkSpans);
    data += 2;
    size -= 2;

    FirstFrame first;
    if (!FindFirstFrame(data, size, &first)) return 0;
    MpegDecoder decoder;
    if (!decoder.Start(first.header, first.frameSize, reduction, conversion)) return 0;

    std::vector<uint8_t> out(kMaxFrameBytes);
    std::vector<uint8_t> window;
    size_t next = first.offset; // the stream's next byte not yet handed over
    for (;;) {
        size_t n = chunks.next();
        if (n > size - next) n = size - next;
        window.insert(window.end(), data + next, data + next + n);
        next += n;
        size_t at = 0;
        for (;;) {
            // A copy of exactly the bytes there, so that a read past them is caught.
            std::vector<uint8_t> in(window.begin() + (long)at, window.end());
            DecodeResult r = decoder.DecodeFrame(in.data(), in.size(), out.data(), out.size());
            if (r.status == DecodeStatus::kNeedMore || r.status == DecodeStatus::kNotStarted) break;
            if (r.bytesConsumed == 0 || r.bytesConsumed > in.size() || r.bytesWritten > out.size())
                VEK_FUZZ_FAIL(); // the decoder promised never to do either
            at += r.bytesConsumed;
            if (at == window.size()) break;
        }
        window.erase(window.begin(), window.begin() + (long)at);
        if (next == size) break;
    }
    return 0;
}
