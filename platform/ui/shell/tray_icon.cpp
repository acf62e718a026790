// Notification-area icons on the toolkit's tray icon (StatusNotifierItem where the desktop has a
// watcher, the X11 tray otherwise). Mouse input over an icon reaches its window as the icon's
// callback message, wParam the icon's id and lParam the mouse message, as Windows sends it.
#include "ui/gdi/icon.h"
#include "ui/qt_app.h"
#include "ui/window/gui_thread.h"

#include <shellapi.h>
#include <windows.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::shell {
namespace {

struct TrayIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callback = 0;
    QSystemTrayIcon* qt = nullptr;
    QWidget* widget = nullptr; // the X11 tray's own widget, whose raw mouse events we read
};

// GUI thread only, like the toolkit objects they hold.
std::vector<TrayIcon> gIcons;

TrayIcon* findIcon(HWND hwnd, UINT id) {
    for (TrayIcon& icon : gIcons)
        if (icon.hwnd == hwnd && icon.id == id) return &icon;
    return nullptr;
}

void notify(const TrayIcon& icon, UINT mouseMessage) {
    if (icon.callback) PostMessage(icon.hwnd, icon.callback, icon.id, mouseMessage);
}

UINT mouseMessage(const QMouseEvent& event) {
    struct Row {
        Qt::MouseButton button;
        UINT down, up, twice;
    };
    static const Row rows[] = {
        {Qt::LeftButton, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
        {Qt::RightButton, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
        {Qt::MiddleButton, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
    };
    if (event.type() == QEvent::MouseMove) return WM_MOUSEMOVE;
    for (const Row& row : rows) {
        if (row.button != event.button()) continue;
        if (event.type() == QEvent::MouseButtonPress) return row.down;
        if (event.type() == QEvent::MouseButtonRelease) return row.up;
        return row.twice;
    }
    return 0;
}

// Reads the X11 tray widgets' mouse input; a StatusNotifierItem has none and reports through
// the icon's activated signal instead.
class TrayMouse : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override {
        QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
            return false;
        for (const TrayIcon& icon : gIcons) {
            if (icon.widget != target) continue;
            if (UINT message = mouseMessage(*static_cast<QMouseEvent*>(event)))
                notify(icon, message);
            break;
        }
        return false;
    }
};

void watchMouse() {
    static TrayMouse* filter = [] {
        auto* f = new TrayMouse;
        qApp->installEventFilter(f);
        return f;
    }();
    (void)filter;
}

// The toolkit makes an X11 tray icon's widget when the icon is shown: the one not yet known.
QWidget* newTrayWidget() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") != 0 &&
            widget->objectName() != QLatin1String("QSystemTrayIconSys"))
            continue;
        bool known = false;
        for (const TrayIcon& icon : gIcons)
            known = known || icon.widget == widget;
        if (!known) return widget;
    }
    return nullptr;
}

QIcon toolkitIcon(HICON handle) {
    gdi::Icon* icon = gdi::iconFrom(handle);
    if (!icon) return QIcon();
    QImage image(icon->width(), icon->height(), QImage::Format_ARGB32);
    for (int y = 0; y < icon->height(); ++y)
        for (int x = 0; x < icon->width(); ++x) {
            bool clear = icon->mask.rawPixel(x, y) != 0;
            image.setPixel(x, y, clear ? 0u : (0xFF000000u | icon->color.pixel(x, y)));
        }
    return QIcon(QPixmap::fromImage(image));
}

void apply(TrayIcon& icon, const NOTIFYICONDATAA& data) {
    if (data.uFlags & NIF_MESSAGE) icon.callback = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) icon.qt->setIcon(toolkitIcon(data.hIcon));
    if (data.uFlags & NIF_TIP) {
        // The tip may fill all 64 bytes without an end mark: never read past them.
        std::string tip(data.szTip, strnlen(data.szTip, sizeof data.szTip));
        icon.qt->setToolTip(toolkitText(tip.c_str()));
    }
}

