// The Audio Compression Manager's calls on the converters of acm_converter.h.
#include "acm_converter.h"
#include "live_handles.h"

#include <windows.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::audio {
namespace {

// Holds the converter of one open stream; the handle that acmStreamOpen returns maps to one of
// these through gStreams.
struct AcmStream {
    std::unique_ptr<AcmConverter> converter;
};

// Open streams by handle. acmStreamOpen adds to it, acmStreamClose takes an entry out, and every
// other stream call only looks one up, so an unknown or closed handle gives MMSYSERR_INVALHANDLE.
LiveHandles<AcmStream> gStreams;

AcmStream* findStream(HACMSTREAM handle) { return gStreams.find(handle); }

// A header passes when it is at least as large as ACMSTREAMHEADER and each buffer pointer is
// non-null unless its length is zero; for example, a null pbSrc with cbSrcLength 0 passes.
bool headerUsable(LPACMSTREAMHEADER h) {
    return h && h->cbStruct >= sizeof(ACMSTREAMHEADER) && (h->pbSrc || !h->cbSrcLength) &&
           (h->pbDst || !h->cbDstLength);
}

} // namespace
} // namespace platform::audio

using namespace platform::audio;

DWORD WINAPI acmGetVersion(void) {
    return 0x04000000; // 4.00: newer than the 3.50 the suite asks for
}

MMRESULT WINAPI acmMetrics(HACMOBJ object, UINT metric, LPVOID value) {
    if (!value) return MMSYSERR_INVALPARAM;
    if (object) return MMSYSERR_INVALHANDLE; // metrics of the manager as a whole only
    DWORD* out = static_cast<DWORD*>(value);
    switch (metric) {
    case ACM_METRIC_COUNT_DRIVERS:
    // Reports one driver and one converter and none of the other kinds. The largest format size
    // comes from the codec table, so an entry added there raises it.
    case ACM_METRIC_COUNT_CONVERTERS: *out = 1; return MMSYSERR_NOERROR;
    case ACM_METRIC_COUNT_CODECS:
    case ACM_METRIC_COUNT_FILTERS:
    case ACM_METRIC_COUNT_DISABLED:
    case ACM_METRIC_COUNT_HARDWARE: *out = 0; return MMSYSERR_NOERROR;
    case ACM_METRIC_MAX_SIZE_FORMAT: *out = largestFormat(); return MMSYSERR_NOERROR;
    case ACM_METRIC_MAX_SIZE_FILTER: *out = sizeof(WAVEFILTER); return MMSYSERR_NOERROR;
    default: return MMSYSERR_NOTSUPPORTED;
    }
}

