// Playing a context through the wave output: initialising for a window, opening and closing the
// output, queuing chunks and giving them back, pause, restart and volume.
#include "vekapi.h"
#include "vekmp3.h"

namespace {

HWAVEOUT Output(PVEK_MP3 mp3) { return static_cast<HWAVEOUT>(mp3->hWaveOut); }

// Chunks are inserted at the front, so the list's lock also keeps a chunk's queuing apart from
// the output being closed under it by the window thread.
struct ChunkLock {
    explicit ChunkLock(PVEK_LIST list) : list_(list) { if (list_) vekListLock(list_); }
    ~ChunkLock() { if (list_) vekListUnlock(list_); }
    PVEK_LIST list_;
};

} // namespace

int vekMP3Init(LPCSTR szPath, PVEK_MP3 pMP3, HWND hWnd) {
    if (!pMP3) return VEK_MP3_E_OPEN;
    HANDLE probe = szPath ? CreateFile(szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL)
                          : INVALID_HANDLE_VALUE;
    if (probe == INVALID_HANDLE_VALUE) return VEK_MP3_E_OPEN;
    CloseHandle(probe);
    int code = vekMP3Load(szPath, pMP3);
    if (code == VEK_MP3_E_MEMORY) return code;
    if (code != VEK_MP3_OK) {
        vekInfo("Header error: %d", code);
        return VEK_MP3_E_HEADER;
    }
    if (vekMP3OutputTest(pMP3) != VEK_MP3_OK) {
        vekMP3Clean(pMP3);
        vekInfo("Output Failed");
        return VEK_MP3_E_FORMAT;
    }
    pMP3->hWnd = hWnd;
    pMP3->dwYieldMs = 1; // leave the processor to the interface between frames while playing
    return VEK_MP3_OK;
}

int vekMP3OutputTest(PVEK_MP3 pMP3) {
    if (!pMP3 || !pMP3->pFormat) return VEK_MP3_E_FORMAT;
    return waveOutOpen(NULL, WAVE_MAPPER, pMP3->pFormat, 0, 0, CALLBACK_NULL | WAVE_FORMAT_QUERY) ==
                   MMSYSERR_NOERROR
               ? VEK_MP3_OK
               : VEK_MP3_E_FORMAT;
}

int vekMP3OutputOpen(PVEK_MP3 pMP3) {
    if (!pMP3 || !pMP3->pFormat || pMP3->hWaveOut) return VEK_MP3_E_FORMAT;
    HWAVEOUT out = NULL;
    DWORD flags = pMP3->hWnd ? CALLBACK_WINDOW : CALLBACK_NULL;
    if (waveOutOpen(&out, WAVE_MAPPER, pMP3->pFormat, (DWORD_PTR)pMP3->hWnd, 0, flags) !=
        MMSYSERR_NOERROR)
        return VEK_MP3_E_FORMAT;
    pMP3->hWaveOut = out;
    return VEK_MP3_OK;
}

void vekMP3OutputClose(PVEK_MP3 pMP3) {
    if (!pMP3) return;
    pMP3->bOutputClosed = TRUE;
    ChunkLock lock(pMP3->pChunks);
    if (!pMP3->hWaveOut) return;
    waveOutReset(Output(pMP3));
    waveOutClose(Output(pMP3));
    pMP3->hWaveOut = NULL;
}

int vekMP3AddChunk(PVEK_MP3 pMP3) {
    if (!pMP3 || !pMP3->pChunks || !pMP3->pPCM || pMP3->dwPCMBytes == 0) return VEK_MP3_E_PREPARE;
    ChunkLock lock(pMP3->pChunks);
    if (!vekListInsert(pMP3->pChunks, pMP3->pPCM, pMP3->dwPCMBytes, 0)) return VEK_MP3_E_PREPARE;
    LPVOID chunk = vekListGetIndex(pMP3->pChunks, 0);
    auto* header = static_cast<LPWAVEHDR>(vekAlloc(sizeof(WAVEHDR)));
    if (!header) {
        vekListFree(pMP3->pChunks, chunk);
        return VEK_MP3_E_PREPARE;
    }
    header->lpData = static_cast<LPSTR>(chunk);
    header->dwBufferLength = pMP3->dwPCMBytes;
    vekDebug("Chunk Count: %d\n", (int)pMP3->pChunks->count);
    // A chunk whose buffer cannot be queued is dropped whole, so that the chunks left stay the
    // ones the output will give back.
    int code = VEK_MP3_OK;
    if (pMP3->bOutputClosed || waveOutPrepareHeader(Output(pMP3), header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        code = VEK_MP3_E_PREPARE;
    else if (waveOutWrite(Output(pMP3), header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        code = VEK_MP3_E_WRITE;
    if (code != VEK_MP3_OK) {
        vekFree(header);
        vekListFree(pMP3->pChunks, chunk);
    }
    return code;
}

void vekMP3ChunkDone(PVEK_MP3 pMP3, LPWAVEHDR pHeader) {
    if (!pMP3 || !pHeader) return;
    if (pMP3->hWaveOut) waveOutUnprepareHeader(Output(pMP3), pHeader, sizeof(WAVEHDR));
    // The buffer's own chunk goes, found by its address: after a reset or a new file the oldest
    // entry need not be it (or the list may be a new one that never held it).
    if (pMP3->pChunks) vekListFree(pMP3->pChunks, pHeader->lpData);
    vekFree(pHeader);
}

int vekMP3Pause(PVEK_MP3 pMP3) {
    if (!pMP3 || waveOutPause(Output(pMP3)) != MMSYSERR_NOERROR) return VEK_MP3_E_PAUSE;
    return VEK_MP3_OK;
}

int vekMP3Play(PVEK_MP3 pMP3) {
    if (!pMP3 || waveOutRestart(Output(pMP3)) != MMSYSERR_NOERROR) return VEK_MP3_E_RESTART;
    return VEK_MP3_OK;
}

BOOL vekMP3SetVolume(PVEK_MP3 pMP3, int nLeft, int nRight) {
    HWAVEOUT out = pMP3 ? Output(pMP3) : NULL;
    return waveOutSetVolume(out, vekMP3VolumeValue(nLeft, nRight)) == MMSYSERR_NOERROR;
}
