// What Windows sends as a mouse message leaves the queue: WM_NCHITTEST to find the part under the
// pointer, WM_MOUSEACTIVATE and the activation it asks for when a button goes down on a window that
// is not active, and WM_SETCURSOR so the window can choose its cursor. Only the toolkit's own input
// counts: a mouse message someone posted by hand is delivered as it is.
#include "ui/input.h"

#include "ui/window_placement.h"
#include "ui/window_ui.h"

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

// Toolkit mouse messages posted and not yet taken, oldest first. Kernel lock held.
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

// The pointer on the screen, from the message's client coordinates.
LPARAM screenPoint(const MSG& msg) {
    QPoint at(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
    {
        auto lock = lockKernel();
        at += clientOrigin(msg.hwnd);
    }
    return MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y()));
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

void markMouseInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& pending = marks();
    // Messages of windows destroyed meanwhile were dropped with them; so are their marks.
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [](const InputMark& m) { return !findWindow(m.hwnd); }),
                  pending.end());
    pending.push_back(InputMark{hwnd, message, wParam, lParam});
}

bool mouseInputTaken(MSG* msg) {
    if (!isMouseMessage(msg->message) || !takeMark(*msg)) return true;
    // The capturing window owns the pointer and its cursor: nothing more is asked.
    if (GetCapture()) return true;
    HWND hwnd = msg->hwnd;
    LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, screenPoint(*msg));
    bool swallow = false;
    if (isButtonPress(msg->message) && IsWindow(hwnd) && hwnd != GetActiveWindow())
        swallow = mouseActivate(hwnd, hit, msg->message);
    if (IsWindow(hwnd)) {
        SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                    MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg->message)));
    }
    return !swallow && IsWindow(hwnd);
}

} // namespace platform::ui
