// Menu bars. The bar's menu is stored where Windows keeps it, in the top-level window's id field
// (GWLP_ID), so a menu given to CreateWindow for a top-level window is its bar as well.
#include "ui/menus/menu_bar.h"

#include "ui/controls/nonclient.h"
#include "ui/gdi/drawn_image.h"
#include "ui/menus/menu_layout.h"
#include "ui/menus/menu_model.h"
#include "ui/menus/menu_track.h"

#include <QImage>
#include <QPainter>

#include <cctype>
#include <map>
#include <mutex>
#include <vector>

namespace platform::menus {
namespace {

constexpr int kItemPadding = 6; // each side of an item's text

// The item drawn pressed while its popup is down, per window.
std::mutex gHotMutex;
// A function-local static, so the map exists before its first use; every access goes through
// gHotMutex. A window has an entry only while its popup is down, so a missing window means no
// pressed item.
std::map<HWND, int>& hotItems() {
    static std::map<HWND, int> items;
    return items;
}

int hotItemOf(HWND hwnd) {
    std::lock_guard<std::mutex> lock(gHotMutex);
    auto found = hotItems().find(hwnd);
    return found == hotItems().end() ? -1 : found->second;
}

// A negative index erases the entry instead of storing -1. The lock is released before the redraw
// because painting the bar reads the hot item through hotItemOf, which locks the same
// non-recursive mutex.
void setHotItem(HWND hwnd, int index) {
    {
        std::lock_guard<std::mutex> lock(gHotMutex);
        if (index < 0)
            hotItems().erase(hwnd);
        else
            hotItems()[hwnd] = index;
    }
    ui::controls::redrawNonClient(hwnd);
}

// Child windows keep their control id in GWLP_ID, so only non-child windows are read. A stored
// value that is not a live menu handle counts as no bar.
HMENU barOf(HWND hwnd) {
    if (!IsWindow(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
    auto menu = reinterpret_cast<HMENU>(GetWindowLongPtr(hwnd, GWLP_ID));
    return menu && IsMenu(menu) ? menu : nullptr;
}

// Drops the accelerator part after a tab and the '&' mnemonic marks, so the measured width matches
// what DrawText shows; DrawText without DT_NOPREFIX hides a single '&'. Example: "&File\tAlt+F"
// gives "File", and "R&&D" gives "R&D".
std::string label(const MenuItem& item) {
    std::string out;
    const std::string& text = item.text;
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i; // "&&" stays one '&'
        out += text[i];
    }
    return out;
}

HFONT barFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Item rectangles from the bar's left edge, one row high.
std::vector<RECT> layoutBar(const std::vector<MenuItem>& items, int height) {
    std::vector<RECT> rects;
    // A memory DC holds the bar font only for measuring; it is released before returning.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, barFont());
    int x = 0;
    for (const MenuItem& item : items) {
        std::string text = label(item);
        SIZE size{0, 0};
        if (!(item.type & MFT_SEPARATOR) && !text.empty())
            GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        // Separators add only padding, and text items get padding on both sides. Example: a label
        // 30 pixels wide takes 42, so the next item starts 42 pixels further right.
        int width = (item.type & MFT_SEPARATOR) ? kItemPadding : size.cx + 2 * kItemPadding;
        rects.push_back(RECT{x, 0, x + width, height});
        x += width;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return rects;
}

bool usable(const MenuItem& item) {
    return !(item.type & MFT_SEPARATOR) && !(item.state & (MF_GRAYED | MF_DISABLED));
}

void drawBar(HDC dc, const RECT& bar, const std::vector<MenuItem>& items, int hot) {
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    // The rectangles come from layoutBar, the same function menuBarPressed and openItem use, so
    // items are drawn where those functions hit-test.
    std::vector<RECT> rects = layoutBar(items, bar.bottom - bar.top);
    HGDIOBJ old = SelectObject(dc, barFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (item.type & MFT_SEPARATOR) continue;
        RECT r = rects[i];
        // hot comes from hotItemOf and is -1 when no popup is down, which matches no item.
        bool pressed = static_cast<int>(i) == hot;
        if (pressed) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        bool grayed = item.state & (MF_GRAYED | MF_DISABLED);
        SetTextColor(dc, GetSysColor(grayed    ? COLOR_GRAYTEXT
                                     : pressed ? COLOR_HIGHLIGHTTEXT
                                               : COLOR_MENUTEXT));
        // Only the tab suffix is cut here. The '&' marks stay, so DrawText underlines the
        // mnemonic.
        std::string text = item.text.substr(0, item.text.find('\t'));
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SelectObject(dc, old);
}

// Drops item `index` of the bar: its popup under it, or its command at once.
void openItem(HWND hwnd, HMENU bar, int index, bool byKeyboard) {
    // Works on a copy of the items, so the menu lock is not held while the popup loop runs and the
    // owner handles messages.
    std::vector<MenuItem> items = snapshot(bar);
    if (index < 0 || index >= static_cast<int>(items.size()) || !usable(items[index])) return;
    const MenuItem& item = items[index];
    // An item without a submenu acts as a command. The owner still gets WM_INITMENU for the bar,
    // then the command is posted rather than sent, so it arrives after this returns.
    if (!item.sub) {
        SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(item.id, 0), 0);
        return;
    }
    RECT barRect = menuBarRect(hwnd);
    std::vector<RECT> rects = layoutBar(items, barRect.bottom - barRect.top);
    // The popup's top-left is the item's left edge at the bar's bottom. It is computed in client
    // coordinates, where the bar's top is negative, then converted to screen coordinates.
    POINT below{barRect.left + rects[index].left, barRect.bottom};
    ClientToScreen(hwnd, &below);
    // The item shows as pressed for the whole modal loop and is cleared as soon as trackMenu
    // returns, whatever the result.
    setHotItem(hwnd, index);
    TrackRequest request;
    request.menu = item.sub;
    request.at = below;
    request.owner = hwnd;
    request.byKeyboard = byKeyboard;
    // Setting bar makes the tracker send WM_INITMENU for the bar instead of the popup, and pass
    // FALSE in WM_ENTERMENULOOP.
    request.bar = bar;
    bool ok = false;
    UINT chosen = trackMenu(request, &ok);
    setHotItem(hwnd, -1);
    // A result of zero means nothing was chosen.
    if (chosen) PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

} // namespace

// The height is one row of the system menu height; the bar never wraps to more rows.
int menuBarHeight(HWND hwnd) { return barOf(hwnd) ? GetSystemMetrics(SM_CYMENU) : 0; }

RECT menuBarRect(HWND hwnd) {
    int height = menuBarHeight(hwnd);
    // No bar gives an empty rectangle, and the other fields are never read.
    if (!height) return RECT{};
    RECT client{};
    GetClientRect(hwnd, &client);
    // The bar spans the window inside its frame and sits above the client edge, if any.
    int edge = ui::controls::edgeWidth(static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
    int left = -edge;
    // The client width excludes a vertical scrollbar, so its width is added back and the bar spans
    // over it. Example: edge 2, height 19, and a client 300 wide with a 17-pixel scrollbar give
    // {-2, -21, 319, -2}.
    int right = client.right + edge +
                ((GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    return RECT{left, -edge - height, right, -edge};
}

void paintMenuBar(HWND hwnd, QPainter& painter, const QRect& bar) {
    HMENU menu = barOf(hwnd);
    if (!menu) return;
    // drawBar gets a DC for an image the size of the bar. Items and the pressed index are read at
    // paint time, which is why DrawMenuBar only needs a redraw.
    QImage image = gdi::drawnImage(bar.width(), bar.height(), [&](HDC dc, const RECT& area) {
        drawBar(dc, area, snapshot(menu), hotItemOf(hwnd));
    });
    // A null image leaves the area unpainted.
    if (!image.isNull()) painter.drawImage(bar.topLeft(), image);
}

void menuBarPressed(HWND hwnd, POINT screen) {
    HMENU bar = barOf(hwnd);
    if (!bar) return;
    RECT barRect = menuBarRect(hwnd);
    POINT p = screen;
    // The point goes to client coordinates, the frame the bar rectangle uses, and each item
    // rectangle is shifted by the bar's top-left before the test. A point on no item, such as past
    // the last one, does nothing.
    ScreenToClient(hwnd, &p);
    std::vector<RECT> rects = layoutBar(snapshot(bar), barRect.bottom - barRect.top);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        OffsetRect(&r, barRect.left, barRect.top);
        if (PtInRect(&r, p)) return openItem(hwnd, bar, static_cast<int>(i), false);
    }
}

bool menuBarKey(HWND hwnd, char key) {
    HMENU bar = barOf(hwnd);
    if (!bar) return false;
    std::vector<MenuItem> items = snapshot(bar);
    // Zero stands for Alt or F10 alone. The first item that is neither a separator nor disabled
    // opens.
    if (key == 0) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (usable(items[i])) {
                openItem(hwnd, bar, static_cast<int>(i), true);
                return true;
            }
        }
        return false;
    }
    // mnemonicOf returns lower case, so the key is lowered the same way. When several items share
    // a mnemonic, the first usable one wins.
    char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    for (size_t i = 0; i < items.size(); ++i) {
        if (mnemonicOf(items[i]) == wanted && usable(items[i])) {
            openItem(hwnd, bar, static_cast<int>(i), true);
            return true;
        }
    }
    return false;
}

} // namespace platform::menus

using namespace platform::menus;

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER); // child windows carry an id there, not a menu
        return FALSE;
    }
    if (menu && !IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // The bar lives in GWLP_ID, which is why child windows are refused above. A null menu passes
    // the checks and removes the bar. SWP_FRAMECHANGED makes the window recompute its non-client
    // area.
    SetWindowLongPtr(hwnd, GWLP_ID, reinterpret_cast<LONG_PTR>(menu));
    // The client area shrinks or grows by the bar.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU WINAPI GetMenu(HWND hwnd) {
    // Same rule as barOf: the value in GWLP_ID counts only for non-child windows, and only while
    // it is a live menu.
    if (!IsWindow(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
    auto menu = reinterpret_cast<HMENU>(GetWindowLongPtr(hwnd, GWLP_ID));
    return menu && IsMenu(menu) ? menu : nullptr;
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Nothing is cached; the next non-client paint reads the menu's items again, so a redraw is
    // all that is needed.
    platform::ui::controls::redrawNonClient(hwnd);
    return TRUE;
}
