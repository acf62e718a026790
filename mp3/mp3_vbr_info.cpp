// The information frame VBR encoders put first: it tells how many frames the stream has, which the
// first frame's bit rate cannot.
#include <cstring>

#include "mp3_internal.h"

namespace vek::mp3 {
namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Side information bytes of a Layer III frame: it precedes the Xing block.
size_t SideInfoSize(const FrameHeader& h) {
    bool mono = h.mode == VEK_MP3_MONO;
    if (h.version == 1) return mono ? 17 : 32;
    return mono ? 9 : 17;
}

uint32_t XingFrames(const uint8_t* frame, size_t size, const FrameHeader& h) {
    constexpr uint32_t kFramesFlag = 1;
    size_t at = 4 + (h.protection == 0 ? 2 : 0) + SideInfoSize(h);
    if (at + 12 > size) return 0;
    const uint8_t* p = frame + at;
    if (memcmp(p, "Xing", 4) != 0 && memcmp(p, "Info", 4) != 0) return 0;
    if (!(BigEndian32(p + 4) & kFramesFlag)) return 0;
    return BigEndian32(p + 8);
}

// Fraunhofer's block: always 32 bytes after the header; the frame count follows the tag name,
// version, delay, quality and byte count.
uint32_t VbriFrames(const uint8_t* frame, size_t size) {
    constexpr size_t kAt = 4 + 32;
    constexpr size_t kFramesAt = kAt + 14;
    if (kFramesAt + 4 > size || memcmp(frame + kAt, "VBRI", 4) != 0) return 0;
    return BigEndian32(frame + kFramesAt);
}

} // namespace

uint32_t VbrFrameCount(const uint8_t* frame, size_t size, const FrameHeader& header) {
    if (header.layer != VEK_MP3_LAYER_III) return 0;
    uint32_t frames = XingFrames(frame, size, header);
    return frames ? frames : VbriFrames(frame, size);
}

} // namespace vek::mp3
