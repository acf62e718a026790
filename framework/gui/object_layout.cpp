// Re-laying a window's objects after its size changed: sizes as percentages of the window, edges
// that follow the client area's right or bottom edge (or a sibling's), objects locked to the right
// or bottom edge, and centring. Objects are taken in list order, so a sibling named by AlignX or
// AlignY has already moved when it appears earlier in the list.
#include "gui_internal.h"

namespace {

struct Box {
    int x, y, w, h;
};

// An object's rectangle relative to the window's client area.
bool boxOf(HWND parent, HWND control, RECT* rect) {
    if (!control || !GetWindowRect(control, rect)) return false;
    MapWindowPoints(NULL, parent, (LPPOINT)rect, 2);
    return true;
}

void layOut(HWND parent, PVEK_OBJECT object, int windowW, int windowH, const RECT& client) {
    RECT now;
    if (!boxOf(parent, object->hWnd, &now)) return;
    Box box = {now.left, now.top, now.right - now.left, now.bottom - now.top};
    DWORD flags = object->dwFlags;
    PVEK_OBJECT alignX = object->szAlignX ? vekObjGetByName(object->szAlignX, parent) : NULL;
    PVEK_OBJECT alignY = object->szAlignY ? vekObjGetByName(object->szAlignY, parent) : NULL;
    RECT ax, ay;
    bool haveX = alignX && alignX != object && boxOf(parent, alignX->hWnd, &ax);
    bool haveY = alignY && alignY != object && boxOf(parent, alignY->hWnd, &ay);
    bool repaint = false;

    if (flags & VEK_AUTOSIZEX2) box.w = windowW * object->x3 / 100;
    if (flags & VEK_AUTOSIZEY2) box.h = windowH * object->y3 / 100;
    if (flags & VEK_AUTOSIZEX) {
        box.w = (haveX ? ax.left : client.right) - object->x2 - box.x;
        repaint = true;
    }
    if (flags & VEK_AUTOSIZEY) {
        box.h = (haveY ? ay.top : client.bottom) - object->y2 - box.y;
        repaint = true;
    }
    if (flags & VEK_LOCKTORIGHT) {
        if (haveX) {
            int w = client.right - object->x2 - ax.right;
            if (w != box.w) {
                box.w = w;
                if (!(alignX->dwFlags & VEK_LOCKTORIGHT)) repaint = true;
            }
        }
        box.x = windowW - object->x2 - box.w;
    }
    if (flags & VEK_LOCKTOBOTTOM) {
        if (haveY) {
            int h = client.bottom - object->y2 - ay.bottom;
            if (h != box.h) {
                box.h = h;
                if (!(alignY->dwFlags & VEK_LOCKTOBOTTOM)) repaint = true;
            }
        }
        box.y = windowH - object->y2 - box.h;
    }
    if (flags & VEK_CENTER) box.x = (client.right - client.left - box.w) / 2;
    if (flags & VEK_VCENTER) box.y = (client.bottom - client.top - box.h) / 2;
    if (box.w < 0) box.w = 0;
    if (box.h < 0) box.h = 0;
    MoveWindow(object->hWnd, box.x, box.y, box.w, box.h, repaint);
}

} // namespace

void vekObjLayout(PVEK_WINDOW pWindow) {
    if (!pWindow || !pWindow->pObjects || !IsWindow(pWindow->hWnd)) return;
    HWND hWnd = pWindow->hWnd;
    RECT window, client;
    GetWindowRect(hWnd, &window);
    GetClientRect(hWnd, &client);
    PVEK_LIST objects = pWindow->pObjects;
    if (!vekListLock(objects)) return;
    for (DWORD i = 0; i < objects->count; i++) {
        PVEK_OBJECT object = (PVEK_OBJECT)objects->items[i];
        if (object && object->hWnd)
            layOut(hWnd, object, window.right - window.left, window.bottom - window.top, client);
    }
    vekListUnlock(objects);
}
