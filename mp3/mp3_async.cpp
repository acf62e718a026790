// The decoding thread: decodes and queues one chunk per request, so that the window thread only
// ever asks and frees.
#include "vekapi.h"
#include "vekmp3.h"

namespace {

void Notify(PVEK_MP3 mp3, UINT msg) {
    if (mp3->hWnd) PostMessage(mp3->hWnd, msg, (WPARAM)mp3, 0);
}

void Decode(PVEK_MP3 mp3) {
    if (mp3->bFlush) {
        vekDebug("FlushThread\n");
        return;
    }
    if (vekMP3DecodeChunk(mp3) == VEK_MP3_END) {
        Notify(mp3, VEK_MP3_MSG_END);
        return;
    }
    int code = vekMP3AddChunk(mp3);
    if (code == VEK_MP3_E_PREPARE) Notify(mp3, VEK_MP3_MSG_PREPARE_FAILED);
    if (code == VEK_MP3_E_WRITE) Notify(mp3, VEK_MP3_MSG_WRITE_FAILED);
}

DWORD WINAPI DecodingThread(LPVOID ready) {
    MSG msg;
    PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE); // the queue exists before anyone posts to it
    SetEvent(static_cast<HANDLE>(ready));
    while (GetMessage(&msg, NULL, 0, 0) > 0) {
        auto* mp3 = reinterpret_cast<PVEK_MP3>(msg.wParam);
        if (msg.message == VEK_MP3_MSG_QUIT) break;
        if (msg.message == VEK_MP3_MSG_DECODE && mp3) Decode(mp3);
        if (msg.message == VEK_MP3_MSG_CLEAR && mp3 && mp3->bFlush) {
            vekDebug("Post Thread Clear\n");
            Notify(mp3, VEK_MP3_MSG_CLEAR);
        }
        Sleep(1);
    }
    return 0;
}

} // namespace

BOOL vekMP3AsyncInit(LPDWORD pThreadID) {
    if (!pThreadID) return FALSE;
    HANDLE ready = CreateEvent(NULL, TRUE, FALSE, NULL);
    if (!ready) return FALSE;
    DWORD id = 0;
    HANDLE thread = CreateThread(NULL, 0, DecodingThread, ready, 0, &id);
    if (thread) {
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(thread);
    }
    CloseHandle(ready);
    *pThreadID = thread ? id : 0;
    return thread != NULL;
}

BOOL vekMP3AsyncClose(DWORD dwThreadID) {
    return PostThreadMessage(dwThreadID, VEK_MP3_MSG_QUIT, 0, 0);
}

BOOL vekMP3DecodeAsync(DWORD dwThreadID, PVEK_MP3 pMP3) {
    return PostThreadMessage(dwThreadID, VEK_MP3_MSG_DECODE, (WPARAM)pMP3, 0);
}
