// Playing a loaded GIF: the due frame for the time passed, frames drawn with their disposal, and
// the whole picture recomposed for a window that was covered.
#include "gif_internal.h"

#include "vekutil.h"

#include <mmsystem.h>

namespace vekimage {
namespace {

// Returns the frame at a list position. Callers keep the index below the list's count, through
// playable or their own loop bounds.
PVEK_GIF_FRAME frameAt(PVEK_GIF gif, int index) {
    return static_cast<PVEK_GIF_FRAME>(vekListGetIndex(gif->pFrames, index));
}

// The frame's box on the target, shifted by the drawing origin. For example, x = 10, nLeft = 5 and
// nWidth = 20 give left 15 and right 35.
RECT frameRect(const VEK_GIF_FRAME& frame, int x, int y) {
    return RECT{x + frame.nLeft, y + frame.nTop, x + frame.nLeft + frame.nWidth,
                y + frame.nTop + frame.nHeight};
}

// Frames without a bitmap draw nothing. Otherwise the bitmap goes into a temporary memory DC and
// is copied at the frame's offset. When bTransparent is set, pixels of crTransparent are left out.
void drawFrame(HDC hdc, int x, int y, const VEK_GIF_FRAME& frame) {
    if (!frame.hBitmap)
        return;
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, frame.hBitmap);
    if (frame.bTransparent)
        vekTransparentBlt(hdc, x + frame.nLeft, y + frame.nTop, frame.nWidth, frame.nHeight, source,
                          0, 0, frame.crTransparent);
    else
        BitBlt(hdc, x + frame.nLeft, y + frame.nTop, frame.nWidth, frame.nHeight, source, 0, 0,
               SRCCOPY);
    // The old object is selected back before DeleteDC, so the frame's bitmap stays with the frame
    // and can be drawn again.
    SelectObject(source, old);
    DeleteDC(source);
}

void fillBackground(HDC hdc, const RECT& area, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &area, brush);
    DeleteObject(brush);
}

void copyBitmap(HDC hdc, const RECT& area, HBITMAP bitmap) {
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(hdc, area.left, area.top, area.right - area.left, area.bottom - area.top, source, 0, 0,
           SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

// Draws a frame, first keeping what lies under it when the frame asks to be undone afterwards.
void showFrame(HDC hdc, int x, int y, const VEK_GIF_FRAME& frame, HBITMAP* restore) {
    // Any save left by an earlier frame is freed first, so *restore never holds more than one
    // bitmap.
    if (*restore) {
        DeleteObject(*restore);
        *restore = nullptr;
    }
    // Only disposal 3 asks for the old pixels back, so only it saves the frame's box. The save is
    // taken before drawing, so it holds what lay under the frame. Empty frames take no save.
    if (frame.nDisposal == 3 && frame.nWidth > 0 && frame.nHeight > 0) {
        const RECT area = frameRect(frame, x, y);
        *restore = vekCreateBitmapSection(hdc, area.left, area.top, area.right, area.bottom);
    }
    drawFrame(hdc, x, y, frame);
}

// What the frame's disposal method leaves behind once its time is over.
void disposeFrame(HDC hdc, int x, int y, const VEK_GIF_FRAME& frame, COLORREF background,
                  HBITMAP* restore) {
    // Disposal 2 paints the frame's box in the background colour. Disposal 3 copies the saved
    // pixels back, if a save was made. Every other value leaves the drawing as it is. The save is
    // freed in every case.
    const RECT area = frameRect(frame, x, y);
    if (frame.nDisposal == 2)
        fillBackground(hdc, area, background);
    else if (frame.nDisposal == 3 && *restore)
        copyBitmap(hdc, area, *restore);
    if (*restore) {
        DeleteObject(*restore);
        *restore = nullptr;
    }
}

// A GIF can play only when loading has finished, it has at least one frame, and the current index
// lies inside the frame list.
bool playable(PVEK_GIF gif) {
    return gif && gif->bLoadFinished && gif->pFrames && gif->nFrameCount > 0 &&
           gif->nCurrentFrame < int(gif->pFrames->count);
}

} // namespace
} // namespace vekimage

