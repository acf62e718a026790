// SysListView32 in report view: columns under a header, rows of item and sub-item texts with
// images, item data and states (selection, focus, check boxes as state images, overlays), and
// the notifications Windows sends through WM_NOTIFY. Text and images may come from the parent on
// demand (LPSTR_TEXTCALLBACK, I_IMAGECALLBACK with LVN_GETDISPINFO), asked only for what is drawn
// or read. Rows live in one vector: filling appends, LVM_SORTITEMS is one stable sort, and a
// sorted list finds each new row's place by binary search, so ten thousand rows stay quick.
#include "ui/controls/control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace platform::ui::controls {
namespace {

constexpr int kCheckBox = 16; // room for the state image (check box) before the label
constexpr int kLabelPad = 4;

struct Cell {
    std::string text;
    bool callback = false;
};

struct Row {
    std::vector<Cell> cells; // by sub-item number
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;
    int indent = 0;
};

struct Column {
    std::string text;
    int width = 60;
    int fmt = LVCFMT_LEFT;
    int subItem = 0;
    int image = -1;
};

struct ListViewState : ControlState {
    std::vector<Column> columns;
    std::vector<int> order; // display order of the columns
    std::vector<Row> rows;
    DWORD exStyle = 0;
    COLORREF back = CLR_DEFAULT;
    COLORREF text = CLR_DEFAULT;
    COLORREF textBack = CLR_DEFAULT;
    HIMAGELIST images[3] = {};
    int top = 0;
    int scrollX = 0;
    int focused = -1;  // the row with LVIS_FOCUSED
    int selected = 0;  // how many rows have LVIS_SELECTED
    int mark = -1;     // the anchor of shift selections
    bool hasFocus = false;
    int pressedRow = -1;
    int pressedColumn = -1; // header press: the column, by position
    int resizing = -1;      // header divider drag: the column, by index
    int resizeStart = 0;
};

DWORD styleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

int count(const ListViewState& s) {
    return static_cast<int>(s.rows.size());
}

bool valid(const ListViewState& s, int row) {
    return row >= 0 && row < count(s);
}

int fontHeight(HWND hwnd, const ListViewState& s) {
    return lineHeight(hwnd, fontOf(s));
}

int headerHeight(HWND hwnd, const ListViewState& s) {
    if (styleOf(hwnd) & LVS_NOCOLUMNHEADER) return 0;
    return fontHeight(hwnd, s) + 7;
}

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

int perPage(HWND hwnd, const ListViewState& s) {
    int room = clientOf(hwnd).bottom - headerHeight(hwnd, s);
    return std::max(1, room / rowHeight(hwnd, s));
}

int totalWidth(const ListViewState& s) {
    int total = 0;
    for (const Column& c : s.columns) total += c.width;
    return total;
}

// The left edge of the column at display position `position`.
int columnLeft(const ListViewState& s, int position) {
    int x = -s.scrollX;
    for (int p = 0; p < position; ++p) x += s.columns[s.order[p]].width;
    return x;
}

LRESULT notify(HWND hwnd, UINT code, NMHDR* header) {
    return notifyParent(hwnd, code, header);
}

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
    top = std::clamp(top, 0, std::max(0, count(s) - perPage(hwnd, s)));
    if (top != s.top) {
        s.top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    updateScrollBars(hwnd, s);
}

void setScrollX(HWND hwnd, ListViewState& s, int x) {
    x = std::clamp(x, 0, std::max<int>(0, totalWidth(s) - clientOf(hwnd).right));
    if (x != s.scrollX) {
        s.scrollX = x;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    updateScrollBars(hwnd, s);
}

void ensureVisible(HWND hwnd, ListViewState& s, int row) {
    if (!valid(s, row)) return;
    if (row < s.top)
        setTop(hwnd, s, row);
    else if (row >= s.top + perPage(hwnd, s))
        setTop(hwnd, s, row - perPage(hwnd, s) + 1);
}

void invalidateRow(HWND hwnd, const ListViewState& s, int row) {
    int y = headerHeight(hwnd, s) + (row - s.top) * rowHeight(hwnd, s);
    RECT r{0, y, clientOf(hwnd).right, y + rowHeight(hwnd, s)};
    InvalidateRect(hwnd, &r, TRUE);
}

// ---- Text and images, asked of the parent where the program said so -------------------------

std::string cellText(HWND hwnd, const ListViewState& s, int row, int subItem) {
    const Row& r = s.rows[row];
    if (subItem < static_cast<int>(r.cells.size()) && !r.cells[subItem].callback) return r.cells[subItem].text;
    if (subItem >= static_cast<int>(r.cells.size())) return {};
    NMLVDISPINFO info{};
    char buffer[260] = {};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = subItem;
    info.item.pszText = buffer;
    info.item.cchTextMax = sizeof buffer;
    info.item.lParam = r.param;
    notify(hwnd, LVN_GETDISPINFO, &info.hdr);
    if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACK) return {};
    return std::string(info.item.pszText, strnlen(info.item.pszText, 259));
}

int rowImage(HWND hwnd, const ListViewState& s, int row) {
    const Row& r = s.rows[row];
    if (r.image != I_IMAGECALLBACK) return r.image;
    NMLVDISPINFO info{};
    info.item.mask = LVIF_IMAGE;
    info.item.iItem = row;
    info.item.lParam = r.param;
    info.item.iImage = -1;
    notify(hwnd, LVN_GETDISPINFO, &info.hdr);
    return info.item.iImage;
}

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
    Row& r = s.rows[row];
    UINT now = (r.state & ~mask) | (state & mask);
    if (now == r.state) return false;
    NMLISTVIEW nm{};
    nm.iItem = row;
    nm.uNewState = now;
    nm.uOldState = r.state;
    nm.uChanged = LVIF_STATE;
    nm.ptAction = POINT{};
    nm.lParam = r.param;
    if (notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
    UINT old = r.state;
    r.state = now;
    if ((old ^ now) & LVIS_SELECTED) s.selected += (now & LVIS_SELECTED) ? 1 : -1;
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) s.focused = row;
    if (!(now & LVIS_FOCUSED) && s.focused == row) s.focused = -1;
    invalidateRow(hwnd, s, row);
    nm.uNewState = now;
    nm.uOldState = old;
    notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    return true;
}

