// Toolkit input as window messages. Mouse messages go to the capture window when there is one,
// otherwise to the window under the pointer, in that window's client coordinates; key messages go
// to the focus window. The key-state table follows every event posted, so GetKeyState answers as
// of the input seen so far and GetAsyncKeyState asks the toolkit for the state right now.
#include "ui/window/input.h"

#include "base/clock.h"
#include "base/message_queue.h"
#include "base/window_class.h"
#include "ui/window/metrics.h"
#include "ui/qt_app.h"
#include "ui/window/gui_thread.h"
#include "ui/window/window_state.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <windows.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace platform::ui {
namespace {

// The keys as the input seen so far left them (GetAsyncKeyState)...
std::array<BYTE, 256>& keyTable() {
    static std::array<BYTE, 256> keys{};
    return keys;
}
// ...and as the messages the thread has taken off its queue left them (GetKeyState).
std::array<BYTE, 256>& takenKeyTable() {
    static std::array<BYTE, 256> keys{};
    return keys;
}
// Characters each key last produced: TranslateMessage turns them into WM_CHAR.
std::array<std::string, 256>& keyText() {
    static std::array<std::string, 256> text;
    return text;
}
// Keys the toolkit has reported at least once: their text (even none) is the toolkit's word.
std::array<bool, 256>& keyReported() {
    static std::array<bool, 256> reported{};
    return reported;
}

void setKeyIn(std::array<BYTE, 256>& table, int vk, bool down) {
    BYTE& state = table[vk & 0xFF];
    if (down && !(state & 0x80)) state ^= 0x01; // toggles on each press
    state = down ? (state | 0x80) : (state & ~0x80);
}

void setKey(int vk, bool down) {
    setKeyIn(keyTable(), vk, down);
}

const std::unordered_map<int, int>& keyMap() {
    static const std::unordered_map<int, int> table = {
        {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Tab, VK_TAB},
        {Qt::Key_Backtab, VK_TAB},       {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_RETURN},      {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL},   {Qt::Key_Alt, VK_MENU},
        {Qt::Key_Pause, VK_PAUSE},       {Qt::Key_CapsLock, VK_CAPITAL},
        {Qt::Key_Escape, VK_ESCAPE},     {Qt::Key_Space, VK_SPACE},
        {Qt::Key_PageUp, VK_PRIOR},      {Qt::Key_PageDown, VK_NEXT},
        {Qt::Key_End, VK_END},           {Qt::Key_Home, VK_HOME},
        {Qt::Key_Left, VK_LEFT},         {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},       {Qt::Key_Down, VK_DOWN},
        {Qt::Key_Print, VK_SNAPSHOT},    {Qt::Key_Insert, VK_INSERT},
        {Qt::Key_Delete, VK_DELETE},     {Qt::Key_Help, VK_HELP},
        {Qt::Key_Meta, VK_LWIN},         {Qt::Key_Menu, VK_APPS},
        {Qt::Key_NumLock, VK_NUMLOCK},   {Qt::Key_ScrollLock, VK_SCROLL},
        {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},
        {Qt::Key_Minus, VK_SUBTRACT},    {Qt::Key_Slash, VK_DIVIDE},
    };
    return table;
}

WPARAM mouseKeys() {
    const auto& keys = keyTable();
    WPARAM flags = 0;
    if (keys[VK_LBUTTON] & 0x80) flags |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) flags |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
    if (keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
    return flags;
}

void noteModifiers(Qt::KeyboardModifiers modifiers) {
    setKey(VK_SHIFT, modifiers & Qt::ShiftModifier);
    setKey(VK_CONTROL, modifiers & Qt::ControlModifier);
    setKey(VK_MENU, modifiers & Qt::AltModifier);
}

struct ButtonMessages {
    int vk;
    UINT down, up, dblclk;
};

const ButtonMessages* buttonMessages(Qt::MouseButton button) {
    static const ButtonMessages left{VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    static const ButtonMessages right{VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
    static const ButtonMessages middle{VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
    switch (button) {
    case Qt::LeftButton:
        return &left;
    case Qt::RightButton:
        return &right;
    case Qt::MiddleButton:
        return &middle;
    default:
        return nullptr;
    }
}

// Keypad digits and the decimal point have codes of their own; the other keypad keys already do.
int keypadKeyOf(int qtKey, int vk) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VK_NUMPAD0 + (qtKey - Qt::Key_0);
    if (qtKey == Qt::Key_Period || qtKey == Qt::Key_Comma) return VK_DECIMAL;
    return vk;
}

// The last press that may start a double click. Kernel lock held.
struct LastPress {
    HWND hwnd = nullptr;
    UINT down = 0;
    QPoint at;
    uint64_t ms = 0;
};
LastPress gLastPress;

// Windows' rule on the layer clock: a second press of the same button on the same window, within
// the double-click time and rectangle of the first, is a double click; the press after a double
// click starts over. Records this press.
bool pairsWithLastPress(HWND hwnd, UINT down, QPoint at, uint64_t doubleClickMs) {
    uint64_t now = clockNowMs();
    const LastPress& last = gLastPress;
    QPoint apart = at - last.at;
    bool pair = last.hwnd == hwnd && last.down == down && now - last.ms <= doubleClickMs &&
                std::abs(apart.x()) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                std::abs(apart.y()) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    gLastPress = pair ? LastPress{} : LastPress{hwnd, down, at, now};
    return pair;
}

} // namespace

int virtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
    auto found = keyMap().find(qtKey);
    return found == keyMap().end() ? 0 : found->second;
}

void postMouse(HWND hwnd, MouseAction action, const QMouseEvent& event) {
    HWND target;
    UINT message = WM_MOUSEMOVE;
    WPARAM keys;
    QPoint local;
    LPARAM lParam;
    const uint64_t doubleClickMs = GetDoubleClickTime();
    {
        auto lock = lockKernel();
        target = session().capture ? session().capture : hwnd;
        auto w = findWindow(target);
        if (!w) return;
        noteModifiers(event.modifiers());
        if (const ButtonMessages* m = buttonMessages(event.button())) {
            bool dblclks = w->windowClass && (w->windowClass->style & CS_DBLCLKS);
            if (action != MouseAction::Release && action != MouseAction::Move) {
                bool pair = pairsWithLastPress(target, m->down, event.globalPosition().toPoint(),
                                               doubleClickMs);
                message = pair || action == MouseAction::DoubleClick ? m->dblclk : m->down;
                if (!dblclks) message = m->down;
            }
            if (action == MouseAction::Release) message = m->up;
            if (action != MouseAction::Move) setKey(m->vk, action != MouseAction::Release);
        }
        keys = mouseKeys();
        notePointer(event.globalPosition().toPoint());
        local = event.globalPosition().toPoint() - clientOrigin(target);
        lParam = MAKELPARAM(static_cast<WORD>(local.x()), static_cast<WORD>(local.y()));
        markInput(target, message, keys, lParam);
    }
    postInput(target, message, keys, lParam);
}

void postWheel(HWND hwnd, const QWheelEvent& event) {
    int delta = event.angleDelta().y();
    if (delta == 0) return;
    HWND target;
    WPARAM keys;
    {
        auto lock = lockKernel();
        target = session().focus ? session().focus : hwnd;
        noteModifiers(event.modifiers());
        keys = mouseKeys();
    }
    // Wheel messages carry screen coordinates.
    QPoint at = event.globalPosition().toPoint();
    postInput(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)),
              MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y())));
}

