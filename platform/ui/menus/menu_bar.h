// A top-level window's menu bar (SetMenu): one row of items between the frame and the client
// area. Default WM_NCCALCSIZE leaves room for it, the frame painting draws it, WM_NCHITTEST calls
// it HTMENU, and a press on an item or its mnemonic with Alt drops the item's popup (or sends the
// item's command at once when it has none).
#pragma once

#include <windows.h>

class QPainter;
class QRect;

namespace platform::menus {

// The bar's height, 0 when the window has no menu bar. Without the kernel lock.
int menuBarHeight(HWND hwnd);
// Draws the bar into `bar`, a rectangle of the window's widget.
void paintMenuBar(HWND hwnd, QPainter& painter, const QRect& bar);
// The bar in the window's client coordinates (above the client area, so its top is negative);
// empty when the window has none.
RECT menuBarRect(HWND hwnd);
// WM_NCLBUTTONDOWN with HTMENU at a screen point.
void menuBarPressed(HWND hwnd, POINT screen);
// SC_KEYMENU for a window with a menu bar: 0 opens the first item, a character the item whose
// mnemonic it is. False when the window has no bar or no item answers to the character.
bool menuBarKey(HWND hwnd, char key);

} // namespace platform::menus
