// Visible windows under the offscreen toolkit: the messages Windows sends for showing, moving,
// sizing, activation, focus, capture and destruction, and the coordinate calls.
#include "support/message_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace msgtest;

namespace {

// Fixture that records every window its popup and child helpers create, so TearDown can destroy
// those still alive; windows made directly with CreateWindowEx are not in that list, so those
// tests destroy them themselves.
class WindowMessagesTest : public ::testing::Test {
protected:
    // Drains whatever is left in the message log, so the test's first expectSequence sees only
    // messages the test itself caused.
    void SetUp() override { log().take(); }
    void TearDown() override {
        // The list is never pruned, so it holds handles the test already destroyed, or that went
        // with a destroyed parent; IsWindow skips those.
        for (HWND hwnd : windows_) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        // Pumps pending messages before the final take, so nothing caused by these destructions
        // reaches the next test's log.
        pumpMessages();
        log().take();
    }

    // A top-level pop-up of the recording class with no parent or owner; it stays hidden unless
    // style adds WS_VISIBLE.
    HWND popup(int x, int y, int width, int height, DWORD style = 0) {
        HWND hwnd = CreateWindowEx(0, recordingClass("WinTestRecorder"), "w", WS_POPUP | style, x,
                                   y, width, height, nullptr, nullptr, nullptr, nullptr);
        windows_.push_back(hwnd);
        return hwnd;
    }

    // Defaults to WS_VISIBLE, so the child shows as soon as its parent is shown; pass a style
    // without it for a hidden child.
    HWND child(HWND parent, int x, int y, int width, int height, DWORD style = WS_VISIBLE) {
        HWND hwnd = CreateWindowEx(0, recordingClass("WinTestRecorder"), "c", WS_CHILD | style, x,
                                   y, width, height, parent, nullptr, nullptr, nullptr);
        windows_.push_back(hwnd);
        return hwnd;
    }

    // A shown, active pop-up whose creation and showing messages are out of the log.
    HWND shownPopup(int x, int y, int width, int height) {
        HWND hwnd = popup(x, y, width, height);
        ShowWindow(hwnd, SW_SHOW);
        // The take comes after ShowWindow, so the log no longer holds the activation and focus
        // messages of the first show either.
        log().take();
        return hwnd;
    }

private:
    // Every handle from popup and child, in creation order, including ones destroyed since.
    std::vector<HWND> windows_;
};

TEST_F(WindowMessagesTest, CreationPlacesAndFirstShowActivatesTheWindow) {
    HWND hwnd = popup(30, 40, 200, 100);
    ASSERT_TRUE(hwnd);
    // WS_VISIBLE was not given, so creation ends with WM_SIZE (SIZE_RESTORED, 200x100) and WM_MOVE
    // (30,40), and there is no WM_SHOWWINDOW yet.
    expectSequence({{hwnd, WM_NCCREATE, kSent},
                    {hwnd, WM_NCCALCSIZE, kSent},
                    {hwnd, WM_CREATE, kSent},
                    {hwnd, WM_SIZE, kSent | kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(200, 100)},
                    {hwnd, WM_MOVE, kSent | kLParam, 0, MAKELPARAM(30, 40)}},
                   "a pop-up hears its size and place while it is created");
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // ShowWindow returns the previous visibility, so FALSE here and TRUE on the later calls.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW)) << "it was hidden before";
    // The first show also activates: application activation comes before the window's own, and
    // focus is set before WM_WINDOWPOSCHANGED.
    expectSequence({{hwnd, WM_SHOWWINDOW, kSent | kWParam, TRUE},
                    {hwnd, WM_WINDOWPOSCHANGING, kSent},
                    {hwnd, WM_ACTIVATEAPP, kSent | kWParam, TRUE},
                    {hwnd, WM_NCACTIVATE, kSent | kWParam, TRUE},
                    {hwnd, WM_ACTIVATE, kSent | kWParam | kLParam, WA_ACTIVE, 0},
                    {hwnd, WM_SETFOCUS, kSent | kWParam, 0},
                    {hwnd, WM_WINDOWPOSCHANGED, kSent}},
                   "first show");
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);

