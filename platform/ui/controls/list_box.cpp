// The LISTBOX class (and "ComboLBox", the drop-down part of a combo box): strings or owner-drawn
// items with item data, single, multiple or extended selection, sorting by text or through
// WM_COMPAREITEM, WM_MEASUREITEM / WM_DRAWITEM for owner draw. The parent hears LBN_SELCHANGE
// when a press is released (before LBN_DBLCLK of a double click) and after keyboard moves.
#include "ui/controls/control.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace platform::ui::controls {
namespace {

// Text is kept only for lists that have strings; otherwise data holds the lParam an add passed. A
// per-item height is used only by LBS_OWNERDRAWVARIABLE lists, 0 meaning use itemHeight.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0;
};

struct ListBoxState : ControlState {
    std::vector<Item> items;
    // Index of the item drawn at y 0; setTop keeps it between 0 and the first index of the last
    // full page.
    int top = 0;
    // The focus item, or -1 when there is none.
    int caret = -1;
    // The item a shift-extended range starts from in LBS_EXTENDEDSEL lists; -1 when unset.
    int anchor = -1;
    // The height of every row in fixed lists, and the fallback for variable items that have no
    // height of their own.
    int itemHeight = 0;
    bool focused = false;
    // Set by a button press and cleared by its release or by losing capture; mouse moves select
    // only while it is set.
    bool pressing = false;
    bool scrollBar = false; // made with WS_VSCROLL: the bar comes and goes with the need
};

bool ownerDrawn(DWORD style) {
    return style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
}

bool hasStrings(DWORD style) {
    // An owner-drawn list keeps text only with LBS_HASSTRINGS; without it the lParam of an add is
    // stored as item data.
    return !ownerDrawn(style) || (style & LBS_HASSTRINGS);
}

bool multiSelect(DWORD style) {
    return style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
}

int count(const ListBoxState& s) {
    return static_cast<int>(s.items.size());
}

bool valid(const ListBoxState& s, int index) {
    return index >= 0 && index < count(s);
}

// An out-of-range index gets itemHeight, so LB_GETITEMHEIGHT answers for any index.
int heightOf(const ListBoxState& s, int index, DWORD style) {
    if ((style & LBS_OWNERDRAWVARIABLE) && valid(s, index) && s.items[index].height > 0)
        return s.items[index].height;
    return s.itemHeight;
}

