// Scroll bar numbers, layout, painting and mouse tracking, shared by the class and window bars.
#include "ui/controls/scroll_bar.h"

#include "ui/controls/control.h"
#include "ui/controls/nonclient.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::ui::controls {
namespace {

// Smallest thumb in pixels; a track shorter than this gets no thumb.
constexpr int kMinThumb = 8;

// The highest position the page still fits below.
int topPosition(const ScrollNumbers& n) {
    // Treats a zero page as 1 and never goes below min. Example: min 0, max 99, page 10 gives 90;
    // page 0 gives 99.
    return std::max(n.min, n.max - std::max<int>(static_cast<int>(n.page), 1) + 1);
}

struct WindowBars {
    ScrollNumbers horz;
    ScrollNumbers vert;
};

std::mutex& barsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<HWND, WindowBars>& windowBars() {
    // The map is never freed, so lookups stay valid during static destruction.
    static auto* bars = new std::map<HWND, WindowBars>;
    return *bars;
}

int along(const RECT& r, bool vertical) {
    return vertical ? r.bottom - r.top : r.right - r.left;
}

} // namespace

// After any mask, max is at least min, page is at most the range size and pos lies in [min,
// topPosition]. Example: min 0, max 9, page 20 gives page 10, topPosition 0 and pos 0.
void applyScrollInfo(ScrollNumbers& n, const SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        n.min = info.nMin;
        n.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) n.page = info.nPage;
    if (info.fMask & SIF_POS) n.pos = info.nPos;
    n.page = std::min<UINT>(n.page, static_cast<UINT>(n.max - n.min + 1));
    n.pos = std::clamp(n.pos, n.min, topPosition(n));
}

