// The menu loop. Like Windows, it takes the thread's keyboard and mouse input for itself while a
// menu is open: keys move the selection, a click outside every open menu closes them all, and other
// messages (timers, sockets, paint) are dispatched as usual. Each open level is a window of the
// menu class "#32768" that only paints; the loop does the rest.
#include "ui/menus/menu_track.h"

#include "ui/menus/menu_layout.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace platform::menus {
namespace {

// Windows' class name for menu windows.
constexpr char kMenuClass[] = "#32768";
constexpr UINT kPopupAlreadyActive = 1446; // ERROR_POPUP_ALREADY_ACTIVE
constexpr WPARAM kMsgfMenu = 2;            // MSGF_MENU in WM_ENTERIDLE

// One open menu in the cascade, with its own copy of the items, their layout and its window. hot
// is -1 when no row is selected.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    std::vector<MenuItem> items;
    MenuLayout layout;
    int hot = -1;
};

// Runs one modal menu session. levels_ is the open cascade with index 0 the first menu, done_ ends
// the loop, and chosen_ holds the picked command, 0 if none.
class Tracker {
public:
    explicit Tracker(const TrackRequest& request) : request_(request) {}
    UINT run(bool* ok);
    void cancel() { done_ = true; }
    void paint(HWND window, HDC hdc);
    bool itemRect(HMENU menu, UINT item, RECT* rect) const;

private:
    bool notify() const { return !(request_.flags & TPM_NONOTIFY); }
    // WM_ENTERMENULOOP's wParam: TRUE for a shortcut menu, FALSE for the system menu and the bar.
    BOOL popupLoop() const { return request_.systemMenu || request_.bar ? FALSE : TRUE; }
    bool openLevel(HMENU menu, int parentIndex, POINT at, const RECT* avoid);
    void closeLevelsAfter(size_t keep);
    void select(size_t level, int item, bool byMouse);
    void openSubmenu(size_t level, bool selectFirst);
    void choose(size_t level, int item);
    void step(int direction);
    void onKey(const MSG& msg);
    void onChar(char c);
    void onMouse(const MSG& msg);
    int levelAt(POINT screen) const;
    void finish();

    TrackRequest request_;
    std::vector<Level> levels_;
    bool done_ = false;
    UINT chosen_ = 0;
};

// The session running on this thread, if any, so the window procedure and the exported calls can
// reach it. Nested sessions save and restore it in trackMenu.
thread_local Tracker* tActive = nullptr;

LRESULT CALLBACK menuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        // Painting is delegated to the session; a menu window with no session paints nothing.
        if (hdc && tActive) tActive->paint(hwnd, hdc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    // paintMenu fills the whole window, so an erased background would only be painted over.
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        // A click on a menu window leaves activation where it is; the loop handles the click
        // itself.
        return MA_NOACTIVATE;
    case WM_CLOSE:
        // Closing only ends the session. The windows are destroyed later by closeLevelsAfter.
        if (tActive) tActive->cancel();
        return 0;
    case WM_SYSCOMMAND:
        // The toolkit closes a pop-up on a click anywhere outside it, even in another program.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            if (tActive) tActive->cancel();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void registerMenuClass() {
    // Registered once per process on first use. CS_GLOBALCLASS makes the class visible to every
    // module.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
        wc.lpfnWndProc = menuWindowProc;
        wc.lpszClassName = kMenuClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
}

bool isKeyMessage(UINT msg) {
    return msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
}

bool isMouseMessage(UINT msg) {
    // Non-client mouse messages are included so that onMouse ends the menu on clicks over window
    // frames.
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
           (msg >= WM_NCMOUSEMOVE && msg <= WM_NCLBUTTONDBLCLK);
}

// Separators cannot hold the selection. Disabled items can, but enabled() keeps choose from
// picking them.
bool selectable(const MenuItem& item) {
    return !(item.type & MFT_SEPARATOR);
}

bool enabled(const MenuItem& item) {
    return !(item.state & (MF_GRAYED | MF_DISABLED));
}

