// The real message box: a Qt message box run by its own message loop, so the calling thread's
// timers, socket notifications and sent messages keep flowing while the user reads it. The owner
// is disabled meanwhile, like Windows does. Installed as the default policy when the library loads.
#include "base/message_box.h"
#include "ui/window_gui.h"
#include "ui/window_widget.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <windows.h>

#include <cstdlib>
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

// Runs the thread's messages until the box is answered; a WM_QUIT ends the box and is put back.
void runModal(QMessageBox& box) {
    MSG msg;
    while (box.isVisible()) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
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

int showBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const ButtonSet* set = &buttonSets().front();
    for (const ButtonSet& candidate : buttonSets()) {
        if (candidate.type == (type & MB_TYPEMASK)) set = &candidate;
    }
    if (!claimGuiThread()) return messageBoxDefaultButton(type);
    QWidget* parent = owner ? ensureWidget(owner) : nullptr;
    QMessageBox box(iconOf(type), QString::fromLatin1(caption ? caption : "Error"),
                    QString::fromLatin1(text ? text : ""), QMessageBox::NoButton,
                    parent ? parent->window() : nullptr);
    if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    int defaultId = messageBoxDefaultButton(type);
    int answer = IDCANCEL;
    for (const auto& [standard, id] : set->buttons) {
        QPushButton* button = box.addButton(standard);
        if (id == defaultId) box.setDefaultButton(button);
        QObject::connect(button, &QPushButton::clicked, [&answer, id = id] { answer = id; });
    }
    // Escape answers Cancel where there is one, and OK on a box with OK alone.
    if ((type & MB_TYPEMASK) == MB_OK) answer = IDOK;
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    box.show();
    runModal(box);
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
    setDefaultMessageBoxPolicy(MessageBoxPolicy{showBox, beep});
    return true;
}();

} // namespace
} // namespace platform::ui
