// Reading the start of a file: where the audio begins and ends, the first frame and its format.
#include <cstring>

#include "mp3_file.h"
#include "mp3_internal.h"
#include "vekapi.h"

namespace vek::mp3 {
namespace {

// ID3v2 tags (several may follow each other) hold pictures and text that can look like frame
// headers and can be larger than the input buffer, so the search starts behind them.
DWORD AudioStart(InputFile& file, DWORD fileSize) {
    // Up to eight ID3v2 tags are stepped over, one after another; a tag that would run past the
    // end of the file ends the walk, so start never exceeds fileSize. Tags of 1000 and 500 bytes
    // put the audio at offset 1500.
    constexpr int kMaxTags = 8;
    DWORD start = 0;
    for (int i = 0; i < kMaxTags; ++i) {
        BYTE head[10];
        DWORD read = 0;
        if (!file.ReadAt(start, head, sizeof(head), &read)) break;
        DWORD tag = Id3v2TagSize(head, read);
        if (tag == 0 || tag > fileSize - start) break;
        start += tag;
    }
    return start;
}

// The audio ends before an ID3v1 tag.
DWORD AudioEnd(InputFile& file, DWORD fileSize) {
    BYTE block[VEK_MP3_TAG_SIZE];
    // The block is only scratch space here: when an ID3v1 tag is found, the audio stops
    // VEK_MP3_TAG_SIZE bytes before the end of the file.
    return ReadTagBlock(file, block) ? fileSize - VEK_MP3_TAG_SIZE : fileSize;
}

void StoreHeader(PVEK_MP3 mp3, const FirstFrame& first) {
    const FrameHeader& h = first.header;
    // The context keeps the header as raw bytes that other functions copy back into a FrameHeader,
    // so both sizes must match.
    static_assert(sizeof(h) == sizeof(mp3->header));
    memcpy(&mp3->header, &h, sizeof(h));
    mp3->dwLayer = h.layer;
    mp3->dwMode = h.mode;
    mp3->dwRate = HeaderSampleRate(h);
    mp3->dwFrameSize = first.frameSize;
    // A free-format frame (bit rate index 0) has no table bit rate, so it is derived from the
    // measured frame size.
    mp3->dwBitrate = h.bitrateIndex ? HeaderBitrate(h) : BitrateFromFrameSize(h, first.frameSize);
    // The first frame's offset within the input buffer, which FirstFrameInfo reads from.
    mp3->dwSkip = (DWORD)first.offset;
}

// The PCM format the decoder produces.
bool BuildFormat(PVEK_MP3 mp3, const OutputDescription& out) {
    // Allocated once and reused, so vekMP3DecoderOptions can rebuild the format in place.
    if (!mp3->pFormat) mp3->pFormat = static_cast<LPWAVEFORMATEX>(vekAlloc(sizeof(WAVEFORMATEX)));
    if (!mp3->pFormat) return false;
    WAVEFORMATEX* f = mp3->pFormat;
    f->wFormatTag = WAVE_FORMAT_PCM;
    f->nChannels = (WORD)out.channels;
    f->nSamplesPerSec = (DWORD)out.sampleRate;
    f->wBitsPerSample = (WORD)out.bitsPerSample;
    // Stereo 16-bit gives 2 × 16 / 8 = 4 bytes per sample frame; at 44100 Hz that is 176400 bytes
    // a second.
    f->nBlockAlign = (WORD)(out.channels * out.bitsPerSample / 8);
    f->nAvgBytesPerSec = f->nSamplesPerSec * f->nBlockAlign;
    f->cbSize = 0;
    return true;
}

} // namespace

bool StartContextDecoder(PVEK_MP3 mp3) {
    MpegDecoder* decoder = ContextDecoder(mp3);
    if (!decoder) return false;
    FrameHeader h;
    memcpy(&h, &mp3->header, sizeof(h));
    decoder->Reset();
    // A frequency limit of zero selects the default.
    int limit = mp3->nFrequencyLimit ? mp3->nFrequencyLimit : kDefaultFrequencyLimit;
    return decoder->Start(h, (int)mp3->dwFrameSize, mp3->nReduction, mp3->nConversion, limit);
}

bool FirstFrameInfo(PVEK_MP3 mp3, InfoTag* tag) {
    if (!mp3->pInput || mp3->dwSkip > mp3->dwInputAvail) return false;
    FrameHeader h;
    memcpy(&h, &mp3->header, sizeof(h));
    // The information frame is looked for within one frame, or within what is left in the buffer
    // when that is shorter.
    size_t frame = (size_t)HeaderFrameSize(h, (int)mp3->dwFrameSize);
    size_t avail = mp3->dwInputAvail - mp3->dwSkip;
    return ReadInfoTag(mp3->pInput + mp3->dwInputPos + mp3->dwSkip, frame < avail ? frame : avail,
                       tag);
}

} // namespace vek::mp3

