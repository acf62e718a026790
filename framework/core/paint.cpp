// Painting helpers.
#include "vekutil.h"

HDC vekBeginPaint(HWND hWnd, LPPAINTSTRUCT pPaint) {
    if (!pPaint) return NULL;
    HDC dc = BeginPaint(hWnd, pPaint);
    // A failed BeginPaint leaves the record unspecified: there is nothing to end.
    if (!dc) return NULL;
    const RECT& area = pPaint->rcPaint;
    // Nothing to paint: end at once, so callers can simply skip their drawing.
    if (area.left == 0 && area.top == 0 && area.right == 0 && area.bottom == 0) {
        EndPaint(hWnd, pPaint);
        return NULL;
    }
    return dc;
}
