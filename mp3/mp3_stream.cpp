// Streaming a file through the decoder: refilling the input, decoding chunks of PCM, seeking.
#include <cstring>

#include "mp3_file.h"
#include "mp3_internal.h"

namespace vek::mp3 {

int RefillInput(PVEK_MP3 mp3, DWORD* gained) {
    *gained = 0;
    InputFile file(mp3->szPath);
    if (!file.IsOpen()) return VEK_MP3_E_OPEN;
    memmove(mp3->pInput, mp3->pInput + mp3->dwInputPos, mp3->dwInputAvail);
    mp3->dwInputPos = 0;
    DWORD room = VEK_MP3_INPUT_SIZE - mp3->dwInputAvail;
    DWORD left = mp3->dwDataEnd > mp3->dwFileOffset ? mp3->dwDataEnd - mp3->dwFileOffset : 0;
    DWORD want = room < left ? room : left;
    if (want == 0) return VEK_MP3_OK;
    if (!file.ReadAt(mp3->dwFileOffset, mp3->pInput + mp3->dwInputAvail, want, gained))
        return VEK_MP3_E_READ;
    mp3->dwInputAvail += *gained;
    mp3->dwFileOffset += *gained;
    return VEK_MP3_OK;
}

} // namespace vek::mp3

namespace {

// The state of the input is only trusted when it lies inside the buffer.
bool StreamReady(PVEK_MP3 mp3) {
    return mp3->pInput && mp3->pPCM && mp3->pDecoder && mp3->dwInputPos <= VEK_MP3_INPUT_SIZE &&
           mp3->dwInputAvail <= VEK_MP3_INPUT_SIZE - mp3->dwInputPos &&
           mp3->dwPCMTarget <= VEK_MP3_PCM_SIZE;
}

// The bytes before the first frame are passed over once, by the first decode.
void TakeFirstFrameSkip(PVEK_MP3 mp3) {
    DWORD skip = mp3->dwSkip < mp3->dwInputAvail ? mp3->dwSkip : mp3->dwInputAvail;
    mp3->dwInputPos += skip;
    mp3->dwInputAvail -= skip;
    mp3->dwSkip = 0;
}

enum class Step { kGoOn, kEnd };

// Decodes one frame (or passes over bytes that are none) behind the PCM already gathered.
Step DecodeOneFrame(PVEK_MP3 mp3) {
    auto* decoder = static_cast<vek::mp3::MpegDecoder*>(mp3->pDecoder);
    size_t room = VEK_MP3_PCM_SIZE - mp3->dwPCMBytes;
    vek::mp3::DecodeResult r = decoder->DecodeFrame(
        mp3->pInput + mp3->dwInputPos, mp3->dwInputAvail, mp3->pPCM + mp3->dwPCMBytes, room);
    if (r.status == vek::mp3::DecodeStatus::kNeedMore) {
        // A frame larger than what is left after the refill threshold: read more right away.
        DWORD gained = 0;
        return vek::mp3::RefillInput(mp3, &gained) == VEK_MP3_OK && gained ? Step::kGoOn
                                                                           : Step::kEnd;
    }
    if (r.status == vek::mp3::DecodeStatus::kNotStarted || r.bytesConsumed == 0 ||
        r.bytesConsumed > mp3->dwInputAvail || r.bytesWritten > room)
        return Step::kEnd;
    mp3->dwInputPos += (DWORD)r.bytesConsumed;
    mp3->dwInputAvail -= (DWORD)r.bytesConsumed;
    if (r.status != vek::mp3::DecodeStatus::kDecoded) return Step::kGoOn;
    mp3->dwFrameIn = (DWORD)r.bytesConsumed;
    mp3->dwFrameOut = (DWORD)r.bytesWritten;
    mp3->dwPCMBytes += (DWORD)r.bytesWritten;
    mp3->dwFrame++;
    if (mp3->dwYieldMs) Sleep(mp3->dwYieldMs); // leave the processor to the interface while playing
    return Step::kGoOn;
}

bool ChunkComplete(PVEK_MP3 mp3) {
    return mp3->dwPCMBytes >= mp3->dwPCMTarget ||
           VEK_MP3_PCM_SIZE - mp3->dwPCMBytes < vek::mp3::kMaxFrameBytes;
}

} // namespace

int vekMP3ReadChunk(PVEK_MP3 pMP3) {
    if (!pMP3 || !StreamReady(pMP3)) return VEK_MP3_E_READ;
    if (pMP3->dwInputAvail >= pMP3->dwRefill) return VEK_MP3_OK;
    DWORD gained = 0;
    return vek::mp3::RefillInput(pMP3, &gained);
}

int vekMP3DecodeChunk(PVEK_MP3 pMP3) {
    if (!pMP3 || pMP3->bOutputClosed || !StreamReady(pMP3)) return VEK_MP3_END;
    pMP3->dwPCMBytes = 0;
    // The chunk ends when it is full, when the data runs out or when the file cannot be read
    // any more; whatever it gathered is still played, and a chunk with nothing in it is the end.
    while (vekMP3ReadChunk(pMP3) == VEK_MP3_OK) {
        if (pMP3->dwSkip) TakeFirstFrameSkip(pMP3);
        if (pMP3->dwInputAvail == 0 || DecodeOneFrame(pMP3) == Step::kEnd) break;
        if (ChunkComplete(pMP3)) return VEK_MP3_OK;
    }
    return pMP3->dwPCMBytes ? VEK_MP3_OK : VEK_MP3_END;
}

BOOL vekMP3SeekRaw(PVEK_MP3 pMP3, int nFrame) {
    if (!pMP3 || nFrame < 0 || (DWORD)nFrame >= pMP3->dwFrames) return FALSE;
    // Frames are spread evenly over the audio bytes: exact for a constant bit rate, and the best
    // guess for a variable one.
    uint64_t span = pMP3->dwDataEnd - pMP3->dwDataStart;
    pMP3->dwFrame = (DWORD)nFrame;
    pMP3->dwFileOffset = pMP3->dwDataStart + (DWORD)(span * (uint64_t)nFrame / pMP3->dwFrames);
    pMP3->dwInputPos = 0;
    pMP3->dwInputAvail = 0;
    pMP3->dwSkip = 0;
    // The bit reservoir and the overlap of the old position do not belong to the new one.
    vek::mp3::StartContextDecoder(pMP3);
    return TRUE;
}
