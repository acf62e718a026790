// Shell subset: opening programs, documents and addresses.
#pragma once

#include "windef.h"

VEK_BEGIN_DECLS

// Results of ShellExecute at or below 32 are errors.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// "open" (or no verb) runs a program directly, with `parameters` as its command line and
// `folder` as its working folder; a document, folder or address (URL) goes to the desktop's
// opener (xdg-open, or the program named by VEK2_OPEN). "x.exe" names the program "x".
HINSTANCE WINAPI ShellExecute(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                              LPCSTR folder, INT showCommand);

// Files dropped from other programs (or from this one) on a window that accepts them arrive as a
// posted WM_DROPFILES whose wParam is an HDROP: a global block holding a DROPFILES record and the
// names. The receiver reads it with DragQueryFile and DragQueryPoint and frees it with DragFinish.
void WINAPI DragAcceptFiles(HWND window, BOOL accept);
// `index` 0xFFFFFFFF counts the files; a NULL `file` asks for a name's length (without its zero).
// Otherwise copies at most size - 1 characters and returns the number copied.
UINT WINAPI DragQueryFile(HDROP drop, UINT index, LPSTR file, UINT size);
// The drop point in the client coordinates of the window dropped on; FALSE when it fell on the
// non-client area.
BOOL WINAPI DragQueryPoint(HDROP drop, LPPOINT point);
void WINAPI DragFinish(HDROP drop);

// ---- Notification area ------------------------------------------------------------------------

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

typedef struct _NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64];
} NOTIFYICONDATAA, NOTIFYICONDATA, *PNOTIFYICONDATAA, *PNOTIFYICONDATA;

// One icon per (hWnd, uID). Mouse input over it reaches hWnd as uCallbackMessage with wParam =
// uID and lParam = the mouse message. Without a notification area on the desktop NIM_ADD fails,
// says so once on standard error, and leaves the window on the task bar.
BOOL WINAPI Shell_NotifyIcon(DWORD message, PNOTIFYICONDATAA data);

// ---- Desktop toolbars ("app bars") ------------------------------------------------------------

#define ABM_NEW 0x00000000
#define ABM_REMOVE 0x00000001
#define ABM_QUERYPOS 0x00000002
#define ABM_SETPOS 0x00000003
#define ABM_GETSTATE 0x00000004
#define ABM_GETTASKBARPOS 0x00000005
#define ABM_ACTIVATE 0x00000006

#define ABN_STATECHANGE 0x0000000
#define ABN_POSCHANGED 0x0000001
#define ABN_FULLSCREENAPP 0x0000002
#define ABN_WINDOWARRANGE 0x0000003

#define ABS_AUTOHIDE 0x0000001
#define ABS_ALWAYSONTOP 0x0000002

#define ABE_LEFT 0
#define ABE_TOP 1
#define ABE_RIGHT 2
#define ABE_BOTTOM 3

typedef struct _AppBarData {
    DWORD cbSize;
    HWND hWnd;
    UINT uCallbackMessage;
    UINT uEdge;
    RECT rc;
    LPARAM lParam;
} APPBARDATA, *PAPPBARDATA;

// A registered bar's rectangle is left out of SystemParametersInfo(SPI_GETWORKAREA). On X11 the
// bar becomes a dock window with struts, so the window manager leaves its space free too.
UINT_PTR WINAPI SHAppBarMessage(DWORD message, PAPPBARDATA data);

// ---- File information --------------------------------------------------------------------------

typedef struct _SHFILEINFOA {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
} SHFILEINFO, *LPSHFILEINFO;

#define SHGFI_LARGEICON 0x0000
#define SHGFI_SMALLICON 0x0001
#define SHGFI_OPENICON 0x0002
#define SHGFI_SHELLICONSIZE 0x0004
#define SHGFI_PIDL 0x0008
#define SHGFI_USEFILEATTRIBUTES 0x0010
#define SHGFI_ICON 0x0100
#define SHGFI_DISPLAYNAME 0x0200
#define SHGFI_TYPENAME 0x0400
#define SHGFI_ATTRIBUTES 0x0800
#define SHGFI_ICONLOCATION 0x1000
#define SHGFI_EXETYPE 0x2000
#define SHGFI_SYSICONINDEX 0x4000

// Display name, type name and icon of a file or folder. With SHGFI_USEFILEATTRIBUTES the path
// need not exist: its name and `fileAttributes` decide. With SHGFI_ICON the caller owns the icon
// in hIcon and frees it with DestroyIcon. Nonzero on success.
DWORD_PTR WINAPI SHGetFileInfo(LPCSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize,
                               UINT flags);

VEK_END_DECLS
