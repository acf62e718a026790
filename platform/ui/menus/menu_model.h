// Menus as data: every HMENU names a list of items kept here, apart from any window. The API calls
// and the tracker reach items through these helpers, which take the menu lock themselves.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::menus {

struct MenuItem {
    UINT type = MFT_STRING;  // MFT_ bits (MF_POPUP is not stored: sub says it)
    UINT state = 0;          // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
    UINT id = 0;
    HMENU sub = nullptr;
    HBITMAP checkedBitmap = nullptr;
    HBITMAP uncheckedBitmap = nullptr;
    HBITMAP bitmap = nullptr; // MFT_BITMAP's picture, or hbmpItem
    ULONG_PTR data = 0;
    std::string text;
};

struct Menu {
    bool popup = true;
    std::vector<MenuItem> items;
};

// The lock every helper below takes; callers hold it through a MenuAccess.
std::recursive_mutex& menuLock();
using MenuAccess = std::lock_guard<std::recursive_mutex>;

HMENU newMenu(bool popup);
// Null when `menu` is not a live menu. Hold the lock while using the result.
Menu* menuOf(HMENU menu);
// Forgets the menu and, recursively, its submenus.
bool destroyMenu(HMENU menu);

// Where an item is: its menu and index. MF_BYCOMMAND looks through submenus too, depth first,
// as Windows does.
struct ItemPlace {
    Menu* menu = nullptr;
    HMENU handle = nullptr;
    size_t index = 0;
    MenuItem* item() const { return menu ? &menu->items[index] : nullptr; }
};
ItemPlace findItem(HMENU menu, UINT item, bool byPosition);

// Old-style flags (MF_) as an item: `idOrSub` is the id or, with MF_POPUP, the submenu;
// `content` the text, bitmap or owner-draw data. False on a flag mix Windows refuses.
bool itemFromFlags(UINT flags, UINT_PTR idOrSub, LPCSTR content, MenuItem* out);
// The MF_ flags GetMenuState reports for an item.
UINT stateFlags(const MenuItem& item);

// Copies of a menu's items for drawing and tracking outside the lock. Empty when not a menu.
std::vector<MenuItem> snapshot(HMENU menu);

} // namespace platform::menus