RECT screenRect() {
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

bool overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The menu's top-left corner for TrackPopupMenu's alignment flags, kept on the screen: a menu that
// would run off an edge opens on the other side of the point, then is pushed inside.
POINT placeTopLevel(UINT flags, POINT at, SIZE size, const RECT* exclude) {
    RECT screen = screenRect();
    int x = at.x, y = at.y;
    if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
    else if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
    if (flags & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    else if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
    // Example: at (1000, 500) with a 200 by 300 menu on a 1024 by 768 screen, the right edge would
    // reach 1200, so x becomes 800. The bottom would reach 800, so y becomes 200.
    if (x + size.cx > screen.right) x = at.x - size.cx;
    if (y + size.cy > screen.bottom) y = at.y - size.cy;
    // If the menu overlaps the exclusion rectangle, it moves below the rectangle or to its right,
    // depending on TPM_VERTICAL. If that runs off the screen, it goes to the other side.
    if (exclude) {
        RECT menu{x, y, x + size.cx, y + size.cy};
        if (overlaps(menu, *exclude)) {
            if (flags & TPM_VERTICAL) {
                y = exclude->bottom;
                if (y + size.cy > screen.bottom) y = exclude->top - size.cy;
            } else {
                x = exclude->right;
                if (x + size.cx > screen.right) x = exclude->left - size.cx;
            }
        }
    }
    // Last, the menu is clamped onto the screen. A menu larger than the screen keeps its top-left
    // corner on the screen.
    x = std::max<int>(screen.left, std::min<int>(x, screen.right - size.cx));
    y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - size.cy));
    return POINT{x, y};
}

UINT selectFlags(const MenuItem& item, bool systemMenu, bool byMouse) {
    // Type and state bits plus MF_HILITE, as WM_MENUSELECT reports them, with MF_POPUP for items
    // that own a submenu.
    UINT flags = (item.type | item.state) & 0xFFFF;
    if (item.sub) flags |= MF_POPUP;
    flags |= MF_HILITE;
    if (systemMenu) flags |= MF_SYSMENU;
    if (byMouse) flags |= MF_MOUSESELECT;
    return flags;
}

} // namespace

bool Tracker::openLevel(HMENU menu, int parentIndex, POINT at, const RECT* avoid) {
    // WM_INITMENUPOPUP goes out before the snapshot, so the owner can change the items just before
    // they are shown.
    if (notify()) {
        SendMessage(request_.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                    MAKELPARAM(parentIndex, request_.systemMenu ? TRUE : FALSE));
    }
    Level level;
    level.menu = menu;
    level.items = snapshot(menu);
    // An empty menu opens no level; for the first level, run() then finishes at once.
    if (level.items.empty()) return false; // Windows shows no empty menu
    level.layout = layoutMenu(request_.owner, level.items);
    SIZE size = level.layout.size;
    POINT corner;
    if (levels_.empty()) {
        corner = placeTopLevel(request_.flags, at, size, avoid);
    } else {
        // A submenu opens beside its item, on the left when the right has no room.
        RECT screen = screenRect();
        // at is beside the parent's right edge, and avoid is the parent's frame, so a submenu
        // flipped to the left ends at the parent's left edge.
        corner = at;
        if (corner.x + size.cx > screen.right && avoid) corner.x = avoid->left - size.cx;
        if (corner.y + size.cy > screen.bottom) corner.y = screen.bottom - size.cy;
        corner.x = std::max<LONG>(corner.x, 0);
        corner.y = std::max<LONG>(corner.y, 0);
    }
    registerMenuClass();
    level.window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMenuClass, "", WS_POPUP,
                                  corner.x, corner.y, size.cx, size.cy, request_.owner, nullptr,
                                  nullptr, nullptr);
    if (!level.window) return false;
    // The level is stored before the window is shown, because UpdateWindow paints at once and
    // paint() finds the level by its window.
    levels_.push_back(std::move(level));
    ShowWindow(levels_.back().window, SW_SHOWNA);
    UpdateWindow(levels_.back().window);
    return true;
}

void Tracker::closeLevelsAfter(size_t keep) {
    while (levels_.size() > keep) {
        Level& level = levels_.back();
        // Innermost levels close first. Each level leaves the stack before its window is
        // destroyed, so paint() never sees a level whose window is gone.
        if (notify()) {
            SendMessage(request_.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu),
                        MAKELPARAM(0, request_.systemMenu ? MF_SYSMENU : 0));
        }
        HWND window = level.window;
        levels_.pop_back();
        DestroyWindow(window);
    }
}

void Tracker::paint(HWND window, HDC hdc) {
    for (const Level& level : levels_) {
        if (level.window == window)
            paintMenu(hdc, request_.owner, level.menu, level.items, level.layout, level.hot);
    }
}

bool Tracker::itemRect(HMENU menu, UINT item, RECT* rect) const {
    for (const Level& level : levels_) {
        // The first open level showing the menu answers. Its rect is in the menu window's client
        // coordinates and is mapped to screen coordinates.
        if (level.menu != menu || item >= level.layout.rects.size()) continue;
        *rect = level.layout.rects[item];
        MapWindowPoints(level.window, nullptr, reinterpret_cast<POINT*>(rect), 2);
        return true;
    }
    return false;
}

