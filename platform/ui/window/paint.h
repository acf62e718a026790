// Window DCs taken with GetDC and not (yet) released. Windows shows what they draw without a
// ReleaseDC; here the widget is refreshed at the end of each pump iteration instead.
#pragma once

#include <windef.h>

namespace platform::ui {

// Asks the widgets of windows with open DCs to show their backing images again. GUI thread,
// without the kernel lock.
void flushWindowDcs();
// The window is going: its open DCs draw on a scratch surface from now on. Without the kernel
// lock.
void orphanWindowDcs(HWND hwnd);

} // namespace platform::ui
