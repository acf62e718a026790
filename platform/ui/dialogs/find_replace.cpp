// FindText and ReplaceText: the modeless Find and Replace boxes. The box is a dialog of real
// controls at the documented control ids; each button the user presses copies the box's fields
// into the caller's FINDREPLACE and sends the owner the registered FINDMSGSTRING message. When the
// common-dialog policy answers for the user (tests, VEK2_COMMDLG=auto), the box stays hidden and
// plays the answer's steps as presses, one posted message at a time, so the owner hears them from
// its own message loop just as it would hear a user.
#include "ui/dialogs/common_dialog_policy.h"
#include "ui/dialogs/dialog_state.h"
#include "ui/dialogs/dialog_template.h"

#include <commdlg.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace platform::dialogs {
namespace {

// The control ids Windows' own boxes use (dlgs.h).
constexpr int kFindEdit = 0x0480;
// The Replace box's edit field for the replacement text; the Find box has no control with this id.
constexpr int kReplaceEdit = 0x0481;
constexpr int kWholeWord = 0x0410;
constexpr int kMatchCase = 0x0411;
constexpr int kUp = 0x0420;
constexpr int kDown = 0x0421;
constexpr int kDirection = 0x0430;
constexpr int kReplaceButton = 0x0400;
constexpr int kReplaceAllButton = 0x0401;
constexpr int kHelpButton = 0x040E;

// Posted to the box to play its next scripted step.
constexpr UINT kPlayStep = WM_USER + 0x100;

// Per-box record: the caller's FINDREPLACE, which the box writes into on every press and so must
// outlive the box; whether this is the Replace box; and the scripted steps still to play.
struct Box {
    LPFINDREPLACE request = nullptr;
    bool replace = false;
    std::deque<std::string> steps;
};

// Guards the box table and every Box in it. Each user takes it only to copy out what it needs and
// drops it before touching windows or sending to the owner, so an owner handler that reenters
// these functions does not block on it.
std::mutex gMutex;
// Open boxes keyed by their dialog handle. The nullptr key holds the record of a box whose window
// is still being created.
std::map<HWND, Box>& boxes() {
    static std::map<HWND, Box> table;
    return table;
}

// The caller must hold gMutex. The pointer stays valid only until WM_DESTROY erases the entry.
Box* boxOf(HWND dialog) {
    auto found = boxes().find(dialog);
    return found == boxes().end() ? nullptr : &found->second;
}

// Every control gets WS_CHILD and WS_VISIBLE added to its own style. Statics pass -1, which the
// cast turns into an all-ones id.
DialogItemLayout item(const char* className, const char* text, int id, DWORD style, short x,
                      short y, short cx, short cy) {
    DialogItemLayout layout;
    layout.className = className;
    layout.text = text;
    layout.id = static_cast<DWORD>(id);
    layout.style = WS_CHILD | WS_VISIBLE | style;
    layout.x = x;
    layout.y = y;
    layout.cx = cx;
    layout.cy = cy;
    return layout;
}

// The classic layouts of the two boxes, in dialog units.
DialogLayout boxLayout(bool replace) {
    DialogLayout d;
    d.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    d.pointSize = 8;
    d.fontName = "MS Sans Serif";
    d.title = replace ? "Replace" : "Find";
    d.cx = replace ? 230 : 236;
    d.cy = replace ? 94 : 62;
    auto& items = d.items;
    items.push_back(item("Static", "Fi&nd what:", -1, SS_LEFT, 4, 8, 48, 8));
    items.push_back(item("Edit", "", kFindEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 54, 7,
                         replace ? 114 : 114, 12));
    if (replace) {
        items.push_back(item("Static", "Re&place with:", -1, SS_LEFT, 4, 26, 48, 8));
        items.push_back(item("Edit", "", kReplaceEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 54,
                             24, 114, 12));
        items.push_back(item("Button", "Match &whole word only", kWholeWord,
                             BS_AUTOCHECKBOX | WS_TABSTOP, 5, 46, 104, 12));
        items.push_back(item("Button", "Match &case", kMatchCase, BS_AUTOCHECKBOX | WS_TABSTOP, 5,
                             62, 59, 12));
        items.push_back(item("Button", "&Find Next", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 174, 4,
                             50, 14));
        items.push_back(item("Button", "&Replace", kReplaceButton, BS_PUSHBUTTON | WS_TABSTOP, 174,
                             21, 50, 14));
        items.push_back(item("Button", "Replace &All", kReplaceAllButton,
                             BS_PUSHBUTTON | WS_TABSTOP, 174, 38, 50, 14));
        items.push_back(item("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 174, 55, 50,
                             14));
        items.push_back(item("Button", "&Help", kHelpButton, BS_PUSHBUTTON | WS_TABSTOP, 174, 75,
                             50, 14));
        return d;
    }
    items.push_back(item("Button", "Match &whole word only", kWholeWord, BS_AUTOCHECKBOX | WS_TABSTOP,
                         4, 26, 100, 12));
    items.push_back(item("Button", "Match &case", kMatchCase, BS_AUTOCHECKBOX | WS_TABSTOP, 4, 42,
                         64, 12));
    items.push_back(item("Button", "Direction", kDirection, BS_GROUPBOX, 107, 26, 68, 28));
    // WS_GROUP on Up starts a group, and WS_GROUP on Find Next ends it. The auto radio buttons
    // therefore toggle only between Up and Down.
    items.push_back(item("Button", "&Up", kUp, BS_AUTORADIOBUTTON | WS_GROUP, 111, 38, 25, 12));
    items.push_back(item("Button", "&Down", kDown, BS_AUTORADIOBUTTON, 138, 38, 35, 12));
    items.push_back(item("Button", "&Find Next", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                         182, 5, 50, 14));
    items.push_back(item("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 182, 23, 50, 14));
    items.push_back(item("Button", "&Help", kHelpButton, BS_PUSHBUTTON | WS_TABSTOP, 182, 45, 50, 14));
    return d;
}

// Does nothing for a control the layout lacks. Hiding and disabling are independent, so
// FR_NOWHOLEWORD leaves the box visible but greyed.
void showOrHide(HWND dialog, int id, bool hide, bool disable) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    if (hide) ShowWindow(control, SW_HIDE);
    if (disable) EnableWindow(control, FALSE);
}

void fillBox(HWND dialog, const FINDREPLACE& fr, bool replace) {
    // The limit is one below the buffer length to leave room for the terminator. For example,
    // wFindWhatLen 80 lets the user type at most 79 characters.
    SendDlgItemMessage(dialog, kFindEdit, EM_LIMITTEXT, fr.wFindWhatLen - 1, 0);
    SetDlgItemText(dialog, kFindEdit, fr.lpstrFindWhat);
    if (replace) {
        SendDlgItemMessage(dialog, kReplaceEdit, EM_LIMITTEXT, fr.wReplaceWithLen - 1, 0);
        SetDlgItemText(dialog, kReplaceEdit, fr.lpstrReplaceWith);
    }
    CheckDlgButton(dialog, kWholeWord, (fr.Flags & FR_WHOLEWORD) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kMatchCase, (fr.Flags & FR_MATCHCASE) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kDown, (fr.Flags & FR_DOWN) ? BST_CHECKED : BST_UNCHECKED);
    // Up is checked exactly when FR_DOWN is clear, so one of the two is always set.
    CheckDlgButton(dialog, kUp, (fr.Flags & FR_DOWN) ? BST_UNCHECKED : BST_CHECKED);
    showOrHide(dialog, kWholeWord, fr.Flags & FR_HIDEWHOLEWORD, fr.Flags & FR_NOWHOLEWORD);
    showOrHide(dialog, kMatchCase, fr.Flags & FR_HIDEMATCHCASE, fr.Flags & FR_NOMATCHCASE);
    for (int id : {kUp, kDown, kDirection})
        showOrHide(dialog, id, fr.Flags & FR_HIDEUPDOWN, fr.Flags & FR_NOUPDOWN);
    // Help stays visible only when the caller asked for it with FR_SHOWHELP.
    showOrHide(dialog, kHelpButton, !(fr.Flags & FR_SHOWHELP), false);
    // Same rule as the EN_CHANGE handler: with an empty search text, none of the action buttons
    // can be pressed.
    bool empty = GetWindowTextLength(GetDlgItem(dialog, kFindEdit)) == 0;
    for (int id : {IDOK, kReplaceButton, kReplaceAllButton}) {
        if (HWND button = GetDlgItem(dialog, id)) EnableWindow(button, !empty);
    }
}

// The box's fields into the caller's record, then the owner hears of the press.
void report(HWND dialog, DWORD action) {
    LPFINDREPLACE fr;
    bool replace;
    {
        // Copies the pointer and the flag under the lock and then releases it. The SendMessage
        // below runs the owner's handler, which may call back into these functions.
        std::lock_guard<std::mutex> lock(gMutex);
        Box* box = boxOf(dialog);
        if (!box) return;
        fr = box->request;
        replace = box->replace;
    }
    // Clears the action and option bits but keeps every other bit the caller set, such as
    // FR_SHOWHELP or the hide flags.
    DWORD flags = fr->Flags & ~(FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM |
                                FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD);
    if (action != FR_DIALOGTERM) {
        // GetDlgItemText truncates to the buffer length and always terminates, so the caller's
        // buffer cannot overflow.
        GetDlgItemText(dialog, kFindEdit, fr->lpstrFindWhat, fr->wFindWhatLen);
        if (replace) GetDlgItemText(dialog, kReplaceEdit, fr->lpstrReplaceWith, fr->wReplaceWithLen);
        if (IsDlgButtonChecked(dialog, kWholeWord)) flags |= FR_WHOLEWORD;
        if (IsDlgButtonChecked(dialog, kMatchCase)) flags |= FR_MATCHCASE;
        // The Replace box searches down.
        if (replace || IsDlgButtonChecked(dialog, kDown)) flags |= FR_DOWN;
    } else {
        // On close the fields are not read and the buffers are left alone; the option bits keep
        // the values the caller last saw.
        flags |= fr->Flags & (FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD);
    }
    fr->Flags = flags | action;
    // SendMessage is synchronous, so the owner handles the press before report returns.
    // RegisterWindowMessage gives the same id for the same string every time.
    SendMessage(fr->hwndOwner, RegisterWindowMessage(FINDMSGSTRING), 0, reinterpret_cast<LPARAM>(fr));
}

void closeBox(HWND dialog) {
    // Reports first, because WM_DESTROY erases the box's record and report finds nothing to send
    // after that.
    report(dialog, FR_DIALOGTERM);
    DestroyWindow(dialog);
}

// One scripted step: the fields as the step gives them, then its button. False for a step that
// does not parse (the box then closes, as a user giving up would).
bool playStep(HWND dialog, const std::string& step, bool replace) {
    if (step == "close") {
        closeBox(dialog);
        return true;
    }
    size_t colon = step.find(':');
    if (colon == std::string::npos) return false;
    std::string verb = step.substr(0, colon);
    std::string rest = step.substr(colon + 1);
    std::string options;
    if (size_t comma = rest.find(','); comma != std::string::npos) {
        options = rest.substr(comma);
        rest = rest.substr(0, comma);
    }
    std::string what = rest, with;
    if (size_t arrow = rest.find('>'); arrow != std::string::npos) {
        what = rest.substr(0, arrow);
        with = rest.substr(arrow + 1);
    }
    DWORD action = verb == "next" ? FR_FINDNEXT : verb == "replace" ? FR_REPLACE
                 : verb == "all"  ? FR_REPLACEALL : 0;
    // Fails on an unknown verb, on "replace" or "all" in a Find box, and on an empty search text,
    // since a user could not press the button then.
    if (!action || (!replace && action != FR_FINDNEXT) || what.empty()) return false;
    SetDlgItemText(dialog, kFindEdit, what.c_str());
    if (replace) SetDlgItemText(dialog, kReplaceEdit, with.c_str());
    // Options are matched as substrings, so ",upper" would also count as ",up".
    auto has = [&](const char* option) { return options.find(option) != std::string::npos; };
    CheckDlgButton(dialog, kMatchCase, has(",case") ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kWholeWord, has(",word") ? BST_CHECKED : BST_UNCHECKED);
    // The Replace box has no Up or Down controls, so these two calls are ignored there; report
    // sets FR_DOWN for it anyway.
    CheckDlgButton(dialog, kUp, has(",up") ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kDown, has(",up") ? BST_UNCHECKED : BST_CHECKED);
    report(dialog, action);
    return true;
}

INT_PTR CALLBACK boxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* fr = reinterpret_cast<LPFINDREPLACE>(lParam);
        bool replace;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            // By now the creation hook has moved the record to this handle. A missing record falls
            // back to the Find layout's behaviour.
            replace = boxOf(dialog) ? boxOf(dialog)->replace : false;
        }
        fillBox(dialog, *fr, replace);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: report(dialog, FR_FINDNEXT); return TRUE;
        case kReplaceButton: report(dialog, FR_REPLACE); return TRUE;
        case kReplaceAllButton: report(dialog, FR_REPLACEALL); return TRUE;
        case IDCANCEL: closeBox(dialog); return TRUE;
        // Re-enables or disables the action buttons as the search text becomes non-empty or empty,
        // matching fillBox.
        case kFindEdit:
            if (HIWORD(wParam) == EN_CHANGE) {
                bool empty = GetWindowTextLength(GetDlgItem(dialog, kFindEdit)) == 0;
                for (int id : {IDOK, kReplaceButton, kReplaceAllButton})
                    if (HWND button = GetDlgItem(dialog, id)) EnableWindow(button, !empty);
            }
            return TRUE;
        default: return FALSE;
        }
    // One step per posted message, so the owner's loop handles each FINDMSGSTRING before the next
    // press. An exhausted queue plays "close".
    case kPlayStep: {
        std::string step;
        bool replace, more;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            Box* box = boxOf(dialog);
            if (!box) return TRUE;
            replace = box->replace;
            if (box->steps.empty()) {
                step = "close";
            } else {
                step = box->steps.front();
                box->steps.pop_front();
            }
            // Measured after the pop: the last step posts nothing more, and the hidden box stays
            // open after it unless that step closed it.
            more = !box->steps.empty();
        }
        if (!playStep(dialog, step, replace)) {
            std::fprintf(stderr, "CommonDialog: %s: cannot use the step \"%s\"\n",
                         replace ? "Replace" : "Find", step.c_str());
            closeBox(dialog);
            return TRUE;
        }
        // IsWindow is checked because the step just played may have destroyed the box.
        if (more && IsWindow(dialog)) PostMessage(dialog, kPlayStep, 0, 0);
        return TRUE;
    }
    case WM_DESTROY: {
        std::lock_guard<std::mutex> lock(gMutex);
        boxes().erase(dialog);
        return FALSE;
    }
    default: return FALSE;
    }
}

