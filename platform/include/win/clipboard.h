// The clipboard: one per desktop, shared with other programs. A thread opens it, empties it to
// become its owner, hands it global-memory blocks (or bitmaps) by format, and closes it. What it
// was given belongs to the clipboard from then on; what GetClipboardData returns stays the
// clipboard's and is valid until the clipboard is emptied. Text, rich text, file lists and the
// program's registered formats are also offered to, and read from, the desktop's other programs.
#pragma once

#include "../windef.h"

VEK_BEGIN_DECLS

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_CLIPBOARDUPDATE 0x031D

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

// One thread at a time holds the clipboard open; a second OpenClipboard from another thread
// fails until it is closed. `owner` (may be NULL) becomes the owner at EmptyClipboard.
BOOL WINAPI OpenClipboard(HWND owner);
BOOL WINAPI CloseClipboard(void);
// Frees every block the clipboard holds (the old owner gets WM_DESTROYCLIPBOARD first) and makes
// the opener the owner.
BOOL WINAPI EmptyClipboard(void);
// `data` NULL promises the format: the owner gets WM_RENDERFORMAT when someone asks for it, and
// WM_RENDERALLFORMATS before it is destroyed. The result is `data`, or NULL on failure.
HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
// Text formats are converted into one another on demand (CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT),
// and so are CF_BITMAP and CF_DIB.
HANDLE WINAPI GetClipboardData(UINT format);
// These three need no open clipboard.
BOOL WINAPI IsClipboardFormatAvailable(UINT format);
int WINAPI CountClipboardFormats(void);
int WINAPI GetPriorityClipboardFormat(UINT* formats, int count);
// The format after `format` (0 starts), in the order they were set, converted ones after them;
// 0 at the end (with ERROR_SUCCESS) or when the clipboard is not open.
UINT WINAPI EnumClipboardFormats(UINT format);
// Names compare without regard to case; the same name always gives the same number (0xC000 up).
UINT WINAPI RegisterClipboardFormat(LPCSTR name);
int WINAPI GetClipboardFormatName(UINT format, LPSTR name, int size);
HWND WINAPI GetClipboardOwner(void);
HWND WINAPI GetOpenClipboardWindow(void);
DWORD WINAPI GetClipboardSequenceNumber(void);

VEK_END_DECLS
