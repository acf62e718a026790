// Mouse and keyboard input reaching windows as messages: targets, client coordinates, MK_ flags,
// capture, double clicks, virtual keys, WM_CHAR, the key-state calls and cursors.
#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<MSG> collect() {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT) {
            DispatchMessage(&msg);
            continue;
        }
        out.push_back(msg);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return out;
}

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "WinInputPlain";
        RegisterClass(&wc);
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = "WinInputDbl";
        RegisterClass(&wc);
        parent_ = CreateWindowEx(0, "WinInputPlain", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        child_ = CreateWindowEx(0, "WinInputPlain", "", WS_CHILD | WS_VISIBLE, 30, 40, 50, 50,
                                parent_, nullptr, nullptr, nullptr);
        collect();
    }
    void TearDown() override {
        ReleaseCapture();
        DestroyWindow(parent_);
        collect();
    }
    HWND parent_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(WindowInputTest, ClickReachesTheWindowInItsClientCoordinates) {
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_LBUTTONDOWN, 5, 7));
    EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0) << "held now";
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_LBUTTONUP, 6, 8));
    EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0) << "released now";
    auto seen = collect();
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0) << "released as of the messages taken";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, child_);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 7);
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(seen[1].wParam, 0u);
    EXPECT_EQ(GET_X_LPARAM(seen[1].lParam), 6);
}

TEST_F(WindowInputTest, CaptureTakesMouseMessagesWithItsOwnCoordinates) {
    SetCapture(parent_);
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_MOUSEMOVE, 1, 2));
    SetCapture(child_);
    ASSERT_TRUE(VekTestInjectMouse(parent_, WM_MOUSEMOVE, 0, 0));
    auto seen = collect();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, parent_);
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 31) << "child point 1,2 is parent point 31,42";
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 42);
    const MSG& last = seen.back();
    EXPECT_EQ(last.hwnd, child_);
    EXPECT_EQ(GET_X_LPARAM(last.lParam), -30) << "outside the capturing window: negative";
    EXPECT_EQ(GET_Y_LPARAM(last.lParam), -40);
}

