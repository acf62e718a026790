// What the layer keeps for each dialog box beside its window's DWLP_ values.
#pragma once

#include <windows.h>

namespace platform::dialogs {

struct DialogState {
    HFONT font = nullptr;
    bool ownsFont = false;
    SIZE baseUnits{}; // horizontal and vertical dialog base units in pixels
    bool ended = false;
    INT_PTR result = 0;
    WORD defaultId = 0; // 0: whichever button says it is the default
    HWND savedFocus = nullptr;
    HWND disabledOwner = nullptr; // a modal box's owner, enabled again by EndDialog
};

// Call with no other dialog lock held; the copy is taken under the lock.
bool dialogState(HWND dialog, DialogState* out);
void setDialogState(HWND dialog, const DialogState& state);
void forgetDialog(HWND dialog);
bool isDialog(HWND dialog);

// The pixels of the base units of a font (the system font for NULL).
SIZE baseUnitsOf(HFONT font);

// The focus a dialog gives first: its saved control, else the first tab stop.
void restoreDialogFocus(HWND dialog);

struct DialogLayout;
// A modeless dialog from a layout built in code (the common dialogs' own boxes).
HWND createModelessDialog(HINSTANCE instance, const DialogLayout& layout, HWND owner, DLGPROC proc,
                          LPARAM param);

// The class every dialog without a class of its own has.
constexpr char kDialogClass[] = "#32770";
void registerDialogClass();

} // namespace platform::dialogs
