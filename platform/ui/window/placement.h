// Helpers shared by the placement, activation and painting calls.
#pragma once

#include <windows.h>

#include <QRegion>

namespace platform::ui {

// A WINDOWPOS flag of the layer's own: the window was minimised, maximised or restored, so
// WM_WINDOWPOSCHANGED reports its size even when the size did not change.
constexpr UINT kShapeChanged = 0x8000;

// Adds to (or, with `validate`, takes from) a window's update region; `area` in client
// coordinates, null for the whole client area. Kernel lock held. Wakes the owner's waits.
void changeUpdate(HWND hwnd, const QRegion* area, bool validate, bool erase);
// Pushes the record's geometry, visibility and z-order to the widget, if the window has one.
// Call without the kernel lock.
void syncWidget(HWND hwnd);
// WM_SIZE and WM_MOVE before the first showing. Call without the kernel lock.
void sendFirstPlacement(HWND hwnd);
// Activation and focus changes with their messages; `how` is WM_ACTIVATE's WA_ACTIVE or
// WA_CLICKACTIVE, `raise` brings the window to the top of its band. Call without the kernel lock.
HWND activate(HWND hwnd, WORD how = WA_ACTIVE, bool raise = true);
void forgetWindow(HWND hwnd); // a dying window gives up focus, activation and capture
// The layer's own view of focus, activation and capture, whichever thread asks; the public calls
// show them only to the thread that owns the window.
HWND sessionFocus();
HWND sessionActive();
HWND sessionCapture();
bool callerOwns(HWND hwnd); // the window belongs to the calling thread
// Moves the focus (and activation with it) or ends the capture, with their messages, for any
// thread.
HWND changeFocus(HWND hwnd);
void dropCapture();
// The window that becomes active when the active `hwnd` is hidden, minimised or destroyed: its
// owner, else the next window below it that can be active; null for none.
HWND windowToActivateAfter(HWND hwnd);

} // namespace platform::ui
