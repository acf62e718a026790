// Dialog boxes from templates: the window and its controls at the sizes the dialog font's units
// give, WM_INITDIALOG, the modal loop of DialogBox and EndDialog, and DefDlgProc.
#include "ui/dialogs/dialog_state.h"
#include "ui/dialogs/dialog_template.h"
#include "ui/dialogs/resource_table.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

namespace platform::dialogs {
namespace {

// Guards the state table. Each accessor locks only for its own lookup or write, and the table
// hands out copies.
std::mutex gMutex;
// A function-local static, so the table exists before the first dialog is created. It holds one
// entry per dialog window, from createDialog until WM_NCDESTROY.
std::map<HWND, DialogState>& states() {
    static std::map<HWND, DialogState> table;
    return table;
}

// Templates handed in by pointer carry no size; real ones are far smaller than this.
constexpr size_t kTemplateLimit = 1 << 20;

// Without DS_SETFONT or a face name, the stock system font is used and *owned stays false, so it
// is never deleted. Only a font created here is marked owned.
HFONT fontFor(const DialogLayout& layout, bool* owned) {
    *owned = false;
    if (!(layout.style & DS_SETFONT) || layout.fontName.empty())
        return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    LOGFONT font{};
    // A negative height asks for character height in pixels at 96 per inch: 9 points gives
    // -MulDiv(9, 96, 72) = -12.
    font.lfHeight = -MulDiv(layout.pointSize, 96, 72);
    font.lfWeight = layout.weight;
    font.lfItalic = layout.italic;
    font.lfCharSet = DEFAULT_CHARSET;
    snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", layout.fontName.c_str());
    HFONT made = CreateFontIndirect(&font);
    *owned = made != nullptr;
    return made ? made : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Horizontal dialog units are quarters of the base width: with base.cx 6, 100 units become
// MulDiv(100, 6, 4) = 150 pixels.
int toPixelsX(int units, SIZE base) {
    return MulDiv(units, base.cx, 4);
}
// Vertical units are eighths of the base height: with base.cy 13, 50 units become 81 pixels after
// MulDiv rounds 81.25.
int toPixelsY(int units, SIZE base) {
    return MulDiv(units, base.cy, 8);
}

// Where the dialog's window goes: template units from the owner's client corner (or the screen
// with DS_ABSALIGN), or centred with DS_CENTER.
RECT placeDialog(const DialogLayout& layout, HWND owner, SIZE base) {
    int width = toPixelsX(layout.cx, base), height = toPixelsY(layout.cy, base);
    POINT at{toPixelsX(layout.x, base), toPixelsY(layout.y, base)};
    if (layout.style & DS_CENTER) {
        RECT area;
        if (owner && !(layout.style & WS_CHILD))
            GetWindowRect(GetAncestor(owner, GA_ROOT), &area);
        else
            SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        // For example, a 400-pixel-wide box in a work area from 0 to 1920 starts at x 760.
        at = POINT{(area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2};
    } else if (owner && !(layout.style & (DS_ABSALIGN | WS_CHILD))) {
        ClientToScreen(owner, &at);
    }
    return RECT{at.x, at.y, at.x + width, at.y + height};
}

bool createControls(HWND dialog, HINSTANCE instance, const DialogLayout& layout, HFONT font,
                    SIZE base) {
    for (const DialogItemLayout& item : layout.items) {
        // Empty creation data passes null, not a pointer into an empty buffer, as the control's
        // creation parameter.
        const void* data = item.creationData.empty() ? nullptr : item.creationData.data();
        // Each control is forced to WS_CHILD, uses its template id as the child id, and sends no
        // WM_PARENTNOTIFY to the dialog.
        HWND control = CreateWindowEx(
            item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
            item.style | WS_CHILD, toPixelsX(item.x, base), toPixelsY(item.y, base),
            toPixelsX(item.cx, base), toPixelsY(item.cy, base), dialog,
            reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance,
            const_cast<void*>(data));
        if (!control) {
            // With DS_NOFAILCREATE, a control that cannot be created is skipped. Otherwise the
            // whole dialog fails and createDialog destroys it.
            if (layout.style & DS_NOFAILCREATE) continue;
            return false;
        }
        if (layout.style & DS_SETFONT)
            SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

// The dialog's client area takes the template's size whatever frame the style adds.
void fitClientArea(HWND dialog, const RECT& wanted) {
    RECT client, frame;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &frame);
    // The client rect starts at zero, so its right and bottom are its size. A wanted 300x200 over
    // a 294x177 client grows the window by 6 and 23 pixels.
    int dx = (wanted.right - wanted.left) - client.right;
    int dy = (wanted.bottom - wanted.top) - client.bottom;
    if (dx || dy)
        SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + dx,
                     frame.bottom - frame.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND createDialog(HINSTANCE instance, const DialogLayout& layout, HWND owner, DLGPROC proc,
                  LPARAM param, bool modal) {
    registerDialogClass();
    bool ownsFont = false;
    HFONT font = fontFor(layout, &ownsFont);
    SIZE base = baseUnitsOf(font);
    RECT place = placeDialog(layout, owner, base);
    DWORD exStyle = layout.exStyle | ((layout.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    // An empty class name uses the class that registerDialogClass sets up.
    const char* className = layout.className.empty() ? kDialogClass : layout.className.c_str();
    // WS_VISIBLE is held back so the window stays hidden while its controls are made and
    // WM_INITDIALOG runs; it is shown at the end if wanted.
    HWND dialog =
        CreateWindowEx(exStyle, className, layout.title.c_str(), layout.style & ~WS_VISIBLE,
                       place.left, place.top, place.right - place.left, place.bottom - place.top,
                       owner, nullptr, instance, nullptr);
    if (!dialog) {
        // Only a font made by fontFor is deleted here. Once the state is stored, WM_NCDESTROY
        // takes over that job.
        if (ownsFont) DeleteObject(font);
        return nullptr;
    }
    fitClientArea(dialog, place);
    DialogState state;
    state.font = font;
    state.ownsFont = ownsFont;
    state.baseUnits = base;
    // The state must exist before WM_SETFONT, WM_GETFONT and WM_INITDIALOG reach DefDlgProc.
    setDialogState(dialog, state);
    SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (layout.style & DS_SETFONT)
        SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // On failure, destroying the dialog sends WM_NCDESTROY, which frees an owned font and drops
    // the state.
    if (!createControls(dialog, instance, layout, font, base)) {
        DestroyWindow(dialog);
        return nullptr;
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // The state is read again before each change because the dialog procedure may have changed it,
    // for example through EndDialog or DM_SETDEFID. Writing back an older copy would undo those
    // changes.
    DialogState now;
    dialogState(dialog, &now);
    now.savedFocus = first;
    setDialogState(dialog, now);
    // TRUE from WM_INITDIALOG lets the dialog put the focus on wParam's control.
    if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first &&
        IsWindow(first)) {
        dialogState(dialog, &now);
        now.savedFocus = first;
        setDialogState(dialog, now);
    } else if (IsWindow(dialog)) {
        HWND focus = GetFocus();
        dialogState(dialog, &now);
        now.savedFocus = focus && IsChild(dialog, focus) ? focus : nullptr;
        setDialogState(dialog, now);
    }
    // The procedure may destroy the dialog during WM_INITDIALOG; creation then reports failure.
    if (!IsWindow(dialog)) return nullptr;
    if ((layout.style & WS_VISIBLE) || modal) {
        dialogState(dialog, &now);
        // A dialog ended during WM_INITDIALOG is never shown, and a modal one then leaves its loop
        // at once.
        if (!now.ended) {
            ShowWindow(dialog, SW_SHOWNORMAL);
            UpdateWindow(dialog);
        }
    }
    return dialog;
}

// The modal loop: the thread's messages go through IsDialogMessage until EndDialog.
INT_PTR runModal(HWND dialog, HWND owner, DWORD style) {
    MSG msg;
    DialogState state;
    // The loop stops after EndDialog, when the window is gone, or when its state has been dropped.
    while (IsWindow(dialog) && dialogState(dialog, &state) && !state.ended) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_ENTERIDLE goes to the owner only when the queue is empty and the template lacks
            // DS_NOIDLEMSG.
            if (owner && !(style & DS_NOIDLEMSG))
                SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
            // The owner's WM_ENTERIDLE handler may end the dialog or post messages, so both are
            // checked again before the thread sleeps.
            if (dialogState(dialog, &state) && !state.ended &&
                !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
                WaitMessage();
            continue;
        }
        // WM_QUIT is posted again so the application's own loop still sees it once the dialog
        // closes.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // The result is read before DestroyWindow because WM_NCDESTROY drops the state. A dialog
    // destroyed without EndDialog returns 0.
    INT_PTR result = dialogState(dialog, &state) ? state.result : 0;
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

INT_PTR dialogBox(HINSTANCE instance, const DialogLayout& layout, HWND owner, DLGPROC proc,
                  LPARAM param) {
    // A stale owner fails with 0, not with -1.
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The owner's root window owns the dialog and is disabled only if it was enabled, so an owner
    // that was already disabled stays that way afterwards.
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    bool disable = top && IsWindowEnabled(top);
    if (disable) EnableWindow(top, FALSE);
    HWND dialog = createDialog(instance, layout, top, proc, param, true);
    if (!dialog) {
        // When creation fails, the owner is enabled again and the call returns -1.
        if (disable) EnableWindow(top, TRUE);
        return -1;
    }
    if (disable) {
        DialogState state;
        dialogState(dialog, &state);
        // Recorded so that EndDialog can enable the owner again before it hides the box.
        state.disabledOwner = top;
        setDialogState(dialog, state);
    }
    INT_PTR result = runModal(dialog, top, layout.style);
    // EndDialog has already enabled the owner. This covers loops that ended another way, such as
    // WM_QUIT or the window being destroyed.
    if (disable && !IsWindowEnabled(top)) EnableWindow(top, TRUE);
    return result;
}

std::optional<DialogLayout> layoutFromResource(HINSTANCE instance, LPCSTR name) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // A missing resource sets ERROR_RESOURCE_NAME_NOT_FOUND. A resource that readTemplate rejects
    // gives nullopt with no error set here.
    if (!resourceBytes(instance, RT_DIALOG, name, &data, &size)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return std::nullopt;
    }
    return readTemplate(data, size);
}

// Messages whose answer is the dialog procedure's own return value, not DWLP_MSGRESULT.
bool answersDirectly(UINT msg) {
    constexpr UINT kVKeyToItem = 0x002E, kCharToItem = 0x002F, kQueryDragIcon = 0x0037,
                   kCompareItem = 0x0039;
    // The range covers the WM_CTLCOLOR messages, whose answer is a brush.
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_INITDIALOG ||
           msg == kQueryDragIcon || msg == kCompareItem || msg == kVKeyToItem ||
           msg == kCharToItem;
}

// An id stored by DM_SETDEFID wins. Otherwise the first child reporting DLGC_DEFPUSHBUTTON is
// used, and 0 means there is none.
WORD defaultButtonId(HWND dialog) {
    DialogState state;
    if (dialogState(dialog, &state) && state.defaultId) return state.defaultId;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (SendMessage(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            return static_cast<WORD>(GetDlgCtrlID(child));
    }
    return 0;
}

// The old default button loses its look and the new one takes it, when they are push buttons.
void setDefaultButton(HWND dialog, WORD id) {
    WORD old = defaultButtonId(dialog);
    if (HWND previous = old ? GetDlgItem(dialog, old) : nullptr) {
        if (SendMessage(previous, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            SendMessage(previous, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    if (HWND next = GetDlgItem(dialog, id)) {
        // Only a button reporting DLGC_UNDEFPUSHBUTTON takes the default look. The id is stored
        // even when no control has it, so DM_GETDEFID still returns it.
        if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)
            SendMessage(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
    DialogState state;
    if (dialogState(dialog, &state)) {
        state.defaultId = id;
        setDialogState(dialog, state);
    }
}

// Focus outside the dialog is not recorded, so the earlier saved control is kept.
void saveFocus(HWND dialog) {
    HWND focus = GetFocus();
    DialogState state;
    if (focus && IsChild(dialog, focus) && dialogState(dialog, &state)) {
        state.savedFocus = focus;
        setDialogState(dialog, state);
    }
}

LRESULT defaultDialogProcessing(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogState state;
    switch (msg) {
    // Posted rather than handled here, so the procedure sees an ordinary Cancel click. A disabled
    // Cancel button makes WM_CLOSE do nothing, while a missing one still posts IDCANCEL with a
    // null control.
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_GETFONT:
        return dialogState(dialog, &state) ? reinterpret_cast<LRESULT>(state.font) : 0;
    case DM_GETDEFID: {
        WORD id = defaultButtonId(dialog);
        // The high word DC_HASDEFID marks a valid id; the result is 0 when there is no default.
        return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
        setDefaultButton(dialog, static_cast<WORD>(wParam));
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            saveFocus(dialog);
        else
            restoreDialogFocus(dialog);
        return 0;
    case WM_SETFOCUS:
        restoreDialogFocus(dialog);
        return 0;
    case WM_NEXTDLGCTL: {
        // A non-zero low word of lParam means wParam is the control itself. Otherwise a non-zero
        // wParam moves to the previous tab stop and zero moves to the next.
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target) SetFocus(target);
        return 0;
    }
    case WM_NCDESTROY:
        // WM_NCDESTROY is the window's last message, so the owned font is freed and the state
        // dropped here. After that, dialogState and isDialog no longer know the window.
        if (dialogState(dialog, &state) && state.ownsFont) DeleteObject(state.font);
        forgetDialog(dialog);
        return DefWindowProc(dialog, msg, wParam, lParam);
    default:
        return DefWindowProc(dialog, msg, wParam, lParam);
    }
}

} // namespace

// Copies the whole state out; callers change their copy and store it again with setDialogState.
bool dialogState(HWND dialog, DialogState* out) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = states().find(dialog);
    if (found == states().end()) return false;
    *out = found->second;
    return true;
}

void setDialogState(HWND dialog, const DialogState& state) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Creates the entry when it is absent, which is how createDialog first registers a dialog.
    states()[dialog] = state;
}

void forgetDialog(HWND dialog) {
    std::lock_guard<std::mutex> lock(gMutex);
    states().erase(dialog);
}

bool isDialog(HWND dialog) {
    std::lock_guard<std::mutex> lock(gMutex);
    return states().count(dialog) != 0;
}

SIZE baseUnitsOf(HFONT font) {
    // A memory DC compatible with the screen measures the text, and a null font measures the stock
    // system font instead.
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, font ? font : GetStockObject(SYSTEM_FONT));
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    // For example, 52 letters measuring 312 pixels give 312 / 26 = 12, then (12 + 1) / 2 = 6 as
    // the base width.
    GetTextExtentPoint32(hdc, kAlphabet, 52, &size);
    TEXTMETRIC metrics{};
    GetTextMetrics(hdc, &metrics);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    // The documented way: the average width of the letters, rounded, and the font's height.
    return SIZE{(size.cx / 26 + 1) / 2, metrics.tmHeight};
}

void restoreDialogFocus(HWND dialog) {
    DialogState state;
    HWND target = nullptr;
    // The saved control is used only if it still exists and is enabled and visible. Otherwise the
    // first tab stop is used, and nothing happens when the dialog has none.
    if (dialogState(dialog, &state) && state.savedFocus && IsWindow(state.savedFocus) &&
        IsWindowEnabled(state.savedFocus) &&
        (GetWindowLong(state.savedFocus, GWL_STYLE) & WS_VISIBLE))
        target = state.savedFocus;
    if (!target) target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target) SetFocus(target);
}

void registerDialogClass() {
    // The static initialiser runs once per process, even with several threads, and a failed
    // registration is not tried again.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
        wc.lpfnWndProc = DefDlgProc;
        // DLGWINDOWEXTRA reserves the window words that DWLP_DLGPROC and DWLP_MSGRESULT index.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = kDialogClass;
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
}

HWND createModelessDialog(HINSTANCE instance, const DialogLayout& layout, HWND owner, DLGPROC proc,
                          LPARAM param) {
    // The dialog is shown only when the template has WS_VISIBLE. EndDialog on it marks it ended
    // and hides it without destroying it.
    return createDialog(instance, layout, owner, proc, param, false);
}

} // namespace platform::dialogs

using namespace platform::dialogs;

HWND WINAPI CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate,
                                      HWND owner, DLGPROC proc, LPARAM param) {
    // A template handed in by pointer has no length, so kTemplateLimit bounds how far readTemplate
    // may read.
    auto layout = readTemplate(dialogTemplate, kTemplateLimit);
    if (!layout) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createDialog(instance, *layout, owner, proc, param, false);
}

HWND WINAPI CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc,
                              LPARAM param) {
    auto layout = layoutFromResource(instance, name);
    return layout ? createDialog(instance, *layout, owner, proc, param, false) : nullptr;
}

INT_PTR WINAPI DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate,
                                      HWND owner, DLGPROC proc, LPARAM param) {
    auto layout = readTemplate(dialogTemplate, kTemplateLimit);
    if (!layout) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return dialogBox(instance, *layout, owner, proc, param);
}

INT_PTR WINAPI DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc,
                              LPARAM param) {
    auto layout = layoutFromResource(instance, name);
    return layout ? dialogBox(instance, *layout, owner, proc, param) : -1;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogState state;
    // Only windows created here have state. EndDialog does not destroy the box; runModal does that
    // once its loop sees ended.
    if (!dialogState(dialog, &state)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state.ended = true;
    state.result = result;
    HWND owner = state.disabledOwner;
    state.disabledOwner = nullptr;
    setDialogState(dialog, state);
    // The owner comes back before the box goes, so activation returns to it.
    if (owner) EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    PostMessage(nullptr, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

LRESULT WINAPI DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before createDialog sets DWLP_DLGPROC, including those sent during
    // CreateWindowEx, find no procedure and go straight to default processing.
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
    if (proc) {
        // Cleared first, so a procedure that handles a message without setting DWLP_MSGRESULT
        // answers 0.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, msg, wParam, lParam);
        if (handled) {
            // If the procedure destroyed the dialog, its window words can no longer be read, so
            // the procedure's own return value is passed on.
            if (answersDirectly(msg) || !IsWindow(dialog)) return handled;
            return GetWindowLongPtr(dialog, DWLP_MSGRESULT);
        }
        // An unhandled message arriving after the dialog was destroyed gets 0 instead of default
        // processing.
        if (!IsWindow(dialog)) return 0;
    }
    return defaultDialogProcessing(dialog, msg, wParam, lParam);
}
