// tooltips_class32: tools are windows (TTF_IDISHWND) or rectangles of a window; mouse messages
// reach the tip through TTM_RELAYEVENT, or by themselves when the tool's window is subclassed
// (TTF_SUBCLASS). Resting on a tool for the initial delay of the layer clock shows the tip; its
// text comes from the tool, from a string resource of the tool's module, or, for
// LPSTR_TEXTCALLBACK, from TTN_NEEDTEXT sent to the tool's window. A tracking tool (TTF_TRACK)
// ignores the mouse: the program shows it with TTM_TRACKACTIVATE and moves it with
// TTM_TRACKPOSITION.
#include "base/text_out.h"
#include "ui/controls/control.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

namespace platform::ui::controls {
namespace {

// Timer ids on the tip window. The show timer waits out the initial delay; the hide timer is the
// auto-pop delay.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
// Pixels between the frame and the text; show and paint must agree on it.
constexpr int kPadding = 3;
// A TOOLINFO from the oldest headers ends before lParam; every later one is at least that long.
constexpr UINT kSmallestToolInfo = offsetof(TOOLINFO, lParam);

// A tool is identified by hwnd and id together. With TTF_IDISHWND the id is itself the window and
// rect is ignored. Its text comes from exactly one of resource, callback or text.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE instance = nullptr;
    bool callback = false;
    UINT resource = 0; // a string resource of `instance` holds the text
    std::string text;
    LPARAM lParam = 0;
};

struct TooltipState : ControlState {
    std::vector<Tool> tools;
    // Index into `tools`. deleteTool shifts it down when an earlier tool is removed.
    int current = -1; // the tool under the mouse
    bool shown = false;
    bool active = true;
    int maxWidth = -1;
    int initial = -1; // delays in ms; -1 for the defaults
    int autoPop = -1;
    int reshow = -1;
    // The text measured by show and drawn by paint; it is refreshed only when the tool's text is
    // asked for again.
    std::string shownText;
    bool tracking = false; // a TTF_TRACK tool is shown by TTM_TRACKACTIVATE
    POINT trackAt{};       // screen point of TTM_TRACKPOSITION
};

// With no TTM_SETDELAYTIME, the double-click time is used, e.g. 500 ms.
int initialDelay(const TooltipState& s) {
    return s.initial >= 0 ? s.initial : static_cast<int>(GetDoubleClickTime());
}

int autoPopDelay(const TooltipState& s) {
    // The default is ten times the double-click time: 500 ms gives 5000 ms.
    return s.autoPop >= 0 ? s.autoPop : 10 * static_cast<int>(GetDoubleClickTime());
}

// Windows whose procedure a tooltip replaced (TTF_SUBCLASS): the procedure to hand on to and
// the tips that hear the window's mouse messages.
struct Subclass {
    WNDPROC original = nullptr;
    std::vector<HWND> tips;
};

// Shared by every tip in the process. It is allocated once and never freed, so it stays usable
// during static destruction.
std::map<HWND, Subclass>& subclasses() {
    static auto* map = new std::map<HWND, Subclass>;
    return *map;
}

HWND toolWindow(const Tool& t) {
    return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd;
}

// Compares hwnd and uId even for TTF_IDISHWND tools, so lookups need the same pair the tool was
// added with.
bool sameTool(const Tool& t, const TOOLINFO* info) {
    return t.hwnd == info->hwnd && t.id == info->uId;
}

// A linear search where the first match wins. addTool does not refuse duplicates, so a repeated
// pair finds only its earliest entry.
int findTool(const TooltipState& s, const TOOLINFO* info) {
    for (size_t i = 0; i < s.tools.size(); ++i) {
        if (sameTool(s.tools[i], info)) return static_cast<int>(i);
    }
    return -1;
}

bool validInfo(const TOOLINFO* info) {
    return info && info->cbSize >= kSmallestToolInfo;
}

// A string resource's text, or nothing when the module has no such string.
std::string resourceText(HINSTANCE instance, UINT id) {
    const char* text = nullptr;
    // With a buffer length of 0, LoadString stores a pointer to the resource's own text, which
    // need not end in a null. That is why the copy is bounded by the returned length.
    int length = LoadString(instance, id, reinterpret_cast<LPSTR>(&text), 0);
    return length > 0 && text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

void setText(Tool& t, const TOOLINFO* info) {
    t.callback = info->lpszText == LPSTR_TEXTCALLBACK;
    // An integer resource id in lpszText, told apart by IS_INTRESOURCE, selects a string of
    // info->hinst. Any other non-null pointer is copied at once, and null leaves empty text.
    bool resource = !t.callback && info->lpszText && IS_INTRESOURCE(info->lpszText);
    t.resource = resource ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(info->lpszText)) : 0;
    if (resource) t.instance = info->hinst;
    t.text = !t.callback && !resource && info->lpszText ? info->lpszText : "";
}

LRESULT CALLBACK relayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The first tip to subclass a window saves the window's procedure. Later tips only join its list,
// and a tip already listed is not added twice.
void subclass(HWND window, HWND tip) {
    auto& map = subclasses();
    auto found = map.find(window);
    if (found == map.end()) {
        Subclass entry;
        entry.original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(relayProc)));
        found = map.emplace(window, entry).first;
    }
    if (std::find(found->second.tips.begin(), found->second.tips.end(), tip) == found->second.tips.end())
        found->second.tips.push_back(tip);
}

