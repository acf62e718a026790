// Windows that take drops: OLE drop targets (RegisterDragDrop) and file drops (DragAcceptFiles).
// The window's widget accepts the toolkit's drags, and one application-wide filter turns the
// drag events into the target's calls or, for file drops, a posted WM_DROPFILES.
#include "ui/clipboard/drag_session.h"
#include "ui/clipboard/format_convert.h"
#include "ui/clipboard/ole_objects.h"
#include "ui/window/gui_thread.h"
#include "ui/window/widget.h"
#include "ui/qt_app.h"

#include <shellapi.h>
#include <windows.h>

#include <QApplication>
#include <QDropEvent>
#include <QUrl>

#include <map>
#include <mutex>

namespace platform::clipboard {

bool oleStartedHere();

namespace {

// A window's entry holds one reference to its OLE target (taken on register, given back on revoke
// or when the window is found dead) and whether it takes file drops; an entry with neither is
// erased.
struct Registration {
    IDropTarget* target = nullptr;
    bool acceptFiles = false;
};

// Where a drag over one of our windows stands.
struct Hover {
    HWND hwnd = nullptr;
    IDataObject* data = nullptr;      // what the target was given at DragEnter
    MimeDataObject* wrapper = nullptr; // ours, for offers from other programs
    DWORD effect = DROPEFFECT_NONE;   // the target's last answer
};

std::mutex gMutex;
std::map<HWND, Registration>& registry() {
    static auto* r = new std::map<HWND, Registration>;
    return *r;
}
Hover gHover; // GUI thread only

// Copies the entry out under the lock so the caller works on it unlocked; the copied target
// pointer carries no reference of its own.
bool lookUp(HWND hwnd, Registration& out) {
    std::lock_guard lock(gMutex);
    auto it = registry().find(hwnd);
    if (it == registry().end()) return false;
    out = it->second;
    return true;
}

// A window destroyed without revoking its target leaves its entry behind: it is dropped (and our
// reference to the target given back) before a new window could get the same handle.
void forgetDeadWindows() {
    // Targets are released after the lock is let go: Release may run the target's own code, and a
    // target that calls back into these functions would otherwise lock gMutex twice.
    std::vector<IDropTarget*> orphaned;
    {
        std::lock_guard lock(gMutex);
        for (auto it = registry().begin(); it != registry().end();) {
            if (IsWindow(it->first)) {
                ++it;
                continue;
            }
            if (it->second.target) orphaned.push_back(it->second.target);
            it = registry().erase(it);
        }
    }
    for (IDropTarget* target : orphaned)
        target->Release();
}

// The wrapper is detached before the one reference in data is dropped (for offers from other
// programs data is the wrapper itself); the reset makes hwnd match no window.
void endHover() {
    if (gHover.wrapper) gHover.wrapper->detach();
    if (gHover.data) gHover.data->Release();
    gHover = Hover{};
}

POINTL screenPoint(QWidget* widget, const QDropEvent* event) {
    QPoint global = widget->mapToGlobal(event->position().toPoint());
    return POINTL{global.x(), global.y()};
}

void answer(QDropEvent* event, DWORD effect) {
    if (effect == DROPEFFECT_NONE) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(actionOf(effect));
    event->accept();
}

bool hasFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return true;
    return false;
}

// Only local files go into the list, with the point in hwnd's client coordinates and fNC false; if
// posting fails no receiver will call DragFinish, so the block is freed here.
void postDroppedFiles(HWND hwnd, QWidget* widget, QDropEvent* event) {
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(ansiText(url.toLocalFile()));
    QPoint global = widget->mapToGlobal(event->position().toPoint());
    POINT point{global.x(), global.y()};
    ScreenToClient(hwnd, &point);
    HGLOBAL drop = dropFilesBlock(files, point, false);
    // The receiver frees the block with DragFinish.
    if (drop && !PostMessage(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
        GlobalFree(drop);
}

// OLE targets: DragEnter, DragOver, DragLeave, Drop.
bool oleEvent(HWND hwnd, IDropTarget* target, QWidget* widget, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        // A hover that never got its leave is ended first, so its reference is not held forever.
        endHover();
        gHover.hwnd = hwnd;
        // A DragMime means the drag came from DoDragDrop in this process: the target gets the
        // source's own data object, with a reference of ours; other offers are wrapped.
        if (auto* ours = dynamic_cast<const DragMime*>(e->mimeData())) {
            gHover.data = ours->data();
            gHover.data->AddRef();
        } else {
            gHover.wrapper = new MimeDataObject(e->mimeData());
            gHover.data = gHover.wrapper;
        }
        DWORD allowed = effectsOf(e->possibleActions());
        DWORD effect = allowed;
        if (target->DragEnter(gHover.data, keyStateOf(e->buttons(), e->modifiers()),
                              screenPoint(widget, e), &effect) != S_OK)
            effect = DROPEFFECT_NONE;
        // The target may only narrow what the toolkit offers: allowed COPY|MOVE (3) with the
        // target answering COPY|LINK (5) leaves 5 & 3 = COPY (1).
        gHover.effect = effect & allowed;
        // The enter is taken either way, so the target hears every move and can change its mind.
        e->setDropAction(actionOf(gHover.effect));
        e->accept();
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (gHover.hwnd != hwnd) return false;
        DWORD allowed = effectsOf(e->possibleActions());
        DWORD effect = allowed;
        if (target->DragOver(keyStateOf(e->buttons(), e->modifiers()), screenPoint(widget, e),
                             &effect) != S_OK)
            effect = DROPEFFECT_NONE;
        gHover.effect = effect & allowed;
        answer(e, gHover.effect);
        return true;
    }
    case QEvent::DragLeave:
        if (gHover.hwnd == hwnd) {
            target->DragLeave();
            endHover();
        }
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (gHover.hwnd != hwnd) return false;
        // A release where the target refused is a leave, as OLE has it.
        if (gHover.effect == DROPEFFECT_NONE) {
            target->DragLeave();
            answer(e, DROPEFFECT_NONE);
            endHover();
            return true;
        }
        DWORD allowed = effectsOf(e->possibleActions());
        DWORD effect = allowed;
        if (target->Drop(gHover.data, keyStateOf(e->buttons(), e->modifiers()),
                         screenPoint(widget, e), &effect) != S_OK)
            effect = DROPEFFECT_NONE;
        effect &= allowed;
        // Only counts while a DoDragDrop of ours is running; DoDragDrop then answers with this
        // effect instead of the toolkit's action.
        noteLocalDrop(effect);
        answer(e, effect);
        endHover();
        return true;
    }
    default: return false;
    }
}

