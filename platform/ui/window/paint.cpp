// Window painting: the update region, WM_ERASEBKGND and WM_PAINT through BeginPaint / EndPaint,
// and window DCs drawing on the window's backing image, which the widget shows.
#include "base/message_queue.h"
#include "ui/gdi/dc.h"
#include "ui/window/paint.h"
#include "ui/window/metrics.h"
#include "ui/gdi/region.h"
#include "ui/shell/screen_overlay.h"
#include "ui/window/gui_thread.h"
#include "ui/window/placement.h"
#include "ui/window/window_state.h"
#include "ui/window/widget.h"

#include <windows.h>

#include <map>
#include <set>

namespace platform::ui {
namespace {

// The screen as a DC: answers GetDeviceCaps and serves as the model for compatible objects.
gdi::Surface* screenSurface() {
    // Created once, at first use, with the screen size of that moment, and never freed. Later
    // screen changes do not resize it.
    static gdi::Surface* surface = [] {
        auto* s = new gdi::Surface;
        QSize size = screenSize();
        gdi::Layout layout;
        layout.width = size.width();
        layout.height = size.height();
        s->allocate(layout);
        return s;
    }();
    return surface;
}

// DCs from GetDC / GetWindowDC not yet released, with their windows. Kernel lock held.
std::map<HDC, HWND>& openDcs() {
    static std::map<HDC, HWND> dcs;
    return dcs;
}

// Qt widgets are touched only on the GUI thread, so from other threads nothing is repainted here.
void refreshWidget(HWND hwnd) {
    QWidget* widget = widgetOf(hwnd);
    if (widget && onGuiThread()) widget->update();
}

bool clipsChildren(HWND hwnd) {
    auto w = findWindow(hwnd);
    return w && (w->style & WS_CLIPCHILDREN);
}

// Kernel lock held. `area` in the window's client coordinates, null for all of it.
void redraw(HWND hwnd, const QRegion* area, UINT flags) {
    auto w = findWindow(hwnd);
    if (!w) return;
    // Invalidation and validation can both be requested; they are applied in that order.
    if (flags & RDW_INVALIDATE) changeUpdate(hwnd, area, false, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE) changeUpdate(hwnd, area, true, false);
    if (flags & RDW_INTERNALPAINT) {
        uiOf(*w)->internalPaint = true;
        // Waiters are woken because a set internalPaint lets generatePaint produce WM_PAINT even
        // with an empty update region.
        wakeWaiters();
    }
    if (flags & RDW_NOINTERNALPAINT) uiOf(*w)->internalPaint = false;
    // Recursion into children happens with RDW_ALLCHILDREN. Without it, children are included
    // unless RDW_NOCHILDREN is set or the window has WS_CLIPCHILDREN.
    bool children =
        (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !clipsChildren(hwnd));
    if (!children) return;
    for (HWND child : w->children) {
        auto c = findWindow(child);
        if (!c) continue;
        if (!area) {
            redraw(child, nullptr, flags);
            continue;
        }
        // The area is shifted into the child's client coordinates. For a child whose client starts
        // at (30,40), the point (50,50) becomes (20,10).
        QPoint at = clientPosition(*c);
        QRegion local = area->translated(-at.x(), -at.y());
        redraw(child, &local, flags);
    }
}

// The paint check and the child list are copied under the lock, and WM_PAINT is sent after it is
// released. Painting goes depth first, parent before children.
void updateNow(HWND hwnd) {
    bool pending;
    std::vector<HWND> children;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return;
        WindowUi* ui = uiOf(*w);
        pending = reallyVisible(hwnd) && (!ui->update.isEmpty() || ui->internalPaint);
        children = w->children;
    }
    if (pending) SendMessage(hwnd, WM_PAINT, 0, 0);
    for (HWND child : children)
        updateNow(child);
}

// A null window means the screen: the DC targets the shared screen surface with no clip. Otherwise
// fitBacking runs under the lock, and the DC draws on the window's backing surface, clipped to
// `visible` when it is given.
HDC windowDc(HWND hwnd, std::optional<QRegion> visible) {
    if (!hwnd) return gdi::newTargetDc(screenSurface(), QPoint(0, 0), std::nullopt);
    gdi::Surface* surface;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        fitBacking(*w);
        surface = &uiOf(*w)->surface;
    }
    return gdi::newTargetDc(surface, QPoint(0, 0), std::move(visible));
}

