// DefWindowProc's part in menus: the system menu of each window and the keys that open it.
#pragma once

#include <windows.h>

namespace platform::menus {

// Default processing of WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR and WM_SYSCOMMAND's SC_KEYMENU:
// true when the message was handled and *result is the answer.
bool keyboardMenuDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

} // namespace platform::menus
