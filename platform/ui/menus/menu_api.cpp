// The menu calls over the model: building, changing, asking and destroying menus.
#include "base/text_out.h"
#include "ui/menus/menu_model.h"

#include <algorithm>
#include <cstring>

using namespace platform::menus;

namespace {

bool byPosition(UINT flags) {
    return (flags & MF_BYPOSITION) != 0;
}

// The menu, or an error for a handle that is not one.
Menu* liveMenu(HMENU menu) {
    Menu* m = menuOf(menu);
    if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

ItemPlace placeOrError(HMENU menu, UINT item, bool position) {
    if (!liveMenu(menu)) return {};
    ItemPlace place = findItem(menu, item, position);
    if (!place.menu) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return place;
}

// Inserts before `position`; a position past the end (or -1) appends, by position. By command
// the item must exist.
BOOL insertAt(HMENU menu, UINT position, bool byPos, MenuItem item) {
    MenuAccess access(menuLock());
    Menu* m = liveMenu(menu);
    if (!m) return FALSE;
    if (byPos) {
        size_t at = std::min<size_t>(position, m->items.size());
        m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    ItemPlace place = findItem(menu, position, false);
    if (!place.menu) {
        // Windows appends an item it cannot place by command.
        m->items.push_back(std::move(item));
        return TRUE;
    }
    place.menu->items.insert(place.menu->items.begin() + static_cast<ptrdiff_t>(place.index),
                             std::move(item));
    return TRUE;
}

// MENUITEMINFO onto an item, as its fMask says.
bool applyInfo(const MENUITEMINFO& info, MenuItem& item) {
    if (info.fMask & MIIM_SUBMENU) {
        if (info.hSubMenu && !menuOf(info.hSubMenu)) return false;
        item.sub = info.hSubMenu;
    }
    if (info.fMask & MIIM_TYPE) {
        // The old combined flag: the type, and the text or bitmap in dwTypeData.
        item.type = info.fType;
        item.text.clear();
        item.bitmap = nullptr;
        if (info.fType & MFT_BITMAP)
            item.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
        else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info.dwTypeData)
            item.text = info.dwTypeData;
    }
    if (info.fMask & MIIM_FTYPE) item.type = info.fType;
    if (info.fMask & MIIM_STRING) item.text = info.dwTypeData ? info.dwTypeData : "";
    if (info.fMask & MIIM_BITMAP) item.bitmap = info.hbmpItem;
    if (info.fMask & MIIM_STATE) item.state = info.fState;
    if (info.fMask & MIIM_ID) item.id = info.wID;
    if (info.fMask & MIIM_CHECKMARKS) {
        item.checkedBitmap = info.hbmpChecked;
        item.uncheckedBitmap = info.hbmpUnchecked;
    }
    if (info.fMask & MIIM_DATA) item.data = info.dwItemData;
    return true;
}

bool infoSizeOk(const MENUITEMINFO* info) {
    if (info && info->cbSize >= offsetof(MENUITEMINFO, hbmpItem)) return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

void copyText(const std::string& text, MENUITEMINFO& info) {
    if (!info.dwTypeData || info.cch == 0) {
        info.cch = static_cast<UINT>(text.size());
        return;
    }
    info.cch = static_cast<UINT>(platform::copyTextOut(text, info.dwTypeData, info.cch));
}

// Moves an item out of its menu; with `destroy` its submenu goes too.
BOOL takeOut(HMENU menu, UINT position, UINT flags, bool destroy) {
    HMENU sub = nullptr;
    {
        MenuAccess access(menuLock());
        ItemPlace place = placeOrError(menu, position, byPosition(flags));
        if (!place.menu) return FALSE;
        sub = place.item()->sub;
        place.menu->items.erase(place.menu->items.begin() + static_cast<ptrdiff_t>(place.index));
    }
    if (destroy && sub) destroyMenu(sub);
    return TRUE;
}

} // namespace

HMENU WINAPI CreateMenu(void) {
    return newMenu(false);
}

HMENU WINAPI CreatePopupMenu(void) {
    return newMenu(true);
}

BOOL WINAPI DestroyMenu(HMENU menu) {
    if (destroyMenu(menu)) return TRUE;
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
}

BOOL WINAPI IsMenu(HMENU menu) {
    MenuAccess access(menuLock());
    return menuOf(menu) ? TRUE : FALSE;
}

BOOL WINAPI AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idNewItem, newItem);
}