RECT clientOf(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// How many items fit from `top` on, whole ones only (at least one).
int visibleFrom(HWND hwnd, const ListBoxState& s, int top) {
    DWORD style = styleOf(hwnd);
    int room = clientOf(hwnd).bottom;
    int fit = 0;
    for (int i = top; i < count(s); ++i) {
        room -= heightOf(s, i, style);
        if (room < 0) break;
        ++fit;
    }
    // When every remaining item of a fixed-height list fits, the empty rows below count too: a
    // 100-pixel client with 16-pixel rows and 3 items leaves 52 pixels, so 3 + 3 = 6.
    if (!(style & LBS_OWNERDRAWVARIABLE) && fit == count(s) - top)
        fit += std::max(0, room / std::max(1, s.itemHeight));
    // At least 1 even when the first item is taller than the client, so page steps always move.
    return std::max(1, fit);
}

RECT itemRect(HWND hwnd, const ListBoxState& s, int index) {
    DWORD style = styleOf(hwnd);
    RECT client = clientOf(hwnd);
    int y = 0;
    // Items above top get a negative y; the rectangle is still returned.
    if (index >= s.top) {
        for (int i = s.top; i < index; ++i) y += heightOf(s, i, style);
    } else {
        for (int i = index; i < s.top; ++i) y -= heightOf(s, i, style);
    }
    return RECT{0, y, client.right, y + heightOf(s, index, style)};
}

// Counts rows from top only; y above the client still yields the top item, y below the last item
// yields the last index with outside set, and an empty list yields -1 with outside set.
int itemAt(HWND hwnd, const ListBoxState& s, int y, bool* outside) {
    DWORD style = styleOf(hwnd);
    *outside = y < 0 || y >= clientOf(hwnd).bottom;
    int at = 0;
    for (int i = s.top; i < count(s); ++i) {
        at += heightOf(s, i, style);
        if (y < at) return i;
    }
    *outside = true;
    return count(s) - 1;
}

void updateScrollBar(HWND hwnd, ListBoxState& s) {
    // Only lists created with WS_VSCROLL touch the bar.
    if (!s.scrollBar) return;
    DWORD style = styleOf(hwnd);
    // Range 0..count-1, page the number of rows that fit from top, position top.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count(s) - 1),
                  static_cast<UINT>(visibleFrom(hwnd, s, s.top)), s.top, 0};
    // Keeps the bar shown but disabled, instead of hidden, when there is nothing to scroll.
    if (style & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void setTop(HWND hwnd, ListBoxState& s, int top) {
    // The top index goes no further than leaves the last page full.
    int highest = 0;
    // Walks back from the last item while the items from t to the end still fit: 10 rows of 16
    // pixels in a 64-pixel client fit 4 of 4 from t 6 but only 4 of 5 from t 5, so highest ends at
    // 6.
    for (int t = count(s) - 1; t >= 0; --t) {
        if (visibleFrom(hwnd, s, t) < count(s) - t) break;
        highest = t;
    }
    // An empty list clamps the top to 0.
    top = std::clamp(top, 0, highest);
    if (top != s.top) {
        s.top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // The bar is refreshed even when top did not change, since the count or client size may have.
    updateScrollBar(hwnd, s);
}

void ensureVisible(HWND hwnd, ListBoxState& s, int index) {
    if (!valid(s, index)) return;
    if (index < s.top) {
        setTop(hwnd, s, index);
        return;
    }
    int top = s.top;
    while (index >= top + visibleFrom(hwnd, s, top) && top < index) ++top;
    setTop(hwnd, s, top);
}

int compareText(const char* a, const char* b) {
    // Case-insensitive; used both for sorting and for the exact search.
    return strcasecmp(a, b);
}

// Where a new item goes in a sorted list: after the ones that sort before or equal to it.
int sortedPosition(HWND hwnd, const ListBoxState& s, const Item& item) {
    DWORD style = styleOf(hwnd);
    // Binary search for the first item that sorts after the new one, so equal items keep their
    // insertion order: a, b, b, c with a new b puts it at 3.
    int lo = 0, hi = count(s);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int order;
        if (hasStrings(style)) {
            order = compareText(item.text.c_str(), s.items[mid].text.c_str());
        } else {
            // Lists without strings ask the parent; itemID1 of -1 marks the new item, which is not
            // in the list yet, and a negative answer means it sorts before item mid.
            COMPAREITEMSTRUCT cis{ODT_LISTBOX, controlId(hwnd), hwnd, static_cast<UINT>(-1), item.data,
                                  static_cast<UINT>(mid), s.items[mid].data, 0};
            order = static_cast<int>(SendMessage(notifyTarget(hwnd), WM_COMPAREITEM, controlId(hwnd),
                                                 reinterpret_cast<LPARAM>(&cis)));
        }
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void measure(HWND hwnd, ListBoxState& s, int index) {
    DWORD style = styleOf(hwnd);
    if (!(style & LBS_OWNERDRAWVARIABLE)) return;
    // The current itemHeight goes in as the starting value, so a parent that leaves it alone gives
    // the item that height.
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, controlId(hwnd), static_cast<UINT>(index),
                          static_cast<UINT>(clientOf(hwnd).right), static_cast<UINT>(s.itemHeight),
                          s.items[index].data};
    SendMessage(notifyTarget(hwnd), WM_MEASUREITEM, controlId(hwnd), reinterpret_cast<LPARAM>(&mis));
    // Heights are capped at 255; a stored 0 falls back to itemHeight in heightOf.
    s.items[index].height = static_cast<int>(std::min<UINT>(mis.itemHeight, 255));
}

LRESULT insert(HWND hwnd, ListBoxState& s, int index, LPARAM lParam, bool sorted) {
    DWORD style = styleOf(hwnd);
    Item item;
    if (hasStrings(style)) {
        // A null string adds an empty item.
        item.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    // LB_INSERTSTRING passes sorted as false, so it inserts where asked even in an LBS_SORT list.
    if (sorted && (style & LBS_SORT)) {
        index = sortedPosition(hwnd, s, item);
    } else if (index < 0) {
        index = count(s);
    } else if (index > count(s)) {
        return LB_ERR;
    }
    s.items.insert(s.items.begin() + index, std::move(item));
    // The caret and anchor move with the items they name.
    if (s.caret >= index) ++s.caret;
    if (s.anchor >= index) ++s.anchor;
    // Measured after insertion, so index names the new item.
    measure(hwnd, s, index);
    updateScrollBar(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

void sendDelete(HWND hwnd, const ListBoxState& s, int index) {
    // Only owner-drawn lists tell the parent, and they do so before the item is erased, so its
    // data can still be passed.
    if (!ownerDrawn(styleOf(hwnd))) return;
    DELETEITEMSTRUCT dis{ODT_LISTBOX, controlId(hwnd), static_cast<UINT>(index), hwnd,
                         s.items[index].data};
    SendMessage(notifyTarget(hwnd), WM_DELETEITEM, controlId(hwnd), reinterpret_cast<LPARAM>(&dis));
}

LRESULT remove(HWND hwnd, ListBoxState& s, int index) {
    if (!valid(s, index)) return LB_ERR;
    sendDelete(hwnd, s, index);
    s.items.erase(s.items.begin() + index);
    // A caret after the removed item moves up with it; a caret on it stays at that index, now
    // naming the next item, unless it was the last: 3 items, caret 2, remove 2 gives caret 1.
    if (s.caret > index || s.caret >= count(s)) --s.caret;
    if (s.anchor > index || s.anchor >= count(s)) --s.anchor;
    // Re-clamps the top, since the last page may now be short.
    setTop(hwnd, s, s.top);
    InvalidateRect(hwnd, nullptr, TRUE);
    // Answers with the number of items left.
    return count(s);
}

void reset(HWND hwnd, ListBoxState& s) {
    // Each item is reported in index order before the list is cleared.
    for (int i = 0; i < count(s); ++i) sendDelete(hwnd, s, i);
    s.items.clear();
    s.top = 0;
    s.caret = s.anchor = -1;
    updateScrollBar(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Used for single-selection lists; returns the first selected index.
int selectedIndex(const ListBoxState& s) {
    for (int i = 0; i < count(s); ++i) {
        if (s.items[i].selected) return i;
    }
    return LB_ERR;
}

// Single selection: exactly `index` (or nothing for -1). Returns whether anything changed.
bool selectOnly(HWND hwnd, ListBoxState& s, int index) {
    bool changed = false;
    for (int i = 0; i < count(s); ++i) {
        bool want = i == index;
        if (s.items[i].selected != want) {
            s.items[i].selected = want;
            changed = true;
        }
    }
    if (changed) InvalidateRect(hwnd, nullptr, TRUE);
    return changed;
}

void selectRange(HWND hwnd, ListBoxState& s, int first, int last, bool select) {
    // A reversed range is accepted and the ends are clamped, so on an empty list nothing is
    // touched.
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, count(s) - 1);
    for (int i = first; i <= last; ++i) s.items[i].selected = select;
    InvalidateRect(hwnd, nullptr, TRUE);
}

void setCaret(HWND hwnd, ListBoxState& s, int index) {
    // The caret is set without a range check; ensureVisible ignores an invalid index.
    s.caret = index;
    ensureVisible(hwnd, s, index);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void notify(HWND hwnd, WORD code) {
    // The parent hears LBN_ codes only when the list has LBS_NOTIFY.
    if (styleOf(hwnd) & LBS_NOTIFY) notifyCommand(hwnd, code);
}

bool startsWith(const std::string& text, const char* prefix) {
    // Case-insensitive; an empty prefix matches every item.
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

LRESULT find(const ListBoxState& s, DWORD style, int start, LPARAM lParam, bool exact) {
    int n = count(s);
    if (n == 0) return LB_ERR;
    // A start outside -1..n-1 searches from item 0.
    if (start < -1 || start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
        // The search begins just after start and wraps: with n 5 and start 3 it checks 4, 0, 1, 2,
        // 3.
        int i = (start + k) % n;
        bool hit;
        if (!hasStrings(style)) {
            // Lists without strings compare lParam with the item data.
            hit = s.items[i].data == static_cast<ULONG_PTR>(lParam);
        } else {
            const char* wanted = lParam ? reinterpret_cast<const char*>(lParam) : "";
            hit = exact ? compareText(s.items[i].text.c_str(), wanted) == 0 : startsWith(s.items[i].text, wanted);
        }
        if (hit) return i;
    }
    return LB_ERR;
}

// A click or key chose `index`: the selection follows the list's selection style.
void choose(HWND hwnd, ListBoxState& s, int index, bool shift, bool control, bool toggle) {
    DWORD style = styleOf(hwnd);
    if (!valid(s, index)) return;
    // LBS_NOSEL lists only move the caret.
    if (style & LBS_NOSEL) {
        setCaret(hwnd, s, index);
        return;
    }
    if (style & LBS_MULTIPLESEL) {
        // A click toggles the item; keyboard moves pass toggle as false and so move the caret
        // without changing the selection.
        if (toggle) s.items[index].selected = !s.items[index].selected;
        s.anchor = index;
    } else if (style & LBS_EXTENDEDSEL) {
        // Shift extends from the anchor, replacing the selection unless control is also held; the
        // anchor stays put, so later shift-clicks pivot on the same item.
        if (shift && valid(s, s.anchor)) {
            if (!control) selectOnly(hwnd, s, -1);
            selectRange(hwnd, s, s.anchor, index, true);
        } else if (control) {
            // Control alone toggles one item and makes it the new anchor.
            if (toggle) s.items[index].selected = !s.items[index].selected;
            s.anchor = index;
        } else {
            selectOnly(hwnd, s, index);
            s.anchor = index;
        }
    } else {
        selectOnly(hwnd, s, index);
        s.anchor = index;
    }
    setCaret(hwnd, s, index);
}

void paintItem(HWND hwnd, ListBoxState& s, HDC dc, int index, const RECT& r, DWORD style) {
    const Item& item = s.items[index];
    bool focus = s.focused && index == s.caret;
    if (ownerDrawn(style)) {
        UINT state = 0;
        if (item.selected) state |= ODS_SELECTED;
        if (focus) state |= ODS_FOCUS;
        if (!IsWindowEnabled(hwnd)) state |= ODS_DISABLED;
        DRAWITEMSTRUCT dis{ODT_LISTBOX, controlId(hwnd), static_cast<UINT>(index), ODA_DRAWENTIRE, state,
                           hwnd, dc, r, item.data};
        SendMessage(notifyTarget(hwnd), WM_DRAWITEM, controlId(hwnd), reinterpret_cast<LPARAM>(&dis));
        return;
    }
    // The old color is saved so highlight and gray text do not carry over to the next item.
    COLORREF oldText = GetTextColor(dc);
    if (item.selected) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    // Disabled lists draw gray text even on selected rows.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT text = r;
    text.left += 2;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (style & LBS_USETABSTOPS) format |= DT_EXPANDTABS;
    DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text, format);
    SetTextColor(dc, oldText);
    if (focus) drawFocus(dc, r);
}

void paint(HWND hwnd, ListBoxState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    DWORD style = styleOf(hwnd);
    // The background brush comes through controlBrush with WM_CTLCOLORLISTBOX.
    HBRUSH brush = controlBrush(hwnd, dc, WM_CTLCOLORLISTBOX);
    RECT client = clientOf(hwnd);
    FillRect(dc, &client, brush);
    HGDIOBJ oldFont = SelectObject(dc, fontOf(s));
    SetBkMode(dc, TRANSPARENT);
    int y = 0;
    // Stops at the first item that would start below the client.
    for (int i = s.top; i < count(s) && y < client.bottom; ++i) {
        int h = heightOf(s, i, style);
        RECT r{0, y, client.right, y + h};
        paintItem(hwnd, s, dc, i, r, style);
        y += h;
    }
    // An empty focused list shows the focus rectangle where the first row would be.
    if (count(s) == 0 && s.focused && !ownerDrawn(style)) {
        RECT r{0, 0, client.right, s.itemHeight};
        drawFocus(dc, r);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

void keyDown(HWND hwnd, ListBoxState& s, int vk) {
    DWORD style = styleOf(hwnd);
    if (style & LBS_WANTKEYBOARDINPUT) {
        // The parent gets the key in the low word and the caret (0 when none) in the high word; -2
        // means it handled the key, a non-negative answer names the item to choose, and any other
        // value falls through to the default handling.
        LRESULT answer = SendMessage(notifyTarget(hwnd), WM_VKEYTOITEM,
                                     MAKEWPARAM(vk, std::max(s.caret, 0)), reinterpret_cast<LPARAM>(hwnd));
        if (answer == -2) return;
        if (answer >= 0) {
            choose(hwnd, s, static_cast<int>(answer), false, false, false);
            notify(hwnd, LBN_SELCHANGE);
            return;
        }
    }
    int n = count(s);
    if (n == 0) return;
    // A page is one row less than what fits, so a page step keeps one row of the old page in view,
    // and never less than 1.
    int page = std::max(1, visibleFrom(hwnd, s, s.top) - 1);
    int at = std::max(s.caret, 0);
    int to;
    switch (vk) {
    case VK_UP: to = at - 1; break;
    // With no caret, Down goes to the first item instead of the second.
    case VK_DOWN: to = s.caret < 0 ? 0 : at + 1; break;
    case VK_PRIOR: to = at - page; break;
    case VK_NEXT: to = at + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
        if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            // Space toggles the caret item as a control-click would.
            choose(hwnd, s, at, false, true, true);
            notify(hwnd, LBN_SELCHANGE);
        }
        return;
    default: return;
    }
    to = std::clamp(to, 0, n - 1);
    // Shift is read from the keyboard state as the key is handled.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    // In LBS_MULTIPLESEL lists the movement keys only move the caret and send no notification.
    if (style & LBS_MULTIPLESEL) {
        setCaret(hwnd, s, to);
        return;
    }
    // Shift extends only in extended lists; otherwise the target alone is selected.
    choose(hwnd, s, to, shift && (style & LBS_EXTENDEDSEL), false, false);
    notify(hwnd, LBN_SELCHANGE);
}

void typeChar(HWND hwnd, ListBoxState& s, char c) {
    DWORD style = styleOf(hwnd);
    // Only lists with text search, and control characters below 0x20 are ignored.
    if (!hasStrings(style) || static_cast<unsigned char>(c) < 0x20) return;
    char prefix[2] = {c, 0};
    // Searching from after the caret means pressing the same letter again steps through the items
    // starting with it, wrapping at the end.
    LRESULT found = find(s, style, s.caret, reinterpret_cast<LPARAM>(prefix), false);
    if (found == LB_ERR) return;
    choose(hwnd, s, static_cast<int>(found), false, false, false);
    notify(hwnd, LBN_SELCHANGE);
}

void buttonDown(HWND hwnd, ListBoxState& s, WPARAM keys, LPARAM lParam) {
    // A combo box's drop-down list leaves the focus with its combo box.
    if (!s.notify) SetFocus(hwnd);
    bool outside;
    int index = itemAt(hwnd, s, GET_Y_LPARAM(lParam), &outside);
    // A press below the last item leaves the selection alone but still captures the mouse.
    if (valid(s, index) && !outside)
        choose(hwnd, s, index, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, true);
    s.pressing = true;
    SetCapture(hwnd);
}

void buttonUp(HWND hwnd, ListBoxState& s) {
    if (!s.pressing) return;
    s.pressing = false;
    if (GetCapture() == hwnd) ReleaseCapture();
    // LBN_SELCHANGE is sent on every release while the list has items, whether or not the
    // selection changed.
    if (count(s) > 0) notify(hwnd, LBN_SELCHANGE);
}

void mouseMove(HWND hwnd, ListBoxState& s, WPARAM keys, LPARAM lParam) {
    if (!s.pressing || GetCapture() != hwnd) return;
    DWORD style = styleOf(hwnd);
    // In LBS_MULTIPLESEL lists dragging selects nothing.
    if (style & LBS_MULTIPLESEL) return;
    bool outside;
    int index = itemAt(hwnd, s, GET_Y_LPARAM(lParam), &outside);
    // Nothing happens while the item under the mouse is already the caret; below the items the
    // last one is taken, above the client the top one.
    if (!valid(s, index) || index == s.caret) return;
    if (style & LBS_EXTENDEDSEL) {
        // An extended drag replaces the selection with the range from anchor to the item under the
        // mouse.
        selectOnly(hwnd, s, -1);
        selectRange(hwnd, s, s.anchor, index, true);
        setCaret(hwnd, s, index);
    } else {
        choose(hwnd, s, index, false, false, false);
    }
    (void)keys;
}

LRESULT copyText(const ListBoxState& s, DWORD style, int index, char* buffer) {
    if (!valid(s, index) || !buffer) return LB_ERR;
    if (!hasStrings(style)) {
        // Lists without strings copy the bytes of the item data and answer with their size.
        memcpy(buffer, &s.items[index].data, sizeof(ULONG_PTR));
        return sizeof(ULONG_PTR);
    }
    // Copies the text with its terminating NUL, so the buffer must hold size + 1; the answer is
    // the length without the NUL.
    memcpy(buffer, s.items[index].text.c_str(), s.items[index].text.size() + 1);
    return static_cast<LRESULT>(s.items[index].text.size());
}

LRESULT setCurSel(HWND hwnd, ListBoxState& s, int index) {
    // Multi-selection lists refuse LB_SETCURSEL.
    if (multiSelect(styleOf(hwnd))) return LB_ERR;
    if (index != -1 && !valid(s, index)) return LB_ERR;
    selectOnly(hwnd, s, index);
    if (index >= 0) {
        s.anchor = index;
        setCaret(hwnd, s, index);
    }
    // An index of -1 clears the selection and still answers LB_ERR.
    return index == -1 ? LB_ERR : index;
}

LRESULT setSel(HWND hwnd, ListBoxState& s, bool select, int index) {
    if (!multiSelect(styleOf(hwnd))) return LB_ERR;
    // An index of -1 applies to every item.
    if (index == -1) {
        selectRange(hwnd, s, 0, count(s) - 1, select);
        return LB_OKAY;
    }
    if (!valid(s, index)) return LB_ERR;
    s.items[index].selected = select;
    InvalidateRect(hwnd, nullptr, TRUE);
    return LB_OKAY;
}

bool listMessage(HWND hwnd, ListBoxState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    DWORD style = styleOf(hwnd);
    // For most messages wParam carries an item index, a start or a count.
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    LRESULT r = LB_OKAY;
    switch (msg) {
    case LB_ADDSTRING: r = insert(hwnd, s, -1, lParam, true); break;
    case LB_INSERTSTRING: r = insert(hwnd, s, index, lParam, false); break;
    case LB_DELETESTRING: r = remove(hwnd, s, index); break;
    case LB_RESETCONTENT: reset(hwnd, s); break;
    case LB_GETCOUNT: r = count(s); break;
    case LB_GETTEXT: r = copyText(s, style, index, reinterpret_cast<char*>(lParam)); break;
    case LB_GETTEXTLEN:
        r = !valid(s, index) ? LB_ERR
            : hasStrings(style) ? static_cast<LRESULT>(s.items[index].text.size())
                                : static_cast<LRESULT>(sizeof(ULONG_PTR));
        break;
    case LB_SETCURSEL: r = setCurSel(hwnd, s, index); break;
    // Multi-selection lists answer with the caret instead of a selected item.
    case LB_GETCURSEL: r = multiSelect(style) ? (s.caret >= 0 ? s.caret : LB_ERR) : selectedIndex(s); break;
    case LB_SETSEL: r = setSel(hwnd, s, wParam != 0, static_cast<int>(lParam)); break;
    case LB_GETSEL: r = valid(s, index) ? (s.items[index].selected ? 1 : 0) : LB_ERR; break;
    case LB_GETSELCOUNT:
        r = multiSelect(style) ? std::count_if(s.items.begin(), s.items.end(),
                                               [](const Item& i) { return i.selected; })
                               : LB_ERR;
        break;
    case LB_GETSELITEMS: {
        if (!multiSelect(style)) {
            r = LB_ERR;
            break;
        }
        auto* out = reinterpret_cast<int*>(lParam);
        // wParam is the capacity of the output array; a null array yields 0.
        int max = index, got = 0;
        for (int i = 0; i < count(s) && got < max && out; ++i) {
            if (s.items[i].selected) out[got++] = i;
        }
        r = got;
        break;
    }
    case LB_SELITEMRANGE:
        if (!multiSelect(style)) {
            r = LB_ERR;
            break;
        }
        // The low word of lParam is the first index and the high word the last.
        selectRange(hwnd, s, LOWORD(lParam), HIWORD(lParam), wParam != 0);
        break;
    case LB_SELITEMRANGEEX: {
        if (!multiSelect(style)) {
            r = LB_ERR;
            break;
        }
        int first = index, last = static_cast<int>(lParam);
        // A first index above the last deselects the range between them: 5 and 2 clear items 2 to
        // 5.
        selectRange(hwnd, s, first, last, first <= last);
        break;
    }
    case LB_SETITEMDATA:
        if (!valid(s, index)) {
            r = LB_ERR;
            break;
        }
        s.items[index].data = static_cast<ULONG_PTR>(lParam);
        break;
    case LB_GETITEMDATA: r = valid(s, index) ? static_cast<LRESULT>(s.items[index].data) : LB_ERR; break;
    case LB_FINDSTRING: r = find(s, style, index, lParam, false); break;
    case LB_FINDSTRINGEXACT: r = find(s, style, index, lParam, true); break;
    case LB_SELECTSTRING: {
        r = find(s, style, index, lParam, false);
        if (r != LB_ERR && !multiSelect(style)) setCurSel(hwnd, s, static_cast<int>(r));
        break;
    }
    case LB_SETTOPINDEX:
        // An index of 0 is accepted even on an empty list.
        if (!valid(s, index) && index != 0) {
            r = LB_ERR;
            break;
        }
        setTop(hwnd, s, index);
        break;
    case LB_GETTOPINDEX: r = s.top; break;
    case LB_GETITEMRECT:
        if (!valid(s, index) || !lParam) {
            r = LB_ERR;
            break;
        }
        *reinterpret_cast<RECT*>(lParam) = itemRect(hwnd, s, index);
        break;
    case LB_SETITEMHEIGHT:
        // Heights must lie between 1 and 255.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) {
            r = LB_ERR;
            break;
        }
        if (style & LBS_OWNERDRAWVARIABLE) {
            if (!valid(s, index)) {
                r = LB_ERR;
                break;
            }
            s.items[index].height = LOWORD(lParam);
        } else {
            s.itemHeight = LOWORD(lParam);
        }
        updateScrollBar(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case LB_GETITEMHEIGHT: r = heightOf(s, index, style); break;
    case LB_ITEMFROMPOINT: {
        bool outside;
        int at = itemAt(hwnd, s, GET_Y_LPARAM(lParam), &outside);
        // The low word holds the item (0 when there is none), the high word 1 when the point lies
        // outside the items or client.
        r = MAKELRESULT(std::max(at, 0), outside ? 1 : 0);
        break;
    }
    case LB_SETCARETINDEX:
        if (!valid(s, index)) {
            r = LB_ERR;
            break;
        }
        setCaret(hwnd, s, index);
        break;
    // Answers 0 when there is no caret.
    case LB_GETCARETINDEX: r = s.caret >= 0 ? s.caret : 0; break;
    case LB_SETANCHORINDEX:
        if (!valid(s, index)) {
            r = LB_ERR;
            break;
        }
        s.anchor = index;
        break;
    case LB_GETANCHORINDEX: r = s.anchor; break;
    default: return false;
    }
    *result = r;
    return true;
}

LRESULT CALLBACK listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListBoxState* s = trackState<ListBoxState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) {
        // A new font resizes the rows only of lists that draw their own text.
        if (msg == WM_SETFONT && !ownerDrawn(styleOf(hwnd))) s->itemHeight = lineHeight(hwnd, fontOf(*s));
        return result;
    }
    if (listMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    switch (msg) {
    case WM_CREATE: {
        // The scroll bar is managed only when the list was created with WS_VSCROLL.
        s->scrollBar = reinterpret_cast<CREATESTRUCT*>(lParam)->style & WS_VSCROLL;
        s->itemHeight = lineHeight(hwnd, fontOf(*s));
        DWORD style = styleOf(hwnd);
        // A fixed owner-drawn list asks its item height once, as it is made.
        if (style & LBS_OWNERDRAWFIXED) {
            MEASUREITEMSTRUCT mis{ODT_LISTBOX, controlId(hwnd), 0, static_cast<UINT>(clientOf(hwnd).right),
                                  static_cast<UINT>(s->itemHeight), 0};
            SendMessage(notifyTarget(hwnd), WM_MEASUREITEM, controlId(hwnd), reinterpret_cast<LPARAM>(&mis));
            // A zero answer keeps the font's line height.
            if (mis.itemHeight > 0) s->itemHeight = static_cast<int>(std::min<UINT>(mis.itemHeight, 255));
        }
        updateScrollBar(hwnd, *s);
        return 0;
    }
    // The dialog manager passes arrows and characters on to the list.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        s->focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: buttonDown(hwnd, *s, wParam, lParam); return 0;
    // A double click only sends LBN_DBLCLK; the selection came from the first press.
    case WM_LBUTTONDBLCLK: notify(hwnd, LBN_DBLCLK); return 0;
    case WM_MOUSEMOVE: mouseMove(hwnd, *s, wParam, lParam); return 0;
    case WM_LBUTTONUP: buttonUp(hwnd, *s); return 0;
    // After losing capture, a later release sends no LBN_SELCHANGE.
    case WM_CAPTURECHANGED: s->pressing = false; return 0;
    case WM_KEYDOWN: keyDown(hwnd, *s, static_cast<int>(wParam)); return 0;
    case WM_CHAR: typeChar(hwnd, *s, static_cast<char>(wParam)); return 0;
    case WM_VSCROLL: {
        int page = visibleFrom(hwnd, *s, s->top);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: setTop(hwnd, *s, s->top - 1); break;
        case SB_LINEDOWN: setTop(hwnd, *s, s->top + 1); break;
        case SB_PAGEUP: setTop(hwnd, *s, s->top - page); break;
        case SB_PAGEDOWN: setTop(hwnd, *s, s->top + page); break;
        case SB_TOP: setTop(hwnd, *s, 0); break;
        // The count is clamped by setTop to the start of the last full page.
        case SB_BOTTOM: setTop(hwnd, *s, count(*s)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(hwnd, SB_VERT, &si);
            // The thumb's position while it is dragged comes from nTrackPos.
            setTop(hwnd, *s, si.nTrackPos);
            break;
        }
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // Each wheel notch moves three items: a delta of 120 moves top up 3, and -240 moves it
        // down 6.
        setTop(hwnd, *s, s->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        return 0;
    // A resize changes how many rows fit, so the top is clamped again.
    case WM_SIZE: setTop(hwnd, *s, s->top); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *s); return 0;
    // Resetting on destroy sends an owner-drawn list's parent WM_DELETEITEM for each item.
    case WM_DESTROY: reset(hwnd, *s); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Registered during static initialization with CS_DBLCLKS, so double clicks arrive as
// WM_LBUTTONDBLCLK.
const bool kRegistered = registerControlClass("ListBox", listBoxProc, CS_DBLCLKS);

} // namespace

} // namespace platform::ui::controls
