// The Qt half's internal calls that the window test hooks make, gathered in one table the same
// way as the core's (core_entries.h): libplatform-qt.so hands it out through one C call, and the
// hooks define the same functions as calls through it (ui_entry_calls.cpp).
//
// A new call from the hooks into the Qt half goes here, into the table's filling (ui_entries.cpp)
// and into ui_entry_calls.cpp; until then the hooks' link names it as undefined.
#pragma once

#include "base/message_box_policy.h"
#include "base/window_record.h"
#include "ui/dialogs/common_dialog_policy.h"

#include <windows.h>

#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QString>

#include <cstddef>
#include <mutex>
#include <string>

class QPainter;
class QWidget;

namespace platform {
namespace gdi {
struct Bitmap;
struct DeviceContext;
class Surface;
} // namespace gdi
namespace ui {
struct WindowUi;
}

struct UiEntries {
    // Windows: their widgets, geometry and backing images, input and the session.
    ui::WindowUi* (*uiOf)(WindowRecord& w);
    QWidget* (*widgetOf)(HWND hwnd);
    QMargins (*frameOf)(WindowRecord& w);
    QPoint (*clientOrigin)(HWND hwnd);
    QPoint (*clientPosition)(WindowRecord& w);
    void (*fitBacking)(WindowRecord& w);
    void (*paintNonClient)(HWND hwnd, QPainter& painter, const QPoint& client);
    int (*virtualKeyOf)(int qtKey);
    bool (*endSession)(bool cancelable);
    QString (*toolkitText)(const char* text);

    // GDI objects and their pixels.
    std::recursive_mutex& (*gdiLock)();
    gdi::DeviceContext* (*dcFrom)(HDC hdc);
    gdi::Bitmap* (*bitmapFrom)(HGDIOBJ handle);
    QImage (*surfaceImage)(const gdi::Surface& surface);

    // The real message box.
    MessageBoxPolicy (*realMessageBoxPolicy)();
    bool (*openBoxText)(std::string* caption, std::string* text);
    bool (*pressOpenBox)(int id);
    bool (*keyToOpenBox)(int vk);

    // Common dialogs.
    void (*setTestCommonDialogPolicy)(dialogs::CommonDialogPolicy policy);
    bool (*parseAnswer)(dialogs::DialogKind kind, const std::string& text,
                        const dialogs::CommonDialogRequest& request,
                        dialogs::CommonDialogAnswer* answer);
    std::string (*describeRequest)(const dialogs::CommonDialogRequest& request);
};

} // namespace platform

// The Qt half's table, or null when the caller was built with a different table (`size` is the
// caller's sizeof(UiEntries)).
extern "C" const platform::UiEntries* vekLayerUiEntries(size_t size);
