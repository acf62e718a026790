// The BUTTON class: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
// A press captures the mouse and pushes the button (BM_SETSTATE); releasing it inside clicks:
// auto styles change their check first, then the parent hears BN_CLICKED. The space bar does
// the same from the keyboard, and BM_CLICK sends the press and release to the button itself.
#include "ui/controls/control.h"

#include <strings.h>

namespace platform::ui::controls {
namespace {

constexpr int kGlyph = 13;
constexpr int kGap = 4;

// Per-window state, reached through trackState in buttonProc.
struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool pressing = false; // the mouse or space bar is down on the button
    HANDLE image = nullptr;
    // Zero until a group box is first shaped; WM_SETFONT resets it so the region is cut again with
    // the new font's height.
    SIZE shaped{}; // the size a group box last cut its window region for
};

DWORD typeOf(HWND hwnd) {
    return styleOf(hwnd) & BS_TYPEMASK;
}

bool isCheck(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool isRadio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

UINT ownerDrawState(HWND hwnd, const ButtonState& s) {
    UINT state = 0;
    if (s.pushed) state |= ODS_SELECTED;
    if (s.focused) state |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) state |= ODS_DISABLED;
    return state;
}

void ownerDraw(HWND hwnd, HDC dc, const ButtonState& s, UINT action) {
    RECT client;
    GetClientRect(hwnd, &client);
    // Item ID and item data are 0; the action names what changed, and the parent is told which
    // control by its ID.
    DRAWITEMSTRUCT dis{ODT_BUTTON, controlId(hwnd), 0, action, ownerDrawState(hwnd, s), hwnd, dc,
                       client, 0};
    SendMessage(notifyTarget(hwnd), WM_DRAWITEM, controlId(hwnd), reinterpret_cast<LPARAM>(&dis));
}

UINT textFormat(DWORD style, bool centreByDefault) {
    UINT format = 0;
    // BS_CENTER is the left and right bits together, so masking with it gives one of four cases;
    // neither bit set falls to the default, centred for push buttons and left for check boxes.
    switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    case BS_CENTER: format |= DT_CENTER; break;
    default: format |= centreByDefault ? DT_CENTER : DT_LEFT; break;
    }
    if (style & BS_MULTILINE) {
        format |= DT_WORDBREAK;
    } else {
        format |= DT_SINGLELINE | DT_VCENTER;
    }
    return format;
}

// Draws the label (or the image of a BS_ICON / BS_BITMAP button) into `r`; returns the
// rectangle the text took, for the focus frame.
RECT drawLabel(HWND hwnd, HDC dc, const ButtonState& s, RECT r, UINT format) {
    DWORD style = styleOf(hwnd);
    // A BS_ICON or BS_BITMAP button with no image set falls back to drawing its text.
    if ((style & (BS_ICON | BS_BITMAP)) && s.image) {
        int w = 16, h = 16;
        if (style & BS_BITMAP) {
            BITMAP bm{};
            if (GetObject(s.image, sizeof bm, &bm)) {
                w = bm.bmWidth;
                h = bm.bmHeight;
            }
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, s.image);
            BitBlt(dc, (r.left + r.right - w) / 2, (r.top + r.bottom - h) / 2, w, h, memory, 0, 0,
                   SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        } else {
            w = h = 32;
            DrawIconEx(dc, (r.left + r.right - w) / 2, (r.top + r.bottom - h) / 2,
                       static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
        }
        return RECT{(r.left + r.right - w) / 2, (r.top + r.bottom - h) / 2,
                    (r.left + r.right + w) / 2, (r.top + r.bottom + h) / 2};
    }
    std::string text = windowText(hwnd);
    HGDIOBJ old = SelectObject(dc, fontOf(s));
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT measured = r;
    // Measured with the alignment bits removed so DT_CALCRECT reports only the text's size, which
    // is then placed below as DrawText placed it.
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measured,
             (format & ~(DT_CENTER | DT_RIGHT | DT_VCENTER)) | DT_CALCRECT);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, old);
    // Where the text landed, from its measured size and the alignment asked for.
    int w = measured.right - measured.left, h = measured.bottom - measured.top;
    // E.g. a 100-pixel rectangle at left 0 with 40-pixel text: centred gives x 30, right-aligned
    // gives x 60.
    int x = format & DT_CENTER ? (r.left + r.right - w) / 2 : format & DT_RIGHT ? r.right - w : r.left;
    int y = format & DT_VCENTER ? (r.top + r.bottom - h) / 2 : r.top;
    return RECT{x, y, x + w, y + h};
}

