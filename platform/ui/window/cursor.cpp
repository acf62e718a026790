// Cursors: the standard IDC_ shapes map to Qt's cursor shapes; cursors from files are loaded as
// images and shown with their hot spot. SetCursor changes the pointer over the GUI thread's
// windows.
#include "ui/gdi/icon.h"
#include "ui/window/gui_thread.h"
#include "ui/window/window_state.h"

#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <windows.h>

#include <atomic>
#include <unordered_map>

namespace platform::ui {
namespace {

// Keys are the ids LoadCursor accepts with no instance; qtCursor looks a tagged handle up here
// after taking kStandardBase off.
const std::unordered_map<uintptr_t, Qt::CursorShape>& standardShapes() {
    static const std::unordered_map<uintptr_t, Qt::CursorShape> table = {
        {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
        {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
        {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
        {32646, Qt::SizeAllCursor},   {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
        {32650, Qt::BusyCursor},      {32651, Qt::WhatsThisCursor},
    };
    return table;
}

// Standard cursors are their IDC_ numbers tagged into a handle of their own range.
constexpr uintptr_t kStandardBase = 0x7C000000;

// An id such as 32512 becomes the handle value kStandardBase + 32512, which qtCursor subtracts
// again.
HCURSOR standardHandle(uintptr_t id) {
    return reinterpret_cast<HCURSOR>(kStandardBase + id);
}

QCursor qtCursor(HCURSOR cursor) {
    auto value = reinterpret_cast<uintptr_t>(cursor);
    auto found = standardShapes().find(value - kStandardBase);
    // The unsigned subtraction wraps for values at or below the base, so the comparison is what
    // keeps other handles off the shape path.
    if (value > kStandardBase && found != standardShapes().end()) return QCursor(found->second);
    gdi::Icon* icon = gdi::iconFrom(cursor);
    // A handle that is neither tagged nor an icon, or an icon of zero width, falls back to the
    // arrow.
    if (!icon || icon->width() <= 0) return QCursor(Qt::ArrowCursor);
    QImage image(icon->width(), icon->height(), QImage::Format_ARGB32);
    for (int y = 0; y < icon->height(); ++y) {
        for (int x = 0; x < icon->width(); ++x) {
            // A nonzero mask pixel becomes fully transparent; every other pixel keeps its colour
            // with alpha forced opaque.
            bool clear = icon->mask.rawPixel(x, y) != 0;
            uint32_t rgb = icon->color.pixel(x, y);
            image.setPixel(x, y, clear ? 0 : (0xFF000000u | rgb));
        }
    }
    return QCursor(QPixmap::fromImage(image), icon->hotX, icon->hotY);
}

} // namespace
} // namespace platform::ui

using namespace platform;
using namespace platform::ui;

HCURSOR WINAPI LoadCursor(HINSTANCE instance, LPCSTR name) {
    // An integer name not in the table falls through, and with a null instance the call fails.
    if (!instance && IS_INTRESOURCE(name)) {
        auto id = reinterpret_cast<uintptr_t>(name);
        if (standardShapes().count(id)) return standardHandle(id);
    }
    // A cursor compiled into the module.
    if (instance && name) {
        if (HANDLE cursor = LoadImage(instance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE))
            return static_cast<HCURSOR>(cursor);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HCURSOR WINAPI LoadCursorFromFile(LPCSTR path) {
    return static_cast<HCURSOR>(LoadImage(nullptr, path, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    HCURSOR old;
    {
        auto lock = lockKernel();
        old = session().cursor;
        session().cursor = cursor;
    }
    // The cursor is recorded even when nothing is shown: off the GUI thread or without a Qt
    // application, GetCursor reports it but the pointer does not change.
    if (old == cursor || !QGuiApplication::instance() || !onGuiThread()) return old;
    // Popping the previous override first makes each call replace it rather than stack another on
    // top.
    if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    if (cursor)
        QGuiApplication::setOverrideCursor(qtCursor(cursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    return old;
}

HCURSOR WINAPI GetCursor(void) {
    auto lock = lockKernel();
    return session().cursor;
}

int WINAPI ShowCursor(BOOL show) {
    // A process-wide count only: two FALSE calls from zero return -1 then -2, and the pointer
    // itself is left alone.
    static std::atomic<int> counter{0};
    counter += show ? 1 : -1;
    return counter;
}