void postKey(HWND hwnd, bool down, const QKeyEvent& event) {
    int vk = virtualKeyOf(event.key());
    if (event.modifiers() & Qt::KeypadModifier) vk = keypadKeyOf(event.key(), vk);
    if (vk == 0) return;
    HWND target;
    bool repeat, alt, unfocused;
    {
        auto lock = lockKernel();
        // With no focus window, keys go to the active window as system keys.
        unfocused = session().focus == nullptr;
        target = unfocused ? (session().active ? session().active : hwnd) : session().focus;
        repeat = down && (keyTable()[vk] & 0x80);
        // A modifier's own event may or may not list it among the modifiers: the key wins.
        noteModifiers(event.modifiers());
        setKey(vk, down);
        alt = (keyTable()[VK_MENU] & 0x80) != 0;
        if (down) {
            keyText()[vk] = ansiText(event.text());
            keyReported()[vk] = true;
        }
    }
    LPARAM info = 1 | ((event.nativeScanCode() & 0xFF) << 16);
    if (alt) info |= 1 << 29;
    if (repeat) info |= 1 << 30;
    if (!down) info |= (1u << 30) | (1u << 31);
    // F10 opens the menu bar: a system key even without Alt.
    bool sys = alt || vk == VK_F10 || unfocused;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    if (vk == VK_MENU && !down) message = WM_SYSKEYUP;
    {
        auto lock = lockKernel();
        markInput(target, message, static_cast<WPARAM>(vk), info);
    }
    postInput(target, message, static_cast<WPARAM>(vk), info);
}

