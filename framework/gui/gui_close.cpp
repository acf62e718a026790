// Closing framework windows: asking first (WM_VEKPRECLOSE), owned framework windows before their
// owner, every other window before the main one, and minimising all of them at once.
#include "gui_internal.h"

#include "vekutil.h"

#include <vector>

namespace {

// The registered windows, copied under the registry's lock so that closing them (which removes
// records) happens outside it.
std::vector<HWND> registeredWindows() {
    std::vector<HWND> handles;
    PVEK_LIST registry = vekgui::windows();
    if (!registry || !vekListLock(registry)) return handles;
    for (DWORD i = 0; i < registry->count; i++) {
        PVEK_WINDOW window = (PVEK_WINDOW)registry->items[i];
        if (window && window->hWnd) handles.push_back(window->hWnd);
    }
    vekListUnlock(registry);
    return handles;
}

bool ownedBy(HWND hWnd, HWND owner) {
    return hWnd != owner && (GetParent(hWnd) == owner || GetWindow(hWnd, GW_OWNER) == owner);
}

bool isToolWindow(HWND hWnd) {
    return (GetWindowLong(hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

} // namespace

int vekGUIClose(HWND hWnd) {
    return vekGUIDestroy(hWnd, FALSE);
}

int vekGUIDestroy(HWND hWnd, BOOL bForce) {
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    if (!window) {
        if (IsWindow(hWnd)) DestroyWindow(hWnd);
        return VEK_GONE;
    }
    if (hWnd == vekMainGet()) vekGUICloseAll();
    LRESULT refused = SendMessage(hWnd, WM_VEKPRECLOSE, 0, 0);
    if (refused && !bForce) return 0;
    window = vekGUIGetWindow(hWnd); // the question may have closed it
    if (!window) return VEK_GONE;
    if (window->uDock) vekgui::shellAppBar(hWnd, FALSE, VEK_DOCK_NONE, NULL);
    for (HWND other : registeredWindows())
        if (ownedBy(other, hWnd)) vekGUIDestroy(other, bForce);
    if (IsWindow(hWnd)) DestroyWindow(hWnd);
    return VEK_GONE;
}

void vekGUICloseAll(void) {
    PVEK_LIST registry = vekgui::windows();
    if (!registry) return;
    HWND main = vekMainGet();
    for (HWND hWnd : registeredWindows())
        if (hWnd != main) PostMessage(hWnd, WM_CLOSE, 0, 0);
    DWORD start = GetTickCount();
    while (vekgui::windows() && vekgui::windows()->count > 1 &&
           vekInfi(&start, 0, "vekGUICloseAll")) {
        vekIdle();
        if (vekgui::windows() && vekgui::windows()->count > 1) Sleep(1);
    }
}

void vekGUIMinimizeAll(void) {
    for (HWND hWnd : registeredWindows())
        ShowWindow(hWnd, isToolWindow(hWnd) ? SW_HIDE : SW_MINIMIZE);
}