void Tracker::select(size_t index, int item, bool byMouse) {
    Level& level = levels_[index];
    // Reselecting the hot item does nothing, so mouse moves within a row send no repeated
    // WM_MENUSELECT.
    if (level.hot == item) return;
    level.hot = item;
    InvalidateRect(level.window, nullptr, FALSE);
    if (item >= 0 && notify()) {
        const MenuItem& chosen = level.items[static_cast<size_t>(item)];
        // WM_MENUSELECT carries the index for popup items and the command id otherwise. Clearing
        // the selection sends nothing.
        UINT idOrIndex = chosen.sub ? static_cast<UINT>(item) : chosen.id;
        SendMessage(request_.owner, WM_MENUSELECT,
                    MAKEWPARAM(idOrIndex, selectFlags(chosen, request_.systemMenu, byMouse)),
                    reinterpret_cast<LPARAM>(level.menu));
    }
    UpdateWindow(level.window);
}

void Tracker::openSubmenu(size_t index, bool selectFirst) {
    // Any deeper level is closed first, whether or not a new one opens.
    closeLevelsAfter(index + 1);
    Level& level = levels_[index];
    if (level.hot < 0) return;
    const MenuItem& item = level.items[static_cast<size_t>(level.hot)];
    if (!item.sub || !enabled(item)) return;
    RECT itemRect = level.layout.rects[static_cast<size_t>(level.hot)];
    RECT frame;
    GetWindowRect(level.window, &frame);
    // The submenu overlaps the parent's border, and its first row lines up with the selected row.
    // Example: a frame top of 100 and a row top of 3 give a submenu top of 100.
    POINT at{frame.right - kMenuBorder, frame.top + itemRect.top - kMenuBorder};
    int parentIndex = level.hot;
    if (!openLevel(item.sub, parentIndex, at, &frame)) return;
    // Only keyboard opening selects the first selectable item; opening by mouse hover leaves the
    // submenu with no selection.
    if (selectFirst) {
        const Level& opened = levels_.back();
        for (size_t i = 0; i < opened.items.size(); ++i) {
            if (selectable(opened.items[i])) {
                select(levels_.size() - 1, static_cast<int>(i), false);
                break;
            }
        }
    }
}

void Tracker::choose(size_t index, int item) {
    const MenuItem& picked = levels_[index].items[static_cast<size_t>(item)];
    // Separators and disabled items are ignored, and a popup item opens its submenu instead of
    // ending the loop.
    if (!selectable(picked) || !enabled(picked)) return;
    if (picked.sub) {
        select(index, item, false);
        openSubmenu(index, true);
        return;
    }
    chosen_ = picked.id;
    done_ = true;
}

// Up and down move through the innermost menu, round its ends, past separators.
void Tracker::step(int direction) {
    size_t index = levels_.size() - 1;
    const Level& level = levels_[index];
    int count = static_cast<int>(level.items.size());
    int at = level.hot;
    for (int tries = 0; tries < count; ++tries) {
        // With no selection, down starts at the first item and up at the last; otherwise the index
        // wraps. Example: with four items and hot 3, down goes to 0. Trying at most count items
        // stops the search in a menu of only separators.
        at = at < 0 ? (direction > 0 ? 0 : count - 1) : (at + direction + count) % count;
        if (selectable(level.items[static_cast<size_t>(at)])) {
            select(index, at, false);
            return;
        }
    }
}

void Tracker::onKey(const MSG& msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        // TranslateMessage posts WM_CHAR for the key, which the loop later hands to onChar.
        TranslateMessage(&msg); // mnemonics come back as characters
        size_t index = levels_.size() - 1;
        Level& level = levels_[index];
        switch (msg.wParam) {
        case VK_DOWN:
            step(1);
            break;
        case VK_UP:
            step(-1);
            break;
        case VK_HOME:
            // Clearing hot lets step start from the first item. select still repaints, since hot
            // changes.
            level.hot = -1;
            step(1);
            break;
        case VK_END:
            level.hot = -1;
            step(-1);
            break;
        case VK_RIGHT:
            openSubmenu(index, true);
            break;
        case VK_LEFT:
            // Left closes only the innermost submenu; on the first level it does nothing.
            if (index > 0) closeLevelsAfter(index);
            break;
        case VK_ESCAPE:
            if (index > 0)
                closeLevelsAfter(index);
            else
                done_ = true;
            break;
        case VK_RETURN:
            if (level.hot >= 0) choose(index, level.hot);
            break;
        case VK_MENU:
        case VK_F10:
            // Alt leaves menu mode, unless it is still held from opening the menu.
            if (!(msg.lParam & (1 << 30))) done_ = true;
            break;
        default:
            break;
        }
        return;
    }
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) onChar(static_cast<char>(msg.wParam));
}

