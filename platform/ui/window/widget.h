// The Qt widget behind a visible window: it shows the window's backing image and turns Qt's input
// and window-manager events into the window's messages. Handlers only post messages and update
// state, because they run inside any wait of the GUI thread.
#pragma once

#include <windef.h>

#include <QWidget>

namespace platform::ui {

class WindowWidget : public QWidget {
public:
    WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
    HWND hwnd() const { return hwnd_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    HWND hwnd_;
};

// The widget of a window, made (with its parents' widgets) on the GUI thread; null elsewhere.
// Call without the kernel lock.
QWidget* ensureWidget(HWND hwnd);
QWidget* widgetOf(HWND hwnd);

} // namespace platform::ui
