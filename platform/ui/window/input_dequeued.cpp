// What Windows sends as a mouse message leaves the queue: WM_NCHITTEST to find the part under the
// pointer (a window answering HTTRANSPARENT hands the message to the one beneath), WM_PARENTNOTIFY
// for a press on a child, WM_MOUSEACTIVATE and the activation it asks for when a button goes down
// on a window that is not active, and WM_SETCURSOR so the window can choose its cursor. Key and
// button messages also move the key state GetKeyState reports. Only the toolkit's own input
// counts: an input message someone posted by hand is delivered as it is.
#include "ui/window/input.h"

#include "ui/window/placement.h"
#include "ui/window/window_state.h"

#include <algorithm>
#include <deque>

namespace platform::ui {
namespace {

struct InputMark {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Toolkit input messages posted and not yet taken, oldest first. Kernel lock held.
std::deque<InputMark>& marks() {
    static std::deque<InputMark> pending;
    return pending;
}

bool isMouseMessage(UINT message) {
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}

bool isButtonPress(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

bool takeMark(const MSG& msg) {
    auto lock = lockKernel();
    auto& pending = marks();
    auto found = std::find_if(pending.begin(), pending.end(), [&](const InputMark& m) {
        return m.hwnd == msg.hwnd && m.message == msg.message && m.wParam == msg.wParam &&
               m.lParam == msg.lParam;
    });
    if (found == pending.end()) return false;
    pending.erase(found);
    return true;
}

LPARAM pointParam(QPoint at) {
    return MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y()));
}

// The pointer on the screen, from the message's client coordinates.
QPoint screenPoint(const MSG& msg) {
    QPoint at(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
    auto lock = lockKernel();
    return at + clientOrigin(msg.hwnd);
}

// Whether a visible window contains a screen point. Kernel lock held.
bool under(HWND hwnd, QPoint screen) {
    auto w = findWindow(hwnd);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) return false;
    QPoint local = screen - clientOrigin(hwnd);
    return QRect(0, 0, w->clientRect.right, w->clientRect.bottom).contains(local);
}

// The window beneath one that called itself transparent: a lower sibling under the point (its
// deepest child there), else the parent. Null when there is none on this side.
HWND beneath(HWND hwnd, QPoint screen) {
    auto lock = lockKernel();
    auto w = findWindow(hwnd);
    if (!w) return nullptr;
    bool child = isChildWindow(*w);
    std::vector<HWND>* siblings = childList(child ? w->parent : nullptr);
    HWND found = nullptr;
    if (siblings) {
        auto at = std::find(siblings->begin(), siblings->end(), hwnd);
        for (; at != siblings->end() && !found; ++at) {
            if (*at != hwnd && under(*at, screen) && findWindow(*at)->threadId == w->threadId)
                found = *at;
        }
    }
    if (!found) return child ? w->parent : nullptr;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (HWND inner : findWindow(found)->children) {
            if (under(inner, screen)) {
                found = inner;
                deeper = true;
                break;
            }
        }
    }
    return found;
}

// Asks for the hit-test code, passing the message on to the window beneath while the one asked
// answers HTTRANSPARENT.
LRESULT hitTest(MSG* msg, QPoint screen) {
    for (int depth = 0; depth < 64; ++depth) {
        LRESULT hit = SendMessage(msg->hwnd, WM_NCHITTEST, 0, pointParam(screen));
        if (hit != HTTRANSPARENT) return hit;
        HWND next = beneath(msg->hwnd, screen);
        if (!next) return HTCLIENT;
        QPoint local;
        {
            auto lock = lockKernel();
            local = screen - clientOrigin(next);
        }
        msg->hwnd = next;
        msg->lParam = pointParam(local);
    }
    return HTCLIENT;
}

UINT pressOf(UINT message) {
    switch (message) {
    case WM_LBUTTONDBLCLK:
        return WM_LBUTTONDOWN;
    case WM_RBUTTONDBLCLK:
        return WM_RBUTTONDOWN;
    case WM_MBUTTONDBLCLK:
        return WM_MBUTTONDOWN;
    default:
        return message;
    }
}

// A press on a child tells each ancestor, the point in that ancestor's client coordinates, up to
// the top-level window or a child that asked for silence (WS_EX_NOPARENTNOTIFY).
void notifyParentsOfPress(HWND hwnd, UINT message, QPoint screen) {
    for (HWND at = hwnd;;) {
        HWND parent;
        QPoint local;
        {
            auto lock = lockKernel();
            auto w = findWindow(at);
            if (!w || !isChildWindow(*w) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
            parent = w->parent;
            local = screen - clientOrigin(parent);
        }
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(pressOf(message), 0), pointParam(local));
        at = parent;
    }
}

// Asks the clicked window whether the click activates its top-level window; true when the click
// is to be swallowed.
bool mouseActivate(HWND hwnd, LRESULT hit, UINT message) {
    HWND top;
    {
        auto lock = lockKernel();
        top = topLevelOf(hwnd);
    }
    if (!top) return false;
    LRESULT answer = SendMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                 MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
    if (answer == MA_NOACTIVATE) return false;
    if (answer == MA_NOACTIVATEANDEAT) return true;
    if (IsWindow(top)) activate(top, WA_CLICKACTIVE);
    return answer == MA_ACTIVATEANDEAT;
}

} // namespace

void markInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& pending = marks();
    // Messages of windows destroyed meanwhile were dropped with them; so are their marks.
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [](const InputMark& m) { return !findWindow(m.hwnd); }),
                  pending.end());
    pending.push_back(InputMark{hwnd, message, wParam, lParam});
}

bool inputTaken(MSG* msg) {
    bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
    if ((!key && !isMouseMessage(msg->message)) || !takeMark(*msg)) return true;
    noteTakenInput(*msg);
    if (key) return true;
    // The capturing window owns the pointer and its cursor: nothing more is asked.
    if (sessionCapture()) return true;
    QPoint screen = screenPoint(*msg);
    LRESULT hit = hitTest(msg, screen);
    HWND hwnd = msg->hwnd;
    const UINT taken = msg->message;
    // Over a window scroll bar the press and moves are non-client ones, at screen coordinates.
    if (hit == HTVSCROLL || hit == HTHSCROLL) {
        msg->message += WM_NCMOUSEMOVE - WM_MOUSEMOVE;
        msg->wParam = static_cast<WPARAM>(hit);
        msg->lParam = pointParam(screen);
    }
    bool swallow = false;
    if (isButtonPress(taken)) notifyParentsOfPress(hwnd, taken, screen);
    if (isButtonPress(taken) && IsWindow(hwnd) && hwnd != sessionActive())
        swallow = mouseActivate(hwnd, hit, taken);
    if (IsWindow(hwnd)) {
        SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                    MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg->message)));
    }
    return !swallow && IsWindow(hwnd);
}

} // namespace platform::ui
