// Mouse and keyboard input as window messages: where clicks go and with which parameters, what
// capture, disabled windows and click activation change, what a click or a move brings besides the
// mouse message (the hit test, WM_MOUSEACTIVATE, WM_SETCURSOR choosing the cursor), key messages
// with their lParam bits, WM_CHAR from TranslateMessage, the key-state calls, the wheel and double
// clicks (timed on the manual clock).
#include <windows.h>

#include <vektest.h>

#include <gtest/gtest.h>

#include "support/message_recorder.h"

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace msgtest;

namespace {

using msgtest::Expected;
using msgtest::kLParam;
using msgtest::kPosted;
using msgtest::kSent;
using msgtest::kWParam;

msgtest::Reply gReply;

// Key and button state as the procedure saw it while handling a message.
struct StateSeen {
    HWND hwnd;
    UINT message;
    SHORT key;   // GetKeyState of the key the message is about
    SHORT async; // GetAsyncKeyState of the same key
    BYTE board;  // GetKeyboardState's byte for it
};
std::vector<StateSeen> gStates;

int keyOf(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return VK_RBUTTON;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return static_cast<int>(wParam);
    default:
        return 0;
    }
}

LRESULT CALLBACK inputProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    msgtest::record(hwnd, message, wParam, lParam);
    if (int key = keyOf(message, wParam)) {
        BYTE board[256] = {};
        GetKeyboardState(board);
        gStates.push_back({hwnd, message, GetKeyState(key), GetAsyncKeyState(key), board[key]});
    }
    return msgtest::answer(gReply, hwnd, message, wParam, lParam);
}

const char* inputClass(UINT style, const char* name, LPCSTR cursor = nullptr) {
    WNDCLASS wc{};
    wc.lpfnWndProc = inputProc;
    wc.lpszClassName = name;
    wc.style = style;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (cursor) wc.hCursor = LoadCursor(nullptr, cursor);
    RegisterClass(&wc);
    return name;
}
const char* plainClass() {
    static const char* name = inputClass(0, "InputPlain");
    return name;
}
const char* dblClass() {
    static const char* name = inputClass(CS_DBLCLKS, "InputDblClks");
    return name;
}
// Classes whose windows show the hand or the cross over their client area.
const char* handClass() {
    static const char* name = inputClass(0, "InputHand", IDC_HAND);
    return name;
}
const char* crossClass() {
    static const char* name = inputClass(0, "InputCross", IDC_CROSS);
    return name;
}

// Dispatches everything waiting, translating keys as an ordinary message loop does.
void pump(bool translate = true) {
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (translate) TranslateMessage(&msg);
            msgtest::dispatch(msg);
        }
    }
}

bool isInput(UINT m) {
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST);
}

// The input messages (keys, characters, mouse) the log holds, in order.
std::vector<msgtest::Seen> takeInput() {
    std::vector<msgtest::Seen> out;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (isInput(s.message)) out.push_back(s);
    }
    return out;
}

void expectInput(const std::vector<Expected>& expected, const char* context) {
    msgtest::expectFiltered(isInput, expected, context);
}

LPARAM at(int x, int y) {
    return MAKELPARAM(x, y);
}

// The messages a window saw, in order, without the rest.
std::vector<UINT> messagesOf(const std::vector<Seen>& seen, HWND hwnd) {
    std::vector<UINT> out;
    for (const Seen& s : seen) {
        if (s.hwnd == hwnd) out.push_back(s.message);
    }
    return out;
}
bool saw(const std::vector<Seen>& seen, HWND hwnd, UINT message) {
    for (const Seen& s : seen) {
        if (s.hwnd == hwnd && s.message == message) return true;
    }
    return false;
}

// The windows of the click tests: `other` is active before each click, `top` an inactive pop-up
// and `child` its child, with the hand as class cursor.
struct ClickScene {
    HWND other, top, child;
};

