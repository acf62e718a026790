// The state, notifications, colours, font and drawing helpers every control shares.
#include "ui/controls/control.h"

#include <win/clipboard.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::ui::controls {

namespace {

// Holds every proc passed to registerControlClass, in order, and isLayerControl searches it. The
// vector is allocated once and never deleted, so it stays usable even while other static objects
// are being destroyed.
std::vector<WNDPROC>& layerProcs() {
    static auto* procs = new std::vector<WNDPROC>;
    return *procs;
}

} // namespace

// The proc is recorded before RegisterClass runs, so it counts as a layer proc even if
// registration fails. Each window of the class gets kStateBytes of extra bytes, where trackState
// keeps the state pointer. CS_GLOBALCLASS is always added to the caller's style.
bool registerControlClass(const char* name, WNDPROC proc, UINT style, LPCSTR cursor) {
    layerProcs().push_back(proc);
    WNDCLASS wc{};
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = kStateBytes;
    wc.hCursor = LoadCursor(nullptr, cursor);
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0;
}

bool isLayerControl(HWND hwnd) {
    // This reads the class procedure, not the window's current one, so a layer control that has
    // been subclassed still counts. A window of any other class yields a proc that is not in the
    // list.
    auto proc = reinterpret_cast<WNDPROC>(GetClassLongPtr(hwnd, GCLP_WNDPROC));
    const auto& procs = layerProcs();
    return proc && std::find(procs.begin(), procs.end(), proc) != procs.end();
}

// The lookup runs on the first call only and is cached for the rest of the process. If
// GetClassInfo fails, wc stays zeroed and null is cached.
WNDPROC editClassProc() {
    static WNDPROC proc = [] {
        WNDCLASS wc{};
        GetClassInfo(nullptr, "Edit", &wc);
        return wc.lpfnWndProc;
    }();
    return proc;
}

HWND notifyTarget(HWND control) {
    // The state pointer is read only for layer controls, because only their first extra bytes hold
    // a ControlState. A null notify falls back to the parent.
    if (isLayerControl(control)) {
        if (auto* state = stateOf<ControlState>(control); state && state->notify) return state->notify;
    }
    return GetParent(control);
}

// Cuts the window id to the 16 bits that WM_COMMAND's wParam carries.
WORD controlId(HWND control) {
    return static_cast<WORD>(GetWindowLongPtr(control, GWLP_ID));
}

void notifyCommand(HWND control, WORD code) {
    HWND parent = notifyTarget(control);
    // A control with no target, meaning no parent and no notify window, sends nothing.
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(controlId(control), code),
                reinterpret_cast<LPARAM>(control));
}

// The header is filled even when there is no target, and the answer is then 0. idFrom keeps the
// full window id, unlike controlId.
LRESULT notifyParent(HWND control, UINT code, NMHDR* header) {
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(control, GWLP_ID));
    header->code = code;
    HWND parent = notifyTarget(control);
    if (!parent) return 0;
    return SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

// Serves notifications that carry only the header, and passes the parent's answer back.
LRESULT notifySimple(HWND control, UINT code) {
    NMHDR header{};
    return notifyParent(control, code, &header);
}

HBRUSH defaultControlBrush(UINT ctlColorMessage, HDC dc) {
    // Edits and lists sit on the window colour; everything else on the button face.
    bool window = ctlColorMessage == WM_CTLCOLOREDIT || ctlColorMessage == WM_CTLCOLORLISTBOX;
    int back = window ? COLOR_WINDOW : COLOR_BTNFACE;
    // Scroll bars get COLOR_SCROLLBAR as their background but keep the button text colour set
    // below.
    if (ctlColorMessage == WM_CTLCOLORSCROLLBAR) back = COLOR_SCROLLBAR;
    SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(back));
    return GetSysColorBrush(back);
}

