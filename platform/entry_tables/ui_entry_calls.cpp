// The Qt half's internal calls as the window test hooks see them: each a call through the table
// libplatform-qt.so hands out (ui_entries.h), under the name and with the arguments of the real one.
#include "entry_tables/ui_entries.h"
#include "entry_tables/fetched_entries.h"

#include "ui/controls/nonclient.h"
#include "ui/gdi/bitmap.h"
#include "ui/gdi/dc.h"
#include "ui/qt_app.h"
#include "ui/window/input.h"
#include "ui/window/message_box_dialog.h"
#include "ui/window/session_end.h"
#include "ui/window/widget.h"
#include "ui/window/window_state.h"

#include <utility>

namespace platform {
namespace {

// This works like core() in the core's call file, but it checks vekLayerUiEntries against
// libplatform-qt.so. Because UiEntries is a different type, fetchedEntries keeps a separate cached
// pointer for it, and each table is checked on its own first use.
const UiEntries& qtHalf() {
    return fetchedEntries(vekLayerUiEntries, "libplatform-qt.so");
}

} // namespace

ui::WindowUi* ui::uiOf(WindowRecord& w) {
    return qtHalf().uiOf(w);
}
QWidget* ui::widgetOf(HWND hwnd) {
    return qtHalf().widgetOf(hwnd);
}
QMargins ui::frameOf(WindowRecord& w) {
    return qtHalf().frameOf(w);
}
QPoint ui::clientOrigin(HWND hwnd) {
    return qtHalf().clientOrigin(hwnd);
}
QPoint ui::clientPosition(WindowRecord& w) {
    return qtHalf().clientPosition(w);
}
void ui::fitBacking(WindowRecord& w) {
    qtHalf().fitBacking(w);
}
void ui::controls::paintNonClient(HWND hwnd, QPainter& painter, const QPoint& client) {
    qtHalf().paintNonClient(hwnd, painter, client);
}
int ui::virtualKeyOf(int qtKey) {
    return qtHalf().virtualKeyOf(qtKey);
}
bool ui::endSession(bool cancelable) {
    return qtHalf().endSession(cancelable);
}
QString toolkitText(const char* text) {
    return qtHalf().toolkitText(text);
}

// This returns the reference handed out by the table's gdiLock, so code here locks the recursive
// mutex that lives on the Qt side.
std::recursive_mutex& gdi::lock() {
    return qtHalf().gdiLock();
}
gdi::DeviceContext* gdi::dcFrom(HDC hdc) {
    return qtHalf().dcFrom(hdc);
}
gdi::Bitmap* gdi::bitmapFrom(HGDIOBJ handle) {
    return qtHalf().bitmapFrom(handle);
}
// In the table's filling, surfaceImage is a lambda that calls surface.toImage(). That only works
// if the Qt half links its own toImage. If this definition were the one linked there, the lambda
// would call back into it and loop without end.
QImage gdi::Surface::toImage() const {
    return qtHalf().surfaceImage(*this);
}

MessageBoxPolicy ui::realMessageBoxPolicy() {
    return qtHalf().realMessageBoxPolicy();
}
bool ui::openBoxText(std::string* caption, std::string* text) {
    return qtHalf().openBoxText(caption, text);
}
bool ui::pressOpenBox(int id) {
    return qtHalf().pressOpenBox(id);
}
bool ui::keyToOpenBox(int vk) {
    return qtHalf().keyToOpenBox(vk);
}

// The policy arrives by value and is moved on, so it is not copied a second time.
void dialogs::setTestCommonDialogPolicy(dialogs::CommonDialogPolicy policy) {
    qtHalf().setTestCommonDialogPolicy(std::move(policy));
}
// All four arguments, including the answer out-pointer, pass through unchanged; the result and
// what gets written to answer come from the Qt half.
bool dialogs::parseAnswer(dialogs::DialogKind kind, const std::string& text,
                          const dialogs::CommonDialogRequest& request,
                          dialogs::CommonDialogAnswer* answer) {
    return qtHalf().parseAnswer(kind, text, request, answer);
}
std::string dialogs::describeRequest(const dialogs::CommonDialogRequest& request) {
    return qtHalf().describeRequest(request);
}

} // namespace platform