// lParam of a key message: repeat count 1, the scan code left out, bit 29 for Alt, bit 30 for
// "was down before", bit 31 for "is being released".
constexpr LPARAM kRepeatMask = 0xFFFF;
constexpr LPARAM kAltBit = 1 << 29;
constexpr LPARAM kWasDownBit = 1 << 30;
constexpr LPARAM kReleasingBit = static_cast<LPARAM>(1u << 31);

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        VekTestClockManual(TRUE);
        gReply = nullptr;
        top = make(plainClass(), WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
        a = make(plainClass(), WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
        b = make(plainClass(), WS_CHILD | WS_VISIBLE, 70, 10, 50, 50, top);
        SetActiveWindow(top);
        forget();
    }
    void TearDown() override {
        gReply = nullptr;
        ReleaseCapture();
        for (HWND hwnd : windows_) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        forget();
        VekTestClockManual(FALSE);
    }
    HWND make(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent = nullptr,
              DWORD exStyle = 0) {
        HWND hwnd = CreateWindowEx(exStyle, cls, "input", style, x, y, w, h, parent, nullptr,
                                   nullptr, nullptr);
        if (hwnd) windows_.push_back(hwnd);
        return hwnd;
    }
    void forget() {
        pump();
        msgtest::log().take();
        gStates.clear();
    }
    void mouse(HWND hwnd, UINT message, int x, int y) {
        ASSERT_TRUE(VekTestInjectMouse(hwnd, message, x, y));
        pump();
    }
    void key(HWND hwnd, int vk, bool down, const char* text = nullptr, bool translate = true) {
        ASSERT_TRUE(VekTestInjectKey(hwnd, vk, down ? TRUE : FALSE, text));
        pump(translate);
    }
    // A press and release a little later, as a hand makes it.
    void click(HWND hwnd, int x, int y) {
        mouse(hwnd, WM_LBUTTONDOWN, x, y);
        VekTestClockAdvance(30);
        mouse(hwnd, WM_LBUTTONUP, x, y);
    }
    // Puts the click tests' windows in place of the standard ones; what `answers_` holds for a
    // window and message is that window's reply.
    ClickScene clickScene() {
        DestroyWindow(top); // a and b with it
        top = a = b = nullptr;
        ClickScene scene{};
        scene.other = make(plainClass(), WS_POPUP | WS_VISIBLE, 300, 0, 100, 100);
        scene.top = make(plainClass(), WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
        scene.child = make(handClass(), WS_CHILD | WS_VISIBLE, 30, 40, 50, 50, scene.top);
        gReply = [this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            auto found = answers_.find({hwnd, message});
            if (found == answers_.end()) return std::nullopt;
            return found->second;
        };
        SetActiveWindow(scene.other);
        forget();
        return scene;
    }
    std::vector<HWND> windows_;
    HWND top = nullptr, a = nullptr, b = nullptr;
    std::map<std::pair<HWND, UINT>, LRESULT> answers_;
};

// ---- Mouse -------------------------------------------------------------------------------------

TEST_F(WindowInput, ButtonsArriveQueuedInClientCoordinatesWithTheirKeyFlags) {
    struct Case {
        UINT down, up;
        WPARAM held;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
        {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(msgtest::messageName(c.down));
        mouse(a, c.down, 5, 6);
        mouse(a, c.up, 7, 8);
        std::vector<msgtest::Seen> seen = takeInput();
        std::vector<msgtest::Seen> buttons;
        for (const msgtest::Seen& s : seen) {
            if (s.message != WM_MOUSEMOVE) buttons.push_back(s);
        }
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_TRUE(msgtest::matches(buttons[0],
                                     {a, c.down, kPosted | kWParam | kLParam, c.held, at(5, 6)}))
            << msgtest::describe(buttons[0]);
        EXPECT_TRUE(
            msgtest::matches(buttons[1], {a, c.up, kPosted | kWParam | kLParam, 0, at(7, 8)}))
            << msgtest::describe(buttons[1]);
        for (const msgtest::Seen& s : seen)
            EXPECT_EQ(s.hwnd, a);
        VekTestClockAdvance(1000);
    }
}

TEST_F(WindowInput, MouseMoveIsPrecededBySetCursorUpThroughTheParents) {
    mouse(a, WM_MOUSEMOVE, 12, 13);
    std::vector<msgtest::Seen> seen;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (s.message == WM_SETCURSOR || s.message == WM_MOUSEMOVE) seen.push_back(s);
    }
    const std::vector<Expected> expected = {
        {a, WM_SETCURSOR, kSent | kWParam | kLParam, reinterpret_cast<WPARAM>(a),
         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
        {top, WM_SETCURSOR, kSent | kWParam | kLParam, reinterpret_cast<WPARAM>(a),
         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
        {a, WM_MOUSEMOVE, kPosted | kWParam | kLParam, 0, at(12, 13)},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(msgtest::matches(seen[i], expected[i])) << i << msgtest::describe(seen[i]);
}

// Drag loops poll the cursor position while a button is held.
TEST_F(WindowInput, CursorPositionFollowsTheMouse) {
    SetCapture(a);
    mouse(a, WM_LBUTTONDOWN, 1, 1);
    mouse(a, WM_MOUSEMOVE, 12, 13);
    POINT cursor{};
    EXPECT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 100 + 10 + 12);
    EXPECT_EQ(cursor.y, 100 + 10 + 13);
    mouse(a, WM_MOUSEMOVE, -40, 200);
    EXPECT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 100 + 10 - 40);
    EXPECT_EQ(cursor.y, 100 + 10 + 200);
    mouse(a, WM_LBUTTONUP, -40, 200);
}

// Input messages carry the layer clock's time, as GetMessageTime reports while they are handled.
TEST_F(WindowInput, InputMessagesCarryTheClockTime) {
    LONG time = 0;
    gReply = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == b && (message == WM_LBUTTONDOWN || message == WM_KEYDOWN))
            time = GetMessageTime();
        return std::nullopt;
    };
    VekTestClockAdvance(12345);
    DWORD now = GetTickCount();
    mouse(b, WM_LBUTTONDOWN, 7, 9);
    EXPECT_EQ(static_cast<DWORD>(time), now);
    mouse(b, WM_LBUTTONUP, 7, 9);
    SetFocus(b);
    VekTestClockAdvance(2000);
    now = GetTickCount();
    key(b, 'T', true, "t");
    key(b, 'T', false);
    gReply = nullptr;
    EXPECT_EQ(static_cast<DWORD>(time), now);
}

// GetMessagePos gives the screen point of the mouse message being handled.
TEST_F(WindowInput, MessagePosIsTheScreenPoint) {
    DWORD pos = 0;
    gReply = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == b && message == WM_LBUTTONDOWN) pos = GetMessagePos();
        return std::nullopt;
    };
    mouse(b, WM_LBUTTONDOWN, 7, 9);
    mouse(b, WM_LBUTTONUP, 7, 9);
    gReply = nullptr;
    EXPECT_EQ(static_cast<short>(LOWORD(pos)), 100 + 70 + 7);
    EXPECT_EQ(static_cast<short>(HIWORD(pos)), 100 + 10 + 9);
}

// A press over a child is announced to its parent with the point in the parent's client terms.
TEST_F(WindowInput, PressesOnChildrenNotifyTheParent) {
    struct Case {
        UINT down;
        int x, y;
    };
    const Case cases[] = {{WM_LBUTTONDOWN, 3, 4}, {WM_RBUTTONDOWN, 5, 6}, {WM_MBUTTONDOWN, 7, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(msgtest::messageName(c.down));
        forget();
        mouse(b, c.down, c.x, c.y);
        mouse(b, c.down + 1, c.x, c.y);
        std::vector<msgtest::Seen> notes;
        for (const msgtest::Seen& s : msgtest::log().take()) {
            if (s.message == WM_PARENTNOTIFY) notes.push_back(s);
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].hwnd, top);
        EXPECT_EQ(LOWORD(notes[0].wParam), c.down);
        EXPECT_EQ(notes[0].lParam, at(70 + c.x, 10 + c.y));
        VekTestClockAdvance(1000);
    }
}

// The hit test comes first, with the point in screen coordinates.
TEST_F(WindowInput, HitTestPrecedesMouseMessages) {
    mouse(b, WM_MOUSEMOVE, 4, 5);
    std::vector<msgtest::Seen> seen;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (s.hwnd == b &&
            (s.message == WM_NCHITTEST || s.message == WM_SETCURSOR || s.message == WM_MOUSEMOVE))
            seen.push_back(s);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_NCHITTEST));
    EXPECT_EQ(seen[0].lParam, at(100 + 70 + 4, 100 + 10 + 5));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_SETCURSOR));
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_MOUSEMOVE));
}

// While a window holds the capture it gets all mouse input, in its own client coordinates.
TEST_F(WindowInput, CaptureRedirectsMouseInput) {
    SetCapture(a);
    forget();
    mouse(b, WM_MOUSEMOVE, 1, 2);
    mouse(b, WM_LBUTTONDOWN, 1, 2);
    // b's client (1, 2) is (71, 12) in the parent, (61, 2) in a.
    expectInput({{a, WM_MOUSEMOVE, kPosted | kLParam, 0, at(61, 2)},
                 {a, WM_LBUTTONDOWN, kPosted | kLParam, 0, at(61, 2)}},
                "input over b while a holds the capture");
    ReleaseCapture();
    forget();
    mouse(b, WM_LBUTTONUP, 1, 2);
    expectInput({{b, WM_LBUTTONUP, kPosted | kLParam, 0, at(1, 2)}}, "after release");
}

TEST_F(WindowInput, CapturedPointsLeftOfTheWindowAreNegative) {
    SetCapture(b);
    forget();
    mouse(a, WM_MOUSEMOVE, 2, 3);
    std::vector<msgtest::Seen> seen = takeInput();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, b);
    EXPECT_EQ(static_cast<short>(LOWORD(seen[0].lParam)), 12 - 70);
    EXPECT_EQ(static_cast<short>(HIWORD(seen[0].lParam)), 3);
}