TEST_F(WindowInputTest, DoubleClicksNeedTheClassStyle) {
    struct Case {
        const char* className;
        UINT expected; // 1: the double-click message, 0: a plain press
    };
    struct Button {
        UINT dblclk, down, up;
    };
    const Button buttons[] = {{WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONUP},
                              {WM_RBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP},
                              {WM_MBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP}};
    const Case cases[] = {{"WinInputPlain", 0}, {"WinInputDbl", 1}};
    for (const Case& c : cases) {
        HWND hwnd = CreateWindowEx(0, c.className, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent_,
                                   nullptr, nullptr, nullptr);
        collect();
        for (const Button& b : buttons) {
            ASSERT_TRUE(VekTestInjectMouse(hwnd, b.dblclk, 1, 1)) << b.dblclk;
            VekTestInjectMouse(hwnd, b.up, 1, 1);
            auto seen = collect();
            ASSERT_FALSE(seen.empty()) << c.className;
            EXPECT_EQ(seen[0].message, c.expected ? b.dblclk : b.down) << c.className;
        }
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowInputTest, TwoPressesPairByTheLayerClockAndPlace) {
    HWND hwnd = CreateWindowEx(0, "WinInputDbl", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent_,
                               nullptr, nullptr, nullptr);
    collect();
    VekTestClockManual(TRUE);
    const DWORD slow = GetDoubleClickTime() + 1;
    struct Case {
        const char* what;
        DWORD pause;
        int dx;
        std::vector<UINT> presses; // what the three presses become
    };
    const Case cases[] = {
        {"quick: double, then a fresh press",
         30,
         0,
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}},
        {"too slow", slow, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"too far", 30, 10, {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    };
    for (const Case& c : cases) {
        std::vector<UINT> presses;
        for (int i = 0; i < 3; ++i) {
            VekTestInjectMouse(hwnd, WM_LBUTTONDOWN, 5 + i * c.dx, 5);
            VekTestInjectMouse(hwnd, WM_LBUTTONUP, 5 + i * c.dx, 5);
            VekTestClockAdvance(c.pause);
            for (const MSG& m : collect()) {
                if (m.message != WM_LBUTTONUP) presses.push_back(m.message);
            }
        }
        EXPECT_EQ(presses, c.presses) << c.what;
        VekTestClockAdvance(slow);
    }
    VekTestClockManual(FALSE);
    DestroyWindow(hwnd);
}

TEST_F(WindowInputTest, KeysGoToTheFocusWithVirtualKeyCodesAndCharacters) {
    SetFocus(child_);
    collect();
    ASSERT_TRUE(VekTestInjectKey(parent_, 'A', TRUE, "a"));
    EXPECT_GE(GetKeyState('A'), 0) << "not yet: the key-down is still queued";
    EXPECT_LT(GetAsyncKeyState('A'), 0);
    auto seen = collect();
    EXPECT_LT(GetKeyState('A'), 0) << "the key-down was taken";
    ASSERT_TRUE(VekTestInjectKey(parent_, 'A', FALSE, "a"));
    for (const MSG& m : collect())
        seen.push_back(m);
    ASSERT_EQ(seen.size(), 3u) << "down, the character TranslateMessage made, up";
    EXPECT_EQ(seen[0].hwnd, child_) << "the focus window, whichever widget had the event";
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(seen[0].lParam & 0xC0000000, 0) << "a fresh press";
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(seen[1].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(seen[2].lParam & 0xC0000000, static_cast<LPARAM>(0xC0000000));
    EXPECT_GE(GetKeyState('A'), 0);
}

// A handler sees the keys as they were when its message happened, not as they are by now.
TEST_F(WindowInputTest, KeyStateKeepsStepWithTheMessagesTaken) {
    SetFocus(child_);
    collect();
    ASSERT_TRUE(VekTestInjectKey(child_, 'G', TRUE, nullptr));
    ASSERT_TRUE(VekTestInjectKey(child_, 'H', TRUE, nullptr));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_GE(GetKeyState('G'), 0) << "only looked at, not taken";
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('G'));
    EXPECT_LT(GetKeyState('G'), 0);
    EXPECT_GE(GetKeyState('H'), 0) << "H is still queued behind G";
    EXPECT_LT(GetAsyncKeyState('H'), 0) << "though it is down by now";
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_LT(GetKeyState('H'), 0);
    PostMessage(child_, WM_KEYUP, 'G', 0xC0000001);
    collect();
    EXPECT_LT(GetKeyState('G'), 0) << "a key message posted by hand changes nothing";
    VekTestInjectKey(child_, 'G', FALSE, nullptr);
    VekTestInjectKey(child_, 'H', FALSE, nullptr);
    collect();
    EXPECT_GE(GetKeyState('G'), 0);
    EXPECT_GE(GetKeyState('H'), 0);
}

TEST_F(WindowInputTest, SpecialKeysHaveTheirWindowsCodes) {
    struct Case {
        int vk;
        const char* text;
        UINT down, up;
        WPARAM character; // 0: none
    };
    const Case cases[] = {
        {VK_F10, nullptr, WM_SYSKEYDOWN, WM_SYSKEYUP, 0}, // opens the menu bar: a system key
        {VK_F1, nullptr, WM_KEYDOWN, WM_KEYUP, 0},
        {VK_NUMPAD3, "3", WM_KEYDOWN, WM_KEYUP, '3'},
        {VK_NUMPAD0, "0", WM_KEYDOWN, WM_KEYUP, '0'},
        {'3', "3", WM_KEYDOWN, WM_KEYUP, '3'},     // the digit row keeps its own code
        {'E', "\x80", WM_KEYDOWN, WM_KEYUP, 0x80}, // the euro sign is 0x80 in the suite's code page
    };
    SetFocus(child_);
    collect();
    for (const Case& c : cases) {
        ASSERT_TRUE(VekTestInjectKey(child_, c.vk, TRUE, c.text)) << c.vk;
        std::vector<MSG> seen = collect(); // the character comes from the key-down
        ASSERT_TRUE(VekTestInjectKey(child_, c.vk, FALSE, c.text)) << c.vk;
        for (const MSG& m : collect())
            seen.push_back(m);
        std::vector<UINT> messages;
        for (const MSG& m : seen) {
            messages.push_back(m.message);
            WPARAM wanted = m.message == WM_CHAR ? c.character : static_cast<WPARAM>(c.vk);
            EXPECT_EQ(m.wParam, wanted) << c.vk << " " << m.message;
        }
        std::vector<UINT> expected = {c.down};
        if (c.character) expected.push_back(WM_CHAR);
        expected.push_back(c.up);
        EXPECT_EQ(messages, expected) << c.vk;
    }
}

TEST_F(WindowInputTest, CursorPositionFollowsTheMouse) {
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_MOUSEMOVE, 12, 13));
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, 142) << "child origin 130,140 plus the client point";
    EXPECT_EQ(at.y, 153);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(msg.pt.x, 142) << "the message carries where it happened";
    EXPECT_EQ(msg.pt.y, 153);
    EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELONG(142, 153)));
    collect();
}