int vekMP3HeaderGet(PVEK_MP3 pMP3) {
    using namespace vek::mp3;
    if (!pMP3) return VEK_MP3_E_OPEN;
    if (!pMP3->pInput) pMP3->pInput = static_cast<LPBYTE>(vekAlloc(VEK_MP3_INPUT_SIZE));
    if (!pMP3->pInput) return VEK_MP3_E_MEMORY;
    InputFile file(pMP3->szPath);
    if (!file.IsOpen()) return VEK_MP3_E_OPEN;
    DWORD size = file.Size();
    DWORD start = AudioStart(file, size);
    DWORD end = AudioEnd(file, size);
    // An ID3v1 tag that overlaps the ID3v2 tags would make end - start wrap around; clamping
    // leaves an empty read instead.
    if (end < start) end = start;
    DWORD want = end - start < VEK_MP3_INPUT_SIZE ? end - start : VEK_MP3_INPUT_SIZE;
    DWORD read = 0;
    if (!file.ReadAt(start, pMP3->pInput, want, &read)) return VEK_MP3_E_READ;
    pMP3->dwInputPos = 0;
    pMP3->dwInputAvail = read;
    // The file offset where the next refill continues.
    pMP3->dwFileOffset = start + read;
    FirstFrame first;
    if (!FindFirstFrame(pMP3->pInput, read, &first)) return VEK_MP3_E_NOHEADER;
    StoreHeader(pMP3, first);
    // The file offset of the first frame, where the frame count starts.
    pMP3->dwDataStart = start + (DWORD)first.offset;
    pMP3->dwDataEnd = end;
    if (!StartContextDecoder(pMP3)) return VEK_MP3_E_NOHEADER;
    // The format comes from the decoder's output, which the reduction and conversion options may
    // change.
    if (!BuildFormat(pMP3, ContextDecoder(pMP3)->Output())) return VEK_MP3_E_MEMORY;
    return VEK_MP3_OK;
}

BOOL vekMP3DecoderOptions(PVEK_MP3 pMP3, int nReduction, int nConversion, int nFrequencyLimit) {
    using namespace vek::mp3;
    if (!pMP3 || !pMP3->pDecoder) return FALSE;
    const int previous[3] = {pMP3->nReduction, pMP3->nConversion, pMP3->nFrequencyLimit};
    pMP3->nReduction = nReduction;
    pMP3->nConversion = nConversion;
    pMP3->nFrequencyLimit = nFrequencyLimit;
    if (!StartContextDecoder(pMP3)) {
        // Back to the options that worked.
        pMP3->nReduction = previous[0];
        pMP3->nConversion = previous[1];
        pMP3->nFrequencyLimit = previous[2];
        // The old options are restarted, but FALSE is returned whether or not that restart works.
        StartContextDecoder(pMP3);
        return FALSE;
    }
    // Channels, rate or sample size may differ under the new options, so the format is rebuilt.
    return BuildFormat(pMP3, ContextDecoder(pMP3)->Output()) ? TRUE : FALSE;
}
