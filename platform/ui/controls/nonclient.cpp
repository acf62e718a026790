// The client edge and window scroll bars drawn in a window's frame: sizing, hit-testing, painting.
#include "ui/controls/nonclient.h"

#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"
#include "ui/gdi/drawn_image.h"
#include "ui/menus/menu_bar.h"
#include "ui/window/gui_thread.h"
#include "ui/window/widget.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace platform::ui::controls {
namespace {

// Turns a system color index into a QColor by splitting its COLORREF into red, green and blue, so
// the frame follows the system palette.
QColor qtColor(int index) {
    COLORREF c = GetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A bar drawn through GDI, then handed to the painter.
void paintBar(QPainter& painter, HWND hwnd, int bar, const QPoint& client) {
    // scrollBarRect gives client coordinates just outside the client area, so the image is placed
    // at the client corner plus that offset. The lambda draws into an image the bar's own size,
    // with arrows grayed when the window is disabled. A null image draws nothing.
    RECT r = scrollBarRect(hwnd, bar);
    auto draw = [&](HDC dc, const RECT& area) {
        drawScrollBar(dc, area, bar == SB_VERT, windowScrollNumbers(hwnd, bar), IsWindowEnabled(hwnd));
    };
    QImage image = gdi::drawnImage(r.right - r.left, r.bottom - r.top, draw);
    if (!image.isNull()) painter.drawImage(client + QPoint(r.left, r.top), image);
}

} // namespace

// A client edge wins when both edge styles are set.
int edgeWidth(DWORD exStyle) {
    if (exStyle & WS_EX_CLIENTEDGE) return 2;
    if (exStyle & WS_EX_STATICEDGE) return 1;
    return 0;
}

// Right and bottom never move past left and top, so a small rectangle collapses to empty instead
// of inverting. Example: 0..100 wide with a client edge and a 17-pixel vertical bar gives left 2
// and right 98 - 17 = 81.
void shrinkForNonClient(DWORD style, DWORD exStyle, RECT* rect) {
    int edge = edgeWidth(exStyle);
    rect->left += edge;
    rect->top += edge;
    rect->right = std::max(rect->left, rect->right - edge);
    rect->bottom = std::max(rect->top, rect->bottom - edge);
    if (style & WS_VSCROLL) rect->right = std::max(rect->left, rect->right - GetSystemMetrics(SM_CXVSCROLL));
    if (style & WS_HSCROLL) rect->bottom = std::max(rect->top, rect->bottom - GetSystemMetrics(SM_CYHSCROLL));
}

// Each bar runs along the client rectangle's full length, not under the corner square. A hidden
// bar gives an empty rectangle, so later PtInRect tests on it fail.
RECT scrollBarRect(HWND hwnd, int bar) {
    RECT client;
    GetClientRect(hwnd, &client);
    if (bar == SB_CTL) return client;
    DWORD style = styleOf(hwnd);
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    if (bar == SB_VERT) {
        if (!(style & WS_VSCROLL)) return RECT{};
        return RECT{client.right, 0, client.right + cx, client.bottom};
    }
    if (!(style & WS_HSCROLL)) return RECT{};
    return RECT{0, client.bottom, client.right, client.bottom + cy};
}

// The menu bar is tested first, in client coordinates, so a point over it is never reported as a
// scroll bar.
LRESULT nonClientHitTest(HWND hwnd, POINT screen) {
    RECT bar = menus::menuBarRect(hwnd);
    if (!IsRectEmpty(&bar)) {
        POINT p = screen;
        ScreenToClient(hwnd, &p);
        if (PtInRect(&bar, p)) return HTMENU;
    }
    DWORD style = styleOf(hwnd);
    // Without bar styles, every point off the menu bar counts as client, including the edge.
    if (!(style & (WS_HSCROLL | WS_VSCROLL))) return HTCLIENT;
    POINT p = screen;
    ScreenToClient(hwnd, &p);
    RECT vertical = scrollBarRect(hwnd, SB_VERT);
    RECT horizontal = scrollBarRect(hwnd, SB_HORZ);
    if (PtInRect(&vertical, p)) return HTVSCROLL;
    if (PtInRect(&horizontal, p)) return HTHSCROLL;
    return HTCLIENT;
}

void nonClientButtonDown(HWND hwnd, WPARAM hit, LPARAM screenPoint) {
    if (hit == HTMENU) {
        menus::menuBarPressed(hwnd, POINT{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)});
        return;
    }
    if (hit != HTVSCROLL && hit != HTHSCROLL) return;
    POINT p{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
    ScreenToClient(hwnd, &p);
    // The point is in client coordinates because scroll bar layout is. The window is both bar and
    // notify target, and a null control marks a window bar.
    trackScrollBar(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, p, hwnd, nullptr);
}

void redrawNonClient(HWND hwnd) {
    // Calls from other threads do nothing.
    if (!onGuiThread()) return;
    if (QWidget* widget = widgetOf(hwnd)) widget->update();
}

void paintNonClient(HWND hwnd, QPainter& painter, const QPoint& client) {
    DWORD style = styleOf(hwnd);
    DWORD exStyle = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
    int edge = edgeWidth(exStyle);
    RECT bar = menus::menuBarRect(hwnd);
    if (!IsRectEmpty(&bar))
        menus::paintMenuBar(hwnd, painter, QRect(client + QPoint(bar.left, bar.top),
                                                 QSize(bar.right - bar.left, bar.bottom - bar.top)));
    // Past here there is only edge and bar work, so a window with neither stops after the menu
    // bar.
    if (!edge && !(style & (WS_HSCROLL | WS_VSCROLL))) return;
    RECT c;
    GetClientRect(hwnd, &c);
    // right and bottom measure the client area plus any bars from the client corner; the edge is
    // drawn around this box.
    int right = c.right + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int bottom = c.bottom + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    if (style & WS_VSCROLL) paintBar(painter, hwnd, SB_VERT, client);
    if (style & WS_HSCROLL) paintBar(painter, hwnd, SB_HORZ, client);
    // The square where both bars meet would otherwise stay unpainted. QRect's corner-to-corner
    // form is inclusive, hence the -1.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
        painter.fillRect(QRect(client + QPoint(c.right, c.bottom), QPoint(client.x() + right - 1, client.y() + bottom - 1)),
                         qtColor(COLOR_BTNFACE));
    // The sunken edge: shadow above and left, light below and right, a darker inner line.
    QRect inner(client.x(), client.y(), right, bottom);
    // Ring i lies i pixels outside the box; QRect's right and bottom are inclusive, hence i - 1
    // there. With edge 2, ring 1 uses the darker 3D pair and ring 2 the button pair; a static edge
    // draws one ring with the button pair. Light lines are drawn last, so they take the top-right
    // and bottom-left corner pixels.
    for (int i = 1; i <= edge; ++i) {
        QRect r = inner.adjusted(-i, -i, i - 1, i - 1);
        QColor dark = qtColor(i == 1 && edge == 2 ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
        QColor light = qtColor(i == 1 && edge == 2 ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT);
        painter.setPen(dark);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(light);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
}

} // namespace platform::ui::controls