// A close button destroys its whole window from inside its own click; what was still queued
// for the dead windows is dropped, and input keeps flowing to the living ones.
TEST_F(WindowInput, WindowsDestroyedInsideTheirClickHandler) {
    HWND other = make(plainClass(), WS_POPUP | WS_VISIBLE, 500, 100, 100, 100);
    gReply = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == a && message == WM_LBUTTONDOWN) {
            PostMessage(a, WM_USER + 5, 0, 0);
            PostMessage(top, WM_USER + 6, 0, 0);
            DestroyWindow(top);
            return 0;
        }
        return std::nullopt;
    };
    forget();
    mouse(a, WM_LBUTTONDOWN, 5, 5);
    gReply = nullptr;
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(VekTestInjectMouse(a, WM_LBUTTONUP, 5, 5));
    pump();
    mouse(other, WM_LBUTTONDOWN, 1, 1);
    mouse(other, WM_LBUTTONUP, 1, 1);
    std::vector<UINT> afterDeath;
    int otherPresses = 0;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (s.hwnd == other) {
            otherPresses += s.message == WM_LBUTTONDOWN;
            continue;
        }
        if (s.message == WM_USER + 5 || s.message == WM_USER + 6 ||
            (isInput(s.message) && s.message != WM_LBUTTONDOWN))
            afterDeath.push_back(s.message);
    }
    EXPECT_TRUE(afterDeath.empty());
    EXPECT_EQ(otherPresses, 1);
    VekTestClockAdvance(1000);
}

// Disabled windows, and children of disabled windows, receive no mouse input.
TEST_F(WindowInput, DisabledWindowsGetNoMouseInput) {
    struct Case {
        const char* name;
        HWND disable;
        HWND target;
    };
    HWND inner = make(plainClass(), WS_CHILD | WS_VISIBLE, 2, 2, 20, 20, b);
    const Case cases[] = {
        {"disabled child", a, a},
        {"child of a disabled child", b, inner},
        {"disabled top-level window", top, a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnableWindow(c.disable, FALSE);
        forget();
        mouse(c.target, WM_MOUSEMOVE, 3, 3);
        mouse(c.target, WM_LBUTTONDOWN, 3, 3);
        mouse(c.target, WM_LBUTTONUP, 3, 3);
        for (const msgtest::Seen& s : takeInput()) {
            EXPECT_NE(s.hwnd, c.target) << msgtest::describe(s);
            EXPECT_NE(s.hwnd, c.disable) << msgtest::describe(s);
        }
        EnableWindow(c.disable, TRUE);
        VekTestClockAdvance(1000);
    }
}

TEST_F(WindowInput, ButtonStateIsVisibleWhileHandlingTheButton) {
    mouse(a, WM_LBUTTONDOWN, 5, 5);
    mouse(a, WM_LBUTTONUP, 5, 5);
    ASSERT_EQ(gStates.size(), 2u);
    EXPECT_EQ(gStates[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_LT(gStates[0].key, 0);
    EXPECT_TRUE(gStates[0].board & 0x80);
    EXPECT_EQ(gStates[1].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_GE(gStates[1].key, 0);
    EXPECT_FALSE(gStates[1].board & 0x80);
    EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0);
}

TEST_F(WindowInput, HeldModifiersShowInButtonFlags) {
    SetFocus(a);
    key(a, VK_SHIFT, true);
    key(a, VK_CONTROL, true);
    forget();
    mouse(a, WM_LBUTTONDOWN, 5, 5);
    mouse(a, WM_LBUTTONUP, 5, 5);
    mouse(a, WM_MOUSEMOVE, 6, 6);
    key(a, VK_CONTROL, false);
    key(a, VK_SHIFT, false);
    std::vector<msgtest::Seen> seen = takeInput();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT | MK_CONTROL));
    EXPECT_EQ(seen[1].wParam, static_cast<WPARAM>(MK_SHIFT | MK_CONTROL));
    bool moved = false;
    for (const msgtest::Seen& s : seen) {
        if (s.message != WM_MOUSEMOVE) continue;
        moved = true;
        EXPECT_EQ(s.wParam, static_cast<WPARAM>(MK_SHIFT | MK_CONTROL))
            << "a move carries them too";
    }
    EXPECT_TRUE(moved);
}

// ---- Wheel -------------------------------------------------------------------------------------

// The wheel speaks to the window with the keyboard focus, with the turn and the key flags in
// wParam and the pointer in screen coordinates; a child that leaves it to DefWindowProc passes it
// to its parent unchanged.
TEST_F(WindowInput, WheelGoesToTheFocusAndUpTheParents) {
    struct Case {
        const char* name;
        int delta;
        bool childHandles;
        bool shiftHeld;
    };
    const Case cases[] = {
        {"one notch away", WHEEL_DELTA, false, false},
        {"two notches back", -2 * WHEEL_DELTA, false, false},
        {"handled by the child", WHEEL_DELTA, true, false},
        {"with Shift held", WHEEL_DELTA, false, true},
    };
    SetFocus(a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shiftHeld) key(a, VK_SHIFT, true);
        forget();
        gReply = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (c.childHandles && hwnd == a && message == WM_MOUSEWHEEL) return 0;
            return std::nullopt;
        };
        ASSERT_TRUE(VekTestInjectWheel(b, 3, 4, c.delta));
        pump();
        gReply = nullptr;
        if (c.shiftHeld) key(a, VK_SHIFT, false);
        std::vector<msgtest::Seen> wheels;
        for (const msgtest::Seen& s : msgtest::log().take()) {
            if (s.message == WM_MOUSEWHEEL) wheels.push_back(s);
        }
        ASSERT_EQ(wheels.size(), c.childHandles ? 1u : 2u);
        EXPECT_EQ(wheels[0].hwnd, a);
        if (!c.childHandles) {
            EXPECT_EQ(wheels[1].hwnd, top);
        }
        for (const msgtest::Seen& w : wheels) {
            EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w.wParam), c.delta);
            EXPECT_EQ(LOWORD(w.wParam), c.shiftHeld ? MK_SHIFT : 0);
            EXPECT_EQ(w.lParam, at(100 + 70 + 3, 100 + 10 + 4));
        }
    }
}

// ---- Click activation --------------------------------------------------------------------------

// WM_MOUSEACTIVATE starts at the child under the mouse; DefWindowProc hands it up to the parent.
// Both are told the top-level window that would be activated.
TEST_F(WindowInput, MouseActivateTravelsUpFromTheChild) {
    HWND other = make(plainClass(), WS_POPUP | WS_VISIBLE, 500, 100, 100, 100);
    SetActiveWindow(other);
    forget();
    mouse(b, WM_LBUTTONDOWN, 5, 5);
    mouse(b, WM_LBUTTONUP, 5, 5);
    std::vector<msgtest::Seen> asks;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (s.message == WM_MOUSEACTIVATE) asks.push_back(s);
    }
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].hwnd, b);
    EXPECT_EQ(asks[1].hwnd, top);
    for (const msgtest::Seen& s : asks) {
        EXPECT_EQ(s.wParam, reinterpret_cast<WPARAM>(top));
        EXPECT_EQ(s.lParam, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    }
    EXPECT_EQ(GetActiveWindow(), top);
}

