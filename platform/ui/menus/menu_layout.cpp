// Popup menu item geometry and painting, with owner-drawn items asked of their owner.
#include "ui/menus/menu_layout.h"

#include <algorithm>
#include <cctype>

namespace platform::menus {
namespace {

// Classic metrics in pixels: the minimum row height, the separator row, the check column on the
// left, the submenu arrow column on the right, and the gap between a label and its accelerator.
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 9;
constexpr int kCheckColumn = 18;
constexpr int kArrowColumn = 16;
constexpr int kAcceleratorGap = 16;

HFONT menuFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The label and the accelerator text after a tab.
std::pair<std::string, std::string> splitText(const std::string& text) {
    size_t tab = text.find('\t');
    if (tab == std::string::npos) return {text, ""};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

// DT_CALCRECT measures without drawing, so the width matches what DrawText will show. Empty text
// is 0 wide.
int textWidth(HDC hdc, const std::string& text) {
    if (text.empty()) return 0;
    RECT r{0, 0, 0, 0};
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return r.right - r.left;
}

SIZE measureOwnerDrawn(HWND owner, const MenuItem& item) {
    // The width starts at 0 and the height at the row default. An owner that ignores
    // WM_MEASUREITEM, or no owner, gives a 0 by 18 item.
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_MENU;
    measure.itemID = item.id;
    measure.itemData = item.data;
    measure.itemHeight = kItemHeight;
    if (owner) SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    return SIZE{static_cast<LONG>(measure.itemWidth), static_cast<LONG>(measure.itemHeight)};
}

SIZE bitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    // A null or unreadable bitmap measures 0 by 0, so it adds no width and the row keeps the text
    // height.
    if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

void drawLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color) {
    // A pen is created for each line and deleted afterwards; the DC gets its old pen back.
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

// The tick (or, for radio items, the dot) in the check column.
void drawCheck(HDC hdc, const RECT& r, bool radio, COLORREF color) {
    int cx = r.left + kCheckColumn / 2;
    int cy = (r.top + r.bottom) / 2;
    if (radio) {
        for (int dy = -2; dy <= 2; ++dy) {
            // Rows run from -2 to 2, and the end rows are narrower. LineTo stops short of its end
            // point, so a row covers 2*half+1 pixels: 3, 5, 5, 5, 3, a rough dot.
            int half = 2 - (dy == -2 || dy == 2);
            drawLine(hdc, cx - half, cy + dy, cx + half + 1, cy + dy, color);
        }
        return;
    }
    // Three passes, each one pixel lower, thicken a two-stroke tick: a short stroke down and
    // right, then a long stroke up and right from its end.
    for (int thick = 0; thick < 3; ++thick) {
        drawLine(hdc, cx - 3, cy - 1 + thick, cx - 1, cy + 1 + thick, color);
        drawLine(hdc, cx - 1, cy + 1 + thick, cx + 4, cy - 4 + thick, color);
    }
}

void drawArrow(HDC hdc, const RECT& r, COLORREF color) {
    // Four vertical lines of 7, 5, 3 and 1 pixels, each one step right and shorter, form a
    // triangle pointing right inside the arrow column.
    int x = r.right - kArrowColumn / 2 - 2;
    int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i)
        drawLine(hdc, x + i, cy - 3 + i, x + i, cy + 4 - i, color);
}

void drawBitmap(HDC hdc, HBITMAP bitmap, int x, int y) {
    SIZE size = bitmapSize(bitmap);
    // Copies the whole bitmap at its own size from a memory DC; nothing scales it.
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(hdc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

void drawOwnerDrawn(HDC hdc, HWND owner, HMENU menu, const MenuItem& item, const RECT& r,
                    bool hot) {
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.itemID = item.id;
    draw.itemAction = ODA_DRAWENTIRE;
    // Each item state bit maps onto its ODS_ flag, and the hot row adds ODS_SELECTED.
    draw.itemState = (hot ? ODS_SELECTED : 0) | ((item.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                     ((item.state & MF_DISABLED) ? ODS_DISABLED : 0) |
                     ((item.state & MF_CHECKED) ? ODS_CHECKED : 0) |
                     ((item.state & MF_DEFAULT) ? ODS_DEFAULT : 0);
    // For ODT_MENU the menu handle travels in hwndItem.
    draw.hwndItem = reinterpret_cast<HWND>(menu);
    draw.hDC = hdc;
    draw.rcItem = r;
    draw.itemData = item.data;
    // With no owner nothing is drawn, not even the highlight of a hot row.
    if (owner) SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
}

void drawItem(HDC hdc, const MenuItem& item, const RECT& r, bool hot) {
    if (item.type & MFT_SEPARATOR) {
        // An etched rule: a shadow line with a highlight line under it, near the middle of the
        // row.
        int y = (r.top + r.bottom) / 2 - 1;
        drawLine(hdc, r.left + 1, y, r.right - 1, y, GetSysColor(COLOR_BTNSHADOW));
        drawLine(hdc, r.left + 1, y + 1, r.right - 1, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    bool grayed = (item.state & MF_GRAYED) != 0;
    if (hot) FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // MF_GRAYED takes precedence over hot, so a grayed item under the selection keeps gray text on
    // the highlight.
    COLORREF color = grayed ? GetSysColor(COLOR_GRAYTEXT)
                     : hot  ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                            : GetSysColor(COLOR_MENUTEXT);
    if (item.state & MF_CHECKED) {
        // A checked item shows its checked bitmap if it has one, otherwise a drawn tick, or a dot
        // for MFT_RADIOCHECK. An unchecked item shows only its unchecked bitmap, if any.
        if (HBITMAP mark = item.checkedBitmap)
            drawBitmap(hdc, mark, r.left + 2, r.top + 2);
        else
            drawCheck(hdc, r, (item.type & MFT_RADIOCHECK) != 0, color);
    } else if (item.uncheckedBitmap) {
        drawBitmap(hdc, item.uncheckedBitmap, r.left + 2, r.top + 2);
    }
    if (item.sub) drawArrow(hdc, r, color);
    // Bitmap items draw their picture just after the check column and no text.
    if (item.type & MFT_BITMAP) {
        drawBitmap(hdc, item.bitmap, r.left + kCheckColumn, r.top);
        return;
    }
    auto [label, accelerator] = splitText(item.text);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, color);
    HGDIOBJ oldFont = SelectObject(hdc, menuFont());
    if (item.state & MF_DEFAULT) {
        // The default item is bold, as Windows shows it.
        LOGFONT bold{};
        // Copies the stock font's description to make a bold font. The bold font is deleted below
        // once it is swapped back out.
        GetObject(menuFont(), sizeof bold, &bold);
        bold.lfWeight = FW_BOLD;
        SelectObject(hdc, CreateFontIndirect(&bold));
    }
    // The label goes on the left and the accelerator on the right, both in the span between the
    // check and arrow columns.
    RECT text{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
    DrawText(hdc, label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!accelerator.empty())
        DrawText(hdc, accelerator.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    // The font selected back out is a created bold font only for default items. Comparing it with
    // the stock font keeps the stock object from being deleted.
    HGDIOBJ used = SelectObject(hdc, oldFont);
    if (used != menuFont()) DeleteObject(used);
}

} // namespace

MenuLayout layoutMenu(HWND owner, const std::vector<MenuItem>& items) {
    MenuLayout layout;
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(hdc, menuFont());
    TEXTMETRIC metrics{};
    GetTextMetrics(hdc, &metrics);
    // Rows are at least 18 pixels high and 4 more than the font height. Example: a 13-pixel font
    // gives 18, a 16-pixel font gives 20.
    int textHeight = std::max<int>(kItemHeight, metrics.tmHeight + 4);
    int labelWidth = 0, acceleratorWidth = 0, ownerWidth = 0;
    std::vector<int> heights;
    for (const MenuItem& item : items) {
        int height = textHeight;
        // Only plain text items feed the label and accelerator columns. Owner-drawn items set
        // their own row height and a minimum for the whole inner width.
        if (item.type & MFT_SEPARATOR) {
            height = kSeparatorHeight;
        } else if (item.type & MFT_OWNERDRAW) {
            SIZE size = measureOwnerDrawn(owner, item);
            ownerWidth = std::max<int>(ownerWidth, size.cx);
            height = size.cy;
        } else if (item.type & MFT_BITMAP) {
            SIZE size = bitmapSize(item.bitmap);
            labelWidth = std::max<int>(labelWidth, size.cx);
            height = std::max<int>(height, size.cy);
        } else {
            auto [label, accelerator] = splitText(item.text);
            labelWidth = std::max(labelWidth, textWidth(hdc, label));
            acceleratorWidth = std::max(acceleratorWidth, textWidth(hdc, accelerator));
        }
        heights.push_back(height);
    }
    SelectObject(hdc, oldFont);
    DeleteDC(hdc);
    // The width comes from the widest parts, not the widest single item. Example: labels up to 60
    // and accelerators up to 40 give 18+60+16 = 94, plus 16+40 = 150, so the window is 156 wide.
    int inner = kCheckColumn + labelWidth + kArrowColumn;
    if (acceleratorWidth) inner += kAcceleratorGap + acceleratorWidth;
    inner = std::max(inner, ownerWidth);
    // Rows stack down from the top border in item order, one rectangle per item, so an index into
    // rects is the same index into items.
    int y = kMenuBorder;
    for (int height : heights) {
        layout.rects.push_back(RECT{kMenuBorder, y, kMenuBorder + inner, y + height});
        y += height;
    }
    layout.size = SIZE{inner + 2 * kMenuBorder, y + kMenuBorder};
    return layout;
}

void paintMenu(HDC hdc, HWND owner, HMENU menu, const std::vector<MenuItem>& items,
               const MenuLayout& layout, int hot) {
    RECT all{0, 0, layout.size.cx, layout.size.cy};
    FillRect(hdc, &all, GetSysColorBrush(COLOR_MENU));
    // The background and raised edge cover the whole window, and items are drawn over them.
    DrawEdge(hdc, &all, EDGE_RAISED, BF_RECT);
    // Bounded by both lists, so items and a layout of different lengths draw only the rows they
    // share.
    for (size_t i = 0; i < items.size() && i < layout.rects.size(); ++i) {
        bool isHot = static_cast<int>(i) == hot;
        if (items[i].type & MFT_OWNERDRAW)
            drawOwnerDrawn(hdc, owner, menu, items[i], layout.rects[i], isHot);
        else
            drawItem(hdc, items[i], layout.rects[i], isHot);
    }
}

int itemAt(const MenuLayout& layout, POINT at) {
    for (size_t i = 0; i < layout.rects.size(); ++i) {
        const RECT& r = layout.rects[i];
        // Half-open on the right and bottom, so a point on the line between two rows belongs to
        // the lower one. The first hit is returned.
        if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

char mnemonicOf(const MenuItem& item) {
    // Item types that carry no text have no mnemonic.
    if (item.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)) return 0;
    const std::string& text = item.text;
    // Stops one character before the end, so a trailing '&' is not a mnemonic, and "&&" is skipped
    // as a literal. Example: "R&&D &Tools" gives 't'.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

} // namespace platform::menus