    // The empty expected sequence asserts that no message at all is recorded.
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOWNA)) << "it was visible";
    expectSequence({}, "showing a visible window again says nothing");

    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    // Hiding finishes the position change first, then drops focus, window activation and
    // application activation, which is close to the reverse of showing.
    expectSequence({{hwnd, WM_SHOWWINDOW, kSent | kWParam, FALSE},
                    {hwnd, WM_WINDOWPOSCHANGING, kSent},
                    {hwnd, WM_WINDOWPOSCHANGED, kSent},
                    {hwnd, WM_KILLFOCUS, kSent | kWParam, 0},
                    {hwnd, WM_NCACTIVATE, kSent | kWParam, FALSE},
                    {hwnd, WM_ACTIVATE, kSent | kWParam, WA_INACTIVE},
                    {hwnd, WM_ACTIVATEAPP, kSent | kWParam, FALSE}},
                   "hide");
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // With the only top-level window hidden, nothing is left active or focused.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowMessagesTest, VisibleChildIsPlacedBeforeItsParentHearsOfIt) {
    HWND parent = shownPopup(0, 0, 100, 100);
    HWND inner = child(parent, 5, 6, 20, 10);
    // The child's size and place come before WM_PARENTNOTIFY (wParam WM_CREATE), and only then is
    // it shown; the expected sequence has no activation or focus messages.
    expectSequence({{inner, WM_NCCREATE, kSent},
                    {inner, WM_NCCALCSIZE, kSent},
                    {inner, WM_CREATE, kSent},
                    {inner, WM_SIZE, kSent | kLParam, 0, MAKELPARAM(20, 10)},
                    {inner, WM_MOVE, kSent | kLParam, 0, MAKELPARAM(5, 6)},
                    {parent, WM_PARENTNOTIFY, kSent | kWParam, WM_CREATE},
                    {inner, WM_SHOWWINDOW, kSent | kWParam, TRUE},
                    {inner, WM_WINDOWPOSCHANGING, kSent},
                    {inner, WM_WINDOWPOSCHANGED, kSent}},
                   "visible child");
}

TEST_F(WindowMessagesTest, OverlappedWindowIsPlacedWhenFirstShown) {
    // WS_OVERLAPPED without WS_VISIBLE; this window is not in the fixture list, so the test
    // destroys it at the end.
    HWND hwnd = CreateWindowEx(0, recordingClass("WinTestRecorder"), "o", WS_OVERLAPPED, 7, 8, 60,
                               50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    std::vector<UINT> created;
    // Only message numbers are compared here, since each Seen record also carries the window and
    // parameters.
    for (const Seen& s : log().take())
        created.push_back(s.message);
    // Unlike the pop-up, no WM_SIZE or WM_MOVE arrives during creation.
    EXPECT_EQ(created, (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}))
        << "an overlapped window waits for its first showing";
    ShowWindow(hwnd, SW_SHOWNA);
    std::vector<Seen> shown = log().take();
    // Only the last two messages are checked, leaving the earlier showing messages free: WM_SIZE
    // with 60x50, then WM_MOVE at 7,8.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2].message, static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(shown[shown.size() - 2].lParam, MAKELPARAM(60, 50));
    EXPECT_EQ(shown.back().message, static_cast<UINT>(WM_MOVE));
    EXPECT_EQ(shown.back().lParam, MAKELPARAM(7, 8));
    // Hiding and showing again must not repeat the deferred WM_SIZE, which the loop below checks.
    ShowWindow(hwnd, SW_HIDE);
    ShowWindow(hwnd, SW_SHOWNA);
    for (const Seen& s : log().take())
        EXPECT_NE(s.message, static_cast<UINT>(WM_SIZE)) << "once only";
    DestroyWindow(hwnd);
}

