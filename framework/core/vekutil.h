// Core utilities of the framework library: heap memory, reporting to the user and the debugger,
// the loop watchdog, the main-window registration, orderly shut-down and small window, text and
// formatting helpers.
#pragma once

#include <windows.h>

// Requests the client's main window answers for the framework and its plug-ins.
#ifndef WM_PLUG_MSGBOX
#define WM_PLUG_MSGBOX 1324 // lParam-less: wParam points to a VEK_MSGBOX; answer is the box's result
#endif
#ifndef WM_PLUG_GETUIS
#define WM_PLUG_GETUIS 1331 // answers the logged-in account's record; its first field is the user number
#endif

// Default time a guarded loop may run before the watchdog ends it.
#define VEK_INFI_DEFAULT 20000

#ifdef __cplusplus
extern "C" {
#endif

// A skinned message box the main window shows for the caller (sent as WM_PLUG_MSGBOX).
typedef struct VEK_MSGBOX {
    UINT uType;      // kind of box; 0 is a plain notice
    HWND hOwner;     // window that owns the box
    LPCSTR szTitle;  // title text
    LPCSTR szText;   // formatted message text
} VEK_MSGBOX, *PVEK_MSGBOX;

// Memory: zero-filled blocks of the process heap. vekSize gives back exactly the size asked for.
LPVOID vekAlloc(DWORD dwSize);
LPVOID vekReAlloc(LPVOID pBlock, DWORD dwSize);
BOOL vekFree(LPVOID pBlock);
DWORD vekSize(LPCVOID pBlock);
LPSTR vekStrDup(LPCSTR szText);

// Reporting. vekError and vekErrorID return 0, vekInfo and vekDebug 1.
int vekError(LPCSTR szFormat, ...);
int vekErrorID(DWORD dwError, LPCSTR szFormat, ...);
int vekInfo(LPCSTR szFormat, ...);
int vekDebug(LPCSTR szFormat, ...);
BOOL vekLogFile(BOOL bAddError, LPCSTR szPath, LPCSTR szFormat, ...);
LRESULT vekMsgBox(UINT uType, HWND hTarget, HWND hOwner, LPCSTR szTitle, LPCSTR szFormat, ...);

// Loop watchdog: TRUE while the loop begun at *pdwStart may go on; FALSE (after telling the user)
// once more than dwTimeout ms (0 means VEK_INFI_DEFAULT) have passed on the tick count.
BOOL vekInfi(LPDWORD pdwStart, DWORD dwTimeout, LPCSTR szLoopName);

// Main window and shut-down.
HWND vekMainSet(HWND hMain, DWORD dwUserID);
HWND vekMainGet(void);
DWORD vekMainID(void);
int vekIdle(void);
int vekShutDown(void);

// Small helpers.
void vekWindowCenter(HWND hWnd, BOOL bOverScreen);
HWND vekWindowExist(LPCSTR szTitle);
int vekWindowTitle(HWND hWnd, LPCSTR szObject, LPVOID pUnused, LPCSTR szFormat, ...);
BOOL vekClipboardSet(HWND hOwner, LPCVOID pData, DWORD dwSize);
BOOL vekValidateEdit(HWND hWnd, LPCSTR szObject, BOOL bTrim);
COLORREF vekHexToColorRef(LPCSTR szHex);
LPSTR vekSearchDir(LPCSTR szDir, LPCSTR szName, BOOL bRecurse);
// A new bitmap compatible with hdc holding a copy of that rectangle of it; null on failure.
HBITMAP vekCreateBitmapSection(HDC hdc, int nLeft, int nTop, int nRight, int nBottom);
// BeginPaint that ends the paint at once and returns null when there is nothing to paint.
HDC vekBeginPaint(HWND hWnd, LPPAINTSTRUCT pPaint);

// Formats; each writes into szOut and returns it. Sizes up to "4,294,967,295 bytes" and durations
// up to "49 Days, 17 Hours, 2 Minutes, 47 Seconds" fit in 64 bytes.
LPSTR vekFormatFileSize(DWORD dwValue, LPSTR szOut, BOOL bFraction, BOOL bExact, BOOL bKilo);
LPSTR vekFormatTicks(DWORD dwTicks, LPSTR szOut, BOOL bClock);
LPSTR vekFormatFileTime(DWORD dwLow, DWORD dwHigh, LPSTR szOut);

#ifdef __cplusplus
}
#endif
