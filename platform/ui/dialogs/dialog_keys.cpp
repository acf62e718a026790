// IsDialogMessage: the keyboard of a dialog box. Tab and Shift+Tab go round the tab stops, the
// arrows round the group, Enter presses the default button, Escape cancels and a mnemonic reaches
// its control, unless the control with the focus asks for the key through WM_GETDLGCODE.
#include "ui/controls/control.h"
#include "ui/dialogs/dialog_state.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace platform::dialogs {
namespace {

using ui::controls::styleOf;

// The control's own style decides, so a dialog not yet shown still has its tab order.
bool reachable(HWND control) {
    // Gives a dialog its keyboard handling. IsDialogMessage asks the target control through
    // WM_GETDLGCODE what it wants. Only keys the control does not claim go to handleKeyDown or the
    // mnemonic search. Whatever those do not consume is translated and dispatched. Tab and group
    // movement work on a fresh snapshot of the dialog's direct children in z-order, filtered by
    // each child's own style bits, and both wrap around at the ends.
    DWORD style = styleOf(control);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Built in GW_HWNDNEXT order, which serves as the tab and group order below. It is rebuilt on
// every call, so it always reflects the current children.
std::vector<HWND> children(HWND dialog) {
    std::vector<HWND> list;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        list.push_back(child);
    return list;
}

void focusControl(HWND control) {
    if (!control) return;
    SetFocus(control);
    // Tabbing into an edit control selects its text.
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, -1);
}

char mnemonicOf(HWND control) {
    char text[256];
    GetWindowText(control, text, sizeof text);
    // The check on p[1] stops before a trailing '&'. "&&" is a literal ampersand and is skipped as
    // a pair, so "Save && &Quit" yields 'q'.
    for (const char* p = text; *p && p[1]; ++p) {
        if (*p != '&') continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        // Lower-cased on both sides so that Alt+S and Alt+s reach the same control.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
    }
    return 0;
}

// The control whose mnemonic is `c`; a label passes it on to the next control that takes focus.
bool pressMnemonic(HWND dialog, char c) {
    char key = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (HWND control : children(dialog)) {
        // The first reachable child in z-order with that key wins, and a later control with the
        // same mnemonic is never reached.
        if (!reachable(control) || mnemonicOf(control) != key) continue;
        LRESULT code = SendMessage(control, WM_GETDLGCODE, 0, 0);
        if (code & DLGC_STATIC) {
            // A label takes no focus itself, so the next tab stop after it receives the focus;
            // this is how a label's mnemonic reaches the field that follows it.
            focusControl(GetNextDlgTabItem(dialog, control, FALSE));
        } else if (code & DLGC_BUTTON) {
            SetFocus(control);
            // Focus moves to the button before the click is sent.
            SendMessage(control, BM_CLICK, 0, 0);
        } else {
            focusControl(control);
        }
        return true;
    }
    return false;
}

void pressEnter(HWND dialog, HWND focus) {
    LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, 0, 0) : 0;
    int id;
    HWND button;
    // A push button that has the focus and is enabled is pressed itself, instead of the dialog's
    // default.
    if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
        button = focus;
        id = GetDlgCtrlID(focus);
    } else {
        LRESULT defId = SendMessage(dialog, DM_GETDEFID, 0, 0);
        // DM_GETDEFID puts DC_HASDEFID in its high word when a default id is set; otherwise IDOK
        // is used.
        id = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : IDOK;
        button = GetDlgItem(dialog, id);
        // A disabled default button only beeps. A missing one still sends WM_COMMAND, with a null
        // control handle.
        if (button && !IsWindowEnabled(button)) {
            MessageBeep(0);
            return;
        }
    }
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool handleKeyDown(HWND dialog, const MSG& msg, LRESULT code) {
    // GetKeyState sets the high bit, read here as a negative short, when Shift is down at the time
    // of this message.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg.wParam) {
    case VK_TAB:
        // Returning false lets the key go on to the control that asked for it.
        if (code & DLGC_WANTTAB) return false;
        focusControl(GetNextDlgTabItem(dialog, GetFocus(), shift));
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS) return false;
        bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
        // Even with nowhere to move, the arrow is consumed.
        if (!next) return true;
        SetFocus(next);
        // Moving onto a radio button chooses it.
        if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessage(next, BM_CLICK, 0, 0);
        return true;
    }
    case VK_RETURN:
        pressEnter(dialog, GetFocus());
        return true;
    case VK_ESCAPE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Escape sends IDCANCEL even when the dialog has no such button, but not when that button
        // exists and is disabled.
        if (!cancel || IsWindowEnabled(cancel))
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(cancel));
        return true;
    }
    default:
        return false;
    }
}

} // namespace
} // namespace platform::dialogs

