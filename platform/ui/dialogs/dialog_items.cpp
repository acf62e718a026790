// The calls on a dialog's controls by id, and dialog units.
#include "ui/dialogs/dialog_state.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

using namespace platform::dialogs;

// Implements the by-id calls on a dialog's controls and the conversion from dialog units to
// pixels. Each by-id call finds its control through GetDlgItem, a linear walk of the dialog's
// direct children comparing GWLP_ID, where the first match in z-order wins when ids repeat. It
// then forwards to a window call or a message. A missing id makes the calls return 0 or FALSE. The
// integer pair formats and parses decimal text through the text pair, and MapDialogRect scales by
// the base units kept in DialogState.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowLongPtr(child, GWLP_ID) == id) return child;
    }
    // Reached only when no direct child has the id, because the walk never descends into
    // grandchildren.
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
    return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID));
}

BOOL WINAPI SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowText(control, text) : FALSE;
}

UINT WINAPI GetDlgItemText(HWND dialog, int id, LPSTR buffer, int bufferSize) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // Empties the caller's buffer so it never keeps stale text when the id is missing.
        if (buffer && bufferSize > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowText(control, buffer, bufferSize));
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[16];
    // Signed output reinterprets the bits, so 0xFFFFFFFF prints as -1. The 16 bytes fit the
    // longest text, "-2147483648" plus its NUL.
    if (isSigned)
        snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        snprintf(text, sizeof text, "%u", value);
    return SetDlgItemText(dialog, id, text);
}

// Leading blanks, an optional minus sign when signed, then decimal digits up to the end; anything
// else, or a value that does not fit, is not a number.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char text[64];
    // Checked first, so a missing control returns 0 with *translated still FALSE.
    if (!GetDlgItem(dialog, id)) return 0;
    GetDlgItemText(dialog, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' && isSigned) {
        negative = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    unsigned long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Stops as soon as the running value passes 32 bits, so more digits can never overflow the
        // 64-bit accumulator.
        if (value > 0xFFFFFFFFull) return 0;
    }
    while (*p == ' ')
        ++p;
    if (*p) return 0;
    // The signed range is up to 2147483647, or 2147483648 when negative. So "-2147483648" is
    // accepted and "2147483648" is rejected.
    if (isSigned && value > (negative ? 2147483648ull : static_cast<unsigned long long>(INT_MAX)))
        return 0;
    if (translated) *translated = TRUE;
    // Negation goes through long long, so "-5" returns 0xFFFFFFFB, the two's-complement bits a
    // caller casts back to int.
    return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

LRESULT WINAPI SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return FALSE;
    // The answer to BM_SETCHECK is ignored, so TRUE means only that the control exists.
    SendMessage(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
    // The range is inclusive and ids without a control are skipped. A check id outside the range
    // leaves every button in it unchecked.
    for (int id = first; id <= last; ++id) {
        if (HWND control = GetDlgItem(dialog, id))
            SendMessage(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    // NULL asks baseUnitsOf for the system font's units. They are packed as width in the low word
    // and height in the high word.
    SIZE base = baseUnitsOf(nullptr);
    return MAKELONG(base.cx, base.cy);
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    DialogState state;
    if (!rect || !dialogState(dialog, &state)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height. With base units 8x16, a rect of 4,8 becomes 8,16 pixels. MulDiv rounds the
    // result.
    rect->left = MulDiv(rect->left, state.baseUnits.cx, 4);
    rect->right = MulDiv(rect->right, state.baseUnits.cx, 4);
    rect->top = MulDiv(rect->top, state.baseUnits.cy, 8);
    rect->bottom = MulDiv(rect->bottom, state.baseUnits.cy, 8);
    return TRUE;
}