using namespace vekimage;

BOOL vekGifUpdate(HDC hdc, int x, int y, PVEK_GIF pGif) {
    if (!playable(pGif))
        return FALSE;
    // The first call only draws the current frame and returns, without counting time or moving on.
    if (pGif->bFirstUpdate) {
        pGif->bFirstUpdate = FALSE;
        showFrame(hdc, x, y, *frameAt(pGif, pGif->nCurrentFrame), &pGif->hRestore);
        return FALSE;
    }
    // The elapsed time is taken as an unsigned difference, so it stays right when timeGetTime
    // wraps. For example, with 100 ms left and 40 ms passed, 60 ms remain and the call returns
    // FALSE.
    const DWORD now = timeGetTime();
    pGif->nTimeLeft -= int(now - pGif->dwLastUpdate);
    pGif->dwLastUpdate = now;
    if (pGif->nTimeLeft > 0)
        return FALSE;

    const int next = pGif->nCurrentFrame + 1;
    // Stepping past the last frame ends a pass. With nLoopLimit 2, passes 1 and 2 wrap back to
    // frame 0. On the third, nPasses is 3, which is more than 2, so TRUE comes back before any
    // disposal. A limit of 0 plays for ever.
    if (next >= pGif->nFrameCount) {
        ++pGif->nPasses;
        // The last frame stays on show once every pass is done.
        if (pGif->nLoopLimit != 0 && pGif->nPasses > pGif->nLoopLimit)
            return TRUE;
    }
    // The outgoing frame is disposed before the index moves, because disposal needs that frame's
    // box and its save.
    disposeFrame(hdc, x, y, *frameAt(pGif, pGif->nCurrentFrame), pGif->crBackground,
                 &pGif->hRestore);
    pGif->nCurrentFrame = next >= pGif->nFrameCount ? 0 : next;
    const VEK_GIF_FRAME& frame = *frameAt(pGif, pGif->nCurrentFrame);
    showFrame(hdc, x, y, frame, &pGif->hRestore);
    // nDelay is in hundredths of a second, so 7 gives 70 ms.
    pGif->nTimeLeft = frame.nDelay * 10;
    return FALSE;
}

// The whole picture is rebuilt from frame 0 on a canvas. Each earlier frame is shown and disposed
// in turn, so disposal 3 saves and restores composed pixels. This uses a local save and leaves
// pGif->hRestore alone. Returns TRUE only when the canvas was copied to the target.
BOOL vekGifRedraw(HDC hdc, int x, int y, PVEK_GIF pGif) {
    if (!playable(pGif) || pGif->nWidth <= 0 || pGif->nHeight <= 0)
        return FALSE;
    // Composed off screen from what the target shows now, then copied back in one go.
    HBITMAP work = vekCreateBitmapSection(hdc, x, y, x + pGif->nWidth, y + pGif->nHeight);
    if (!work)
        return FALSE;
    HDC canvas = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(canvas, work);
    HBITMAP restore = nullptr;
    // The canvas's 0,0 stands for x,y on the target, so the frames are placed at origin 0,0.
    for (int i = 0; i < pGif->nCurrentFrame; ++i) {
        const VEK_GIF_FRAME& frame = *frameAt(pGif, i);
        showFrame(canvas, 0, 0, frame, &restore);
        disposeFrame(canvas, 0, 0, frame, pGif->crBackground, &restore);
    }
    // The current frame is drawn but not disposed, matching what vekGifUpdate leaves on screen
    // while that frame is due.
    drawFrame(canvas, 0, 0, *frameAt(pGif, pGif->nCurrentFrame));
    BitBlt(hdc, x, y, pGif->nWidth, pGif->nHeight, canvas, 0, 0, SRCCOPY);
    // The canvas is put back and deleted before the work bitmap, so the bitmap is no longer
    // selected when it is deleted.
    SelectObject(canvas, old);
    DeleteDC(canvas);
    DeleteObject(work);
    return TRUE;
}
