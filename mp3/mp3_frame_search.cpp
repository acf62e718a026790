// Finding the first real frame of a stream, and what the first frame tells about the whole.
#include <cstring>

#include "mp3_internal.h"

namespace vek::mp3 {
namespace {

bool LooksLikeSync(const uint8_t* p) { return p[0] == 0xFF && p[1] >= 0xE0; }

// The size of the frame whose header is at data[0], without its padding slot; 0 when unknown.
int CandidateSize(const uint8_t* data, size_t size, const FrameHeader& header) {
    if (header.bitrateIndex != 0) return HeaderFrameSizeNoPadding(header);
    return MeasureFreeFormatSize(data, size);
}

// A stray 0xFF in garbage or a tag rarely starts two frames in a row: when the next header lies
// inside the buffer it must belong to the same stream.
bool FollowedBySameStream(const uint8_t* data, size_t size, const FrameHeader& header,
                          int frameSize) {
    size_t next = (size_t)HeaderFrameSize(header, header.bitrateIndex == 0 ? frameSize : 0);
    if (next == 0 || next + 4 > size) return true;
    FrameHeader following;
    return ParseFrameHeader(data + next, &following) && SameStream(header, following);
}

} // namespace

bool FindFirstFrame(const uint8_t* data, size_t size, FirstFrame* out) {
    for (size_t pos = 0; pos + 4 <= size; ++pos) {
        FrameHeader header;
        if (!LooksLikeSync(data + pos) || !ParseFrameHeader(data + pos, &header)) continue;
        int frameSize = CandidateSize(data + pos, size - pos, header);
        if (frameSize <= 0) continue;
        if (!FollowedBySameStream(data + pos, size - pos, header, frameSize)) continue;
        out->offset = pos;
        out->header = header;
        out->frameSize = frameSize;
        return true;
    }
    return false;
}

DWORD BitrateFromFrameSize(const FrameHeader& header, int frameSize) {
    // A frame carries samplesPerFrame / rate seconds in frameSize bytes.
    uint64_t bits = (uint64_t)frameSize * 8 * (uint64_t)HeaderSampleRate(header);
    return (DWORD)(bits / (uint64_t)HeaderSamplesPerFrame(header));
}

} // namespace vek::mp3