TEST_F(WindowMessagesTest, MoveAndSizeSendOnlyWhatChanged) {
    // A target rectangle and the messages expected after WM_WINDOWPOSCHANGED.
    struct Case {
        const char* what;
        int x, y, width, height;
        std::vector<UINT> after; // what follows WM_WINDOWPOSCHANGED
    };
    // The cases run in order on one window, each starting from the previous rectangle; "resized"
    // keeps 20,30 from "moved", so only WM_SIZE follows.
    const Case cases[] = {
        {"same place", 10, 10, 100, 80, {}},
        {"moved", 20, 30, 100, 80, {WM_MOVE}},
        {"resized", 20, 30, 120, 90, {WM_SIZE}},
        {"moved and resized", 5, 6, 50, 40, {WM_MOVE, WM_SIZE}},
    };
    HWND hwnd = shownPopup(10, 10, 100, 80);
    for (const Case& c : cases) {
        ASSERT_TRUE(MoveWindow(hwnd, c.x, c.y, c.width, c.height, TRUE)) << c.what;
        std::vector<Expected> expected = {{hwnd, WM_WINDOWPOSCHANGING, kSent},
                                          {hwnd, WM_WINDOWPOSCHANGED, kSent}};
        for (UINT message : c.after) {
            // WM_SIZE carries the new width and height, WM_MOVE the new top-left; for "moved and
            // resized" that is MAKELPARAM(5, 6) and then MAKELPARAM(50, 40). Only lParam is
            // flagged for comparison.
            LPARAM l = message == WM_SIZE ? MAKELPARAM(c.width, c.height) : MAKELPARAM(c.x, c.y);
            expected.push_back({hwnd, message, kSent | kLParam, 0, l});
        }
        expectSequence(expected, c.what);
        // A borderless pop-up has a client area as large as the window, e.g. 120x90 for "resized".
        RECT window, client;
        ASSERT_TRUE(GetWindowRect(hwnd, &window));
        ASSERT_TRUE(GetClientRect(hwnd, &client));
        EXPECT_EQ(window.left, c.x) << c.what;
        EXPECT_EQ(window.top, c.y) << c.what;
        EXPECT_EQ(window.right, c.x + c.width) << c.what;
        EXPECT_EQ(window.bottom, c.y + c.height) << c.what;
        EXPECT_EQ(client.right, c.width) << c.what;
        EXPECT_EQ(client.bottom, c.height) << c.what;
    }
}

TEST_F(WindowMessagesTest, WindowPosChangingCanAlterThePlacement) {
    // A captureless lambda converts to a WNDPROC pointer. It caps the proposed width at 64 and
    // leaves the other WINDOWPOS fields alone.
    static const auto clamp = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_WINDOWPOSCHANGING) {
            auto* pos = reinterpret_cast<WINDOWPOS*>(l);
            pos->cx = std::min(pos->cx, 64);
        }
        return DefWindowProc(hwnd, msg, w, l);
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = clamp;
    wc.lpszClassName = "WinTestClamp";
    // The class has only a procedure and a name; RegisterClass's result is not checked.
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "WinTestClamp", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    // The request is 500x50; the handler cuts cx to 64 and leaves the height, so the client area
    // is 64x50.
    MoveWindow(hwnd, 0, 0, 500, 50, FALSE);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 64);
    EXPECT_EQ(client.bottom, 50);
    DestroyWindow(hwnd);
}

