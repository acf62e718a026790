// Z-order of sibling windows, with the topmost band of top-level windows.
#pragma once

#include "base/window_record.h"

namespace platform::ui {

// Moves `w` among its siblings as SetWindowPos does for `after` (a window, HWND_TOP,
// HWND_BOTTOM, HWND_TOPMOST or HWND_NOTOPMOST), setting or clearing WS_EX_TOPMOST as the move
// demands. Kernel lock held.
void placeInZOrder(WindowRecord& w, HWND after);

} // namespace platform::ui
