// Test hooks for windows: pictures of a window, and input delivered the way the toolkit does.
#include "ui/controls/nonclient.h"
#include "ui/window/input.h"
#include "ui/qt_app.h"
#include "ui/window/session_end.h"
#include "ui/window/window_state.h"
#include "ui/window/widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>

#include <vektest.h>

namespace platform::ui {
namespace {

// Draws a window's backing image and, over it, its visible children bottom first. Lock held.
void compose(QPainter& painter, HWND hwnd, QPoint at) {
    // A handle that no longer resolves, or a window without ui state, draws nothing and leaves the
    // clip untouched.
    auto w = findWindow(hwnd);
    if (!w || !w->ui) return;
    WindowUi* ui = uiOf(*w);
    // The save and restore pair keeps this window's region clip from reaching siblings the caller
    // draws next.
    painter.save();
    // A window region hides what lies outside it, children included. Regions are measured from
    // the window's outer corner, `at` is its client corner.
    if (ui->shape) {
        // Example: with a frame of left 4 and top 23 and a client corner at (10, 10), the region
        // is shifted by (6, -13), which puts its origin on the outer corner.
        QMargins frame = frameOf(*w);
        painter.setClipRegion(ui->shape->translated(at - QPoint(frame.left(), frame.top())), Qt::IntersectClip);
    }
    painter.drawImage(at, ui->backing);
    // Walking the list from its end paints its last entry first, so entries nearer the front end
    // up on top.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        auto c = findWindow(*it);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        // A child's client corner is its parent's client corner plus the child's clientPosition.
        compose(painter, *it, at + clientPosition(*c));
    }
    painter.restore();
}

// The client origin in screen coordinates, obtained through ClientToScreen.
QPoint clientCorner(HWND hwnd) {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    return QPoint(p.x, p.y);
}

// The frames the layer draws around visible children (edges, scroll bars), over the composed
// picture of `top`. Without the kernel lock: drawing them asks the windows for their state.
void composeFrames(QPainter& painter, HWND top, HWND parent) {
    // The siblings are gathered in GW_HWNDNEXT order first, so they can be walked backwards in the
    // same stacking order that compose uses.
    std::vector<HWND> children;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(GetWindowLong(*it, GWL_STYLE) & WS_VISIBLE)) continue;
        // Offsets are relative to `top`'s client corner. For example, `top` at (100, 50) and a
        // child at (120, 80) paint the child's frame at (20, 30).
        controls::paintNonClient(*it, painter, clientCorner(*it) - clientCorner(top));
        composeFrames(painter, top, *it);
    }
}

struct MouseKind {
    UINT message;
    QEvent::Type type;
    Qt::MouseButton button;
};

// Any message missing from this table, such as the wheel or the X buttons, makes
// VekTestInjectMouse return FALSE.
const MouseKind kMouseKinds[] = {
    {WM_MOUSEMOVE, QEvent::MouseMove, Qt::NoButton},
    {WM_LBUTTONDOWN, QEvent::MouseButtonPress, Qt::LeftButton},
    {WM_LBUTTONUP, QEvent::MouseButtonRelease, Qt::LeftButton},
    {WM_LBUTTONDBLCLK, QEvent::MouseButtonDblClick, Qt::LeftButton},
    {WM_RBUTTONDOWN, QEvent::MouseButtonPress, Qt::RightButton},
    {WM_RBUTTONUP, QEvent::MouseButtonRelease, Qt::RightButton},
    {WM_MBUTTONDOWN, QEvent::MouseButtonPress, Qt::MiddleButton},
    {WM_MBUTTONUP, QEvent::MouseButtonRelease, Qt::MiddleButton},
    {WM_RBUTTONDBLCLK, QEvent::MouseButtonDblClick, Qt::RightButton},
    {WM_MBUTTONDBLCLK, QEvent::MouseButtonDblClick, Qt::MiddleButton},
};

// Reverse lookup through virtualKeyOf: tries Qt keys 0x20 to 0x5A, then Key_Escape to Key_F24. The
// first key that maps to `vk` wins, and 0 means none does.
int qtKeyOf(int vk) {
    for (int key = 0x20; key <= 0x5A; ++key) {
        if (virtualKeyOf(key) == vk) return key;
    }
    for (int key = Qt::Key_Escape; key <= Qt::Key_F24; ++key) {
        if (virtualKeyOf(key) == vk) return key;
    }
    return 0;
}

} // namespace
} // namespace platform::ui

using namespace platform;
using namespace platform::ui;

