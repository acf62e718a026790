// A framework window's icons: its class icon and, for a SysTray window, its notification-area icon
// with a tip.
#include "gui_internal.h"

#include <stdarg.h>
#include <stdio.h>

namespace {

constexpr size_t kTip = 63;

} // namespace

BOOL vekGUITraySet(PVEK_TRAY pTray, int nOperation) {
    if (!pTray || nOperation < 0 || nOperation > 2) return FALSE;
    char tip[kTip + 1] = "";
    if (pTray->szTip) snprintf(tip, sizeof tip, "%s", pTray->szTip);
    HICON icon = nOperation == 2 ? NULL : vekThemeGetIcon(pTray->szList, pTray->iIcon);
    return vekgui::shellTray(nOperation, pTray->hWnd, VEK_TRAY_ID, WM_VEKTRAY, icon, tip);
}

BOOL vekGUITrayMod(HWND hWnd, LPCSTR szList, int iIcon, LPCSTR szFormat, ...) {
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    if (!window) return FALSE;
    vekGUIClassIcon(hWnd, vekThemeGetIcon(szList, iIcon));
    if (!(window->dwFlags & VEK_SYSTRAY)) return TRUE;
    char tip[kTip + 1] = "";
    if (szFormat) {
        va_list args;
        va_start(args, szFormat);
        vsnprintf(tip, sizeof tip, szFormat, args);
        va_end(args);
    }
    char list[256];
    snprintf(list, sizeof list, "%s", szList ? szList : "Main");
    VEK_TRAY tray = {hWnd, VEK_TRAY_ID, iIcon, list, tip};
    return vekGUITraySet(&tray, 1);
}

BOOL vekGUIClassIcon(HWND hWnd, HICON hIcon) {
    if (!IsWindow(hWnd)) return FALSE;
    HICON old = (HICON)SetClassLongPtr(hWnd, GCLP_HICON, (LONG_PTR)hIcon);
    // Theme icons belong to the icon cache; only an icon the window was given alone is freed.
    if (old && old != hIcon && !vekgui::themeOwnsIcon(old)) DestroyIcon(old);
    SendMessage(hWnd, WM_SETICON, 0, (LPARAM)hIcon);
    return TRUE;
}