TEST_F(WindowMessagesTest, ChildCoordinatesFollowTheParent) {
    // The pop-up's client area starts at 100,50, and the child is placed at 10,20 inside it,
    // giving the screen rectangle 110,70 to 160,110.
    HWND parent = shownPopup(100, 50, 300, 200);
    HWND inner = child(parent, 10, 20, 50, 40);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(inner, &rect));
    EXPECT_EQ(rect.left, 110);
    EXPECT_EQ(rect.top, 70);
    EXPECT_EQ(rect.right, 160);
    EXPECT_EQ(rect.bottom, 110);

    // 115,75 minus the child's client origin 110,70 gives 5,5, and ClientToScreen maps it back.
    POINT p{115, 75};
    ASSERT_TRUE(ScreenToClient(inner, &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);
    ASSERT_TRUE(ClientToScreen(inner, &p));
    EXPECT_EQ(p.x, 115);
    EXPECT_EQ(p.y, 75);

    // Mapping from child to parent client coordinates adds the child's offset 10,20, so 1,2
    // becomes 11,22.
    POINT pts[2] = {{0, 0}, {1, 2}};
    MapWindowPoints(inner, parent, pts, 2);
    EXPECT_EQ(pts[0].x, 10);
    EXPECT_EQ(pts[0].y, 20);
    EXPECT_EQ(pts[1].x, 11);
    EXPECT_EQ(pts[1].y, 22);

    // ChildWindowFromPoint takes parent client coordinates: 15,25 lies inside the child's 10..60
    // by 20..60, 5,5 lies only in the parent, and x 400 is past the parent's width of 300.
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{15, 25}), inner);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{5, 5}), parent);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{400, 5}), nullptr) << "outside the parent";
    // WindowFromPoint takes screen coordinates: 115,75 is inside the child, 105,55 only in the
    // parent.
    EXPECT_EQ(WindowFromPoint(POINT{115, 75}), inner);
    EXPECT_EQ(WindowFromPoint(POINT{105, 55}), parent);

    // Disabling hides the child from WindowFromPoint but not from ChildWindowFromPoint.
    EnableWindow(inner, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{115, 75}), parent) << "disabled children are not hit";
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{15, 25}), inner) << "unless asked for all";
    EnableWindow(inner, TRUE);
    ShowWindow(inner, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{115, 75}), parent) << "hidden children are not hit";
    // With the child hidden, CWP_SKIPINVISIBLE returns the parent and CWP_ALL still returns the
    // child.
    EXPECT_EQ(ChildWindowFromPointEx(parent, POINT{15, 25}, CWP_SKIPINVISIBLE), parent);
    EXPECT_EQ(ChildWindowFromPointEx(parent, POINT{15, 25}, CWP_ALL), inner);
}

