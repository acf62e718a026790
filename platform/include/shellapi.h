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

VEK_END_DECLS
