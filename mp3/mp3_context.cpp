// The life of an MP3 context: loading a file into it, cleaning and closing it.
#include <cstring>
#include <new>

#include "mp3_file.h"
#include "mp3_internal.h"
#include "vekapi.h"

namespace vek::mp3 {

MpegDecoder* ContextDecoder(PVEK_MP3 mp3) {
    if (!mp3->pDecoder) mp3->pDecoder = new (std::nothrow) MpegDecoder();
    return static_cast<MpegDecoder*>(mp3->pDecoder);
}

void FreeContextDecoder(PVEK_MP3 mp3) {
    delete static_cast<MpegDecoder*>(mp3->pDecoder);
    mp3->pDecoder = nullptr;
}

} // namespace vek::mp3

namespace {

template <typename T> void FreeBlock(T*& block) {
    if (block) vekFree(block);
    block = nullptr;
}

// Everything the context owns, released; the fields that refer to it are nulled.
void ReleaseOwned(PVEK_MP3 mp3) {
    if (mp3->hWaveOut) vekMP3OutputClose(mp3);
    mp3->pChunks = vekListClose(mp3->pChunks);
    FreeBlock(mp3->pFormat);
    FreeBlock(mp3->pInput);
    FreeBlock(mp3->pPCM);
    FreeBlock(mp3->szPath);
    vek::mp3::FreeContextDecoder(mp3);
}

bool AllocateBuffers(PVEK_MP3 mp3, LPCSTR path) {
    mp3->szPath = vekStrDup(path);
    mp3->pInput = static_cast<LPBYTE>(vekAlloc(VEK_MP3_INPUT_SIZE));
    mp3->pPCM = static_cast<LPBYTE>(vekAlloc(VEK_MP3_PCM_SIZE));
    return mp3->szPath && mp3->pInput && mp3->pPCM && vek::mp3::ContextDecoder(mp3);
}

// The frame count, the time a frame plays and the whole playing time. An information frame may
// announce the count; otherwise the frames are counted, since a stream may change its bit rate
// from frame to frame and the first frame's size says nothing about the others.
void ComputeLength(PVEK_MP3 mp3) {
    vek::mp3::FrameHeader h = {};
    memcpy(&h, &mp3->header, sizeof(h));
    DWORD bytes = mp3->dwDataEnd > mp3->dwDataStart ? mp3->dwDataEnd - mp3->dwDataStart : 0;
    vek::mp3::InfoTag info = {-1, -1, -1, -1};
    bool infoFrame = vek::mp3::FirstFrameInfo(mp3, &info);
    constexpr DWORD kSmallestFrame = 16; // no announced count can mean frames smaller than this
    if (infoFrame && info.frames > 0 && (DWORD)info.frames <= bytes / kSmallestFrame) {
        mp3->dwFrames = (DWORD)info.frames;
    } else {
        vek::mp3::InputFile file(mp3->szPath);
        int freeSize = h.bitrateIndex ? 0 : (int)mp3->dwFrameSize;
        DWORD counted = vek::mp3::CountFrames(file, mp3->dwDataStart, mp3->dwDataEnd, h, freeSize);
        // The information frame plays nothing.
        mp3->dwFrames = infoFrame && counted ? counted - 1 : counted;
    }
    double samples = vek::mp3::HeaderSamplesPerFrame(h);
    mp3->fFrameMs = (FLOAT)(samples * 1000.0 / mp3->dwRate);
    mp3->fTotalTime = (FLOAT)(mp3->dwFrames * (double)mp3->fFrameMs / 1000.0);
}

} // namespace

int vekMP3Load(LPCSTR szPath, PVEK_MP3 pMP3) {
    if (!pMP3) return VEK_MP3_E_OPEN;
    {
        vek::mp3::InputFile probe(szPath);
        if (!probe.IsOpen()) return VEK_MP3_E_OPEN;
    }
    vekMP3Close(pMP3);
    vekMP3Clean(pMP3);
    pMP3->bTag = vekMP3TagGet(szPath, &pMP3->tag);
    if (!AllocateBuffers(pMP3, szPath)) {
        vekMP3Clean(pMP3);
        return VEK_MP3_E_MEMORY;
    }
    pMP3->dwRefill = VEK_MP3_REFILL;
    pMP3->dwPCMTarget = VEK_MP3_PCM_TARGET;
    vek::mp3::ContextDecoder(pMP3)->Reset();
    int code = vekMP3HeaderGet(pMP3);
    if (code != VEK_MP3_OK) {
        vekMP3Clean(pMP3);
        return code;
    }
    ComputeLength(pMP3);
    pMP3->dwYieldMs = 0;
    return VEK_MP3_OK;
}

void vekMP3SetLowRange(PVEK_MP3 pMP3, DWORD dwRange) {
    if (pMP3) pMP3->dwLowRange = dwRange;
}

void vekMP3SetOptimalRange(PVEK_MP3 pMP3, DWORD dwRange) {
    if (pMP3) pMP3->dwOptimalRange = dwRange;
}

void vekMP3Close(PVEK_MP3 pMP3) {
    if (!pMP3) return;
    ReleaseOwned(pMP3);
}

void vekMP3Clean(PVEK_MP3 pMP3) {
    if (!pMP3) return;
    ReleaseOwned(pMP3);
    // The peak meter and the callback window belong to the player window, not to the file.
    VEK_MP3 kept = {};
    kept.hWnd = pMP3->hWnd;
    kept.hMixer = pMP3->hMixer;
    kept.pMixerControls = pMP3->pMixerControls;
    kept.pMeterControl = pMP3->pMeterControl;
    kept.uPeakTimer = pMP3->uPeakTimer;
    *pMP3 = kept;
    pMP3->pChunks = vekListCreate();
}