MMRESULT WINAPI acmFormatSuggest(HACMDRIVER driver, LPWAVEFORMATEX source, LPWAVEFORMATEX destination,
                                 DWORD destinationSize, DWORD flags) {
    // Fewer than 16 bytes cannot hold even the older PCM format record, which is the smallest
    // block a suggestion can be.
    if (!source || !destination || destinationSize < 16) return MMSYSERR_INVALPARAM;
    if (flags & ~ACM_FORMATSUGGESTF_TYPEMASK) return MMSYSERR_INVALFLAG;
    WAVEFORMATEX asked = {};
    // Only the bytes the caller sized are read as its wishes, and the rest of asked stays zero;
    // with destinationSize 16, cbSize reads as 0.
    memcpy(&asked, destination, std::min<size_t>(destinationSize, sizeof(asked)));
    std::vector<uint8_t> suggested;
    if (!suggestFormat(*source, asked, flags, &suggested)) return ACMERR_NOTPOSSIBLE;
    // PCM fits the 16 bytes of the older format record; a codec's block must fit whole.
    bool pcm = reinterpret_cast<const WAVEFORMATEX*>(suggested.data())->wFormatTag == WAVE_FORMAT_PCM;
    if (!pcm && destinationSize < suggested.size()) return ACMERR_NOTPOSSIBLE;
    // A PCM suggestion is a whole WAVEFORMATEX, and a 16-byte destination receives it without
    // cbSize. A codec's block got past the size check above, so it is copied whole.
    memcpy(destination, suggested.data(), std::min<size_t>(destinationSize, suggested.size()));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamOpen(LPHACMSTREAM result, HACMDRIVER driver, LPWAVEFORMATEX source,
                              LPWAVEFORMATEX destination, LPWAVEFILTER filter, DWORD_PTR callback,
                              DWORD_PTR instance, DWORD flags) {
    bool query = flags & ACM_STREAMOPENF_QUERY;
    // Cleared first so that every failing return leaves the caller's handle null.
    if (result) *result = nullptr;
    if (!source || !destination || (!query && !result)) return MMSYSERR_INVALPARAM;
    // Conversions finish within the call; asking to be told later is not offered.
    if (flags & ACM_STREAMOPENF_ASYNC) return MMSYSERR_NOTSUPPORTED;
    if (filter) return ACMERR_NOTPOSSIBLE;
    auto converter = makeConverter(*source, *destination);
    if (!converter) return ACMERR_NOTPOSSIBLE;
    // A query only checks that a converter can be made; that converter is destroyed on return and
    // no handle is issued.
    if (query) return MMSYSERR_NOERROR;
    *result = gStreams.add<HACMSTREAM>(new AcmStream{std::move(converter)});
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamClose(HACMSTREAM handle, DWORD flags) {
    // The handle is removed before the stream is deleted, so any later call with it finds nothing.
    AcmStream* stream = gStreams.take(handle);
    if (!stream) return MMSYSERR_INVALHANDLE;
    delete stream;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamSize(HACMSTREAM handle, DWORD input, LPDWORD output, DWORD flags) {
    AcmStream* stream = findStream(handle);
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (!output) return MMSYSERR_INVALPARAM;
    // The flags must equal exactly one of the two sizes; any extra bit makes the call fail.
    switch (flags) {
    case ACM_STREAMSIZEF_SOURCE: *output = stream->converter->outputFor(input); break;
    case ACM_STREAMSIZEF_DESTINATION: *output = stream->converter->inputFor(input); break;
    default: return MMSYSERR_INVALFLAG;
    }
    // Zero means less than one whole block. For example, 3 bytes of 16-bit stereo PCM, whose block
    // is 4, gives 0 frames and ACMERR_NOTPOSSIBLE.
    return *output ? MMSYSERR_NOERROR : ACMERR_NOTPOSSIBLE;
}

MMRESULT WINAPI acmStreamPrepareHeader(HACMSTREAM handle, LPACMSTREAMHEADER header, DWORD flags) {
    if (!findStream(handle)) return MMSYSERR_INVALHANDLE;
    if (!headerUsable(header)) return MMSYSERR_INVALPARAM;
    // Clearing DONE keeps a header that is being reused from looking already converted.
    header->fdwStatus = (header->fdwStatus & ~ACMSTREAMHEADER_STATUSF_DONE) | ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamUnprepareHeader(HACMSTREAM handle, LPACMSTREAMHEADER header, DWORD flags) {
    if (!findStream(handle)) return MMSYSERR_INVALHANDLE;
    if (!headerUsable(header)) return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamConvert(HACMSTREAM handle, LPACMSTREAMHEADER header, DWORD flags) {
    AcmStream* stream = findStream(handle);
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (!headerUsable(header)) return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    // One call converts what fits. Source bytes beyond cbSrcLengthUsed are left for the caller to
    // pass again, and a PCM converter keeps its resampling position between calls.
    uint32_t used = 0, written = 0;
    stream->converter->convert(header->pbSrc, header->cbSrcLength, header->pbDst, header->cbDstLength, &used,
                               &written);
    header->cbSrcLengthUsed = used;
    header->cbDstLengthUsed = written;
    // DONE is set on every successful return, because the conversion ends within this call.
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}
