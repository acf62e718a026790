// The SCROLLBAR class: a bar of its own (SBS_HORZ or SBS_VERT) that tells its parent WM_HSCROLL or
// WM_VSCROLL with its handle in lParam. The SBM_ messages read and set its numbers; SetScrollInfo
// and friends with SB_CTL come here through them.
#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"

namespace platform::ui::controls {
namespace {

// Per-window state of one SCROLLBAR control; controlScrollNumbers hands out a pointer to
// `numbers`, so SB_CTL calls from elsewhere read and change this same copy.
struct ScrollBarState : ControlState {
    ScrollNumbers numbers;
};

// A null SCROLLINFO changes nothing and just reports the position. Otherwise the answer is the
// position after applyScrollInfo has kept it in range. The repaint passes FALSE for erase because
// WM_ERASEBKGND is swallowed and paint covers the whole client area.
LRESULT setInfo(HWND hwnd, ScrollBarState& s, const SCROLLINFO* info, BOOL redraw) {
    if (!info) return s.numbers.pos;
    applyScrollInfo(s.numbers, *info);
    if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
    return s.numbers.pos;
}

// Answers the position from before the change, not the clamped new one: with pos 10 and range
// 0..100, SBM_SETPOS 500 returns 10.
LRESULT setPos(HWND hwnd, ScrollBarState& s, int pos, BOOL redraw) {
    int old = s.numbers.pos;
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
    setInfo(hwnd, s, &info, redraw);
    return old;
}

// Sends only SIF_RANGE, so applyScrollInfo pulls page and position back into the new range. The
// result is always 0.
LRESULT setRange(HWND hwnd, ScrollBarState& s, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO info{sizeof info, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    setInfo(hwnd, s, &info, redraw);
    return 0;
}

// The WM_CTLCOLORSCROLLBAR answer goes onto dc before drawing, so the parent can set the colours
// and brush drawScrollBar works with.
void paint(HWND hwnd, ScrollBarState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    controlBrush(hwnd, dc, WM_CTLCOLORSCROLLBAR);
    RECT client;
    GetClientRect(hwnd, &client);
    // SBS_HORZ is zero, so only the SBS_VERT bit decides the orientation.
    bool vertical = GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT;
    drawScrollBar(dc, client, vertical, s.numbers, IsWindowEnabled(hwnd));
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK scrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ScrollBarState* s = trackState<ScrollBarState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    // A new control starts with the range 0..100.
    case WM_CREATE: s->numbers.max = 100; return 0;
    case SBM_SETPOS: return setPos(hwnd, *s, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS: return s->numbers.pos;
    // SBM_SETRANGE never repaints; SBM_SETRANGEREDRAW is the same change with a repaint.
    case SBM_SETRANGE: return setRange(hwnd, *s, static_cast<int>(wParam), static_cast<int>(lParam), FALSE);
    case SBM_SETRANGEREDRAW:
        return setRange(hwnd, *s, static_cast<int>(wParam), static_cast<int>(lParam), TRUE);
    case SBM_GETRANGE:
        // Either out pointer may be null, and that half is then skipped.
        if (wParam) *reinterpret_cast<LPINT>(wParam) = s->numbers.min;
        if (lParam) *reinterpret_cast<LPINT>(lParam) = s->numbers.max;
        return 0;
    case SBM_ENABLE_ARROWS:
        // The ESB_ flags are stored as given, and drawScrollBar reads them to grey out arrows.
        s->numbers.disabled = static_cast<UINT>(wParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case SBM_SETSCROLLINFO:
        return setInfo(hwnd, *s, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO:
        if (!lParam) return FALSE;
        readScrollInfo(s->numbers, reinterpret_cast<SCROLLINFO*>(lParam));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Focus is taken only for WS_TABSTOP bars. trackScrollBar loops until the button goes up,
        // so this case returns only after release. A double click is tracked like a fresh press.
        if (GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
        trackScrollBar(hwnd, SB_CTL, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                       notifyTarget(hwnd), hwnd);
        return 0;
    // Both arrow pairs work whatever the orientation. The bar never moves itself here: it sends
    // the code and then SB_ENDSCROLL, and the parent must set the new position.
    case WM_KEYDOWN: {
        bool vertical = GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT;
        WORD code;
        switch (wParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
        }
        UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
        SendMessage(notifyTarget(hwnd), message, code, reinterpret_cast<LPARAM>(hwnd));
        SendMessage(notifyTarget(hwnd), message, SB_ENDSCROLL, reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    // Claims the arrow keys so dialog navigation does not take them away from WM_KEYDOWN.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *s); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

const bool kRegistered = registerControlClass("ScrollBar", scrollBarProc, CS_DBLCLKS);

} // namespace

// Any window whose class procedure is not scrollBarProc gets null. The class name is not compared;
// only a failing GetClassName (such as for a handle that is no window) stops it early.
ScrollNumbers* controlScrollNumbers(HWND hwnd) {
    char name[16];
    if (!GetClassName(hwnd, name, sizeof name) || GetClassLongPtr(hwnd, GCLP_WNDPROC) !=
                                                      reinterpret_cast<ULONG_PTR>(scrollBarProc))
        return nullptr;
    // Null as well when no state is attached to the window.
    ScrollBarState* s = stateOf<ScrollBarState>(hwnd);
    return s ? &s->numbers : nullptr;
}

} // namespace platform::ui::controls
