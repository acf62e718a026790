// PCM format checks, volume scaling and peak measuring over sample buffers.
#include "pcm_samples.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::audio {
namespace {

// A sample as a signed value of its own width, and back.
int32_t loadSample(const uint8_t* p, int bits) {
    switch (bits) {
    // 8-bit samples are unsigned, with 128 as silence.
    case 8: return (int32_t)p[0] - 128;
    case 16: return (int16_t)(p[0] | p[1] << 8);
    // The three bytes are placed in the top of a 32-bit word, and the arithmetic shift back down
    // extends the sign. Bytes 00 00 80 give 0x80000000 >> 8 = -8388608.
    case 24: return (int32_t)((uint32_t)p[0] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 24) >> 8;
    // Reached for 32-bit samples, the only other width formatSupported allows.
    default: {
        int32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    }
}

void storeSample(uint8_t* p, int bits, int32_t v) {
    switch (bits) {
    // Adds back the 128 offset removed on load.
    case 8: p[0] = (uint8_t)(v + 128); break;
    case 16: p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8); break;
    case 24: p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16); break;
    default: memcpy(p, &v, 4); break;
    }
}

// A sample of any width on the 16-bit scale.
int32_t toSixteenBit(int32_t v, int bits) {
    // Example: a 24-bit -8388608 shifted right by 8 is -32768, and an 8-bit -128 times 256 is also
    // -32768.
    return bits == 8 ? v * 256 : bits == 16 ? v : bits == 24 ? v >> 8 : v >> 16;
}

} // namespace

bool formatSupported(const WAVEFORMATEX* f) {
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f->nChannels < 1 || f->nChannels > 2) return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16 && f->wBitsPerSample != 24 &&
        f->wBitsPerSample != 32)
        return false;
    if (f->nSamplesPerSec < 1000 || f->nSamplesPerSec > 192000) return false;
    // Stereo 16-bit gives an align of 4 bytes, and at 44100 frames a second a byte rate of 176400.
    DWORD align = f->nChannels * f->wBitsPerSample / 8;
    return f->nBlockAlign == align && f->nAvgBytesPerSec == f->nSamplesPerSec * align;
}

void applyVolume(void* data, uint32_t frames, const WAVEFORMATEX& format, DWORD volume) {
    // Full volume on both channels leaves the buffer untouched.
    if (volume == 0xFFFFFFFF) return;
    // For mono the single channel uses the low word, and the high word is unused.
    const uint32_t gains[2] = {volume & 0xFFFF, format.nChannels == 1 ? volume & 0xFFFF : volume >> 16};
    int bits = format.wBitsPerSample;
    int bytes = bits / 8;
    uint8_t* p = static_cast<uint8_t*>(data);
    for (uint32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < format.nChannels; ++c, p += bytes) {
            // A channel at full gain is skipped, so its samples stay bit for bit.
            if (gains[c] == 0xFFFF) continue;
            // The 64-bit product cannot overflow for any width. A gain of 0x8000 turns 1000 into
            // 1000 × 32768 / 65535 = 500.
            int64_t scaled = (int64_t)loadSample(p, bits) * gains[c] / 0xFFFF;
            storeSample(p, bits, (int32_t)scaled);
        }
    }
}

void measurePeaks(const void* data, uint32_t frames, const WAVEFORMATEX& format, int32_t peaks[2]) {
    peaks[0] = peaks[1] = 0;
    int bits = format.wBitsPerSample;
    int bytes = bits / 8;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < format.nChannels; ++c, p += bytes) {
            // Magnitudes are compared, so the loudest negative sample counts as much as a positive
            // one.
            int32_t v = std::abs(toSixteenBit(loadSample(p, bits), bits));
            peaks[c] = std::max(peaks[c], v);
        }
    }
    // A mono buffer fills only peaks[0] in the loop, so its peak is copied to the right channel.
    if (format.nChannels == 1) peaks[1] = peaks[0];
}

} // namespace platform::audio
