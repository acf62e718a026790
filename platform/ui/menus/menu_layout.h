// How a popup menu looks: item rectangles at Windows' classic sizes (owner-drawn items as
// WM_MEASUREITEM answers), and painting into the menu window (owner-drawn items through
// WM_DRAWITEM to the owner).
#pragma once

#include "ui/menus/menu_model.h"

#include <vector>

namespace platform::menus {

constexpr int kMenuBorder = 3;

struct MenuLayout {
    std::vector<RECT> rects; // client coordinates of the menu window, one per item
    SIZE size{};             // the whole window
};

// Asks the owner for owner-drawn items' sizes.
MenuLayout layoutMenu(HWND owner, const std::vector<MenuItem>& items);
void paintMenu(HDC hdc, HWND owner, HMENU menu, const std::vector<MenuItem>& items,
               const MenuLayout& layout, int hot);
// The item under a client point, -1 for none (separators count as items).
int itemAt(const MenuLayout& layout, POINT at);
// The character after the single '&' of an item's text, lower-cased; 0 when it has none.
char mnemonicOf(const MenuItem& item);

} // namespace platform::menus