// Clicking does not move the keyboard focus by itself: a click that activates a window gives
// the focus to that top-level window, and a click in an active window leaves the focus alone.
TEST_F(WindowInput, ClicksDoNotFocusChildren) {
    SetFocus(a);
    click(b, 5, 5);
    EXPECT_EQ(GetFocus(), a);
    HWND other = make(plainClass(), WS_POPUP | WS_VISIBLE, 500, 100, 100, 100);
    SetActiveWindow(other);
    VekTestClockAdvance(1000);
    click(b, 5, 5);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
}

// ---- Keyboard ----------------------------------------------------------------------------------

// Each key gives WM_KEYDOWN and WM_KEYUP with its virtual-key code; TranslateMessage adds
// WM_CHAR for keys that type something, with the key-down's lParam.
TEST_F(WindowInput, KeysAndTheCharactersTheyType) {
    struct Case {
        const char* name;
        int vk;
        const char* text;
        int character; // -1: none
    };
    const Case cases[] = {
        {"letter", 'A', "a", 'a'},
        {"capital letter", 'A', "A", 'A'},
        {"digit", '7', "7", '7'},
        {"euro sign, 0x80 in the suite's code page", 'E', "\x80", 0x80},
        {"space", VK_SPACE, " ", ' '},
        {"return", VK_RETURN, "\r", 0x0D},
        {"backspace", VK_BACK, "\b", 0x08},
        {"tab", VK_TAB, "\t", 0x09},
        {"escape", VK_ESCAPE, "\x1b", 0x1B},
        {"left arrow", VK_LEFT, nullptr, -1},
        {"delete", VK_DELETE, nullptr, -1},
        {"home", VK_HOME, nullptr, -1},
        {"F1", VK_F1, nullptr, -1},
        {"page down", VK_NEXT, nullptr, -1},
    };
    SetFocus(a);
    forget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key(a, c.vk, true, c.text);
        key(a, c.vk, false);
        std::vector<msgtest::Seen> seen = takeInput();
        std::vector<UINT> kinds;
        for (const msgtest::Seen& s : seen)
            kinds.push_back(s.message);
        std::vector<UINT> expected = {WM_KEYDOWN, WM_KEYUP};
        if (c.character >= 0) expected = {WM_KEYDOWN, WM_CHAR, WM_KEYUP};
        ASSERT_EQ(kinds, expected);
        const msgtest::Seen& down = seen.front();
        const msgtest::Seen& up = seen.back();
        EXPECT_EQ(down.hwnd, a);
        EXPECT_EQ(down.wParam, static_cast<WPARAM>(c.vk));
        EXPECT_EQ(down.how, static_cast<unsigned>(kPosted));
        EXPECT_EQ(down.lParam & kRepeatMask, 1);
        EXPECT_EQ(down.lParam & (kAltBit | kWasDownBit | kReleasingBit), 0);
        EXPECT_EQ(up.wParam, static_cast<WPARAM>(c.vk));
        EXPECT_EQ(up.lParam & kRepeatMask, 1);
        EXPECT_EQ(up.lParam & (kWasDownBit | kReleasingBit), kWasDownBit | kReleasingBit);
        if (c.character >= 0) {
            const msgtest::Seen& ch = seen[1];
            EXPECT_EQ(ch.hwnd, a);
            EXPECT_EQ(ch.wParam, static_cast<WPARAM>(c.character));
            EXPECT_EQ(ch.how, static_cast<unsigned>(kPosted));
            EXPECT_EQ(ch.lParam, down.lParam);
        }
    }
}

// Key messages a program posts itself, with no key behind them, still type their characters
// through TranslateMessage: posting Alt+Space is how programs open the system menu.
TEST_F(WindowInput, KeysAProgramPostsTypeTheirCharacters) {
    struct Case {
        const char* name;
        UINT message;
        int vk;
        LPARAM lParam;
        UINT typed; // 0: no character
        int character;
    };
    const Case cases[] = {
        {"Alt+Space gives a system space", WM_SYSKEYDOWN, VK_SPACE, 1 | kAltBit, WM_SYSCHAR, ' '},
        {"a letter without Shift is small", WM_KEYDOWN, 'K', 1, WM_CHAR, 'k'},
        {"digit", WM_KEYDOWN, '5', 1, WM_CHAR, '5'},
        {"return", WM_KEYDOWN, VK_RETURN, 1, WM_CHAR, 0x0D},
        {"an arrow types nothing", WM_KEYDOWN, VK_RIGHT, 1, 0, 0},
    };
    forget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PostMessage(a, c.message, static_cast<WPARAM>(c.vk), c.lParam));
        pump();
        std::vector<msgtest::Seen> seen = takeInput();
        ASSERT_EQ(seen.size(), c.typed ? 2u : 1u);
        if (!c.typed) continue;
        EXPECT_EQ(seen[1].message, c.typed);
        EXPECT_EQ(seen[1].wParam, static_cast<WPARAM>(c.character));
        EXPECT_EQ(seen[1].lParam, c.lParam);
    }
}

TEST_F(WindowInput, KeypadDigitsHaveTheirOwnCodes) {
    SetFocus(a);
    forget();
    key(a, VK_NUMPAD0 + 3, true, "3");
    key(a, VK_NUMPAD0 + 3, false);
    expectInput({{a, WM_KEYDOWN, kPosted | kWParam, VK_NUMPAD0 + 3},
                 {a, WM_CHAR, kPosted | kWParam, '3'},
                 {a, WM_KEYUP, kPosted | kWParam, VK_NUMPAD0 + 3}},
                "keypad 3");
}

// Keys go to the window with the keyboard focus, whichever window of it the toolkit reports.
TEST_F(WindowInput, KeysGoToTheFocusWindow) {
    SetFocus(b);
    forget();
    key(top, 'Z', true, "z");
    key(top, 'Z', false);
    expectInput({{b, WM_KEYDOWN, kPosted | kWParam, 'Z'},
                 {b, WM_CHAR, kPosted | kWParam, 'z'},
                 {b, WM_KEYUP, kPosted | kWParam, 'Z'}},
                "keys with the focus on b");
}

// With no focus anywhere, keys still reach the active window, as system keys.
TEST_F(WindowInput, KeysWithoutFocusGoToTheActiveWindowAsSystemKeys) {
    SetFocus(nullptr);
    forget();
    key(top, 'Q', true, "q");
    key(top, 'Q', false);
    expectInput({{top, WM_SYSKEYDOWN, kPosted | kWParam, 'Q'},
                 {top, WM_SYSCHAR, kPosted | kWParam, 'q'},
                 {top, WM_SYSKEYUP, kPosted | kWParam, 'Q'}},
                "keys with no focus, translated as system characters");
}

