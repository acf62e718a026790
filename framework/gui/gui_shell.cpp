// The seam between the framework and the desktop shell: notification-area icons through
// Shell_NotifyIcon and desktop toolbars through SHAppBarMessage.
#include "gui_internal.h"

#include <shellapi.h>

#include <stdio.h>

namespace vekgui {

BOOL shellTray(int operation, HWND hWnd, UINT uID, UINT uCallback, HICON hIcon, LPCSTR szTip) {
    static const DWORD kOperations[] = {NIM_ADD, NIM_MODIFY, NIM_DELETE};
    if (operation < 0 || operation > 2) return FALSE;
    NOTIFYICONDATA data = {};
    data.cbSize = sizeof data;
    data.hWnd = hWnd;
    data.uID = uID;
    data.uFlags = NIF_MESSAGE | NIF_TIP | (hIcon ? NIF_ICON : 0);
    data.uCallbackMessage = uCallback;
    data.hIcon = hIcon;
    snprintf(data.szTip, sizeof data.szTip, "%s", szTip ? szTip : "");
    return Shell_NotifyIcon(kOperations[operation], &data);
}

BOOL shellAppBar(HWND hWnd, BOOL bRegister, UINT uEdge, RECT* pRect) {
    APPBARDATA data = {};
    data.cbSize = sizeof data;
    data.hWnd = hWnd;
    data.uCallbackMessage = WM_VEKAPPBAR;
    if (!bRegister) {
        SHAppBarMessage(ABM_REMOVE, &data);
        return TRUE;
    }
    // Registering a bar that is already registered fails harmlessly: it is then only moved.
    SHAppBarMessage(ABM_NEW, &data);
    data.uEdge = uEdge == VEK_DOCK_LEFT ? ABE_LEFT : ABE_RIGHT;
    data.rc = *pRect;
    if (!SHAppBarMessage(ABM_QUERYPOS, &data)) return FALSE;
    if (!SHAppBarMessage(ABM_SETPOS, &data)) return FALSE;
    *pRect = data.rc;
    return TRUE;
}

} // namespace vekgui
