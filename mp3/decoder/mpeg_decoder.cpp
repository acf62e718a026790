// The decoder object: frame sync, dispatch to the layers, synthesis and PCM formatting.
#include "mpeg_decoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoder_state.h"

namespace vek::mp3 {
namespace {

using detail::FrameInfo;
using detail::SubbandSamples;

int RateIndex(const FrameHeader& h) {
    const int family = (h.sync == 1 && h.version == 1) ? 0 : (h.sync == 1 ? 1 : 2);
    return family * 3 + h.samplingIndex % 3;
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

// A Layer III frame that carries a VBR information tag holds no audio. The tag only counts when
// the fields it announces fit in the frame.
bool ReadInfoTag(const uint8_t* frame, size_t size, InfoTag* out) {
    FrameHeader h;
    if (size < 4 || !ParseFrameHeader(frame, &h) || HeaderLayerNumber(h) != 3) return false;
    const bool mpeg1 = h.sync == 1 && h.version == 1;
    const bool mono = h.mode == 3;
    const size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const size_t at = 4 + (h.protection ? 0 : 2) + side;
    InfoTag tag{-1, -1, -1, -1};
    if (at + 8 <= size &&
        (std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0)) {
        const uint32_t flags = BigEndian32(frame + at + 4);
        size_t p = at + 8;
        const size_t need = 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                            ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
        if (at + need > size) return false;
        if (flags & 1) tag.frames = int(BigEndian32(frame + p)), p += 4;
        if (flags & 2) tag.bytes = int(BigEndian32(frame + p)), p += 4;
        if (flags & 4) p += 100;
        if (flags & 8) p += 4;
        // LAME extension: version string, then the delay and padding as two 12-bit fields.
        if (p + 24 <= size && std::memcmp(frame + p, "LAME", 4) == 0) {
            const uint8_t* d = frame + p + 21;
            tag.encoderDelay = d[0] << 4 | d[1] >> 4;
            tag.encoderPadding = (d[1] & 15) << 8 | d[2];
        }
    } else {
        const size_t vbri = 4 + 32;
        if (vbri + 26 > size || std::memcmp(frame + vbri, "VBRI", 4) != 0) return false;
        tag.bytes = int(BigEndian32(frame + vbri + 10));
        tag.frames = int(BigEndian32(frame + vbri + 14));
    }
    if (out) *out = tag;
    return true;
}

namespace {

// What may follow a sound frame: another frame header (of any kind: streams do change) or a tag.
bool PlausibleFollower(const uint8_t* p, size_t available) {
    if (available < 4) return true; // cannot tell yet: the input ends here
    FrameHeader h;
    if (ParseFrameHeader(p, &h)) return true;
    static const char* const kTags[] = {"TAG", "ID3", "APETAGEX", "LYRICSBEGIN"};
    for (const char* tag : kTags) {
        const size_t n = std::strlen(tag);
        if (std::memcmp(p, tag, std::min(n, available)) == 0) return true;
    }
    return false;
}

} // namespace

struct MpegDecoder::State {
    bool started = false;
    FrameHeader first{};
    int freeSize = 0;
    int reduction = 0;
    int conversion = 0;
    int frequencyLimit = kDefaultFrequencyLimit;
    int codedChannels = 1;
    detail::Synthesis synth[2];
    detail::Layer3 layer3;
    SubbandSamples samples;
    alignas(16) float pcm[2][1152];

    bool FillInfo(const FrameHeader& h, int frameBytes, FrameInfo* f) const {
        f->header = h;
        f->layer = HeaderLayerNumber(h);
        f->mpeg1 = h.sync == 1 && h.version == 1;
        f->rateIndex = RateIndex(h);
        f->channels = HeaderChannels(h);
        f->sampleRate = HeaderSampleRate(h);
        f->frameBytes = frameBytes;
        f->bitrate = h.bitrateIndex
                         ? HeaderBitrate(h)
                         : int(int64_t(frameBytes) * 8 * f->sampleRate / HeaderSamplesPerFrame(h));
        int limit = (frequencyLimit * 64 + f->sampleRate - 1) / f->sampleRate;
        f->sblimit = std::clamp(limit, 1, 32 >> reduction);
        return f->bitrate > 0;
    }

    int OutputChannels(const FrameInfo& f) const {
        if (conversion & kChannelMask) return 1;
        return (conversion & kChannelsPerFrame) ? f.channels : codedChannels;
    }

    // Runs the synthesis and writes the PCM in the output format. Returns bytes written.
    size_t Output(const FrameInfo& f, int slots, uint8_t* out, size_t capacity);
};

// Rounds to the nearest 16-bit sample (ties to even) and clips, without branches: adding 1.5 * 2^23
// leaves the rounded value in the low bits of the sum's mantissa.
inline int32_t ToSample(float x) {
    x = std::min(std::max(x, -32768.0f), 32767.0f);
    const float t = x + 12582912.0f;
    int32_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return bits - 0x4B400000;
}

// The two conversions every frame ends in. With SSE2 (every x86-64) four samples at a time: clamp,
// convert rounding to nearest even as ToSample does, pack to 16 bits; NaN clamps to the minimum.
void InterleaveSamples(const float* left, const float* right, int16_t* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    for (; i + 4 <= count; i += 4) {
        const __m128i l = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(left + i), lo), hi));
        const __m128i r = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(right + i), lo), hi));
        const __m128i l16 = _mm_packs_epi32(l, l), r16 = _mm_packs_epi32(r, r);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi16(l16, r16));
    }