TEST_F(WindowInput, NoCharactersWithoutTranslateMessage) {
    SetFocus(a);
    forget();
    key(a, 'Q', true, "q", false);
    key(a, 'Q', false, nullptr, false);
    std::vector<UINT> kinds;
    for (const msgtest::Seen& s : takeInput())
        kinds.push_back(s.message);
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(WindowInput, AutoRepeatSetsThePreviousStateBit) {
    SetFocus(a);
    forget();
    key(a, VK_RIGHT, true);
    key(a, VK_RIGHT, true);
    key(a, VK_RIGHT, false);
    std::vector<msgtest::Seen> seen = takeInput();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].lParam & kWasDownBit, 0);
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(seen[1].lParam & kWasDownBit, kWasDownBit);
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_KEYUP));
}

// With Alt held, keys become system keys carrying the context bit.
TEST_F(WindowInput, AltMakesSystemKeys) {
    struct Step {
        const char* name;
        int vk;
        bool down;
        UINT message;
        bool alt;
    };
    const Step steps[] = {
        {"Alt down", VK_MENU, true, WM_SYSKEYDOWN, true},
        {"X with Alt", 'X', true, WM_SYSKEYDOWN, true},
        {"X up with Alt", 'X', false, WM_SYSKEYUP, true},
        {"Alt up", VK_MENU, false, WM_SYSKEYUP, false},
        {"Ctrl down is an ordinary key", VK_CONTROL, true, WM_KEYDOWN, false},
        {"Ctrl up", VK_CONTROL, false, WM_KEYUP, false},
    };
    SetFocus(a);
    forget();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        key(a, s.vk, s.down);
        std::vector<msgtest::Seen> seen = takeInput();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].message, s.message);
        EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(s.vk));
        EXPECT_EQ((seen[0].lParam & kAltBit) != 0, s.alt);
        // Leave DefWindowProc's menu handling out of the next step.
        pump();
        msgtest::log().take();
    }
}

// F10 is a system key on its own, without the Alt context bit.
TEST_F(WindowInput, F10IsASystemKey) {
    SetFocus(a);
    forget();
    key(a, VK_F1 + 9, true);
    key(a, VK_F1 + 9, false);
    expectInput({{a, WM_SYSKEYDOWN, kPosted | kWParam, VK_F1 + 9},
                 {a, WM_SYSKEYUP, kPosted | kWParam, VK_F1 + 9}},
                "F10");
}

TEST_F(WindowInput, KeyStateFollowsTheKeyMessages) {
    SetFocus(a);
    forget();
    key(a, 'K', true, "k");
    ASSERT_FALSE(gStates.empty());
    EXPECT_EQ(gStates[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_LT(gStates[0].key, 0);
    EXPECT_LT(gStates[0].async, 0);
    EXPECT_TRUE(gStates[0].board & 0x80);
    EXPECT_LT(GetKeyState('K'), 0);
    key(a, 'K', false);
    EXPECT_GE(GetKeyState('K'), 0);
    EXPECT_GE(GetAsyncKeyState('K'), 0);
    BYTE board[256] = {};
    EXPECT_TRUE(GetKeyboardState(board));
    EXPECT_FALSE(board['K'] & 0x80);
}

// GetKeyState follows the messages the thread has read, not the keyboard: while the first of two
// queued key presses is handled, the second key is still up for it.
TEST_F(WindowInput, KeyStateIsInStepWithTheQueue) {
    SetFocus(a);
    forget();
    ASSERT_TRUE(VekTestInjectKey(a, 'G', TRUE, "g"));
    ASSERT_TRUE(VekTestInjectKey(a, 'H', TRUE, "h"));
    SHORT hWhileG = 0, gWhileH = 0;
    gReply = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_KEYDOWN && wParam == 'G') hWhileG = GetKeyState('H');
        if (message == WM_KEYDOWN && wParam == 'H') gWhileH = GetKeyState('G');
        return std::nullopt;
    };
    pump();
    gReply = nullptr;
    EXPECT_GE(hWhileG, 0);
    EXPECT_LT(gWhileH, 0);
    key(a, 'G', false);
    key(a, 'H', false);

    // A key message only looked at is not taken; the asynchronous state runs ahead of the queue.
    ASSERT_TRUE(VekTestInjectKey(a, 'J', TRUE, nullptr));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_GE(GetKeyState('J'), 0) << "only looked at, not taken";
    EXPECT_LT(GetAsyncKeyState('J'), 0) << "though it is down by now";
    pump();
    EXPECT_LT(GetKeyState('J'), 0);
    // A key message posted by hand changes nothing.
    PostMessage(a, WM_KEYUP, 'J', static_cast<LPARAM>(0xC0000001));
    pump();
    EXPECT_LT(GetKeyState('J'), 0) << "a key message posted by hand changes nothing";
    key(a, 'J', false);
    EXPECT_GE(GetKeyState('J'), 0);
}

// Input wakes the waits that ask for its kind, and comes after the messages posted before it is
// looked at, in the order it happened.
TEST_F(WindowInput, InputWakesInputWaitsOfItsKindAndComesAfterPostedMessages) {
    SetFocus(a);
    forget();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_INPUT),
              static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(VekTestInjectMouse(a, WM_MOUSEMOVE, 1, 1));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_MOUSEMOVE),
              static_cast<DWORD>(WAIT_OBJECT_0))
        << "a mouse move is input of its own kind";
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)) & QS_INPUT, static_cast<UINT>(QS_MOUSEMOVE));
    ASSERT_TRUE(VekTestInjectKey(a, 'K', TRUE, nullptr));
    PostMessage(a, WM_USER + 1, 0, 0);
    pump();
    std::vector<UINT> order;
    for (const msgtest::Seen& seen : msgtest::log().take())
        if (seen.how == kPosted && (seen.message == WM_USER + 1 || seen.message == WM_MOUSEMOVE ||
                                    seen.message == WM_KEYDOWN))
            order.push_back(seen.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_MOUSEMOVE, WM_KEYDOWN}))
        << "posted first, then input in the order it came";
    key(a, 'K', false);
}

// Each press of Caps Lock flips the low-order (toggled) bit of its state.
TEST_F(WindowInput, CapsLockToggleBit) {
    SetFocus(a);
    forget();
    SHORT initial = GetKeyState(VK_CAPITAL) & 1;
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        key(a, VK_CAPITAL, true);
        EXPECT_LT(GetKeyState(VK_CAPITAL), 0);
        key(a, VK_CAPITAL, false);
        SHORT state = GetKeyState(VK_CAPITAL);
        EXPECT_GE(state, 0);
        EXPECT_EQ(state & 1, initial ^ (press & 1));
        BYTE board[256] = {};
        GetKeyboardState(board);
        EXPECT_EQ(board[VK_CAPITAL] & 1, initial ^ (press & 1));
    }
}

