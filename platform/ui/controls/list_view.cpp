// SysListView32 in report view: columns under a header, rows of item and sub-item texts with
// images, item data and states (selection, focus, check boxes as state images, overlays), and
// the notifications Windows sends through WM_NOTIFY. Text and images may come from the parent on
// demand (LPSTR_TEXTCALLBACK, I_IMAGECALLBACK with LVN_GETDISPINFO), asked only for what is drawn
// or read. Rows live in one vector: filling appends, LVM_SORTITEMS is one stable sort, and a
// sorted list finds each new row's place by binary search, so ten thousand rows stay quick.
// A list with LVS_OWNERDATA keeps no rows at all: LVM_SETITEMCOUNT says how many there are, the
// parent gives every text and image through LVN_GETDISPINFO (after LVN_ODCACHEHINT names the rows
// about to be drawn), and the list keeps only each row's state bits.
#include "base/text_out.h"
#include "ui/controls/control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace platform::ui::controls {
namespace {

// The same 16 pixels are used by painting, hit testing, label placement and autosizing, so all of
// them agree on where the label begins after the check box.
constexpr int kCheckBox = 16; // room for the state image (check box) before the label
// Inset on each side of a cell's text when drawing, and counted twice per cell when a column is
// autosized.
constexpr int kLabelPad = 4;
// Timer id for a label edit that waits out the double-click time; it is killed by every new press,
// by a double click, by beginLabelEdit and by WM_DESTROY.
constexpr UINT_PTR kEditTimer = 0x1AB;
// Control id given to the EDIT child that edits a label.
constexpr int kEditId = 1;

// One sub-item's text. When callback is set, the text is left empty and asked of the parent
// through LVN_GETDISPINFO each time it is needed.
struct Cell {
    std::string text;
    bool callback = false;
};

// A row of an ordinary list. cells[0] is the main item, and insertItem gives every row at least
// that one cell. state holds the LVIS_ bits, with the state-image index in bits 12 to 15 as
// checkState reads it. image may be I_IMAGECALLBACK.
struct Row {
    std::vector<Cell> cells; // by sub-item number
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;
    int indent = 0;
};

// subItem is the cell a column shows. insertColumn sets it to the column's index unless
// LVCF_SUBITEM says otherwise. image is only stored and returned, never drawn.
struct Column {
    std::string text;
    int width = 60;
    int fmt = LVCFMT_LEFT;
    int subItem = 0;
    int image = -1;
};

// Per-window state of one list. Only one of rows and virtualStates is in use, chosen by ownerData.
// Column indexes, row indexes and the selected counter must be kept in step by every function that
// inserts, deletes or reorders.
struct ListViewState : ControlState {
    std::vector<Column> columns;
    // order[p] is the index of the column drawn at position p. It is a permutation of
    // 0..columns.size()-1 and is kept in step with the header's own order array.
    std::vector<int> order; // display order of the columns
    // Unused by an owner-data list; count() and rowState() read virtualStates instead.
    std::vector<Row> rows;
    bool ownerData = false;         // LVS_OWNERDATA, fixed at creation
    std::vector<UINT> virtualStates; // an owner-data list's rows: their state bits only
    // -1 and -1 mean no hint yet, so the next paint sends one. They are reset whenever the row
    // count changes or the list is emptied.
    int hintFrom = -1, hintTo = -1;  // the rows LVN_ODCACHEHINT last named
    DWORD exStyle = 0;
    COLORREF back = CLR_DEFAULT;
    COLORREF text = CLR_DEFAULT;
    COLORREF textBack = CLR_DEFAULT;
    // Indexed by LVSIL_ constants. Only the LVSIL_SMALL list is drawn or measured here. The lists
    // are destroyed at WM_DESTROY unless LVS_SHAREIMAGELISTS is set.
    HIMAGELIST images[3] = {};
    // Index of the first visible row, which setTop keeps within 0..count-perPage.
    int top = 0;
    // Pixels scrolled sideways. It is subtracted from every column's left edge and from the
    // header's position.
    int scrollX = 0;
    int focused = -1;  // the row with LVIS_FOCUSED
    // Updated by changeState, setAllStates, deleteItem, setItemCount and deleteAll.
    // clearSelection, choose and nextItem use it to stop scanning early.
    int selected = 0;  // how many rows have LVIS_SELECTED
    int mark = -1;     // the anchor of shift selections
    bool hasFocus = false;
    // Row the last press landed on. buttonUp activates or schedules an edit only when the release
    // hits this same row; it is -1 otherwise.
    int pressedRow = -1;
    HWND header = nullptr; // the SysHeader32 child showing the columns
    int headerCy = 0;      // its height, as HDM_LAYOUT gave it
    HWND edit = nullptr;   // the EDIT over a label being edited
    // Row under the open edit, or -1 when no edit is open.
    int editRow = -1;
    bool editOnRelease = false; // a click on the focused row's label: editing starts after a pause
};

// Declared ahead because deleteItem, deleteAll and setItemCount close any open edit before row
// indexes change, and label editing is defined further down.
void cancelLabelEdit(HWND hwnd, ListViewState& s);

// Every bounds check goes through valid(), which relies on this count from whichever container the
// list's kind uses.
int count(const ListViewState& s) {
    return static_cast<int>(s.ownerData ? s.virtualStates.size() : s.rows.size());
}

// The caller must pass a valid row; the vector is indexed unchecked.
UINT rowState(const ListViewState& s, int row) {
    return s.ownerData ? s.virtualStates[row] : s.rows[row].state;
}

void storeState(ListViewState& s, int row, UINT state) {
    if (s.ownerData)
        s.virtualStates[row] = state;
    else
        s.rows[row].state = state;
}

// An owner-data row keeps no item data, so its notifications carry lParam 0.
LPARAM paramOf(const ListViewState& s, int row) {
    return s.ownerData ? 0 : s.rows[row].param;
}

bool valid(const ListViewState& s, int row) {
    return row >= 0 && row < count(s);
}

int fontHeight(HWND hwnd, const ListViewState& s) {
    return lineHeight(hwnd, fontOf(s));
}

// Returns the height cached by layoutHeader: 0 under LVS_NOCOLUMNHEADER or before the header is
// laid out. The window handle is not used.
int headerHeight(HWND, const ListViewState& s) {
    return s.headerCy;
}

// Font line height plus 4, raised to the small icon height plus 1 and to 15 with check boxes.
// Example: a 13-pixel font gives 17; 20-pixel icons raise that to 21.
int rowHeight(HWND hwnd, const ListViewState& s) {
    int height = fontHeight(hwnd, s) + 4;
    int cx = 0, cy = 0;
    if (s.images[LVSIL_SMALL] && ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy))
        height = std::max(height, cy + 1);
    if (s.exStyle & LVS_EX_CHECKBOXES) height = std::max(height, 15);
    return height;
}

RECT clientOf(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// Whole rows that fit below the header, at least 1, so page moves and divisions never work with
// zero. Example: client 200 high, header 20, rows 17 gives 180/17 = 10.
int perPage(HWND hwnd, const ListViewState& s) {
    int room = clientOf(hwnd).bottom - headerHeight(hwnd, s);
    return std::max(1, room / rowHeight(hwnd, s));
}

// Sum of all column widths. Display order does not matter here; this is the horizontal scroll
// range.
int totalWidth(const ListViewState& s) {
    int total = 0;
    for (const Column& c : s.columns) total += c.width;
    return total;
}

// The left edge of the column at display position `position`.
int columnLeft(const ListViewState& s, int position) {
    // Starts at -scrollX and adds the widths of the columns drawn before this position. A position
    // equal to order.size() gives the right edge of the last column, which the grid lines use.
    int x = -s.scrollX;
    for (int p = 0; p < position; ++p) x += s.columns[s.order[p]].width;
    return x;
}

// The parent's answer is passed back; for example, a nonzero answer to LVN_ITEMCHANGING refuses a
// change.
LRESULT notify(HWND hwnd, UINT code, NMHDR* header) {
    return notifyParent(hwnd, code, header);
}

// The vertical bar counts rows (range 0..count-1, page perPage, position top). The horizontal bar
// counts pixels, with the client width as its page.
void updateScrollBars(HWND hwnd, ListViewState& s) {
    if (styleOf(hwnd) & LVS_NOSCROLL) return;
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count(s) - 1),
                 static_cast<UINT>(perPage(hwnd, s)), s.top, 0};
    SetScrollInfo(hwnd, SB_VERT, &v, TRUE);
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, totalWidth(s) - 1),
                 static_cast<UINT>(std::max<LONG>(1, clientOf(hwnd).right)), s.scrollX, 0};
    SetScrollInfo(hwnd, SB_HORZ, &h, TRUE);
}