// The saved procedure goes back only when the last tip leaves, and only if relayProc is still the
// window's procedure. The map entry is dropped either way.
void unsubclass(HWND window, HWND tip) {
    auto& map = subclasses();
    auto found = map.find(window);
    if (found == map.end()) return;
    auto& tips = found->second.tips;
    tips.erase(std::remove(tips.begin(), tips.end(), tip), tips.end());
    if (!tips.empty()) return;
    if (IsWindow(window) &&
        GetWindowLongPtr(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(relayProc))
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second.original));
    map.erase(found);
}

bool isMouse(UINT msg) {
    // Covers moves and left, right and middle buttons; the wheel and later mouse messages lie
    // above WM_MBUTTONDBLCLK.
    return msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK;
}

LRESULT CALLBACK relayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto found = subclasses().find(hwnd);
    if (found == subclasses().end()) return DefWindowProc(hwnd, msg, wParam, lParam);
    WNDPROC original = found->second.original;
    if (isMouse(msg)) {
        MSG relayed{hwnd, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        // Copied first because a tip handling TTM_RELAYEVENT may subclass or unsubclass and so
        // change the map entry.
        std::vector<HWND> tips = found->second.tips;
        for (HWND tip : tips) SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    // The entry is removed before the window's own procedure sees WM_NCDESTROY, so no handle of a
    // dead window stays in the map.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        subclasses().erase(hwnd);
    }
    return CallWindowProc(original, hwnd, msg, wParam, lParam);
}

// The tool under a point of `window` (client coordinates), or -1.
int toolAt(const TooltipState& s, HWND window, POINT at) {
    // Tools are tried in the order they were added, and the first hit wins. A TTF_IDISHWND tool
    // covers its whole window.
    for (size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        if (t.flags & TTF_TRACK) continue; // shown by the program, never by the mouse
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == window) return static_cast<int>(i);
        } else if (t.hwnd == window && PtInRect(&t.rect, at)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Both timers die even when nothing is shown, which cancels a pending show. TTN_POP goes to the
// tool's window only if the tip was visible. `current` is kept.
void hide(HWND tip, TooltipState& s) {
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kHideTimer);
    if (!s.shown) return;
    s.shown = false;
    ShowWindow(tip, SW_HIDE);
    if (s.current >= 0 && s.current < static_cast<int>(s.tools.size())) {
        NMHDR header{tip, s.tools[s.current].id, TTN_POP};
        SendMessage(s.tools[s.current].hwnd, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
}

std::string toolText(HWND tip, Tool& t) {
    // The order of precedence is resource string, then stored text, then asking the owner.
    if (t.resource) return resourceText(t.instance, t.resource);
    if (!t.callback) return t.text;
    NMTTDISPINFO info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = t.id;
    info.hdr.code = TTN_GETDISPINFO;
    info.uFlags = t.flags;
    info.lParam = t.lParam;
    info.lpszText = info.szText; // where an owner that writes through the pointer writes
    SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    // The answer is a string of the owner's, a string resource of info.hinst, or szText.
    std::string text;
    // If the owner left the pointer at szText, cleared it, or left the callback marker, the answer
    // is read from szText, bounded by its size.
    if (info.lpszText == LPSTR_TEXTCALLBACK || info.lpszText == info.szText || !info.lpszText)
        text.assign(info.szText, strnlen(info.szText, sizeof info.szText));
    else if (IS_INTRESOURCE(info.lpszText))
        text = resourceText(info.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.lpszText)));
    else
        text = info.lpszText;
    // TTF_DI_SETITEM: keep this text and ask no more.
    if (info.uFlags & TTF_DI_SETITEM) {
        t.callback = false;
        t.text = text;
    }
    return text;
}