// Without a notification area an icon can't be shown: a tool window would then have no way back
// once hidden, so it keeps a task-bar entry instead.
void keepReachable(HWND hwnd) {
    static bool told = false;
    if (!told) {
        told = true;
        fputs("Shell_NotifyIcon: this desktop has no notification area; windows that would live "
              "there stay on the task bar\n",
              stderr);
    }
    LONG exStyle = GetWindowLong(hwnd, GWL_EXSTYLE);
    if (exStyle & WS_EX_TOOLWINDOW)
        SetWindowLong(hwnd, GWL_EXSTYLE, (exStyle & ~WS_EX_TOOLWINDOW) | WS_EX_APPWINDOW);
}

BOOL addIcon(const NOTIFYICONDATAA& data) {
    if (findIcon(data.hWnd, data.uID)) return FALSE;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        keepReachable(data.hWnd);
        return FALSE;
    }
    watchMouse();
    TrayIcon icon{data.hWnd, data.uID, 0, new QSystemTrayIcon, nullptr};
    apply(icon, data);
    icon.qt->show();
    icon.widget = newTrayWidget();
    if (!icon.widget) {
        HWND hwnd = icon.hwnd;
        UINT id = icon.id;
        QObject::connect(icon.qt, &QSystemTrayIcon::activated,
                         [hwnd, id](QSystemTrayIcon::ActivationReason reason) {
                             const TrayIcon* found = findIcon(hwnd, id);
                             if (!found) return;
                             switch (reason) {
                             case QSystemTrayIcon::Trigger:
                                 notify(*found, WM_LBUTTONDOWN);
                                 notify(*found, WM_LBUTTONUP);
                                 break;
                             case QSystemTrayIcon::DoubleClick:
                                 notify(*found, WM_LBUTTONDBLCLK);
                                 notify(*found, WM_LBUTTONUP);
                                 break;
                             case QSystemTrayIcon::Context:
                                 notify(*found, WM_RBUTTONDOWN);
                                 notify(*found, WM_RBUTTONUP);
                                 break;
                             case QSystemTrayIcon::MiddleClick:
                                 notify(*found, WM_MBUTTONDOWN);
                                 notify(*found, WM_MBUTTONUP);
                                 break;
                             default:
                                 break;
                             }
                         });
    }
    gIcons.push_back(icon);
    return TRUE;
}

BOOL deleteIcon(HWND hwnd, UINT id) {
    for (auto it = gIcons.begin(); it != gIcons.end(); ++it) {
        if (it->hwnd != hwnd || it->id != id) continue;
        it->qt->hide();
        delete it->qt;
        gIcons.erase(it);
        return TRUE;
    }
    return FALSE;
}

// Icons of windows that went away without deleting them go too, as on Windows.
void forgetDeadIcons() {
    std::vector<std::pair<HWND, UINT>> dead;
    for (const TrayIcon& icon : gIcons)
        if (!IsWindow(icon.hwnd)) dead.emplace_back(icon.hwnd, icon.id);
    for (const auto& [hwnd, id] : dead)
        deleteIcon(hwnd, id);
}

} // namespace
} // namespace platform::shell

using namespace platform;
using namespace platform::shell;

BOOL WINAPI Shell_NotifyIcon(DWORD message, PNOTIFYICONDATAA data) {
    if (!data || data->cbSize < sizeof(NOTIFYICONDATAA) || message > NIM_DELETE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ensureQtApplication();
    if (!ui::claimGuiThread()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    forgetDeadIcons();
    if (message != NIM_DELETE && !IsWindow(data->hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    switch (message) {
    case NIM_ADD:
        return addIcon(*data);
    case NIM_MODIFY: {
        TrayIcon* icon = findIcon(data->hWnd, data->uID);
        if (!icon) return FALSE;
        apply(*icon, *data);
        return TRUE;
    }
    default:
        return deleteIcon(data->hWnd, data->uID);
    }
}
