// Framework windows: top-level windows described by a section of a skin script, kept in one
// registry, created, positioned, dragged, docked, put in the notification area and closed by the
// framework. A window procedure hands every message it does not handle to vekDefWndProc.
#pragma once

#include <windows.h>

#include "veklist.h"
#include "vekscript.h"

// The framework's window messages.
#define WM_VEKDESTROY (WM_USER + 5)     // 1029: the window's record has been freed
#define WM_VEKINIT (WM_USER + 7)        // 1031: end of vekGUICreate; wParam = show parameter
#define WM_VEKNOTIFY (WM_USER + 8)      // 1032: wParam = PVEK_NOTIFY (or tray record), lParam = object
#define WM_VEKTRAY (WM_USER + 9)        // 1033: notification-area callback
#define WM_VEKCOMMAND (WM_USER + 10)    // 1034: LOWORD(wParam) = control id, HIWORD = code
#define WM_VEKACTIVATE (WM_USER + 11)   // 1035: to a control: act as if clicked
#define WM_VEKMENU (WM_USER + 12)       // 1036: wParam = item, lParam = menu control's id
#define WM_VEKCLOSE (WM_USER + 13)      // 1037: the owner frees its data
#define WM_VEKAPPBAR (WM_USER + 15)     // 1039: desktop-toolbar callback of docked windows
#define WM_VEKPRECLOSE (WM_USER + 16)   // 1040: may the window close? non-zero refuses
#define WM_VEKESCAPE (WM_USER + 18)     // 1042: Escape pressed; non-zero lets the key through
#define WM_VEKAFTERPAINT (WM_USER + 19) // 1043: wParam = PAINTSTRUCT* after the skin was drawn

// What vekGUIDestroy and vekGUIFree return once the window or record is gone: a control that gets
// it back from WM_VEKCOMMAND must not touch itself afterwards.
#define VEK_GONE 10

// The framework's own bit of the window style: a skinned, region-shaped window.
#define VEK_BITMAPWINDOW 0x00000100L

// GUI flags of windows and objects.
#define VEK_LOCKTORIGHT 0x001
#define VEK_LOCKTOBOTTOM 0x002
#define VEK_NOSIZE 0x004
#define VEK_2STATE 0x008
#define VEK_SYSTRAY 0x010
#define VEK_DOCKING 0x020
#define VEK_AUTOSIZEY 0x020
#define VEK_AUTOSIZEX2 0x040
#define VEK_AUTOSIZEY2 0x080
#define VEK_CENTER 0x200
#define VEK_VCENTER 0x400
#define VEK_AUTOSIZEX 0x800

// Menu alignment flags of objects.
#define MENU_TOP 0x10
#define MENU_LEFT 0x20
#define MENU_RIGHT 0x40
#define MENU_BOTTOM 0x80
#define MENU_XCENTER 0x100
#define MENU_YCENTER 0x200

// Dock edges.
#define VEK_DOCK_NONE 0
#define VEK_DOCK_LEFT 10
#define VEK_DOCK_RIGHT 20

// The identifier of a framework window's notification-area icon.
#define VEK_TRAY_ID 10

#ifdef __cplusplus
extern "C" {
#endif

struct VEK_SKIN;
typedef struct VEK_SKIN VEK_SKIN, *PVEK_SKIN;

// One framework window. Sixteen 32-bit fields on the 32-bit layout; pointers and handles are
// pointer-sized here.
typedef struct VEK_WINDOW {
    HWND hWnd;
    PVEK_SKIN pSkin;    // shape and background of a bitmap window, else null
    PVEK_LIST pObjects; // VEK_OBJECT records
    DWORD dwFlags;      // GUI flags (SysTray, Docking and NoSize matter for a window)
    LPARAM lParam;      // the owner's data
    int nNextID;        // identifier of the next control
    RECT rcNormal;      // rectangle before the VEK_MAX button filled the work area
    LPSTR szActivate;   // object that Enter activates
    LPSTR szEscape;     // object that Escape activates
    WORD uDock;         // dock edge
    WORD uDockW;        // undocked width
    WORD uDockH;        // undocked height
    WORD wUnused;
    int iMinW;
    int iMinH;
} VEK_WINDOW, *PVEK_WINDOW;

// The notification-area record of a SysTray window (sent with WM_VEKNOTIFY during creation).
typedef struct VEK_TRAY {
    HWND hWnd;
    UINT uID;       // always VEK_TRAY_ID
    int iIcon;      // icon index in the image list
    LPSTR szList;   // image-list name
    LPSTR szTip;    // tip text (63 characters are shown)
} VEK_TRAY, *PVEK_TRAY;

// Start and end. vekGUIInit reads the control and module caches and the theme and installs the
// message hook: 1, or 0 when a script can't be read. vekGUICleanup undoes all of it.
BOOL vekGUIInit(void);
void vekGUICleanup(void);

// Creates the window szName from szScript (or re-skins pExisting); null on failure.
PVEK_WINDOW vekGUICreate(LPCSTR szScript, LPCSTR szName, WNDPROC pfnProc, HINSTANCE hInstance,
                         PVEK_WINDOW pExisting, HWND hParent, int nShow);
PVEK_WINDOW vekGUIGetWindow(HWND hWnd);

// Closing. vekGUIDestroy asks the window first (WM_VEKPRECLOSE) unless forced: 0 when it refused,
// else VEK_GONE. vekGUIClose is the unforced form.
int vekGUIClose(HWND hWnd);
int vekGUIDestroy(HWND hWnd, BOOL bForce);
int vekGUIFree(PVEK_WINDOW pWindow);
void vekGUICloseAll(void);
void vekGUIMinimizeAll(void);

// Positions, remembered per user, theme and window class.
BOOL vekGUISavePos(HWND hWnd);
BOOL vekGUILoadPos(HWND hWnd, LPRECT pRect);
BOOL vekGUILoadRect(LPCSTR szName, LPRECT pRect);
BOOL vekGUIPos(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bOnScreen);
BOOL vekGUIMaximize(HWND hWnd);

// Docking to a screen edge as a desktop toolbar.
BOOL vekGUIDock(HWND hWnd, UINT uEdge, BOOL bKeepState);
BOOL vekGUIDockSize(PVEK_WINDOW pWindow);

// ORs the style keywords of a script line into the four words (any may be null).
void vekGUIGetStyles(PVEK_SCRIPT pScript, int iLine, LPDWORD pdwStyle, LPDWORD pdwExStyle,
                     LPDWORD pdwFlags, LPDWORD pdwMenuFlags);

// Notification area and icons.
BOOL vekGUITrayMod(HWND hWnd, LPCSTR szList, int iIcon, LPCSTR szFormat, ...);
BOOL vekGUITraySet(PVEK_TRAY pTray, int nOperation);
BOOL vekGUIClassIcon(HWND hWnd, HICON hIcon);

// The shared 256-colour palette.
BOOL vekGUILoadMainPal(LPCSTR szFile);
BOOL vekGUIRealize(HWND hWnd);
HPALETTE vekGUIGetPalette(void);

LRESULT CALLBACK vekDefWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK gGUIMsgHook(int nCode, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif
