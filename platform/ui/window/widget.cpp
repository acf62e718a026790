// The Qt widget behind a visible window: its picture, and its events turned into messages.
#include "ui/window/widget.h"

#include "base/window_class.h"
#include "ui/window/input.h"

#include "ui/controls/nonclient.h"
#include "ui/qt_app.h"
#include "ui/window/gui_thread.h"
#include "ui/window/window_state.h"

#include <QCloseEvent>
#include <QPainter>

#include <windows.h>

namespace platform::ui {
namespace {

struct WidgetPlan {
    HWND parent = nullptr; // a child's parent window
    bool child = false;
    Qt::WindowFlags flags;
    QRect geometry;
    std::optional<QRegion> shape;
    bool enabled = true;
    QString title;
};

// Menu windows are the toolkit's pop-ups: they take the pointer while open, so a click anywhere
// else, even in another program, closes them.
bool isMenuWindow(const WindowRecord& w) {
    return w.windowClass && w.windowClass->name == "#32768";
}

Qt::WindowFlags topLevelFlags(DWORD style, DWORD exStyle) {
    Qt::WindowFlags flags = (exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
    // Captioned windows get the window manager's frame; the others draw every pixel themselves.
    if ((style & WS_POPUP) || (style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

std::optional<WidgetPlan> planFor(HWND hwnd) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    if (!w || w->parent == HWND_MESSAGE) return std::nullopt;
    WidgetPlan plan;
    plan.child = isChildWindow(*w);
    plan.parent = plan.child ? w->parent : nullptr;
    plan.flags = plan.child ? Qt::Widget : topLevelFlags(w->style, w->exStyle);
    if (!plan.child && isMenuWindow(*w)) plan.flags = Qt::Popup | Qt::FramelessWindowHint;
    plan.geometry = widgetGeometry(*w);
    plan.shape = uiOf(*w)->shape;
    plan.enabled = !(w->style & WS_DISABLED);
    plan.title = toolkitText(w->text.c_str());
    fitBacking(*w);
    return plan;
}

} // namespace

WindowWidget::WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), hwnd_(hwnd) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void WindowWidget::paintEvent(QPaintEvent*) {
    QImage image;
    QMargins frame;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd_);
        if (w && w->ui) {
            image = uiOf(*w)->backing.copy();
            frame = frameOf(*w);
        }
    }
    QPainter painter(this);
    if (!frame.isNull()) {
        // The non-client area (the thin border) in the window-frame colour.
        painter.fillRect(rect(), QColor(0, 0, 0));
    }
    painter.drawImage(frame.left(), frame.top(), image);
    controls::paintNonClient(hwnd_, painter, QPoint(frame.left(), frame.top()));
}

void WindowWidget::mousePressEvent(QMouseEvent* e) {
    postMouse(hwnd_, MouseAction::Press, *e);
}
void WindowWidget::mouseReleaseEvent(QMouseEvent* e) {
    postMouse(hwnd_, MouseAction::Release, *e);
}
void WindowWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    postMouse(hwnd_, MouseAction::DoubleClick, *e);
}
void WindowWidget::mouseMoveEvent(QMouseEvent* e) {
    postMouse(hwnd_, MouseAction::Move, *e);
}
void WindowWidget::wheelEvent(QWheelEvent* e) {
    postWheel(hwnd_, *e);
}
void WindowWidget::keyPressEvent(QKeyEvent* e) {
    postKey(hwnd_, true, *e);
}
void WindowWidget::keyReleaseEvent(QKeyEvent* e) {
    postKey(hwnd_, false, *e);
}

void WindowWidget::closeEvent(QCloseEvent* e) {
    // The window decides: the close box asks through WM_SYSCOMMAND like on Windows.
    e->ignore();
    PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The window manager may move or resize a framed window on its own; the record follows.
void WindowWidget::moveEvent(QMoveEvent*) {
    if (!isWindow()) return;
    noteGeometryFromToolkit(hwnd_, geometry());
}

void WindowWidget::resizeEvent(QResizeEvent*) {
    if (!isWindow()) return;
    noteGeometryFromToolkit(hwnd_, geometry());
}

QWidget* widgetOf(HWND hwnd) {
    auto lock = lockKernel();
    WindowUi* ui = uiOf(hwnd);
    return ui ? ui->widget : nullptr;
}

QWidget* ensureWidget(HWND hwnd) {
    if (!claimGuiThread()) return nullptr;
    if (QWidget* existing = widgetOf(hwnd)) return existing;
    auto plan = planFor(hwnd);
    if (!plan) return nullptr;
    QWidget* parent = nullptr;
    if (plan->child) {
        parent = ensureWidget(plan->parent);
        if (!parent) return nullptr;
    }
    auto* widget = new WindowWidget(hwnd, parent, plan->flags);
    widget->setGeometry(plan->geometry);
    if (plan->shape && toolkitManagesWindows()) widget->setMask(*plan->shape);
    widget->setEnabled(plan->enabled);
    if (!plan->child) widget->setWindowTitle(plan->title);
    auto lock = lockKernel();
    WindowUi* ui = uiOf(hwnd);
    if (!ui) {
        delete widget;
        return nullptr;
    }
    ui->widget = widget;
    return widget;
}

} // namespace platform::ui
