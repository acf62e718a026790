// The caret's blink rate, shared by every text field of the process. Windows' default half period
// is 530 ms; INFINITE stops the blinking (the caret then stays on).
#include <windows.h>

#include <atomic>

namespace {

std::atomic<UINT> gBlinkTime{530};

} // namespace

UINT WINAPI GetCaretBlinkTime(void) {
    return gBlinkTime.load();
}

BOOL WINAPI SetCaretBlinkTime(UINT milliseconds) {
    if (milliseconds == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    gBlinkTime.store(milliseconds);
    return TRUE;
}