// ---- Double clicks -----------------------------------------------------------------------------

// Two presses close in time and place become a double click, for classes that ask for it.
TEST_F(WindowInput, DoubleClicksNeedTheClassStyleTimeAndPlace) {
    const int far = GetSystemMetrics(SM_CXDOUBLECLK) + 2;
    const DWORD slow = GetDoubleClickTime() + 1;
    ASSERT_GT(far, 2);
    ASSERT_GT(slow, 1u);
    struct Case {
        const char* name;
        bool dblClass;
        DWORD pause; // between the first release and the second press
        int dx;      // how far the second press lands from the first
        UINT second; // what the second press becomes
    };
    const Case cases[] = {
        {"quick pair, CS_DBLCLKS", true, 50, 0, WM_LBUTTONDBLCLK},
        {"quick pair, a little apart", true, 50, 1, WM_LBUTTONDBLCLK},
        {"quick pair, no CS_DBLCLKS", false, 50, 0, WM_LBUTTONDOWN},
        {"too slow", true, slow, 0, WM_LBUTTONDOWN},
        {"too far apart", true, 50, far, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND target = make(c.dblClass ? dblClass() : plainClass(), WS_CHILD | WS_VISIBLE, 150, 10,
                           100, 100, top);
        forget();
        click(target, 20, 20);
        VekTestClockAdvance(c.pause);
        click(target, 20 + c.dx, 20);
        std::vector<UINT> kinds;
        for (const msgtest::Seen& s : takeInput()) {
            if (s.message != WM_MOUSEMOVE) kinds.push_back(s.message);
        }
        EXPECT_EQ(kinds, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, c.second, WM_LBUTTONUP}));
        DestroyWindow(target);
        VekTestClockAdvance(slow);
    }
}

// The toolkit's own double click becomes a double-click message only for classes with
// CS_DBLCLKS; other windows see a second press.
class WindowToolkitDoubleClick : public WindowInput {
protected:
    struct Case {
        const char* name;
        bool dblClass;
        UINT down, dbl, up;
        UINT expected;
        WPARAM held;
    };
    void check(const Case& c) {
        SCOPED_TRACE(c.name);
        HWND target = make(c.dblClass ? dblClass() : plainClass(), WS_CHILD | WS_VISIBLE, 150, 10,
                           100, 100, top);
        forget();
        mouse(target, c.down, 20, 20);
        mouse(target, c.up, 20, 20);
        VekTestClockAdvance(50);
        mouse(target, c.dbl, 20, 20);
        mouse(target, c.up, 20, 20);
        std::vector<msgtest::Seen> seen;
        for (const msgtest::Seen& s : takeInput()) {
            if (s.message != WM_MOUSEMOVE) seen.push_back(s);
        }
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_TRUE(msgtest::matches(
            seen[2], {target, c.expected, kPosted | kWParam | kLParam, c.held, at(20, 20)}))
            << msgtest::describe(seen[2]);
        DestroyWindow(target);
        VekTestClockAdvance(GetDoubleClickTime() + 1);
    }
};