#endif
    for (; i < count; ++i) {
        out[2 * i] = static_cast<int16_t>(ToSample(left[i]));
        out[2 * i + 1] = static_cast<int16_t>(ToSample(right[i]));
    }
}

void ConvertSamples(const float* in, int16_t* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i), lo), hi));
        const __m128i b = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i + 4), lo), hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<int16_t>(ToSample(in[i]));
}

void Store16(int32_t s, uint8_t* at) {
    at[0] = static_cast<uint8_t>(s & 0xFF);
    at[1] = static_cast<uint8_t>((s >> 8) & 0xFF);
}

size_t MpegDecoder::State::Output(const FrameInfo& f, int slots, uint8_t* out, size_t capacity) {
    const int perFrame = slots * 32;
    for (int ch = 0; ch < f.channels; ++ch) {
        for (int t = 0; t < slots; ++t)
            synth[ch].Step(samples.s[ch][t], pcm[ch] + t * 32);
    }
    // A frame whose channel count differs from the stream's start is mapped onto the output.
    if (f.channels == 1) std::memcpy(pcm[1], pcm[0], sizeof(float) * perFrame);
    int mode = conversion & kChannelMask;
    const int outChannels = OutputChannels(f);
    // A stereo frame in a stream that began as mono is mixed down.
    if (mode == kChannelsAsCoded && outChannels == 1 && f.channels == 2) mode = kMonoMix;
    const bool eightBit = conversion & kEightBit;
    const int step = 1 << reduction;
    const int count = perFrame / step;
    const size_t bytes = size_t(count) * outChannels * (eightBit ? 1 : 2);
    if (bytes > capacity) return 0;

    // The usual case first: 16-bit, every sample, channels as decoded.
    if (!eightBit && step == 1 && mode == kChannelsAsCoded) {
        alignas(16) int16_t buffer[1152 * 2];
        if (outChannels == 2)
            InterleaveSamples(pcm[0], pcm[1], buffer, count);
        else
            ConvertSamples(pcm[0], buffer, count);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, buffer, bytes);
        } else {
            for (size_t i = 0; i < bytes / 2; ++i)
                Store16(buffer[i], out + 2 * i);
        }
        return bytes;
    }
    for (int i = 0; i < count; ++i) {
        const int t = i * step;
        float v[2];
        if (mode == kChannelsAsCoded) {
            v[0] = pcm[0][t];
            v[1] = pcm[1][t];
        } else if (mode == kMonoMix) {
            v[0] = 0.5f * (pcm[0][t] + pcm[1][t]);
        } else {
            v[0] = pcm[mode == kRightOnly ? 1 : 0][t];
        }
        for (int c = 0; c < outChannels; ++c) {
            const int32_t s = ToSample(v[c]);
            if (eightBit)
                out[i * outChannels + c] = static_cast<uint8_t>((s >> 8) + 128);
            else
                Store16(s, out + (size_t(i) * outChannels + c) * 2);
        }
    }
    return bytes;
}

MpegDecoder::MpegDecoder() : state_(std::make_unique<State>()) {
    Reset();
}
MpegDecoder::~MpegDecoder() = default;

void MpegDecoder::Reset() {
    State& s = *state_;
    s.started = false;
    s.freeSize = 0;
    s.synth[0].Reset();
    s.synth[1].Reset();
    s.layer3.Reset();
}

