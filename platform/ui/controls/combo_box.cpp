// The COMBOBOX class: a selection field (an EDIT child for CBS_DROPDOWN, drawn text for
// CBS_DROPDOWNLIST) over a "ComboLBox" list that drops down as a pop-up. The CB_ messages work on
// the list through its LB_ twins; the list's and the edit's notifications come back here and go
// on to the parent as CBN_ codes, and owner-draw and colour requests are passed up with the
// combo box named in them.
#include "base/text_out.h"
#include "ui/controls/control.h"

#include <algorithm>
#include <string>

namespace platform::ui::controls {
namespace {

// Child ids that childCommand uses to tell the edit's notifications from the list's; create also
// writes kListId into the list's GWLP_ID, because for a pop-up window the hMenu argument of
// CreateWindowEx is a menu handle, not an id.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;
// buttonRect and fieldRect split the client area at this width with a 2-pixel inset: a 120 by 24
// client gives the button {102,2,118,22} and the field {2,2,102,22}.
constexpr int kButtonWidth = 16;
constexpr int kKeyF4 = 0x73; // VK_F4: drops the list down or closes it

// Per-window state reached through stateOf and trackState; edit stays null for CBS_DROPDOWNLIST,
// and list is null before WM_CREATE and after WM_DESTROY, when comboProc skips the CB_ handling.
struct ComboState : ControlState {
    HWND edit = nullptr;
    HWND list = nullptr;
    // Mirrors whether the list is shown; dropDown and rollUp test it, so repeated calls do nothing
    // and send no second round of notifications.
    bool dropped = false;
    // Set by the edit's EN_SETFOCUS or by WM_SETFOCUS, so CBN_SETFOCUS and CBN_KILLFOCUS go out
    // once per focus change, whichever window took the focus.
    bool focused = false;
    bool fillingEdit = false; // the edit shows the selection: not the user's change
    // Starts as the creation cy, although create then shrinks the window to the field's height;
    // dropDown gives the list whatever part of this height the field does not use.
    int dropHeight = 100; // the height the program asked for: the dropped list's room
};

// The low two style bits hold the kind; only CBS_DROPDOWNLIST (3) lacks an edit, so hasEdit is
// true for every other value, CBS_SIMPLE included.
DWORD kindOf(HWND hwnd) {
    return styleOf(hwnd) & 3;
}

bool hasEdit(HWND hwnd) {
    return kindOf(hwnd) != CBS_DROPDOWNLIST;
}

// With either owner-draw style, paint hands the closed field to the parent as a WM_DRAWITEM
// instead of drawing the text itself.
bool ownerDrawn(HWND hwnd) {
    return styleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
}

RECT buttonRect(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return RECT{r.right - kButtonWidth - 2, 2, r.right - 2, r.bottom - 2};
}

RECT fieldRect(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return RECT{2, 2, r.right - kButtonWidth - 2, r.bottom - 2};
}

// LB_ERR (-1) when nothing is selected, which is why callers test for >= 0.
int currentSelection(const ComboState& s) {
    return static_cast<int>(SendMessage(s.list, LB_GETCURSEL, 0, 0));
}

// The buffer gets one extra character for the terminator LB_GETTEXT writes, and the resize then
// drops it; a bad index gives LB_ERR and an empty string.
std::string itemText(const ComboState& s, int index) {
    LRESULT length = SendMessage(s.list, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessage(s.list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// The field shows the selected item: the edit gets its text (quietly, as Windows does).
void showSelection(HWND hwnd, ComboState& s) {
    int index = currentSelection(s);
    if (s.edit) {
        std::string text = index >= 0 ? itemText(s, index) : std::string();
        // The flag is up only while WM_SETTEXT runs, so the EN_UPDATE and EN_CHANGE the edit sends
        // back meanwhile are not passed on as CBN_EDITUPDATE and CBN_EDITCHANGE.
        s.fillingEdit = true;
        SendMessage(s.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        s.fillingEdit = false;
        // With the focus in the edit, the whole new text is selected so that typing replaces it.
        if (s.focused) SendMessage(s.edit, EM_SETSEL, 0, -1);
    }
    // A CBS_DROPDOWNLIST combo draws the selected text itself, so the field must be repainted.
    InvalidateRect(hwnd, nullptr, TRUE);
}

void rollUp(HWND hwnd, ComboState& s, bool ok) {
    // dropped is cleared before anything is sent, so a parent that answers CBN_SELENDOK by closing
    // the list again reaches the early return.
    if (!s.dropped) return;
    s.dropped = false;
    notifyCommand(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // Capture is released only when the list still holds it, so capture held by another window is
    // left alone.
    if (GetCapture() == s.list) ReleaseCapture();
    ShowWindow(s.list, SW_HIDE);
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyCommand(hwnd, CBN_CLOSEUP);
}

// CBN_DROPDOWN goes out before the list is measured, so items the parent adds in answer count.
// Example: 3 items of 16 px want 50; with dropHeight 100 and a 24 px field the room is 76, so the
// list gets 50; 10 items would want 162 and be cut to 76.
void dropDown(HWND hwnd, ComboState& s) {
    if (s.dropped) return;
    notifyCommand(hwnd, CBN_DROPDOWN);
    RECT r;
    GetWindowRect(hwnd, &r);
    int count = static_cast<int>(SendMessage(s.list, LB_GETCOUNT, 0, 0));
    int itemHeight = static_cast<int>(SendMessage(s.list, LB_GETITEMHEIGHT, 0, 0));
    // An empty list still gets one row, and the room never falls below one row plus the border.
    int wanted = std::max(1, count) * itemHeight + 2;
    int room = std::max(s.dropHeight - (r.bottom - r.top), itemHeight + 2);
    int height = (styleOf(hwnd) & CBS_NOINTEGRALHEIGHT) ? room : std::min(wanted, room);
    // The list sits just under the combo's screen rectangle, at the same width, topmost and
    // without taking activation.
    SetWindowPos(s.list, HWND_TOPMOST, r.left, r.bottom, r.right - r.left, height, SWP_NOACTIVATE);
    s.dropped = true;
    int selected = currentSelection(s);
    // The list's caret starts on the current selection.
    if (selected >= 0) SendMessage(s.list, LB_SETCARETINDEX, selected, 0);
    ShowWindow(s.list, SW_SHOWNA);
    // With the capture, clicks anywhere reach comboListProc, which closes the list on a click
    // outside it.
    SetCapture(s.list);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// A selection made from the keyboard while the list is closed.
void step(HWND hwnd, ComboState& s, int to) {
    int count = static_cast<int>(SendMessage(s.list, LB_GETCOUNT, 0, 0));
    // An empty list has nothing to step to.
    if (count == 0) return;
    // Out-of-range targets are pulled in: Down with no selection gives -1 + 1 = 0, Up with no
    // selection gives -2 and becomes 0, and End's 1 << 30 becomes count - 1.
    to = std::clamp(to, 0, count - 1);
    // Up on the first item or Down on the last changes nothing and sends no CBN_SELCHANGE.
    if (to == currentSelection(s)) return;
    SendMessage(s.list, LB_SETCURSEL, to, 0);
    showSelection(hwnd, s);
    notifyCommand(hwnd, CBN_SELCHANGE);
}

void keyDown(HWND hwnd, ComboState& s, int vk) {
    // GetKeyState is negative while the key is down.
    bool alt = GetKeyState(VK_MENU) < 0;
    int at = currentSelection(s);
    if (vk == kKeyF4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
        if (s.dropped)
            rollUp(hwnd, s, true);
        else
            dropDown(hwnd, s);
        return;
    }
    // Enter closes a dropped list as accepted (CBN_SELENDOK), Escape as cancelled
    // (CBN_SELENDCANCEL).
    if (s.dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
        rollUp(hwnd, s, vk == VK_RETURN);
        return;
    }
    switch (vk) {
    case VK_UP: step(hwnd, s, at - 1); break;
    case VK_DOWN: step(hwnd, s, at + 1); break;
    case VK_HOME: step(hwnd, s, 0); break;
    case VK_END: step(hwnd, s, 1 << 30); break;
    default: break;
    }
}

// Keys the combo box takes from its edit: the arrows choose the next or previous item, F4 and
// Alt+arrow drop the list or close it, and Enter or Escape close a dropped list.
bool comboKey(const ComboState& s, UINT msg, WPARAM vk) {
    if (msg != WM_KEYDOWN && msg != WM_SYSKEYDOWN) return false;
    // Among system keys only Alt+Up and Alt+Down belong to the combo box; other Alt keys stay with
    // the edit.
    if (msg == WM_SYSKEYDOWN) return vk == VK_UP || vk == VK_DOWN;
    switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case kKeyF4: return true;
    case VK_RETURN:
    // Enter and Escape are taken only while the list is down; otherwise the edit and the dialog
    // keep them.
    case VK_ESCAPE: return s.dropped;
    default: return false;
    }
}

// A dropped list keeps Enter and Escape from the dialog: they close the list instead.
LRESULT dialogCode(const ComboState& s, LRESULT code, LPARAM lParam) {
    // The lParam of WM_GETDLGCODE points to the pending MSG and may be null.
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (s.dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
    return code;
}

// The edit of a CBS_DROPDOWN combo box hands the combo's keys to it.
LRESULT CALLBACK comboEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND combo = GetParent(hwnd);
    // The state is the parent combo's; an edit the combo does not own behaves as a plain edit.
    auto* s = combo ? stateOf<ComboState>(combo) : nullptr;
    if (s && s->edit == hwnd) {
        // Forwarded keys never reach the edit; the combo's answer is returned in their place.
        if (comboKey(*s, msg, wParam)) return SendMessage(combo, msg, wParam, lParam);
        // The edit's own dialog code is kept, and DLGC_WANTMESSAGE is added while the list is
        // down.
        if (msg == WM_GETDLGCODE)
            return dialogCode(*s, CallWindowProc(editClassProc(), hwnd, msg, wParam, lParam), lParam);
    }
    return CallWindowProc(editClassProc(), hwnd, msg, wParam, lParam);
}

// Notifications from the edit child and the list.
void childCommand(HWND hwnd, ComboState& s, WORD id, WORD code) {
    if (id == kEditId) {
        switch (code) {
        case EN_CHANGE:
            if (!s.fillingEdit) notifyCommand(hwnd, CBN_EDITCHANGE);
            break;
        case EN_UPDATE:
            if (!s.fillingEdit) notifyCommand(hwnd, CBN_EDITUPDATE);
            break;
        case EN_SETFOCUS:
            if (!s.focused) {
                s.focused = true;
                notifyCommand(hwnd, CBN_SETFOCUS);
            }
            break;
        case EN_KILLFOCUS:
            // Focus going from the edit to the combo window itself is not a loss; comboProc's
            // WM_SETFOCUS hands it straight back to the edit.
            if (s.focused && GetFocus() != hwnd) {
                s.focused = false;
                // Losing the focus closes a dropped list as cancelled before CBN_KILLFOCUS goes
                // out.
                rollUp(hwnd, s, false);
                notifyCommand(hwnd, CBN_KILLFOCUS);
            }
            break;
        default: break;
        }
        return;
    }
    if (id == kListId && code == LBN_SELCHANGE) {
        // A choice in the list closes it as accepted first, so the parent sees CBN_SELENDOK and
        // CBN_CLOSEUP before CBN_SELCHANGE.
        rollUp(hwnd, s, true);
        showSelection(hwnd, s);
        notifyCommand(hwnd, CBN_SELCHANGE);
    } else if (id == kListId && code == LBN_DBLCLK) {
        notifyCommand(hwnd, CBN_DBLCLK);
    }
}

// Owner-draw requests from the list name the combo box instead.
LRESULT passOwnerDraw(HWND hwnd, UINT msg, LPARAM lParam) {
    // The combo's own id replaces the list's in each structure and in wParam, so the parent sees
    // the combo box as the sender.
    WORD id = controlId(hwnd);
    switch (msg) {
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        dis->CtlType = ODT_COMBOBOX;
        dis->CtlID = id;
        dis->hwndItem = hwnd;
        break;
    }
    case WM_MEASUREITEM: {
        // MEASUREITEMSTRUCT has no window field, so only the type and id are rewritten.
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        mis->CtlType = ODT_COMBOBOX;
        mis->CtlID = id;
        break;
    }
    case WM_COMPAREITEM: {
        auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
        cis->CtlType = ODT_COMBOBOX;
        cis->CtlID = id;
        cis->hwndItem = hwnd;
        break;
    }
    case WM_DELETEITEM: {
        auto* dis = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
        dis->CtlType = ODT_COMBOBOX;
        dis->CtlID = id;
        dis->hwndItem = hwnd;
        break;
    }
    default: break;
    }
    return SendMessage(GetParent(hwnd), msg, id, lParam);
}

void paint(HWND hwnd, ComboState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    bool enabled = IsWindowEnabled(hwnd);
    // The background brush is asked for under WM_CTLCOLOREDIT when the combo has an edit and
    // WM_CTLCOLORLISTBOX otherwise.
    HBRUSH brush = controlBrush(hwnd, dc, hasEdit(hwnd) ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
    FillRect(dc, &client, brush);
    DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);
    RECT button = buttonRect(hwnd);
    // The button is drawn pressed while the list is down.
    drawButtonFace(dc, button, s.dropped, false);
    drawArrow(dc, button, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (!hasEdit(hwnd)) {
        RECT field = fieldRect(hwnd);
        int selected = currentSelection(s);
        // The field is highlighted only while focused and closed; an open list shows the selection
        // itself.
        bool highlight = s.focused && !s.dropped;
        if (ownerDrawn(hwnd)) {
            // ODS_COMBOBOXEDIT tells the parent it is drawing the closed field rather than a list
            // item.
            UINT state = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) |
                         (enabled ? 0 : ODS_DISABLED);
            ULONG_PTR data =
                selected >= 0 ? static_cast<ULONG_PTR>(SendMessage(s.list, LB_GETITEMDATA, selected, 0)) : 0;
            // With no selection, itemID is (UINT)-1 and itemData is 0.
            DRAWITEMSTRUCT dis{ODT_COMBOBOX, controlId(hwnd), static_cast<UINT>(selected), ODA_DRAWENTIRE,
                               state, hwnd, dc, field, data};
            SendMessage(GetParent(hwnd), WM_DRAWITEM, controlId(hwnd), reinterpret_cast<LPARAM>(&dis));
        } else {
            if (highlight) {
                FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            // Grey text for a disabled combo overrides the highlight text colour.
            if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            HGDIOBJ old = SelectObject(dc, fontOf(s));
            // A transparent background keeps the fill or highlight under the text.
            SetBkMode(dc, TRANSPARENT);
            std::string text = selected >= 0 ? itemText(s, selected) : std::string();
            RECT textRect = field;
            textRect.left += 2;
            // DT_NOPREFIX shows an ampersand as itself instead of underlining the next letter.
            DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            SelectObject(dc, old);
            if (highlight) drawFocus(dc, field);
        }
    }
    EndPaint(hwnd, &ps);
}

void create(HWND hwnd, ComboState& s, const CREATESTRUCT* cs) {
    // The height the program asked for becomes the drop height once the window is cut down to the
    // field.
    s.dropHeight = cs->cy;
    DWORD style = styleOf(hwnd);
    // The list is always LBS_NOINTEGRALHEIGHT because dropDown sets its height; LBS_NOTIFY gives
    // the LBN_SELCHANGE and LBN_DBLCLK that childCommand needs.
    DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (style & CBS_SORT) listStyle |= LBS_SORT;
    if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
    // The combo handle goes in as lpCreateParams; comboListProc reads it at WM_NCCREATE to make
    // the combo the list's notify target.
    s.list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", listStyle, 0, 0,
                            cs->cx, 100, hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kListId)),
                            cs->hInstance, hwnd);
    if (s.list) SetWindowLongPtr(s.list, GWLP_ID, kListId);
    int itemHeight = lineHeight(hwnd, fontOf(s));
    // Four pixels of padding above and below the text: a 16 px line gives a 24 px field.
    int fieldHeight = itemHeight + 8;
    SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, fieldHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (hasEdit(hwnd)) {
        RECT field = fieldRect(hwnd);
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
        if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
        // The edit sits one pixel inside the field, clear of the sunken edge.
        s.edit = CreateWindowEx(0, "Edit", "", editStyle, field.left + 1, field.top + 1,
                                field.right - field.left - 1, field.bottom - field.top - 1, hwnd,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), cs->hInstance,
                                nullptr);
        // The edit is subclassed only when the edit class procedure is known, since comboEditProc
        // passes everything else on to it.
        if (s.edit && editClassProc())
            SetWindowLongPtr(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(comboEditProc));
    }
}

// CB_ messages that are their LB_ twins on the list.
UINT listTwin(UINT msg) {
    switch (msg) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    default: return 0;
    }
}

LRESULT comboMessage(HWND hwnd, ComboState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    if (UINT twin = listTwin(msg)) return SendMessage(s.list, twin, wParam, lParam);
    switch (msg) {
    case CB_RESETCONTENT:
        SendMessage(s.list, LB_RESETCONTENT, 0, 0);
        if (s.edit) SendMessage(s.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
    case CB_SETCURSEL: {
        // An index of -1 clears the selection, and showSelection then empties the edit.
        LRESULT r = SendMessage(s.list, LB_SETCURSEL, wParam, 0);
        showSelection(hwnd, s);
        return r;
    }
    case CB_SELECTSTRING: {
        // wParam is the index to search after, and the match is by prefix; as with CB_SETCURSEL,
        // no CBN_SELCHANGE is sent.
        LRESULT found = SendMessage(s.list, LB_FINDSTRING, wParam, lParam);
        if (found == LB_ERR) return CB_ERR;
        SendMessage(s.list, LB_SETCURSEL, found, 0);
        showSelection(hwnd, s);
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            dropDown(hwnd, s);
        else
            rollUp(hwnd, s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam) return CB_ERR;
        RECT r;
        GetWindowRect(hwnd, &r);
        // Screen coordinates, from the combo's top down dropHeight pixels.
        r.bottom = r.top + s.dropHeight;
        *reinterpret_cast<RECT*>(lParam) = r;
        return CB_OKAY;
    }
    case CB_LIMITTEXT:
        if (!s.edit) return CB_ERR;
        SendMessage(s.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!s.edit) return CB_ERR;
        return SendMessage(s.edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
        if (!s.edit) return CB_ERR;
        // Both halves are sign-extended, so 0xFFFF means -1 rather than 65535: HIWORD 0xFFFF with
        // LOWORD 0 selects from the start to the end.
        SendMessage(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                    static_cast<SHORT>(HIWORD(lParam)));
        return TRUE;
    case CB_SETITEMHEIGHT:
        // -1 names the field; a new field height is accepted but ignored.
        if (static_cast<int>(wParam) == -1) return CB_OKAY;
        return SendMessage(s.list, LB_SETITEMHEIGHT, wParam, lParam);
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1) {
            RECT field = fieldRect(hwnd);
            // The field's height: a 24 px client gives 20.
            return field.bottom - field.top;
        }
        return SendMessage(s.list, LB_GETITEMHEIGHT, wParam, 0);
    default: *handled = false; return 0;
    }
}

LRESULT setText(HWND hwnd, ComboState& s, LPARAM lParam) {
    // An edit takes any text; a list-only combo needs an exact item match, searched over the whole
    // list (start -1).
    if (s.edit) return SendMessage(s.edit, WM_SETTEXT, 0, lParam);
    LRESULT found = SendMessage(s.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
    if (found == LB_ERR) return CB_ERR;
    SendMessage(s.list, LB_SETCURSEL, found, 0);
    showSelection(hwnd, s);
    return TRUE;
}

LRESULT getText(const ComboState& s, WPARAM size, char* buffer) {
    if (s.edit) return SendMessage(s.edit, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer));
    int selected = currentSelection(s);
    std::string text = selected >= 0 ? itemText(s, selected) : std::string();
    return static_cast<LRESULT>(copyTextOut(text, buffer, size));
}

LRESULT CALLBACK comboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ComboState* s = trackState<ComboState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) {
        if (msg == WM_SETFONT) {
            if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, lParam);
            if (s->list) SendMessage(s->list, WM_SETFONT, wParam, lParam);
        }
        return result;
    }
    // CB_ messages are handled only while the list exists; before WM_CREATE and after WM_DESTROY
    // they fall to the switch below.
    if (s->list) {
        bool handled;
        result = comboMessage(hwnd, *s, msg, wParam, lParam, &handled);
        if (handled) return result;
    }
    switch (msg) {
    case WM_NCCREATE:
        // WS_VSCROLL and WS_HSCROLL are the list's: the field itself has no bars.
        SetWindowLong(hwnd, GWL_STYLE, GetWindowLong(hwnd, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CREATE: create(hwnd, *s, reinterpret_cast<CREATESTRUCT*>(lParam)); return 0;
    case WM_DESTROY:
        if (s->list) DestroyWindow(s->list);
        s->list = nullptr;
        return 0;
    case WM_SETTEXT: return setText(hwnd, *s, lParam);
    case WM_GETTEXT: return getText(*s, wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH: {
        // The length is taken by copying the text into a 1024-byte buffer and returning the count
        // getText reports.
        char buffer[1024];
        return getText(*s, sizeof buffer, buffer);
    }
    case WM_COMMAND: childCommand(hwnd, *s, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM: return passOwnerDraw(hwnd, msg, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        return SendMessage(GetParent(hwnd), msg, wParam, lParam);
    // Arrows and characters stay with the combo instead of moving the dialog's focus.
    case WM_GETDLGCODE: return dialogCode(*s, DLGC_WANTARROWS | DLGC_WANTCHARS, lParam);
    case WM_SETFOCUS:
        // With an edit the focus moves on; the edit's EN_SETFOCUS then sends CBN_SETFOCUS through
        // childCommand.
        if (s->edit) {
            SetFocus(s->edit);
            return 0;
        }
        if (!s->focused) {
            s->focused = true;
            notifyCommand(hwnd, CBN_SETFOCUS);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wParam);
        // Focus going to the combo's own edit or list is not a loss.
        if (to && (to == s->edit || to == s->list)) return 0;
        rollUp(hwnd, *s, false);
        if (s->focused) {
            s->focused = false;
            notifyCommand(hwnd, CBN_KILLFOCUS);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT button = buttonRect(hwnd);
        // The focus is set first, so the edit or field is focused before the list opens.
        SetFocus(s->edit ? s->edit : hwnd);
        // Without an edit the whole field toggles the list; with one, only the button does.
        if (!s->edit || PtInRect(&button, p)) {
            if (s->dropped)
                rollUp(hwnd, *s, true);
            else
                dropDown(hwnd, *s);
        }
        return 0;
    }
    case WM_KEYDOWN: keyDown(hwnd, *s, static_cast<int>(wParam)); return 0;
    case WM_SYSKEYDOWN:
        // Other system keys go to DefWindowProc, so Alt shortcuts keep working.
        if (wParam == VK_DOWN || wParam == VK_UP) {
            keyDown(hwnd, *s, static_cast<int>(wParam));
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CHAR:
        // In a list-only combo, typed characters are handed to the list.
        if (!s->edit) SendMessage(s->list, WM_CHAR, wParam, lParam);
        return 0;
    case WM_ENABLE:
        if (s->edit) EnableWindow(s->edit, static_cast<BOOL>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // Nonzero says the background is done; paint fills the whole client itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *s); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// The drop-down list: a list box that closes its combo box when pressed outside.
LRESULT CALLBACK comboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The base ListBox procedure is looked up once, on the first message.
    static WNDPROC listProc = [] {
        WNDCLASS wc{};
        GetClassInfo(nullptr, "ListBox", &wc);
        return wc.lpfnWndProc;
    }();
    // While the list holds the capture, a click elsewhere arrives with coordinates outside its
    // client rectangle.
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
        RECT client;
        GetClientRect(hwnd, &client);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (!PtInRect(&client, p)) {
            HWND combo = notifyTarget(hwnd);
            // A click outside closes the list as cancelled, and the click goes no further.
            if (auto* combo_state = stateOf<ComboState>(combo)) rollUp(combo, *combo_state, false);
            return 0;
        }
    }
    // Clicking the list must not take activation from the window the combo box lives in.
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    LRESULT result = CallWindowProc(listProc, hwnd, msg, wParam, lParam);
    if (msg == WM_NCCREATE) {
        // The combo box hears what the list says, from its very first WM_MEASUREITEM.
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // The state is read after the base procedure has run for WM_NCCREATE, and lpCreateParams
        // is the combo handle passed in create.
        if (auto* state = stateOf<ControlState>(hwnd)) state->notify = static_cast<HWND>(cs->lpCreateParams);
    }
    return result;
}

// Both classes are registered during static initialisation; CS_DBLCLKS lets double-clicks arrive,
// and the combo treats them as presses.
const bool kRegistered = registerControlClass("ComboBox", comboProc, CS_DBLCLKS) &&
                         registerControlClass("ComboLBox", comboListProc, CS_DBLCLKS);

} // namespace
} // namespace platform::ui::controls