TEST_F(WindowToolkitDoubleClick, LeftButtonFollowsTheClassStyle) {
    const Case cases[] = {
        {"CS_DBLCLKS", true, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
         MK_LBUTTON},
        {"no CS_DBLCLKS", false, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN,
         MK_LBUTTON},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_F(WindowToolkitDoubleClick, RightButtonFollowsTheClassStyle) {
    const Case cases[] = {
        {"CS_DBLCLKS", true, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP, WM_RBUTTONDBLCLK,
         MK_RBUTTON},
        {"no CS_DBLCLKS", false, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP, WM_RBUTTONDOWN,
         MK_RBUTTON},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_F(WindowToolkitDoubleClick, MiddleButtonFollowsTheClassStyle) {
    const Case cases[] = {
        {"CS_DBLCLKS", true, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP, WM_MBUTTONDBLCLK,
         MK_MBUTTON},
        {"no CS_DBLCLKS", false, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP, WM_MBUTTONDOWN,
         MK_MBUTTON},
    };
    for (const Case& c : cases)
        check(c);
}

// A third quick press starts a new click rather than a second double click.
TEST_F(WindowInput, TripleClickIsDoubleThenSingle) {
    HWND target = make(dblClass(), WS_CHILD | WS_VISIBLE, 150, 10, 100, 100, top);
    forget();
    for (int i = 0; i < 3; ++i) {
        click(target, 20, 20);
        VekTestClockAdvance(40);
    }
    std::vector<UINT> kinds;
    for (const msgtest::Seen& s : takeInput()) {
        if (s.message != WM_MOUSEMOVE) kinds.push_back(s.message);
    }
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                        WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// Presses on two different windows never pair up.
TEST_F(WindowInput, PressesOnDifferentWindowsAreNoDoubleClick) {
    HWND left = make(dblClass(), WS_CHILD | WS_VISIBLE, 130, 10, 20, 20, top);
    HWND right = make(dblClass(), WS_CHILD | WS_VISIBLE, 150, 10, 20, 20, top);
    forget();
    click(left, 19, 5);
    VekTestClockAdvance(40);
    click(right, 0, 5);
    expectInput({{left, WM_LBUTTONDOWN, kPosted},
                 {left, WM_LBUTTONUP, kPosted},
                 {right, WM_LBUTTONDOWN, kPosted},
                 {right, WM_LBUTTONUP, kPosted}},
                "presses on neighbours");
}

// ---- What a click brings -----------------------------------------------------------------------

// What a click and a mouse move bring besides the mouse message itself is sent at the moment the
// thread takes the message off its queue: WM_NCHITTEST, WM_MOUSEACTIVATE (child first, then its
// parent) with the activation it asks for, and WM_SETCURSOR choosing the cursor.
TEST_F(WindowInput, ClickOnInactiveWindowSendsItsMessagesAsItLeavesTheQueue) {
    ClickScene s = clickScene();
    ASSERT_TRUE(VekTestInjectMouse(s.child, WM_LBUTTONDOWN, 5, 7));
    expectSequence({}, "nothing is sent while the click waits in the queue");
    MSG peeked;
    ASSERT_TRUE(PeekMessage(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, static_cast<UINT>(WM_LBUTTONDOWN));
    expectSequence({}, "looking without removing sends nothing either");

    pumpMessages();
    const LPARAM hitInfo = MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN);
    expectSequence(
        {{s.child, WM_NCHITTEST, kSent | kLParam, 0, at(135, 147)},
         {s.top, WM_PARENTNOTIFY, kSent | kWParam | kLParam, WM_LBUTTONDOWN, at(35, 47)},
         {s.child, WM_MOUSEACTIVATE, kSent | kWParam | kLParam, (WPARAM)s.top, hitInfo},
         {s.top, WM_MOUSEACTIVATE, kSent | kWParam | kLParam, (WPARAM)s.top, hitInfo},
         {s.other, WM_NCACTIVATE, kSent | kWParam, FALSE},
         {s.other, WM_ACTIVATE, kSent | kWParam | kLParam, WA_INACTIVE, (LPARAM)s.top},
         {s.top, WM_NCACTIVATE, kSent | kWParam, TRUE},
         {s.top, WM_ACTIVATE, kSent | kWParam | kLParam, WA_CLICKACTIVE, (LPARAM)s.other},
         {s.other, WM_KILLFOCUS, kSent | kWParam, (WPARAM)s.top},
         {s.top, WM_SETFOCUS, kSent | kWParam, (WPARAM)s.other},
         {s.child, WM_SETCURSOR, kSent | kWParam | kLParam, (WPARAM)s.child, hitInfo},
         {s.top, WM_SETCURSOR, kSent | kWParam | kLParam, (WPARAM)s.child, hitInfo},
         {s.child, WM_LBUTTONDOWN, kPosted | kLParam, 0, at(5, 7)}},
        "click on the child of an inactive window");
    EXPECT_EQ(GetActiveWindow(), s.top);
    EXPECT_EQ(GetTopWindow(nullptr), s.top) << "the clicked window comes to the front";
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND)) << "the child's class cursor";
    VekTestInjectMouse(s.child, WM_LBUTTONUP, 5, 7);
    forget();
}

// A click on an inactive window first asks the window under the mouse with WM_MOUSEACTIVATE,
// naming the top-level window that would be activated; DefWindowProc hands the question up to the
// parent. The answer decides whether the window is activated and whether the press is delivered;
// the release always is, and the cursor is set either way.
TEST_F(WindowInput, MouseActivateAnswersDecideActivationAndTheClick) {
    enum Answerer { kNobody, kClicked, kParent };
    struct Case {
        const char* what;
        bool onChild; // the press is on the child, else on the top-level window itself
        Answerer answerer;
        LRESULT answer;
        bool activated, clickDelivered;
    };
    const Case cases[] = {
        {"top-level: default", false, kNobody, 0, true, true},
        {"top-level: activate", false, kClicked, MA_ACTIVATE, true, true},
        {"top-level: activate and eat", false, kClicked, MA_ACTIVATEANDEAT, true, false},
        {"top-level: no activate", false, kClicked, MA_NOACTIVATE, false, true},
        {"top-level: no activate and eat", false, kClicked, MA_NOACTIVATEANDEAT, false, false},
        {"child: default", true, kNobody, 0, true, true},
        {"child: activate", true, kClicked, MA_ACTIVATE, true, true},
        {"child: activate and eat", true, kClicked, MA_ACTIVATEANDEAT, true, false},
        {"child: no activate", true, kClicked, MA_NOACTIVATE, false, true},
        {"child: no activate and eat", true, kClicked, MA_NOACTIVATEANDEAT, false, false},
        {"child, parent answers: no activate", true, kParent, MA_NOACTIVATE, false, true},
        {"child, parent answers: activate and eat", true, kParent, MA_ACTIVATEANDEAT, true, false},
    };
    ClickScene s = clickScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetActiveWindow(s.other);
        forget();
        HWND clicked = c.onChild ? s.child : s.top;
        answers_.clear();
        if (c.answerer != kNobody)
            answers_[{c.answerer == kParent ? s.top : clicked, WM_MOUSEACTIVATE}] = c.answer;
        ASSERT_TRUE(VekTestInjectMouse(clicked, WM_LBUTTONDOWN, 1, 1));
        ASSERT_TRUE(VekTestInjectMouse(clicked, WM_LBUTTONUP, 1, 1));
        pumpMessages();
        bool asked = false, parentAsked = false, clickActivated = false;
        std::vector<Seen> seen = log().take();
        for (const Seen& m : seen) {
            if (m.message == WM_MOUSEACTIVATE) {
                EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(s.top));
                EXPECT_EQ(m.lParam, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
                if (m.hwnd == clicked) {
                    asked = true;
                } else if (m.hwnd == s.top) {
                    parentAsked = true;
                }
            }
            if (m.hwnd == s.top && m.message == WM_ACTIVATE && LOWORD(m.wParam) == WA_CLICKACTIVE)
                clickActivated = true;
        }
        EXPECT_TRUE(asked);
        EXPECT_EQ(parentAsked, c.onChild && c.answerer != kClicked);
        EXPECT_EQ(clickActivated, c.activated);
        EXPECT_EQ(GetActiveWindow() == s.top, c.activated);
        EXPECT_EQ(saw(seen, clicked, WM_LBUTTONDOWN), c.clickDelivered);
        EXPECT_TRUE(saw(seen, clicked, WM_LBUTTONUP)) << "only the press is eaten";
        EXPECT_TRUE(saw(seen, clicked, WM_SETCURSOR)) << "the cursor is set anyway";
        VekTestClockAdvance(1000);
    }
}

TEST_F(WindowInput, GetMessageLooksAgainAfterASwallowedClick) {
    ClickScene s = clickScene();
    answers_[{s.child, WM_MOUSEACTIVATE}] = MA_NOACTIVATEANDEAT;
    ASSERT_TRUE(VekTestInjectMouse(s.child, WM_RBUTTONDOWN, 2, 2));
    ASSERT_TRUE(VekTestInjectMouse(s.child, WM_RBUTTONUP, 2, 2));
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_RBUTTONUP)) << "the eaten click is never returned";
    auto seen = log().take();
    EXPECT_TRUE(saw(seen, s.child, WM_MOUSEACTIVATE));
    EXPECT_NE(GetActiveWindow(), s.top);
}

TEST_F(WindowInput, ClickInTheActiveWindowActivatesNothingNew) {
    ClickScene s = clickScene();
    SetActiveWindow(s.top);
    forget();
    ASSERT_TRUE(VekTestInjectMouse(s.top, WM_LBUTTONDOWN, 1, 1));
    pumpMessages();
    EXPECT_EQ(messagesOf(log().take(), s.top),
              (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN}))
        << "the active window itself is not asked about activation";
    ASSERT_TRUE(VekTestInjectMouse(s.child, WM_LBUTTONDOWN, 1, 1));
    pumpMessages();
    auto seen = log().take();
    EXPECT_TRUE(saw(seen, s.child, WM_MOUSEACTIVATE)) << "a child of the active window is asked";
    EXPECT_FALSE(saw(seen, s.top, WM_ACTIVATE)) << "its top-level window is already active";
    VekTestInjectMouse(s.child, WM_LBUTTONUP, 1, 1);
    forget();
}