void clearSelection(HWND hwnd, ListViewState& s, int except) {
    if (s.selected == 0) return;
    for (int i = 0; i < count(s) && s.selected > 0; ++i) {
        if (i != except && (s.rows[i].state & LVIS_SELECTED)) changeState(hwnd, s, i, 0, LVIS_SELECTED);
    }
}

// LVM_SETITEMSTATE for one row: one focus, and one selection in LVS_SINGLESEL lists.
void setRowState(HWND hwnd, ListViewState& s, int row, UINT state, UINT mask) {
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED) && valid(s, s.focused) && s.focused != row)
        changeState(hwnd, s, s.focused, 0, LVIS_FOCUSED);
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (styleOf(hwnd) & LVS_SINGLESEL))
        clearSelection(hwnd, s, row);
    changeState(hwnd, s, row, state, mask);
}

// LVM_SETITEMSTATE with -1: every row at once, told to the parent as one change of item -1.
void setAllStates(HWND hwnd, ListViewState& s, UINT state, UINT mask) {
    if ((styleOf(hwnd) & LVS_SINGLESEL) && (state & mask & LVIS_SELECTED)) mask &= ~LVIS_SELECTED;
    mask &= ~LVIS_FOCUSED; // one row at most has the focus
    if (!mask) return;
    NMLISTVIEW nm{};
    nm.iItem = -1;
    nm.uNewState = state & mask;
    nm.uOldState = 0;
    nm.uChanged = LVIF_STATE;
    if (notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return;
    s.selected = 0;
    for (Row& r : s.rows) {
        r.state = (r.state & ~mask) | (state & mask);
        if (r.state & LVIS_SELECTED) ++s.selected;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
}

int checkState(const Row& r) {
    return static_cast<int>((r.state & LVIS_STATEIMAGEMASK) >> 12);
}

void toggleCheck(HWND hwnd, ListViewState& s, int row) {
    int next = checkState(s.rows[row]) == 2 ? 1 : 2;
    changeState(hwnd, s, row, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

// ---- Items ----------------------------------------------------------------------------------

int compareRows(HWND hwnd, const ListViewState& s, const std::string& text, int row) {
    return strcasecmp(text.c_str(), cellText(hwnd, s, row, 0).c_str());
}

LRESULT insertItem(HWND hwnd, ListViewState& s, const LVITEM* item) {
    if (!item || item->iSubItem != 0) return -1;
    Row row;
    if (item->mask & LVIF_TEXT) setCell(row, 0, item->pszText);
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    if (item->mask & LVIF_PARAM) row.param = item->lParam;
    if (item->mask & LVIF_INDENT) row.indent = item->iIndent;
    if (row.cells.empty()) row.cells.resize(1);
    if (s.exStyle & LVS_EX_CHECKBOXES) row.state = INDEXTOSTATEIMAGEMASK(1);
    UINT wanted = (item->mask & LVIF_STATE) ? item->state & item->stateMask : 0;
    row.state |= wanted & ~(LVIS_SELECTED | LVIS_FOCUSED);
    int at = std::clamp(item->iItem, 0, count(s));
    DWORD style = styleOf(hwnd);
    if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !row.cells[0].callback) {
        bool descending = style & LVS_SORTDESCENDING;
        int lo = 0, hi = count(s);
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            int order = compareRows(hwnd, s, row.cells[0].text, mid);
            if (descending ? order > 0 : order < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        at = lo;
    }
    s.rows.insert(s.rows.begin() + at, std::move(row));
    if (s.focused >= at) ++s.focused;
    if (s.mark >= at) ++s.mark;
    NMLISTVIEW nm{};
    nm.iItem = at;
    notify(hwnd, LVN_INSERTITEM, &nm.hdr);
    if (wanted & (LVIS_SELECTED | LVIS_FOCUSED)) setRowState(hwnd, s, at, wanted, LVIS_SELECTED | LVIS_FOCUSED);
    if (at < s.top + perPage(hwnd, s) + 1) InvalidateRect(hwnd, nullptr, TRUE);
    updateScrollBars(hwnd, s);
    return at;
}

BOOL setItem(HWND hwnd, ListViewState& s, const LVITEM* item) {
    if (!item || !valid(s, item->iItem) || item->iSubItem < 0) return FALSE;
    Row& row = s.rows[item->iItem];
    if (item->mask & LVIF_TEXT) setCell(row, item->iSubItem, item->pszText);
    if (item->iSubItem == 0) {
        if (item->mask & LVIF_IMAGE) row.image = item->iImage;
        if (item->mask & LVIF_PARAM) row.param = item->lParam;
        if (item->mask & LVIF_INDENT) row.indent = item->iIndent;
        if (item->mask & LVIF_STATE) setRowState(hwnd, s, item->iItem, item->state, item->stateMask);
    }
    invalidateRow(hwnd, s, item->iItem);
    return TRUE;
}

void copyOut(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

BOOL getItem(HWND hwnd, const ListViewState& s, LVITEM* item) {
    if (!item || !valid(s, item->iItem)) return FALSE;
    const Row& row = s.rows[item->iItem];
    if (item->mask & LVIF_TEXT) copyOut(cellText(hwnd, s, item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_IMAGE) item->iImage = rowImage(hwnd, s, item->iItem);
    if (item->mask & LVIF_PARAM) item->lParam = row.param;
    if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
    if (item->mask & LVIF_INDENT) item->iIndent = row.indent;
    return TRUE;
}

BOOL deleteItem(HWND hwnd, ListViewState& s, int index) {
    if (!valid(s, index)) return FALSE;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = s.rows[index].param;
    notify(hwnd, LVN_DELETEITEM, &nm.hdr);
    if (s.rows[index].state & LVIS_SELECTED) --s.selected;
    s.rows.erase(s.rows.begin() + index);
    if (s.focused == index) s.focused = -1;
    if (s.focused > index) --s.focused;
    if (s.mark >= count(s)) s.mark = count(s) - 1;
    setTop(hwnd, s, s.top);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL deleteAll(HWND hwnd, ListViewState& s) {
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A parent answering TRUE does not want LVN_DELETEITEM for every row.
    bool quiet = notify(hwnd, LVN_DELETEALLITEMS, &nm.hdr) != 0;
    if (!quiet) {
        for (int i = 0; i < count(s); ++i) {
            NMLISTVIEW one{};
            one.iItem = i;
            one.lParam = s.rows[i].param;
            notify(hwnd, LVN_DELETEITEM, &one.hdr);
        }
    }
    s.rows.clear();
    s.focused = s.mark = -1;
    s.selected = 0;
    s.top = 0;
    updateScrollBars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT findItem(HWND hwnd, const ListViewState& s, int start, const LVFINDINFO* find) {
    if (!find) return -1;
    int n = count(s);
    int first = start < 0 ? 0 : start + 1;
    int span = (find->flags & LVFI_WRAP) ? n : n - first;
    for (int k = 0; k < span; ++k) {
        int i = (first + k) % std::max(n, 1);
        if (find->flags & LVFI_PARAM) {
            if (s.rows[i].param == find->lParam) return i;
            continue;
        }
        if (find->flags & (LVFI_STRING | LVFI_PARTIAL)) {
            if (!find->psz) return -1;
            std::string text = cellText(hwnd, s, i, 0);
            bool hit = (find->flags & LVFI_PARTIAL) ? strncasecmp(text.c_str(), find->psz, strlen(find->psz)) == 0
                                                    : strcasecmp(text.c_str(), find->psz) == 0;
            if (hit) return i;
        }
    }
    return -1;
}

LRESULT nextItem(const ListViewState& s, int start, UINT flags) {
    int n = count(s);
    if (flags & LVNI_ABOVE) return start > 0 && start <= n ? start - 1 : -1;
    if (flags & LVNI_BELOW) return start + 1 < n ? start + 1 : -1;
    UINT wanted = 0;
    if (flags & LVNI_SELECTED) wanted |= LVIS_SELECTED;
    if (flags & LVNI_FOCUSED) wanted |= LVIS_FOCUSED;
    if (flags & LVNI_CUT) wanted |= LVIS_CUT;
    if (flags & LVNI_DROPHILITED) wanted |= LVIS_DROPHILITED;
    if (wanted == LVIS_FOCUSED) return s.focused > start ? s.focused : -1;
    if ((wanted & LVIS_SELECTED) && s.selected == 0) return -1;
    for (int i = std::max(start + 1, 0); i < n; ++i) {
        if ((s.rows[i].state & wanted) == wanted) return i;
    }
    return -1;
}

BOOL sortItems(HWND hwnd, ListViewState& s, LPARAM data, PFNLVCOMPARE compare) {
    if (!compare) return FALSE;
    std::stable_sort(s.rows.begin(), s.rows.end(), [&](const Row& a, const Row& b) {
        return compare(a.param, b.param, data) < 0;
    });
    s.focused = -1;
    for (int i = 0; i < count(s); ++i) {
        if (s.rows[i].state & LVIS_FOCUSED) s.focused = i;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// ---- Columns --------------------------------------------------------------------------------

void applyColumn(Column& c, const LVCOLUMN* info) {
    if (info->mask & LVCF_TEXT) c.text = info->pszText && info->pszText != LPSTR_TEXTCALLBACK ? info->pszText : "";
    if (info->mask & LVCF_WIDTH) c.width = std::max(0, info->cx);
    if (info->mask & LVCF_FMT) c.fmt = info->fmt;
    if (info->mask & LVCF_SUBITEM) c.subItem = info->iSubItem;
    if (info->mask & LVCF_IMAGE) c.image = info->iImage;
}

LRESULT insertColumn(HWND hwnd, ListViewState& s, int index, const LVCOLUMN* info) {
    if (!info || index < 0) return -1;
    index = std::min(index, static_cast<int>(s.columns.size()));
    Column c;
    c.subItem = index;
    applyColumn(c, info);
    s.columns.insert(s.columns.begin() + index, c);
    for (int& o : s.order) {
        if (o >= index) ++o;
    }
    int position = (info->mask & LVCF_ORDER) ? std::clamp(info->iOrder, 0, static_cast<int>(s.order.size()))
                                             : static_cast<int>(s.order.size());
    s.order.insert(s.order.begin() + position, index);
    updateScrollBars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

BOOL getColumn(const ListViewState& s, int index, LVCOLUMN* info) {
    if (!info || index < 0 || index >= static_cast<int>(s.columns.size())) return FALSE;
    const Column& c = s.columns[index];
    if (info->mask & LVCF_TEXT) copyOut(c.text, info->pszText, info->cchTextMax);
    if (info->mask & LVCF_WIDTH) info->cx = c.width;
    if (info->mask & LVCF_FMT) info->fmt = c.fmt;
    if (info->mask & LVCF_SUBITEM) info->iSubItem = c.subItem;
    if (info->mask & LVCF_IMAGE) info->iImage = c.image;
    if (info->mask & LVCF_ORDER) {
        info->iOrder = static_cast<int>(std::find(s.order.begin(), s.order.end(), index) - s.order.begin());
    }
    return TRUE;
}

int textWidth(HWND hwnd, const ListViewState& s, const std::string& text) {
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
        int widest = width == LVSCW_AUTOSIZE_USEHEADER ? textWidth(hwnd, s, c.text) + 12 : 0;
        for (int i = 0; i < count(s); ++i)
            widest = std::max(widest, textWidth(hwnd, s, cellText(hwnd, s, i, c.subItem)) + 2 * kLabelPad);
        if (c.subItem == 0 && (s.exStyle & LVS_EX_CHECKBOXES)) widest += kCheckBox;
        if (c.subItem == 0 && s.images[LVSIL_SMALL]) widest += 18;
        width = widest;
    }
    c.width = std::max(0, width);
    updateScrollBars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// ---- Geometry and hit testing ----------------------------------------------------------------

RECT rowRect(HWND hwnd, const ListViewState& s, int row) {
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
    if (y < 0 || info->pt.x < 0 || info->pt.x >= clientOf(hwnd).right) return -1;
    int row = s.top + y / rowHeight(hwnd, s);
    int position = columnAt(s, info->pt.x);
    if (!valid(s, row) || position < 0) return -1;
    int column = s.order[position];
    info->iItem = row;
    info->iSubItem = subItems ? s.columns[column].subItem : 0;
    int x = info->pt.x - columnLeft(s, position);
    bool onCheck = s.columns[column].subItem == 0 && (s.exStyle & LVS_EX_CHECKBOXES) && x < kCheckBox;
    info->flags = onCheck ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
    return row;
}

// ---- Painting --------------------------------------------------------------------------------

COLORREF resolve(COLORREF c, int sysColor) {
    return c == CLR_DEFAULT ? GetSysColor(sysColor) : c;
}

void paintHeader(HWND hwnd, ListViewState& s, HDC dc) {
    int height = headerHeight(hwnd, s);
    if (!height) return;
    RECT client = clientOf(hwnd);
    RECT band{0, 0, client.right, height};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int p = 0; p < static_cast<int>(s.order.size()); ++p) {
        const Column& c = s.columns[s.order[p]];
        int left = columnLeft(s, p);
        RECT r{left, 0, left + c.width, height};
        drawButtonFace(dc, r, p == s.pressedColumn, false);
        RECT text{r.left + 6, r.top, r.right - 6, r.bottom};
        if (p == s.pressedColumn) OffsetRect(&text, 1, 1);
        UINT align = (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                     : (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
        DrawText(dc, c.text.c_str(), static_cast<int>(c.text.size()), &text,
                 align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    int end = columnLeft(s, static_cast<int>(s.order.size()));
    if (end < client.right) {
        RECT rest{end, 0, client.right, height};
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
}

LRESULT customDraw(HWND hwnd, NMLVCUSTOMDRAW& cd, DWORD stage) {
    cd.nmcd.dwDrawStage = stage;
    return notify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
}

void paintCell(HWND hwnd, ListViewState& s, HDC dc, int row, int position, const RECT& cellRect,
               COLORREF textColor, COLORREF backColor, bool highlight) {
    const Column& c = s.columns[s.order[position]];
    const Row& r = s.rows[row];
    RECT cell = cellRect;
    bool firstColumn = c.subItem == 0;
    int x = cell.left + (firstColumn ? 2 : 0);
    if (firstColumn && (s.exStyle & LVS_EX_CHECKBOXES)) {
        int state = checkState(r);
        if (state) drawCheckGlyph(dc, x, (cell.top + cell.bottom - 13) / 2, state == 2 ? BST_CHECKED : 0, false, true);
        x += kCheckBox;
    }
    if (firstColumn && s.images[LVSIL_SMALL]) {
        int image = rowImage(hwnd, s, row);
        int cx = 16, cy = 16;
        ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
        if (image >= 0) {
            UINT style = ILD_TRANSPARENT | (r.state & LVIS_OVERLAYMASK);
            ImageList_Draw(s.images[LVSIL_SMALL], image, dc, x, (cell.top + cell.bottom - cy) / 2, style);
        }
        x += cx + 2;
    }
    RECT label{x, cell.top, cell.right, cell.bottom};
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
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
             align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void paintRow(HWND hwnd, ListViewState& s, HDC dc, int row, bool notifyItems, COLORREF back) {
    const Row& r = s.rows[row];
    RECT bounds = rowRect(hwnd, s, row);
    bool selected = r.state & LVIS_SELECTED;
    bool highlight = selected && (s.hasFocus || (styleOf(hwnd) & LVS_SHOWSELALWAYS));
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = bounds;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
    cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (row == s.focused && s.hasFocus ? CDIS_FOCUS : 0);
    cd.nmcd.lItemlParam = r.param;
    cd.clrText = resolve(s.text, COLOR_WINDOWTEXT);
    cd.clrTextBk = s.textBack == CLR_DEFAULT ? back : s.textBack;
    LRESULT answer = notifyItems ? customDraw(hwnd, cd, CDDS_ITEMPREPAINT) : CDRF_DODEFAULT;
    if (answer & CDRF_SKIPDEFAULT) return;
    // A custom row colour paints the whole row, as the row's own background.
    if (notifyItems && cd.clrTextBk != back && cd.clrTextBk != CLR_NONE && cd.clrTextBk != CLR_DEFAULT)
        fillSolid(dc, bounds, cd.clrTextBk);
    for (int p = 0; p < static_cast<int>(s.order.size()); ++p) {
        int left = columnLeft(s, p);
        RECT cell{left, bounds.top, left + s.columns[s.order[p]].width, bounds.bottom};
        COLORREF text = cd.clrText, cellBack = cd.clrTextBk;
        if (answer & CDRF_NOTIFYSUBITEMDRAW) {
            NMLVCUSTOMDRAW sub = cd;
            sub.iSubItem = s.columns[s.order[p]].subItem;
            sub.nmcd.rc = cell;
            LRESULT subAnswer = customDraw(hwnd, sub, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
            if (subAnswer & CDRF_SKIPDEFAULT) continue;
            text = sub.clrText;
            cellBack = sub.clrTextBk;
        }
        paintCell(hwnd, s, dc, row, p, cell, text, cellBack == back ? CLR_NONE : cellBack, highlight);
    }
    if (s.exStyle & LVS_EX_GRIDLINES) {
        RECT line{bounds.left, bounds.bottom - 1, bounds.right, bounds.bottom};
        fillSolid(dc, line, GetSysColor(COLOR_BTNFACE));
    }
    if (row == s.focused && s.hasFocus) {
        RECT focus = bounds;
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
    if (back != CLR_NONE) fillSolid(dc, client, back);
    HGDIOBJ oldFont = SelectObject(dc, fontOf(s));
    SetBkMode(dc, TRANSPARENT);
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    LRESULT answer = customDraw(hwnd, cd, CDDS_PREPAINT);
    if (!(answer & CDRF_SKIPDEFAULT)) {
        int last = std::min(count(s), s.top + perPage(hwnd, s) + 1);
        for (int row = s.top; row < last; ++row) paintRow(hwnd, s, dc, row, answer & CDRF_NOTIFYITEMDRAW, back);
        if (s.exStyle & LVS_EX_GRIDLINES) {
            for (int p = 1; p <= static_cast<int>(s.order.size()); ++p) {
                int x = columnLeft(s, p) - 1;
                RECT line{x, headerHeight(hwnd, s), x + 1, client.bottom};
                fillSolid(dc, line, GetSysColor(COLOR_BTNFACE));
            }
        }
    }
    paintHeader(hwnd, s, dc);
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
    nm.lParam = valid(s, row) ? s.rows[row].param : 0;
    nm.uKeyFlags = keys;
    notify(hwnd, code, &nm.hdr);
}

// A click or key chose `row`: selection and focus follow, the way the keys held ask.
void choose(HWND hwnd, ListViewState& s, int row, bool shift, bool control) {
    bool single = styleOf(hwnd) & LVS_SINGLESEL;
    if (!single && shift && valid(s, s.mark)) {
        int a = std::min(s.mark, row), b = std::max(s.mark, row);
        if (!control) {
            for (int i = 0; i < count(s) && s.selected > 0; ++i) {
                if ((i < a || i > b) && (s.rows[i].state & LVIS_SELECTED)) changeState(hwnd, s, i, 0, LVIS_SELECTED);
            }
        }
        for (int i = a; i <= b; ++i) changeState(hwnd, s, i, LVIS_SELECTED, LVIS_SELECTED);
        setRowState(hwnd, s, row, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (!single && control) {
        UINT now = s.rows[row].state & LVIS_SELECTED;
        setRowState(hwnd, s, row, LVIS_FOCUSED | (now ? 0 : LVIS_SELECTED), LVIS_FOCUSED | LVIS_SELECTED);
        s.mark = row;
    } else {
        clearSelection(hwnd, s, row);
        setRowState(hwnd, s, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        s.mark = row;
    }
    ensureVisible(hwnd, s, row);
}

void headerPress(HWND hwnd, ListViewState& s, int x) {
    // Near a column's right edge the press resizes it.
    for (int p = 0; p < static_cast<int>(s.order.size()); ++p) {
        int right = columnLeft(s, p + 1);
        if (std::abs(x - right) <= 3) {
            s.resizing = s.order[p];
            s.resizeStart = x - s.columns[s.order[p]].width;
            SetCapture(hwnd);
            return;
        }
    }
    s.pressedColumn = columnAt(s, x);
    if (s.pressedColumn >= 0) {
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

void headerRelease(HWND hwnd, ListViewState& s, int x) {
    if (s.resizing >= 0) {
        s.resizing = -1;
        return;
    }
    int pressed = s.pressedColumn;
    s.pressedColumn = -1;
    if (pressed < 0) return;
    InvalidateRect(hwnd, nullptr, FALSE);
    int released = columnAt(s, x);
    if (released >= 0 && released != pressed && (s.exStyle & LVS_EX_HEADERDRAGDROP)) {
        int column = s.order[pressed];
        s.order.erase(s.order.begin() + pressed);
        s.order.insert(s.order.begin() + released, column);
        return;
    }
    if (released != pressed || (styleOf(hwnd) & LVS_NOSORTHEADER)) return;
    NMLISTVIEW nm{};
    nm.iItem = -1;
    nm.iSubItem = s.columns[s.order[pressed]].subItem;
    notify(hwnd, LVN_COLUMNCLICK, &nm.hdr);
}

void buttonDown(HWND hwnd, ListViewState& s, UINT msg, WPARAM keys, LPARAM lParam) {
    SetFocus(hwnd);
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (at.y < headerHeight(hwnd, s)) {
        if (msg == WM_LBUTTONDOWN) headerPress(hwnd, s, at.x);
        return;
    }
    LVHITTESTINFO hit{at, 0, -1, 0};
    int row = static_cast<int>(hitTest(hwnd, s, &hit, true));
    if (msg == WM_LBUTTONDBLCLK) {
        sendActivate(hwnd, s, NM_DBLCLK, row, hit.iSubItem, at, 0);
        if (valid(s, row) && !(s.exStyle & LVS_EX_ONECLICKACTIVATE))
            sendActivate(hwnd, s, LVN_ITEMACTIVATE, row, hit.iSubItem, at, 0);
        return;
    }
    if (!valid(s, row)) {
        if (msg == WM_LBUTTONDOWN && !(keys & (MK_SHIFT | MK_CONTROL))) clearSelection(hwnd, s, -1);
        s.pressedRow = -1;
    } else if (hit.flags == LVHT_ONITEMSTATEICON && msg == WM_LBUTTONDOWN) {
        toggleCheck(hwnd, s, row);
        s.pressedRow = row;
    } else {
        bool keepForRight = msg == WM_RBUTTONDOWN && (s.rows[row].state & LVIS_SELECTED);
        if (!keepForRight) choose(hwnd, s, row, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0);
        s.pressedRow = row;
    }
    SetCapture(hwnd);
}

void buttonUp(HWND hwnd, ListViewState& s, UINT msg, LPARAM lParam) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (msg == WM_LBUTTONUP && (s.pressedColumn >= 0 || s.resizing >= 0)) {
        headerRelease(hwnd, s, at.x);
        if (GetCapture() == hwnd) ReleaseCapture();
        return;
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    LVHITTESTINFO hit{at, 0, -1, 0};
    int row = static_cast<int>(hitTest(hwnd, s, &hit, true));
    if (!valid(s, row)) row = -1;
    sendActivate(hwnd, s, msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, row, hit.iSubItem, at, 0);
    if (msg == WM_LBUTTONUP && row >= 0 && row == s.pressedRow && (s.exStyle & LVS_EX_ONECLICKACTIVATE))
        sendActivate(hwnd, s, LVN_ITEMACTIVATE, row, hit.iSubItem, at, 0);
    s.pressedRow = -1;
}

void mouseMove(HWND hwnd, ListViewState& s, LPARAM lParam) {
    if (s.resizing >= 0 && GetCapture() == hwnd) {
        setColumnWidth(hwnd, s, s.resizing, std::max(0, GET_X_LPARAM(lParam) - s.resizeStart));
    }
}

void keyDown(HWND hwnd, ListViewState& s, WPARAM vk) {
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    nm.flags = 0;
    notify(hwnd, LVN_KEYDOWN, &nm.hdr);
    int n = count(s);
    if (n == 0) return;
    int at = valid(s, s.focused) ? s.focused : -1;
    int to;
    switch (vk) {
    case VK_UP: to = at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_PRIOR: to = at - perPage(hwnd, s) + 1; break;
    case VK_NEXT: to = at + perPage(hwnd, s) - 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
        if (at >= 0 && (s.exStyle & LVS_EX_CHECKBOXES)) toggleCheck(hwnd, s, at);
        return;
    case VK_RETURN:
        notifySimple(hwnd, NM_RETURN);
        if (at >= 0) sendActivate(hwnd, s, LVN_ITEMACTIVATE, at, 0, POINT{}, 0);
        return;
    default: return;
    }
    to = std::clamp(to, 0, n - 1);
    choose(hwnd, s, to, GetKeyState(VK_SHIFT) < 0, false);
}

void scrollMessage(HWND hwnd, ListViewState& s, UINT msg, WORD code) {
    bool vertical = msg == WM_VSCROLL;
    int page = vertical ? perPage(hwnd, s) : static_cast<int>(clientOf(hwnd).right);
    int line = vertical ? 1 : 16;
    int pos = vertical ? s.top : s.scrollX;
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = 1 << 30; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &si);
        pos = si.nTrackPos;
        break;
    }
    default: return;
    }
    if (vertical)
        setTop(hwnd, s, pos);
    else
        setScrollX(hwnd, s, pos);
}

// ---- Messages --------------------------------------------------------------------------------

DWORD setExtendedStyle(HWND hwnd, ListViewState& s, DWORD mask, DWORD style) {
    DWORD old = s.exStyle;
    if (!mask) mask = ~0u;
    s.exStyle = (s.exStyle & ~mask) | (style & mask);
    // Turning check boxes on gives every row the unchecked state image.
    if ((s.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
        for (Row& r : s.rows) {
            if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
        }
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

bool listViewMessage(HWND hwnd, ListViewState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    LRESULT r = 0;
    switch (msg) {
    case LVM_INSERTCOLUMN: r = insertColumn(hwnd, s, index, reinterpret_cast<LVCOLUMN*>(lParam)); break;
    case LVM_SETCOLUMN:
        if (lParam && index >= 0 && index < static_cast<int>(s.columns.size())) {
            applyColumn(s.columns[index], reinterpret_cast<LVCOLUMN*>(lParam));
            updateScrollBars(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            r = TRUE;
        }
        break;
    case LVM_GETCOLUMN: r = getColumn(s, index, reinterpret_cast<LVCOLUMN*>(lParam)); break;
    case LVM_DELETECOLUMN:
        if (index >= 0 && index < static_cast<int>(s.columns.size())) {
            s.columns.erase(s.columns.begin() + index);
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
    case LVM_SETCOLUMNWIDTH: r = setColumnWidth(hwnd, s, index, static_cast<short>(LOWORD(lParam))); break;
    case LVM_SETCOLUMNORDERARRAY: {
        auto* order = reinterpret_cast<const int*>(lParam);
        if (!order || index != static_cast<int>(s.columns.size())) break;
        std::vector<int> wanted(order, order + index);
        std::vector<int> sorted = wanted;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < index; ++i) {
            if (sorted[i] != i) return *result = FALSE, true;
        }
        s.order = wanted;
        InvalidateRect(hwnd, nullptr, TRUE);
        r = TRUE;
        break;
    }
    case LVM_GETCOLUMNORDERARRAY: {
        auto* order = reinterpret_cast<int*>(lParam);
        if (!order || index < static_cast<int>(s.order.size())) break;
        std::copy(s.order.begin(), s.order.end(), order);
        r = TRUE;
        break;
    }
    case LVM_INSERTITEM: r = insertItem(hwnd, s, reinterpret_cast<LVITEM*>(lParam)); break;
    case LVM_SETITEM: r = setItem(hwnd, s, reinterpret_cast<LVITEM*>(lParam)); break;
    case LVM_GETITEM: r = getItem(hwnd, s, reinterpret_cast<LVITEM*>(lParam)); break;
    case LVM_SETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item || !valid(s, index)) break;
        setCell(s.rows[index], item->iSubItem, item->pszText);
        invalidateRow(hwnd, s, index);
        r = TRUE;
        break;
    }
    case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item || !valid(s, index)) break;
        std::string text = cellText(hwnd, s, index, item->iSubItem);
        copyOut(text, item->pszText, item->cchTextMax);
        r = item->pszText && item->cchTextMax > 0 ? static_cast<LRESULT>(strlen(item->pszText)) : 0;
        break;
    }
    case LVM_DELETEITEM: r = deleteItem(hwnd, s, index); break;
    case LVM_DELETEALLITEMS: r = deleteAll(hwnd, s); break;
    case LVM_GETITEMCOUNT: r = count(s); break;
    case LVM_SETITEMCOUNT:
        s.rows.reserve(static_cast<size_t>(std::max(0, index)));
        r = TRUE;
        break;
    case LVM_FINDITEM: r = findItem(hwnd, s, index, reinterpret_cast<LVFINDINFO*>(lParam)); break;
    case LVM_GETNEXTITEM: r = nextItem(s, index, static_cast<UINT>(lParam)); break;
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item) break;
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
    case LVM_GETITEMSTATE: r = valid(s, index) ? s.rows[index].state & static_cast<UINT>(lParam) : 0; break;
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
        setScrollX(hwnd, s, s.scrollX + index);
        setTop(hwnd, s, s.top + static_cast<int>(lParam) / rowHeight(hwnd, s));
        r = TRUE;
        break;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !valid(s, index)) break;
        RECT bounds = rowRect(hwnd, s, index);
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
    case LVM_GETTEXTBKCOLOR: r = static_cast<LRESULT>(s.textBack); break;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        r = setExtendedStyle(hwnd, s, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        break;
    case LVM_GETEXTENDEDLISTVIEWSTYLE: r = s.exStyle; break;
    default: return false;
    }
    *result = r;
    return true;
}

LRESULT CALLBACK listViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListViewState* s = trackState<ListViewState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    if (listViewMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    switch (msg) {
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
    case WM_MOUSEMOVE: mouseMove(hwnd, *s, lParam); return 0;
    case WM_CAPTURECHANGED:
        if (s->pressedColumn >= 0) InvalidateRect(hwnd, nullptr, FALSE);
        s->pressedColumn = -1;
        s->resizing = -1;
        return 0;
    case WM_KEYDOWN: keyDown(hwnd, *s, wParam); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: scrollMessage(hwnd, *s, msg, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: setTop(hwnd, *s, s->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA); return 0;
    case WM_SIZE: setTop(hwnd, *s, s->top); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *s); return 0;
    case WM_DESTROY: {
        if (!s->rows.empty()) deleteAll(hwnd, *s);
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

const bool kRegistered = registerControlClass(WC_LISTVIEW, listViewProc, CS_DBLCLKS);

} // namespace
} // namespace platform::ui::controls