// Only drags offering a local file with copy allowed are taken; a toolkit enter left ignored
// brings no moves or drop for that drag, unlike OLE targets whose enter is always taken.
bool fileEvent(HWND hwnd, QWidget* widget, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        bool files = hasFiles(e->mimeData()) && (e->possibleActions() & Qt::CopyAction);
        if (event->type() == QEvent::DragEnter) {
            e->setDropAction(files ? Qt::CopyAction : Qt::IgnoreAction);
            if (files) e->accept(); else e->ignore();
        } else {
            answer(e, files ? DROPEFFECT_COPY : DROPEFFECT_NONE);
        }
        return true;
    }
    case QEvent::DragLeave: return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!hasFiles(e->mimeData())) {
            answer(e, DROPEFFECT_NONE);
            return true;
        }
        postDroppedFiles(hwnd, widget, e);
        noteLocalDrop(DROPEFFECT_COPY);
        answer(e, DROPEFFECT_COPY);
        return true;
    }
    default: return false;
    }
}

class DropFilter : public QObject {
protected:
    // Anything but the four drag events, or an object that is not a window's widget, passes
    // through; a window with an OLE target is served by it even when it also takes files.
    bool eventFilter(QObject* object, QEvent* event) override {
        QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave &&
            type != QEvent::Drop)
            return false;
        auto* widget = dynamic_cast<ui::WindowWidget*>(object);
        if (!widget) return false;
        HWND hwnd = widget->hwnd();
        Registration r;
        if (!lookUp(hwnd, r)) return false;
        if (r.target) return oleEvent(hwnd, r.target, widget, event);
        if (r.acceptFiles) return fileEvent(hwnd, widget, event);
        return false;
    }
};

