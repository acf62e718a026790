// What the compression manager converts with: one converter per stream, made for a pair of
// formats. PCM to PCM is built in; a codec for another format adds a maker to the table in
// acm_converter.cpp.
#pragma once

#include <cstdint>
#include <memory>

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

// A converter between the formats, or null when none converts them.
std::unique_ptr<AcmConverter> makeConverter(const WAVEFORMATEX& from, const WAVEFORMATEX& to);
// Completes `to` as the converter for `from` would produce it, keeping the fields `keep` names
// (ACM_FORMATSUGGESTF_ flags). False when nothing converts from `from` to that kind of format.
bool suggestFormat(const WAVEFORMATEX& from, WAVEFORMATEX* to, DWORD keep);
// The largest format block any converter uses, in bytes.
uint32_t largestFormat();

} // namespace platform::audio