BOOL WINAPI InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem,
                       LPCSTR newItem) {
    MenuItem item;
    if (!itemFromFlags(flags, idNewItem, newItem, &item)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    return insertAt(menu, position, byPosition(flags), std::move(item));
}

BOOL WINAPI ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem,
                       LPCSTR newItem) {
    MenuItem item;
    if (!itemFromFlags(flags, idNewItem, newItem, &item)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    HMENU oldSub = nullptr;
    {
        MenuAccess access(menuLock());
        ItemPlace place = placeOrError(menu, position, byPosition(flags));
        if (!place.menu) return FALSE;
        MenuItem& target = *place.item();
        if (target.sub != item.sub) oldSub = target.sub;
        item.checkedBitmap = target.checkedBitmap;
        item.uncheckedBitmap = target.uncheckedBitmap;
        target = std::move(item);
    }
    // A submenu the item no longer opens is destroyed with the change, as Windows does.
    if (oldSub) destroyMenu(oldSub);
    return TRUE;
}

BOOL WINAPI InsertMenuItem(HMENU menu, UINT position, BOOL byPos, LPCMENUITEMINFO info) {
    if (!infoSizeOk(info)) return FALSE;
    MenuItem item;
    {
        MenuAccess access(menuLock());
        if (!applyInfo(*info, item)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
    }
    return insertAt(menu, position, byPos != FALSE, std::move(item));
}

BOOL WINAPI SetMenuItemInfo(HMENU menu, UINT position, BOOL byPos, LPCMENUITEMINFO info) {
    if (!infoSizeOk(info)) return FALSE;
    MenuAccess access(menuLock());
    ItemPlace place = placeOrError(menu, position, byPos != FALSE);
    if (!place.menu) return FALSE;
    MenuItem changed = *place.item();
    if (!applyInfo(*info, changed)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    *place.item() = std::move(changed);
    return TRUE;
}

BOOL WINAPI GetMenuItemInfo(HMENU menu, UINT position, BOOL byPos, LPMENUITEMINFO info) {
    if (!infoSizeOk(info)) return FALSE;
    MenuAccess access(menuLock());
    ItemPlace place = placeOrError(menu, position, byPos != FALSE);
    if (!place.menu) return FALSE;
    const MenuItem& item = *place.item();
    UINT mask = info->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = item.type;
    if (mask & MIIM_TYPE) {
        if (item.type & MFT_BITMAP)
            info->dwTypeData = reinterpret_cast<LPSTR>(item.bitmap);
        else if (!(item.type & (MFT_SEPARATOR | MFT_OWNERDRAW)))
            copyText(item.text, *info);
    }
    if (mask & MIIM_STRING) copyText(item.text, *info);
    if (mask & MIIM_BITMAP) info->hbmpItem = item.bitmap;
    if (mask & MIIM_STATE) info->fState = item.state;
    if (mask & MIIM_ID) info->wID = item.id;
    if (mask & MIIM_SUBMENU) info->hSubMenu = item.sub;
    if (mask & MIIM_CHECKMARKS) {
        info->hbmpChecked = item.checkedBitmap;
        info->hbmpUnchecked = item.uncheckedBitmap;
    }
    if (mask & MIIM_DATA) info->dwItemData = item.data;
    return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return takeOut(menu, position, flags, true);
}

BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return takeOut(menu, position, flags, false);
}

int WINAPI GetMenuItemCount(HMENU menu) {
    MenuAccess access(menuLock());
    Menu* m = liveMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
    MenuAccess access(menuLock());
    ItemPlace place = findItem(menu, static_cast<UINT>(position), true);
    if (!place.menu || place.item()->sub) return static_cast<UINT>(-1);
    return place.item()->id;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
    MenuAccess access(menuLock());
    ItemPlace place = findItem(menu, static_cast<UINT>(position), true);
    return place.menu ? place.item()->sub : nullptr;
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
    MenuAccess access(menuLock());
    ItemPlace place = findItem(menu, item, byPosition(check));
    if (!place.menu) return static_cast<DWORD>(-1);
    UINT& state = place.item()->state;
    DWORD old = state & MF_CHECKED;
    state = (state & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    MenuAccess access(menuLock());
    ItemPlace from = findItem(menu, first, byPosition(flags));
    ItemPlace to = findItem(menu, last, byPosition(flags));
    ItemPlace chosen = findItem(menu, check, byPosition(flags));
    if (!from.menu || from.menu != to.menu || chosen.menu != from.menu) return FALSE;
    for (size_t i = std::min(from.index, to.index); i <= std::max(from.index, to.index); ++i) {
        MenuItem& item = from.menu->items[i];
        item.state &= ~MF_CHECKED;
        if (i == chosen.index) {
            item.state |= MF_CHECKED;
            item.type |= MFT_RADIOCHECK;
        }
    }
    return TRUE;
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    MenuAccess access(menuLock());
    ItemPlace place = findItem(menu, item, byPosition(enable));
    if (!place.menu) return -1;
    UINT& state = place.item()->state;
    UINT old = state & (MF_GRAYED | MF_DISABLED);
    state = (state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem copy;
    {
        MenuAccess access(menuLock());
        ItemPlace place = findItem(menu, item, byPosition(flags));
        if (!place.menu) return static_cast<UINT>(-1);
        copy = *place.item();
    }
    return stateFlags(copy);
}

int WINAPI GetMenuString(HMENU menu, UINT item, LPSTR buffer, int bufferSize, UINT flags) {
    MenuAccess access(menuLock());
    ItemPlace place = findItem(menu, item, byPosition(flags));
    if (!place.menu) return 0;
    const std::string& text = place.item()->text;
    if (!buffer || bufferSize <= 0) return static_cast<int>(text.size());
    return static_cast<int>(platform::copyTextOut(text, buffer, bufferSize));
}

BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPos) {
    MenuAccess access(menuLock());
    Menu* m = liveMenu(menu);
    if (!m) return FALSE;
    for (MenuItem& each : m->items)
        each.state &= ~MF_DEFAULT;
    if (item == static_cast<UINT>(-1)) return TRUE;
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& each = m->items[i];
        if (byPos ? i == item : (!each.sub && each.id == item)) {
            each.state |= MF_DEFAULT;
            return TRUE;
        }
    }
    return FALSE;
}

UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPos, UINT) {
    MenuAccess access(menuLock());
    Menu* m = liveMenu(menu);
    if (!m) return static_cast<UINT>(-1);
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (m->items[i].state & MF_DEFAULT) return byPos ? static_cast<UINT>(i) : m->items[i].id;
    }
    return static_cast<UINT>(-1);
}

LONG WINAPI GetMenuCheckMarkDimensions(void) {
    return MAKELONG(13, 13);
}
