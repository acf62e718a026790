// Helpers shared by the placement, activation and painting calls.
#pragma once

#include <windef.h>

#include <QRegion>

namespace platform::ui {

// Adds to (or, with `validate`, takes from) a window's update region; `area` in client
// coordinates, null for the whole client area. Kernel lock held. Wakes the owner's waits.
void changeUpdate(HWND hwnd, const QRegion* area, bool validate, bool erase);
// Pushes the record's geometry, visibility and z-order to the widget, if the window has one.
// Call without the kernel lock.
void syncWidget(HWND hwnd);
// WM_SIZE and WM_MOVE before the first showing. Call without the kernel lock.
void sendFirstPlacement(HWND hwnd);
// Activation and focus changes with their messages. Call without the kernel lock.
HWND activate(HWND hwnd);
void forgetWindow(HWND hwnd); // a dying window gives up focus, activation and capture

} // namespace platform::ui
