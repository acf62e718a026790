// Where the framework's upper layers plug into the core. The core is built (and, in the patcher and
// the launcher, copied) without the GUI or the socket layer; they register themselves here when they
// start, so that vekShutDown, vekWindowTitle and vekValidateEdit can reach them.
#pragma once

#include "veklist.h"

#ifdef __cplusplus
extern "C" {
#endif

// What the GUI layer lends the core. Every member may be null; the core then skips that step.
typedef struct VEK_GUI_HOOKS {
    // The variable holding the window registry: a list of records that begin with their window
    // handle. vekShutDown destroys the windows, then closes the list and nulls the variable.
    PVEK_LIST* ppWindows;
    // Destroys one framework window; vekShutDown passes TRUE (notify the owner).
    int (*pfnDestroy)(HWND hWnd, BOOL bNotify);
    // Reads a named object's text; the number of characters, 0 when there is no such object.
    int (*pfnObjGetText)(HWND hWnd, LPCSTR szName, int nSize, LPSTR szBuffer);
    // Formats and sets a named object's text.
    int (*pfnObjSetText)(HWND hWnd, LPCSTR szName, LPCSTR szFormat, ...);
} VEK_GUI_HOOKS;

// Registers (or with null, removes) the GUI layer's hooks; the table is copied.
void vekHookGUI(const VEK_GUI_HOOKS* pHooks);
// Registers (or with null, removes) the socket layer's shut-down; vekShutDown returns its result.
void vekHookSockets(int (*pfnCleanup)(void));

#ifdef __cplusplus
}
#endif
