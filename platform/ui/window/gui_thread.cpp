// The GUI thread: claiming it, waking it and pumping while it waits.
#include "ui/window/gui_thread.h"

#include "base/clock.h"
#include "base/wait.h"
#include "ui/window/paint.h"
#include "ui/qt_app.h"
#include "ui/window/session_end.h"
#include "ui/window/window_state.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace platform::ui {
namespace {

// Set by claimGuiThread once the Qt application exists, and read without the kernel lock by
// wakeGuiThread and processGuiEvents.
std::atomic<QThread*> gGuiThread{nullptr};

// Longest stretch the GUI thread sleeps in the toolkit before looking at the layer again.
constexpr uint64_t kPumpSliceMs = 50;

// Entered with the kernel lock held and leaves with it held again. With a deadline 20 ms away the
// slice is 20, a deadline already past gives 0, and a manual clock keeps the full 50.
void pumpWhileWaiting(KernelLock& lock, Deadline deadline) {
    uint64_t slice = kPumpSliceMs;
    if (deadline != kNoDeadline && !clockIsManual()) {
        uint64_t now = clockNowMs();
        slice = std::min(slice, deadline > now ? deadline - now : 0);
    }
    // Released so that handlers run by the toolkit can take the kernel lock themselves.
    lock.unlock();
    flushWindowDcs();
    // The timer makes WaitForMoreEvents return when the slice ends even if nothing else arrives.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(static_cast<int>(slice));
    QCoreApplication::sendPostedEvents();
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    lock.lock();
}

void wakeGuiThread() {
    QThread* thread = gGuiThread.load();
    // Before any thread is claimed there is nothing to wake.
    if (!thread) return;
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread)) dispatcher->wakeUp();
}

} // namespace

bool claimGuiThread() {
    {
        auto lock = lockKernel();
        Session& s = session();
        // The first caller wins; the same thread calling again gets true without repeating setup,
        // and other threads get false.
        if (s.guiThread != 0) return s.guiThread == GetCurrentThreadId();
        s.guiThread = GetCurrentThreadId();
    }
    // The Qt application must exist before the hooks that use its event dispatcher are installed.
    ensureQtApplication();
    gGuiThread = QThread::currentThread();
    watchSessionEnd();
    setPumpWaker(wakeGuiThread);
    setThreadWaitPump(pumpWhileWaiting);
    return true;
}

bool onGuiThread() {
    auto lock = lockKernel();
    return session().guiThread == GetCurrentThreadId();
}

bool toolkitManagesWindows() {
    return QGuiApplication::instance() && QGuiApplication::platformName() != "offscreen";
}

void processGuiEvents() {
    // Compares Qt thread objects, so this is a no-op until claimGuiThread has recorded the thread.
    if (gGuiThread.load() != QThread::currentThread()) return;
    flushWindowDcs();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void noteGeometryFromToolkit(HWND hwnd, const QRect& geometry) {
    bool moved, sized;
    WPARAM kind;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return;
        // A geometry at (10,20) sized 300x200 becomes the rectangle 10,20,310,220.
        RECT r{geometry.left(), geometry.top(), geometry.left() + geometry.width(),
               geometry.top() + geometry.height()};
        moved = r.left != w->windowRect.left || r.top != w->windowRect.top;
        sized = r.right - r.left != w->windowRect.right - w->windowRect.left ||
                r.bottom - r.top != w->windowRect.bottom - w->windowRect.top;
        if (!moved && !sized) return;
        frameOf(*w); // settled before the rectangle changes
        w->windowRect = r;
        w->clientRect = clientFor(*w, r.right - r.left, r.bottom - r.top);
        fitBacking(*w);
        if (sized) uiOf(*w)->update += QRect(0, 0, w->clientRect.right, w->clientRect.bottom);
        kind = uiOf(*w)->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    }
    // Posted after the lock is released, with the maximized state read under it.
    if (moved) PostMessage(hwnd, WM_MOVE, 0, MAKELPARAM(geometry.left(), geometry.top()));
    if (sized) {
        PostMessage(hwnd, WM_SIZE, kind, MAKELPARAM(geometry.width(), geometry.height()));
    }
}

} // namespace platform::ui