TEST_F(WindowMessagesTest, ThinBorderIsOutsideTheClientArea) {
    // border is the width in pixels taken off each side of the client area.
    struct Case {
        const char* what;
        DWORD style;
        bool child;
        int border;
    };
    const Case cases[] = {
        {"bordered child", WS_CHILD | WS_BORDER, true, 1},
        {"plain child", WS_CHILD, true, 0},
        {"bordered pop-up", WS_POPUP | WS_BORDER, false, 1},
    };
    // Children are placed relative to this parent's client origin 100,50 and the pop-up relative
    // to the screen, hence x 110 or 10 below.
    HWND parent = shownPopup(100, 50, 300, 200);
    for (const Case& c : cases) {
        HWND hwnd =
            CreateWindowEx(0, recordingClass("WinTestRecorder"), "b", c.style | WS_VISIBLE, 10, 20,
                           100, 80, c.child ? parent : nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hwnd) << c.what;
        // With a border of 1, the 100x80 window has a 98x78 client area whose origin is at x+1,
        // y+1.
        int x = c.child ? 110 : 10, y = c.child ? 70 : 20, b = c.border;
        RECT rect, client;
        GetWindowRect(hwnd, &rect);
        GetClientRect(hwnd, &client);
        EXPECT_EQ(rect.left, x) << c.what;
        EXPECT_EQ(rect.right, x + 100) << c.what;
        EXPECT_EQ(client.right, 100 - 2 * b) << c.what;
        EXPECT_EQ(client.bottom, 80 - 2 * b) << c.what;
        POINT p{0, 0};
        ClientToScreen(hwnd, &p);
        EXPECT_EQ(p.x, x + b) << c.what;
        EXPECT_EQ(p.y, y + b) << c.what;
        // Drains the creation messages so the loop below sees only what the resize caused.
        log().take();
        MoveWindow(hwnd, 10, 20, 50, 40, TRUE);
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, 50 - 2 * b) << c.what << ": resized";
        bool sized = false;
        // Messages for other windows are skipped; WM_SIZE reports the client size, e.g. 48x38 for
        // the bordered 50x40 window.
        for (const Seen& s : log().take()) {
            if (s.hwnd != hwnd || s.message != WM_SIZE) continue;
            sized = true;
            EXPECT_EQ(s.lParam, MAKELPARAM(50 - 2 * b, 40 - 2 * b)) << c.what << ": WM_SIZE";
        }
        EXPECT_TRUE(sized) << c.what;
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowMessagesTest, WindowChoosesItsClientAreaWithNcCalcSize) {
    // Static so the captureless procedure can read it; the test changes it between steps.
    static int inset = 0; // taken off every side by the window's own WM_NCCALCSIZE
    static const auto proc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // Returning 0 without calling DefWindowProc makes the procedure's rectangle the client
        // area.
        if (msg == WM_NCCALCSIZE) {
            RECT* r = reinterpret_cast<RECT*>(l); // the first rectangle in both forms
            *r = RECT{r->left + inset, r->top + inset, r->right - inset, r->bottom - inset};
            return 0;
        }
        return DefWindowProc(hwnd, msg, w, l);
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "WinTestNcCalc";
    RegisterClass(&wc);
    // Set before CreateWindowEx, because WM_NCCALCSIZE arrives during creation.
    inset = 5;
    HWND hwnd = CreateWindowEx(0, "WinTestNcCalc", "", WS_POPUP, 100, 50, 60, 40, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    struct Expect {
        const char* what;
        int width;                     // of the window
        int clientWidth, clientHeight; // of its client area
        int origin;                    // the client area's left edge on the screen
    };
    // The window's left edge stays 100 throughout, since neither MoveWindow nor SetWindowPos below
    // moves it.
    auto check = [&](const Expect& e) {
        RECT client, window;
        GetClientRect(hwnd, &client);
        GetWindowRect(hwnd, &window);
        POINT p{0, 0};
        ClientToScreen(hwnd, &p);
        EXPECT_EQ(client.right, e.clientWidth) << e.what;
        EXPECT_EQ(client.bottom, e.clientHeight) << e.what;
        EXPECT_EQ(p.x, e.origin) << e.what;
        EXPECT_EQ(window.left, 100) << e.what;
        EXPECT_EQ(window.right - window.left, e.width) << e.what;
    };
    // 60x40 minus 5 on each side gives a 50x30 client area whose left edge is at 100+5 = 105.
    check({"as created", 60, 50, 30, 105});
    MoveWindow(hwnd, 100, 50, 80, 40, FALSE);
    // The resize asks again with the inset still 5: 80-10 = 70 wide, 40-10 = 30 high.
    check({"resized: the same frame", 80, 70, 30, 105});
    inset = 0;
    // Changing the inset alone sends nothing, so the client area keeps the old answer.
    check({"a new answer counts only when asked", 80, 70, 30, 105});
    // SWP_FRAMECHANGED asks again without moving or sizing; with inset 0 the client area is the
    // whole 80x40 window and starts at 100.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    check({"frame changed", 80, 80, 40, 100});
    DestroyWindow(hwnd);
}

TEST_F(WindowMessagesTest, ChildrenAreVisibleOnlyWithTheirParent) {
    HWND parent = popup(0, 0, 100, 100);
    HWND inner = child(parent, 0, 0, 10, 10);
    // The child has WS_VISIBLE, yet IsWindowVisible reports false while its parent is hidden.
    EXPECT_FALSE(IsWindowVisible(inner)) << "its parent is hidden";
    ShowWindow(parent, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(inner));
}

TEST_F(WindowMessagesTest, FocusMovesBetweenChildrenWithKillAndSet) {
    HWND parent = shownPopup(0, 0, 200, 200);
    HWND a = child(parent, 0, 0, 10, 10);
    HWND b = child(parent, 20, 0, 10, 10);
    // Drains the creation messages of both children.
    log().take();
    // SetFocus returns the window that had the focus, here the parent from shownPopup.
    EXPECT_EQ(SetFocus(a), parent);
    EXPECT_EQ(SetFocus(b), a);
    // Each WM_KILLFOCUS names the window gaining focus in wParam and each WM_SETFOCUS the one
    // losing it; the kill always comes first.
    expectSequence({{parent, WM_KILLFOCUS, kSent | kWParam, (WPARAM)a},
                    {a, WM_SETFOCUS, kSent | kWParam, (WPARAM)parent},
                    {a, WM_KILLFOCUS, kSent | kWParam, (WPARAM)b},
                    {b, WM_SETFOCUS, kSent | kWParam, (WPARAM)a}},
                   "focus from parent to a to b");
    EXPECT_EQ(GetFocus(), b);

    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
    EXPECT_EQ(SetFocus(b), nullptr) << "and cannot take it";
    EXPECT_FALSE(IsWindowEnabled(b));
    // EnableWindow returns TRUE when the window was disabled before the call.
    EXPECT_TRUE(EnableWindow(b, TRUE)) << "it was disabled";
    log().take();

    SetFocus(a);
    // Window a stays in the fixture list; teardown's IsWindow check skips it.
    DestroyWindow(a);
    EXPECT_EQ(GetFocus(), nullptr) << "a destroyed window gives up the focus";
}

TEST_F(WindowMessagesTest, ActivationPassesBetweenTopLevelWindows) {
    HWND first = shownPopup(0, 0, 50, 50);
    HWND second = popup(60, 0, 50, 50);
    // The second pop-up is shown without being activated.
    ShowWindow(second, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), first) << "SW_SHOWNA leaves activation alone";
    log().take();

    // SetActiveWindow returns the window that was active before.
    EXPECT_EQ(SetActiveWindow(second), first);
    // The old window is deactivated first, non-client before client, and each WM_ACTIVATE names
    // the other window in lParam; focus moves only after both activations.
    expectSequence({{first, WM_NCACTIVATE, kSent | kWParam, FALSE},
                    {first, WM_ACTIVATE, kSent | kWParam | kLParam, WA_INACTIVE, (LPARAM)second},
                    {second, WM_NCACTIVATE, kSent | kWParam, TRUE},
                    {second, WM_ACTIVATE, kSent | kWParam | kLParam, WA_ACTIVE, (LPARAM)first},
                    {first, WM_KILLFOCUS, kSent | kWParam, (WPARAM)second},
                    {second, WM_SETFOCUS, kSent | kWParam, (WPARAM)first}},
                   "activate the second window");
    EXPECT_EQ(GetForegroundWindow(), second);
    // Foreground and activation move together in both directions here.
    EXPECT_TRUE(SetForegroundWindow(first));
    EXPECT_EQ(GetActiveWindow(), first);
    log().take();

    DestroyWindow(first);
    EXPECT_EQ(GetActiveWindow(), second) << "the next window down takes over";
    EXPECT_EQ(GetFocus(), second);
    DestroyWindow(second);
    EXPECT_EQ(GetActiveWindow(), nullptr) << "nothing left to activate";
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowMessagesTest, ActivationFallsToTheOwnerOrTheNextWindowDown) {
    struct Case {
        const char* what;
        bool owned;
        // ownerTakesOver chooses between the owner and the middle window as the expected
        // successor.
        int command; // -1: destroy
        bool ownerTakesOver;
    };
    const Case cases[] = {
        {"owned window destroyed", true, -1, true},
        {"owned window hidden", true, SW_HIDE, true},
        {"owned window minimised", true, SW_MINIMIZE, true},
        {"unowned window destroyed", false, -1, false},
        {"unowned window hidden", false, SW_HIDE, false},
    };
    for (const Case& c : cases) {
        // Each case builds its three windows fresh, stacked owner, middle, going from bottom to
        // top.
        HWND owner = shownPopup(0, 0, 50, 50);
        HWND middle = shownPopup(60, 0, 50, 50); // above the owner, below the window that goes
        // For WS_POPUP the hWndParent argument makes owner the window's owner, not its parent.
        HWND going = CreateWindowEx(0, recordingClass("WinTestRecorder"), "d", WS_POPUP, 0, 60, 20,
                                    20, c.owned ? owner : nullptr, nullptr, nullptr, nullptr);
        ShowWindow(going, SW_SHOW);
        // An ASSERT here ends the whole test, not only this case.
        ASSERT_EQ(GetActiveWindow(), going) << c.what;
        if (c.command < 0)
            DestroyWindow(going);
        else
            ShowWindow(going, c.command);
        // An owned window hands activation to its owner even though middle lies between them; an
        // unowned one hands it to middle.
        HWND expected = c.ownerTakesOver ? owner : middle;
        EXPECT_EQ(GetActiveWindow(), expected) << c.what;
        EXPECT_EQ(GetFocus(), expected) << c.what;
        // A destroy case has already removed going, so IsWindow skips it.
        for (HWND hwnd : {going, middle, owner}) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        log().take();
    }
}