using namespace platform::dialogs;

// Collects the reachable tab stops in z-order and steps one along, wrapping at the ends. With no
// stops it returns the control it was given. With a null control it starts from an end, the last
// one when moving back.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    for (HWND child : children(dialog)) {
        if ((styleOf(child) & WS_TABSTOP) && reachable(child)) stops.push_back(child);
    }
    if (stops.empty()) return control;
    auto at = std::find(stops.begin(), stops.end(), control);
    if (at == stops.end()) {
        if (!control) return previous ? stops.back() : stops.front();
        // A control that is no tab stop: start from its place among all the children.
        std::vector<HWND> all = children(dialog);
        auto place = std::find(all.begin(), all.end(), control);
        if (place == all.end()) return previous ? stops.back() : stops.front();
        // Walks all the children circularly away from the control's place and returns the first
        // tab stop met. With 5 children and the control at index 3 moving back, indices 2, 1, 0,
        // 4, 3 are tried.
        for (size_t i = 1; i <= all.size(); ++i) {
            size_t index = previous ? (place - all.begin() + all.size() - i) % all.size()
                                    : (place - all.begin() + i) % all.size();
            if (std::find(stops.begin(), stops.end(), all[index]) != stops.end()) return all[index];
        }
        return control;
    }
    size_t index = static_cast<size_t>(at - stops.begin());
    // The size is added before subtracting so the unsigned index never wraps below zero: index 0
    // moving back among 4 stops gives 3.
    index = previous ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
    return stops[index];
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all = children(dialog);
    auto at = std::find(all.begin(), all.end(), control);
    // A window that is not a direct child of the dialog has no group.
    if (at == all.end()) return nullptr;
    // The group runs from the control with WS_GROUP at or before this one up to the next one.
    size_t first = static_cast<size_t>(at - all.begin());
    // With no WS_GROUP child at or above the control, the group starts at the first child.
    while (first > 0 && !(styleOf(all[first]) & WS_GROUP))
        --first;
    size_t end = static_cast<size_t>(at - all.begin()) + 1;
    while (end < all.size() && !(styleOf(all[end]) & WS_GROUP))
        ++end;
    std::vector<HWND> group(all.begin() + static_cast<ptrdiff_t>(first),
                            all.begin() + static_cast<ptrdiff_t>(end));
    size_t index = static_cast<size_t>(std::find(group.begin(), group.end(), control) - group.begin());
    // Tries each other member once, wrapping inside the group and skipping hidden or disabled
    // ones. If none qualifies, the control itself comes back.
    for (size_t step = 1; step < group.size(); ++step) {
        size_t next = previous ? (index + group.size() - step) % group.size()
                               : (index + step) % group.size();
        if (reachable(group[next])) return group[next];
    }
    return control;
}

BOOL WINAPI IsDialogMessage(HWND dialog, LPMSG msg) {
    // Messages for windows outside this dialog are left to the caller; this is the only FALSE
    // return.
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    bool keyboard = msg->message == WM_KEYDOWN || msg->message == WM_SYSCHAR ||
                    msg->message == WM_CHAR;
    if (keyboard) {
        // The MSG is passed so the control can decide key by key. DLGC_WANTMESSAGE claims the
        // message, except WM_SYSCHAR, which still gets the mnemonic search.
        LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam,
                                   reinterpret_cast<LPARAM>(msg));
        if (!(code & DLGC_WANTMESSAGE) || msg->message == WM_SYSCHAR) {
            if (msg->message == WM_KEYDOWN && handleKeyDown(dialog, *msg, code)) return TRUE;
            if (msg->message == WM_SYSCHAR &&
                pressMnemonic(dialog, static_cast<char>(msg->wParam)))
                return TRUE;
            // Characters below space are control codes and never mnemonics, and a control that
            // wants characters keeps them.
            if (msg->message == WM_CHAR && !(code & DLGC_WANTCHARS) &&
                static_cast<unsigned char>(msg->wParam) >= 0x20 &&
                pressMnemonic(dialog, static_cast<char>(msg->wParam)))
                return TRUE;
        }
    }
    // Anything not consumed is dispatched here, so after a TRUE return the caller's loop must not
    // dispatch it again.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
