// The STATIC class: labels, icons, bitmaps, frames and rectangles. Only an SS_NOTIFY static takes
// the mouse (STN_CLICKED, STN_DBLCLK); the others answer WM_NCHITTEST with HTTRANSPARENT so clicks
// reach whatever lies beneath.
#include "ui/controls/control.h"

namespace platform::ui::controls {
namespace {

// One field serves icons and bitmaps: STM_SETICON and STM_SETIMAGE both write it, and the style's
// type bits decide how paint reads it.
struct StaticState : ControlState {
    HANDLE image = nullptr; // icon or bitmap, by type
};

// The format follows the type: centred and right-aligned text wraps, SS_SIMPLE and
// SS_LEFTNOWORDWRAP stay on one line, and every other text type is left-aligned and wraps.
void drawText(HWND hwnd, HDC dc, StaticState& s, const RECT& client, DWORD style) {
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // DT_VCENTER takes effect only with DT_SINGLELINE, so centring the text vertically also stops
    // it from wrapping.
    if (style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
    std::string text = windowText(hwnd);
    HGDIOBJ old = SelectObject(dc, fontOf(s));
    SetBkMode(dc, TRANSPARENT);
    // An enabled static keeps the text colour that the WM_CTLCOLORSTATIC answer put on dc in
    // paint.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT r = client;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, old);
}

// Images are drawn at their own size, never stretched. SS_CENTERIMAGE centres them in the client
// area, whose left and top are 0. For example, a 32-pixel icon in a 100-pixel-wide static lands at
// x = 34.
void drawImage(HDC dc, const StaticState& s, const RECT& client, DWORD style) {
    if (!s.image) return;
    bool centre = style & SS_CENTERIMAGE;
    if ((style & SS_TYPEMASK) == SS_ICON) {
        ICONINFO info{};
        // 32 by 32 stands when GetIconInfo fails or the icon has no colour bitmap.
        int w = 32, h = 32;
        if (GetIconInfo(static_cast<HICON>(s.image), &info)) {
            BITMAP bm{};
            if (info.hbmColor && GetObject(info.hbmColor, sizeof bm, &bm)) {
                w = bm.bmWidth;
                h = bm.bmHeight;
            }
            // GetIconInfo hands back bitmaps that the caller must delete, so both are freed once
            // measured.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
        }
        int x = centre ? (client.right - w) / 2 : 0;
        int y = centre ? (client.bottom - h) / 2 : 0;
        DrawIconEx(dc, x, y, static_cast<HICON>(s.image), w, h, 0, nullptr, DI_NORMAL);
        return;
    }
    BITMAP bm{};
    // A handle that GetObject cannot read as a bitmap draws nothing.
    if (!GetObject(s.image, sizeof bm, &bm)) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, s.image);
    int x = centre ? (client.right - bm.bmWidth) / 2 : 0;
    int y = centre ? (client.bottom - bm.bmHeight) / 2 : 0;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void drawShape(HDC dc, const RECT& client, DWORD type) {
    RECT r = client;
    switch (type) {
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); break;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); break;
    // Etched lines are a 2-pixel strip along the top edge (horizontal) or the left edge
    // (vertical), not a line through the middle.
    case SS_ETCHEDHORZ: r.bottom = r.top + 2; DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP | BF_BOTTOM); break;
    case SS_ETCHEDVERT: r.right = r.left + 2; DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT | BF_RIGHT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
    default: break;
    }
}

void paint(HWND hwnd, StaticState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    DWORD type = style & SS_TYPEMASK;
    // An owner-drawn static paints nothing itself. Its parent gets WM_DRAWITEM with this DC and
    // the whole client rectangle, marked ODS_DISABLED when the window is disabled.
    if (type == SS_OWNERDRAW) {
        DRAWITEMSTRUCT dis{ODT_STATIC, controlId(hwnd), 0, ODA_DRAWENTIRE,
                           IsWindowEnabled(hwnd) ? 0u : static_cast<UINT>(ODS_DISABLED), hwnd, dc,
                           client, 0};
        SendMessage(notifyTarget(hwnd), WM_DRAWITEM, controlId(hwnd), reinterpret_cast<LPARAM>(&dis));
    } else {
        HBRUSH brush = controlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
        // Frames and rectangles draw in system colours only; the rest sit on the parent's brush.
        if (type < SS_BLACKRECT || type > SS_WHITEFRAME) FillRect(dc, &client, brush);
        // The checks rely on the numeric order of the SS_ types: type <= SS_RIGHT takes in
        // SS_LEFT, SS_CENTER and SS_RIGHT. Whatever is neither image nor text goes to drawShape,
        // which ignores types it does not know.
        if (type == SS_ICON || type == SS_BITMAP) {
            drawImage(dc, s, client, style);
        } else if (type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
            drawText(hwnd, dc, s, client, style);
        } else {
            drawShape(dc, client, type);
        }
    }
    EndPaint(hwnd, &ps);
}

// Answers the previous handle to the caller; nothing here destroys it.
LRESULT setImage(HWND hwnd, StaticState& s, HANDLE image) {
    HANDLE old = s.image;
    s.image = image;
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
}

// Icon and bitmap statics take their image from the window text: "#n" or a resource name.
void imageFromText(HWND hwnd, StaticState& s, const CREATESTRUCT* cs) {
    // Runs at WM_NCCREATE, before the window text exists, so the name comes straight from
    // CREATESTRUCT. LoadImage with size 0,0 gives the resource's own size. A failed load leaves
    // image null, and drawImage then draws nothing.
    DWORD type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
    if ((type != SS_ICON && type != SS_BITMAP) || !cs->lpszName) return;
    UINT kind = type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
    s.image = LoadImage(cs->hInstance, cs->lpszName, kind, 0, 0, 0);
    (void)hwnd;
}

LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    StaticState* s = trackState<StaticState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    // Messages that fontMessage claims return its answer and never reach the switch.
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        imageFromText(hwnd, *s, cs);
        // DefWindowProc must still run so creation goes on and the text is stored.
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_NCHITTEST:
        // Without SS_NOTIFY, mouse input passes to what lies beneath, so the button cases below
        // act in practice only for SS_NOTIFY statics.
        if (!(GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY)) return HTTRANSPARENT;
        return HTCLIENT;
    case WM_LBUTTONDOWN:
        notifyCommand(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        notifyCommand(hwnd, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY)
            notifyCommand(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETTEXT:
        // The new text is stored first, so the repaint it triggers draws the new text.
        result = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // STM_SETICON carries the handle in wParam; STM_SETIMAGE carries it in lParam, and its
    // image-type wParam is not checked.
    case STM_SETICON: return setImage(hwnd, *s, reinterpret_cast<HANDLE>(wParam));
    case STM_GETICON: return reinterpret_cast<LRESULT>(s->image);
    case STM_SETIMAGE: return setImage(hwnd, *s, reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *s); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// CS_DBLCLKS lets a second click arrive as WM_LBUTTONDBLCLK, which becomes STN_DBLCLK.
const bool kRegistered = registerControlClass("Static", staticProc, CS_DBLCLKS);

} // namespace
} // namespace platform::ui::controls
