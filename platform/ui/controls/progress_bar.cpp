// msctls_progress32: a bar that fills from the low end of its range to its position, in blocks
// (or smoothly with PBS_SMOOTH), across or up (PBS_VERTICAL). PBM_STEPIT wraps round to the start
// once the position passes the top of the range.
#include "ui/controls/control.h"

#include <algorithm>

namespace platform::ui::controls {
namespace {

// low may exceed high; every use orders them with min and max. CLR_DEFAULT colors are looked up as
// system colors at paint time.
struct ProgressState : ControlState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
};

int clampPos(const ProgressState& s, int pos) {
    // Example: low 100, high 0, pos 150 gives 100.
    return std::clamp(pos, std::min(s.low, s.high), std::max(s.low, s.high));
}

// Returns the old position; repaints only when the clamped value changed. PBM_DELTAPOS also ends
// here.
LRESULT setPos(HWND hwnd, ProgressState& s, int pos) {
    int old = s.pos;
    s.pos = clampPos(s, pos);
    if (s.pos != old) InvalidateRect(hwnd, nullptr, FALSE);
    return old;
}

LRESULT setRange(HWND hwnd, ProgressState& s, int low, int high) {
    // The old range goes back as two 16-bit halves, so values outside a WORD are cut in the
    // result.
    LRESULT old = MAKELONG(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
    s.low = low;
    s.high = high;
    s.pos = clampPos(s, s.pos);
    InvalidateRect(hwnd, nullptr, FALSE);
    return old;
}

// Example, range 0..100: pos 95 with step 10 gives 105, which wraps to 5; pos 3 with step -10
// gives -7, which wraps to 93. The final clamp catches steps longer than the range.
LRESULT stepIt(HWND hwnd, ProgressState& s) {
    int old = s.pos;
    int next = s.pos + s.step;
    // Past the end the bar starts over from the beginning.
    if (next > std::max(s.low, s.high))
        next = std::min(s.low, s.high) + (next - std::max(s.low, s.high));
    else if (next < std::min(s.low, s.high))
        next = std::max(s.low, s.high) - (std::min(s.low, s.high) - next);
    s.pos = clampPos(s, next);
    InvalidateRect(hwnd, nullptr, FALSE);
    return old;
}

LRESULT setColor(HWND hwnd, COLORREF& field, LPARAM color) {
    COLORREF old = field;
    field = static_cast<COLORREF>(color);
    InvalidateRect(hwnd, nullptr, FALSE);
    return static_cast<LRESULT>(old);
}

// Fills the background, then draws the bar inside a one-pixel margin. Vertical bars grow from the
// bottom up.
void paint(HWND hwnd, ProgressState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    fillSolid(dc, client, s.back == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s.back);
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    bool vertical = style & PBS_VERTICAL;
    int span = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    int range = s.high - s.low;
    // The 64-bit product keeps large spans and ranges from overflowing; a zero range draws
    // nothing. Example: span 198, range 0..100, pos 50 gives 99.
    int filled = range ? static_cast<int>(static_cast<long long>(span) * (s.pos - s.low) / range) : 0;
    filled = std::clamp(filled, 0, span);
    COLORREF bar = s.bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s.bar;
    int thickness = vertical ? inner.right - inner.left : inner.bottom - inner.top;
    // Smooth bars are one block as long as the span. Otherwise blocks are two thirds of the
    // thickness, at least 2, with 2-pixel gaps: thickness 18 gives 12-pixel blocks every 14
    // pixels, and the last block is cut at filled.
    int block = (style & PBS_SMOOTH) ? span : std::max(2, thickness * 2 / 3);
    int gap = (style & PBS_SMOOTH) ? 0 : 2;
    for (int at = 0; at < filled; at += block + gap) {
        int size = std::min(block, filled - at);
        RECT r = inner;
        if (vertical) {
            r.bottom = inner.bottom - at;
            r.top = r.bottom - size;
        } else {
            r.left = inner.left + at;
            r.right = r.left + size;
        }
        fillSolid(dc, r, bar);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK progressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProgressState* s = trackState<ProgressState>(hwnd, msg);
    // Without state, the message gets default handling.
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    // Font messages are handled before the control's own messages.
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    switch (msg) {
    // The 16-bit form reads its bounds as unsigned WORDs, so it reaches only 0..65535.
    case PBM_SETRANGE: return setRange(hwnd, *s, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32: return setRange(hwnd, *s, static_cast<int>(wParam), static_cast<int>(lParam));
    // Fills PBRANGE when one is given, and returns low for a nonzero wParam, high otherwise.
    case PBM_GETRANGE:
        if (lParam) {
            auto* range = reinterpret_cast<PBRANGE*>(lParam);
            range->iLow = s->low;
            range->iHigh = s->high;
        }
        return wParam ? s->low : s->high;
    case PBM_SETPOS: return setPos(hwnd, *s, static_cast<int>(wParam));
    case PBM_DELTAPOS: return setPos(hwnd, *s, s->pos + static_cast<int>(wParam));
    case PBM_GETPOS: return s->pos;
    case PBM_SETSTEP: {
        int old = s->step;
        s->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: return stepIt(hwnd, *s);
    case PBM_SETBARCOLOR: return setColor(hwnd, s->bar, lParam);
    case PBM_SETBKCOLOR: return setColor(hwnd, s->back, lParam);
    // paint covers the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *s); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Registers the class during static initialization.
const bool kRegistered = registerControlClass(PROGRESS_CLASS, progressProc, 0);

} // namespace
} // namespace platform::ui::controls
