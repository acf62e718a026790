// The UI state of each window and of the session: widget, backing image, focus and capture.
#include "ui/window/window_state.h"

#include <QPainter>

#include <algorithm>

namespace platform::ui {

Session& session() {
    static Session s;
    return s;
}

WindowUi* uiOf(WindowRecord& w) {
    if (!w.ui) w.ui = std::make_shared<WindowUi>();
    return static_cast<WindowUi*>(w.ui.get());
}

WindowUi* uiOf(HWND hwnd) {
    auto w = findWindow(hwnd);
    return w ? uiOf(*w) : nullptr;
}

bool isChildWindow(const WindowRecord& w) {
    return (w.style & WS_CHILD) && w.parent && w.parent != HWND_MESSAGE;
}

bool reallyVisible(HWND hwnd) {
    for (auto w = findWindow(hwnd); w; w = findWindow(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!isChildWindow(*w)) return true;
    }
    return false;
}

int borderOf(const WindowRecord& w) {
    if (!(w.style & WS_BORDER) || w.parent == HWND_MESSAGE) return 0;
    bool framed =
        !isChildWindow(w) && (w.style & WS_CAPTION) == WS_CAPTION && !(w.style & WS_POPUP);
    return framed ? 0 : 1;
}

QMargins frameOf(WindowRecord& w) {
    WindowUi* ui = uiOf(w);
    if (!ui->frame) {
        // First asked before the window changed size: what creation's WM_NCCALCSIZE left.
        int width = w.windowRect.right - w.windowRect.left;
        int height = w.windowRect.bottom - w.windowRect.top;
        ui->frame = QMargins(w.clientOffset.x, w.clientOffset.y,
                             std::max(0, width - w.clientOffset.x - w.clientRect.right),
                             std::max(0, height - w.clientOffset.y - w.clientRect.bottom));
    }
    return *ui->frame;
}

RECT clientFor(WindowRecord& w, int width, int height) {
    QMargins frame = frameOf(w);
    return RECT{0, 0, std::max(0, width - frame.left() - frame.right()),
                std::max(0, height - frame.top() - frame.bottom())};
}

QPoint clientPosition(WindowRecord& w) {
    QMargins frame = frameOf(w);
    return QPoint(w.windowRect.left + frame.left(), w.windowRect.top + frame.top());
}

QPoint clientOrigin(HWND hwnd) {
    QPoint origin;
    for (auto w = findWindow(hwnd); w; w = findWindow(w->parent)) {
        origin += clientPosition(*w);
        if (!isChildWindow(*w)) break;
    }
    return origin;
}

QRect widgetGeometry(const WindowRecord& w) {
    const RECT& r = w.windowRect;
    QRect geometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // A child widget sits in its parent's widget, whose origin is the parent's window corner.
    if (isChildWindow(w)) {
        if (auto parent = findWindow(w.parent)) {
            QMargins frame = frameOf(*parent);
            geometry.translate(frame.left(), frame.top());
        }
    }
    return geometry;
}

// No screen shows more than this of a window; a larger client area (a broken theme's size) keeps
// pixels only for this much of it.
constexpr int kMaxBackingSide = 4096;

void fitBacking(WindowRecord& w) {
    WindowUi* ui = uiOf(w);
    int width =
        std::clamp(static_cast<int>(w.clientRect.right - w.clientRect.left), 0, kMaxBackingSide);
    int height =
        std::clamp(static_cast<int>(w.clientRect.bottom - w.clientRect.top), 0, kMaxBackingSide);
    if (!ui->backing.isNull() &&
        ui->backing.size() == QSize(std::max(width, 1), std::max(height, 1)))
        return;
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    if (image.isNull()) width = height = 0; // out of memory: draw nowhere rather than anywhere
    image.fill(Qt::white);
    if (!ui->backing.isNull() && !image.isNull()) {
        QPainter painter(&image);
        painter.drawImage(0, 0, ui->backing);
    }
    ui->backing = std::move(image);
    gdi::Layout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerPixel = 32;
    layout.topDown = true;
    layout.stride = static_cast<int>(ui->backing.bytesPerLine());
    ui->surface.attach(layout, ui->backing.bits());
    ui->surface.setOpaqueAlpha(true);
}

HWND topLevelOf(HWND hwnd) {
    for (auto w = findWindow(hwnd); w; w = findWindow(w->parent)) {
        if (!isChildWindow(*w)) return w->handle;
    }
    return nullptr;
}

} // namespace platform::ui
