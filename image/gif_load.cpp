// The GIF load thread: decodes the file block by block into the caller's record, posting to the
// owner window as frames arrive, and stops when told to.
#include "gif_internal.h"

#include "vekutil.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstring>

namespace vekimage {
namespace {

// Used as the frame list's cleanup and after a failed add; nulling hBitmap makes a second call on
// the same record do nothing.
void deleteFrameBitmap(LPVOID record) {
    auto* frame = static_cast<PVEK_GIF_FRAME>(record);
    if (frame->hBitmap)
        DeleteObject(frame->hBitmap);
    frame->hBitmap = nullptr;
}

// The close message or the stop event: either means the owner wants the thread gone.
bool stopRequested(PVEK_GIF gif) {
    MSG msg;
    // PM_REMOVE takes the close message off the queue, so it is seen once; the callers latch the
    // answer in their stopping flag.
    if (PeekMessage(&msg, nullptr, WM_VEKGIF_CLOSE, WM_VEKGIF_CLOSE, PM_REMOVE))
        return true;
    return gif->hStop && WaitForSingleObject(gif->hStop, 0) == WAIT_OBJECT_0;
}

bool addFrame(PVEK_GIF gif, const GifFrame& frame) {
    VEK_GIF_FRAME record = {};
    record.nLeft = frame.left;
    record.nTop = frame.top;
    record.nWidth = frame.width;
    record.nHeight = frame.height;
    record.nColors = frame.localColors;
    record.bInterlaced = frame.interlaced;
    record.nDisposal = frame.disposal;
    record.bUserInput = frame.userInput;
    record.bTransparent = frame.transparent;
    record.nDelay = frame.delay;
    record.hBitmap = makeFrameBitmap(frame, &record.crTransparent);
    // An empty frame has no bitmap by design, so only a non-empty one without a bitmap is logged,
    // and the frame is still added.
    if (!record.hBitmap && frame.width > 0 && frame.height > 0)
        vekInfo("Pointer to NULL address returned from DibSection");
    // When the list takes no entry, the bitmap is deleted here since no entry's cleanup will reach
    // it.
    if (!vekListAdd(gif->pFrames, &record, sizeof record)) {
        deleteFrameBitmap(&record);
        return false;
    }
    return true;
}

// An interlocked write, because vekGifClean reads bLoadFinished to decide whether the thread must
// be told to stop.
void finish(PVEK_GIF gif) { InterlockedExchange(&gif->bLoadFinished, TRUE); }

void fail(PVEK_GIF gif, WPARAM reason) {
    // Frames are freed and fields cleared first, so the record is already reset when bLoadFinished
    // is set and the message is posted.
    resetPicture(gif);
    finish(gif);
    PostMessage(gif->hOwner, WM_VEKGIF_FAILED, reason, (LPARAM)gif);
}

DWORD loadGif(PVEK_GIF gif) {
    std::vector<uint8_t> bytes;
    switch (readWholeFile(gif->szPath, bytes, kMaxFileBytes)) {
    case FileRead::CannotOpen:
        std::printf("Failed to open file %s\n", gif->szPath ? gif->szPath : "");
        std::fflush(stdout);
        fail(gif, VEKGIF_E_OPEN);
        return 1;
    case FileRead::Failed:
        fail(gif, VEKGIF_E_FORMAT);
        return 2;
    case FileRead::Ok:
        break;
    }

    GifDecoder decoder(bytes.data(), bytes.size());
    if (decoder.readHeader() != GifStatus::Frame) {
        fail(gif, VEKGIF_E_FORMAT);
        return 2;
    }
    const GifScreen& screen = decoder.screen();
    gif->nWidth = screen.width;
    gif->nHeight = screen.height;
    gif->nAspect = screen.aspect;
    if (screen.globalTable) {
        gif->bGlobalTable = gif->bBackgroundValid = TRUE;
        gif->nGlobalColors = screen.globalColors;
        const GifColor& c = screen.global[screen.backgroundIndex];
        gif->crBackground = RGB(c.r, c.g, c.b);
    }

    bool stopping = false;
    // The flag latches: once a request is seen it stays true, which matters because stopRequested
    // removes the close message it found.
    decoder.stop = [&] { return stopping = stopping || stopRequested(gif); };
    if (gif->nThrottlePause > 0 && gif->nThrottlePixels > 0) {
        // The rest is a wait on the stop event, so a throttled load still stops at once.
        decoder.chunkPixels = size_t(gif->nThrottlePixels);
        decoder.chunk = [&] {
            // The pause is a timed wait of nThrottlePause milliseconds on the stop event, so
            // setting the event ends it early; returning false ends the LZW decoding as Stopped.
            if (gif->hStop && WaitForSingleObject(gif->hStop, gif->nThrottlePause) == WAIT_OBJECT_0)
                stopping = true;
            return !(stopping = stopping || stopRequested(gif));
        };
    }

    GifFrame frame;
    for (;;) {
        const GifStatus status = decoder.next(frame);
        // stopping is checked as well as the status, so a request seen during the last block ends
        // the load quietly even when next returned a frame, the end or an error.
        if (status == GifStatus::Stopped || stopping) {
            vekDebug("GIF_CLOSE\n");
            finish(gif);
            return 0;
        }
        if (status == GifStatus::End)
            break;
        if (status != GifStatus::Frame) {
            vekDebug("GIF: %s\n", gifStatusText(status));
            fail(gif, VEKGIF_E_FORMAT);
            return 2;
        }
        // A frame with a defect is still kept with its filled pixels; the newline is added only
        // when the text lacks one, as LZW defect texts end with one.
        if (!frame.defect.empty())
            vekDebug("%s%s", frame.defect.c_str(), frame.defect.back() == '\n' ? "" : "\n");
        if (!addFrame(gif, frame)) {
            fail(gif, VEKGIF_E_FORMAT);
            return 2;
        }
        // Loop values are refreshed after each frame so the owner sees them while loading goes on.
        gif->bLoopInfo = decoder.loopInfo();
        gif->nLoopCount = decoder.loopCount();
        // WM_VEKGIF_FIRST goes out once, for the first frame; every later frame posts
        // WM_VEKGIF_FRAME.
        const bool first = !gif->bFirstFrameReady;
        gif->bFirstFrameReady = TRUE;
        PostMessage(gif->hOwner, first ? WM_VEKGIF_FIRST : WM_VEKGIF_FRAME, 0, (LPARAM)gif);
    }

    // A file without a single image is a failure the owner hears of, not a silent end.
    if (gif->pFrames->count == 0) {
        fail(gif, VEKGIF_E_FORMAT);
        return 2;
    }
    gif->bLoopInfo = decoder.loopInfo();
    gif->nLoopCount = decoder.loopCount();
    gif->nFrameCount = int(gif->pFrames->count);
    gif->nCurrentFrame = 0;
    gif->nPasses = 0;
    gif->nLoopLimit = gif->nLoopCount;
    auto* first = static_cast<PVEK_GIF_FRAME>(vekListGetIndex(gif->pFrames, 0));
    // Delays are in hundredths of a second and nTimeLeft in milliseconds: a delay of 5 gives 50.
    gif->nTimeLeft = first->nDelay * 10;
    gif->dwLastUpdate = timeGetTime();
    gif->bFirstUpdate = TRUE;
    finish(gif);
    PostMessage(gif->hOwner, WM_VEKGIF_DONE, 0, (LPARAM)gif);
    return 0;
}

DWORD WINAPI gifLoadThread(LPVOID parameter) {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE); // gives the thread its queue for the close message
    return loadGif(static_cast<PVEK_GIF>(parameter));
}

} // namespace

