// Painting helpers.
// Waits for the layer's visible-window calls; moves up into core/ (and its declarations into
// vekutil.h) once winuser.h declares them.
#include "vekutil.h"

HDC vekBeginPaint(HWND hWnd, LPPAINTSTRUCT pPaint) {
    HDC dc = BeginPaint(hWnd, pPaint);
    const RECT& area = pPaint->rcPaint;
    // Nothing to paint: end at once, so callers can simply skip their drawing.
    if (area.left == 0 && area.top == 0 && area.right == 0 && area.bottom == 0) {
        EndPaint(hWnd, pPaint);
        return NULL;
    }
    return dc;
}