// Does nothing while inactive or when the text comes out empty. Size example: text measured 80 by
// 13 makes a window 80+6+2 = 88 by 21 (padding on both sides plus the 1-pixel frame). paint then
// insets 4 on each side, giving the 80-pixel text area back.
void show(HWND tip, TooltipState& s) {
    KillTimer(tip, kShowTimer);
    if (!s.active || s.current < 0 || s.current >= static_cast<int>(s.tools.size())) return;
    Tool& t = s.tools[s.current];
    s.shownText = toolText(tip, t);
    if (s.shownText.empty()) return;
    NMHDR header{tip, t.id, TTN_SHOW};
    SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&header));
    HDC dc = GetDC(tip);
    HGDIOBJ old = SelectObject(dc, fontOf(s));
    RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth : 10000, 0};
    // With no maximum width, the text is measured as one line within a 10000-pixel bound; a
    // positive maxWidth makes it wrap at that width.
    UINT format = DT_CALCRECT | DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawText(dc, s.shownText.c_str(), static_cast<int>(s.shownText.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    // A tracking tip stands at its tracking point (TTF_ABSOLUTE) or just below it; the others
    // below the mouse pointer.
    POINT at = s.trackAt;
    if (!s.tracking) GetCursorPos(&at);
    // The offset is 20 pixels below the mouse, 2 below a tracking point, and 0 with TTF_ABSOLUTE.
    int below = s.tracking ? ((t.flags & TTF_ABSOLUTE) ? 0 : 2) : 20;
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y + below, r.right + 2 * kPadding + 2, r.bottom + 2 * kPadding + 2,
                 SWP_NOACTIVATE);
    ShowWindow(tip, SW_SHOWNA);
    s.shown = true;
    InvalidateRect(tip, nullptr, TRUE);
    // A tracking tip stays until the program deactivates it.
    if (!s.tracking) SetTimer(tip, kHideTimer, static_cast<UINT>(autoPopDelay(s)), nullptr);
}

void trackActivate(HWND tip, TooltipState& s, bool on, const TOOLINFO* info) {
    int index = validInfo(info) ? findTool(s, info) : -1;
    if (!on) {
        // Turning off with an unknown or invalid TOOLINFO still ends any tracking that is under
        // way.
        if (s.tracking && (index < 0 || index == s.current)) {
            hide(tip, s);
            s.tracking = false;
            s.current = -1;
        }
        return;
    }
    // Only a registered TTF_TRACK tool can be activated. Any tip already showing is hidden first,
    // so its TTN_POP comes before the new TTN_SHOW.
    if (index < 0 || !(s.tools[index].flags & TTF_TRACK)) return;
    hide(tip, s);
    s.tracking = true;
    s.current = index;
    show(tip, s);
}

void trackPosition(HWND tip, TooltipState& s, LPARAM lParam) {
    // The point is stored even before activation, so trackActivate shows the tip there. While the
    // tip is hidden, nothing moves.
    s.trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!s.tracking || !s.shown) return;
    int below = (s.tools[s.current].flags & TTF_ABSOLUTE) ? 0 : 2;
    SetWindowPos(tip, HWND_TOPMOST, s.trackAt.x, s.trackAt.y + below, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE);
}