// A mnemonic picks its item: at once when only one item has it, one after the other otherwise.
// Items without one (owner-drawn) are left to the owner's WM_MENUCHAR.
void Tracker::onChar(char c) {
    // Control characters, such as those that Enter and Escape produce, are left to onKey.
    if (static_cast<unsigned char>(c) < 0x20) return;
    size_t index = levels_.size() - 1;
    Level& level = levels_[index];
    char key = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<int> matches;
    for (size_t i = 0; i < level.items.size(); ++i) {
        if (mnemonicOf(level.items[i]) == key) matches.push_back(static_cast<int>(i));
    }
    if (matches.size() == 1) {
        select(index, matches.front(), false);
        choose(index, matches.front());
        return;
    }
    if (!matches.empty()) {
        // Several items with the same mnemonic are cycled to the next match after the hot row,
        // wrapping. Example: with matches 1 and 4, hot 1 selects 4, hot 4 selects 1, and no
        // selection selects 1.
        auto next = std::upper_bound(matches.begin(), matches.end(), level.hot);
        select(index, next == matches.end() ? matches.front() : *next, false);
        return;
    }
    // With no match, the owner's WM_MENUCHAR decides. Its high word says execute, select or close,
    // and its low word gives the item index; any other answer beeps.
    LRESULT answer = 0;
    if (request_.owner) {
        UINT kind = MF_POPUP | (request_.systemMenu ? MF_SYSMENU : 0);
        answer = SendMessage(request_.owner, WM_MENUCHAR,
                             MAKEWPARAM(static_cast<unsigned char>(c), kind),
                             reinterpret_cast<LPARAM>(level.menu));
    }
    int item = LOWORD(answer);
    switch (HIWORD(answer)) {
    case MNC_EXECUTE:
        // LOWORD is never negative, so only the upper bound is tested.
        if (item < static_cast<int>(level.items.size())) {
            select(index, item, false);
            choose(index, item);
        }
        break;
    case MNC_SELECT:
        if (item < static_cast<int>(level.items.size())) select(index, item, false);
        break;
    case MNC_CLOSE:
        done_ = true;
        break;
    default:
        MessageBeep(0);
        break;
    }
}

