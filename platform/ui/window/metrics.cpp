// GetSystemMetrics and SystemParametersInfo: the screen from Qt, the rest the classic values of a
// 96-dpi desktop, which the suite's skins are drawn for.
#include "ui/window/metrics.h"

#include "ui/qt_app.h"
#include "ui/shell/desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>

#include <windows.h>

#include <mutex>
#include <unordered_map>

namespace platform::ui {
namespace {

// The Qt application is created first if needed. Callers still handle a null screen.
QScreen* primaryScreen() {
    ensureQtApplication();
    return QGuiApplication::primaryScreen();
}

// Indexes missing from this table and not handled in GetSystemMetrics' switch return 0.
const std::unordered_map<int, int>& fixedMetrics() {
    static const std::unordered_map<int, int> table = {
        {SM_CYVSCROLL, 16},        {SM_CXHSCROLL, 16},
        {SM_CXVSCROLL, 16},        {SM_CYHSCROLL, 16},  {SM_CYCAPTION, 19},  {SM_CXBORDER, 1},
        {SM_CYBORDER, 1},          {SM_CXDLGFRAME, 3},  {SM_CYDLGFRAME, 3},  {SM_CXICON, 32},
        {SM_CYICON, 32},           {SM_CXCURSOR, 32},   {SM_CYCURSOR, 32},   {SM_CYMENU, 19},
        {SM_MOUSEPRESENT, 1},      {SM_CXMIN, 112},     {SM_CYMIN, 27},      {SM_CXSIZE, 18},
        {SM_CYSIZE, 18},           {SM_CXFRAME, 4},     {SM_CYFRAME, 4},     {SM_CXMINTRACK, 112},
        {SM_CYMINTRACK, 27},       {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4}, {SM_CXSMICON, 16},
        {SM_CYSMICON, 16},         {SM_CXDRAG, 4},      {SM_CYDRAG, 4},      {SM_CMOUSEBUTTONS, 3},
        {SM_MOUSEWHEELPRESENT, 1}, {SM_CMONITORS, 1},
    };
    return table;
}

} // namespace

QSize screenSize() {
    QScreen* screen = primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

QRect workArea() {
    QScreen* screen = primaryScreen();
    // Without a screen, the whole fallback screen is passed to shell::desktopWorkArea.
    return shell::desktopWorkArea(screen ? screen->availableGeometry()
                                         : QRect(QPoint(0, 0), screenSize()));
}

namespace {

// Guarded by gPointerMutex. notePointer writes it and cursorOnScreen reads it.
std::mutex gPointerMutex;
QPoint gPointer;

} // namespace

void notePointer(QPoint at) {
    std::lock_guard<std::mutex> lock(gPointerMutex);
    gPointer = at;
}

QPoint cursorOnScreen() {
    // A missing application, or the offscreen platform, falls back to the last noted point.
    if (QGuiApplication::instance() && QGuiApplication::platformName() != "offscreen")
        return QCursor::pos();
    std::lock_guard<std::mutex> lock(gPointerMutex);
    return gPointer;
}

} // namespace platform::ui

using namespace platform;
using namespace platform::ui;

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
        return screenSize().width();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return screenSize().height();
    case SM_XVIRTUALSCREEN:
    // The virtual screen is the primary screen alone with its origin at 0,0, in line with
    // SM_CMONITORS being 1.
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED:
        return workArea().width();
    case SM_CYFULLSCREEN:
        // This leaves out one caption height; 19 matches SM_CYCAPTION in the table. A 740-pixel
        // work area gives 721.
        return workArea().height() - 19;
    case SM_CYMAXIMIZED:
        return workArea().height();
    default:
        break;
    }
    auto found = fixedMetrics().find(index);
    return found == fixedMetrics().end() ? 0 : found->second;
}

BOOL WINAPI SystemParametersInfo(UINT action, UINT, PVOID param, UINT) {
    // Every supported action writes through param, so a null param fails before the switch.
    if (!param) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (action) {
    case SPI_GETWORKAREA: {
        QRect area = workArea();
        *static_cast<RECT*>(param) =
            RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
        return TRUE;
    }
    case SPI_GETDRAGFULLWINDOWS:
        *static_cast<BOOL*>(param) = TRUE;
        return TRUE;
    case SPI_GETWHEELSCROLLLINES: {
        ensureQtApplication();
        *static_cast<UINT*>(param) =
            static_cast<UINT>(QGuiApplication::styleHints()->wheelScrollLines());
        return TRUE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

UINT WINAPI GetDoubleClickTime(void) {
    ensureQtApplication();
    return static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}
