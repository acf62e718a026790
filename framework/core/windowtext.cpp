// Window captions and edit-field checks by object name. Objects belong to the GUI layer, which
// lends the core its text accessors through vekHookGUI.
#include "vekutil.h"

#include "corehooks.h"
#include "errortext.h"

namespace {

constexpr size_t kCaption = 1000;
constexpr int kEditText = 2000;

} // namespace

int vekWindowTitle(HWND hWnd, LPCSTR szObject, LPVOID pUnused, LPCSTR szFormat, ...) {
    char caption[kCaption + 1];
    va_list args;
    va_start(args, szFormat);
    vek::formatText(caption, sizeof caption, szFormat, args);
    va_end(args);
    SetWindowText(hWnd, caption);
    const VEK_GUI_HOOKS& hooks = vek::guiHooks();
    if (hooks.pfnObjSetText && szObject)
        hooks.pfnObjSetText(hWnd, szObject, "VEK2 [%s]", caption);
    return 1;
}

BOOL vekValidateEdit(HWND hWnd, LPCSTR szObject, BOOL bTrim) {
    const VEK_GUI_HOOKS& hooks = vek::guiHooks();
    char text[kEditText + 1] = "";
    if (!hooks.pfnObjGetText || !szObject)
        return FALSE;
    hooks.pfnObjGetText(hWnd, szObject, sizeof text, text);
    const char* first = text;
    while (*first == ' ')
        first++;
    if (!*first)
        return FALSE;
    if (bTrim && hooks.pfnObjSetText)
        hooks.pfnObjSetText(hWnd, szObject, "%s", first);
    return TRUE;
}