void paintPush(HWND hwnd, HDC dc, const ButtonState& s, const RECT& client) {
    controlBrush(hwnd, dc, WM_CTLCOLORBTN);
    DWORD type = typeOf(hwnd);
    // A BS_PUSHLIKE check box or radio button looks pushed while checked, as well as while
    // pressed.
    bool pushed = s.pushed || ((styleOf(hwnd) & BS_PUSHLIKE) && (s.check & BST_CHECKED));
    drawButtonFace(dc, client, pushed, type == BS_DEFPUSHBUTTON);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT r = client;
    InflateRect(&r, -4, -4);
    // The label shifts one pixel down and right while pushed, to follow the sunken face.
    if (pushed) OffsetRect(&r, 1, 1);
    drawLabel(hwnd, dc, s, r, textFormat(styleOf(hwnd), true));
    if (s.focused) {
        RECT focus = client;
        InflateRect(&focus, -4, -4);
        drawFocus(dc, focus);
    }
}

void paintCheck(HWND hwnd, HDC dc, const ButtonState& s, const RECT& client, bool radio) {
    HBRUSH brush = controlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &client, brush);
    bool leftText = styleOf(hwnd) & BS_LEFTTEXT;
    // The 13-pixel glyph sits at the left, or at the right with BS_LEFTTEXT; the text starts 4
    // pixels past it on the other side.
    int glyphX = leftText ? client.right - kGlyph : client.left;
    int glyphY = (client.top + client.bottom - kGlyph) / 2;
    drawCheckGlyph(dc, glyphX, glyphY, s.check, radio, IsWindowEnabled(hwnd));
    RECT r = client;
    if (leftText)
        r.right -= kGlyph + kGap;
    else
        r.left += kGlyph + kGap;
    RECT used = drawLabel(hwnd, dc, s, r, textFormat(styleOf(hwnd), false));
    if (s.focused) {
        // The focus frame hugs the text with one spare pixel, clipped to the client area.
        InflateRect(&used, 1, 1);
        IntersectRect(&used, &used, &client);
        drawFocus(dc, used);
    }
}

void paintGroup(HWND hwnd, HDC dc, const ButtonState& s, const RECT& client) {
    HBRUSH brush = controlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    HGDIOBJ old = SelectObject(dc, fontOf(s));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    RECT frame = client;
    // The frame's top edge runs at half the text height, so it meets the label at mid-line.
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    std::string text = windowText(hwnd);
    if (text.empty()) return;
    old = SelectObject(dc, fontOf(s));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    // The label background is filled over the frame line, 8 pixels in, with 4 spare pixels; the
    // text starts 2 pixels into it.
    RECT label{client.left + 8, client.top, client.left + 8 + size.cx + 4, client.top + tm.tmHeight};
    FillRect(dc, &label, brush);
    label.left += 2;
    drawLabel(hwnd, dc, s, label, DT_LEFT | DT_SINGLELINE);
}

void paint(HWND hwnd, ButtonState& s, HDC dc, UINT action) {
    RECT client;
    GetClientRect(hwnd, &client);
    DWORD type = typeOf(hwnd);
    if (type == BS_OWNERDRAW) {
        ownerDraw(hwnd, dc, s, action);
    } else if (type == BS_GROUPBOX) {
        paintGroup(hwnd, dc, s, client);
    } else if ((isCheck(type) || isRadio(type)) && !(styleOf(hwnd) & BS_PUSHLIKE)) {
        paintCheck(hwnd, dc, s, client, isRadio(type));
    } else {
        paintPush(hwnd, dc, s, client);
    }
}