// The widget of a window on the GUI thread, ready for drags; null elsewhere.
QWidget* dropWidget(HWND hwnd) {
    // ensureWidget may give no widget; the application-wide filter is installed once, on the first
    // call that gets one, and never removed.
    QWidget* widget = ui::ensureWidget(hwnd);
    if (!widget) return nullptr;
    static DropFilter* filter = [] {
        auto* f = new DropFilter;
        qApp->installEventFilter(f);
        return f;
    }();
    (void)filter;
    return widget;
}

void updateWidget(HWND hwnd) {
    Registration r;
    bool wanted = lookUp(hwnd, r) && (r.target || r.acceptFiles);
    // Turning drops on may create the widget; turning them off only touches a widget that already
    // exists.
    if (QWidget* widget = wanted ? dropWidget(hwnd) : ui::widgetOf(hwnd)) widget->setAcceptDrops(wanted);
}

} // namespace
} // namespace platform::clipboard

using namespace platform::clipboard;

STDAPI RegisterDragDrop(HWND hwnd, LPDROPTARGET target) {
    if (!oleStartedHere()) return E_OUTOFMEMORY; // what OLE answers a thread that never started it
    if (!target) return E_INVALIDARG;
    if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    // Entries of dead windows go first, so a handle reused by a new window is not refused as
    // already registered.
    forgetDeadWindows();
    {
        std::lock_guard lock(gMutex);
        // operator[] makes the entry when the window has none; a window that only took files keeps
        // its flag and gains the target.
        Registration& r = registry()[hwnd];
        if (r.target) return DRAGDROP_E_ALREADYREGISTERED;
        r.target = target;
    }
    target->AddRef();
    updateWidget(hwnd);
    return S_OK;
}

STDAPI RevokeDragDrop(HWND hwnd) {
    IDropTarget* target = nullptr;
    {
        std::lock_guard lock(gMutex);
        auto it = registry().find(hwnd);
        if (it == registry().end() || !it->second.target) {
            // Without a target the answer is not registered for a live window or a leftover file
            // entry, and an invalid handle otherwise; a dead window still holding its target is
            // revoked normally.
            return IsWindow(hwnd) || it != registry().end() ? DRAGDROP_E_NOTREGISTERED
                                                            : DRAGDROP_E_INVALIDHWND;
        }
        target = it->second.target;
        it->second.target = nullptr;
        if (!it->second.acceptFiles) registry().erase(it);
    }
    // With the target gone the filter no longer sends this window's leave or drop to oleEvent, so
    // its hover would never end.
    if (gHover.hwnd == hwnd) endHover();
    updateWidget(hwnd);
    target->Release();
    return S_OK;
}

void WINAPI DragAcceptFiles(HWND hwnd, BOOL accept) {
    if (!IsWindow(hwnd)) return;
    forgetDeadWindows();
    {
        std::lock_guard lock(gMutex);
        // Refusing files on a window with no entry creates one and erases it at once, leaving the
        // registry unchanged.
        Registration& r = registry()[hwnd];
        r.acceptFiles = accept != FALSE;
        if (!r.target && !r.acceptFiles) registry().erase(hwnd);
    }
    LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    SetWindowLongPtr(hwnd, GWL_EXSTYLE,
                     accept ? ex | WS_EX_ACCEPTFILES : ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES));
    updateWidget(hwnd);
}