void readScrollInfo(const ScrollNumbers& n, SCROLLINFO* info) {
    if (info->fMask & SIF_RANGE) {
        info->nMin = n.min;
        info->nMax = n.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = n.page;
    if (info->fMask & SIF_POS) info->nPos = n.pos;
    // While not tracking, the track position reports the resting position.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = n.tracking ? n.trackPos : n.pos;
}

ScrollLayout layoutScrollBar(const RECT& rect, bool vertical, const ScrollNumbers& n) {
    ScrollLayout l{};
    l.vertical = vertical;
    int length = along(rect, vertical);
    // Each arrow takes at most half the length, so the two never overlap and the track can shrink
    // to zero.
    int arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
    l.lineUp = l.lineDown = l.track = rect;
    if (vertical) {
        l.lineUp.bottom = rect.top + arrow;
        l.lineDown.top = rect.bottom - arrow;
        l.track.top = l.lineUp.bottom;
        l.track.bottom = l.lineDown.top;
    } else {
        l.lineUp.right = rect.left + arrow;
        l.lineDown.left = rect.right - arrow;
        l.track.left = l.lineUp.right;
        l.track.right = l.lineDown.left;
    }
    int trackLength = along(l.track, vertical);
    int range = topPosition(n) - n.min;
    // No thumb when nothing scrolls, the track is under kMinThumb, or both arrows are disabled.
    l.hasThumb = range > 0 && trackLength >= kMinThumb && n.disabled != ESB_DISABLE_BOTH;
    if (!l.hasThumb) return l;
    // Thumb length is the page's share of the track; with no page it is as long as an arrow.
    // Example: track 100, range 0..99, page 10 gives 10 pixels, and pos 45 puts it (100 - 10) * 45
    // / 90 = 45 pixels in. While dragging, trackPos places it.
    int thumb = n.page ? static_cast<int>(static_cast<long long>(trackLength) * n.page /
                                          (n.max - n.min + 1))
                       : GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    thumb = std::clamp(thumb, kMinThumb, trackLength);
    int shown = n.tracking ? n.trackPos : n.pos;
    int offset = static_cast<int>(static_cast<long long>(trackLength - thumb) * (shown - n.min) / range);
    l.thumb = l.track;
    if (vertical) {
        l.thumb.top = l.track.top + offset;
        l.thumb.bottom = l.thumb.top + thumb;
    } else {
        l.thumb.left = l.track.left + offset;
        l.thumb.right = l.thumb.left + thumb;
    }
    return l;
}

// Arrows win over the track. A track press before or after the thumb is a page step; with no thumb
// the track does not react.
ScrollPart scrollPartAt(const ScrollLayout& l, POINT p) {
    if (PtInRect(&l.lineUp, p)) return ScrollPart::LineUp;
    if (PtInRect(&l.lineDown, p)) return ScrollPart::LineDown;
    if (!l.hasThumb || !PtInRect(&l.track, p)) return ScrollPart::None;
    if (PtInRect(&l.thumb, p)) return ScrollPart::Thumb;
    int at = l.vertical ? p.y : p.x;
    int thumbStart = l.vertical ? l.thumb.top : l.thumb.left;
    return at < thumbStart ? ScrollPart::PageUp : ScrollPart::PageDown;
}

void drawScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollNumbers& n, bool enabled) {
    ScrollLayout l = layoutScrollBar(rect, vertical, n);
    fillSolid(dc, l.track, RGB(0xE0, 0xE0, 0xE0));
    // Arrows are grayed when the window is disabled or nothing can scroll; the thumb is only drawn
    // when neither is true.
    COLORREF arrow = GetSysColor(enabled && l.hasThumb ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    drawButtonFace(dc, l.lineUp, false, false);
    drawArrow(dc, l.lineUp, vertical ? 0 : 2, arrow);
    drawButtonFace(dc, l.lineDown, false, false);
    drawArrow(dc, l.lineDown, vertical ? 1 : 3, arrow);
    if (enabled && l.hasThumb) drawButtonFace(dc, l.thumb, false, false);
}

// Returns a copy taken under the lock; an unknown window gives default numbers without adding an
// entry.
ScrollNumbers windowScrollNumbers(HWND hwnd, int bar) {
    std::lock_guard<std::mutex> lock(barsMutex());
    auto found = windowBars().find(hwnd);
    if (found == windowBars().end()) return ScrollNumbers{};
    return bar == SB_HORZ ? found->second.horz : found->second.vert;
}

// Later reads for this window give default numbers.
void forgetWindowScrollBars(HWND hwnd) {
    std::lock_guard<std::mutex> lock(barsMutex());
    windowBars().erase(hwnd);
}

namespace {

// Changes a window bar's numbers under the lock; returns the numbers after.
template <class Change> ScrollNumbers changeWindowBar(HWND hwnd, int bar, Change change) {
    // The first change for a window creates its entry. The copy returned is taken before the lock
    // drops.
    std::lock_guard<std::mutex> lock(barsMutex());
    WindowBars& bars = windowBars()[hwnd];
    ScrollNumbers& n = bar == SB_HORZ ? bars.horz : bars.vert;
    change(n);
    return n;
}

bool isVertical(HWND hwnd, int bar) {
    // A control bar's direction comes from its SBS_VERT style.
    if (bar == SB_CTL) return GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT;
    return bar == SB_VERT;
}

ScrollNumbers numbersOf(HWND hwnd, int bar) {
    if (bar != SB_CTL) return windowScrollNumbers(hwnd, bar);
    ScrollNumbers* n = controlScrollNumbers(hwnd);
    return n ? *n : ScrollNumbers{};
}

// A control repaints at once through UpdateWindow, so the thumb follows the mouse inside the modal
// loop. A window bar asks for its frame to be redrawn.
void setTracking(HWND hwnd, int bar, bool tracking, int trackPos) {
    if (bar == SB_CTL) {
        if (ScrollNumbers* n = controlScrollNumbers(hwnd)) {
            n->tracking = tracking;
            n->trackPos = trackPos;
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
        }
        return;
    }
    changeWindowBar(hwnd, bar, [&](ScrollNumbers& n) {
        n.tracking = tracking;
        n.trackPos = trackPos;
    });
    redrawNonClient(hwnd);
}

// The position travels in the high word of wParam, so only its low 16 bits reach the owner.
void sendScroll(HWND notify, bool vertical, WORD code, int pos, HWND control) {
    if (!notify) return;
    SendMessage(notify, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                reinterpret_cast<LPARAM>(control));
}

// Maps a thumb start back to a position, rounding to nearest. Example: 50 free pixels, range 100,
// offset 13 gives (1300 + 25) / 50 = 26. When the thumb fills the track, the result is min.
int thumbPosition(const ScrollLayout& l, const ScrollNumbers& n, int thumbStart) {
    int trackLength = along(l.track, l.vertical) - along(l.thumb, l.vertical);
    int first = l.vertical ? l.track.top : l.track.left;
    int offset = std::clamp(thumbStart - first, 0, std::max(trackLength, 0));
    int range = topPosition(n) - n.min;
    if (trackLength <= 0) return n.min;
    return n.min + static_cast<int>((static_cast<long long>(offset) * range + trackLength / 2) / trackLength);
}

} // namespace

// Runs a modal loop until the button goes up or capture is lost. The layout and numbers read at
// the press are used for the whole drag. Arrow and page presses send their code once, at the
// press.
void trackScrollBar(HWND barWindow, int bar, POINT press, HWND notify, HWND control) {
    bool vertical = isVertical(barWindow, bar);
    RECT rect = scrollBarRect(barWindow, bar);
    ScrollNumbers n = numbersOf(barWindow, bar);
    ScrollLayout l = layoutScrollBar(rect, vertical, n);
    ScrollPart part = scrollPartAt(l, press);
    if (part == ScrollPart::None) return;
    // Indexed by the ScrollPart's integer value, so the table's order must match the enum's.
    static const WORD kCodes[] = {0, SB_LINEUP, SB_PAGEUP, SB_THUMBTRACK, SB_PAGEDOWN, SB_LINEDOWN};
    // The press's distance from the thumb's start is kept, so the thumb does not jump to the
    // cursor.
    int grabbed = vertical ? press.y - l.thumb.top : press.x - l.thumb.left;
    int trackPos = n.pos;
    if (part == ScrollPart::Thumb) {
        setTracking(barWindow, bar, true, trackPos);
    } else {
        sendScroll(notify, vertical, kCodes[static_cast<int>(part)], 0, control);
    }
    // Capture keeps moves and the release reaching the bar window even outside it.
    SetCapture(barWindow);
    MSG msg;
    for (;;) {
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT is posted again so an outer loop still sees it; a GetMessage error just ends
            // tracking.
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        bool mine = msg.hwnd == barWindow;
        // A button-up for any window ends tracking.
        if (msg.message == WM_LBUTTONUP) break;
        if (mine && msg.message == WM_MOUSEMOVE && part == ScrollPart::Thumb) {
            int at = vertical ? GET_Y_LPARAM(msg.lParam) : GET_X_LPARAM(msg.lParam);
            // SB_THUMBTRACK is sent only when the position changes, not on every move.
            int pos = thumbPosition(l, n, at - grabbed);
            if (pos != trackPos) {
                trackPos = pos;
                setTracking(barWindow, bar, true, trackPos);
                sendScroll(notify, vertical, SB_THUMBTRACK, trackPos, control);
            }
            continue;
        }
        // Other mouse input is dropped while tracking.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        // If a dispatched message took capture away, tracking stops.
        if (GetCapture() != barWindow) break;
    }
    if (part == ScrollPart::Thumb) {
        // The final position goes out before tracking is cleared.
        sendScroll(notify, vertical, SB_THUMBPOSITION, trackPos, control);
        setTracking(barWindow, bar, false, trackPos);
    }
    // SB_ENDSCROLL is sent for every tracked press; capture is released only if this window still
    // holds it.
    sendScroll(notify, vertical, SB_ENDSCROLL, 0, control);
    if (GetCapture() == barWindow) ReleaseCapture();
}

} // namespace platform::ui::controls

