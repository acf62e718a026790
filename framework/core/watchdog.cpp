// The loop watchdog: every framework loop that waits on something outside itself asks it, once per
// pass, whether it may go on.
#include "vekutil.h"

#include "errortext.h"

#include <stdio.h>

BOOL vekInfi(LPDWORD pdwStart, DWORD dwTimeout, LPCSTR szLoopName) {
    if (!pdwStart)
        return FALSE;
    if (dwTimeout == 0)
        dwTimeout = VEK_INFI_DEFAULT;
    // Unsigned difference: the tick counter's wrap after 49 days does not matter.
    DWORD elapsed = GetTickCount() - *pdwStart;
    if (elapsed <= dwTimeout)
        return TRUE;

    char text[1024];
    snprintf(text, sizeof text,
             "Infinite Loop Error!\n\nTimeout in '%s'\nSeconds: %.2f.\n\nProgram may be unstable "
             "from this point on.\nPlease report this error.",
             szLoopName ? szLoopName : "", dwTimeout / 1000.0);
    OutputDebugString("temp\n");
    MessageBox(vek::boxOwner(), text, "VEK2 - Infinite Loop Error", MB_OK | MB_ICONSTOP);
    return FALSE;
}
