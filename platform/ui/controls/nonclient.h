// The parts of a window's frame the layer draws inside its border: the sunken client edge
// (WS_EX_CLIENTEDGE, WS_EX_STATICEDGE) and the window scroll bars (WS_HSCROLL, WS_VSCROLL). Default
// WM_NCCALCSIZE leaves room for them, WM_NCHITTEST finds them, and a press on a bar scrolls.
#pragma once

#include <windows.h>

class QPainter;
class QPoint;

// WM_NCHITTEST's answer over a menu bar.
#ifndef HTMENU
#define HTMENU 5
#endif

namespace platform::ui::controls {

// How wide the sunken edge of a window with these extended styles is, each side.
int edgeWidth(DWORD exStyle);
// Takes the edge and the scroll bars off `rect`, a window rectangle already inside its border.
void shrinkForNonClient(DWORD style, DWORD exStyle, RECT* rect);
// A bar's rectangle in the window's client coordinates; SB_CTL gives the client rectangle.
RECT scrollBarRect(HWND hwnd, int bar);
// HTHSCROLL / HTVSCROLL over a shown bar, HTCLIENT elsewhere.
LRESULT nonClientHitTest(HWND hwnd, POINT screen);
// WM_NCLBUTTONDOWN / WM_NCLBUTTONDBLCLK: a press on a window scroll bar.
void nonClientButtonDown(HWND hwnd, WPARAM hit, LPARAM screenPoint);
// Asks the window's widget to show its frame again.
void redrawNonClient(HWND hwnd);
// Draws the edge and scroll bars; `client` is where the client area's corner lies in `painter`.
// Call without the kernel lock.
void paintNonClient(HWND hwnd, QPainter& painter, const QPoint& client);

} // namespace platform::ui::controls
