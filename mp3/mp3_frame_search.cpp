// Finding the first real frame of a stream.
#include <cstring>

#include "mp3_internal.h"

namespace vek::mp3 {
namespace {

bool LooksLikeSync(const uint8_t* p) {
    return p[0] == 0xFF && p[1] >= 0xE0;
}

// The size of the frame whose header is at data[0], without its padding slot; 0 when unknown.
int CandidateSize(const uint8_t* data, size_t size, const FrameHeader& header) {
    if (header.bitrateIndex != 0) return HeaderFrameSizeNoPadding(header);
    return MeasureFreeFormatSize(data, size);
}

// What may follow a frame: the next frame of the same stream, a tag, or the end of the data.
bool KnownFollower(const uint8_t* p, size_t available, const FrameHeader& header) {
    if (available == 0) return true;
    FrameHeader next;
    if (available >= 4 && ParseFrameHeader(p, &next) && SameStream(header, next)) return true;
    for (const char* tag : {"TAG", "ID3", "APETAGEX", "LYRICSBEGIN"}) {
        size_t n = strlen(tag);
        if (available >= n && memcmp(p, tag, n) == 0) return true;
    }
    return false;
}

struct Candidate {
    bool valid;     // the header parses and the frame's size is known
    bool confirmed; // and something a stream holds follows the frame
    FirstFrame frame;
};

Candidate Examine(const uint8_t* data, size_t size, size_t pos) {
    Candidate c = {};
    FrameHeader& h = c.frame.header;
    if (!LooksLikeSync(data + pos) || !ParseFrameHeader(data + pos, &h)) return c;
    c.frame.offset = pos;
    c.frame.frameSize = CandidateSize(data + pos, size - pos, h);
    c.valid = c.frame.frameSize > 0;
    if (!c.valid) return c;
    size_t next = pos + (size_t)HeaderFrameSize(h, h.bitrateIndex == 0 ? c.frame.frameSize : 0);
    c.confirmed = next <= size && KnownFollower(data + next, size - next, h);
    return c;
}

} // namespace

// A stray 0xFF in garbage or a tag rarely starts a frame that is followed by another frame, a tag
// or the end of the data, so the first frame that is wins. Failing that, the first header that
// parses is taken: a lone frame may be cut short or followed by bytes of no known kind.
bool FindFirstFrame(const uint8_t* data, size_t size, FirstFrame* out) {
    bool haveFallback = false;
    for (size_t pos = 0; pos + 4 <= size; ++pos) {
        Candidate c = Examine(data, size, pos);
        if (!c.valid) continue;
        if (c.confirmed) {
            *out = c.frame;
            return true;
        }
        if (!haveFallback) *out = c.frame;
        haveFallback = true;
    }
    return haveFallback;
}

DWORD BitrateFromFrameSize(const FrameHeader& header, int frameSize) {
    // A frame carries samplesPerFrame / rate seconds in frameSize bytes.
    uint64_t bits = (uint64_t)frameSize * 8 * (uint64_t)HeaderSampleRate(header);
    return (DWORD)(bits / (uint64_t)HeaderSamplesPerFrame(header));
}

} // namespace vek::mp3