void relay(HWND tip, TooltipState& s, const MSG* msg) {
    // The mouse is ignored while a tracking tip is up. Any press or other non-move mouse message
    // hides the tip.
    if (!msg || !s.active || s.tracking) return;
    if (msg->message != WM_MOUSEMOVE) {
        if (isMouse(msg->message)) hide(tip, s); // a press ends the tip
        return;
    }
    int tool = toolAt(s, msg->hwnd, POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)});
    // Moving within the same tool does not restart the delay. Entering another tool hides the old
    // tip and starts the initial delay; leaving every tool sets current to -1.
    if (tool == s.current) return;
    hide(tip, s);
    s.current = tool;
    if (tool >= 0) SetTimer(tip, kShowTimer, static_cast<UINT>(initialDelay(s)), nullptr);
}

// Fails only for a missing or too-small TOOLINFO. lParam is read only when the caller's structure
// reaches it.
LRESULT addTool(HWND tip, TooltipState& s, const TOOLINFO* info) {
    if (!validInfo(info)) return FALSE;
    Tool t;
    t.flags = info->uFlags;
    t.hwnd = info->hwnd;
    t.id = info->uId;
    t.rect = info->rect;
    t.instance = info->hinst;
    t.lParam = info->cbSize >= sizeof(TOOLINFO) ? info->lParam : 0;
    setText(t, info);
    if (t.flags & TTF_SUBCLASS) subclass(toolWindow(t), tip);
    s.tools.push_back(t);
    return TRUE;
}

void deleteTool(HWND tip, TooltipState& s, const TOOLINFO* info) {
    if (!validInfo(info)) return;
    int index = findTool(s, info);
    if (index < 0) return;
    if (index == s.current) hide(tip, s);
    // Copied before erase, which would invalidate a reference into the vector.
    Tool t = s.tools[index];
    s.tools.erase(s.tools.begin() + index);
    if (s.current == index) {
        s.current = -1;
        s.tracking = false;
    }
    if (s.current > index) --s.current;
    // The window is released only when no other subclassing tool of this tip still names it.
    if (t.flags & TTF_SUBCLASS) {
        bool stillUsed = std::any_of(s.tools.begin(), s.tools.end(), [&](const Tool& other) {
            return (other.flags & TTF_SUBCLASS) && toolWindow(other) == toolWindow(t);
        });
        if (!stillUsed) unsubclass(toolWindow(t), tip);
    }
}

// Fills only the fields it stores; the text is left untouched, and TTM_GETTEXT is how callers get
// it.
void fillInfo(const Tool& t, TOOLINFO* info) {
    info->uFlags = t.flags;
    info->hwnd = t.hwnd;
    info->uId = t.id;
    info->rect = t.rect;
    info->hinst = t.instance;
    if (info->cbSize >= sizeof(TOOLINFO)) info->lParam = t.lParam;
}

