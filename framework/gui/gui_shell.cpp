// The seam between the framework and the desktop shell: notification-area icons and desktop
// toolbars. Until the layer carries Shell_NotifyIcon and SHAppBarMessage, a tray icon is refused
// (the window stays reachable through its task-bar entry) and a docked window is only placed on
// its edge, without the work area being reserved for it.
#include "gui_internal.h"

namespace vekgui {

BOOL shellTray(int operation, HWND hWnd, UINT uID, UINT uCallback, HICON hIcon, LPCSTR szTip) {
    return FALSE;
}

BOOL shellAppBar(HWND hWnd, BOOL bRegister, UINT uEdge, RECT* pRect) {
    return TRUE;
}

} // namespace vekgui