// A zero reply means the parent did not choose, and the default brush is used. Any colours the
// parent already set on dc still stand. For example, a parent that answers WM_CTLCOLORSTATIC
// decides a read-only edit's background.
HBRUSH controlBrush(HWND control, HDC dc, UINT ctlColorMessage) {
    HWND parent = notifyTarget(control);
    if (parent) {
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(
            parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
        if (brush) return brush;
    }
    return defaultControlBrush(ctlColorMessage, dc);
}

bool fontMessage(HWND hwnd, ControlState& state, UINT msg, WPARAM wParam, LPARAM lParam,
                 LRESULT* result) {
    if (msg == WM_GETFONT) {
        *result = reinterpret_cast<LRESULT>(state.font);
        return true;
    }
    if (msg != WM_SETFONT) return false;
    state.font = reinterpret_cast<HFONT>(wParam);
    // The low word of lParam is WM_SETFONT's redraw flag. The handle is only stored and is never
    // deleted here.
    if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
    *result = 0;
    return true;
}

HFONT fontOf(const ControlState& state) {
    // A null font means DEFAULT_GUI_FONT, a stock object the control does not own.
    return state.font ? state.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int lineHeight(HWND hwnd, HFONT font) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // tm stays zeroed when GetTextMetrics fails, so a non-positive height falls back to 13 pixels.
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

std::string windowText(HWND hwnd) {
    int length = GetWindowTextLength(hwnd);
    // The buffer has one extra byte for the terminator GetWindowText writes. The string is then
    // cut to the count the call returned, and never below zero.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

DWORD styleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

bool multiLine(HWND hwnd) {
    return styleOf(hwnd) & ES_MULTILINE;
}

bool readOnly(HWND hwnd) {
    return styleOf(hwnd) & ES_READONLY;
}

void setReadOnly(HWND hwnd, bool on) {
    DWORD style = styleOf(hwnd);
    // Only the ES_READONLY bit changes. The redraw erases the field because the edit's paint asks
    // for WM_CTLCOLORSTATIC colours when it is read-only.
    style = on ? (style | ES_READONLY) : (style & ~ES_READONLY);
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
    InvalidateRect(hwnd, nullptr, TRUE);
}

void setLineScrollBar(HWND hwnd, int lines, int visible, int first) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, lines - 1,
                  static_cast<UINT>(visible), first, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void fillSolid(HDC dc, const RECT& rect, COLORREF color) {
    // A brush is created and deleted on each call.
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void drawFocus(HDC dc, RECT rect) {
    DrawFocusRect(dc, &rect);
}

void drawButtonFace(HDC dc, RECT rect, bool pushed, bool isDefault) {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    if (isDefault) {
        // The one-pixel black frame takes the outer ring, so the face edge is drawn one pixel
        // further in.
        FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&rect, -1, -1);
    }
    if (pushed) {
        // A pushed button gets only a shadow frame and no raised edge.
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT);
    }
}

void drawCheckGlyph(HDC dc, int x, int y, UINT checkState, bool radio, bool enabled) {
    RECT box{x, y, x + 13, y + 13};
    COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (radio) {
        // The circle is outlined with a shadow-coloured pen and filled with the window colour, or
        // with the button face when disabled.
        HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldPen = SelectObject(dc, shadow);
        HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        SelectObject(dc, oldPen);
        DeleteObject(shadow);
        if (checkState & BST_CHECKED) {
            // The 6×6 dot sits 4 pixels in from the 13-pixel box. It is drawn with NULL_PEN so it
            // has no outline. Both branches restore the original brush before returning.
            HBRUSH dot = CreateSolidBrush(mark);
            SelectObject(dc, dot);
            HGDIOBJ noPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Ellipse(dc, x + 4, y + 4, x + 10, y + 10);
            SelectObject(dc, noPen);
            SelectObject(dc, oldBrush);
            DeleteObject(dot);
        } else {
            SelectObject(dc, oldBrush);
        }
        return;
    }
    // An indeterminate box gets the button-face fill, as a disabled one does, and a
    // shadow-coloured tick.
    FillRect(dc, &box, GetSysColorBrush(enabled && !(checkState & BST_INDETERMINATE) ? COLOR_WINDOW
                                                                                      : COLOR_BTNFACE));
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
    if (!(checkState & (BST_CHECKED | BST_INDETERMINATE))) return;
    if (checkState & BST_INDETERMINATE) mark = GetSysColor(COLOR_BTNSHADOW);
    // The tick: two strokes three pixels thick.
    for (int i = 0; i < 7; ++i) {
        // Column i sits at x+3+i. The centre row runs y+5, y+6, y+7, then y+8 at i = 3 (the lowest
        // point), then back up through y+7, y+6 and y+5. Each column also sets the pixel above and
        // the pixel below.
        int px = x + 3 + i;
        int py = i < 3 ? y + 5 + i : y + 9 - (i - 2);
        for (int t = 0; t < 3; ++t) SetPixelV(dc, px, py + t - 1, mark);
    }
}

void drawArrow(HDC dc, const RECT& rect, int direction, COLORREF color) {
    int cx = (rect.left + rect.right) / 2;
    int cy = (rect.top + rect.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    // Four rows (or columns) from the tip: 1, 3, 5 and 7 pixels wide.
    for (int i = 0; i < 4; ++i) {
        // grow is half a row's width, so the rows are 2·grow+1 pixels wide: 1, 3, 5 and 7. Up and
        // left start narrow at the tip (grow = i), while down and right start wide (grow = 3 − i).
        // The rows sit from centre−2 to centre+1 along the pointing axis. LineTo leaves out its
        // end point, so +1 makes each row symmetric.
        int grow = direction == 0 || direction == 2 ? i : 3 - i;
        int along = direction < 2 ? cy - 2 + i : cx - 2 + i;
        if (direction < 2) {
            MoveToEx(dc, cx - grow, along, nullptr);
            LineTo(dc, cx + grow + 1, along);
        } else {
            MoveToEx(dc, along, cy - grow, nullptr);
            LineTo(dc, along, cy + grow + 1);
        }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

std::string clipboardText(HWND owner) {
    // The result is empty when the clipboard cannot be opened or holds no CF_TEXT data.
    if (!OpenClipboard(owner)) return {};
    std::string text;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (const char* bytes = data ? static_cast<const char*>(GlobalLock(data)) : nullptr) {
        // strnlen is bounded by the block size, so a block without a terminator is read only up to
        // its end.
        text.assign(bytes, strnlen(bytes, GlobalSize(data)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void setClipboardText(const std::string& text, HWND owner) {
    if (!OpenClipboard(owner)) return;
    // Emptying makes `owner` the clipboard owner and removes every format before the text goes in.
    EmptyClipboard();
    // The block is size + 1 bytes so the terminator is copied too. If allocation or locking fails,
    // the clipboard is left empty and is still closed.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (void* bytes = block ? GlobalLock(block) : nullptr) {
        memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        // Once placed, the block is the clipboard's.
        if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    } else if (block) {
        GlobalFree(block);
    }
    CloseClipboard();
}

} // namespace platform::ui::controls
