// The running program's main window, through which the library finds the logged-in account, and the
// message pump the framework's waiting loops run.
#include "vekutil.h"

namespace {
HWND gMainWindow = NULL;
DWORD gFallbackUserID = 0;
} // namespace

HWND vekMainSet(HWND hMain, DWORD dwUserID) {
    gMainWindow = hMain;
    gFallbackUserID = dwUserID;
    return hMain;
}

HWND vekMainGet(void) { return gMainWindow; }

DWORD vekMainID(void) {
    if (!gMainWindow)
        return gFallbackUserID;
    // The answer points to the account record, whose first field is the user number.
    const DWORD* account = (const DWORD*)SendMessage(gMainWindow, WM_PLUG_GETUIS, 0, 0);
    return account ? *account : gFallbackUserID;
}

int vekIdle(void) {
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        // A quit met here belongs to the thread's own message loop: hand it back and stop.
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