void noteTakenInput(const MSG& msg) {
    struct Change {
        UINT message;
        int vk; // 0: the key in wParam
        bool down;
    };
    static const Change kChanges[] = {
        {WM_KEYDOWN, 0, true},
        {WM_SYSKEYDOWN, 0, true},
        {WM_KEYUP, 0, false},
        {WM_SYSKEYUP, 0, false},
        {WM_LBUTTONDOWN, VK_LBUTTON, true},
        {WM_LBUTTONDBLCLK, VK_LBUTTON, true},
        {WM_LBUTTONUP, VK_LBUTTON, false},
        {WM_RBUTTONDOWN, VK_RBUTTON, true},
        {WM_RBUTTONDBLCLK, VK_RBUTTON, true},
        {WM_RBUTTONUP, VK_RBUTTON, false},
        {WM_MBUTTONDOWN, VK_MBUTTON, true},
        {WM_MBUTTONDBLCLK, VK_MBUTTON, true},
        {WM_MBUTTONUP, VK_MBUTTON, false},
    };
    auto lock = lockKernel();
    for (const Change& c : kChanges) {
        if (c.message != msg.message) continue;
        setKeyIn(takenKeyTable(), c.vk ? c.vk : static_cast<int>(msg.wParam & 0xFF), c.down);
    }
}

namespace {

// The character a key gives on a US layout, for keys the toolkit never reported: ones a program
// posts itself (Alt+Space posted to open the system menu). Kernel lock held.
std::string layoutText(int vk) {
    const auto& keys = takenKeyTable();
    bool shift = keys[VK_SHIFT] & 0x80, control = keys[VK_CONTROL] & 0x80;
    bool alt = keys[VK_MENU] & 0x80, caps = keys[VK_CAPITAL] & 0x01;
    switch (vk) {
    case VK_SPACE: return " ";
    case VK_RETURN: return "\r";
    case VK_BACK: return "\b";
    case VK_TAB: return "\t";
    case VK_ESCAPE: return "\x1b";
    default: break;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return std::string(1, static_cast<char>('0' + vk - VK_NUMPAD0));
    if (vk >= '0' && vk <= '9') {
        static const char kShifted[] = ")!@#$%^&*(";
        return std::string(1, shift ? kShifted[vk - '0'] : static_cast<char>(vk));
    }
    if (vk >= 'A' && vk <= 'Z') {
        if (control && !alt) return std::string(1, static_cast<char>(vk - 'A' + 1));
        return std::string(1, static_cast<char>(shift != caps ? vk : vk - 'A' + 'a'));
    }
    return {};
}

} // namespace

BOOL translateKey(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    std::string text;
    {
        auto lock = lockKernel();
        int vk = static_cast<int>(msg->wParam & 0xFF);
        text = keyReported()[vk] ? keyText()[vk] : layoutText(vk);
    }
    UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    for (unsigned char c : text)
        PostMessage(msg->hwnd, message, c, msg->lParam);
    return TRUE;
}

} // namespace platform::ui

using namespace platform;
using namespace platform::ui;

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    QPoint at = cursorOnScreen();
    *point = POINT{at.x(), at.y()};
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    if (!QGuiApplication::instance() || !onGuiThread()) return FALSE;
    notePointer(QPoint(x, y));
    QCursor::setPos(x, y);
    return TRUE;
}

// The state as of the messages this thread has taken, so a handler sees the keys as they were when
// its message happened; GetAsyncKeyState tells how they are now.
SHORT WINAPI GetKeyState(int key) {
    processGuiEvents();
    auto lock = lockKernel();
    BYTE state = takenKeyTable()[key & 0xFF];
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

// Drag loops poll this without taking messages: look at the toolkit's own view of the buttons
// and modifiers first.
SHORT WINAPI GetAsyncKeyState(int key) {
    processGuiEvents();
    bool down;
    if (QGuiApplication::instance() && onGuiThread() &&
        (key == VK_LBUTTON || key == VK_RBUTTON || key == VK_MBUTTON)) {
        Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
        auto lock = lockKernel();
        bool table = keyTable()[key & 0xFF] & 0x80;
        down = table || (key == VK_LBUTTON && (buttons & Qt::LeftButton)) ||
               (key == VK_RBUTTON && (buttons & Qt::RightButton)) ||
               (key == VK_MBUTTON && (buttons & Qt::MiddleButton));
    } else {
        auto lock = lockKernel();
        down = keyTable()[key & 0xFF] & 0x80;
    }
    return static_cast<SHORT>(down ? 0x8000 : 0);
}

BOOL WINAPI GetKeyboardState(PBYTE state) {
    if (!state) return FALSE;
    processGuiEvents();
    auto lock = lockKernel();
    memcpy(state, takenKeyTable().data(), 256);
    return TRUE;
}
