// SysHeader32: the row of column titles above a report list. Items have a text, a width, a format
// and item data, and are shown in an order of their own. A press and release on an item tells the
// parent HDN_ITEMCLICK (HDS_BUTTONS); a press on a divider resizes the item to its left
// (HDN_BEGINTRACK, HDN_TRACK, HDN_ENDTRACK, then the width change); with HDS_DRAGDROP an item
// dragged onto another moves there (HDN_BEGINDRAG, HDN_ENDDRAG). Every change of an item is
// announced by HDN_ITEMCHANGING, which the parent may refuse, and HDN_ITEMCHANGED.
#include "base/text_out.h"
#include "ui/controls/control.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::ui::controls {
namespace {

// Distance in pixels on either side of a divider within which hitTest reports a divider, so a
// press there starts resizing the item instead of a click.
constexpr int kDivider = 3;   // how near a divider a press resizes
// Horizontal distance in pixels from pressX that the mouse must pass before move asks
// HDN_BEGINDRAG; smaller motions stay a click.
constexpr int kDragStart = 4; // how far the mouse moves before a press becomes a drag
// Inset in pixels on both sides of an item's text; any sort arrow is then cut from the right end
// of what remains.
constexpr int kTextPad = 6;

// One header item, stored at its HDM_ index in HeaderState::items; where it is drawn comes from
// HeaderState::order, not from this index.
struct Item {
    std::string text;
    int width = 50;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    int image = 0;
    HBITMAP bitmap = nullptr;
};

struct HeaderState : ControlState {
    // Indexed by the item index that messages carry; insertItem and deleteItem keep these indexes
    // in step with the order array.
    std::vector<Item> items;
    // order[p] is the item shown at display position p; insertItem, deleteItem, moveToPosition and
    // setOrder each keep it a permutation of 0..count-1.
    std::vector<int> order; // item indexes, left to right
    int pressed = -1;       // the item pressed, by index
    bool pushed = false;    // the pressed item is drawn pushed (the mouse is still on it)
    // Set once the parent has accepted HDN_BEGINDRAG; release then moves the item instead of
    // reporting a click.
    bool dragging = false;
    // The x of the press, against which move measures kDragStart.
    int pressX = 0;
    int tracking = -1; // the item whose right divider is dragged
    int trackFrom = 0; // the x where that item starts
};

int count(const HeaderState& s) {
    return static_cast<int>(s.items.size());
}

bool valid(const HeaderState& s, int index) {
    return index >= 0 && index < count(s);
}

// The height layout asks for: the font's line height plus 7 pixels.
int heightOf(HWND hwnd, const HeaderState& s) {
    return lineHeight(hwnd, fontOf(s)) + 7;
}

// Searches order for the index; an index not in order yields order.size().
int positionOf(const HeaderState& s, int index) {
    return static_cast<int>(std::find(s.order.begin(), s.order.end(), index) - s.order.begin());
}

// Sums the widths of the items shown before `position`, so position 0 gives 0 and position count
// gives the total width; widths 80, 0, 60 in that order give 0, 80, 80, 140.
int leftOf(const HeaderState& s, int position) {
    int x = 0;
    for (int p = 0; p < position && p < count(s); ++p) x += s.items[s.order[p]].width;
    return x;
}

// The rectangle spans the full client height; its left edge comes from the item's display
// position, not its index.
RECT itemRect(HWND hwnd, const HeaderState& s, int index) {
    RECT client;
    GetClientRect(hwnd, &client);
    int left = leftOf(s, positionOf(s, index));
    return RECT{left, 0, left + s.items[index].width, client.bottom};
}

// What lies under a client point: the item (by index) and the HHT_ flags.
int hitTest(HWND hwnd, const HeaderState& s, POINT at, UINT* flags) {
    // The outside tests come first and may combine, for example HHT_ABOVE with HHT_TOLEFT, and
    // then no item is reported.
    RECT client;
    GetClientRect(hwnd, &client);
    *flags = 0;
    if (at.y < 0) *flags |= HHT_ABOVE;
    if (at.y >= client.bottom) *flags |= HHT_BELOW;
    if (at.x < 0) *flags |= HHT_TOLEFT;
    if (at.x >= client.right) *flags |= HHT_TORIGHT;
    if (*flags) return -1;
    // A divider belongs to the item on its left; a zero-width item's divider opens it.
    for (int p = count(s) - 1; p >= 0; --p) {
        // Scanning from the rightmost position lets the later of two coinciding dividers win:
        // widths 80, 0, 60 put positions 0 and 1 both at x 80, so x 81 meets position 1 first and,
        // its width being 0, reports HHT_ONDIVOPEN.
        int right = leftOf(s, p + 1);
        if (std::abs(at.x - right) <= kDivider) {
            int index = s.order[p];
            *flags = s.items[index].width == 0 ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
            return index;
        }
    }
    // The divider tests run before this body test, so the kDivider pixels on each side of a
    // divider never count as HHT_ONHEADER.
    for (int p = 0; p < count(s); ++p) {
        int left = leftOf(s, p);
        if (at.x >= left && at.x < left + s.items[s.order[p]].width) {
            *flags = HHT_ONHEADER;
            return s.order[p];
        }
    }
    *flags = HHT_NOWHERE;
    // Reached for a point inside the client but right of the last item.
    return -1;
}

// Wraps the item index, mouse button and item in an NMHEADER for the parent and returns its
// answer; for HDN_ITEMCHANGING, HDN_BEGINTRACK, HDN_BEGINDRAG and HDN_ENDDRAG a nonzero answer
// refuses.
LRESULT notifyItem(HWND hwnd, UINT code, int index, HDITEM* item, int button = 0) {
    NMHEADER nm{};
    nm.iItem = index;
    nm.iButton = button;
    nm.pitem = item;
    return notifyParent(hwnd, code, &nm.hdr);
}

// The order array changed or an item came or went: keep it a permutation of the indexes.
void moveToPosition(HeaderState& s, int index, int position) {
    // The index is erased before the clamp, so position ranges over 0..count-1: order {0, 1, 2}
    // with item 0 moved to 5 becomes {1, 2, 0}.
    s.order.erase(std::find(s.order.begin(), s.order.end(), index));
    position = std::clamp(position, 0, static_cast<int>(s.order.size()));
    s.order.insert(s.order.begin() + position, index);
}

// Applies the fields `item->mask` names, announcing the change first; false when refused.
// The fields of `from` its mask names, apart from the order, which moves the item among others.
void copyFields(Item& it, const HDITEM& from) {
    // A null pointer or LPSTR_TEXTCALLBACK both leave the text empty.
    if (from.mask & HDI_TEXT)
        it.text = from.pszText && from.pszText != LPSTR_TEXTCALLBACK ? from.pszText : "";
    // A negative width is stored as 0, which hides the item and makes its divider report
    // HHT_ONDIVOPEN.
    if (from.mask & HDI_WIDTH) it.width = std::max(0, from.cxy);
    if (from.mask & HDI_FORMAT) it.fmt = from.fmt;
    if (from.mask & HDI_LPARAM) it.lParam = from.lParam;
    if (from.mask & HDI_IMAGE) it.image = from.iImage;
    if (from.mask & HDI_BITMAP) it.bitmap = from.hbm;
}

// The parent is shown a copy of the request, but the fields applied come from `item` itself, so
// edits the parent makes to its copy do not change what is applied; a nonzero answer to
// HDN_ITEMCHANGING leaves the item as it was and returns false. HDN_ITEMCHANGED follows the update
// and repaint request.
bool setItem(HWND hwnd, HeaderState& s, int index, const HDITEM* item) {
    if (!item || !valid(s, index)) return false;
    HDITEM asked = *item;
    if (notifyItem(hwnd, HDN_ITEMCHANGING, index, &asked)) return false;
    Item& it = s.items[index];
    copyFields(it, *item);
    // The order is handled here because copyFields skips HDI_ORDER; iOrder is a display position,
    // clamped by moveToPosition.
    if (item->mask & HDI_ORDER) moveToPosition(s, index, item->iOrder);
    InvalidateRect(hwnd, nullptr, TRUE);
    HDITEM done = *item;
    notifyItem(hwnd, HDN_ITEMCHANGED, index, &done);
    return true;
}

// A negative index fails with -1 and an index past the end appends; the returned value is the
// index actually used, and no change notification is sent.
LRESULT insertItem(HWND hwnd, HeaderState& s, int index, const HDITEM* item) {
    if (!item || index < 0) return -1;
    index = std::min(index, count(s));
    Item it;
    copyFields(it, *item);
    s.items.insert(s.items.begin() + index, it);
    // Stored indexes at or above the new index move up by one before the new index joins: order
    // {1, 0} with an insert at 0 becomes {2, 1}, then {2, 1, 0}.
    for (int& o : s.order) {
        if (o >= index) ++o;
    }
    // Without HDI_ORDER the new item is shown last; a given iOrder is clamped to 0..count.
    int position = (item->mask & HDI_ORDER) ? item->iOrder : static_cast<int>(s.order.size());
    position = std::clamp(position, 0, static_cast<int>(s.order.size()));
    s.order.insert(s.order.begin() + position, index);
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

BOOL deleteItem(HWND hwnd, HeaderState& s, int index) {
    if (!valid(s, index)) return FALSE;
    s.items.erase(s.items.begin() + index);
    // The index leaves order before the others are renumbered: order {2, 0, 1} with item 0 deleted
    // becomes {2, 1}, then {1, 0}.
    s.order.erase(std::find(s.order.begin(), s.order.end(), index));
    for (int& o : s.order) {
        if (o > index) --o;
    }
    // Indexes have shifted, so any press or resize in progress is dropped; mouse capture is left
    // as it is.
    s.pressed = s.tracking = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// Fills only the fields the mask asks for; HDI_ORDER reports the display position, and text is
// copied within cchTextMax.
BOOL getItem(const HeaderState& s, int index, HDITEM* item) {
    if (!item || !valid(s, index)) return FALSE;
    const Item& it = s.items[index];
    if (item->mask & HDI_TEXT) copyTextOut(it.text, item->pszText, item->cchTextMax);
    if (item->mask & HDI_WIDTH) item->cxy = it.width;
    if (item->mask & HDI_FORMAT) item->fmt = it.fmt;
    if (item->mask & HDI_LPARAM) item->lParam = it.lParam;
    if (item->mask & HDI_IMAGE) item->iImage = it.image;
    if (item->mask & HDI_BITMAP) item->hbm = it.bitmap;
    if (item->mask & HDI_ORDER) item->iOrder = positionOf(s, index);
    return TRUE;
}

// HDM_LAYOUT: the header takes the top of the rectangle it is offered.
BOOL layout(HWND hwnd, const HeaderState& s, HDLAYOUT* request) {
    // Both the rectangle and the WINDOWPOS to fill must be given.
    if (!request || !request->prc || !request->pwpos) return FALSE;
    RECT& room = *request->prc;
    // A hidden header takes no height; otherwise it takes its own height but no more than the
    // rectangle offers.
    int height = (styleOf(hwnd) & HDS_HIDDEN) ? 0 : std::min<int>(heightOf(hwnd, s), room.bottom - room.top);
    // Keeps the height at 0 when the offered rectangle's bottom lies above its top.
    height = std::max(0, height);
    WINDOWPOS& pos = *request->pwpos;
    pos = WINDOWPOS{};
    pos.hwnd = hwnd;
    pos.x = room.left;
    pos.y = room.top;
    pos.cx = room.right - room.left;
    pos.cy = height;
    pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Moving the top down hands back the space left below the header: a 0..300 rectangle with a
    // 22-pixel header leaves 22..300.
    room.top += height;
    return TRUE;
}

BOOL setOrder(HWND hwnd, HeaderState& s, int n, const int* order) {
    // The array must name every item, so its length must equal the item count.
    if (!order || n != count(s)) return FALSE;
    std::vector<int> wanted(order, order + n);
    std::vector<int> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    // Sorting and comparing with 0..n-1 rejects duplicates and out-of-range values: {2, 0, 1}
    // passes, {0, 0, 2} fails at i = 1.
    for (int i = 0; i < n; ++i) {
        if (sorted[i] != i) return FALSE;
    }
    s.order = wanted;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

void paint(HWND hwnd, HeaderState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // The whole client is filled here, which is why WM_ERASEBKGND skips erasing.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, fontOf(s));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    for (int p = 0; p < count(s); ++p) {
        int index = s.order[p];
        const Item& it = s.items[index];
        int left = leftOf(s, p);
        RECT r{left, 0, left + it.width, client.bottom};
        // An item looks pushed only while its press holds and the mouse is on it; once a drag
        // begins it is drawn raised.
        bool pushed = index == s.pressed && s.pushed && !s.dragging;
        drawButtonFace(dc, r, pushed, false);
        RECT text{r.left + kTextPad, r.top, r.right - kTextPad, r.bottom};
        // The text moves one pixel down and right with the sunken face.
        if (pushed) OffsetRect(&text, 1, 1);
        // A sort arrow takes the right end of the item.
        if (it.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
            RECT arrow{text.right - 10, text.top, text.right, text.bottom};
            drawArrow(dc, arrow, (it.fmt & HDF_SORTUP) ? 0 : 1, GetSysColor(COLOR_BTNSHADOW));
            // The arrow takes 10 pixels and a 2-pixel gap separates it from the text.
            text.right -= 12;
        }
        int justify = it.fmt & HDF_JUSTIFYMASK;
        UINT align = justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
        DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &text,
                 align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    // The space right of the last item is drawn as an empty raised button.
    int end = leftOf(s, count(s));
    if (end < client.right) {
        RECT rest{end, 0, client.right, client.bottom};
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// ---- Mouse -----------------------------------------------------------------------------------

void press(HWND hwnd, HeaderState& s, POINT at, bool doubleClick) {
    // A press on a divider is handled before one on an item body, and a double click on either
    // only reports to the parent.
    UINT flags = 0;
    int index = hitTest(hwnd, s, at, &flags);
    if (index < 0) return;
    if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
        if (doubleClick) {
            notifyItem(hwnd, HDN_DIVIDERDBLCLICK, index, nullptr);
            return;
        }
        HDITEM item{};
        item.mask = HDI_WIDTH;
        item.cxy = s.items[index].width;
        if (notifyItem(hwnd, HDN_BEGINTRACK, index, &item)) return; // the parent keeps the width
        // trackFrom is the item's left edge; move and release compute the width as the mouse x
        // minus it.
        s.tracking = index;
        s.trackFrom = leftOf(s, positionOf(s, index));
        SetCapture(hwnd);
        return;
    }
    if (doubleClick) {
        notifyItem(hwnd, HDN_ITEMDBLCLICK, index, nullptr);
        return;
    }
    // Without HDS_BUTTONS or HDS_DRAGDROP a press on an item body is not followed at all.
    if (!(styleOf(hwnd) & (HDS_BUTTONS | HDS_DRAGDROP))) return;
    s.pressed = index;
    // With HDS_DRAGDROP alone, pushed stays false, so the item is never drawn sunken and no
    // HDN_ITEMCLICK is sent.
    s.pushed = (styleOf(hwnd) & HDS_BUTTONS) != 0;
    s.dragging = false;
    s.pressX = at.x;
    SetCapture(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void move(HWND hwnd, HeaderState& s, POINT at) {
    // Only presses this header captured are followed.
    if (GetCapture() != hwnd) return;
    if (s.tracking >= 0) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        // With trackFrom 80 and the mouse at 145 the width is 65; left of the item's left edge it
        // is 0.
        item.cxy = std::max<int>(0, at.x - s.trackFrom);
        notifyItem(hwnd, HDN_TRACK, s.tracking, &item);
        // With HDS_FULLDRAG each width is applied live through setItem, so the parent may still
        // refuse it there; the answer to HDN_TRACK is not consulted.
        if (styleOf(hwnd) & HDS_FULLDRAG) setItem(hwnd, s, s.tracking, &item);
        return;
    }
    if (s.pressed < 0) return;
    if (!s.dragging && (styleOf(hwnd) & HDS_DRAGDROP) && std::abs(at.x - s.pressX) > kDragStart) {
        // Answering TRUE to HDN_BEGINDRAG keeps the items where they are.
        s.dragging = !notifyItem(hwnd, HDN_BEGINDRAG, s.pressed, nullptr);
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    UINT flags = 0;
    bool on = hitTest(hwnd, s, at, &flags) == s.pressed;
    // Only HDS_BUTTONS headers redraw as the mouse leaves or re-enters the pressed item.
    if (on != s.pushed && (styleOf(hwnd) & HDS_BUTTONS)) {
        s.pushed = on;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

// The display position a dragged item lands on when let go at x.
int dropPosition(const HeaderState& s, int x) {
    // Returns the first position whose right edge lies past x: widths 80, 60, 40 with x 100 give
    // 1; x past 180 gives the last position and a negative x gives 0.
    for (int p = 0; p < count(s); ++p) {
        if (x < leftOf(s, p + 1)) return p;
    }
    return count(s) - 1;
}

void release(HWND hwnd, HeaderState& s, POINT at) {
    if (s.tracking >= 0) {
        int index = s.tracking;
        // The track is cleared before capture is released, so the WM_CAPTURECHANGED that
        // ReleaseCapture sends finds nothing to cancel.
        s.tracking = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
        HDITEM item{};
        item.mask = HDI_WIDTH;
        item.cxy = std::max<int>(0, at.x - s.trackFrom);
        notifyItem(hwnd, HDN_ENDTRACK, index, &item);
        // The final width goes through setItem, which the parent can still refuse with
        // HDN_ITEMCHANGING; the answer to HDN_ENDTRACK is not consulted.
        setItem(hwnd, s, index, &item);
        return;
    }
    int index = s.pressed;
    bool dragging = s.dragging;
    // The press state is cleared before capture is released and before the parent is told, for the
    // same reason as the track.
    s.pressed = -1;
    s.pushed = s.dragging = false;
    if (GetCapture() == hwnd) ReleaseCapture();
    if (index < 0) return;
    InvalidateRect(hwnd, nullptr, FALSE);
    if (dragging) {
        HDITEM item{};
        item.mask = HDI_ORDER;
        item.iOrder = dropPosition(s, at.x);
        // The parent may refuse the move (TRUE) or make it itself.
        if (!notifyItem(hwnd, HDN_ENDDRAG, index, &item)) moveToPosition(s, index, item.iOrder);
        return;
    }
    UINT flags = 0;
    // hitTest also returns the item for its own right divider, so a release there still counts as
    // a click.
    if (hitTest(hwnd, s, at, &flags) == index && (styleOf(hwnd) & HDS_BUTTONS))
        notifyItem(hwnd, HDN_ITEMCLICK, index, nullptr);
}

bool headerMessage(HWND hwnd, HeaderState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // For most messages wParam carries an item index, a position or a count.
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    LRESULT r = 0;
    switch (msg) {
    case HDM_GETITEMCOUNT: r = count(s); break;
    case HDM_INSERTITEM: r = insertItem(hwnd, s, index, reinterpret_cast<const HDITEM*>(lParam)); break;
    case HDM_DELETEITEM: r = deleteItem(hwnd, s, index); break;
    case HDM_GETITEM: r = getItem(s, index, reinterpret_cast<HDITEM*>(lParam)); break;
    case HDM_SETITEM: r = setItem(hwnd, s, index, reinterpret_cast<const HDITEM*>(lParam)); break;
    case HDM_LAYOUT: r = layout(hwnd, s, reinterpret_cast<HDLAYOUT*>(lParam)); break;
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        // A null hit-test structure answers -1 at once.
        if (!info) return *result = -1, true;
        info->iItem = hitTest(hwnd, s, info->pt, &info->flags);
        r = info->iItem;
        break;
    }
    case HDM_GETITEMRECT:
        // A null rectangle or a bad index answers 0.
        if (!lParam || !valid(s, index)) break;
        *reinterpret_cast<RECT*>(lParam) = itemRect(hwnd, s, index);
        r = TRUE;
        break;
    // A position out of range is answered with the position itself.
    case HDM_ORDERTOINDEX: r = index >= 0 && index < count(s) ? s.order[index] : index; break;
    case HDM_GETORDERARRAY: {
        auto* order = reinterpret_cast<int*>(lParam);
        // wParam is the buffer's capacity; one smaller than the item count is refused with 0.
        if (!order || index < count(s)) break;
        std::copy(s.order.begin(), s.order.end(), order);
        r = TRUE;
        break;
    }
    // wParam is the length of the given array.
    case HDM_SETORDERARRAY: r = setOrder(hwnd, s, index, reinterpret_cast<const int*>(lParam)); break;
    default: return false;
    }
    *result = r;
    return true;
}

LRESULT CALLBACK headerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HeaderState* s = trackState<HeaderState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    // Font messages are handled first, then HDM_ messages, then the window messages below.
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    if (headerMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: press(hwnd, *s, at, msg == WM_LBUTTONDBLCLK); return 0;
    case WM_MOUSEMOVE: move(hwnd, *s, at); return 0;
    case WM_LBUTTONUP: release(hwnd, *s, at); return 0;
    // A right-button release only reports NM_RCLICK; it neither presses nor selects.
    case WM_RBUTTONUP: notifySimple(hwnd, NM_RCLICK); return 0;
    case WM_CAPTURECHANGED:
        // lParam names the window taking capture; when another window takes it, a press or resize
        // is dropped without any end notification.
        if (reinterpret_cast<HWND>(lParam) != hwnd && (s->pressed >= 0 || s->tracking >= 0)) {
            s->pressed = s->tracking = -1;
            s->pushed = s->dragging = false;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_SETCURSOR: {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        UINT flags = 0;
        // The sizing cursor shows only over a divider in the client area; everywhere else the
        // default cursor applies.
        if (LOWORD(lParam) == HTCLIENT && hitTest(hwnd, *s, p, &flags) >= 0 && (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // paint covers the whole client, so nothing needs erasing first.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *s); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Registered during static initialization; CS_DBLCLKS makes double clicks arrive as
// WM_LBUTTONDBLCLK, which press needs.
const bool kRegistered = registerControlClass(WC_HEADER, headerProc, CS_DBLCLKS);

} // namespace
} // namespace platform::ui::controls
