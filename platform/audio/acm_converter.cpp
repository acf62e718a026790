// Making a converter for a pair of formats, and the built-in PCM to PCM conversion.
#include "acm_converter.h"

#include "pcm_samples.h"

#include <msacm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::audio {
namespace {

// PCM of 8 or 16 bits, 1 or 2 channels, any rate: samples are read as 16-bit, mixed or copied
// across channels, and resampled by linear interpolation, the position carried from call to call.
class PcmConverter : public AcmConverter {
public:
    PcmConverter(const WAVEFORMATEX& from, const WAVEFORMATEX& to) : from_(from), to_(to) {}

    uint32_t outputFor(uint32_t bytes) const override {
        uint64_t frames = bytes / from_.nBlockAlign;
        return (uint32_t)((frames * to_.nSamplesPerSec + from_.nSamplesPerSec - 1) / from_.nSamplesPerSec *
                          to_.nBlockAlign);
    }
    uint32_t inputFor(uint32_t bytes) const override {
        uint64_t frames = bytes / to_.nBlockAlign;
        return (uint32_t)(frames * from_.nSamplesPerSec / to_.nSamplesPerSec * from_.nBlockAlign);
    }

    void convert(const uint8_t* in, uint32_t inBytes, uint8_t* out, uint32_t outBytes, uint32_t* inUsed,
                 uint32_t* outUsed) override {
        uint32_t inFrames = inBytes / from_.nBlockAlign;
        uint32_t outRoom = outBytes / to_.nBlockAlign;
        std::vector<int32_t> left(inFrames), right(inFrames);
        for (uint32_t i = 0; i < inFrames; ++i) read(in + i * from_.nBlockAlign, &left[i], &right[i]);
        // Output frame k lies at source position phase_ + k * step.
        double step = (double)from_.nSamplesPerSec / to_.nSamplesPerSec;
        uint32_t written = 0;
        while (written < outRoom) {
            double at = phase_ + written * step;
            if (at >= inFrames) break; // the last frame is held up to where the next would be
            uint32_t i = (uint32_t)at;
            double f = at - i;
            uint32_t j = std::min(i + 1, inFrames - 1);
            int32_t l = (int32_t)(left[i] + (left[j] - left[i]) * f);
            int32_t r = (int32_t)(right[i] + (right[j] - right[i]) * f);
            write(out + written * to_.nBlockAlign, l, r);
            ++written;
        }
        // Whole input frames consumed; the fraction of the next position is kept.
        double next = phase_ + written * step;
        uint32_t consumed = std::min<uint32_t>(inFrames, (uint32_t)next);
        phase_ = next - consumed;
        *inUsed = consumed * from_.nBlockAlign;
        *outUsed = written * to_.nBlockAlign;
    }

private:
    void read(const uint8_t* p, int32_t* l, int32_t* r) const {
        auto sample = [&](int c) -> int32_t {
            if (from_.wBitsPerSample == 8) return ((int32_t)p[c] - 128) * 256;
            return (int16_t)(p[2 * c] | p[2 * c + 1] << 8);
        };
        *l = sample(0);
        *r = from_.nChannels == 2 ? sample(1) : *l;
    }
    void write(uint8_t* p, int32_t l, int32_t r) const {
        auto put = [&](int c, int32_t v) {
            v = std::clamp(v, -32768, 32767);
            if (to_.wBitsPerSample == 8) p[c] = (uint8_t)((v >> 8) + 128);
            else p[2 * c] = (uint8_t)v, p[2 * c + 1] = (uint8_t)(v >> 8);
        };
        if (to_.nChannels == 2) {
            put(0, l);
            put(1, r);
        } else {
            put(0, from_.nChannels == 2 ? (l + r) / 2 : l);
        }
    }

    WAVEFORMATEX from_, to_;
    double phase_ = 0;
};

bool pcmConvertible(const WAVEFORMATEX& f) {
    return formatSupported(&f) && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16);
}

} // namespace

namespace {

const AcmCodec* codecFor(WORD tag) {
    for (const AcmCodec& codec : acmCodecs())
        if (codec.formatTag == tag) return &codec;
    return nullptr;
}

bool isPcm(const WAVEFORMATEX& f) { return f.wFormatTag == WAVE_FORMAT_PCM; }

std::vector<uint8_t> blockOf(const WAVEFORMATEX& f) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&f);
    return std::vector<uint8_t>(bytes, bytes + sizeof(WAVEFORMATEX));
}

// The PCM format for `from` with the fields `keep` names taken from `asked`.
bool suggestPcm(const WAVEFORMATEX& from, const WAVEFORMATEX& asked, DWORD keep, WAVEFORMATEX* out) {
    WAVEFORMATEX s = from;
    s.wFormatTag = WAVE_FORMAT_PCM;
    s.cbSize = 0;
    if (keep & ACM_FORMATSUGGESTF_NCHANNELS) s.nChannels = asked.nChannels;
    if (keep & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) s.nSamplesPerSec = asked.nSamplesPerSec;
    if (keep & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) s.wBitsPerSample = asked.wBitsPerSample;
    s.nBlockAlign = (WORD)(s.nChannels * s.wBitsPerSample / 8);
    s.nAvgBytesPerSec = s.nSamplesPerSec * s.nBlockAlign;
    if (!pcmConvertible(s)) return false;
    *out = s;
    return true;
}

} // namespace

std::unique_ptr<AcmConverter> makeConverter(const WAVEFORMATEX& from, const WAVEFORMATEX& to) {
    if (pcmConvertible(from) && pcmConvertible(to)) return std::make_unique<PcmConverter>(from, to);
    if (isPcm(from)) {
        const AcmCodec* codec = codecFor(to.wFormatTag);
        return codec && codec->encoder ? codec->encoder(from, to) : nullptr;
    }
    if (isPcm(to)) {
        const AcmCodec* codec = codecFor(from.wFormatTag);
        return codec && codec->decoder ? codec->decoder(from, to) : nullptr;
    }
    return nullptr;
}

bool suggestFormat(const WAVEFORMATEX& from, const WAVEFORMATEX& asked, DWORD keep, std::vector<uint8_t>* suggested) {
    bool pcmWanted = !(keep & ACM_FORMATSUGGESTF_WFORMATTAG) || asked.wFormatTag == WAVE_FORMAT_PCM;
    if (pcmConvertible(from) && pcmWanted) {
        WAVEFORMATEX pcm;
        if (!suggestPcm(from, asked, keep, &pcm)) return false;
        *suggested = blockOf(pcm);
        return true;
    }
    if (isPcm(from)) { // to a codec's format, which must be named
        const AcmCodec* codec = (keep & ACM_FORMATSUGGESTF_WFORMATTAG) ? codecFor(asked.wFormatTag) : nullptr;
        return codec && codec->suggestCoded && codec->suggestCoded(from, suggested);
    }
    const AcmCodec* codec = codecFor(from.wFormatTag);
    WAVEFORMATEX pcm;
    if (!pcmWanted || !codec || !codec->suggestPcm || !codec->suggestPcm(from, &pcm)) return false;
    // A codec decodes to its own PCM; other wishes are for a PCM conversion after it.
    if (keep & ~ACM_FORMATSUGGESTF_WFORMATTAG && !suggestPcm(pcm, asked, keep, &pcm)) return false;
    *suggested = blockOf(pcm);
    return true;
}

uint32_t largestFormat() {
    uint32_t largest = sizeof(WAVEFORMATEX);
    for (const AcmCodec& codec : acmCodecs()) largest = std::max(largest, codec.formatSize);
    return largest;
}

} // namespace platform::audio
