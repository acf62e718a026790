// The real common dialogs: Qt's file, font and colour dialogs, run by the thread's own message
// loop (as message boxes are) so timers, sockets and sent messages keep flowing meanwhile.
// Installed as the default policy when the library loads and a display is there.
#include "ui/dialogs/common_dialog_policy.h"

#include "base/message_queue.h"
#include "ui/qt_app.h"
#include "ui/window/gui_thread.h"
#include "ui/window/widget.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QWindow>

#include <cstdlib>

namespace platform::dialogs {
namespace {

// Connected to the dialog's finished signal. It flags the thread's own queue as changed so the
// wait in runDialog's loop comes back and sees the dialog hidden.
void wakeOwnThread() {
    auto lock = lockKernel();
    queueChanged(currentQueue());
}

// Shows the dialog over its owner, disabled meanwhile, until it is answered; true when accepted.
bool runDialog(QDialog& dialog, HWND owner) {
    QWidget* ownerWidget = owner ? ui::ensureWidget(owner) : nullptr;
    if (ownerWidget && ownerWidget->window()->windowHandle()) {
        // winId() forces the native window to exist, so windowHandle() is non-null for
        // setTransientParent.
        dialog.winId();
        dialog.windowHandle()->setTransientParent(ownerWidget->window()->windowHandle());
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    QObject::connect(&dialog, &QDialog::finished, wakeOwnThread);
    // The owner is re-enabled only if this call disabled it, so a window the caller had already
    // disabled stays disabled.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    dialog.show();
    MSG msg;
    while (dialog.isVisible()) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Visibility is checked again because dispatching in PeekMessage may have closed the
            // dialog; waiting then would block with nothing left to wake it.
            if (dialog.isVisible()) WaitMessage();
            continue;
        }
        // WM_QUIT ends the dialog as a cancel and is posted again, so the outer message loop still
        // sees it and ends too.
        if (msg.message == WM_QUIT) {
            dialog.reject();
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    return dialog.result() == QDialog::Accepted;
}

QString qtFilter(const std::pair<std::string, std::string>& filter) {
    // A Windows pattern list becomes Qt's form. For example, ("Text", "*.txt;*.log") becomes "Text
    // (*.txt *.log)".
    QString patterns = toolkitText(filter.second.c_str()).replace(';', ' ');
    return toolkitText(filter.first.c_str()) + " (" + patterns + ")";
}

CommonDialogAnswer fileDialog(const CommonDialogRequest& request) {
    CommonDialogAnswer answer;
    QFileDialog dialog(nullptr, toolkitText(request.title.c_str()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const auto& filter : request.filters)
        filters << qtFilter(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An index past the list is ignored and Qt's default filter stays selected.
        if (request.filterIndex < filters.size()) dialog.selectNameFilter(filters[request.filterIndex]);
    }
    if (!request.initialFolder.empty()) dialog.setDirectory(toolkitText(request.initialFolder.c_str()));
    if (!request.initialFile.empty()) dialog.selectFile(toolkitText(request.initialFile.c_str()));
    switch (request.kind) {
    case DialogKind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The layer asks about replacing a file itself, with the words Windows uses.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case DialogKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    default:
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    }
    if (!runDialog(dialog, request.owner)) return answer;
    for (const QString& file : dialog.selectedFiles())
        answer.paths.push_back(ansiText(file));
    // -1 when the chosen filter is not in the list, including when no filters were given.
    answer.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    // An accepted dialog that returned no file still counts as a failure.
    answer.ok = !answer.paths.empty();
    return answer;
}

CommonDialogAnswer fontDialog(const CommonDialogRequest& request) {
    CommonDialogAnswer answer;
    QFont initial(request.fontFace.empty() ? QString("Liberation Sans") : toolkitText(request.fontFace.c_str()));
    // Tenths become fractional points, with 10 pt as the default. On the way back, for example,
    // 10.5 pt becomes 105 tenths after rounding.
    initial.setPointSizeF(request.pointTenths ? request.pointTenths / 10.0 : 10.0);
    initial.setBold(request.bold);
    initial.setItalic(request.italic);
    QFontDialog dialog(initial);
    dialog.setWindowTitle(toolkitText(request.title.c_str()));
    if (!runDialog(dialog, request.owner)) return answer;
    QFont chosen = dialog.selectedFont();
    answer.ok = true;
    answer.fontFace = ansiText(chosen.family());
    answer.pointTenths = static_cast<int>(chosen.pointSizeF() * 10 + 0.5);
    answer.bold = chosen.bold();
    answer.italic = chosen.italic();
    answer.underline = chosen.underline();
    answer.strikeOut = chosen.strikeOut();
    // The Qt font dialog picks no colour, so the request's colour is returned unchanged.
    answer.color = request.color;
    return answer;
}

CommonDialogAnswer colorDialog(const CommonDialogRequest& request) {
    CommonDialogAnswer answer;
    QColorDialog dialog(QColor(GetRValue(request.color), GetGValue(request.color), GetBValue(request.color)));
    dialog.setWindowTitle(toolkitText(request.title.c_str()));
    if (!runDialog(dialog, request.owner)) return answer;
    QColor chosen = dialog.selectedColor();
    answer.ok = true;
    answer.color = RGB(chosen.red(), chosen.green(), chosen.blue());
    return answer;
}

CommonDialogAnswer realDialog(const CommonDialogRequest& request) {
    // When the GUI thread cannot be claimed, an empty answer is returned and the dialog is not
    // shown.
    if (!ui::claimGuiThread()) return CommonDialogAnswer{};
    switch (request.kind) {
    case DialogKind::Font: return fontDialog(request);
    case DialogKind::Color: return colorDialog(request);
    default: return fileDialog(request);
    }
}

// Runs when the library loads. The real dialogs become the default policy only when an X11 or
// Wayland display variable is set.
const bool kInstalled = [] {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    setDefaultCommonDialogPolicy(realDialog);
    return true;
}();

} // namespace
} // namespace platform::dialogs