BOOL VekTestSaveWindowImage(HWND hwnd, LPCSTR path) {
    if (!path) return FALSE;
    QImage picture;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return FALSE;
        fitBacking(*w);
        // At least 1 by 1, so a window with an empty client area still gets an image that can be
        // saved.
        picture = QImage(std::max<int>(1, w->clientRect.right),
                         std::max<int>(1, w->clientRect.bottom), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        // This painter ends when the block closes, before the second painter opens; Qt lets only
        // one painter work on a paint device at a time.
        QPainter painter(&picture);
        // A shaped window shows only what its region holds; the rest of the picture stays clear.
        compose(painter, hwnd, QPoint(0, 0));
    }
    // Frames are drawn after the kernel lock is released, because composeFrames goes through the
    // window API.
    QPainter painter(&picture);
    composeFrames(painter, hwnd, hwnd);
    // Ending the painter before saving means the image holds every frame drawn.
    painter.end();
    return picture.save(QString::fromLocal8Bit(path), "PNG");
}

BOOL VekTestShownPixel(HWND hwnd, int x, int y, COLORREF* color) {
    QWidget* widget = widgetOf(hwnd);
    if (!widget || !color) return FALSE;
    QWidget* top = widget->window();
    QScreen* screen = top->screen();
    if (!screen) return FALSE;
    // Maps the client point into top-level coordinates, because grabWindow reads relative to the
    // top-level window.
    QPoint at = widget->mapTo(top, QPoint(x, y));
    QImage shown = screen->grabWindow(top->winId(), at.x(), at.y(), 1, 1).toImage();
    if (shown.isNull()) return FALSE;
    QRgb pixel = shown.pixel(0, 0);
    *color = RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
    return TRUE;
}

BOOL VekTestInjectMouse(HWND hwnd, UINT message, int x, int y) {
    QWidget* widget = widgetOf(hwnd);
    if (!widget) return FALSE;
    for (const MouseKind& kind : kMouseKinds) {
        if (kind.message != message) continue;
        QPointF local(x, y);
        QPointF global;
        {
            auto lock = lockKernel();
            // The global position comes from clientOrigin, which is read under the kernel lock.
            global = local + clientOrigin(hwnd);
        }
        Qt::MouseButtons held =
            kind.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(kind.button);
        Qt::KeyboardModifiers modifiers;
        // A negative GetAsyncKeyState value means the key is down. Alt is not added for mouse
        // input.
        if (GetAsyncKeyState(VK_SHIFT) < 0) modifiers |= Qt::ShiftModifier;
        if (GetAsyncKeyState(VK_CONTROL) < 0) modifiers |= Qt::ControlModifier;
        QMouseEvent event(kind.type, local, local, global, kind.button, held, modifiers);
        QApplication::sendEvent(widget, &event);
        return TRUE;
    }
    return FALSE;
}

BOOL VekTestInjectKey(HWND hwnd, int vk, BOOL down, LPCSTR text) {
    QWidget* widget = widgetOf(hwnd);
    // Keypad keys reuse Qt's digit and period keys and add KeypadModifier. For example, VK_NUMPAD7
    // becomes Key_0 + 7, which is Key_7.
    bool keypad = (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL;
    int key = vk == VK_DECIMAL ? Qt::Key_Period
              : keypad         ? Qt::Key_0 + (vk - VK_NUMPAD0)
                               : qtKeyOf(vk);
    // An unknown virtual key (key 0) fails the same way a window without a widget does.
    if (!widget || key == 0) return FALSE;
    Qt::KeyboardModifiers modifiers;
    if (keypad) modifiers |= Qt::KeypadModifier;
    if (GetAsyncKeyState(VK_SHIFT) < 0) modifiers |= Qt::ShiftModifier;
    if (GetAsyncKeyState(VK_CONTROL) < 0) modifiers |= Qt::ControlModifier;
    if (GetAsyncKeyState(VK_MENU) < 0) modifiers |= Qt::AltModifier;
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers,
                    toolkitText(text ? text : ""));
    QApplication::sendEvent(widget, &event);
    return TRUE;
}

BOOL VekTestEndSession(BOOL cancelable) {
    return endSession(cancelable != FALSE) ? TRUE : FALSE;
}

BOOL VekTestInjectWheel(HWND hwnd, int x, int y, int delta) {
    QWidget* widget = widgetOf(hwnd);
    if (!widget) return FALSE;
    QPointF local(x, y);
    QPointF global;
    {
        auto lock = lockKernel();
        global = local + clientOrigin(hwnd);
    }
    Qt::KeyboardModifiers modifiers;
    if (GetAsyncKeyState(VK_SHIFT) < 0) modifiers |= Qt::ShiftModifier;
    if (GetAsyncKeyState(VK_CONTROL) < 0) modifiers |= Qt::ControlModifier;
    // `delta` becomes the vertical angle delta with no pixel delta. For example, one notch away
    // from the user is 120.
    QWheelEvent event(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return TRUE;
}
