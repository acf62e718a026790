#include "ui/window_ui.h"

#include <QPainter>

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

QPoint clientOrigin(HWND hwnd) {
    QPoint origin;
    for (auto w = findWindow(hwnd); w; w = findWindow(w->parent)) {
        origin += QPoint(w->windowRect.left, w->windowRect.top);
        if (!isChildWindow(*w)) break;
    }
    return origin;
}

void fitBacking(WindowRecord& w) {
    WindowUi* ui = uiOf(w);
    int width = std::max(0, static_cast<int>(w.clientRect.right - w.clientRect.left));
    int height = std::max(0, static_cast<int>(w.clientRect.bottom - w.clientRect.top));
    if (!ui->backing.isNull() && ui->backing.size() == QSize(width, height)) return;
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!ui->backing.isNull()) {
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