TEST_F(WindowInputTest, InputComesAfterPostedMessagesAndWakesInputWaits) {
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_INPUT),
              static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_MOUSEMOVE, 1, 1));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_MOUSEMOVE),
              static_cast<DWORD>(WAIT_OBJECT_0))
        << "a mouse move is input of its own kind";
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)) & QS_INPUT, static_cast<UINT>(QS_MOUSEMOVE));
    ASSERT_TRUE(VekTestInjectKey(child_, 'K', TRUE, nullptr));
    PostMessage(child_, WM_USER + 1, 0, 0);
    auto seen = collect();
    std::vector<UINT> order;
    for (const MSG& m : seen)
        order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_MOUSEMOVE, WM_KEYDOWN}))
        << "posted first, then input in the order it came";
    VekTestInjectKey(child_, 'K', FALSE, nullptr);
    collect();
}

TEST_F(WindowInputTest, WheelGoesToTheFocusAndUpToTheParent) {
    static std::vector<std::pair<HWND, MSG>> wheels;
    static const auto proc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_MOUSEWHEEL) wheels.push_back({hwnd, MSG{hwnd, msg, w, l, 0, {}}});
        return DefWindowProc(hwnd, msg, w, l);
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "WinInputWheel";
    RegisterClass(&wc);
    HWND top = CreateWindowEx(0, "WinInputWheel", "", WS_POPUP | WS_VISIBLE, 300, 100, 100, 100,
                              nullptr, nullptr, nullptr, nullptr);
    HWND inner = CreateWindowEx(0, "WinInputWheel", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, top,
                                nullptr, nullptr, nullptr);
    SetFocus(inner);
    collect();
    wheels.clear();
    ASSERT_TRUE(VekTestInjectWheel(top, 50, 60, -WHEEL_DELTA));
    collect();
    ASSERT_EQ(wheels.size(), 2u) << "the focus, then its parent through DefWindowProc";
    EXPECT_EQ(wheels[0].first, inner) << "the focus window, not the one under the pointer";
    EXPECT_EQ(wheels[1].first, top);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].second.wParam), -WHEEL_DELTA) << "towards the user";
    EXPECT_EQ(LOWORD(wheels[0].second.wParam), 0) << "no keys held";
    EXPECT_EQ(GET_X_LPARAM(wheels[0].second.lParam), 350) << "screen coordinates";
    EXPECT_EQ(GET_Y_LPARAM(wheels[0].second.lParam), 160);
    DestroyWindow(top);
}

TEST_F(WindowInputTest, ModifiersShowInKeyStateAndMouseFlags) {
    ASSERT_TRUE(VekTestInjectKey(child_, VK_SHIFT, TRUE, nullptr));
    collect();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    BYTE keys[256];
    ASSERT_TRUE(GetKeyboardState(keys));
    EXPECT_TRUE(keys[VK_SHIFT] & 0x80);
    VekTestInjectMouse(child_, WM_MOUSEMOVE, 2, 2);
    VekTestInjectKey(child_, VK_SHIFT, FALSE, nullptr);
    auto seen = collect();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    bool moved = false;
    for (const MSG& m : seen) {
        if (m.message != WM_MOUSEMOVE) continue;
        moved = true;
        EXPECT_TRUE(m.wParam & MK_SHIFT);
    }
    EXPECT_TRUE(moved);

    VekTestInjectKey(child_, VK_MENU, TRUE, nullptr);
    VekTestInjectKey(child_, 'F', TRUE, "f");
    VekTestInjectKey(child_, 'F', FALSE, nullptr);
    VekTestInjectKey(child_, VK_MENU, FALSE, nullptr);
    seen = collect();
    bool sysKey = false;
    for (const MSG& m : seen) {
        if (m.message == WM_SYSKEYDOWN && m.wParam == 'F') {
            sysKey = true;
            EXPECT_TRUE(m.lParam & (1 << 29)) << "Alt held";
        }
        EXPECT_NE(m.message, static_cast<UINT>(WM_KEYDOWN)) << "Alt makes system keys";
    }
    EXPECT_TRUE(sysKey);
}

TEST(CursorTest, StandardCursorsLoadAndSetCursorReturnsThePrevious) {
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    ASSERT_TRUE(arrow);
    ASSERT_TRUE(hand);
    EXPECT_NE(arrow, hand);
    EXPECT_EQ(LoadCursor(nullptr, IDC_SIZEWE), LoadCursor(nullptr, IDC_SIZEWE));
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr) << "no such cursor";
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(hand), arrow);
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_EQ(LoadCursorFromFile("/nonexistent/cursor.cur"), nullptr);
}

} // namespace
