// Notices to the user, skinned boxes through the main window, and debugger output.
#include "vekutil.h"

#include "errortext.h"

namespace {
constexpr size_t kUserText = 1000;
constexpr size_t kDebugText = 2000;
constexpr size_t kSkinnedText = 4000;
} // namespace

int vekInfo(LPCSTR szFormat, ...) {
    char text[kUserText + 1];
    va_list args;
    va_start(args, szFormat);
    vek::formatText(text, sizeof text, szFormat, args);
    va_end(args);
    MessageBox(vek::boxOwner(), text, "VEK", MB_OK);
    return 1;
}

int vekDebug(LPCSTR szFormat, ...) {
    char text[kDebugText + 1];
    va_list args;
    va_start(args, szFormat);
    vek::formatText(text, sizeof text, szFormat, args);
    va_end(args);
    OutputDebugString(text);
    return 1;
}

LRESULT vekMsgBox(UINT uType, HWND hTarget, HWND hOwner, LPCSTR szTitle, LPCSTR szFormat, ...) {
    char text[kSkinnedText + 1];
    va_list args;
    va_start(args, szFormat);
    vek::formatText(text, sizeof text, szFormat, args);
    va_end(args);
    // The request and its text live on this stack only while the target window answers.
    VEK_MSGBOX request = {uType, hOwner, szTitle, text};
    return SendMessage(hTarget, WM_PLUG_MSGBOX, (WPARAM)&request, 0);
}