void resetPicture(PVEK_GIF gif) {
    if (gif->pFrames)
        vekListFreeAll(gif->pFrames);
    if (gif->hRestore)
        DeleteObject(gif->hRestore);
    PVEK_LIST frames = gif->pFrames;
    const int pause = gif->nThrottlePause, pixels = gif->nThrottlePixels;
    const HWND owner = gif->hOwner;
    LPSTR path = gif->szPath;
    const HANDLE thread = gif->hThread, stop = gif->hStop;
    const DWORD threadID = gif->dwThreadID;
    // Everything but the load's own fields (list, thread, stop event, owner, path, throttle)
    // returns to zero.
    std::memset(gif, 0, sizeof *gif);
    gif->pFrames = frames;
    gif->nThrottlePause = pause;
    gif->nThrottlePixels = pixels;
    gif->hOwner = owner;
    gif->szPath = path;
    gif->hThread = thread;
    gif->hStop = stop;
    gif->dwThreadID = threadID;
}

} // namespace vekimage

using namespace vekimage;

BOOL vekGifLoadAsync(LPCSTR szPath, PVEK_GIF pGif, int nPriority, int nThrottlePause,
                     int nThrottlePixels, HWND hOwner) {
    if (!pGif)
        return FALSE;
    vekGifClean(pGif, TRUE);
    pGif->nThrottlePause = nThrottlePause;
    pGif->nThrottlePixels = nThrottlePixels;
    pGif->hOwner = hOwner;
    pGif->szPath = vekStrDup(szPath ? szPath : "");
    pGif->pFrames = vekListCreate();
    // Manual reset, so once set it stays signalled for every later check by the thread.
    pGif->hStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!pGif->pFrames || !pGif->hStop) {
        vekGifClean(pGif, FALSE);
        return FALSE;
    }
    vekListSetCleanup(pGif->pFrames, deleteFrameBitmap);
    pGif->hThread = CreateThread(nullptr, 0, gifLoadThread, pGif, CREATE_SUSPENDED,
                                 &pGif->dwThreadID);
    if (!pGif->hThread) {
        vekGifClean(pGif, FALSE);
        return FALSE;
    }
    SetThreadPriority(pGif->hThread, nPriority);
    ResumeThread(pGif->hThread);
    return TRUE;
}

