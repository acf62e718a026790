// The decoding thread: decodes and queues one chunk per request, so that the window thread only
// ever asks and frees.
//
// Closing a decoding thread waits for its end: what it works on (contexts, the wave output, the
// layer itself) may be freed as soon as the close returns, and a program may end then.
#include "vekapi.h"
#include "vekmp3.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// A decoding thread this library started.
struct DecodingThread {
    DWORD id;
    HANDLE thread;
    HANDLE stop; // set by the close: requests still queued are dropped, the pause is cut short
};

std::mutex gThreadsMutex;
std::vector<DecodingThread> gThreads; // guarded by gThreadsMutex

struct StartInfo {
    HANDLE ready; // set once the thread's queue exists
    HANDLE stop;
};

void Notify(PVEK_MP3 mp3, UINT msg) {
    if (mp3->hWnd) PostMessage(mp3->hWnd, msg, (WPARAM)mp3, 0);
}

// The caller sets and clears the flag on its own thread while this one decodes.
bool Flushing(PVEK_MP3 mp3) {
    return InterlockedCompareExchange((LONG volatile*)&mp3->bFlush, 0, 0) != 0;
}

void Decode(PVEK_MP3 mp3) {
    if (Flushing(mp3)) {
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

bool Stopped(HANDLE stop) { return WaitForSingleObject(stop, 0) == WAIT_OBJECT_0; }

DWORD WINAPI DecodingThreadMain(LPVOID param) {
    StartInfo start = *static_cast<StartInfo*>(param);
    MSG msg;
    PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE); // the queue exists before anyone posts to it
    SetEvent(start.ready);
    while (GetMessage(&msg, NULL, 0, 0) > 0) {
        if (msg.message == VEK_MP3_MSG_QUIT || Stopped(start.stop)) break;
        auto* mp3 = reinterpret_cast<PVEK_MP3>(msg.wParam);
        if (msg.message == VEK_MP3_MSG_DECODE && mp3) Decode(mp3);
        if (msg.message == VEK_MP3_MSG_CLEAR && mp3 && Flushing(mp3)) {
            vekDebug("Post Thread Clear\n");
            Notify(mp3, VEK_MP3_MSG_CLEAR);
        }
        // A millisecond for the interface between requests, which a close cuts short.
        WaitForSingleObject(start.stop, 1);
    }
    return 0;
}

// Takes the thread's record out of the list; false when this library did not start it.
bool TakeThread(DWORD id, DecodingThread* out) {
    std::lock_guard<std::mutex> lock(gThreadsMutex);
    auto found = std::find_if(gThreads.begin(), gThreads.end(), [&](const DecodingThread& t) { return t.id == id; });
    if (found == gThreads.end()) return false;
    *out = *found;
    gThreads.erase(found);
    return true;
}

} // namespace

BOOL vekMP3AsyncInit(LPDWORD pThreadID) {
    if (!pThreadID) return FALSE;
    *pThreadID = 0;
    StartInfo start = {CreateEvent(NULL, TRUE, FALSE, NULL), CreateEvent(NULL, TRUE, FALSE, NULL)};
    DWORD id = 0;
    HANDLE thread = start.ready && start.stop ? CreateThread(NULL, 0, DecodingThreadMain, &start, 0, &id) : NULL;
    if (thread) WaitForSingleObject(start.ready, INFINITE);
    if (start.ready) CloseHandle(start.ready);
    if (!thread) {
        if (start.stop) CloseHandle(start.stop);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(gThreadsMutex);
        gThreads.push_back({id, thread, start.stop});
    }
    *pThreadID = id;
    return TRUE;
}

BOOL vekMP3AsyncClose(DWORD dwThreadID) {
    DecodingThread t;
    if (!TakeThread(dwThreadID, &t)) return FALSE;
    // The quit message goes first: once the stop event is set the thread may end at any moment.
    PostThreadMessage(t.id, VEK_MP3_MSG_QUIT, 0, 0);
    SetEvent(t.stop);
    if (GetCurrentThreadId() == t.id) {
        // The thread cannot wait for its own end: it ends once back in its loop, where it still
        // looks at its stop event, so that one stays.
        CloseHandle(t.thread);
        return TRUE;
    }
    WaitForSingleObject(t.thread, INFINITE);
    CloseHandle(t.thread);
    CloseHandle(t.stop);
    return TRUE;
}

BOOL vekMP3DecodeAsync(DWORD dwThreadID, PVEK_MP3 pMP3) {
    return PostThreadMessage(dwThreadID, VEK_MP3_MSG_DECODE, (WPARAM)pMP3, 0);
}
