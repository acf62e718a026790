// Logging off: the session manager's request to save state becomes WM_QUERYENDSESSION and
// WM_ENDSESSION for the GUI thread's top-level windows, and a window that refuses cancels the
// log-off where the session manager lets us.
#include "ui/window/session_end.h"

#include "ui/window/window_state.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <windows.h>

#include <vector>

namespace platform::ui {
namespace {

std::vector<HWND> guiTopLevelWindows() {
    auto lock = lockKernel();
    std::vector<HWND> windows;
    DWORD gui = session().guiThread;
    for (HWND hwnd : topLevelWindows()) {
        auto w = findWindow(hwnd);
        if (w && w->threadId == gui && !w->destroying) windows.push_back(hwnd);
    }
    return windows;
}

void onCommitDataRequest(QSessionManager& manager) {
    // Asking the user (a window may show a box) needs the manager's leave; without it the
    // windows are told, not asked.
    bool interactive = manager.allowsInteraction();
    if (!endSession(interactive)) manager.cancel();
    if (interactive) manager.release();
}

} // namespace

bool endSession(bool cancelable) {
    const LPARAM reason = ENDSESSION_LOGOFF | (cancelable ? 0 : ENDSESSION_CRITICAL);
    std::vector<HWND> asked;
    bool agreed = true;
    for (HWND hwnd : guiTopLevelWindows()) {
        if (!IsWindow(hwnd)) continue;
        asked.push_back(hwnd);
        if (SendMessage(hwnd, WM_QUERYENDSESSION, 0, reason)) continue;
        agreed = false;
        if (cancelable) break; // one refusal is enough: the rest are not asked
    }
    bool ending = agreed || !cancelable;
    for (HWND hwnd : asked) {
        if (IsWindow(hwnd)) SendMessage(hwnd, WM_ENDSESSION, ending ? TRUE : FALSE, reason);
    }
    return ending;
}

void watchSessionEnd() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, onCommitDataRequest,
                     Qt::DirectConnection);
}

} // namespace platform::ui
