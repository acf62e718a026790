// InitCommonControls / InitCommonControlsEx. The layer's control classes are registered when the
// library loads, so these only check what they are given; programs still call them first, as
// the documented API asks.
#include <windows.h>
#include <commctrl.h>

void WINAPI InitCommonControls(void) {}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