int Tracker::levelAt(POINT screen) const {
    // Searched innermost first, since a submenu may overlap its parent.
    for (size_t i = levels_.size(); i-- > 0;) {
        RECT frame;
        GetWindowRect(levels_[i].window, &frame);
        if (screen.x >= frame.left && screen.x < frame.right && screen.y >= frame.top &&
            screen.y < frame.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void Tracker::onMouse(const MSG& msg) {
    POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST) {
        // Non-client messages mean the pointer is over some window's frame, and any of them except
        // a move ends the menu.
        if (msg.message != WM_NCMOUSEMOVE) done_ = true; // non-client clicks are outside
        return;
    }
    if (msg.message == WM_MOUSEWHEEL) return;
    // Client mouse coordinates are relative to the window the message was sent to, whichever
    // window that is.
    ClientToScreen(msg.hwnd, &screen);
    int index = levelAt(screen);
    bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                msg.message == WM_MBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                msg.message == WM_RBUTTONDBLCLK || msg.message == WM_MBUTTONDBLCLK;
    // Outside every open level, moves are ignored and any button press ends the session with
    // nothing chosen.
    if (index < 0) {
        if (down) done_ = true; // a click anywhere else leaves the menu
        return;
    }
    size_t level = static_cast<size_t>(index);
    POINT local = screen;
    ScreenToClient(levels_[level].window, &local);
    int item = itemAt(levels_[level].layout, local);
    if (msg.message == WM_MOUSEMOVE || down) {
        if (item < 0) return;
        // Moving onto a new row closes the deeper levels before selecting it.
        if (levels_[level].hot != item) {
            closeLevelsAfter(level + 1);
            select(level, item, true);
        }
        // Hovering a popup row opens its submenu once, when no deeper level is open.
        if (levels_[level].items[static_cast<size_t>(item)].sub && levels_.size() == level + 1)
            openSubmenu(level, false);
        return;
    }
    // A choice is made on button release. The right button counts only with TPM_RIGHTBUTTON, and
    // popup rows are never chosen this way.
    bool chooses = msg.message == WM_LBUTTONUP ||
                   (msg.message == WM_RBUTTONUP && (request_.flags & TPM_RIGHTBUTTON));
    if (chooses && item >= 0 && !levels_[level].items[static_cast<size_t>(item)].sub)
        choose(level, item);
}

void Tracker::finish() {
    closeLevelsAfter(0);
    // A WM_MENUSELECT with 0xFFFF flags and no menu tells the owner the menu has closed.
    // WM_EXITMENULOOP, like WM_ENTERMENULOOP, is sent even with TPM_NONOTIFY.
    if (notify()) SendMessage(request_.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(request_.owner, WM_EXITMENULOOP, popupLoop(), 0);
}

UINT Tracker::run(bool* ok) {
    *ok = false;
    SendMessage(request_.owner, WM_ENTERMENULOOP, popupLoop(), 0);
    // For a bar, WM_INITMENU names the bar rather than the popup being dropped.
    HMENU first = request_.bar ? request_.bar : request_.menu;
    if (notify()) SendMessage(request_.owner, WM_INITMENU, reinterpret_cast<WPARAM>(first), 0);
    // If the first level cannot open, ok stays false and the owner still gets the closing
    // messages.
    if (!openLevel(request_.menu, 0, request_.at, request_.exclude)) {
        finish();
        return 0;
    }
    *ok = true;
    // Opening by keyboard selects the first selectable item.
    if (request_.byKeyboard) step(1);
    MSG msg;
    while (!done_) {
        // All of the thread's messages pass through here while the menu is open. Keyboard and
        // mouse input is consumed, and everything else is dispatched.
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (done_) break;
            // When the queue is empty, the owner gets WM_ENTERIDLE with the innermost window. The
            // loop then sleeps only if that call neither ended the session nor queued a message.
            if (notify() && !levels_.empty())
                SendMessage(request_.owner, WM_ENTERIDLE, kMsgfMenu,
                            reinterpret_cast<LPARAM>(levels_.back().window));
            // The idle notice may have chosen, left or posted something.
            if (!done_ && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
            continue;
        }
        // WM_QUIT ends the menu and is posted again, so the enclosing message loop still sees it.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (isKeyMessage(msg.message))
            onKey(msg);
        else if (isMouseMessage(msg.message))
            onMouse(msg);
        else
            DispatchMessage(&msg);
    }
    finish();
    return chosen_;
}

UINT trackMenu(const TrackRequest& request, bool* ok) {
    *ok = false;
    if (!IsWindow(request.owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!IsMenu(request.menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return 0;
    }
    // A second session on the same thread is refused unless TPM_RECURSE asks for nesting.
    if (tActive && !(request.flags & TPM_RECURSE)) {
        SetLastError(kPopupAlreadyActive);
        return 0;
    }
    Tracker tracker(request);
    Tracker* outer = tActive;
    // The outer session, if any, is restored after the inner one returns.
    tActive = &tracker;
    UINT chosen = tracker.run(ok);
    tActive = outer;
    return chosen;
}

bool endActiveMenu() {
    if (!tActive) return false;
    tActive->cancel();
    // A message posted to the thread wakes WaitMessage, so the loop sees done_.
    PostMessage(nullptr, WM_NULL, 0, 0); // wakes the loop
    return true;
}

} // namespace platform::menus

using namespace platform::menus;

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params) {
    TrackRequest request;
    request.menu = menu;
    request.flags = flags;
    request.at = POINT{x, y};
    request.owner = hwnd;
    // The exclusion rectangle is used only when the structure is large enough, and it is read only
    // while this call runs.
    if (params && params->cbSize >= sizeof(TPMPARAMS)) request.exclude = &params->rcExclude;
    bool ok = false;
    UINT chosen = trackMenu(request, &ok);
    if (!ok) return FALSE;
    // With TPM_RETURNCMD the command id is returned, 0 when nothing was chosen.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // The command comes after the menu has gone, as a posted message.
    if (chosen && !(flags & TPM_NONOTIFY)) PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
    // The reserved argument and the rectangle are ignored.
    return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

BOOL WINAPI GetMenuItemRect(HWND, HMENU menu, UINT item, LPRECT rect) {
    // Answers only while this thread has a menu open, and only for a menu in one of its open
    // levels. The window argument is not used.
    if (!rect || !tActive) return FALSE;
    return tActive->itemRect(menu, item, rect) ? TRUE : FALSE;
}

BOOL WINAPI EndMenu(void) {
    return endActiveMenu() ? TRUE : FALSE;
}
