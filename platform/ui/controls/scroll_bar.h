// Scroll bars: the numbers behind one (range, page, position), how it is laid out and drawn, and
// the mouse tracking that turns presses into WM_HSCROLL / WM_VSCROLL. The SCROLLBAR class and the
// window scroll bars of WS_HSCROLL / WS_VSCROLL share all of it.
#pragma once

#include <windows.h>

namespace platform::ui::controls {

struct ScrollNumbers {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;
    UINT disabled = ESB_ENABLE_BOTH;
};

// Applies the parts of `info` that its mask names, keeping page and position in range.
void applyScrollInfo(ScrollNumbers& n, const SCROLLINFO& info);
void readScrollInfo(const ScrollNumbers& n, SCROLLINFO* info);

// The parts of a bar laid out in `rect`.
enum class ScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };
struct ScrollLayout {
    RECT lineUp, lineDown, thumb, track;
    bool vertical;
    bool hasThumb;
};
ScrollLayout layoutScrollBar(const RECT& rect, bool vertical, const ScrollNumbers& n);
ScrollPart scrollPartAt(const ScrollLayout& layout, POINT point);

// Draws a bar into `rect` of `dc`.
void drawScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollNumbers& n, bool enabled);

// Window scroll bars (SB_HORZ / SB_VERT) of any window: a copy of the numbers, the defaults when
// the window never set them.
ScrollNumbers windowScrollNumbers(HWND hwnd, int bar);
void forgetWindowScrollBars(HWND hwnd);

// The numbers of a SCROLLBAR control, null for any other window. Only its own thread may use them.
ScrollNumbers* controlScrollNumbers(HWND hwnd);

// Runs the mouse loop of a press at `press` (client coordinates of `barWindow`) on one of its
// bars until the button goes up: `barWindow` holds the capture, `notify` hears the scroll
// messages with lParam `control` (null for window bars).
void trackScrollBar(HWND barWindow, int bar, POINT press, HWND notify, HWND control);

} // namespace platform::ui::controls
