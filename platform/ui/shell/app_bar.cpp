// Desktop toolbars ("app bars"): windows that reserve a band along a screen edge. A registered
// bar is a dock window; once it has a position, struts tell the window manager to keep its band
// free, and the work area (SPI_GETWORKAREA) leaves it out, whether a window manager runs or not.
#include "ui/shell/desktop.h"
#include "ui/shell/x11_desktop.h"

#include "ui/window/gui_thread.h"
#include "ui/window/metrics.h"
#include "ui/window/widget.h"

#include <shellapi.h>
#include <windows.h>

#include <QWidget>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::shell {
namespace {

struct Bar {
    HWND hwnd = nullptr;
    UINT callback = 0;
    bool placed = false; // has a rectangle reserved (ABM_SETPOS)
    UINT edge = ABE_LEFT;
    RECT rect{};
};

std::mutex gMutex;
std::vector<Bar> gBars;

// How long the window manager may take to move its work area after a strut changes.
constexpr int kWindowManagerMs = 1000;

// Lock held. Windows destroyed without ABM_REMOVE give their band back.
void forgetDeadBars() {
    gBars.erase(
        std::remove_if(gBars.begin(), gBars.end(), [](const Bar& b) { return !IsWindow(b.hwnd); }),
        gBars.end());
}

// Lock held.
Bar* findBar(HWND hwnd) {
    for (Bar& b : gBars)
        if (b.hwnd == hwnd) return &b;
    return nullptr;
}

RECT winRect(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect qtRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Takes a bar's band out of `area`.
void reserve(RECT& area, UINT edge, const RECT& band) {
    switch (edge) {
    case ABE_LEFT:
        area.left = std::max(area.left, band.right);
        break;
    case ABE_RIGHT:
        area.right = std::min(area.right, band.left);
        break;
    case ABE_TOP:
        area.top = std::max(area.top, band.bottom);
        break;
    default:
        area.bottom = std::min(area.bottom, band.top);
        break;
    }
}

// The work area as if `self` had reserved nothing: where it may place itself.
RECT roomFor(HWND self) {
    RECT area = winRect(ui::workArea());
    std::lock_guard<std::mutex> lock(gMutex);
    Bar* bar = findBar(self);
    if (!bar || !bar->placed) return area;
    switch (bar->edge) {
    case ABE_LEFT:
        area.left = std::min(area.left, bar->rect.left);
        break;
    case ABE_RIGHT:
        area.right = std::max(area.right, bar->rect.right);
        break;
    case ABE_TOP:
        area.top = std::min(area.top, bar->rect.top);
        break;
    default:
        area.bottom = std::max(area.bottom, bar->rect.bottom);
        break;
    }
    return area;
}

// Keeps the bar's size across its edge and moves it flush against the free room on that edge.
void queryPos(APPBARDATA& data) {
    RECT room = roomFor(data.hWnd);
    RECT& rc = data.rc;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    bool vertical = data.uEdge == ABE_LEFT || data.uEdge == ABE_RIGHT;
    if (vertical) {
        rc.top = std::max(rc.top, room.top);
        rc.bottom = std::min(rc.bottom, room.bottom);
    } else {
        rc.left = std::max(rc.left, room.left);
        rc.right = std::min(rc.right, room.right);
    }
    switch (data.uEdge) {
    case ABE_LEFT:
        rc.left = room.left, rc.right = room.left + w;
        break;
    case ABE_RIGHT:
        rc.right = room.right, rc.left = room.right - w;
        break;
    case ABE_TOP:
        rc.top = room.top, rc.bottom = room.top + h;
        break;
    default:
        rc.bottom = room.bottom, rc.top = room.bottom - h;
        break;
    }
}

void notifyOthers(HWND changed, WPARAM code) {
    std::vector<Bar> bars;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        bars = gBars;
    }
    for (const Bar& b : bars)
        if (b.hwnd != changed && b.callback) PostMessage(b.hwnd, b.callback, code, 0);
}

// The X window of a top-level window; 0 off X11 or off the GUI thread.
uint32_t x11Window(HWND hwnd) {
    if (!x11Desktop() || !ui::onGuiThread()) return 0;
    QWidget* widget = ui::ensureWidget(hwnd);
    return widget ? static_cast<uint32_t>(widget->winId()) : 0;
}

// A window manager reads a window's type when it maps it: a shown window is mapped again, each
// step once the window manager has taken in the one before (a map it has not yet handled would
// otherwise meet the unmap after it, and the window could end up not managed at all).
void markDock(HWND hwnd, bool dock) {
    uint32_t xid = x11Window(hwnd);
    if (!xid) return;
    QWidget* widget = ui::widgetOf(hwnd);
    bool shown = widget->isVisible();
    if (shown) {
        x11FlushToolkit();
        x11WaitManaged(xid, true, kWindowManagerMs);
        widget->hide();
        x11FlushToolkit();
        x11WaitManaged(xid, false, kWindowManagerMs);
    }
    x11SetDockType(xid, dock);
    if (shown) {
        widget->show();
        x11FlushToolkit();
        x11WaitManaged(xid, true, kWindowManagerMs);
    }
}

// Tells the window manager about the band (or its end) and waits until its work area shows it.
void publishStruts(HWND hwnd, std::optional<RECT> band, UINT edge) {
    uint32_t xid = x11Window(hwnd);
    if (!xid) return;
    std::optional<QRect> before = x11WorkArea();
    x11SetStruts(xid, band ? std::optional<QRect>(qtRect(*band)) : std::nullopt,
                 static_cast<int>(edge), ui::screenSize());
    // A window manager reads the struts of a hidden window only when it maps it.
    QWidget* widget = ui::widgetOf(hwnd);
    if (!before || !widget || !widget->isVisible()) return;
    RECT was = band ? *band : RECT{};
    x11WaitWorkArea(
        [&](const QRect& area) {
            if (!band) return area != *before;
            RECT a = winRect(area);
            switch (edge) {
            case ABE_LEFT:
                return a.left >= was.right;
            case ABE_RIGHT:
                return a.right <= was.left;
            case ABE_TOP:
                return a.top >= was.bottom;
            default:
                return a.bottom <= was.top;
            }
        },
        kWindowManagerMs);
}

UINT_PTR newBar(const APPBARDATA& data) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        forgetDeadBars();
        if (findBar(data.hWnd)) return FALSE;
        gBars.push_back(Bar{data.hWnd, data.uCallbackMessage, false, ABE_LEFT, {}});
    }
    markDock(data.hWnd, true);
    return TRUE;
}

