// The codecs of the compression manager besides PCM. Each entry is a format and what converts it.
#include "acm_converter.h"

namespace platform::audio {
namespace {

constexpr WORD kTrueSpeechTag = 34; // DSP Group TrueSpeech

// The voice clips' codec: 8 kHz mono speech in blocks of 32 bytes (240 samples), a 50-byte
// format block (18 bytes and 32 extra). Its converters are still to come.
constexpr AcmCodec kCodecs[] = {
    {kTrueSpeechTag, "TrueSpeech", 50, nullptr, nullptr, nullptr, nullptr},
};

} // namespace

std::span<const AcmCodec> acmCodecs() { return kCodecs; }

} // namespace platform::audio
