// The Qt half's table of internal calls for the window test hooks, filled from the functions
// themselves.
#include "entry_tables/ui_entries.h"

#include "ui/controls/nonclient.h"
#include "ui/gdi/bitmap.h"
#include "ui/gdi/dc.h"
#include "ui/qt_app.h"
#include "ui/window/input.h"
#include "ui/window/message_box_dialog.h"
#include "ui/window/session_end.h"
#include "ui/window/widget.h"
#include "ui/window/window_state.h"

namespace platform {
namespace {

// A call left out of the filling would be a null entry: the build refuses it instead.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wmissing-field-initializers"
constexpr UiEntries kEntries{
    .uiOf = ui::uiOf,
    .widgetOf = ui::widgetOf,
    .frameOf = ui::frameOf,
    .clientOrigin = ui::clientOrigin,
    .clientPosition = ui::clientPosition,
    .fitBacking = ui::fitBacking,
    .paintNonClient = ui::controls::paintNonClient,
    .virtualKeyOf = ui::virtualKeyOf,
    .endSession = ui::endSession,
    .toolkitText = toolkitText,
    .gdiLock = gdi::lock,
    .dcFrom = gdi::dcFrom,
    .bitmapFrom = gdi::bitmapFrom,
    .surfaceImage = [](const gdi::Surface& surface) { return surface.toImage(); },
    .realMessageBoxPolicy = ui::realMessageBoxPolicy,
    .openBoxText = ui::openBoxText,
    .pressOpenBox = ui::pressOpenBox,
    .keyToOpenBox = ui::keyToOpenBox,
    .setTestCommonDialogPolicy = dialogs::setTestCommonDialogPolicy,
    .parseAnswer = dialogs::parseAnswer,
    .describeRequest = dialogs::describeRequest,
};
#pragma GCC diagnostic pop

} // namespace
} // namespace platform

const platform::UiEntries* vekLayerUiEntries(size_t size) {
    return size == sizeof(platform::UiEntries) ? &platform::kEntries : nullptr;
}