TEST_F(WindowMessagesTest, ShownMinimisedIsActiveWithoutFocus) {
    HWND other = shownPopup(0, 0, 50, 50);
    HWND hwnd = popup(60, 0, 50, 50);
    // SW_SHOWMINIMIZED activates the window but, as asserted, gives no window the focus.
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), nullptr) << "the other window lost the focus with the activation";
    // Restoring gives the activated window the focus.
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_NE(GetActiveWindow(), other);
}

TEST_F(WindowMessagesTest, FocusActivationAndCaptureBelongToTheWindowsThread) {
    HWND top = shownPopup(0, 0, 100, 100);
    HWND a = child(top, 0, 0, 10, 10);
    HWND b = child(top, 20, 0, 10, 10);
    SetFocus(a);
    // Capture goes to b while focus stays on a, so the two can be told apart.
    SetCapture(b);
    // This local Seen hides msgtest's Seen inside the test.
    struct Seen {
        HWND focus, active, capture, setFocus, setCapture;
    } seen{};
    // The worker owns no windows, so every getter returns null and neither setter succeeds; the
    // values are read only after join.
    std::thread([&] {
        seen = Seen{GetFocus(), GetActiveWindow(), GetCapture(), SetFocus(b), SetCapture(a)};
        ReleaseCapture();
    }).join();
    EXPECT_EQ(seen.focus, nullptr) << "another thread has no focus of its own";
    EXPECT_EQ(seen.active, nullptr);
    EXPECT_EQ(seen.capture, nullptr);
    EXPECT_EQ(seen.setFocus, nullptr) << "nor can it move this thread's";
    EXPECT_EQ(seen.setCapture, nullptr);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(GetCapture(), b) << "its ReleaseCapture releases nothing of ours";
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetForegroundWindow(), top);
    ReleaseCapture();
}