void setTop(HWND hwnd, ListViewState& s, int top) {
    // Example: 25 rows with 10 per page allow tops 0..15, so asking for 20 gives 15. The scroll
    // bars are refreshed even when top stays, because the row count may have changed.
    top = std::clamp(top, 0, std::max(0, count(s) - perPage(hwnd, s)));
    if (top != s.top) {
        s.top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    updateScrollBars(hwnd, s);
}

// The header takes the top of the client area and scrolls sideways with the columns.
void layoutHeader(HWND hwnd, ListViewState& s) {
    // Without a header, headerCy stays as it was.
    if (!s.header) return;
    RECT room = clientOf(hwnd);
    // Shifting the layout rectangle left by scrollX makes HDM_LAYOUT place the header where the
    // columns are drawn.
    room.left -= s.scrollX;
    WINDOWPOS pos{};
    HDLAYOUT request{&room, &pos};
    // If the header refuses HDM_LAYOUT, the cached height and the header's placement are left as
    // they were.
    if (!SendMessage(s.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&request))) return;
    // Under LVS_NOCOLUMNHEADER the height counts as 0, so rows start at the top, and the header is
    // hidden through SWP_HIDEWINDOW below.
    int height = (styleOf(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : pos.cy;
    // A different height moves every row's y position, so the whole client is repainted.
    if (height != s.headerCy) InvalidateRect(hwnd, nullptr, TRUE);
    s.headerCy = height;
    SetWindowPos(s.header, nullptr, pos.x, pos.y, pos.cx, pos.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (height ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void setScrollX(HWND hwnd, ListViewState& s, int x) {
    // Example: columns totalling 500 pixels in a 300-pixel client allow offsets 0..200. The header
    // is only moved again when the offset really changes.
    x = std::clamp(x, 0, std::max<int>(0, totalWidth(s) - clientOf(hwnd).right));
    if (x != s.scrollX) {
        s.scrollX = x;
        InvalidateRect(hwnd, nullptr, TRUE);
        layoutHeader(hwnd, s);
    }
    updateScrollBars(hwnd, s);
}

void ensureVisible(HWND hwnd, ListViewState& s, int row) {
    // Scrolls as little as needed. A row above the page becomes the top; a row below becomes the
    // last full row. Example: top 0, 10 per page, row 14 makes top 5.
    if (!valid(s, row)) return;
    if (row < s.top)
        setTop(hwnd, s, row);
    else if (row >= s.top + perPage(hwnd, s))
        setTop(hwnd, s, row - perPage(hwnd, s) + 1);
}

void invalidateRow(HWND hwnd, const ListViewState& s, int row) {
    // Rows off the page give a rectangle outside the client area. The rectangle spans the full
    // client width, not only the columns.
    int y = headerHeight(hwnd, s) + (row - s.top) * rowHeight(hwnd, s);
    RECT r{0, y, clientOf(hwnd).right, y + rowHeight(hwnd, s)};
    InvalidateRect(hwnd, &r, TRUE);
}

// ---- Text and images, asked of the parent where the program said so -------------------------

std::string cellText(HWND hwnd, const ListViewState& s, int row, int subItem) {
    // An ordinary list returns its stored text. A cell that was never set gives empty text without
    // asking the parent. A callback cell, and every cell of an owner-data list, is asked of the
    // parent.
    if (!s.ownerData) {
        const Row& r = s.rows[row];
        if (subItem < static_cast<int>(r.cells.size()) && !r.cells[subItem].callback) return r.cells[subItem].text;
        if (subItem >= static_cast<int>(r.cells.size())) return {};
    }
    NMLVDISPINFO info{};
    char buffer[260] = {};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = subItem;
    info.item.pszText = buffer;
    // Each character is one byte here, so the size in bytes is the size in characters.
    info.item.cchTextMax = sizeof buffer;
    info.item.lParam = paramOf(s, row);
    // The parent may fill the buffer or point pszText at text of its own; both are read the same
    // way below.
    notify(hwnd, LVN_GETDISPINFO, &info.hdr);
    if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACK) return {};
    // strnlen stops at 259 characters, so a parent's text that lacks a terminator is still cut
    // short.
    return std::string(info.item.pszText, strnlen(info.item.pszText, 259));
}

int rowImage(HWND hwnd, const ListViewState& s, int row) {
    // Stored images are returned directly. I_IMAGECALLBACK, and every owner-data row, are asked of
    // the parent.
    if (!s.ownerData && s.rows[row].image != I_IMAGECALLBACK) return s.rows[row].image;
    NMLVDISPINFO info{};
    info.item.mask = LVIF_IMAGE;
    info.item.iItem = row;
    info.item.lParam = paramOf(s, row);
    // Preset to -1, so a parent that ignores the request yields no image (paintCell draws only
    // indexes of 0 or more).
    info.item.iImage = -1;
    notify(hwnd, LVN_GETDISPINFO, &info.hdr);
    return info.item.iImage;
}

// Grows cells so the sub-item's index exists; a negative sub-item is ignored. Example: setting
// sub-item 3 on a one-cell row makes four cells, with 1 and 2 empty. A callback cell or null text
// stores empty text.
void setCell(Row& row, int subItem, LPCSTR text) {
    if (subItem < 0) return;
    if (static_cast<int>(row.cells.size()) <= subItem) row.cells.resize(static_cast<size_t>(subItem) + 1);
    Cell& cell = row.cells[subItem];
    cell.callback = text == LPSTR_TEXTCALLBACK;
    cell.text = cell.callback || !text ? std::string() : std::string(text);
}

// ---- States: selection, focus, check boxes, overlays -----------------------------------------

// Changes one row's state bits under `mask`, with LVN_ITEMCHANGING (which may refuse) before and
// LVN_ITEMCHANGED after. Returns whether it changed.
bool changeState(HWND hwnd, ListViewState& s, int row, UINT state, UINT mask) {
    // Example: old SELECTED|FOCUSED with state 0 and mask SELECTED gives FOCUSED. Equal states
    // send nothing.
    UINT old = rowState(s, row);
    UINT now = (old & ~mask) | (state & mask);
    if (now == old) return false;
    NMLISTVIEW nm{};
    nm.iItem = row;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.ptAction = POINT{};
    nm.lParam = paramOf(s, row);
    // The parent hears both the old and the new state, and a nonzero answer leaves the row as it
    // was.
    if (notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
    if (!valid(s, row)) return false; // the parent emptied the list meanwhile
    storeState(s, row, now);
    // The selected counter moves only when the LVIS_SELECTED bit itself flips.
    if ((old ^ now) & LVIS_SELECTED) s.selected += (now & LVIS_SELECTED) ? 1 : -1;
    // focused follows the row that gains or loses LVIS_FOCUSED. setRowState removes the old focus
    // first, so at most one row holds the bit.
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) s.focused = row;
    if (!(now & LVIS_FOCUSED) && s.focused == row) s.focused = -1;
    invalidateRow(hwnd, s, row);
    // Reset so LVN_ITEMCHANGED reports the stored values even if the parent wrote into the
    // structure during LVN_ITEMCHANGING.
    nm.uNewState = now;
    nm.uOldState = old;
    notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    return true;
}

// except keeps one row selected (-1 keeps none). The scan stops once the counter reaches 0. Each
// deselection goes through changeState, so the parent may refuse some of them.
void clearSelection(HWND hwnd, ListViewState& s, int except) {
    if (s.selected == 0) return;
    for (int i = 0; i < count(s) && s.selected > 0; ++i) {
        if (i != except && (rowState(s, i) & LVIS_SELECTED)) changeState(hwnd, s, i, 0, LVIS_SELECTED);
    }
}

// LVM_SETITEMSTATE for one row: one focus, and one selection in LVS_SINGLESEL lists.
void setRowState(HWND hwnd, ListViewState& s, int row, UINT state, UINT mask) {
    // Ordering matters: the old focus is removed first, and in a single-selection list the others
    // are deselected before this row is selected.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED) && valid(s, s.focused) && s.focused != row)
        changeState(hwnd, s, s.focused, 0, LVIS_FOCUSED);
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (styleOf(hwnd) & LVS_SINGLESEL))
        clearSelection(hwnd, s, row);
    changeState(hwnd, s, row, state, mask);
}

// LVM_SETITEMSTATE with -1: every row at once, told to the parent as one change of item -1.
void setAllStates(HWND hwnd, ListViewState& s, UINT state, UINT mask) {
    // Example: state SELECTED, mask SELECTED on LVS_SINGLESEL empties the mask and nothing
    // happens; state 0 keeps the bit and clears every selection.
    if ((styleOf(hwnd) & LVS_SINGLESEL) && (state & mask & LVIS_SELECTED)) mask &= ~LVIS_SELECTED;
    mask &= ~LVIS_FOCUSED; // one row at most has the focus
    if (!mask) return;
    NMLISTVIEW nm{};
    nm.iItem = -1;
    nm.uNewState = state & mask;
    nm.uOldState = 0;
    nm.uChanged = LVIF_STATE;
    // One LVN_ITEMCHANGING for item -1 can refuse the whole change. Rows are then rewritten
    // without any per-row notifications.
    if (notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return;
    // The selected counter is rebuilt from scratch as the rows are rewritten.
    s.selected = 0;
    for (int i = 0; i < count(s); ++i) {
        UINT now = (rowState(s, i) & ~mask) | (state & mask);
        storeState(s, i, now);
        if (now & LVIS_SELECTED) ++s.selected;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
}

// Reads the state-image index from bits 12 to 15. 1 is drawn as an unchecked box, 2 as a checked
// box, and 0 draws no box though its room is still reserved.
int checkState(const ListViewState& s, int row) {
    return static_cast<int>((rowState(s, row) & LVIS_STATEIMAGEMASK) >> 12);
}

void toggleCheck(HWND hwnd, ListViewState& s, int row) {
    // 2 becomes 1, and any other index becomes 2. The change goes through changeState, so the
    // parent hears it and may refuse it.
    int next = checkState(s, row) == 2 ? 1 : 2;
    changeState(hwnd, s, row, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

// ---- Items ----------------------------------------------------------------------------------

int compareRows(HWND hwnd, const ListViewState& s, const std::string& text, int row) {
    // Case-insensitive comparison of main-item texts. The existing row's text may come from the
    // parent through a callback.
    return strcasecmp(text.c_str(), cellText(hwnd, s, row, 0).c_str());
}

LRESULT insertItem(HWND hwnd, ListViewState& s, const LVITEM* item) {
    // An owner-data list gets its rows from LVM_SETITEMCOUNT, and sub-items are set with
    // LVM_SETITEM, so both are refused here with -1.
    if (!item || item->iSubItem != 0 || s.ownerData) return -1;
    Row row;
    if (item->mask & LVIF_TEXT) setCell(row, 0, item->pszText);
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    if (item->mask & LVIF_PARAM) row.param = item->lParam;
    if (item->mask & LVIF_INDENT) row.indent = item->iIndent;
    // Guarantees cell 0 exists, which sorted insertion, textDiffers and endLabelEdit read.
    if (row.cells.empty()) row.cells.resize(1);
    // With check boxes on, a new row starts with the unchecked state image.
    if (s.exStyle & LVS_EX_CHECKBOXES) row.state = INDEXTOSTATEIMAGEMASK(1);
    UINT wanted = (item->mask & LVIF_STATE) ? item->state & item->stateMask : 0;
    // Selection and focus are held back until the row is in place and announced, then applied
    // through setRowState so the single-focus and single-selection rules and their notifications
    // apply.
    row.state |= wanted & ~(LVIS_SELECTED | LVIS_FOCUSED);
    // An iItem past the end appends, and a negative one inserts at 0.
    int at = std::clamp(item->iItem, 0, count(s));
    DWORD style = styleOf(hwnd);
    // Sorted styles ignore iItem and binary-search for the place after all equal texts, so equal
    // texts keep their insertion order. Example ascending "a","b","b","c" inserting "b": mid 2
    // equal gives lo 3; mid 3 "c" gives hi 3, so the row goes at 3. A row with callback text keeps
    // iItem.
    if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !row.cells[0].callback) {
        bool descending = style & LVS_SORTDESCENDING;
        int lo = 0, hi = count(s);
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            int order = compareRows(hwnd, s, row.cells[0].text, mid);
            // Descending lists put the new row before any row whose text is smaller, mirroring the
            // ascending test.
            if (descending ? order > 0 : order < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        at = lo;
    }
    s.rows.insert(s.rows.begin() + at, std::move(row));
    // Indexes at or past the insertion point shift by one so they keep naming the same rows.
    if (s.focused >= at) ++s.focused;
    if (s.mark >= at) ++s.mark;
    NMLISTVIEW nm{};
    nm.iItem = at;
    // LVN_INSERTITEM reaches the parent before the row's selection or focus is applied.
    notify(hwnd, LVN_INSERTITEM, &nm.hdr);
    if (wanted & (LVIS_SELECTED | LVIS_FOCUSED)) setRowState(hwnd, s, at, wanted, LVIS_SELECTED | LVIS_FOCUSED);
    // Rows inserted above or on the visible page move or change what is shown, so the whole client
    // is repainted.
    if (at < s.top + perPage(hwnd, s) + 1) InvalidateRect(hwnd, nullptr, TRUE);
    updateScrollBars(hwnd, s);
    return at;
}

// Null text counts as empty text. Switching between callback and stored text counts as a change.
bool textDiffers(const Row& row, LPCSTR text) {
    const Cell* cell = row.cells.empty() ? nullptr : &row.cells[0];
    if (text == LPSTR_TEXTCALLBACK) return !cell || !cell->callback;
    return !cell || cell->callback || cell->text != (text ? text : "");
}

// What LVM_SETITEM would change in a row's main item besides its state, as LVIF_ bits.
UINT mainItemChanges(const Row& row, const LVITEM* item) {
    UINT changed = 0;
    if ((item->mask & LVIF_TEXT) && textDiffers(row, item->pszText)) changed |= LVIF_TEXT;
    if ((item->mask & LVIF_IMAGE) && row.image != item->iImage) changed |= LVIF_IMAGE;
    if ((item->mask & LVIF_PARAM) && row.param != item->lParam) changed |= LVIF_PARAM;
    if ((item->mask & LVIF_INDENT) && row.indent != item->iIndent) changed |= LVIF_INDENT;
    return changed;
}

// Sets a row's main item: a change of its text, image or data is announced like a change of
// state, LVN_ITEMCHANGING (which may refuse) before and LVN_ITEMCHANGED after, uChanged naming it.
// Sub-items change quietly, as Windows has it.
BOOL setItem(HWND hwnd, ListViewState& s, const LVITEM* item) {
    if (!item || !valid(s, item->iItem) || item->iSubItem < 0) return FALSE;
    int index = item->iItem;
    if (s.ownerData) {
        // The parent keeps everything of an owner-data row but its state.
        if (item->iSubItem != 0 || (item->mask & ~LVIF_STATE)) return FALSE;
        if (item->mask & LVIF_STATE) setRowState(hwnd, s, index, item->state, item->stateMask);
        return TRUE;
    }
    if (item->iSubItem > 0) {
        // For a sub-item only the text is applied; other mask bits are ignored.
        if (item->mask & LVIF_TEXT) setCell(s.rows[index], item->iSubItem, item->pszText);
        invalidateRow(hwnd, s, index);
        return TRUE;
    }
    if (UINT changed = mainItemChanges(s.rows[index], item)) {
        NMLISTVIEW nm{};
        nm.iItem = index;
        nm.uChanged = changed;
        // The state does not change in this notification, so old and new are equal. Any state
        // change follows separately through setRowState, with its own notification pair.
        nm.uNewState = nm.uOldState = s.rows[index].state;
        nm.lParam = s.rows[index].param;
        if (notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return FALSE;
        if (!valid(s, index)) return FALSE; // the parent emptied the list meanwhile
        Row& row = s.rows[index];
        // Only the fields found to differ are written.
        if (changed & LVIF_TEXT) setCell(row, 0, item->pszText);
        if (changed & LVIF_IMAGE) row.image = item->iImage;
        if (changed & LVIF_PARAM) row.param = item->lParam;
        if (changed & LVIF_INDENT) row.indent = item->iIndent;
        nm.lParam = row.param;
        invalidateRow(hwnd, s, index);
        notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    }
    // Checked again because the parent may have emptied the list during the notifications above.
    if ((item->mask & LVIF_STATE) && valid(s, index)) setRowState(hwnd, s, index, item->state, item->stateMask);
    return TRUE;
}

BOOL getItem(HWND hwnd, const ListViewState& s, LVITEM* item) {
    if (!item || !valid(s, item->iItem)) return FALSE;
    int index = item->iItem;
    // Text goes through cellText, so callback and owner-data texts are asked of the parent before
    // being copied into the caller's buffer.
    if (item->mask & LVIF_TEXT) copyTextOut(cellText(hwnd, s, index, item->iSubItem), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_IMAGE) item->iImage = rowImage(hwnd, s, index);
    if (item->mask & LVIF_PARAM) item->lParam = paramOf(s, index);
    // Only the bits named in stateMask are returned.
    if (item->mask & LVIF_STATE) item->state = rowState(s, index) & item->stateMask;
    if (item->mask & LVIF_INDENT) item->iIndent = s.ownerData ? 0 : s.rows[index].indent;
    return TRUE;
}

BOOL deleteItem(HWND hwnd, ListViewState& s, int index) {
    if (!valid(s, index)) return FALSE;
    // An open edit is cancelled first, because its row index would otherwise name a different row.
    cancelLabelEdit(hwnd, s);
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = paramOf(s, index);
    // Sent before removal with the row's data, so the parent can release what lParam refers to.
    // Validity is then checked again, since the parent may have changed the list.
    notify(hwnd, LVN_DELETEITEM, &nm.hdr);
    if (!valid(s, index)) return FALSE;
    if (rowState(s, index) & LVIS_SELECTED) --s.selected;
    if (s.ownerData)
        s.virtualStates.erase(s.virtualStates.begin() + index);
    else
        s.rows.erase(s.rows.begin() + index);
    // Losing the focused row leaves no focus; later rows keep theirs by shifting down. The mark is
    // only clamped to the new end.
    if (s.focused == index) s.focused = -1;
    if (s.focused > index) --s.focused;
    if (s.mark >= count(s)) s.mark = count(s) - 1;
    // Re-clamps top for the shorter list and refreshes the scroll bars.
    setTop(hwnd, s, s.top);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL deleteAll(HWND hwnd, ListViewState& s) {
    cancelLabelEdit(hwnd, s);
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A parent answering TRUE does not want LVN_DELETEITEM for every row; an owner-data list
    // has no rows of its own to tell about.
    bool quiet = notify(hwnd, LVN_DELETEALLITEMS, &nm.hdr) != 0 || s.ownerData;
    if (!quiet) {
        // Each row is announced with its current index and data before anything is removed.
        for (int i = 0; i < count(s); ++i) {
            NMLISTVIEW one{};
            one.iItem = i;
            one.lParam = s.rows[i].param;
            notify(hwnd, LVN_DELETEITEM, &one.hdr);
        }
    }
    s.rows.clear();
    s.virtualStates.clear();
    // Forgets the last hint, so the next paint sends a fresh LVN_ODCACHEHINT.
    s.hintFrom = s.hintTo = -1;
    s.focused = s.mark = -1;
    s.selected = 0;
    s.top = 0;
    updateScrollBars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT findItem(HWND hwnd, const ListViewState& s, int start, const LVFINDINFO* find) {
    if (!find) return -1;
    if (s.ownerData) {
        // Only the parent knows an owner-data list's texts and data.
        NMLVFINDITEM ask{};
        // Start -1 searches from row 0; any other start searches from the row after it.
        ask.iStart = start < 0 ? 0 : start + 1;
        ask.lvfi = *find;
        LRESULT found = notify(hwnd, LVN_ODFINDITEM, &ask.hdr);
        // A parent answer outside 0..count-1 is reported as not found.
        return valid(s, static_cast<int>(found)) ? found : -1;
    }
    int n = count(s);
    int first = start < 0 ? 0 : start + 1;
    // Without LVFI_WRAP the search covers first..n-1; with it, all n rows starting at first.
    // Example n=5, start 3: wrap checks 4,0,1,2,3, and no wrap checks only 4.
    int span = (find->flags & LVFI_WRAP) ? n : n - first;
    for (int k = 0; k < span; ++k) {
        // The max keeps the modulo from dividing by zero. With no rows the span is zero or less
        // anyway.
        int i = (first + k) % std::max(n, 1);
        // LVFI_PARAM takes precedence over the string flags. Flags naming neither kind match no
        // row.
        if (find->flags & LVFI_PARAM) {
            if (s.rows[i].param == find->lParam) return i;
            continue;
        }
        if (find->flags & (LVFI_STRING | LVFI_PARTIAL)) {
            if (!find->psz) return -1;
            std::string text = cellText(hwnd, s, i, 0);
            // LVFI_PARTIAL compares only the length of the search text, case-insensitively. For
            // example, "ab" matches "Abc".
            bool hit = (find->flags & LVFI_PARTIAL) ? strncasecmp(text.c_str(), find->psz, strlen(find->psz)) == 0
                                                    : strcasecmp(text.c_str(), find->psz) == 0;
            if (hit) return i;
        }
    }
    return -1;
}

LRESULT nextItem(const ListViewState& s, int start, UINT flags) {
    int n = count(s);
    // LVNI_ABOVE and LVNI_BELOW give neighbours regardless of state. ABOVE needs a start in 1..n.
    if (flags & LVNI_ABOVE) return start > 0 && start <= n ? start - 1 : -1;
    if (flags & LVNI_BELOW) return start + 1 < n ? start + 1 : -1;
    UINT wanted = 0;
    if (flags & LVNI_SELECTED) wanted |= LVIS_SELECTED;
    if (flags & LVNI_FOCUSED) wanted |= LVIS_FOCUSED;
    if (flags & LVNI_CUT) wanted |= LVIS_CUT;
    if (flags & LVNI_DROPHILITED) wanted |= LVIS_DROPHILITED;
    // Focus alone is answered from the focused field without scanning, and only when focus lies
    // after start.
    if (wanted == LVIS_FOCUSED) return s.focused > start ? s.focused : -1;
    if ((wanted & LVIS_SELECTED) && s.selected == 0) return -1;
    // Finds the first row after start holding every wanted bit. With no state flags, wanted is 0
    // and the next row matches. Example: flags 0, start -1 gives 0.
    for (int i = std::max(start + 1, 0); i < n; ++i) {
        if ((rowState(s, i) & wanted) == wanted) return i;
    }
    return -1;
}

// LVM_SETITEMCOUNT: how many rows an owner-data list has (rows past the new end are gone, new
// ones start with no state); for other lists only room made ahead of filling.
BOOL setItemCount(HWND hwnd, ListViewState& s, int wanted, DWORD flags) {
    if (wanted < 0) return FALSE;
    if (!s.ownerData) {
        // For an ordinary list only capacity is reserved; the row count does not change.
        s.rows.reserve(static_cast<size_t>(wanted));
        return TRUE;
    }
    cancelLabelEdit(hwnd, s);
    // Selected rows past the new end are taken off the counter before they are cut away.
    for (int i = wanted; i < count(s); ++i) {
        if (s.virtualStates[i] & LVIS_SELECTED) --s.selected;
    }
    // Added rows start unchecked when check boxes are on, and with no state otherwise.
    s.virtualStates.resize(static_cast<size_t>(wanted), (s.exStyle & LVS_EX_CHECKBOXES) ? INDEXTOSTATEIMAGEMASK(1) : 0);
    if (s.focused >= wanted) s.focused = -1;
    if (s.mark >= wanted) s.mark = -1;
    s.hintFrom = s.hintTo = -1;
    // Unless LVSICF_NOSCROLL is set, top is pulled back within the new count, and setTop then
    // clamps it to a full page. Example: top 90, new count 50, 10 per page gives 49, then 40.
    int top = (flags & LVSICF_NOSCROLL) ? s.top : std::min(s.top, std::max(0, wanted - 1));
    setTop(hwnd, s, top);
    if (!(flags & LVSICF_NOINVALIDATEALL)) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// Before an owner-data list asks for the rows it is about to draw, the parent hears which.
void cacheHint(HWND hwnd, ListViewState& s, int from, int to) {
    // Nothing is sent for ordinary lists, for empty ranges, or when the range repeats the last
    // hint. Repainting the same page therefore sends no second hint.
    if (!s.ownerData || from > to || (from == s.hintFrom && to == s.hintTo)) return;
    s.hintFrom = from;
    s.hintTo = to;
    NMLVCACHEHINT hint{};
    hint.iFrom = from;
    hint.iTo = to;
    notify(hwnd, LVN_ODCACHEHINT, &hint.hdr);
}

BOOL sortItems(HWND hwnd, ListViewState& s, LPARAM data, PFNLVCOMPARE compare) {
    if (!compare || s.ownerData) return FALSE; // the parent orders its own rows
    // The comparator sees only each row's item data. stable_sort keeps rows the comparator calls
    // equal in their old order.
    std::stable_sort(s.rows.begin(), s.rows.end(), [&](const Row& a, const Row& b) {
        return compare(a.param, b.param, data) < 0;
    });
    // The focused index is found again by scanning for the row that carries LVIS_FOCUSED after the
    // move.
    s.focused = -1;
    for (int i = 0; i < count(s); ++i) {
        if (s.rows[i].state & LVIS_FOCUSED) s.focused = i;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// ---- Columns --------------------------------------------------------------------------------

void applyColumn(Column& c, const LVCOLUMN* info) {
    // Only the fields named in the mask change. Callback or null text is stored as empty, and a
    // negative width becomes 0.
    if (info->mask & LVCF_TEXT) c.text = info->pszText && info->pszText != LPSTR_TEXTCALLBACK ? info->pszText : "";
    if (info->mask & LVCF_WIDTH) c.width = std::max(0, info->cx);
    if (info->mask & LVCF_FMT) c.fmt = info->fmt;
    if (info->mask & LVCF_SUBITEM) c.subItem = info->iSubItem;
    if (info->mask & LVCF_IMAGE) c.image = info->iImage;
}

// The header item `index` shows column `index`: its text, width and alignment.
HDITEM headerItem(const Column& c) {
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    // Points into the column's own string, so the item is good only while that column is
    // unchanged; callers send it at once.
    item.pszText = const_cast<LPSTR>(c.text.c_str());
    item.cxy = c.width;
    // Only the LVCFMT justification bits are passed on to the header's format.
    item.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
    return item;
}

void syncHeaderItem(ListViewState& s, int index) {
    if (!s.header) return;
    // Header item i always mirrors column i, whatever the display order.
    HDITEM item = headerItem(s.columns[index]);
    SendMessage(s.header, HDM_SETITEM, index, reinterpret_cast<LPARAM>(&item));
}

LRESULT insertColumn(HWND hwnd, ListViewState& s, int index, const LVCOLUMN* info) {
    if (!info || index < 0) return -1;
    // An index past the end appends. Setting subItem before applyColumn makes it default to the
    // column's index.
    index = std::min(index, static_cast<int>(s.columns.size()));
    Column c;
    c.subItem = index;
    applyColumn(c, info);
    s.columns.insert(s.columns.begin() + index, c);
    // Existing column indexes at or past the insertion shift up, so order still names the same
    // columns. Example: columns A,B with order [1,0], inserting at 1 without LVCF_ORDER gives
    // [2,0,1], drawing B, A, then the new column.
    for (int& o : s.order) {
        if (o >= index) ++o;
    }
    int position = (info->mask & LVCF_ORDER) ? std::clamp(info->iOrder, 0, static_cast<int>(s.order.size()))
                                             : static_cast<int>(s.order.size());
    s.order.insert(s.order.begin() + position, index);
    if (s.header) {
        HDITEM item = headerItem(c);
        item.mask |= HDI_ORDER;
        item.iOrder = position;
        // The header gets the same index and order position, so its order array matches order.
        SendMessage(s.header, HDM_INSERTITEM, index, reinterpret_cast<LPARAM>(&item));
    }
    updateScrollBars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

BOOL getColumn(const ListViewState& s, int index, LVCOLUMN* info) {
    if (!info || index < 0 || index >= static_cast<int>(s.columns.size())) return FALSE;
    const Column& c = s.columns[index];
    if (info->mask & LVCF_TEXT) copyTextOut(c.text, info->pszText, info->cchTextMax);
    if (info->mask & LVCF_WIDTH) info->cx = c.width;
    if (info->mask & LVCF_FMT) info->fmt = c.fmt;
    if (info->mask & LVCF_SUBITEM) info->iSubItem = c.subItem;
    if (info->mask & LVCF_IMAGE) info->iImage = c.image;
    if (info->mask & LVCF_ORDER) {
        // The display position is found by searching order for the column index.
        info->iOrder = static_cast<int>(std::find(s.order.begin(), s.order.end(), index) - s.order.begin());
    }
    return TRUE;
}

int textWidth(HWND hwnd, const ListViewState& s, const std::string& text) {
    // Measures with the list's own font selected into a screen DC, and restores the DC afterwards.
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, fontOf(s));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

BOOL setColumnWidth(HWND hwnd, ListViewState& s, int index, int width) {
    if (index < 0 || index >= static_cast<int>(s.columns.size())) return FALSE;
    Column& c = s.columns[index];
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // LVSCW_AUTOSIZE measures the cells; LVSCW_AUTOSIZE_USEHEADER also counts the header text
        // plus 12. For an ordinary list every row is measured, and callback texts are asked of the
        // parent.
        int widest = width == LVSCW_AUTOSIZE_USEHEADER ? textWidth(hwnd, s, c.text) + 12 : 0;
        // An owner-data list measures what it shows: asking for every row could take long.
        int first = s.ownerData ? s.top : 0;
        int last = s.ownerData ? std::min(count(s), s.top + perPage(hwnd, s) + 1) : count(s);
        for (int i = first; i < last; ++i)
            widest = std::max(widest, textWidth(hwnd, s, cellText(hwnd, s, i, c.subItem)) + 2 * kLabelPad);
        // Example: a widest cell of 80 pixels gives 88 with padding; in the sub-item-0 column,
        // check boxes add 16 and small images add 18, giving 122.
        if (c.subItem == 0 && (s.exStyle & LVS_EX_CHECKBOXES)) widest += kCheckBox;
        if (c.subItem == 0 && s.images[LVSIL_SMALL]) widest += 18;
        width = widest;
    }
    // The header item is updated too, so its width matches what the rows are drawn with.
    c.width = std::max(0, width);
    syncHeaderItem(s, index);
    updateScrollBars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// ---- Geometry and hit testing ----------------------------------------------------------------

RECT rowRect(HWND hwnd, const ListViewState& s, int row) {
    // The rectangle spans all columns from -scrollX, which can reach beyond the client width.
    int y = headerHeight(hwnd, s) + (row - s.top) * rowHeight(hwnd, s);
    return RECT{-s.scrollX, y, totalWidth(s) - s.scrollX, y + rowHeight(hwnd, s)};
}

// The position (in display order) of the column under x, or -1.
int columnAt(const ListViewState& s, int x) {
    for (int p = 0; p < static_cast<int>(s.order.size()); ++p) {
        int left = columnLeft(s, p);
        if (x >= left && x < left + s.columns[s.order[p]].width) return p;
    }
    return -1;
}

LRESULT hitTest(HWND hwnd, const ListViewState& s, LVHITTESTINFO* info, bool subItems) {
    if (!info) return -1;
    info->flags = LVHT_NOWHERE;
    info->iItem = -1;
    info->iSubItem = 0;
    int y = info->pt.y - headerHeight(hwnd, s);
    // Points above the header's bottom, left of the client or past its right edge hit nothing.
    if (y < 0 || info->pt.x < 0 || info->pt.x >= clientOf(hwnd).right) return -1;
    // A y below the last row gives an index past the end, which valid() rejects.
    int row = s.top + y / rowHeight(hwnd, s);
    int position = columnAt(s, info->pt.x);
    if (!valid(s, row) || position < 0) return -1;
    int column = s.order[position];
    info->iItem = row;
    // LVM_HITTEST reports sub-item 0; LVM_SUBITEMHITTEST reports the sub-item shown by the column
    // that was hit.
    info->iSubItem = subItems ? s.columns[column].subItem : 0;
    int x = info->pt.x - columnLeft(s, position);
    // The first kCheckBox pixels of the column showing sub-item 0 count as the check box. Any
    // other point inside a column, the image included, counts as the label.
    bool onCheck = s.columns[column].subItem == 0 && (s.exStyle & LVS_EX_CHECKBOXES) && x < kCheckBox;
    info->flags = onCheck ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
    return row;
}

// ---- Painting --------------------------------------------------------------------------------

COLORREF resolve(COLORREF c, int sysColor) {
    // CLR_DEFAULT becomes the system colour; CLR_NONE and real colours pass unchanged.
    return c == CLR_DEFAULT ? GetSysColor(sysColor) : c;
}

LRESULT customDraw(HWND hwnd, NMLVCUSTOMDRAW& cd, DWORD stage) {
    // Sets the stage and sends NM_CUSTOMDRAW; the CDRF_ flags the parent returns decide what gets
    // drawn.
    cd.nmcd.dwDrawStage = stage;
    return notify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
}

void paintCell(HWND hwnd, ListViewState& s, HDC dc, int row, int position, const RECT& cellRect,
               COLORREF textColor, COLORREF backColor, bool highlight) {
    const Column& c = s.columns[s.order[position]];
    UINT state = rowState(s, row);
    RECT cell = cellRect;
    bool firstColumn = c.subItem == 0;
    // The main column is indented 2 pixels, then holds the check box, the image and the label in
    // that order.
    int x = cell.left + (firstColumn ? 2 : 0);
    if (firstColumn && (s.exStyle & LVS_EX_CHECKBOXES)) {
        int check = checkState(s, row);
        // A 13-pixel glyph is centred vertically. Index 2 is drawn checked and any other nonzero
        // index unchecked.
        if (check) drawCheckGlyph(dc, x, (cell.top + cell.bottom - 13) / 2, check == 2 ? BST_CHECKED : 0, false, true);
        x += kCheckBox;
    }
    if (firstColumn && s.images[LVSIL_SMALL]) {
        int image = rowImage(hwnd, s, row);
        int cx = 16, cy = 16;
        ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
        if (image >= 0) {
            // LVIS_OVERLAYMASK and ILD_OVERLAYMASK use the same bits, so the row's overlay index
            // passes straight to ImageList_Draw.
            UINT style = ILD_TRANSPARENT | (state & LVIS_OVERLAYMASK);
            ImageList_Draw(s.images[LVSIL_SMALL], image, dc, x, (cell.top + cell.bottom - cy) / 2, style);
        }
        // Room for the image is kept even when a row has none, so labels line up down the column.
        x += cx + 2;
    }
    RECT label{x, cell.top, cell.right, cell.bottom};
    // The highlight covers the label of the main column, or every cell with LVS_EX_FULLROWSELECT.
    // Without focus (under LVS_SHOWSELALWAYS) it uses button-face colours.
    if (highlight && (firstColumn || (s.exStyle & LVS_EX_FULLROWSELECT))) {
        FillRect(dc, &label, GetSysColorBrush(s.hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        textColor = GetSysColor(s.hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    } else if (backColor != CLR_NONE) {
        fillSolid(dc, label, backColor);
    }
    std::string text = cellText(hwnd, s, row, c.subItem);
    SetTextColor(dc, textColor);
    RECT textRect{label.left + kLabelPad, label.top, label.right - kLabelPad, label.bottom};
    UINT align = (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                 : (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    // DT_NOPREFIX keeps '&' literal, and DT_END_ELLIPSIS cuts long text with "...".
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
             align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void paintRow(HWND hwnd, ListViewState& s, HDC dc, int row, bool notifyItems, COLORREF back) {
    RECT bounds = rowRect(hwnd, s, row);
    bool selected = rowState(s, row) & LVIS_SELECTED;
    // A selected row is highlighted only while the list has focus, or always under
    // LVS_SHOWSELALWAYS.
    bool highlight = selected && (s.hasFocus || (styleOf(hwnd) & LVS_SHOWSELALWAYS));
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = bounds;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
    cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (row == s.focused && s.hasFocus ? CDIS_FOCUS : 0);
    cd.nmcd.lItemlParam = paramOf(s, row);
    cd.clrText = resolve(s.text, COLOR_WINDOWTEXT);
    // The starting text background is the one set by LVM_SETTEXTBKCOLOR, or else the list
    // background.
    cd.clrTextBk = s.textBack == CLR_DEFAULT ? back : s.textBack;
    // Per-row custom draw happens only when the parent asked for it at CDDS_PREPAINT.
    LRESULT answer = notifyItems ? customDraw(hwnd, cd, CDDS_ITEMPREPAINT) : CDRF_DODEFAULT;
    // CDRF_SKIPDEFAULT means the parent drew the row itself.
    if (answer & CDRF_SKIPDEFAULT) return;
    // A custom row colour paints the whole row, as the row's own background.
    if (notifyItems && cd.clrTextBk != back && cd.clrTextBk != CLR_NONE && cd.clrTextBk != CLR_DEFAULT)
        fillSolid(dc, bounds, cd.clrTextBk);
    for (int p = 0; p < static_cast<int>(s.order.size()); ++p) {
        int left = columnLeft(s, p);
        RECT cell{left, bounds.top, left + s.columns[s.order[p]].width, bounds.bottom};
        COLORREF text = cd.clrText, cellBack = cd.clrTextBk;
        // Each cell gets its own notification, starting from the row's values. The parent may
        // change colours per cell or skip the cell.
        if (answer & CDRF_NOTIFYSUBITEMDRAW) {
            NMLVCUSTOMDRAW sub = cd;
            sub.iSubItem = s.columns[s.order[p]].subItem;
            sub.nmcd.rc = cell;
            LRESULT subAnswer = customDraw(hwnd, sub, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
            if (subAnswer & CDRF_SKIPDEFAULT) continue;
            text = sub.clrText;
            cellBack = sub.clrTextBk;
        }
        // A cell background equal to the list background becomes CLR_NONE, so paintCell leaves it
        // unfilled.
        paintCell(hwnd, s, dc, row, p, cell, text, cellBack == back ? CLR_NONE : cellBack, highlight);
    }
    // A one-pixel line along the bottom of the row, in button-face colour.
    if (s.exStyle & LVS_EX_GRIDLINES) {
        RECT line{bounds.left, bounds.bottom - 1, bounds.right, bounds.bottom};
        fillSolid(dc, line, GetSysColor(COLOR_BTNFACE));
    }
    if (row == s.focused && s.hasFocus) {
        RECT focus = bounds;
        // Without full-row selection, the focus rectangle covers only the column drawn first.
        if (!(s.exStyle & LVS_EX_FULLROWSELECT) && !s.order.empty())
            focus.right = focus.left + s.columns[s.order[0]].width;
        drawFocus(dc, focus);
    }
    if (answer & CDRF_NOTIFYPOSTPAINT) customDraw(hwnd, cd, CDDS_ITEMPOSTPAINT);
}

void paint(HWND hwnd, ListViewState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client = clientOf(hwnd);
    COLORREF back = resolve(s.back, COLOR_WINDOW);
    // The background is filled once here; WM_ERASEBKGND returns 1, so nothing else erases it.
    if (back != CLR_NONE) fillSolid(dc, client, back);
    HGDIOBJ oldFont = SelectObject(dc, fontOf(s));
    // TRANSPARENT keeps text from painting over the cell fills beneath it.
    SetBkMode(dc, TRANSPARENT);
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    LRESULT answer = customDraw(hwnd, cd, CDDS_PREPAINT);
    if (!(answer & CDRF_SKIPDEFAULT)) {
        // One row past the page is drawn too, to fill a partly visible last line.
        int last = std::min(count(s), s.top + perPage(hwnd, s) + 1);
        // The hint goes out before any LVN_GETDISPINFO for the rows about to be drawn.
        cacheHint(hwnd, s, s.top, last - 1);
        for (int row = s.top; row < last; ++row) paintRow(hwnd, s, dc, row, answer & CDRF_NOTIFYITEMDRAW, back);
        if (s.exStyle & LVS_EX_GRIDLINES) {
            // Runs p from 1 to order.size(), so columnLeft(p) - 1 is the right edge of the column
            // before position p.
            for (int p = 1; p <= static_cast<int>(s.order.size()); ++p) {
                int x = columnLeft(s, p) - 1;
                RECT line{x, headerHeight(hwnd, s), x + 1, client.bottom};
                fillSolid(dc, line, GetSysColor(COLOR_BTNFACE));
            }
        }
    }
    if (answer & CDRF_NOTIFYPOSTPAINT) customDraw(hwnd, cd, CDDS_POSTPAINT);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// ---- Mouse and keyboard ----------------------------------------------------------------------

void sendActivate(HWND hwnd, const ListViewState& s, UINT code, int row, int subItem, POINT at, UINT keys) {
    NMITEMACTIVATE nm{};
    nm.iItem = row;
    nm.iSubItem = subItem;
    nm.ptAction = at;
    // Item data is read only for a valid row; a miss sends 0.
    nm.lParam = valid(s, row) ? paramOf(s, row) : 0;
    nm.uKeyFlags = keys;
    notify(hwnd, code, &nm.hdr);
}

// A click or key chose `row`: selection and focus follow, the way the keys held ask.
void choose(HWND hwnd, ListViewState& s, int row, bool shift, bool control) {
    bool single = styleOf(hwnd) & LVS_SINGLESEL;
    // Shift selects from the mark to row, and without Ctrl deselects everything outside that
    // range. The mark stays put, so repeated shift clicks extend from one anchor. Example: mark 3,
    // shift-click 7 selects 3..7 and focuses 7. LVS_SINGLESEL ignores both keys.
    if (!single && shift && valid(s, s.mark)) {
        int a = std::min(s.mark, row), b = std::max(s.mark, row);
        if (!control) {
            for (int i = 0; i < count(s) && s.selected > 0; ++i) {
                if ((i < a || i > b) && (rowState(s, i) & LVIS_SELECTED)) changeState(hwnd, s, i, 0, LVIS_SELECTED);
            }
        }
        for (int i = a; i <= b; ++i) changeState(hwnd, s, i, LVIS_SELECTED, LVIS_SELECTED);
        setRowState(hwnd, s, row, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (!single && control) {
        UINT now = rowState(s, row) & LVIS_SELECTED;
        setRowState(hwnd, s, row, LVIS_FOCUSED | (now ? 0 : LVIS_SELECTED), LVIS_FOCUSED | LVIS_SELECTED);
        s.mark = row;
    } else {
        clearSelection(hwnd, s, row);
        setRowState(hwnd, s, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        s.mark = row;
    }
    ensureVisible(hwnd, s, row);
}

void buttonDown(HWND hwnd, ListViewState& s, UINT msg, WPARAM keys, LPARAM lParam) {
    // Read before SetFocus, so the click that first gives the list focus does not count as a
    // second click on it.
    bool hadFocus = s.hasFocus;
    KillTimer(hwnd, kEditTimer); // a new press decides afresh whether to edit
    s.editOnRelease = false;
    SetFocus(hwnd);
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (at.y < headerHeight(hwnd, s)) return; // the header's own
    LVHITTESTINFO hit{at, 0, -1, 0};
    int row = static_cast<int>(hitTest(hwnd, s, &hit, true));
    // The second press of a double click sends NM_DBLCLK, and LVN_ITEMACTIVATE unless
    // LVS_EX_ONECLICKACTIVATE, which activates on release instead.
    if (msg == WM_LBUTTONDBLCLK) {
        KillTimer(hwnd, kEditTimer);
        s.editOnRelease = false;
        sendActivate(hwnd, s, NM_DBLCLK, row, hit.iSubItem, at, 0);
        if (valid(s, row) && !(s.exStyle & LVS_EX_ONECLICKACTIVATE))
            sendActivate(hwnd, s, LVN_ITEMACTIVATE, row, hit.iSubItem, at, 0);
        return;
    }
    if (!valid(s, row)) {
        // A plain left click on empty space deselects everything.
        if (msg == WM_LBUTTONDOWN && !(keys & (MK_SHIFT | MK_CONTROL))) clearSelection(hwnd, s, -1);
        s.pressedRow = -1;
    } else if (hit.flags == LVHT_ONITEMSTATEICON && msg == WM_LBUTTONDOWN) {
        toggleCheck(hwnd, s, row);
        s.pressedRow = row;
    } else {
        // A second click on the label of the row that already has the focus edits it.
        s.editOnRelease = msg == WM_LBUTTONDOWN && (styleOf(hwnd) & LVS_EDITLABELS) && hadFocus &&
                          row == s.focused && (rowState(s, row) & LVIS_SELECTED) && !(keys & (MK_SHIFT | MK_CONTROL));
        // A right press on a selected row leaves the current selection as it is.
        bool keepForRight = msg == WM_RBUTTONDOWN && (rowState(s, row) & LVIS_SELECTED);
        if (!keepForRight) choose(hwnd, s, row, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0);
        s.pressedRow = row;
    }
    // Capture makes the button-up arrive even when the release happens outside the list.
    SetCapture(hwnd);
}

void buttonUp(HWND hwnd, ListViewState& s, UINT msg, LPARAM lParam) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (GetCapture() == hwnd) ReleaseCapture();
    LVHITTESTINFO hit{at, 0, -1, 0};
    int row = static_cast<int>(hitTest(hwnd, s, &hit, true));
    if (!valid(s, row)) row = -1;
    // NM_CLICK or NM_RCLICK is sent for every release, with row -1 when it misses.
    sendActivate(hwnd, s, msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, row, hit.iSubItem, at, 0);
    if (msg == WM_LBUTTONUP && row >= 0 && row == s.pressedRow && (s.exStyle & LVS_EX_ONECLICKACTIVATE))
        sendActivate(hwnd, s, LVN_ITEMACTIVATE, row, hit.iSubItem, at, 0);
    // Editing waits out a double-click, which would activate the row instead.
    if (msg == WM_LBUTTONUP && s.editOnRelease && row >= 0 && row == s.pressedRow)
        SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
    else
        s.editOnRelease = false;
    s.pressedRow = -1;
}

void keyDown(HWND hwnd, ListViewState& s, WPARAM vk) {
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    nm.flags = 0;
    // The parent hears every key first, even when the list is empty.
    notify(hwnd, LVN_KEYDOWN, &nm.hdr);
    int n = count(s);
    if (n == 0) return;
    // With no focused row, at is -1: Down gives 0, and Up gives -2, which is clamped to 0.
    int at = valid(s, s.focused) ? s.focused : -1;
    int to;
    switch (vk) {
    case VK_UP: to = at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_PRIOR: to = at - perPage(hwnd, s) + 1; break;
    // Example: focus 3 with 10 per page moves to 12, the last row of the next page.
    case VK_NEXT: to = at + perPage(hwnd, s) - 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
        if (at >= 0 && (s.exStyle & LVS_EX_CHECKBOXES)) toggleCheck(hwnd, s, at);
        return;
    case VK_F2:
        if ((styleOf(hwnd) & LVS_EDITLABELS) && at >= 0) SendMessage(hwnd, LVM_EDITLABEL, at, 0);
        return;
    case VK_RETURN:
        notifySimple(hwnd, NM_RETURN);
        if (at >= 0) sendActivate(hwnd, s, LVN_ITEMACTIVATE, at, 0, POINT{}, 0);
        return;
    default: return;
    }
    to = std::clamp(to, 0, n - 1);
    // Shift extends from the mark; Ctrl is not consulted for keys.
    choose(hwnd, s, to, GetKeyState(VK_SHIFT) < 0, false);
}

void scrollMessage(HWND hwnd, ListViewState& s, UINT msg, WORD code) {
    bool vertical = msg == WM_VSCROLL;
    // Vertical scrolling counts rows (1 per line, perPage per page); horizontal counts pixels (16
    // per line, the client width per page).
    int page = vertical ? perPage(hwnd, s) : static_cast<int>(clientOf(hwnd).right);
    int line = vertical ? 1 : 16;
    int pos = vertical ? s.top : s.scrollX;
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    // A value far past any end; setTop and setScrollX clamp it to the last position.
    case SB_BOTTOM: pos = 1 << 30; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &si);
        pos = si.nTrackPos;
        break;
    }
    // SB_ENDSCROLL and other codes change nothing.
    default: return;
    }
    if (vertical)
        setTop(hwnd, s, pos);
    else
        setScrollX(hwnd, s, pos);
}

// ---- Label editing -----------------------------------------------------------------------------

// Where a row's label starts: after its check box and small image, in the first column.
RECT labelRect(HWND hwnd, const ListViewState& s, int row) {
    // Follows paintCell's layout (2 pixels, check box, image plus 2) and keeps at least 20 pixels
    // width. With no column showing sub-item 0, the whole row rectangle is returned.
    RECT bounds = rowRect(hwnd, s, row);
    for (int p = 0; p < static_cast<int>(s.order.size()); ++p) {
        const Column& c = s.columns[s.order[p]];
        if (c.subItem != 0) continue;
        int left = columnLeft(s, p) + 2;
        if (s.exStyle & LVS_EX_CHECKBOXES) left += kCheckBox;
        int cx = 0, cy = 0;
        if (s.images[LVSIL_SMALL] && ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy)) left += cx + 2;
        bounds.left = left;
        bounds.right = std::max<LONG>(left + 20, columnLeft(s, p) + c.width);
        break;
    }
    return bounds;
}

// Ends the edit: the parent hears LVN_ENDLABELEDIT with the new text, or with none when it was
// cancelled, and a TRUE answer makes the text the row's label.
void endLabelEdit(HWND hwnd, ListViewState& s, bool keep) {
    HWND edit = s.edit;
    int row = s.editRow;
    if (!edit) return;
    // Cleared before anything is sent, so a re-entrant call (from the focus change or the window
    // destruction below) returns at once.
    s.edit = nullptr;
    s.editRow = -1;
    std::string text = windowText(edit);
    // Focus goes back to the list only if the edit held it, so a click that moved focus elsewhere
    // keeps it there.
    bool hadFocus = GetFocus() == edit;
    if (valid(s, row)) {
        NMLVDISPINFO info{};
        info.item.mask = LVIF_TEXT | LVIF_PARAM;
        info.item.iItem = row;
        info.item.lParam = paramOf(s, row);
        // A cancelled edit reports null text and size 0.
        info.item.pszText = keep ? text.data() : nullptr;
        info.item.cchTextMax = keep ? static_cast<int>(text.size()) + 1 : 0;
        LRESULT accepted = notify(hwnd, LVN_ENDLABELEDIT, &info.hdr);
        // A callback label stays the parent's to keep.
        bool ownText = valid(s, row) && !s.ownerData && !s.rows[row].cells.empty() && !s.rows[row].cells[0].callback;
        if (keep && accepted && ownText) {
            LVITEM item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = text.data();
            // Going through setItem sends LVN_ITEMCHANGING and LVN_ITEMCHANGED for the new label.
            setItem(hwnd, s, &item);
        }
    }
    if (hadFocus) SetFocus(hwnd);
    // Destroyed last, after its text has been read.
    DestroyWindow(edit);
}

void cancelLabelEdit(HWND hwnd, ListViewState& s) {
    endLabelEdit(hwnd, s, false);
}

// The label's edit: Enter keeps the text, Escape drops it, and losing the focus keeps it.
LRESULT CALLBACK labelEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND list = GetParent(edit);
    // State is looked up on each message. Once the edit is detached from the list, editing is
    // false and messages go only to the edit's own procedure.
    auto* s = list ? stateOf<ListViewState>(list) : nullptr;
    bool editing = s && s->edit == edit;
    switch (msg) {
    case WM_GETDLGCODE:
        // Enter and Escape are the edit's even in a dialog.
        return CallWindowProc(editClassProc(), edit, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (editing && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            endLabelEdit(list, *s, wParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_KILLFOCUS:
        if (editing) {
            // The edit handles losing focus first; then the text is kept.
            LRESULT result = CallWindowProc(editClassProc(), edit, msg, wParam, lParam);
            endLabelEdit(list, *s, true);
            return result;
        }
        break;
    default: break;
    }
    return CallWindowProc(editClassProc(), edit, msg, wParam, lParam);
}

// Puts an edit over a row's label. The parent hears LVN_BEGINLABELEDIT with the edit already made
// (LVM_GETEDITCONTROL finds it) and may answer TRUE to refuse.
HWND beginLabelEdit(HWND hwnd, ListViewState& s, int row) {
    // Any edit already open is cancelled, not kept, before a new one starts.
    cancelLabelEdit(hwnd, s);
    KillTimer(hwnd, kEditTimer);
    s.editOnRelease = false;
    // The subclass forwards to the edit class's procedure, so without it no edit is made.
    if (!valid(s, row) || !editClassProc()) return nullptr;
    if (GetFocus() != hwnd) SetFocus(hwnd);
    ensureVisible(hwnd, s, row);
    RECT r = labelRect(hwnd, s, row);
    std::string text = cellText(hwnd, s, row, 0);
    // Created without WS_VISIBLE and shown only after the parent agrees.
    HWND edit = CreateWindowEx(0, "Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, hwnd,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtr(hwnd, GWLP_HINSTANCE)), nullptr);
    if (!edit) return nullptr;
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(s)), FALSE);
    SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labelEditProc));
    // Recorded before the notification, so LVM_GETEDITCONTROL returns this edit while the parent
    // is deciding.
    s.edit = edit;
    s.editRow = row;
    NMLVDISPINFO info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    info.item.iItem = row;
    info.item.pszText = text.data();
    info.item.cchTextMax = static_cast<int>(text.size()) + 1;
    info.item.lParam = paramOf(s, row);
    info.item.state = rowState(s, row);
    info.item.stateMask = ~0u;
    // A refusal, or an edit ended or replaced during the notification, discards this edit.
    if (notify(hwnd, LVN_BEGINLABELEDIT, &info.hdr) || s.edit != edit) {
        if (s.edit == edit) {
            s.edit = nullptr;
            s.editRow = -1;
        }
        if (IsWindow(edit)) DestroyWindow(edit);
        return nullptr;
    }
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    // The whole label is selected, so typing replaces it.
    SendMessage(edit, EM_SETSEL, 0, -1);
    return edit;
}

// ---- The header ------------------------------------------------------------------------------

void createHeader(HWND hwnd, ListViewState& s) {
    DWORD style = styleOf(hwnd);
    // HDS_BUTTONS is set unless LVS_NOSORTHEADER; LVS_NOCOLUMNHEADER makes the header hidden.
    // layoutHeader gives it its size and place.
    DWORD headerStyle = WS_CHILD | HDS_HORZ;
    if (!(style & LVS_NOSORTHEADER)) headerStyle |= HDS_BUTTONS;
    headerStyle |= (style & LVS_NOCOLUMNHEADER) ? HDS_HIDDEN : WS_VISIBLE;
    s.header = CreateWindowEx(0, WC_HEADER, "", headerStyle, 0, 0, 0, 0, hwnd, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtr(hwnd, GWLP_HINSTANCE)), nullptr);
    layoutHeader(hwnd, s);
}

// The header's notifications go on to the list's parent as they are (its hwndFrom names the
// header), whose answer to the questions among them stands; a click on a column becomes
// LVN_COLUMNCLICK, and new widths and orders reach the list's own columns.
LRESULT headerNotify(HWND hwnd, ListViewState& s, NMHEADER* nm) {
    UINT code = nm->hdr.code;
    // Without LVS_EX_HEADERDRAGDROP, a drag is refused before the parent hears of it.
    if (code == HDN_BEGINDRAG && !(s.exStyle & LVS_EX_HEADERDRAGDROP)) return TRUE;
    // Forwarded unchanged with the header's id, and the parent's answer is kept for the codes that
    // ask a question.
    LRESULT answer = SendMessage(notifyTarget(hwnd), WM_NOTIFY, nm->hdr.idFrom, reinterpret_cast<LPARAM>(nm));
    int column = nm->iItem;
    bool known = column >= 0 && column < static_cast<int>(s.columns.size());
    switch (code) {
    case HDN_ITEMCLICK:
        // A column click is reported only when the header acts as buttons.
        if (known && !(styleOf(hwnd) & LVS_NOSORTHEADER)) {
            NMLISTVIEW click{};
            click.iItem = -1;
            click.iSubItem = column;
            notify(hwnd, LVN_COLUMNCLICK, &click.hdr);
        }
        return 0;
    case HDN_ITEMCHANGED:
        // Widths tracked in the header are copied into the column, so rows are drawn at the new
        // width.
        if (known && nm->pitem && (nm->pitem->mask & HDI_WIDTH) && s.columns[column].width != nm->pitem->cxy) {
            s.columns[column].width = std::max(0, nm->pitem->cxy);
            updateScrollBars(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        if (known && nm->pitem && (nm->pitem->mask & HDI_ORDER)) {
            std::vector<int> order(s.columns.size());
            // The new order is read back from the header itself and replaces order.
            SendMessage(s.header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
            s.order = order;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case HDN_ENDDRAG:
        // The header moves the column once this answer lets it; the rows follow the same move.
        if (!answer && known && nm->pitem) {
            // Example: order [0,1,2] with column 2 dropped at position 0 erases it to give [0,1],
            // then inserts it to give [2,0,1].
            s.order.erase(std::find(s.order.begin(), s.order.end(), column));
            int position = std::clamp(nm->pitem->iOrder, 0, static_cast<int>(s.order.size()));
            s.order.insert(s.order.begin() + position, column);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return answer;
    case HDN_DIVIDERDBLCLICK:
        // A double click on a divider autosizes the column to its cells.
        if (known) setColumnWidth(hwnd, s, column, LVSCW_AUTOSIZE);
        return 0;
    default: return answer;
    }
}

// ---- Messages --------------------------------------------------------------------------------

DWORD setExtendedStyle(HWND hwnd, ListViewState& s, DWORD mask, DWORD style) {
    DWORD old = s.exStyle;
    // A zero mask means every bit, so a wParam of 0 replaces the whole extended style.
    if (!mask) mask = ~0u;
    s.exStyle = (s.exStyle & ~mask) | (style & mask);
    if (s.header) {
        // Dragging columns about is the header's HDS_DRAGDROP.
        LONG headerStyle = GetWindowLong(s.header, GWL_STYLE);
        headerStyle = (s.exStyle & LVS_EX_HEADERDRAGDROP) ? (headerStyle | HDS_DRAGDROP) : (headerStyle & ~HDS_DRAGDROP);
        SetWindowLong(s.header, GWL_STYLE, headerStyle);
    }
    // Turning check boxes on gives every row the unchecked state image.
    if ((s.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
        for (int i = 0; i < count(s); ++i) {
            if (!(rowState(s, i) & LVIS_STATEIMAGEMASK)) storeState(s, i, rowState(s, i) | INDEXTOSTATEIMAGEMASK(1));
        }
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    // Returns the extended style as it was before this change.
    return old;
}

bool listViewMessage(HWND hwnd, ListViewState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Widened through INT_PTR, so a wParam of -1 reads as -1.
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    LRESULT r = 0;
    switch (msg) {
    case LVM_INSERTCOLUMN: r = insertColumn(hwnd, s, index, reinterpret_cast<LVCOLUMN*>(lParam)); break;
    case LVM_SETCOLUMN:
        if (lParam && index >= 0 && index < static_cast<int>(s.columns.size())) {
            applyColumn(s.columns[index], reinterpret_cast<LVCOLUMN*>(lParam));
            syncHeaderItem(s, index);
            updateScrollBars(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            r = TRUE;
        }
        break;
    case LVM_GETCOLUMN: r = getColumn(s, index, reinterpret_cast<LVCOLUMN*>(lParam)); break;
    case LVM_DELETECOLUMN:
        if (index >= 0 && index < static_cast<int>(s.columns.size())) {
            // The header item and the order entry go too, and higher column indexes in order shift
            // down by one.
            s.columns.erase(s.columns.begin() + index);
            if (s.header) SendMessage(s.header, HDM_DELETEITEM, index, 0);
            s.order.erase(std::find(s.order.begin(), s.order.end(), index));
            for (int& o : s.order) {
                if (o > index) --o;
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            r = TRUE;
        }
        break;
    case LVM_GETCOLUMNWIDTH:
        r = index >= 0 && index < static_cast<int>(s.columns.size()) ? s.columns[index].width : 0;
        break;
    // The low word is read as signed, so LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER keep their
    // negative values.
    case LVM_SETCOLUMNWIDTH: r = setColumnWidth(hwnd, s, index, static_cast<short>(LOWORD(lParam))); break;
    case LVM_SETCOLUMNORDERARRAY: {
        auto* order = reinterpret_cast<const int*>(lParam);
        // The count must equal the number of columns, and the array must be a permutation.
        // Example: [2,0,1] sorts to [0,1,2] and passes; [0,0,2] fails at i=1 and returns FALSE.
        if (!order || index != static_cast<int>(s.columns.size())) break;
        std::vector<int> wanted(order, order + index);
        std::vector<int> sorted = wanted;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < index; ++i) {
            if (sorted[i] != i) return *result = FALSE, true;
        }
        s.order = wanted;
        if (s.header) SendMessage(s.header, HDM_SETORDERARRAY, wanted.size(), reinterpret_cast<LPARAM>(wanted.data()));
        InvalidateRect(hwnd, nullptr, TRUE);
        r = TRUE;
        break;
    }
    case LVM_GETCOLUMNORDERARRAY: {
        auto* order = reinterpret_cast<int*>(lParam);
        // The caller's buffer count must be at least the number of columns.
        if (!order || index < static_cast<int>(s.order.size())) break;
        std::copy(s.order.begin(), s.order.end(), order);
        r = TRUE;
        break;
    }
    case LVM_INSERTITEM: r = insertItem(hwnd, s, reinterpret_cast<LVITEM*>(lParam)); break;
    case LVM_SETITEM: r = setItem(hwnd, s, reinterpret_cast<LVITEM*>(lParam)); break;
    case LVM_GETITEM: r = getItem(hwnd, s, reinterpret_cast<LVITEM*>(lParam)); break;
    // The row comes from wParam; only the sub-item and text are taken from the caller's item.
    case LVM_SETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item || !valid(s, index)) break;
        LVITEM text{};
        text.mask = LVIF_TEXT;
        text.iItem = index;
        text.iSubItem = item->iSubItem;
        text.pszText = item->pszText;
        r = setItem(hwnd, s, &text);
        break;
    }
    case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item || !valid(s, index)) break;
        std::string text = cellText(hwnd, s, index, item->iSubItem);
        r = static_cast<LRESULT>(copyTextOut(text, item->pszText, item->cchTextMax));
        break;
    }
    case LVM_DELETEITEM: r = deleteItem(hwnd, s, index); break;
    case LVM_DELETEALLITEMS: r = deleteAll(hwnd, s); break;
    case LVM_GETITEMCOUNT: r = count(s); break;
    case LVM_SETITEMCOUNT: r = setItemCount(hwnd, s, index, static_cast<DWORD>(lParam)); break;
    case LVM_FINDITEM: r = findItem(hwnd, s, index, reinterpret_cast<LVFINDINFO*>(lParam)); break;
    case LVM_GETNEXTITEM: r = nextItem(s, index, static_cast<UINT>(lParam)); break;
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item) break;
        // Index -1 applies the state to every row.
        if (index == -1) {
            setAllStates(hwnd, s, item->state, item->stateMask);
        } else if (valid(s, index)) {
            setRowState(hwnd, s, index, item->state, item->stateMask);
        } else {
            break;
        }
        r = TRUE;
        break;
    }
    // lParam names the state bits wanted.
    case LVM_GETITEMSTATE: r = valid(s, index) ? rowState(s, index) & static_cast<UINT>(lParam) : 0; break;
    case LVM_GETSELECTEDCOUNT: r = s.selected; break;
    case LVM_SORTITEMS: r = sortItems(hwnd, s, static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam)); break;
    case LVM_ENSUREVISIBLE:
        if (!valid(s, index)) break;
        ensureVisible(hwnd, s, index);
        r = TRUE;
        break;
    case LVM_GETTOPINDEX: r = s.top; break;
    case LVM_GETCOUNTPERPAGE: r = perPage(hwnd, s); break;
    case LVM_SCROLL:
        // dx is in pixels. dy is in pixels and is turned into rows, truncating toward zero: 40
        // pixels with 17-pixel rows scrolls 2 rows.
        setScrollX(hwnd, s, s.scrollX + index);
        setTop(hwnd, s, s.top + static_cast<int>(lParam) / rowHeight(hwnd, s));
        r = TRUE;
        break;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !valid(s, index)) break;
        RECT bounds = rowRect(hwnd, s, index);
        // LVM_GETSUBITEMRECT with top > 0 narrows to the column showing that sub-item. LVIR_LABEL
        // narrows to the column drawn first. Any other request gets the whole row.
        if (msg == LVM_GETSUBITEMRECT && rect->top > 0) {
            for (int p = 0; p < static_cast<int>(s.order.size()); ++p) {
                if (s.columns[s.order[p]].subItem != rect->top) continue;
                bounds.left = columnLeft(s, p);
                bounds.right = bounds.left + s.columns[s.order[p]].width;
            }
        } else if (rect->left == LVIR_LABEL && !s.order.empty()) {
            bounds.right = bounds.left + s.columns[s.order[0]].width;
        }
        *rect = bounds;
        r = TRUE;
        break;
    }
    case LVM_HITTEST: r = hitTest(hwnd, s, reinterpret_cast<LVHITTESTINFO*>(lParam), false); break;
    case LVM_SUBITEMHITTEST: r = hitTest(hwnd, s, reinterpret_cast<LVHITTESTINFO*>(lParam), true); break;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: InvalidateRect(hwnd, nullptr, TRUE); r = TRUE; break;
    case LVM_SETIMAGELIST: {
        // The index must be an LVSIL_ value; the previous list is returned.
        if (index < 0 || index > LVSIL_STATE) break;
        r = reinterpret_cast<LRESULT>(s.images[index]);
        s.images[index] = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    }
    case LVM_GETIMAGELIST:
        r = index >= 0 && index <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s.images[index]) : 0;
        break;
    case LVM_SETBKCOLOR: s.back = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); r = TRUE; break;
    case LVM_GETBKCOLOR: r = static_cast<LRESULT>(resolve(s.back, COLOR_WINDOW)); break;
    case LVM_SETTEXTCOLOR: s.text = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); r = TRUE; break;
    case LVM_GETTEXTCOLOR: r = static_cast<LRESULT>(resolve(s.text, COLOR_WINDOWTEXT)); break;
    case LVM_SETTEXTBKCOLOR: s.textBack = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); r = TRUE; break;
    // Returned as stored, so CLR_DEFAULT can come back, unlike the other colour getters.
    case LVM_GETTEXTBKCOLOR: r = static_cast<LRESULT>(s.textBack); break;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        r = setExtendedStyle(hwnd, s, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        break;
    case LVM_GETEXTENDEDLISTVIEWSTYLE: r = s.exStyle; break;
    case LVM_GETHEADER: r = reinterpret_cast<LRESULT>(s.header); break;
    case LVM_EDITLABEL:
        // A negative index only cancels any open edit.
        if (index < 0) {
            cancelLabelEdit(hwnd, s);
            break;
        }
        r = reinterpret_cast<LRESULT>(beginLabelEdit(hwnd, s, index));
        break;
    case LVM_GETEDITCONTROL: r = reinterpret_cast<LRESULT>(s.edit); break;
    case LVM_CANCELEDITLABEL: cancelLabelEdit(hwnd, s); break;
    default: return false;
    }
    *result = r;
    return true;
}

LRESULT CALLBACK listViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without state for this window, the message gets default handling.
    ListViewState* s = trackState<ListViewState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) {
        // The header takes the same font and is laid out again, since its height may change.
        if (msg == WM_SETFONT && s->header) {
            SendMessage(s->header, WM_SETFONT, wParam, lParam);
            layoutHeader(hwnd, *s);
        }
        return result;
    }
    if (listViewMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    switch (msg) {
    // Arrows and characters are kept from the dialog manager, so keyDown receives them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        s->hasFocus = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        notifySimple(hwnd, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->hasFocus = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        notifySimple(hwnd, NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: buttonDown(hwnd, *s, msg, wParam, lParam); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: buttonUp(hwnd, *s, msg, lParam); return 0;
    case WM_KEYDOWN: keyDown(hwnd, *s, wParam); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        // An open edit keeps its text when scrolling begins.
        endLabelEdit(hwnd, *s, true); // the label moves away from its edit
        scrollMessage(hwnd, *s, msg, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        endLabelEdit(hwnd, *s, true);
        // Three rows per notch: a delta of 120 moves up 3 rows, and -240 moves down 6.
        setTop(hwnd, *s, s->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA); return 0;
    case WM_CREATE:
        // Read once at creation; later style changes do not switch between owner-data and ordinary
        // rows.
        s->ownerData = styleOf(hwnd) & LVS_OWNERDATA;
        createHeader(hwnd, *s);
        return 0;
    case WM_TIMER:
        // Other timers go to default handling.
        if (wParam != kEditTimer) return DefWindowProc(hwnd, msg, wParam, lParam);
        KillTimer(hwnd, kEditTimer);
        // The edit starts only if it is still pending, the list still has focus and the focused
        // row still exists.
        if (s->editOnRelease && s->hasFocus && valid(*s, s->focused)) beginLabelEdit(hwnd, *s, s->focused);
        s->editOnRelease = false;
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Only the header's notifications are handled; others get default handling.
        if (header && s->header && header->hwndFrom == s->header)
            return headerNotify(hwnd, *s, reinterpret_cast<NMHEADER*>(lParam));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE) && s->header) {
            DWORD style = styleOf(hwnd);
            // The header's hidden and button bits are rebuilt from the list's new style.
            LONG headerStyle = GetWindowLong(s->header, GWL_STYLE) & ~(HDS_HIDDEN | HDS_BUTTONS);
            if (style & LVS_NOCOLUMNHEADER) headerStyle |= HDS_HIDDEN;
            if (!(style & LVS_NOSORTHEADER)) headerStyle |= HDS_BUTTONS;
            SetWindowLong(s->header, GWL_STYLE, headerStyle);
            layoutHeader(hwnd, *s);
        }
        return 0;
    case WM_SIZE:
        layoutHeader(hwnd, *s);
        // Resizing changes perPage, so top is clamped again and the scroll bars refreshed.
        setTop(hwnd, *s, s->top);
        return 0;
    // Returning 1 stops background erasing; paint fills the whole client itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *s); return 0;
    case WM_DESTROY: {
        KillTimer(hwnd, kEditTimer);
        cancelLabelEdit(hwnd, *s);
        // deleteAll sends LVN_DELETEALLITEMS and, unless the parent declines, LVN_DELETEITEM per
        // row, so the parent can release item data.
        if (count(*s) > 0) deleteAll(hwnd, *s);
        // Image lists are destroyed here unless LVS_SHAREIMAGELISTS is set.
        if (!(styleOf(hwnd) & LVS_SHAREIMAGELISTS)) {
            for (HIMAGELIST& list : s->images) {
                if (list) ImageList_Destroy(list);
                list = nullptr;
            }
        }
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Registers the class during static initialisation. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to
// arrive.
const bool kRegistered = registerControlClass(WC_LISTVIEW, listViewProc, CS_DBLCLKS);

} // namespace
} // namespace platform::ui::controls
