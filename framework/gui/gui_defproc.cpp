// Default handling of framework windows: closing and destruction in the framework's order, the
// built-in objects (VEK_Sys, VEK_HIDE, VEK_EXIT, VEK_MAX), activation of objects and plug-in
// defines, painting and shaping of bitmap windows, and the mouse on their edges.
#include "gui_internal.h"

#include "vekutil.h"

#include <stdio.h>
#include <string.h>

namespace {

bool isToolWindow(HWND hWnd) {
    return (GetWindowLong(hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

// The window dies: its owner hears WM_VEKCLOSE while the record still stands, then the record
// goes, then WM_VEKDESTROY.
void destroyed(PVEK_WINDOW window) {
    HWND hWnd = window->hWnd;
    // The position is saved before the owner's close handling runs and before any part of the
    // record is released.
    vekGUISavePos(hWnd);
    SendMessage(hWnd, WM_VEKCLOSE, 0, 0);
    // This must come before vekGUIFree, because each control's own destroy handling looks up its
    // object through this record.
    vekgui::destroyControls(window);
    // The tray flag is read now because the record is freed below.
    bool tray = (window->dwFlags & VEK_SYSTRAY) != 0;
    // otherWindowRects skips records whose hWnd is null, so snapping ignores this window from here
    // on.
    window->hWnd = NULL;
    if (tray) {
        VEK_TRAY record = {hWnd, VEK_TRAY_ID, 0, NULL, NULL};
        vekGUITraySet(&record, 2);
    }
    vekGUIFree(window);
    // Only the local hWnd is used here; window must not be touched after vekGUIFree.
    SendMessage(hWnd, WM_VEKDESTROY, 0, 0);
}

// The built-in objects; VEK_GONE when the window went, -1 when the name is not built in.
LRESULT builtIn(HWND hWnd, const char* name, LPARAM cause) {
    if (vekgui::sameText(name, "VEK_Sys")) {
        if (cause == WM_LBUTTONDBLCLK) return vekGUIClose(hWnd) ? VEK_GONE : 0;
        // Alt then Space opens the system menu. 0x20000000 sets the context-code bit, which marks
        // Alt as held.
        PostMessage(hWnd, WM_SYSKEYDOWN, VK_MENU, 0x20000000);
        PostMessage(hWnd, WM_SYSKEYDOWN, VK_SPACE, 0x20000000);
        return 0;
    }
    if (vekgui::sameText(name, "VEK_HIDE")) {
        // Tool windows are hidden rather than minimised, both here and on SIZE_MINIMIZED.
        ShowWindow(hWnd, isToolWindow(hWnd) ? SW_HIDE : SW_MINIMIZE);
        return 0;
    }
    if (vekgui::sameText(name, "VEK_EXIT")) return vekGUIClose(hWnd) ? VEK_GONE : 0;
    if (vekgui::sameText(name, "VEK_MAX")) {
        vekGUIMaximize(hWnd);
        return 0;
    }
    return -1;
}

// A click on an object that names another object or a plug-in's Notify define.
LRESULT activate(HWND hWnd, PVEK_OBJECT clicked, LPARAM cause) {
    // Built-in names take precedence over the object's szActivate.
    LRESULT handled = builtIn(hWnd, clicked->ObjName, cause);
    if (handled >= 0) return handled;
    if (!clicked->szActivate) return 0;
    // The plug-in may close the window, and the object's strings with it.
    char target[256];
    // Names longer than 255 characters are cut, for example a 300-character name keeps its first
    // 255. Both the lookup and vekObjGetWnd use this copy.
    snprintf(target, sizeof target, "%s", clicked->szActivate);
    PTHEME_DEFINE define = vekThemeGetDefine(target);
    // Only a define whose command is Notify, and whose owner plug-in has pfnF4, is told of the
    // click.
    if (define && vekgui::sameText(define->szCommand, "Notify") && define->pOwner &&
        define->pOwner->pfnF4)
        define->pOwner->pfnF4(vekMainGet(), NM_PLUG_NOTIFY, (WPARAM)define, 0);
    // The record is checked again because the plug-in call may have destroyed the window.
    if (!vekGUIGetWindow(hWnd)) return VEK_GONE;
    HWND other = vekObjGetWnd(hWnd, target);
    // The named object gets the clicked object in wParam. The keyboard hook sends the same message
    // with 13 instead.
    if (other) SendMessage(other, WM_VEKACTIVATE, (WPARAM)clicked, 0);
    return 0;
}

void paintSkin(PVEK_WINDOW window) {
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(window->hWnd, &paint);
    // When BeginPaint fails, nothing is drawn and EndPaint is not called.
    if (!hdc) return;
    // The palette is selected and realised before skinPaint so that the bitmap's colours map on
    // palette displays.
    if (vekGUIGetPalette()) {
        SelectPalette(hdc, vekGUIGetPalette(), FALSE);
        RealizePalette(hdc);
    }
    vekgui::skinPaint(window, hdc);
    // The owner can draw over the skin with the same PAINTSTRUCT before EndPaint validates the
    // area.
    SendMessage(window->hWnd, WM_VEKAFTERPAINT, (WPARAM)&paint, 0);
    EndPaint(window->hWnd, &paint);
}

void sized(PVEK_WINDOW window, WPARAM kind) {
    HWND hWnd = window->hWnd;
    if (kind == SIZE_MAXIMIZED) {
        // System maximising is undone at once. VEK_MAX uses vekGUIMaximize instead.
        ShowWindow(hWnd, SW_RESTORE);
        return;
    }
    if (kind == SIZE_MINIMIZED) {
        if (isToolWindow(hWnd)) ShowWindow(hWnd, SW_HIDE);
        return;
    }
    if (!window->pSkin) return;
    // After the layout, the window's edges are recorded so that the next size change can be
    // measured against them.
    vekObjLayout(window);
    RECT rect;
    if (GetWindowRect(hWnd, &rect)) {
        window->pSkin->iLastRight = rect.right;
        window->pSkin->iLastBottom = rect.bottom;
    }
}

LPCSTR cursorFor(UINT edges) {
    // The edge bits are 1 left, 2 right, 4 bottom and 8 top. For example, 9 (top and left) and 6
    // (bottom and right) give NWSE, 10 gives NESW, 2 gives WE, and 4 or 8 gives NS.
    bool left = edges & 1, right = edges & 2, bottom = edges & 4, top = edges & 8;
    if ((top && left) || (bottom && right)) return IDC_SIZENWSE;
    if ((top && right) || (bottom && left)) return IDC_SIZENESW;
    if (left || right) return IDC_SIZEWE;
    return IDC_SIZENS;
}

// The mouse over a bitmap window: its edge (if any) is noted and shown by the cursor, and the
// mouse is held while over an edge so that leaving it is seen.
void mouseOver(PVEK_WINDOW window, LPARAM lParam) {
    PVEK_SKIN skin = window->pSkin;
    // While a drag loop runs, that loop follows the mouse itself, so edge tracking pauses.
    if (!skin || skin->bDragging || (window->dwFlags & VEK_NOSIZE)) return;
    // The SHORT casts keep negative coordinates, which arrive under capture when the mouse is left
    // of or above the client area.
    POINT point = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
    UINT edges = vekgui::skinEdgeAt(window, point);
    // While uEdge is nonzero, WM_SETCURSOR returns TRUE, so the sizing cursor set here is not
    // reset.
    skin->uEdge = edges;
    if (edges) {
        SetCursor(LoadCursor(NULL, cursorFor(edges)));
        if (GetCapture() != window->hWnd) SetCapture(window->hWnd);
    } else if (GetCapture() == window->hWnd) {
        ReleaseCapture();
        SetCursor(LoadCursor(NULL, IDC_ARROW));
    }
}

bool maximised(HWND hWnd) {
    char state[8] = "";
    HWND button = vekObjGetWnd(hWnd, "VEK_MAX");
    // A window counts as maximised only when its VEK_MAX object's text is exactly "-". A window
    // without that object never counts.
    return button && GetWindowText(button, state, sizeof state) && strcmp(state, "-") == 0;
}

void buttonDown(PVEK_WINDOW window, LPARAM lParam) {
    bool noSize = (window->dwFlags & VEK_NOSIZE) != 0;
    // A window with neither VEK_NOSIZE nor a skin is left to the default handling. A VEK_NOSIZE
    // window is moved but never resized.
    if ((!noSize && !window->pSkin) || maximised(window->hWnd)) return;
    POINT grab = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
    UINT edges = noSize ? 0 : vekgui::skinEdgeAt(window, grab);
    // The drag loops take a screen point, so the point is converted after the edge test, which
    // uses client coordinates.
    ClientToScreen(window->hWnd, &grab);
    if (edges) vekgui::dragResize(window, edges, grab);
    else vekgui::dragMove(window, grab);
}

} // namespace

LRESULT CALLBACK vekDefWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PVEK_WINDOW window = vekGUIGetWindow(hWnd);
    // Messages for windows without a record go straight to DefWindowProc.
    if (!window) return DefWindowProc(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_RESTORE) {
            ShowWindow(hWnd, SW_SHOW);
            // Show then restore, so that a hidden tool or tray window reappears as well.
            ShowWindow(hWnd, SW_RESTORE);
            return 0;
        }
        if ((wParam & 0xFFF0) == SC_MAXIMIZE) return 0;
        break;
    case WM_CLOSE:
        // Closing goes through vekGUIDestroy rather than DefWindowProc's DestroyWindow.
        vekGUIDestroy(hWnd, FALSE);
        return 0;
    case WM_QUERYENDSESSION:
    case WM_ERASEBKGND:
        // Returning 1 allows the session to end, and reports the background as erased so that
        // nothing is erased before painting.
        return 1;
    case WM_ENDSESSION:
        if (wParam) {
            SendMessage(hWnd, WM_VEKPRECLOSE, 0, 0);
            // DestroyWindow leads to WM_DESTROY and from there to destroyed.
            DestroyWindow(hWnd);
        }
        return 0;
    case WM_DESTROY:
        destroyed(window);
        return 0;
    case WM_ACTIVATE:
    case WM_NCACTIVATE: {
        HWND title = vekObjGetWnd(hWnd, "Title");
        if (title) InvalidateRect(title, NULL, TRUE);
        break;
    }
    case WM_QUERYNEWPALETTE:
        return vekGUIRealize(hWnd);
    case WM_PALETTECHANGED:
        // A change this window caused itself is ignored, which avoids realising the palette twice.
        if ((HWND)wParam != hWnd) vekGUIRealize(hWnd);
        return 0;
    case WM_SIZE:
        sized(window, wParam);
        return 0;
    case WM_PAINT:
        if (!window->pSkin) break;
        paintSkin(window);
        return 0;
    case WM_MOUSEMOVE:
        mouseOver(window, lParam);
        return 0;
    case WM_SETCURSOR:
        if (window->pSkin && window->pSkin->uEdge) return TRUE;
        break;
    case WM_LBUTTONDOWN:
        buttonDown(window, lParam);
        return 0;
    case WM_SHOWWINDOW:
        if (window->uDock) {
            UINT edge = window->uDock;
            // A docked window leaves its edge while hidden and takes it again when shown.
            // bKeepState leaves uDock as it is, so the edge is remembered.
            vekGUIDock(hWnd, wParam ? edge : VEK_DOCK_NONE, TRUE);
            window->uDock = (WORD)edge;
        }
        break;
    case WM_VEKTRAY:
        if (lParam == WM_LBUTTONDBLCLK) {
            ShowWindow(hWnd, SW_RESTORE);
            ShowWindow(hWnd, SW_SHOW);
            SetForegroundWindow(hWnd);
        }
        return 0;
    case WM_VEKAPPBAR:
        vekGUIDockSize(window);
        return 0;
    case WM_VEKCOMMAND: {
        // Only notification code 0 activates an object. lParam carries the cause, such as
        // WM_LBUTTONDBLCLK, on to builtIn.
        if (HIWORD(wParam) != 0) return 0;
        PVEK_OBJECT object = vekObjGetByID(LOWORD(wParam), hWnd);
        return object ? activate(hWnd, object, lParam) : 0;
    }
    case WM_VEKMENU: {
        PTHEME_DEFINE item = (PTHEME_DEFINE)wParam;
        if (!item || !item->szName) return 0;
        // A cause of 0 makes VEK_Sys open the system menu rather than close the window. A name
        // that is not built in yields 0.
        LRESULT handled = builtIn(hWnd, item->szName, 0);
        return handled < 0 ? 0 : handled;
    }
    default:
        break;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}
