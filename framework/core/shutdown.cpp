// Orderly end of the framework: every framework window destroyed, then the socket layer stopped.
// The GUI and socket layers register what this needs through vekhooks.h.
#include "vekutil.h"

#include "corehooks.h"

#include <vector>

namespace {

constexpr DWORD kSettleMs = 100;

// One pass over the registry; TRUE if it met a live window. The handles are copied under the lock
// and the windows destroyed outside it, since destroying a window removes its record.
BOOL destroyLiveWindows(PVEK_LIST windows) {
    std::vector<HWND> handles;
    if (!vekListLock(windows))
        return FALSE;
    for (DWORD i = 0; i < windows->count; i++) {
        if (windows->items[i])
            handles.push_back(*(HWND*)windows->items[i]);
    }
    vekListUnlock(windows);

    BOOL found = FALSE;
    for (HWND hWnd : handles) {
        if (hWnd && IsWindow(hWnd)) {
            vek::guiHooks().pfnDestroy(hWnd, TRUE);
            found = TRUE;
        }
    }
    return found;
}

// Lets destroyed windows finish: messages are dispatched with 1 ms sleeps for a short while.
void settle(void) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kSettleMs) {
        vekIdle();
        Sleep(1);
    }
}

void destroyWindows(void) {
    PVEK_LIST* registry = vek::guiHooks().ppWindows;
    if (!registry || !vek::guiHooks().pfnDestroy)
        return;
    DWORD start = GetTickCount();
    while (vekInfi(&start, 0, "vekShutDown")) {
        PVEK_LIST windows = *registry;
        if (!windows || windows->count == 0)
            break;
        if (!destroyLiveWindows(windows))
            break;
        settle();
    }
}

} // namespace

int vekShutDown(void) {
    destroyWindows();
    PVEK_LIST* registry = vek::guiHooks().ppWindows;
    if (registry && *registry)
        *registry = vekListClose(*registry);
    int (*cleanup)(void) = vek::socketCleanup();
    return cleanup ? cleanup() : 0;
}