using namespace platform::ui::controls;

namespace {

bool validBar(HWND hwnd, int bar) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // Each failure sets the last error before returning false.
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

DWORD barStyle(int bar) {
    // Every bar but SB_HORZ maps to the vertical style.
    return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

// A window bar shows while there is something to scroll, unless told to stay as a disabled bar.
void showAsNeeded(HWND hwnd, int bar, const ScrollNumbers& n, UINT mask) {
    // Only range or page changes can show or hide a bar. It is needed while the page is smaller
    // than the range: min 0, max 99, page 100 hides it; page 99 shows it. With no page, any range
    // over one value shows it. SIF_DISABLENOSCROLL leaves an unneeded bar as it is.
    if (!(mask & (SIF_RANGE | SIF_PAGE))) return;
    bool needed = n.page ? static_cast<int>(n.page) <= n.max - n.min : n.max > n.min;
    if (!needed && (mask & SIF_DISABLENOSCROLL)) return;
    bool shown = GetWindowLong(hwnd, GWL_STYLE) & barStyle(bar);
    if (needed != shown) ShowScrollBar(hwnd, bar, needed);
}

} // namespace

// Control bars go through SBM_SETSCROLLINFO. For window bars the new numbers may show or hide the
// bar, and the result is the position after clamping.
int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (!info || !validBar(hwnd, bar)) return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    ScrollNumbers n = changeWindowBar(hwnd, bar, [&](ScrollNumbers& x) { applyScrollInfo(x, *info); });
    showAsNeeded(hwnd, bar, n, info->fMask);
    if (redraw) redrawNonClient(hwnd);
    return n.pos;
}

// A window with no stored bar answers with default numbers and TRUE.
BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!info || !validBar(hwnd, bar)) return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    readScrollInfo(windowScrollNumbers(hwnd, bar), info);
    return TRUE;
}

// Reads the current position first so it can return it; a failed read returns 0 and changes
// nothing.
int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &info)) return 0;
    int old = info.nPos;
    info.nPos = pos;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    // Failure also returns 0, which cannot be told from position 0.
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO info{sizeof info, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    // Returns TRUE once the window and bar are valid, whatever SetScrollInfo returns.
    if (!validBar(hwnd, bar)) return FALSE;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &info)) return FALSE;
    if (minPos) *minPos = info.nMin;
    if (maxPos) *maxPos = info.nMax;
    return TRUE;
}

// SB_CTL shows or hides the control's window. Otherwise only the style bits change.
// SWP_FRAMECHANGED makes the frame be worked out again, so the client area resizes for the bar. An
// unchanged style returns TRUE without this.
BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!IsWindow(hwnd)) return FALSE;
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : barStyle(bar);
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    DWORD wanted = show ? (style | bits) : (style & ~bits);
    if (wanted == style) return TRUE;
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wanted));
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    redrawNonClient(hwnd);
    return TRUE;
}

// Window bars store the arrow flags under the lock. In this file's layout, only ESB_DISABLE_BOTH
// changes anything: it hides the thumb.
BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (!IsWindow(hwnd)) return FALSE;
    if (bar == SB_CTL) return static_cast<BOOL>(SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    auto set = [&](int which) {
        changeWindowBar(hwnd, which, [&](ScrollNumbers& n) { n.disabled = arrows; });
    };
    if (bar == SB_HORZ || bar == SB_BOTH) set(SB_HORZ);
    if (bar == SB_VERT || bar == SB_BOTH) set(SB_VERT);
    redrawNonClient(hwnd);
    return TRUE;
}
