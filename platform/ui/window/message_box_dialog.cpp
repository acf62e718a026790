// The real message box: a Qt message box run by its own message loop, so the calling thread's
// timers, socket notifications and sent messages keep flowing while the user reads it. The owner
// is disabled meanwhile, like Windows does. Installed as the default policy when the library loads.
#include "ui/window/message_box_dialog.h"

#include "base/message_queue.h"
#include "ui/qt_app.h"
#include "ui/window/gui_thread.h"
#include "ui/window/widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::ui {
namespace {

struct ButtonSet {
    UINT type;
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
};

const std::vector<ButtonSet>& buttonSets() {
    static const std::vector<ButtonSet> sets = {
        {MB_OK, {{QMessageBox::Ok, IDOK}}},
        {MB_OKCANCEL, {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}},
        {MB_YESNO, {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}},
        {MB_YESNOCANCEL,
         {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}},
        {MB_RETRYCANCEL, {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}},
        {MB_ABORTRETRYIGNORE,
         {{QMessageBox::Abort, IDABORT},
          {QMessageBox::Retry, IDRETRY},
          {QMessageBox::Ignore, IDIGNORE}}},
    };
    return sets;
}

QMessageBox::Icon iconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box whose buttons have no Cancel cannot be dismissed: Escape and the close box do nothing,
// as on Windows (Qt would take No or the like for them).
class NoEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() != QEvent::KeyPress) return false;
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }
};

// The boxes now open, innermost last, with the answer each button gives.
struct OpenBox {
    QPointer<QMessageBox> box;
    std::vector<std::pair<QPointer<QAbstractButton>, int>> buttons;
};

std::mutex gOpenMutex;
std::vector<OpenBox>& openBoxes() {
    static std::vector<OpenBox> boxes;
    return boxes;
}

// Runs the thread's messages until the box is answered; a WM_QUIT ends the box and is put back.
void runModal(QMessageBox& box) {
    MSG msg;
    while (box.isVisible()) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The look at the queue runs toolkit events, which may have answered the box.
            if (box.isVisible()) WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            box.reject();
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// An answer given while the thread waits for messages must end that wait.
void wakeOwnThread() {
    auto lock = lockKernel();
    queueChanged(currentQueue());
}

int showBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const ButtonSet* set = &buttonSets().front();
    for (const ButtonSet& candidate : buttonSets()) {
        if (candidate.type == (type & MB_TYPEMASK)) set = &candidate;
    }
    if (!claimGuiThread()) return messageBoxDefaultButton(type);
    QWidget* ownerWidget = owner ? ensureWidget(owner) : nullptr;
    // Not the owner's child: disabling the owner would disable the box with it. The window
    // manager still keeps it over the owner.
    QMessageBox box(iconOf(type), toolkitText(caption ? caption : "Error"),
                    toolkitText(text ? text : ""), QMessageBox::NoButton, nullptr);
    if (ownerWidget && ownerWidget->window()->windowHandle()) {
        box.winId();
        box.windowHandle()->setTransientParent(ownerWidget->window()->windowHandle());
    }
    if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    int defaultId = messageBoxDefaultButton(type);
    int answer = IDCANCEL;
    OpenBox open{&box, {}};
    QAbstractButton* escape = nullptr;
    for (const auto& [standard, id] : set->buttons) {
        QPushButton* button = box.addButton(standard);
        if (id == defaultId) box.setDefaultButton(button);
        if (id == IDCANCEL) escape = button;
        QObject::connect(button, &QPushButton::clicked, [&answer, id = id] { answer = id; });
        open.buttons.emplace_back(button, id);
    }
    // Escape answers Cancel where there is one, and OK on a box with OK alone.
    if ((type & MB_TYPEMASK) == MB_OK) {
        answer = IDOK;
        escape = open.buttons.front().first;
    }
    NoEscape noEscape;
    if (escape)
        box.setEscapeButton(escape);
    else
        box.installEventFilter(&noEscape);
    QObject::connect(&box, &QMessageBox::finished, wakeOwnThread);
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    {
        std::lock_guard<std::mutex> lock(gOpenMutex);
        openBoxes().push_back(open);
    }
    box.show();
    runModal(box);
    {
        std::lock_guard<std::mutex> lock(gOpenMutex);
        openBoxes().pop_back();
    }
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    return answer;
}

BOOL beep(UINT) {
    if (QApplication::instance() && onGuiThread()) QApplication::beep();
    return TRUE;
}

// Without a display there is nobody to answer: the core's text fallback stays in force.
bool hasDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

const bool kInstalled = [] {
    if (!hasDisplay()) return false;
    setDefaultMessageBoxPolicy(realMessageBoxPolicy());
    return true;
}();

struct KeyName {
    int vk;
    Qt::Key key;
};

const KeyName kBoxKeys[] = {
    {VK_RETURN, Qt::Key_Return}, {VK_ESCAPE, Qt::Key_Escape}, {VK_SPACE, Qt::Key_Space},
    {VK_TAB, Qt::Key_Tab},       {VK_LEFT, Qt::Key_Left},     {VK_RIGHT, Qt::Key_Right},
};

// Runs `act` on the innermost open box: at once on the GUI thread, or else queued to it while the
// box is known to be alive (it is destroyed only after leaving the list). False when none is open.
template <typename Act> bool withOpenBox(Act act) {
    bool here = onGuiThread();
    std::unique_lock<std::mutex> lock(gOpenMutex);
    if (openBoxes().empty() || !openBoxes().back().box) return false;
    OpenBox open = openBoxes().back();
    if (!here) return act(open, false);
    lock.unlock();
    return act(open, true);
}

} // namespace

MessageBoxPolicy realMessageBoxPolicy() {
    return MessageBoxPolicy{showBox, beep};
}

bool openBoxText(std::string* caption, std::string* text) {
    std::lock_guard<std::mutex> lock(gOpenMutex);
    if (openBoxes().empty() || !openBoxes().back().box) return false;
    QMessageBox* box = openBoxes().back().box;
    if (!box->isVisible()) return false; // answered, its loop not yet left
    if (caption) *caption = ansiText(box->windowTitle());
    if (text) *text = ansiText(box->text());
    return true;
}

bool pressOpenBox(int id) {
    return withOpenBox([id](const OpenBox& open, bool here) {
        for (const auto& [button, answer] : open.buttons) {
            if (answer != id || !button) continue;
            if (here)
                button->click();
            else
                QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
            return true;
        }
        return false;
    });
}

bool keyToOpenBox(int vk) {
    Qt::Key key = Qt::Key_unknown;
    for (const KeyName& k : kBoxKeys) {
        if (k.vk == vk) key = k.key;
    }
    if (key == Qt::Key_unknown) return false;
    return withOpenBox([key](const OpenBox& open, bool here) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (!open.box) break;
            if (here) {
                QKeyEvent event(type, key, Qt::NoModifier);
                QApplication::sendEvent(open.box, &event);
            } else {
                QCoreApplication::postEvent(open.box, new QKeyEvent(type, key, Qt::NoModifier));
            }
        }
        return true;
    });
}

} // namespace platform::ui
