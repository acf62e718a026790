// The UI half's state of one window (WindowRecord::ui) and of the desktop session: the Qt widget,
// the backing image painting draws on, the update region, and who has focus, activation and
// capture. Everything here is guarded by the kernel lock, except the widget pointer itself, which
// only the GUI thread touches.
#pragma once

#include "base/window_record.h"
#include "ui/gdi/surface.h"

#include <QImage>
#include <QMargins>
#include <QRegion>

#include <memory>
#include <optional>

class QWidget;

namespace platform::ui {

struct WindowUi {
    QWidget* widget = nullptr; // made when the window is first shown
    QImage backing;            // client area pixels, Format_RGB32
    gdi::Surface surface;      // the backing image as GDI sees it
    QRegion update;            // client coordinates
    bool erase = false;        // WM_ERASEBKGND owed with the next BeginPaint
    bool internalPaint = false;
    bool placed = false; // WM_SIZE and WM_MOVE sent at least once
    bool minimized = false;
    bool maximized = false;
    bool restoreMaximized = false; // minimised from maximised: restoring maximises again
    bool hiddenWithOwner = false;  // hidden because its owner was minimised
    RECT normal{};                 // the restored placement while minimised or maximised
    std::optional<QRegion> shape;  // window region, window coordinates
    std::optional<QMargins> frame; // non-client margins around the client area, once known
};

struct Session {
    DWORD guiThread = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    bool appActive = false;
    HCURSOR cursor = nullptr;
};

// Kernel lock held for all of these.
Session& session();
WindowUi* uiOf(WindowRecord& w); // made on first use
WindowUi* uiOf(HWND hwnd);       // null when hwnd is not a window
bool isChildWindow(const WindowRecord& w);
// The window and all its ancestors carry WS_VISIBLE.
bool reallyVisible(HWND hwnd);
// The width of the thin border (WS_BORDER) between a window's edge and its client area, as
// default WM_NCCALCSIZE leaves it; captioned top-level windows have the window manager's frame
// outside their rectangle instead.
int borderOf(const WindowRecord& w);
// The margins between the window rectangle and the client area, as WM_NCCALCSIZE last chose them.
QMargins frameOf(WindowRecord& w);
// The client area's size for a window rectangle of `width` x `height`.
RECT clientFor(WindowRecord& w, int width, int height);
// The window's client origin and rectangle on the screen.
QPoint clientOrigin(HWND hwnd);
// Where the window's widget goes in its parent widget (or on the screen): the window rectangle.
QRect widgetGeometry(const WindowRecord& w);
// The client area's origin in the parent's client coordinates (WM_MOVE's point).
QPoint clientPosition(WindowRecord& w);
// Resizes the backing image (keeping what fits) to the record's client size.
void fitBacking(WindowRecord& w);

// The window's top-level ancestor (itself for a top-level window).
HWND topLevelOf(HWND hwnd);

} // namespace platform::ui
