// Frame header parsing, rates and frame sizes.
#include "mpeg_decoder.h"

namespace vek::mp3 {
namespace {

// Bit rates in kbit/s: [MPEG-1 or not][layer number - 1][index].
constexpr int16_t kBitrates[2][3][15] = {
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    },
    {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    },
};

// Sampling rates: [MPEG-1, lower rates, extended sync][index].
constexpr int32_t kRates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

// MPEG-1 needs the sync bit after the eleven set bits (sync 1) and the version bit together. Sync
// 1 with version 0 is the lower-rate family, and sync 2 is the extended family.
bool IsMpeg1(const FrameHeader& h) {
    return h.sync == 1 && h.version == 1;
}

} // namespace

// Reads four bytes: the first eleven bits must all be set, and the rest are split into fields.
// Reserved layer 0, bitrate index 15, sampling index 3 and sync 2 with version 1 are rejected. On
// failure *out is left untouched.
bool ParseFrameHeader(const uint8_t b[4], FrameHeader* out) {
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    FrameHeader h{};
    // Bit 4 of the second byte is the last sync bit: set gives 1 (MPEG-1 or lower rates, told
    // apart by the version bit), clear gives 2 (the extended lower-rate family).
    h.sync = (b[1] & 0x10) ? 1 : 2;
    h.version = (b[1] >> 3) & 1;
    h.layer = (b[1] >> 1) & 3;
    h.protection = b[1] & 1;
    h.bitrateIndex = b[2] >> 4;
    h.samplingIndex = (b[2] >> 2) & 3;
    h.padding = (b[2] >> 1) & 1;
    h.privateBit = b[2] & 1;
    h.mode = b[3] >> 6;
    h.modeExtension = (b[3] >> 4) & 3;
    h.copyright = (b[3] >> 3) & 1;
    h.original = (b[3] >> 2) & 1;
    h.emphasis = b[3] & 3;
    if (h.layer == 0 || h.bitrateIndex == 15 || h.samplingIndex == 3) return false;
    if (h.sync == 2 && h.version == 1) return false; // reserved version
    *out = h;
    return true;
}

// The layer field counts down: 3 is layer I, 2 is layer II and 1 is layer III.
int HeaderLayerNumber(const FrameHeader& h) {
    return 4 - h.layer;
}

int HeaderSampleRate(const FrameHeader& h) {
    // Row 0 is MPEG-1, row 1 the lower rates with sync 1, row 2 the extended family. The % 3 only
    // keeps an unchecked index inside the row.
    int family = IsMpeg1(h) ? 0 : (h.sync == 1 ? 1 : 2);
    return kRates[family][h.samplingIndex % 3];
}

int HeaderBitrate(const FrameHeader& h) {
    // Lower-rate layers II and III share one row. Index 0 yields 0 (free format), and % 15 keeps
    // an unchecked index inside the row.
    return kBitrates[IsMpeg1(h) ? 1 : 0][HeaderLayerNumber(h) - 1][h.bitrateIndex % 15] * 1000;
}

int HeaderSamplesPerFrame(const FrameHeader& h) {
    int layer = HeaderLayerNumber(h);
    if (layer == 1) return 384;
    return (layer == 3 && !IsMpeg1(h)) ? 576 : 1152;
}

int HeaderChannels(const FrameHeader& h) {
    return h.mode == 3 ? 1 : 2;
}

int HeaderPaddingSlot(const FrameHeader& h) {
    return HeaderLayerNumber(h) == 1 ? 4 : 1;
}

int HeaderFrameSizeNoPadding(const FrameHeader& h) {
    int bitrate = HeaderBitrate(h);
    int rate = HeaderSampleRate(h);
    if (bitrate == 0 || rate == 0) return 0;
    if (HeaderLayerNumber(h) == 1) return 12 * bitrate / rate * 4;
    // Bytes per frame: samples per frame / 8 * bit rate / rate.
    return HeaderSamplesPerFrame(h) / 8 * bitrate / rate;
}

int HeaderFrameSize(const FrameHeader& h, int freeFormatSize) {
    // Index 0 is free format, so it takes the measured size. A size of 0 or less means unknown and
    // yields 0 with no padding added.
    int size = h.bitrateIndex == 0 ? freeFormatSize : HeaderFrameSizeNoPadding(h);
    if (size <= 0) return 0;
    return size + (h.padding ? HeaderPaddingSlot(h) : 0);
}

// Bit rate may change from frame to frame, but not whether the stream is free format.
bool SameStream(const FrameHeader& h, const FrameHeader& b) {
    return h.sync == b.sync && h.version == b.version && h.layer == b.layer &&
           h.samplingIndex == b.samplingIndex && (h.bitrateIndex == 0) == (b.bitrateIndex == 0);
}

// Returns the padding-free size of a free-format first frame, or 0 when none fits.
int MeasureFreeFormatSize(const uint8_t* data, size_t size, size_t limit) {
    FrameHeader first;
    if (size < 4 || !ParseFrameHeader(data, &first) || first.bitrateIndex != 0) return 0;
    if (limit > size) limit = size;
    const int slot = HeaderPaddingSlot(first);
    const int firstPad = first.padding ? slot : 0;
    // Each offset from 24 up to 1999 whose two bytes repeat the first header's first two bytes is
    // tried as the start of the next frame.
    for (size_t next = 24; next < 2000 && next + 4 <= limit; ++next) {
        if (data[next] != data[0] || data[next + 1] != data[1]) continue;
        // The first frame's padding is not part of the size. Example: a padded layer III frame
        // followed by a header at 418 gives candidate 417.
        const int candidate = static_cast<int>(next) - firstPad;
        // The size holds when the following frames start where it says, up to the end of the
        // window or up to a header of another kind (streams may change).
        size_t pos = next;
        int matched = 0;
        bool fits = true;
        while (pos + 4 <= limit) {
            FrameHeader h;
            if (!ParseFrameHeader(data + pos, &h)) {
                fits = false;
                break;
            }
            if (!SameStream(first, h)) break;
            ++matched;
            pos += candidate + (h.padding ? slot : 0);
        }
        // Reaching the window's end or a header of another stream proves the size after one frame.
        // A failed parse still accepts it once two frames matched.
        if (matched > 0 && (fits || matched >= 2)) return candidate;
    }
    return 0;
}

} // namespace vek::mp3
