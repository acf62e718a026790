// The system menu and the keyboard's way into it. Windows keeps one copy of the standard system
// menu per window once GetSystemMenu asks for it; Alt+Space drops it down at the window's corner,
// Alt+F4 closes the window, and its commands arrive as WM_SYSCOMMAND.
#include "ui/menus/keyboard_menu.h"

#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_model.h"
#include "ui/menus/menu_track.h"

#include <map>
#include <mutex>

namespace platform::menus {
namespace {

std::mutex gSystemMenusMutex;
std::map<HWND, HMENU>& systemMenus() {
    static std::map<HWND, HMENU> menus;
    return menus;
}

struct SystemItem {
    UINT id;
    const char* text; // nullptr: a separator
};

const SystemItem kSystemItems[] = {
    {SC_RESTORE, "&Restore"},   {SC_MOVE, "&Move"},          {SC_SIZE, "&Size"},
    {SC_MINIMIZE, "Mi&nimize"}, {SC_MAXIMIZE, "Ma&ximize"},  {0, nullptr},
    {SC_CLOSE, "&Close\tAlt+F4"},
};

HMENU buildSystemMenu() {
    HMENU menu = CreatePopupMenu();
    for (const SystemItem& item : kSystemItems) {
        if (item.text)
            AppendMenu(menu, MF_STRING, item.id, item.text);
        else
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    }
    SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
    return menu;
}

// The items that make sense for the window as it is now.
void refreshSystemMenu(HWND hwnd, HMENU menu) {
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    bool minimized = IsIconic(hwnd), maximized = IsZoomed(hwnd);
    auto enable = [menu](UINT id, bool on) { EnableMenuItem(menu, id, on ? MF_ENABLED : MF_GRAYED); };
    enable(SC_RESTORE, minimized || maximized);
    enable(SC_MOVE, !maximized);
    enable(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
    enable(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
    enable(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
    enable(SC_CLOSE, !(GetClassLong(hwnd, GCL_STYLE) & CS_NOCLOSE));
}

// Alt pressed and released with no other key between opens the menu bar.
thread_local bool tAltAlone = false;

void dropSystemMenu(HWND hwnd, bool byKeyboard) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (!top || !(GetWindowLong(top, GWL_STYLE) & WS_SYSMENU)) return;
    HMENU menu = GetSystemMenu(top, FALSE);
    if (!menu) return;
    refreshSystemMenu(top, menu);
    RECT frame;
    GetWindowRect(top, &frame);
    TrackRequest request;
    request.menu = menu;
    request.at = POINT{frame.left, frame.top};
    request.owner = top;
    request.systemMenu = true;
    request.byKeyboard = byKeyboard;
    bool ok = false;
    UINT chosen = trackMenu(request, &ok);
    if (chosen) PostMessage(top, WM_SYSCOMMAND, chosen, 0);
}

} // namespace

bool keyboardMenuDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (msg) {
    case WM_SYSKEYDOWN:
        if (wParam == VK_MENU) {
            if (!(lParam & (1 << 30))) tAltAlone = true;
            return true;
        }
        tAltAlone = false;
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            PostMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return true;
    case WM_SYSKEYUP:
        if ((wParam == VK_MENU && tAltAlone) || wParam == VK_F10)
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        tAltAlone = false;
        return true;
    case WM_SYSCHAR:
        tAltAlone = false;
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) return true;
        if (lParam & (1 << 29))
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, wParam);
        return true;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != SC_KEYMENU) return false;
        // Space is the system menu's mnemonic; Alt alone and other mnemonics go to the menu bar,
        // and Windows beeps for a mnemonic nothing answers to.
        if (lParam == ' ')
            dropSystemMenu(hwnd, true);
        else if (!menuBarKey(hwnd, static_cast<char>(lParam)) && lParam != 0)
            MessageBeep(0);
        return true;
    default:
        return false;
    }
}

} // namespace platform::menus

using namespace platform::menus;

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HMENU menu = nullptr;
    {
        std::lock_guard<std::mutex> lock(gSystemMenusMutex);
        auto found = systemMenus().find(hwnd);
        if (found != systemMenus().end()) {
            if (IsMenu(found->second)) menu = found->second;
            if (revert || !menu) systemMenus().erase(found);
        }
    }
    if (revert) {
        // Back to the standard menu: the window's own copy goes.
        if (menu) DestroyMenu(menu);
        return nullptr;
    }
    if (menu) return menu;
    menu = buildSystemMenu();
    std::lock_guard<std::mutex> lock(gSystemMenusMutex);
    systemMenus()[hwnd] = menu;
    return menu;
}
