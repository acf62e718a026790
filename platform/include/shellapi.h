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

VEK_END_DECLS