TEST_F(WindowInput, SetCursorOnMovesParentFirstThenClassCursor) {
    ClickScene s = clickScene();
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    SetCursor(arrow);
    ASSERT_TRUE(VekTestInjectMouse(s.child, WM_MOUSEMOVE, 3, 3));
    pumpMessages();
    const LPARAM moveInfo = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    expectSequence({{s.child, WM_NCHITTEST, kSent},
                    {s.child, WM_SETCURSOR, kSent | kWParam | kLParam, (WPARAM)s.child, moveInfo},
                    {s.top, WM_SETCURSOR, kSent | kWParam | kLParam, (WPARAM)s.child, moveInfo},
                    {s.child, WM_MOUSEMOVE, kPosted}},
                   "a move sends no activation, only the cursor question");
    EXPECT_EQ(GetCursor(), hand);

    SetCursor(arrow);
    answers_[{s.top, WM_SETCURSOR}] = TRUE;
    VekTestInjectMouse(s.child, WM_MOUSEMOVE, 4, 4);
    pumpMessages();
    log().take();
    EXPECT_EQ(GetCursor(), arrow) << "the parent took the message: the class cursor stays unused";

    answers_.clear();
    answers_[{s.child, WM_NCHITTEST}] = HTCAPTION;
    VekTestInjectMouse(s.child, WM_MOUSEMOVE, 5, 5);
    pumpMessages();
    auto seen = log().take();
    bool checked = false;
    for (const Seen& m : seen) {
        if (m.hwnd != s.child || m.message != WM_SETCURSOR) continue;
        EXPECT_EQ(LOWORD(m.lParam), HTCAPTION) << "the hit-test answer travels on";
        checked = true;
    }
    EXPECT_TRUE(checked);
    EXPECT_EQ(GetCursor(), arrow) << "the class cursor is for the client area only";
}

// A window that answers WM_NCHITTEST with HTTRANSPARENT lets the mouse through to the window
// beneath it, a sibling there or else its parent, active or not: the press and the release arrive
// there in that window's client coordinates.
TEST_F(WindowInput, TransparentWindowHandsTheClickToTheOneBeneath) {
    ClickScene s = clickScene();
    // A sibling under the child's right half, and the child calling itself transparent.
    HWND lower = make(plainClass(), WS_CHILD | WS_VISIBLE, 55, 40, 50, 50, s.top);
    answers_[{s.child, WM_NCHITTEST}] = HTTRANSPARENT;
    struct Case {
        const char* what;
        int x, y;    // in the child
        HWND target; // who gets the press
        int tx, ty;  // in the target's coordinates
        bool active; // the top-level window is active already
    };
    const Case cases[] = {
        {"over the lower sibling", 30, 5, lower, 5, 5, false},
        {"over the parent only", 5, 5, s.top, 35, 45, false},
        {"over the parent only, in the active window", 4, 5, s.top, 34, 45, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetActiveWindow(c.active ? s.top : s.other);
        forget();
        ASSERT_TRUE(VekTestInjectMouse(s.child, WM_LBUTTONDOWN, c.x, c.y));
        pumpMessages();
        ASSERT_TRUE(VekTestInjectMouse(s.child, WM_LBUTTONUP, c.x, c.y));
        pumpMessages();
        auto seen = log().take();
        EXPECT_FALSE(saw(seen, s.child, WM_LBUTTONDOWN));
        int delivered = 0;
        for (const Seen& m : seen) {
            if (m.message != WM_LBUTTONDOWN && m.message != WM_LBUTTONUP) continue;
            ++delivered;
            EXPECT_EQ(m.hwnd, c.target) << messageName(m.message);
            EXPECT_EQ(m.lParam, at(c.tx, c.ty)) << messageName(m.message);
        }
        EXPECT_EQ(delivered, 2) << "the press and the release";
        EXPECT_TRUE(saw(seen, c.target, WM_SETCURSOR));
        VekTestClockAdvance(1000);
    }
    forget();
}

TEST_F(WindowInput, PressesOnNestedChildrenNotifyEachAncestor) {
    ClickScene s = clickScene();
    HWND inner = make(plainClass(), WS_CHILD | WS_VISIBLE, 2, 3, 10, 10, s.child);
    HWND quiet =
        make(plainClass(), WS_CHILD | WS_VISIBLE, 20, 3, 10, 10, s.child, WS_EX_NOPARENTNOTIFY);
    forget();
    ASSERT_TRUE(VekTestInjectMouse(inner, WM_RBUTTONDOWN, 1, 1));
    pumpMessages();
    std::vector<Expected> notes;
    for (const Seen& m : log().take()) {
        if (m.message == WM_PARENTNOTIFY)
            notes.push_back({m.hwnd, m.message, kSent, m.wParam, m.lParam});
    }
    ASSERT_EQ(notes.size(), 2u) << "the child, then the top-level window";
    EXPECT_EQ(notes[0].hwnd, s.child);
    EXPECT_EQ(notes[0].wParam, static_cast<WPARAM>(WM_RBUTTONDOWN));
    EXPECT_EQ(notes[0].lParam, at(3, 4));
    EXPECT_EQ(notes[1].hwnd, s.top);
    EXPECT_EQ(notes[1].lParam, at(33, 44));
    VekTestInjectMouse(inner, WM_RBUTTONUP, 1, 1);
    ASSERT_TRUE(VekTestInjectMouse(quiet, WM_LBUTTONDOWN, 1, 1));
    pumpMessages();
    for (const Seen& m : log().take())
        EXPECT_NE(m.message, static_cast<UINT>(WM_PARENTNOTIFY));
    VekTestInjectMouse(quiet, WM_LBUTTONUP, 1, 1);
    forget();
}

TEST_F(WindowInput, ParentsClassCursorLeavesTheChildItsOwn) {
    clickScene();
    HWND cross = make(crossClass(), WS_POPUP | WS_VISIBLE, 0, 300, 100, 100);
    HWND hand = make(handClass(), WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, cross);
    forget();
    VekTestInjectMouse(hand, WM_MOUSEMOVE, 1, 1);
    forget();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND)) << "over the child";
    VekTestInjectMouse(cross, WM_MOUSEMOVE, 50, 50);
    forget();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_CROSS)) << "over the parent itself";
}

TEST_F(WindowInput, CaptureAndHandPostedMessagesBringNothingElse) {
    ClickScene s = clickScene();
    struct Case {
        const char* what;
        bool capture;
        bool byHand;
    };
    const Case cases[] = {{"under capture", true, false}, {"posted by the program", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.capture) SetCapture(s.child);
        if (c.byHand)
            PostMessage(s.child, WM_LBUTTONDOWN, MK_LBUTTON, at(1, 1));
        else
            ASSERT_TRUE(VekTestInjectMouse(s.child, WM_LBUTTONDOWN, 1, 1));
        pumpMessages();
        EXPECT_EQ(messagesOf(log().take(), s.child), std::vector<UINT>{WM_LBUTTONDOWN});
        EXPECT_EQ(GetActiveWindow(), s.other);
        ReleaseCapture();
        if (!c.byHand) VekTestInjectMouse(s.child, WM_LBUTTONUP, 1, 1);
        forget();
    }
}

} // namespace