// An unknown region handle gives an empty region.
QRegion regionArg(HRGN region) {
    gdi::Region* r = gdi::regionFrom(region);
    return r ? r->area : QRegion();
}

} // namespace

// Works on a copy of the open-DC table, so no lock is held while repainting. The set refreshes
// each window that has a live DC once, however many DCs it has.
void flushWindowDcs() {
    std::map<HDC, HWND> open;
    {
        auto lock = lockKernel();
        open = openDcs();
    }
    std::set<HWND> drawn;
    for (const auto& [hdc, hwnd] : open) {
        if (gdi::isDc(hdc)) {
            drawn.insert(hwnd);
            continue;
        }
        // A window DC deleted with DeleteDC instead of released is forgotten.
        auto lock = lockKernel();
        openDcs().erase(hdc);
    }
    for (HWND hwnd : drawn)
        refreshWidget(hwnd);
}

void orphanWindowDcs(HWND hwnd) {
    // One 1x1 surface is shared by every orphaned DC, so drawing through a DC whose window is gone
    // lands on a surface nobody shows.
    static gdi::Surface* scratch = [] {
        auto* surface = new gdi::Surface;
        gdi::Layout layout;
        layout.width = layout.height = 1;
        surface->allocate(layout);
        return surface;
    }();
    std::vector<HDC> orphans;
    {
        auto lock = lockKernel();
        for (auto it = openDcs().begin(); it != openDcs().end();) {
            if (it->second != hwnd) {
                ++it;
                continue;
            }
            orphans.push_back(it->first);
            // erase returns the next iterator, which keeps the loop valid while entries are
            // removed.
            it = openDcs().erase(it);
        }
    }
    for (HDC hdc : orphans) {
        if (gdi::DeviceContext* dc = gdi::dcFrom(hdc)) {
            dc->target = scratch;
            dc->origin = QPoint(0, 0);
            dc->visible.reset();
        }
    }
}

// WM_PAINT for a visible window of `threadId` that has something to paint. Kernel lock held.
bool generatePaint(DWORD threadId, HWND filter, UINT first, UINT last, MSG* msg) {
    // Returns false at once when WM_PAINT is outside the caller's message range.
    if (!matchesRange(WM_PAINT, first, last)) return false;
    // The first match in allWindows order wins. Windows being destroyed, or without UI state, are
    // skipped.
    for (const WindowPtr& w : allWindows()) {
        if (w->threadId != threadId || w->destroying || !w->ui) continue;
        WindowUi* ui = uiOf(*w);
        if (ui->update.isEmpty() && !ui->internalPaint) continue;
        if (!matchesWindowFilter(filter, w->handle) || !reallyVisible(w->handle)) continue;
        *msg = MSG{};
        msg->hwnd = w->handle;
        msg->message = WM_PAINT;
        msg->time = GetTickCount();
        return true;
    }
    return false;
}

} // namespace platform::ui

using namespace platform;
using namespace platform::ui;

