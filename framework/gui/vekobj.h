// Objects: the controls inside framework windows, each made from one skin-script statement by a
// creation function that a control module exports, kept in its window's object list and found by
// name or identifier. "controls.vek" maps control types to creation functions, "cache.vek" names
// the modules loaded at start-up.
#pragma once

#include <windows.h>

#include "vekgui.h"

#ifdef __cplusplus
extern "C" {
#endif

// One control. Sixty bytes on the 32-bit layout; pointers and handles are pointer-sized here.
typedef struct VEK_OBJECT {
    LPSTR ObjName;
    int iHeight; // at creation
    int iWidth;  // at creation
    int iBitX;   // offsets into the control's bitmap
    int iBitY;
    SHORT x2; // right margin
    SHORT y2; // bottom margin
    SHORT x3; // width percentage
    SHORT y3; // height percentage
    HWND hWnd;
    DWORD dwFlags;      // GUI flags
    LPSTR szActivate;   // object or theme define a click activates
    DWORD dwMenuFlags;  // MENU_ flags
    LPVOID pData;       // the control's own state, owned by the control
    DWORD dwReserved;
    LPSTR szAlignX; // sibling whose left edge bounds this object on the right
    LPSTR szAlignY; // sibling whose top edge bounds this object below
} VEK_OBJECT, *PVEK_OBJECT;

// What controls send with WM_VEKNOTIFY.
typedef struct VEK_NOTIFY {
    HWND hWnd;      // the control
    DWORD dwCode;   // notification code (the control's own)
    LPARAM lValue;  // code-specific value, e.g. the message that caused it
} VEK_NOTIFY, *PVEK_NOTIFY;

// A control type's creation function: returns the identifier it used; the next control gets one
// more.
typedef int (*VEK_CONTROL_CREATE)(HWND hParent, PVEK_SCRIPT pScript, int iLine, int nID,
                                  PVEK_WINDOW pWindow);

BOOL vekObjCreate(HWND hParent, LPCSTR szClass, WNDPROC pfnProc, DWORD dwExStyle, DWORD dwStyle,
                  PVEK_OBJECT pObject, PVEK_SCRIPT pScript, int iLine, int nID);
void vekObjFill(PVEK_OBJECT pObject, PVEK_SCRIPT pScript, int iLine);
BOOL vekObjRegister(HINSTANCE hInstance, LPCSTR szClass, WNDPROC pfnProc);
PVEK_OBJECT vekObjAdd(PVEK_OBJECT pObject, HWND hWnd);
BOOL vekObjDel(PVEK_OBJECT pObject, HWND hWnd, BOOL bDestroyWindow);
PVEK_OBJECT vekObjGetByID(int nID, HWND hWnd);
PVEK_OBJECT vekObjGetByName(LPCSTR szName, HWND hWnd);
HWND vekObjGetWnd(HWND hWnd, LPCSTR szName);
int vekObjGetText(HWND hWnd, LPCSTR szName, int nSize, LPSTR szBuffer);
int vekObjGetInt(HWND hWnd, LPCSTR szName);
int vekObjSetText(HWND hWnd, LPCSTR szName, LPCSTR szFormat, ...);
BOOL vekObjShow(HWND hWnd, LPCSTR szName, int nShow);
LRESULT vekObjSendMessage(HWND hWnd, LPCSTR szName, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Re-lays a window's objects after a size change (margins, percentages, sibling alignment).
void vekObjLayout(PVEK_WINDOW pWindow);

// Modules and later controls.
HMODULE vekGUIModAdd(LPCSTR szModule);
BOOL vekGUIAddControl(HWND hWnd, LPCSTR szScript, LPCSTR szSection, LPCSTR szType, LPCSTR szName,
                      LPCSTR szNewName);

#ifdef __cplusplus
}
#endif