void paint(HWND tip, TooltipState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tip, &ps);
    RECT client;
    GetClientRect(tip, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    HGDIOBJ old = SelectObject(dc, fontOf(s));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT text = client;
    InflateRect(&text, -(kPadding + 1), -(kPadding + 1));
    DrawText(dc, s.shownText.c_str(), static_cast<int>(s.shownText.size()), &text,
             DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    EndPaint(tip, &ps);
}

bool tipMessage(HWND tip, TooltipState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Reinterpreted for every message, but used only by those whose lParam carries a TOOLINFO.
    auto* info = reinterpret_cast<TOOLINFO*>(lParam);
    LRESULT r = 0;
    switch (msg) {
    case TTM_ADDTOOL: r = addTool(tip, s, info); break;
    case TTM_DELTOOL: deleteTool(tip, s, info); break;
    case TTM_NEWTOOLRECT:
        if (validInfo(info)) {
            int index = findTool(s, info);
            if (index >= 0) s.tools[index].rect = info->rect;
        }
        break;
    case TTM_RELAYEVENT: relay(tip, s, reinterpret_cast<const MSG*>(lParam)); break;
    case TTM_POP:
        // TTM_POP does not take down a tracking tip; only TTM_TRACKACTIVATE can.
        if (!s.tracking) hide(tip, s);
        break;
    case TTM_TRACKACTIVATE: trackActivate(tip, s, wParam != 0, info); break;
    case TTM_TRACKPOSITION: trackPosition(tip, s, lParam); break;
    case TTM_UPDATE:
        if (s.shown) {
            // Re-asks for the current tool's text, which may send TTN_GETDISPINFO again, but does
            // not resize the tip.
            s.shownText = toolText(tip, s.tools[s.current]);
            InvalidateRect(tip, nullptr, TRUE);
        }
        break;
    case TTM_ACTIVATE:
        s.active = wParam != 0;
        if (!s.active) hide(tip, s);
        break;
    case TTM_SETMAXTIPWIDTH:
        r = s.maxWidth;
        // Answers the previous width. -1 or 0 means one unwrapped line.
        s.maxWidth = static_cast<int>(lParam);
        break;
    case TTM_GETMAXTIPWIDTH: r = s.maxWidth; break;
    case TTM_SETDELAYTIME: {
        // The low word is sign-extended, so -1 (0xFFFF) restores a default.
        int ms = static_cast<short>(LOWORD(lParam));
        switch (wParam) {
        case TTDT_INITIAL: s.initial = ms; break;
        case TTDT_AUTOPOP: s.autoPop = ms; break;
        case TTDT_RESHOW: s.reshow = ms; break;
        // Any other code, such as TTDT_AUTOMATIC, sets both delays from one value: 400 gives
        // initial 400 and auto-pop 4000. Reshow is left alone.
        default: s.initial = ms < 0 ? -1 : ms; s.autoPop = ms < 0 ? -1 : 10 * ms; break;
        }
        break;
    }
    case TTM_GETDELAYTIME:
        // The default reshow is a fifth of the initial delay: 500 gives 100.
        r = wParam == TTDT_AUTOPOP ? autoPopDelay(s) : wParam == TTDT_RESHOW ? (s.reshow >= 0 ? s.reshow : initialDelay(s) / 5)
                                                                           : initialDelay(s);
        break;
    case TTM_GETTOOLCOUNT: r = static_cast<LRESULT>(s.tools.size()); break;
    case TTM_GETTOOLINFO:
        if (validInfo(info)) {
            int index = findTool(s, info);
            if (index >= 0) {
                fillInfo(s.tools[index], info);
                r = TRUE;
            }
        }
        break;
    case TTM_SETTOOLINFO:
    case TTM_UPDATETIPTEXT:
        if (validInfo(info)) {
            int index = findTool(s, info);
            if (index >= 0) {
                Tool& t = s.tools[index];
                // TTM_UPDATETIPTEXT changes only the text; TTM_SETTOOLINFO also replaces rect and
                // flags.
                setText(t, info);
                if (msg == TTM_SETTOOLINFO) {
                    t.rect = info->rect;
                    t.flags = info->uFlags;
                }
                if (index == s.current && s.shown) {
                    s.shownText = toolText(tip, t);
                    InvalidateRect(tip, nullptr, TRUE);
                }
            }
        }
        break;
    case TTM_GETTEXT:
        if (validInfo(info) && info->lpszText) {
            int index = findTool(s, info);
            std::string text = index >= 0 ? toolText(tip, s.tools[index]) : std::string();
            // wParam gives the caller's buffer size, and 80 when it is zero.
            copyTextOut(text, info->lpszText, wParam ? static_cast<size_t>(wParam) : 80);
        }
        break;
    default: return false;
    }
    *result = r;
    return true;
}

LRESULT CALLBACK tooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TooltipState* s = trackState<TooltipState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    if (tipMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    switch (msg) {
    case WM_TIMER:
        // The show timer is killed inside show, so it fires once per tool entered.
        if (wParam == kShowTimer) show(hwnd, *s);
        if (wParam == kHideTimer) hide(hwnd, *s);
        return 0;
    // The tip never takes clicks or activation, so the tool's window keeps focus and input.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *s); return 0;
    case WM_DESTROY: {
        hide(hwnd, *s);
        // unsubclass is called once per subclassing tool. Repeats for the same window are
        // harmless, because later calls find this tip already gone from the list.
        std::vector<Tool> tools = s->tools;
        for (const Tool& t : tools) {
            if (t.flags & TTF_SUBCLASS) unsubclass(toolWindow(t), hwnd);
        }
        s->tools.clear();
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

const bool kRegistered = registerControlClass(TOOLTIPS_CLASS, tooltipProc, CS_DBLCLKS);

} // namespace
} // namespace platform::ui::controls
