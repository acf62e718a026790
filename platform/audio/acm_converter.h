// What the compression manager converts with: one converter per stream, made for a pair of
// formats. PCM to PCM is built in; every other format belongs to a codec of the table in
// acm_codecs.cpp.
//
// Adding a codec (the voice clips' TrueSpeech is the first, already listed without converters):
// give its entry an encoder and a decoder (AcmConverter below, working on whole blocks of the
// coded format) and the two suggestion functions. acmStreamOpen, acmStreamSize, acmStreamConvert
// and acmFormatSuggest then serve it with no other change, and ACM_METRIC_MAX_SIZE_FORMAT already
// counts its format block. The wave mapper (waveOutOpen, waveInOpen) takes PCM only; playing a
// coded format means opening the device for the decoder's PCM (suggestPcm) and running each
// buffer through the decoder, which comes with the first codec that has one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <mmsystem.h>

namespace platform::audio {

class AcmConverter {
public:
    virtual ~AcmConverter() = default;
    // Bytes of output for `bytes` of input, and of input for `bytes` of output (whole blocks).
    virtual uint32_t outputFor(uint32_t bytes) const = 0;
    virtual uint32_t inputFor(uint32_t bytes) const = 0;
    // Converts as many whole input blocks as fit; reports the bytes taken and written.
    virtual void convert(const uint8_t* in, uint32_t inBytes, uint8_t* out, uint32_t outBytes,
                         uint32_t* inUsed, uint32_t* outUsed) = 0;
};

// A converter's maker. The formats are the callers' own blocks, extra bytes (cbSize) included.
using ConverterMaker = std::unique_ptr<AcmConverter> (*)(const WAVEFORMATEX& from, const WAVEFORMATEX& to);

// One codec: a compressed format and its conversions from and to PCM. A null function means the
// codec cannot do that yet.
struct AcmCodec {
    WORD formatTag;
    const char* name;
    uint32_t formatSize;     // bytes of its format block: WAVEFORMATEX and cbSize extra bytes
    ConverterMaker encoder;  // PCM to the codec's format
    ConverterMaker decoder;  // the codec's format to PCM
    // The codec's format block (formatSize bytes) for coding that PCM; false when it cannot.
    bool (*suggestCoded)(const WAVEFORMATEX& pcm, std::vector<uint8_t>* coded);
    // The PCM the codec decodes that format block into; false when it cannot.
    bool (*suggestPcm)(const WAVEFORMATEX& coded, WAVEFORMATEX* pcm);
};

std::span<const AcmCodec> acmCodecs();

// A converter between the formats, or null when none converts them.
std::unique_ptr<AcmConverter> makeConverter(const WAVEFORMATEX& from, const WAVEFORMATEX& to);
// The format block a conversion from `from` would produce, completing what `asked` holds of the
// fields `keep` names (ACM_FORMATSUGGESTF_ flags). False when nothing converts from `from` to
// that kind of format.
bool suggestFormat(const WAVEFORMATEX& from, const WAVEFORMATEX& asked, DWORD keep, std::vector<uint8_t>* suggested);
// The largest format block any converter uses, in bytes.
uint32_t largestFormat();

} // namespace platform::audio