bool MpegDecoder::Start(const FrameHeader& first, int frameSize, int reduction, int conversion,
                        int frequencyLimit) {
    State& s = *state_;
    s.started = false;
    if (reduction < kRateFull || reduction > kRateQuarter) return false;
    if (conversion & ~(kChannelMask | kChannelsPerFrame | kEightBit)) return false;
    if (frequencyLimit < kMinFrequencyLimit) return false;
    uint8_t bytes[4] = {uint8_t(0xFF),
                        uint8_t(0xE0 | (first.sync == 1 ? 0x10 : 0) | (first.version & 1) << 3 |
                                (first.layer & 3) << 1 | (first.protection & 1)),
                        uint8_t((first.bitrateIndex & 15) << 4 | (first.samplingIndex & 3) << 2),
                        uint8_t((first.mode & 3) << 6)};
    FrameHeader check;
    if (!ParseFrameHeader(bytes, &check)) return false;
    if (first.bitrateIndex == 0 && frameSize <= 0) return false;
    s.first = first;
    s.freeSize = first.bitrateIndex == 0 ? frameSize : 0;
    s.reduction = reduction;
    s.conversion = conversion;
    s.frequencyLimit = frequencyLimit;
    s.codedChannels = HeaderChannels(first);
    s.started = true;
    return true;
}

OutputDescription MpegDecoder::Output() const {
    const State& s = *state_;
    OutputDescription d{};
    if (!s.started) return d;
    d.channels = (s.conversion & kChannelMask) ? 1 : s.codedChannels;
    d.samplesPerFrame = HeaderSamplesPerFrame(s.first) >> s.reduction;
    d.sampleRate = HeaderSampleRate(s.first) >> s.reduction;
    d.bitsPerSample = (s.conversion & kEightBit) ? 8 : 16;
    d.frameBytes = d.samplesPerFrame * d.channels * d.bitsPerSample / 8;
    return d;
}

DecodeResult MpegDecoder::DecodeFrame(const uint8_t* in, size_t inSize, uint8_t* out,
                                      size_t outCapacity) {
    State& s = *state_;
    if (!s.started) return {DecodeStatus::kNotStarted, 0, 0, 0};
    if (inSize < 4) return {DecodeStatus::kNeedMore, 0, 0, 0};
    // A frame counts when its header belongs to this stream and it is followed by something a
    // stream may hold; otherwise its length is not to be trusted and we look further on.
    auto frameAt = [&](size_t p, FrameHeader* h) -> int {
        if (!ParseFrameHeader(in + p, h) || !SameStream(s.first, *h)) return 0;
        const int bytes = HeaderFrameSize(*h, s.freeSize);
        if (bytes <= 0) return 0;
        const size_t end = p + size_t(bytes);
        if (end <= inSize && !PlausibleFollower(in + end, inSize - end)) return 0;
        return bytes;
    };
    FrameHeader h;
    const int frameBytes = frameAt(0, &h);
    if (frameBytes <= 0) {
        size_t p = 1;
        FrameHeader c;
        while (p + 4 <= inSize && frameAt(p, &c) <= 0)
            ++p;
        if (p + 4 > inSize) p = std::max<size_t>(1, inSize - 3);
        return {DecodeStatus::kSkipped, p, 0, 0};
    }
    if (size_t(frameBytes) > inSize) return {DecodeStatus::kNeedMore, 0, 0, 0};

    FrameInfo f;
    if (!s.FillInfo(h, frameBytes, &f)) return {DecodeStatus::kSkipped, size_t(frameBytes), 0, 0};
    if (ReadInfoTag(in, frameBytes, nullptr))
        return {DecodeStatus::kSkipped, size_t(frameBytes), 0, 0};
    const size_t offset = 4 + (h.protection ? 0 : 2);
    const uint8_t* data = in + offset;
    const size_t size = frameBytes > int(offset) ? frameBytes - offset : 0;
    int slots = 0;
    bool incomplete = false;
    switch (f.layer) {
    case 1:
        slots = detail::DecodeLayer1(f, data, size, &s.samples);
        break;
    case 2:
        slots = detail::DecodeLayer2(f, data, size, &s.samples);
        break;
    default:
        slots = s.layer3.Decode(f, data, size, &s.samples, &incomplete);
        break;
    }
    if (slots < 0) {
        // A broken frame: neither its contents nor the state it would carry on can be trusted,
        // so decoding starts afresh. It still lasts its time, as silence, so that the stream
        // keeps its length.
        s.synth[0].Reset();
        s.synth[1].Reset();
        slots = HeaderSamplesPerFrame(h) / 32;
        std::memset(&s.samples, 0, sizeof s.samples);
        incomplete = true;
    }
    if (slots <= 0) return {DecodeStatus::kSkipped, size_t(frameBytes), 0, 0};
    const size_t written = s.Output(f, slots, out, outCapacity);
    return {DecodeStatus::kDecoded, size_t(frameBytes), written, s.OutputChannels(f), incomplete};
}

} // namespace vek::mp3
