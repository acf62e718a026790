// Tracking a popup menu: the modal loop behind TrackPopupMenu and the system menu.
#pragma once

#include <windows.h>

namespace platform::menus {

struct TrackRequest {
    HMENU menu = nullptr;
    UINT flags = 0;
    POINT at{};
    HWND owner = nullptr;
    const RECT* exclude = nullptr; // screen rectangle the menu should not cover
    bool systemMenu = false;       // commands come as WM_SYSCOMMAND
    bool byKeyboard = false;       // the first item starts selected
    HMENU bar = nullptr;           // dropped from this menu bar: WM_INITMENU names the bar
};

// Shows the menu and runs the thread's messages until an item is chosen or the menu is left.
// The chosen command (0 for none); *ok false when the menu could not be shown.
UINT trackMenu(const TrackRequest& request, bool* ok);

} // namespace platform::menus