// A null window redraws every top-level window through the full call with the same flags. The list
// of top-level windows is copied under the lock first.
BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    if (!hwnd) {
        std::vector<HWND> tops;
        {
            auto lock = lockKernel();
            tops = topLevelWindows();
        }
        for (HWND top : tops)
            RedrawWindow(top, rect, region, flags);
        return TRUE;
    }
    {
        auto lock = lockKernel();
        if (!findWindow(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        std::optional<QRegion> area;
        // A region wins over a rectangle when both are given. With neither, the whole window is
        // used.
        if (region)
            area = regionArg(region);
        else if (rect)
            area = QRegion(gdi::qrect(*rect));
        redraw(hwnd, area ? &*area : nullptr, flags);
    }
    // Immediate painting runs only after the lock has been released.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) updateNow(hwnd);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    // A null region invalidates the whole window.
    if (!region) return InvalidateRect(hwnd, nullptr, erase);
    return RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    // RDW_NOCHILDREN keeps validation on this window alone.
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI ValidateRgn(HWND hwnd, HRGN region) {
    return RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

// The erase argument is ignored. An empty update region returns FALSE and a zeroed rectangle.
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    auto lock = lockKernel();
    WindowUi* ui = uiOf(hwnd);
    if (!ui) return FALSE;
    QRect box = ui->update.boundingRect();
    if (rect) *rect = box.isEmpty() ? RECT{0, 0, 0, 0} : gdi::winrect(box);
    return !box.isEmpty();
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    updateNow(hwnd);
    return TRUE;
}

// The update region, the erase flag and internalPaint are taken and cleared under one lock, so a
// later WM_PAINT follows only a new invalidation. The DC is clipped to the region taken.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    QRegion area;
    bool erase;
    {
        auto lock = lockKernel();
        WindowUi* ui = uiOf(hwnd);
        if (!ui) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        area = ui->update;
        erase = ui->erase;
        ui->update = QRegion();
        ui->erase = false;
        ui->internalPaint = false;
    }
    *paint = PAINTSTRUCT{};
    paint->hdc = windowDc(hwnd, area);
    QRect box = area.boundingRect();
    paint->rcPaint = box.isEmpty() ? RECT{0, 0, 0, 0} : gdi::winrect(box);
    // The background needs erasing only when an invalidation asked for it and WM_ERASEBKGND
    // left it undone.
    paint->fErase = erase ? TRUE : FALSE;
    if (erase && paint->hdc) {
        paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0)
                            ? FALSE
                            : TRUE;
    }
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    // Deletes the DC that BeginPaint made, then repaints the widget from the backing image.
    if (paint && paint->hdc) DeleteDC(paint->hdc);
    refreshWidget(hwnd);
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
    HDC hdc = windowDc(hwnd, std::nullopt);
    if (hdc && hwnd) {
        auto lock = lockKernel();
        // Only window DCs are tracked; GetDC(nullptr) returns a screen DC that never enters
        // openDcs.
        openDcs()[hdc] = hwnd;
    }
    return hdc;
}

HDC WINAPI GetWindowDC(HWND hwnd) {
    return GetDC(hwnd);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    {
        auto lock = lockKernel();
        // The DC leaves the table before DeleteDC runs, even when deletion then fails.
        openDcs().erase(hdc);
    }
    if (!hdc || !DeleteDC(hdc)) return 0;
    if (hwnd)
        refreshWidget(hwnd);
    else
        shell::showScreenDrawing(*screenSurface());
    return 1;
}

int WINAPI SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    std::optional<QRegion> shape;
    if (region) {
        gdi::Region* r = gdi::regionFrom(region);
        if (!r) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        shape = r->area;
    }
    QWidget* widget;
    {
        auto lock = lockKernel();
        WindowUi* ui = uiOf(hwnd);
        if (!ui) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        ui->shape = shape;
        widget = ui->widget;
    }
    if (region) DeleteObject(region); // the window owns it now
    // The mask changes only on the GUI thread and only when toolkitManagesWindows is true. The
    // stored shape is updated in every case.
    if (widget && onGuiThread() && toolkitManagesWindows()) {
        if (shape)
            widget->setMask(*shape);
        else
            widget->clearMask();
    }
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

int WINAPI GetWindowRgn(HWND hwnd, HRGN region) {
    gdi::Region* out = gdi::regionFrom(region);
    auto lock = lockKernel();
    WindowUi* ui = uiOf(hwnd);
    // Returns ERROR when there is no window, no output region, or no shape. Otherwise it copies
    // the shape into the caller's region and returns its complexity.
    if (!ui || !out || !ui->shape) return ERROR;
    out->area = *ui->shape;
    return gdi::complexity(out->area);
}
