// The store of menus and their items behind every HMENU, under the menu lock.
#include "ui/menus/menu_model.h"

#include <cstdint>
#include <map>

namespace platform::menus {
namespace {

// Owns every live menu, keyed by the HMENU handed out. It is reached only with the menu lock held.
std::map<HMENU, std::unique_ptr<Menu>>& table() {
    static std::map<HMENU, std::unique_ptr<Menu>> menus;
    return menus;
}

// Handles are never reused, so a stale HMENU fails instead of reaching a newer menu.
uintptr_t gNextHandle = 0x00C00010;

bool matchesCommand(const MenuItem& item, UINT id) {
    return item.id == id;
}

ItemPlace findByCommand(HMENU handle, UINT id, int depth) {
    Menu* menu = menuOf(handle);
    // The depth cap ends the search on submenus nested, or looping back, more than 16 levels deep.
    if (!menu || depth > 16) return {};
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (item.sub) {
            // Submenus are searched before the item itself is compared, so a match inside a popup
            // wins over a popup item with the same id.
            if (ItemPlace inner = findByCommand(item.sub, id, depth + 1); inner.menu) return inner;
        }
        if (matchesCommand(item, id)) return ItemPlace{menu, handle, i};
    }
    return {};
}

} // namespace

std::recursive_mutex& menuLock() {
    // Recursive because helpers take it while already holding it, as destroyMenu does on submenus
    // and findItem does through findByCommand.
    static std::recursive_mutex lock;
    return lock;
}

HMENU newMenu(bool popup) {
    MenuAccess access(menuLock());
    auto handle = reinterpret_cast<HMENU>(gNextHandle);
    // Handles advance by 4 and never go back.
    gNextHandle += 4;
    auto menu = std::make_unique<Menu>();
    menu->popup = popup;
    table()[handle] = std::move(menu);
    return handle;
}

Menu* menuOf(HMENU menu) {
    auto found = table().find(menu);
    return found == table().end() ? nullptr : found->second.get();
}

bool destroyMenu(HMENU handle) {
    MenuAccess access(menuLock());
    auto found = table().find(handle);
    if (found == table().end()) return false;
    // The entry is moved out and erased before the submenu walk. A submenu that is already gone
    // just returns false.
    std::unique_ptr<Menu> menu = std::move(found->second);
    table().erase(found);
    for (const MenuItem& item : menu->items) {
        if (item.sub) destroyMenu(item.sub);
    }
    return true;
}

ItemPlace findItem(HMENU handle, UINT item, bool byPosition) {
    MenuAccess access(menuLock());
    if (!byPosition) return findByCommand(handle, item, 0);
    Menu* menu = menuOf(handle);
    // By position, the index is checked against the item count; out of range gives an empty
    // ItemPlace.
    if (!menu || item >= menu->items.size()) return {};
    return ItemPlace{menu, handle, item};
}

bool itemFromFlags(UINT flags, UINT_PTR idOrSub, LPCSTR content, MenuItem* out) {
    MenuItem item;
    item.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBREAK |
                         MF_MENUBARBREAK | MFT_RADIOCHECK | MF_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP) {
        item.sub = reinterpret_cast<HMENU>(idOrSub);
        MenuAccess access(menuLock());
        // A popup item needs a live submenu, or the item is refused.
        if (!menuOf(item.sub)) return false;
    }
    // A popup item made this way answers to its submenu's handle as its command.
    item.id = static_cast<UINT>(idOrSub);
    if (flags & MF_SEPARATOR) {
        // A separator drops every other type bit.
        item.type = MFT_SEPARATOR;
    } else if (flags & MF_OWNERDRAW) {
        item.data = reinterpret_cast<ULONG_PTR>(content);
    } else if (flags & MF_BITMAP) {
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(content));
    } else if (content) {
        item.text = content;
    }
    *out = std::move(item);
    return true;
}

UINT stateFlags(const MenuItem& item) {
    UINT flags = item.type | item.state;
    // A popup item reports its submenu's item count in the high byte and its flags, with MF_POPUP,
    // in the low byte. Example: three items and MF_GRAYED give 0x0311.
    if (!item.sub) return flags & 0xFFFF;
    size_t count = 0;
    {
        MenuAccess access(menuLock());
        if (Menu* sub = menuOf(item.sub)) count = sub->items.size();
    }
    return static_cast<UINT>((count << 8) | ((flags | MF_POPUP) & 0xFF));
}

std::vector<MenuItem> snapshot(HMENU handle) {
    MenuAccess access(menuLock());
    Menu* menu = menuOf(handle);
    // The copy is made under the lock, so callers can use it after the lock is released.
    return menu ? menu->items : std::vector<MenuItem>{};
}

} // namespace platform::menus