TEST_F(WindowMessagesTest, CaptureChangesAreAnnounced) {
    HWND a = shownPopup(0, 0, 50, 50);
    HWND b = shownPopup(60, 0, 50, 50);
    // SetCapture returns the previous capture, null at first.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    EXPECT_EQ(SetCapture(b), a);
    // The window losing capture hears WM_CAPTURECHANGED with the new capture window in lParam; on
    // release lParam is 0.
    expectSequence({{a, WM_CAPTURECHANGED, kSent | kLParam, 0, (LPARAM)b}}, "capture to b");
    EXPECT_TRUE(ReleaseCapture());
    expectSequence({{b, WM_CAPTURECHANGED, kSent | kLParam, 0, 0}}, "release");
    EXPECT_EQ(GetCapture(), nullptr);
    // ReleaseCapture succeeds with no capture set and records nothing.
    EXPECT_TRUE(ReleaseCapture()) << "releasing without capture is harmless";
    expectSequence({}, "nothing to release");

    SetCapture(b);
    log().take();
    // b has the focus as the last shown pop-up, so disabling it also ends its capture and focus
    // before WM_ENABLE.
    EnableWindow(b, FALSE);
    expectSequence({{b, WM_CANCELMODE, kSent},
                    {b, WM_CAPTURECHANGED, kSent | kLParam, 0, 0},
                    {b, WM_KILLFOCUS, kSent},
                    {b, WM_ENABLE, kSent | kWParam, FALSE}},
                   "disabling ends the window's mode and its capture");
    EXPECT_EQ(GetCapture(), nullptr);
    EnableWindow(b, FALSE);
    expectSequence({}, "disabling a disabled window says nothing");
    EnableWindow(b, TRUE);
    expectSequence({{b, WM_ENABLE, kSent | kWParam, TRUE}}, "enabling has no mode to cancel");

    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr) << "a destroyed window gives up the capture";
}