UINT_PTR removeBar(const APPBARDATA& data) {
    bool placed;
    UINT edge;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        Bar* bar = findBar(data.hWnd);
        if (!bar) return FALSE;
        placed = bar->placed;
        edge = bar->edge;
        gBars.erase(gBars.begin() + (bar - gBars.data()));
    }
    if (IsWindow(data.hWnd)) {
        if (placed) publishStruts(data.hWnd, std::nullopt, edge);
        markDock(data.hWnd, false);
    }
    if (placed) notifyOthers(data.hWnd, ABN_POSCHANGED);
    return TRUE;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

UINT_PTR setPos(APPBARDATA& data) {
    queryPos(data);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        Bar* bar = findBar(data.hWnd);
        if (!bar) return FALSE;
        // Bars answer a move of another by placing themselves again: only a real change is
        // news, or two bars would keep telling each other forever.
        if (bar->placed && bar->edge == data.uEdge && sameRect(bar->rect, data.rc)) return TRUE;
        bar->placed = true;
        bar->edge = data.uEdge;
        bar->rect = data.rc;
    }
    publishStruts(data.hWnd, data.rc, data.uEdge);
    notifyOthers(data.hWnd, ABN_POSCHANGED);
    return TRUE;
}

// Bands that other programs (panels, task bars) keep: the screen less the work area as it would
// be without our bars. The widest one stands for the task bar.
UINT_PTR taskBarPos(APPBARDATA& data) {
    RECT area = winRect(ui::workArea());
    {
        std::lock_guard<std::mutex> lock(gMutex);
        for (const Bar& b : gBars) {
            if (!b.placed) continue;
            switch (b.edge) {
            case ABE_LEFT:
                area.left = std::min(area.left, b.rect.left);
                break;
            case ABE_RIGHT:
                area.right = std::max(area.right, b.rect.right);
                break;
            case ABE_TOP:
                area.top = std::min(area.top, b.rect.top);
                break;
            default:
                area.bottom = std::max(area.bottom, b.rect.bottom);
                break;
            }
        }
    }
    QSize screen = ui::screenSize();
    struct Band {
        UINT edge;
        int size;
        RECT rect;
    };
    const Band bands[] = {
        {ABE_LEFT, area.left, {0, 0, area.left, screen.height()}},
        {ABE_TOP, area.top, {0, 0, screen.width(), area.top}},
        {ABE_RIGHT, screen.width() - area.right, {area.right, 0, screen.width(), screen.height()}},
        {ABE_BOTTOM,
         screen.height() - area.bottom,
         {0, area.bottom, screen.width(), screen.height()}},
    };
    const Band* widest = nullptr;
    for (const Band& b : bands)
        if (b.size > 0 && (!widest || b.size > widest->size)) widest = &b;
    if (!widest) return FALSE;
    data.uEdge = widest->edge;
    data.rc = widest->rect;
    return TRUE;
}

bool validEdge(UINT edge) {
    return edge <= ABE_BOTTOM;
}

bool registered(HWND hwnd) {
    std::lock_guard<std::mutex> lock(gMutex);
    return findBar(hwnd) != nullptr;
}

} // namespace

QRect desktopWorkArea(const QRect& available) {
    // The window manager's area already leaves out the bands it has seen; ours are taken out
    // again so that a bar counts from its ABM_SETPOS on, even while the manager has yet to map it.
    std::optional<QRect> managed = x11WorkArea();
    RECT area = winRect(managed ? *managed : available);
    std::lock_guard<std::mutex> lock(gMutex);
    forgetDeadBars();
    for (const Bar& b : gBars)
        if (b.placed) reserve(area, b.edge, b.rect);
    return qtRect(area);
}

} // namespace platform::shell

using namespace platform::shell;

UINT_PTR WINAPI SHAppBarMessage(DWORD message, PAPPBARDATA data) {
    if (!data || data->cbSize < sizeof(APPBARDATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (message) {
    case ABM_GETSTATE:
        return ABS_ALWAYSONTOP;
    case ABM_GETTASKBARPOS:
        return taskBarPos(*data);
    default:
        break;
    }
    if (!IsWindow(data->hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    switch (message) {
    case ABM_NEW:
        return newBar(*data);
    case ABM_REMOVE:
        return removeBar(*data);
    case ABM_QUERYPOS:
        if (!validEdge(data->uEdge) || !registered(data->hWnd)) return FALSE;
        queryPos(*data);
        return TRUE;
    case ABM_SETPOS:
        if (!validEdge(data->uEdge)) return FALSE;
        return setPos(*data);
    case ABM_ACTIVATE:
        if (!registered(data->hWnd)) return FALSE;
        SetWindowPos(data->hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}