// State changes show at once, the way Windows draws them: owner-drawn buttons hear the part
// that changed (ODA_SELECT, ODA_FOCUS), the others repaint.
void redraw(HWND hwnd, ButtonState& s, UINT action) {
    if (!IsWindowVisible(hwnd)) return;
    // Owner-drawn buttons get a WM_DRAWITEM at once with the changed part; the others are
    // invalidated without erasing, and WM_ERASEBKGND does nothing here anyway.
    if (typeOf(hwnd) == BS_OWNERDRAW) {
        HDC dc = GetDC(hwnd);
        paint(hwnd, s, dc, action);
        ReleaseDC(hwnd, dc);
        return;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

HWND sibling(HWND hwnd, UINT direction) {
    return GetWindow(hwnd, direction);
}

// Checking an auto radio button unchecks the other auto radio buttons of its group: the
// siblings between the WS_GROUP marks around it.
void uncheckGroup(HWND hwnd) {
    HWND first = hwnd;
    // Walks back to the nearest sibling with WS_GROUP, or the first sibling when none has it.
    while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        HWND previous = sibling(first, GW_HWNDPREV);
        if (!previous) break;
        first = previous;
    }
    for (HWND at = first; at; at = sibling(at, GW_HWNDNEXT)) {
        // Stops at the next WS_GROUP mark after the start; only Button-class auto radio buttons
        // are changed, through BM_SETCHECK so each one redraws.
        if (at != first && (GetWindowLong(at, GWL_STYLE) & WS_GROUP)) break;
        if (at == hwnd) continue;
        char name[16];
        if (!GetClassName(at, name, sizeof name) || strcasecmp(name, "Button") != 0) continue;
        if ((GetWindowLong(at, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessage(at, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

LRESULT setCheck(HWND hwnd, ButtonState& s, WPARAM check) {
    DWORD type = typeOf(hwnd);
    if (!isCheck(type) && !isRadio(type)) return 0;
    // Only the checked and indeterminate bits are kept; indeterminate becomes checked on buttons
    // that have two states.
    UINT value = static_cast<UINT>(check) & (BST_CHECKED | BST_INDETERMINATE);
    if (value == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) value = BST_CHECKED;
    if (value != s.check) {
        s.check = value;
        redraw(hwnd, s, ODA_SELECT);
    }
    // The rest of the group is cleared even when this button was already checked; the cleared
    // siblings get BST_UNCHECKED and so do not recurse.
    if (type == BS_AUTORADIOBUTTON && value == BST_CHECKED && (styleOf(hwnd) & WS_CHILD))
        uncheckGroup(hwnd);
    return 0;
}

LRESULT setState(HWND hwnd, ButtonState& s, bool pushed) {
    // Setting the same state does nothing, so BN_HILITE and BN_UNHILITE only follow real changes.
    if (pushed == s.pushed) return 0;
    s.pushed = pushed;
    redraw(hwnd, s, ODA_SELECT);
    if (styleOf(hwnd) & BS_NOTIFY) notifyCommand(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
    return 0;
}

void press(HWND hwnd, ButtonState& s) {
    s.pressing = true;
    SendMessage(hwnd, BM_SETSTATE, TRUE, 0);
}

// The release of a press: clicks when it ends on the button (or comes from the keyboard).
void release(HWND hwnd, ButtonState& s, bool inside) {
    if (!s.pressing) return;
    s.pressing = false;
    // Whether the button is still pushed tells whether the pointer was over it at release, since
    // WM_MOUSEMOVE unpushes it outside.
    bool wasPushed = s.pushed;
    SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
    if (!wasPushed || !inside) {
        if (GetCapture() == hwnd) ReleaseCapture();
        return;
    }
    switch (typeOf(hwnd)) {
    case BS_AUTOCHECKBOX:
        SendMessage(hwnd, BM_SETCHECK, s.check & BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTORADIOBUTTON: SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0); break;
    case BS_AUTO3STATE:
        // BS_AUTO3STATE cycles unchecked 0 to checked 1, checked 1 to indeterminate 2,
        // indeterminate back to 0.
        SendMessage(hwnd, BM_SETCHECK, s.check & BST_INDETERMINATE ? 0 : (s.check & 3) + 1, 0);
        break;
    default: break;
    }
    // Capture is given up before the parent hears BN_CLICKED.
    if (GetCapture() == hwnd) ReleaseCapture();
    notifyCommand(hwnd, BN_CLICKED);
}

bool inside(HWND hwnd, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    // PtInRect leaves out the right and bottom edges; the point (0,0) that BM_CLICK sends lies
    // inside any client area of non-zero size.
    return PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

// A group box is only its frame and label: its window region leaves out the inside, so the
// controls it surrounds show through and take their own clicks.
void shapeGroupBox(HWND hwnd, ButtonState& s) {
    if (typeOf(hwnd) != BS_GROUPBOX) return;
    RECT client;
    GetClientRect(hwnd, &client);
    // Same size as last time: the region stands, which also stops WM_SIZE from cutting it again
    // needlessly.
    if (client.right == s.shaped.cx && client.bottom == s.shaped.cy) return;
    s.shaped = SIZE{client.right, client.bottom};
    int top = lineHeight(hwnd, fontOf(s));
    // Too small to have an inside: the size is recorded but the region is left as it was.
    if (client.right <= 6 || client.bottom <= top + 3) return;
    HRGN outline = CreateRectRgn(0, 0, client.right, client.bottom);
    HRGN inside = CreateRectRgn(3, top, client.right - 3, client.bottom - 3);
    CombineRgn(outline, outline, inside, RGN_DIFF);
    DeleteObject(inside);
    // After SetWindowRgn succeeds the system owns `outline`, so only `inside` is deleted here.
    SetWindowRgn(hwnd, outline, TRUE);
}

LRESULT dialogCode(HWND hwnd) {
    switch (typeOf(hwnd)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without state for this window, the message goes to the default handler.
    ButtonState* s = trackState<ButtonState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) {
        if (msg == WM_SETFONT) {
            // Clearing the recorded size makes shapeGroupBox recut the region for the new font
            // even though the window kept its size.
            s->shaped = SIZE{};
            shapeGroupBox(hwnd, *s);
        }
        return result;
    }
    DWORD type = typeOf(hwnd);
    switch (msg) {
    case WM_CREATE:
    case WM_SIZE: shapeGroupBox(hwnd, *s); return 0;
    case WM_NCHITTEST:
        // HTTRANSPARENT lets clicks on a group box reach the window beneath it.
        return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_GETDLGCODE: return dialogCode(hwnd);
    case WM_LBUTTONDBLCLK:
        // With CS_DBLCLKS the second click of a quick pair comes as a double click; buttons that
        // do not report it treat it as another press.
        if ((styleOf(hwnd) & BS_NOTIFY) || type == BS_RADIOBUTTON || type == BS_OWNERDRAW) {
            notifyCommand(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX) return 0;
        SetCapture(hwnd);
        SetFocus(hwnd);
        press(hwnd, *s);
        return 0;
    case WM_MOUSEMOVE:
        // While pressed, the button pushes and unpushes as the pointer enters and leaves it.
        if (s->pressing && GetCapture() == hwnd) SendMessage(hwnd, BM_SETSTATE, inside(hwnd, lParam), 0);
        return 0;
    case WM_LBUTTONUP:
        release(hwnd, *s, inside(hwnd, lParam));
        return 0;
    case WM_KEYDOWN:
        // Key repeats while the space bar is held are ignored by the `pressing` test.
        if (wParam == VK_SPACE && !s->pressing && type != BS_GROUPBOX) {
            SetCapture(hwnd);
            press(hwnd, *s);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE) release(hwnd, *s, true);
        return 0;
    case WM_CAPTURECHANGED:
        // `lParam` is the window that now holds capture; losing it elsewhere cancels the press
        // without a click.
        if (s->pressing && reinterpret_cast<HWND>(lParam) != hwnd) {
            s->pressing = false;
            SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
        }
        return 0;
    case WM_SETFOCUS:
        s->focused = true;
        redraw(hwnd, *s, ODA_FOCUS);
        if (styleOf(hwnd) & BS_NOTIFY) notifyCommand(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        // Letting go of capture here brings WM_CAPTURECHANGED, which cancels the press.
        if (s->pressing && GetCapture() == hwnd) ReleaseCapture();
        redraw(hwnd, *s, ODA_FOCUS);
        if (styleOf(hwnd) & BS_NOTIFY) notifyCommand(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_SETTEXT:
        result = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case BM_GETCHECK: return s->check;
    case BM_SETCHECK: return setCheck(hwnd, *s, wParam);
    case BM_GETSTATE:
        return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: return setState(hwnd, *s, wParam != 0);
    case BM_SETSTYLE: {
        // Only the type bits change; the other style bits stay. The low word of `lParam` asks for
        // a repaint.
        DWORD style = (styleOf(hwnd) & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        // With position (0,0) this presses and releases inside the button, giving the same click
        // as the mouse; a group box ignores it.
        SendMessage(hwnd, WM_LBUTTONDOWN, 0, 0);
        SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = s->image;
        // The previous image is handed back; the button does not free either one.
        s->image = reinterpret_cast<HANDLE>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    // Painting covers the whole client area itself, so background erasing is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint(hwnd, *s, dc, ODA_DRAWENTIRE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Registered during static initialisation with CS_DBLCLKS, which the double-click handling above
// relies on.
const bool kRegistered = registerControlClass("Button", buttonProc, CS_DBLCLKS);

} // namespace
} // namespace platform::ui::controls