TEST_F(WindowMessagesTest, MinimiseAndRestore) {
    HWND hwnd = shownPopup(0, 0, 80, 60);
    // Minimising behaves like hiding for focus and activation, but WM_SIZE with SIZE_MINIMIZED
    // comes first and the window stays visible.
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_NE(GetActiveWindow(), hwnd) << "a minimised window is not active";
    expectSequence({{hwnd, WM_SIZE, kSent | kWParam, SIZE_MINIMIZED},
                    {hwnd, WM_KILLFOCUS, kSent},
                    {hwnd, WM_NCACTIVATE, kSent | kWParam, FALSE},
                    {hwnd, WM_ACTIVATE, kSent | kWParam, WA_INACTIVE},
                    {hwnd, WM_ACTIVATEAPP, kSent | kWParam, FALSE}},
                   "minimise");
    // Restoring through WM_SYSCOMMAND makes the window active again.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    log().take();

    // hwnd stays in the fixture list; teardown's IsWindow check skips it.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(hwnd)) << "SC_CLOSE goes through WM_CLOSE to DestroyWindow";
}

TEST_F(WindowMessagesTest, ZOrderAndTopmost) {
    HWND a = shownPopup(0, 0, 10, 10);
    HWND b = shownPopup(0, 0, 10, 10);
    // b was shown, and so activated, after a.
    EXPECT_EQ(GetTopWindow(nullptr), b) << "the last activated window is on top";
    // The SWP flags keep place, size and activation, so only the z-order changes.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), a);
    EXPECT_EQ(GetNextWindow(a, GW_HWNDNEXT), b);
    // HWND_BOTTOM puts a below b.
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetNextWindow(b, GW_HWNDNEXT), a);
    // HWND_TOPMOST also sets WS_EX_TOPMOST, and HWND_NOTOPMOST clears it.
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetTopWindow(nullptr), a);
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowMessagesTest, CallsOnStaleHandlesFail) {
    HWND gone = popup(0, 0, 10, 10);
    // The handle stays in the fixture list; teardown's IsWindow check skips it.
    DestroyWindow(gone);
    RECT rect;
    POINT p{0, 0};
    EXPECT_FALSE(GetWindowRect(gone, &rect));
    // GetLastError is read straight after the first failing call, before any later call can change
    // it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(GetClientRect(gone, &rect));
    EXPECT_FALSE(ScreenToClient(gone, &p));
    EXPECT_FALSE(ShowWindow(gone, SW_SHOW));
    EXPECT_FALSE(MoveWindow(gone, 0, 0, 1, 1, TRUE));
    EXPECT_EQ(SetFocus(gone), nullptr);
    EXPECT_EQ(SetCapture(gone), nullptr);
    EXPECT_FALSE(IsWindowVisible(gone));
    EXPECT_FALSE(InvalidateRect(gone, nullptr, TRUE));
    EXPECT_EQ(GetDC(gone), nullptr);
}

} // namespace