BOOL vekGifClean(PVEK_GIF pGif, BOOL bStop) {
    if (!pGif)
        return FALSE;
    if (pGif->hThread) {
        // Frames are freed below, so a thread still writing into the record is always stopped;
        // bStop only decides whether a finished load's exit code is reported.
        const bool running = !pGif->bLoadFinished;
        if (running) {
            // Both the close message and the event reach the thread; the event also works before
            // the thread has made its message queue.
            PostThreadMessage(pGif->dwThreadID, WM_VEKGIF_CLOSE, 0, 0);
            if (pGif->hStop)
                SetEvent(pGif->hStop);
        }
        DWORD start = GetTickCount();
        // Waits in 100 ms slices, calling vekIdle between them; a false return from vekInfi gives
        // up the wait.
        while (WaitForSingleObject(pGif->hThread, 100) == WAIT_TIMEOUT) {
            vekIdle();
            if (!vekInfi(&start, 0, "vekGifClean"))
                break;
        }
        DWORD code = 0;
        GetExitCodeThread(pGif->hThread, &code);
        if (running || bStop)
            vekDebug("Thread Terminated With: %ld\n", (long)code);
        // A thread still reporting STILL_ACTIVE after the wait is terminated, since the record is
        // cleared next.
        if (code == STILL_ACTIVE)
            TerminateThread(pGif->hThread, 0);
        CloseHandle(pGif->hThread);
    }
    if (pGif->hStop)
        CloseHandle(pGif->hStop);
    pGif->hThread = pGif->hStop = nullptr;
    resetPicture(pGif);
    // resetPicture keeps pFrames and szPath, so they are released here before the final memset.
    vekListClose(pGif->pFrames);
    vekFree(pGif->szPath);
    std::memset(pGif, 0, sizeof *pGif);
    return TRUE;
}
