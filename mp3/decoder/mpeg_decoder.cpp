// The decoder object: frame sync, dispatch to the layers, synthesis and PCM formatting.
#include "mpeg_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decoder_state.h"

namespace vek::mp3 {
namespace {

using detail::FrameInfo;
using detail::SubbandSamples;

int RateIndex(const FrameHeader& h)
{
    const int family = (h.sync == 1 && h.version == 1) ? 0 : (h.sync == 1 ? 1 : 2);
    return family * 3 + h.samplingIndex % 3;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A Layer III frame that carries a VBR information tag ("Xing", "Info" or "VBRI") holds no
// audio. The tag only counts when the fields it announces fit in the frame.
bool IsInfoFrame(const FrameInfo& f, const uint8_t* frame, size_t size)
{
    if (f.layer != 3) return false;
    const size_t side = f.mpeg1 ? (f.channels == 1 ? 17 : 32) : (f.channels == 1 ? 9 : 17);
    const size_t at = 4 + (f.header.protection ? 0 : 2) + side;
    if (at + 8 <= size && (std::memcmp(frame + at, "Xing", 4) == 0 ||
                           std::memcmp(frame + at, "Info", 4) == 0)) {
        const uint32_t flags = BigEndian32(frame + at + 4);
        const size_t need = 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                            ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
        return at + need <= size;
    }
    const size_t vbri = 4 + 32;
    return vbri + 26 <= size && std::memcmp(frame + vbri, "VBRI", 4) == 0;
}

}  // namespace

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

    bool FillInfo(const FrameHeader& h, int frameBytes, FrameInfo* f) const
    {
        f->header = h;
        f->layer = HeaderLayerNumber(h);
        f->mpeg1 = h.sync == 1 && h.version == 1;
        f->rateIndex = RateIndex(h);
        f->channels = HeaderChannels(h);
        f->sampleRate = HeaderSampleRate(h);
        f->frameBytes = frameBytes;
        f->bitrate = h.bitrateIndex ? HeaderBitrate(h)
                                    : int(int64_t(frameBytes) * 8 * f->sampleRate /
                                          HeaderSamplesPerFrame(h));
        int limit = (frequencyLimit * 64 + f->sampleRate - 1) / f->sampleRate;
        f->sblimit = std::clamp(limit, 1, 32 >> reduction);
        return f->bitrate > 0;
    }

    // Runs the synthesis and writes the PCM in the output format. Returns bytes written.
    size_t Output(const FrameInfo& f, int slots, uint8_t* out, size_t capacity);
};

size_t MpegDecoder::State::Output(const FrameInfo& f, int slots, uint8_t* out, size_t capacity)
{
    const int step = 1 << reduction;
    const int perFrame = slots * 32;
    for (int ch = 0; ch < f.channels; ++ch) {
        for (int t = 0; t < slots; ++t) synth[ch].Step(samples.s[ch][t], pcm[ch] + t * 32, 1);
    }
    // A frame whose channel count differs from the stream's start is mapped onto the output.
    if (f.channels == 1) std::memcpy(pcm[1], pcm[0], sizeof(float) * perFrame);
    const int mode = conversion & kChannelMask;
    const int outChannels = mode ? 1 : codedChannels;
    const bool eightBit = conversion & kEightBit;
    const int count = perFrame / step;
    const size_t bytes = size_t(count) * outChannels * (eightBit ? 1 : 2);
    if (bytes > capacity) return 0;
    for (int i = 0; i < count; ++i) {
        const int t = i * step;
        float v[2];
        if (mode == kChannelsAsCoded) {
            v[0] = pcm[0][t];
            v[1] = pcm[1][t];
        } else if (mode == kMonoMix) {
            v[0] = f.channels == 1 ? pcm[0][t] : 0.5f * (pcm[0][t] + pcm[1][t]);
        } else {
            v[0] = pcm[mode == kRightOnly ? 1 : 0][t];
        }
        for (int c = 0; c < outChannels; ++c) {
            const float clipped = std::clamp(v[c], -32768.0f, 32767.0f);
            const int s = static_cast<int>(std::lrint(clipped));
            if (eightBit) {
                out[i * outChannels + c] = static_cast<uint8_t>((s >> 8) + 128);
            } else {
                const size_t at = (size_t(i) * outChannels + c) * 2;
                out[at] = static_cast<uint8_t>(s & 0xFF);
                out[at + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
            }
        }
    }
    return bytes;
}

MpegDecoder::MpegDecoder() : state_(std::make_unique<State>()) { Reset(); }
MpegDecoder::~MpegDecoder() = default;

void MpegDecoder::Reset()
{
    State& s = *state_;
    s.started = false;
    s.freeSize = 0;
    s.synth[0].Reset();
    s.synth[1].Reset();
    s.layer3.Reset();
}

bool MpegDecoder::Start(const FrameHeader& first, int frameSize, int reduction, int conversion,
                        int frequencyLimit)
{
    State& s = *state_;
    s.started = false;
    if (reduction < kRateFull || reduction > kRateQuarter) return false;
    if (conversion & ~(kChannelMask | kEightBit)) return false;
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

OutputDescription MpegDecoder::Output() const
{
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
                                      size_t outCapacity)
{
    State& s = *state_;
    if (!s.started) return {DecodeStatus::kNotStarted, 0, 0};
    if (inSize < 4) return {DecodeStatus::kNeedMore, 0, 0};
    FrameHeader h;
    int frameBytes = 0;
    if (ParseFrameHeader(in, &h) && SameStream(s.first, h))
        frameBytes = HeaderFrameSize(h, s.freeSize);
    if (frameBytes <= 0) {
        // Not a frame of this stream: skip to the next candidate header.
        size_t p = 1;
        FrameHeader c;
        while (p + 4 <= inSize && !(ParseFrameHeader(in + p, &c) && SameStream(s.first, c))) ++p;
        if (p + 4 > inSize) p = std::max<size_t>(1, inSize - 3);
        return {DecodeStatus::kSkipped, p, 0};
    }
    if (size_t(frameBytes) > inSize) return {DecodeStatus::kNeedMore, 0, 0};

    FrameInfo f;
    if (!s.FillInfo(h, frameBytes, &f)) return {DecodeStatus::kSkipped, size_t(frameBytes), 0};
    if (IsInfoFrame(f, in, frameBytes)) return {DecodeStatus::kSkipped, size_t(frameBytes), 0};
    const size_t offset = 4 + (h.protection ? 0 : 2);
    const uint8_t* data = in + offset;
    const size_t size = frameBytes > int(offset) ? frameBytes - offset : 0;
    int slots = 0;
    switch (f.layer) {
    case 1: slots = detail::DecodeLayer1(f, data, size, &s.samples); break;
    case 2: slots = detail::DecodeLayer2(f, data, size, &s.samples); break;
    default: slots = s.layer3.Decode(f, data, size, &s.samples); break;
    }
    if (slots < 0) {
        s.synth[0].Reset();
        s.synth[1].Reset();
    }
    if (slots <= 0) return {DecodeStatus::kSkipped, size_t(frameBytes), 0};
    const size_t written = s.Output(f, slots, out, outCapacity);
    return {DecodeStatus::kDecoded, size_t(frameBytes), written};
}

}  // namespace vek::mp3