HWND openBox(LPFINDREPLACE fr, bool replace) {
    // The error is reset first, so a successful open leaves 0 behind. Each failure sets exactly
    // one code and returns null before anything is registered.
    setCommonDialogError(0);
    if (!fr) {
        setCommonDialogError(CDERR_INITIALIZATION);
        return nullptr;
    }
    if (fr->lStructSize != sizeof(FINDREPLACE)) {
        setCommonDialogError(CDERR_STRUCTSIZE);
        return nullptr;
    }
    if (!IsWindow(fr->hwndOwner)) {
        setCommonDialogError(CDERR_DIALOGFAILURE);
        return nullptr;
    }
    if (!fr->lpstrFindWhat || fr->wFindWhatLen == 0 ||
        (replace && (!fr->lpstrReplaceWith || fr->wReplaceWithLen == 0))) {
        setCommonDialogError(FRERR_BUFFERLENGTHZERO);
        return nullptr;
    }
    CommonDialogRequest request;
    request.kind = replace ? DialogKind::Replace : DialogKind::Find;
    request.owner = fr->hwndOwner;
    request.title = replace ? "Replace" : "Find";
    // strnlen is bounded by the buffer length, so a buffer with no terminator inside it is still
    // read only within its length.
    request.findWhat.assign(fr->lpstrFindWhat, strnlen(fr->lpstrFindWhat, fr->wFindWhatLen));
    if (replace)
        request.replaceWith.assign(fr->lpstrReplaceWith,
                                   strnlen(fr->lpstrReplaceWith, fr->wReplaceWithLen));
    request.findFlags = fr->Flags;
    bool scripted = commonDialogsScripted();
    CommonDialogAnswer answer;
    // The scripted answer is fetched before the window exists. Its steps are stored once the
    // handle is known.
    if (scripted) answer = askCommonDialog(request);

    DialogLayout layout = boxLayout(replace);
    // A scripted box is never made visible; an interactive one is created visible.
    if (!scripted) layout.style |= WS_VISIBLE;
    // Registered first, so WM_INITDIALOG finds the box's record.
    HWND dialog = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // The record waits under the nullptr key. The hook below moves it to the real handle on
        // WM_INITDIALOG, before boxProc runs, so fillBox sees the right replace flag.
        boxes()[nullptr] = Box{fr, replace, {}};
    }
    dialog = createModelessDialog(nullptr, layout, fr->hwndOwner,
                                  [](HWND box, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
                                      if (message == WM_INITDIALOG) {
                                          std::lock_guard<std::mutex> lock(gMutex);
                                          auto pending = boxes().find(nullptr);
                                          if (pending != boxes().end()) {
                                              boxes()[box] = pending->second;
                                              boxes().erase(pending);
                                          }
                                      }
                                      return boxProc(box, message, wParam, lParam);
                                  },
                                  reinterpret_cast<LPARAM>(fr));
    if (!dialog) {
        std::lock_guard<std::mutex> lock(gMutex);
        // Creation failed, so the pending record is dropped to leave no stale nullptr entry.
        boxes().erase(nullptr);
        setCommonDialogError(CDERR_DIALOGFAILURE);
        return nullptr;
    }
    if (scripted) {
        {
            std::lock_guard<std::mutex> lock(gMutex);
            if (Box* box = boxOf(dialog)) box->steps.assign(answer.steps.begin(), answer.steps.end());
        }
        // Only the first step is posted here. Each step posts the next, so the owner hears them
        // from its own loop after this call returns.
        PostMessage(dialog, kPlayStep, 0, 0);
    }
    return dialog;
}

} // namespace
} // namespace platform::dialogs

// Returns the Find box's handle, or null with the common-dialog error set.
HWND WINAPI FindText(LPFINDREPLACE fr) {
    return platform::dialogs::openBox(fr, false);
}

// Like FindText, but with the replace field and the Replace, Replace All buttons.
HWND WINAPI ReplaceText(LPFINDREPLACE fr) {
    return platform::dialogs::openBox(fr, true);
}
