// Showing, moving, sizing, minimising and maximising windows, client areas, coordinates and hit
// testing.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/message_recorder.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace msgtest;

namespace {

using msgtest::Expected;
using msgtest::expectOnly;
using msgtest::kLParam;
using msgtest::kSent;
using msgtest::kWParam;

// Exercises how windows are shown, hidden, moved, sized, minimised, maximised, mapped between
// coordinate spaces and hit-tested, checking both the resulting geometry and the messages the
// window procedure receives. Every window in the WindowPlacement fixtures uses placementProc,
// which logs each message through msgtest, copies each WM_WINDOWPOSCHANGED WINDOWPOS into gChanged
// and passes gReply to msgtest::answer, so a test can override single messages by assigning a
// lambda. The fixture's forget() pumps and drains the log so that a test checks only what its own
// calls caused. WindowShapeTest stands apart: it drives one hidden popup through a series of show
// commands and compares style bits, rectangles and WM_SIZE against the work area.
msgtest::Reply gReply;
// The last WINDOWPOS each window was told about in WM_WINDOWPOSCHANGED.
std::vector<WINDOWPOS> gChanged;

// Each message is recorded before anything else, so the log also holds messages that a gReply
// lambda answers itself.
LRESULT CALLBACK placementProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    msgtest::record(hwnd, message, wParam, lParam);
    // The WINDOWPOS is copied by value so tests can read it after the message returns; entries
    // pile up in arrival order across all windows, which is why tests read back() for the latest.
    if (message == WM_WINDOWPOSCHANGED) gChanged.push_back(*reinterpret_cast<WINDOWPOS*>(lParam));
    return msgtest::answer(gReply, hwnd, message, wParam, lParam);
}

// The static local is initialised by the lambda on the first call only, so the class is registered
// once per process and every later call just returns the same name.
const char* placementClass() {
    static const char* name = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = placementProc;
        wc.lpszClassName = "PlacementWindow";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClass(&wc);
        return "PlacementWindow";
    }();
    return name;
}

// Screen coordinates; the RECT stays all zero if GetWindowRect fails, for example on a destroyed
// handle.
RECT windowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Client coordinates, so left and top are always 0 and right and bottom give the client width and
// height.
RECT clientRect(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats a rectangle for failure output, for example {10,20,60,70} becomes "(10,20)-(60,70)".
std::string show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Base fixture: each window made through make() is destroyed in TearDown unless the test has
// already destroyed it.
class WindowPlacement : public ::testing::Test {
protected:
    // Stale messages from earlier tests are pumped and drained here, so a test's first log read
    // sees only its own windows' traffic.
    void SetUp() override {
        placementClass();
        gReply = nullptr;
        msgtest::pumpMessages();
        msgtest::log().take();
        gChanged.clear();
    }
    void TearDown() override {
        // The reply is cleared before destroying windows so destruction messages don't reach a
        // lambda whose captured locals have already gone out of scope.
        gReply = nullptr;
        for (HWND hwnd : windows_) {
            // IsWindow skips handles the test destroyed itself, including children that went away
            // with their parent.
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        msgtest::pumpMessages();
        msgtest::log().take();
    }
    // The window is created at (x, y) with size w by h; coordinates are screen coordinates for a
    // top-level window and parent client coordinates for a child. Failed creations are not
    // tracked, and the caller gets nullptr.
    HWND make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD exStyle = 0) {
        HWND hwnd = CreateWindowEx(exStyle, placementClass(), "placement", style, x, y, w, h,
                                   parent, nullptr, nullptr, nullptr);
        if (hwnd) windows_.push_back(hwnd);
        return hwnd;
    }
    // Call this between setup and the action under test: it drops creation messages and earlier
    // WINDOWPOS copies, so expectOnly and gChanged see only what follows.
    void forget() {
        msgtest::pumpMessages();
        msgtest::log().take();
        gChanged.clear();
    }
    std::vector<HWND> windows_;
};

// ---- ShowWindow --------------------------------------------------------------------------------

TEST_F(WindowPlacement, ShowWindowOnAChildSendsOnlyRealChanges) {
    // One ShowWindow call on a fresh child, with the messages and visibility it should produce.
    struct Case {
        const char* name;
        bool visibleBefore;
        int command;
        BOOL wasVisible;
        // When false, the child's visibility already matches the command and none of the three
        // messages may appear.
        bool messages;    // WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED
        UINT changedFlag; // SWP_SHOWWINDOW or SWP_HIDEWINDOW in the WINDOWPOS
        bool visibleAfter;
    };
    const Case cases[] = {
        {"show a hidden child", false, SW_SHOW, FALSE, true, SWP_SHOWWINDOW, true},
        {"show a shown child", true, SW_SHOW, TRUE, false, 0, true},
        {"hide a shown child", true, SW_HIDE, TRUE, true, SWP_HIDEWINDOW, false},
        {"hide a hidden child", false, SW_HIDE, FALSE, false, 0, false},
        {"SW_SHOWNA on a hidden child", false, SW_SHOWNA, FALSE, true, SWP_SHOWWINDOW, true},
        {"SW_SHOWNOACTIVATE", false, SW_SHOWNOACTIVATE, FALSE, true, SWP_SHOWWINDOW, true},
    };
    // The parent is visible, so the child's IsWindowVisible depends only on its own WS_VISIBLE
    // bit.
    HWND parent = make(WS_POPUP | WS_VISIBLE, 50, 50, 200, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND child = make(WS_CHILD | (c.visibleBefore ? WS_VISIBLE : 0), 10, 10, 50, 50, parent);
        ASSERT_NE(child, nullptr);
        // Drains the child's creation messages, so the only remaining traffic comes from the
        // ShowWindow call.
        forget();
        // ShowWindow returns the visibility from before the call, so "hide a shown child" expects
        // nonzero and "show a hidden child" expects FALSE.
        EXPECT_EQ(ShowWindow(child, c.command) != FALSE, c.wasVisible != FALSE);
        bool showing = c.changedFlag == SWP_SHOWWINDOW;
        std::vector<Expected> expected;
        if (c.messages)
            expected = {
                {child, WM_SHOWWINDOW, kSent | kWParam | kLParam, showing ? 1u : 0u, 0},
                {child, WM_WINDOWPOSCHANGING, kSent},
                {child, WM_WINDOWPOSCHANGED, kSent},
            };
        // Only these three kinds are compared, so other messages, such as painting, don't affect
        // the result.
        expectOnly({WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}, expected, c.name);
        if (c.messages) {
            ASSERT_FALSE(gChanged.empty());
            EXPECT_TRUE(gChanged.back().flags & c.changedFlag);
            // ShowWindow changes only visibility, so the WINDOWPOS must carry SWP_NOMOVE and
            // SWP_NOSIZE.
            EXPECT_TRUE(gChanged.back().flags & SWP_NOMOVE);
            EXPECT_TRUE(gChanged.back().flags & SWP_NOSIZE);
        }
        EXPECT_EQ(IsWindowVisible(child) != FALSE, c.visibleAfter);
        DestroyWindow(child);
    }
}

// WM_SHOWWINDOW comes before the change, WM_WINDOWPOSCHANGED after it.
TEST_F(WindowPlacement, VisibilityDuringTheShowMessages) {
    struct Seen {
        UINT message;
        BOOL visible;
    };
    std::vector<Seen> seen;
    HWND parent = make(WS_POPUP | WS_VISIBLE, 50, 50, 200, 200);
    HWND child = make(WS_CHILD, 10, 10, 50, 50, parent);
    // The lambda samples visibility at the moment each message arrives and returns nullopt,
    // leaving the handling itself unchanged.
    gReply = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == child && (message == WM_SHOWWINDOW || message == WM_WINDOWPOSCHANGED))
            seen.push_back({message, IsWindowVisible(hwnd)});
        return std::nullopt;
    };
    ShowWindow(child, SW_SHOW);
    ShowWindow(child, SW_HIDE);
    gReply = nullptr;
    // Each ShowWindow call adds one WM_SHOWWINDOW and one WM_WINDOWPOSCHANGED, so there are four
    // entries in all, and each pair shows the old visibility first and the new one second.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_SHOWWINDOW));
    EXPECT_FALSE(seen[0].visible);
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_WINDOWPOSCHANGED));
    EXPECT_TRUE(seen[1].visible);
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_SHOWWINDOW));
    EXPECT_TRUE(seen[2].visible);
    EXPECT_EQ(seen[3].message, static_cast<UINT>(WM_WINDOWPOSCHANGED));
    EXPECT_FALSE(seen[3].visible);
}

// A child shown inside a hidden parent keeps WS_VISIBLE but is not visible until the parent is.
TEST_F(WindowPlacement, VisibilityFollowsTheParent) {
    HWND parent = make(WS_POPUP, 50, 50, 200, 200);
    HWND child = make(WS_CHILD, 10, 10, 50, 50, parent);
    forget();
    ShowWindow(child, SW_SHOW);
    // Only WM_SHOWWINDOW is checked here, and it still arrives even though the parent hides the
    // child.
    expectOnly({WM_SHOWWINDOW}, {{child, WM_SHOWWINDOW, kSent | kWParam, TRUE}},
               "child of a hidden parent");
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(parent, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    // Hiding the parent leaves the child's own WS_VISIBLE bit set, so showing the parent again
    // would reveal the child.
    ShowWindow(parent, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE);
}

// Minimising and maximising report their state in WM_SIZE; restoring brings back the old place.
// Only the commands that activate take the activation from the window that had it: SW_SHOWMINIMIZED,
// unlike SW_MINIMIZE, activates the window it minimises.
TEST_F(WindowPlacement, MinimiseMaximiseAndRestore) {
    struct Case {
        const char* name;
        int command;
        bool iconic, zoomed;
        WPARAM sizeType;
        bool activates;
    };
    const Case cases[] = {
        {"SW_MINIMIZE", SW_MINIMIZE, true, false, SIZE_MINIMIZED, false},
        {"SW_SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE, true, false, SIZE_MINIMIZED, false},
        {"SW_SHOWMINIMIZED", SW_SHOWMINIMIZED, true, false, SIZE_MINIMIZED, true},
        {"SW_MAXIMIZE", SW_MAXIMIZE, false, true, SIZE_MAXIMIZED, true},
    };
    // A second visible window holds activation before each case, so whether the show command
    // activated hwnd can be seen.
    HWND other = make(WS_POPUP | WS_VISIBLE, 400, 400, 50, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND hwnd = make(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 60, 70, 200, 150);
        ASSERT_NE(hwnd, nullptr);
        RECT before = windowRect(hwnd);
        // The caption makes the client area smaller than 200 by 150, so the size that restore must
        // report is captured here, not derived.
        RECT client = clientRect(hwnd);
        SetActiveWindow(other);
        forget();
        // The window was created visible, so ShowWindow returns nonzero for every command.
        EXPECT_NE(ShowWindow(hwnd, c.command), FALSE); // it was visible
        // Pumping lets any posted follow-up messages arrive before state and log are checked.
        msgtest::pumpMessages();
        EXPECT_EQ(IsIconic(hwnd) != FALSE, c.iconic);
        EXPECT_EQ(IsZoomed(hwnd) != FALSE, c.zoomed);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_EQ(GetActiveWindow() == hwnd, c.activates);
        expectOnly({WM_SIZE}, {{hwnd, WM_SIZE, kSent | kWParam, c.sizeType}}, c.name);
        EXPECT_NE(ShowWindow(hwnd, SW_RESTORE), FALSE);
        msgtest::pumpMessages();
        EXPECT_FALSE(IsIconic(hwnd));
        EXPECT_FALSE(IsZoomed(hwnd));
        // Restoring must report SIZE_RESTORED with the client size captured before the change, and
        // the window rectangle must match the one from before.
        expectOnly({WM_SIZE},
                   {{hwnd, WM_SIZE, kSent | kWParam | kLParam, SIZE_RESTORED,
                     MAKELPARAM(client.right, client.bottom)}},
                   "SW_RESTORE");
        EXPECT_TRUE(sameRect(windowRect(hwnd), before)) << show(windowRect(hwnd));
        DestroyWindow(hwnd);
    }
}

// ---- SetWindowPos and MoveWindow ---------------------------------------------------------------

TEST_F(WindowPlacement, MovesAndSizesReportOnlyWhatChanged) {
    // One SetWindowPos call on a fresh 50 by 50 child at (10,20) in the parent's client area, with
    // the WM_MOVE and WM_SIZE it should cause.
    struct Case {
        const char* name;
        int x, y, cx, cy;
        UINT flags;
        RECT expected; // window rectangle in the parent's client coordinates
        bool move, size;
    };
    const UINT base = SWP_NOZORDER | SWP_NOACTIVATE;
    // Example: "size only" keeps (10,20) through SWP_NOMOVE, ignores x and y of 999 and gives
    // {10,20,80,40}, so WM_SIZE carries 70 by 20. "same place again" changes nothing, so neither
    // message is sent. With SWP_NOMOVE or SWP_NOSIZE, the matching arguments are ignored.
    const Case cases[] = {
        {"move only", 30, 40, 999, 999, base | SWP_NOSIZE, {30, 40, 80, 90}, true, false},
        {"size only", 999, 999, 70, 20, base | SWP_NOMOVE, {10, 20, 80, 40}, false, true},
        {"move and size", 0, 5, 60, 61, base, {0, 5, 60, 66}, true, true},
        {"neither", 1, 1, 1, 1, base | SWP_NOMOVE | SWP_NOSIZE, {10, 20, 60, 70}, false, false},
        {"same place again", 10, 20, 50, 50, base, {10, 20, 60, 70}, false, false},
        {"negative position", -5, -6, 50, 50, base, {-5, -6, 45, 44}, true, false},
    };
    HWND parent = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND child = make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 50, parent);
        forget();
        EXPECT_TRUE(SetWindowPos(child, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
        std::vector<Expected> expected;
        if (c.move)
            expected.push_back(
                {child, WM_MOVE, kSent | kLParam, 0, MAKELPARAM(c.expected.left, c.expected.top)});
        if (c.size)
            expected.push_back({child, WM_SIZE, kSent | kWParam | kLParam, SIZE_RESTORED,
                                MAKELPARAM(c.expected.right - c.expected.left,
                                           c.expected.bottom - c.expected.top)});
        expectOnly({WM_MOVE, WM_SIZE}, expected, c.name);
        RECT r = windowRect(child);
        // With nullptr as the source, screen coordinates map into the parent's client area; the
        // RECT is treated as two POINTs.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_TRUE(sameRect(r, c.expected)) << show(r);
        DestroyWindow(child);
    }
}

TEST_F(WindowPlacement, HiddenWindowsMoveQuietly) {
    HWND other = make(WS_POPUP | WS_VISIBLE, 400, 400, 50, 50);
    // Left hidden on purpose; activation stays with `other`, so moving hwnd should not take the
    // focus.
    HWND hwnd = make(WS_POPUP, 100, 100, 50, 50);
    SetActiveWindow(other);
    forget();
    EXPECT_TRUE(MoveWindow(hwnd, 10, 20, 30, 40, TRUE));
    std::vector<UINT> kinds;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (s.hwnd == hwnd && (s.message == WM_MOVE || s.message == WM_SIZE ||
                               s.message == WM_PAINT || s.message == WM_SHOWWINDOW))
            kinds.push_back(s.message);
    }
    // A hidden window still gets exactly one WM_MOVE and one WM_SIZE, but no WM_PAINT or
    // WM_SHOWWINDOW.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), WM_MOVE), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), WM_SIZE), 1);
    EXPECT_EQ(kinds.size(), 2u);
    // MoveWindow takes a width and height, so (10,20) with 30 by 40 gives right 40 and bottom 60.
    EXPECT_TRUE(sameRect(windowRect(hwnd), RECT{10, 20, 40, 60}));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetActiveWindow(), other);
}

// A successful SetWindowRgn hands the region to the system; a failed one leaves it with the
// caller, still usable.
TEST_F(WindowPlacement, FailedSetWindowRgnLeavesTheRegionWithTheCaller) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
    // Destroying the window first makes the handle invalid, so SetWindowRgn fails.
    DestroyWindow(hwnd);
    HRGN region = CreateRectRgn(0, 0, 5, 5);
    EXPECT_EQ(SetWindowRgn(hwnd, region, FALSE), 0);
    RECT box{};
    // The region still answers GetRgnBox with its original box, so the caller still owns it and
    // deletes it.
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
    EXPECT_TRUE(sameRect(box, RECT{0, 0, 5, 5}));
    DeleteObject(region);
}

TEST_F(WindowPlacement, ChangedCarriesTheNewPlaceThenMoveAndSizeFollow) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
    forget();
    EXPECT_TRUE(MoveWindow(hwnd, 120, 130, 80, 90, TRUE));
    // The order is fixed: CHANGING, then CHANGED, then WM_MOVE and WM_SIZE with the new origin and
    // size.
    expectOnly({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE},
               {
                   {hwnd, WM_WINDOWPOSCHANGING, kSent},
                   {hwnd, WM_WINDOWPOSCHANGED, kSent},
                   {hwnd, WM_MOVE, kSent | kLParam, 0, MAKELPARAM(120, 130)},
                   {hwnd, WM_SIZE, kSent | kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(80, 90)},
               },
               "MoveWindow");
    ASSERT_EQ(gChanged.size(), 1u);
    const WINDOWPOS& pos = gChanged[0];
    EXPECT_EQ(pos.hwnd, hwnd);
    EXPECT_EQ(pos.x, 120);
    EXPECT_EQ(pos.y, 130);
    EXPECT_EQ(pos.cx, 80);
    EXPECT_EQ(pos.cy, 90);
    // MoveWindow never changes the z-order, so the WINDOWPOS must have SWP_NOZORDER.
    EXPECT_TRUE(pos.flags & SWP_NOZORDER);
    // 120 plus 80 and 130 plus 90 give the right and bottom edges 200 and 220.
    EXPECT_TRUE(sameRect(windowRect(hwnd), RECT{120, 130, 200, 220}));
}

// WM_SIZE and WM_MOVE come from DefWindowProc's handling of WM_WINDOWPOSCHANGED: a procedure that
// keeps WM_WINDOWPOSCHANGED for itself gets neither, though the window still moves.
TEST_F(WindowPlacement, SizeAndMoveComeFromDefWindowProc) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
    gReply = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Returning 0 instead of nullopt makes this reply take the place of default handling for
        // the message.
        if (message == WM_WINDOWPOSCHANGED) return 0;
        return std::nullopt;
    };
    forget();
    SetWindowPos(hwnd, nullptr, 10, 10, 70, 70, SWP_NOZORDER | SWP_NOACTIVATE);
    // WM_MOVE and WM_SIZE are in the filter but not in the expected list, so their absence is
    // what's being checked.
    expectOnly({WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}, {{hwnd, WM_WINDOWPOSCHANGED, kSent}},
               "WM_WINDOWPOSCHANGED kept by the procedure");
    EXPECT_TRUE(sameRect(windowRect(hwnd), RECT{10, 10, 80, 80}));
}

// A procedure may change the proposed place in WM_WINDOWPOSCHANGING (a minimum size, say).
TEST_F(WindowPlacement, ChangingMayAmendThePlace) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
    gReply = [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // Only WM_WINDOWPOSCHANGING is intercepted; all other messages keep the default handling.
        if (message != WM_WINDOWPOSCHANGING) return std::nullopt;
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // The WINDOWPOS is amended in place. With SWP_NOSIZE, cx is ignored, so it is left alone.
        // Here the requested 10 becomes 40 and the height 60 is kept.
        if (!(pos->flags & SWP_NOSIZE) && pos->cx < 40) pos->cx = 40;
        return 0;
    };
    forget();
    SetWindowPos(hwnd, nullptr, 0, 0, 10, 60, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    // SWP_NOMOVE keeps (100,100), and the amended 40 by 60 gives {100,100,140,160}.
    EXPECT_TRUE(sameRect(windowRect(hwnd), RECT{100, 100, 140, 160})) << show(windowRect(hwnd));
    // Only lParam is compared, so the WM_SIZE wParam isn't checked.
    expectOnly({WM_SIZE}, {{hwnd, WM_SIZE, kSent | kLParam, 0, MAKELPARAM(40, 60)}},
               "amended size");
}

TEST_F(WindowPlacement, ShowAndHideFlagsOfSetWindowPos) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 300);
    HWND child = make(WS_CHILD, 10, 10, 50, 50, parent);
    forget();
    // SWP_NOSIZE ignores the zero size, but x and y are still applied: (20,20) in the parent's
    // client area.
    EXPECT_TRUE(SetWindowPos(child, nullptr, 20, 20, 0, 0,
                             SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(IsWindowVisible(child));
    ASSERT_FALSE(gChanged.empty());
    EXPECT_TRUE(gChanged.back().flags & SWP_SHOWWINDOW);
    EXPECT_TRUE(SetWindowPos(child, nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_TRUE(gChanged.back().flags & SWP_HIDEWINDOW);
    RECT r = windowRect(child);
    // The parent sits at screen x 100 with no frame, so child x 20 maps to 120.
    EXPECT_EQ(r.left, 120); // the move made with SWP_SHOWWINDOW stayed
}

// SWP_FRAMECHANGED recalculates the frame (WM_NCCALCSIZE with wParam TRUE) even when nothing
// moves, which is how a style change is made to take effect.
TEST_F(WindowPlacement, FrameChangedRecalculatesTheFrame) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, 100, 100, 80, 60);
    // A style change alone doesn't recompute the frame; SWP_FRAMECHANGED below is what triggers
    // that.
    SetWindowLong(hwnd, GWL_STYLE, GetWindowLong(hwnd, GWL_STYLE) | WS_CLIPCHILDREN);
    forget();
    EXPECT_TRUE(
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED));
    // WM_NCCALCSIZE with wParam TRUE must arrive, and because the rectangle doesn't change, no
    // WM_MOVE or WM_SIZE may follow.
    expectOnly({WM_NCCALCSIZE, WM_MOVE, WM_SIZE}, {{hwnd, WM_NCCALCSIZE, kSent | kWParam, TRUE}},
               "SWP_FRAMECHANGED");
    ASSERT_FALSE(gChanged.empty());
    EXPECT_TRUE(gChanged.back().flags & SWP_FRAMECHANGED);
    EXPECT_TRUE(sameRect(windowRect(hwnd), RECT{100, 100, 180, 160}));
}

// Without SWP_NOACTIVATE, SetWindowPos activates a top-level window.
TEST_F(WindowPlacement, SetWindowPosActivatesUnlessTold) {
    HWND first = make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
    HWND second = make(WS_POPUP | WS_VISIBLE, 200, 10, 100, 100);
    // SetActiveWindow returns the previously active window, so this asserts that `first` wasn't
    // already active.
    ASSERT_NE(SetActiveWindow(first), first);
    EXPECT_EQ(GetActiveWindow(), first);
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), first);
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(WindowPlacement, TopmostWindowsStayAboveTheRest) {
    HWND plain = make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
    HWND topmost = make(WS_POPUP | WS_VISIBLE, 20, 20, 100, 100, nullptr, WS_EX_TOPMOST);
    ASSERT_NE(topmost, nullptr);
    EXPECT_TRUE(GetWindowLong(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // HWND_TOP raises `plain` only within the non-topmost windows, so it stays below `topmost`.
    SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Where the two overlap, the topmost one is hit.
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), topmost);
    // HWND_TOPMOST sets WS_EX_TOPMOST on `plain` and places it above the existing topmost window.
    EXPECT_TRUE(SetWindowPos(plain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(GetWindowLong(plain, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), plain);
    // HWND_NOTOPMOST clears the flag and puts `plain` back below every topmost window.
    EXPECT_TRUE(SetWindowPos(plain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_FALSE(GetWindowLong(plain, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), topmost);
}

// Sizes from a broken theme, absurdly large or negative, must not bring the program down: the
// window exists, reports a sane rectangle and paints.
class WindowAbsurdSizes : public WindowPlacement {
protected:
    // Creates a parent and child both sized w by h, checks that the rectangles aren't inverted and
    // the client size isn't negative, and forces a paint. It then moves the child to (-w,-h) and
    // resizes the parent. Destroying the parent also takes the child with it.
    void survive(int w, int h) {
        HWND parent = make(WS_POPUP | WS_VISIBLE, 10, 10, w, h);
        ASSERT_NE(parent, nullptr);
        HWND child = make(WS_CHILD | WS_VISIBLE, 5, 5, w, h, parent);
        ASSERT_NE(child, nullptr);
        for (HWND hwnd : {parent, child}) {
            RECT r = windowRect(hwnd);
            EXPECT_GE(r.right, r.left);
            EXPECT_GE(r.bottom, r.top);
            RECT client = clientRect(hwnd);
            EXPECT_GE(client.right, 0);
            EXPECT_GE(client.bottom, 0);
            InvalidateRect(hwnd, nullptr, TRUE);
            EXPECT_TRUE(UpdateWindow(hwnd));
        }
        // For INT_MAX, -w is -INT_MAX, which fits in an int.
        EXPECT_TRUE(MoveWindow(child, -w, -h, w, h, TRUE));
        EXPECT_TRUE(SetWindowPos(parent, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE));
        msgtest::pumpMessages();
        DestroyWindow(parent);
    }
};

// Negative extents count as empty.
TEST_F(WindowAbsurdSizes, NegativeSizesBecomeEmpty) {
    survive(-50, -70);
    // A width of -50 and a height of -70 both clamp to zero, leaving the empty rectangle at the
    // origin {10,10,10,10}.
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, 10, 10, -50, -70);
    EXPECT_TRUE(sameRect(windowRect(hwnd), RECT{10, 10, 10, 10})) << show(windowRect(hwnd));
    // Only the negative width clamps: width 0 and height 40 give {20,30,20,70}.
    MoveWindow(hwnd, 20, 30, -1, 40, TRUE);
    EXPECT_TRUE(sameRect(windowRect(hwnd), RECT{20, 30, 20, 70})) << show(windowRect(hwnd));
}

TEST_F(WindowAbsurdSizes, EmptyWindowsAreFine) {
    survive(0, 0);
}

TEST_F(WindowAbsurdSizes, HugeWindowsDoNotCrash) {
    survive(100000, 100000);
    // INT_MAX is the largest size requestable; survive only checks that the rectangles stay
    // ordered and that painting works.
    survive(INT_MAX, INT_MAX);
}

// ---- Coordinates -------------------------------------------------------------------------------

class WindowNestedCoordinates : public WindowPlacement {
protected:
    // Builds three frameless nested windows: top at screen (100,50), child at (10,20) inside it
    // and grandchild at (5,6) inside the child. Their screen origins are therefore (100,50),
    // (110,70) and (115,76).
    void SetUp() override {
        WindowPlacement::SetUp();
        top = make(WS_POPUP | WS_VISIBLE, 100, 50, 300, 200);
        child = make(WS_CHILD | WS_VISIBLE, 10, 20, 100, 80, top);
        grandchild = make(WS_CHILD | WS_VISIBLE, 5, 6, 30, 30, child);
    }
    HWND top = nullptr, child = nullptr, grandchild = nullptr;
};

TEST_F(WindowNestedCoordinates, RectanglesAreInScreenAndClientTerms) {
    struct Case {
        const char* name;
        HWND hwnd;
        RECT window, client;
    };
    // With no frames, each client rectangle is simply {0,0,width,height}, and each window
    // rectangle is its origin plus its size.
    const Case cases[] = {
        {"top", top, {100, 50, 400, 250}, {0, 0, 300, 200}},
        {"child", child, {110, 70, 210, 150}, {0, 0, 100, 80}},
        {"grandchild", grandchild, {115, 76, 145, 106}, {0, 0, 30, 30}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameRect(windowRect(c.hwnd), c.window)) << c.name << show(windowRect(c.hwnd));
        EXPECT_TRUE(sameRect(clientRect(c.hwnd), c.client)) << c.name << show(clientRect(c.hwnd));
    }
}

TEST_F(WindowNestedCoordinates, PointsConvertBothWays) {
    struct Case {
        const char* name;
        HWND hwnd;
        POINT client, screen;
    };
    // For example, grandchild (1,2) becomes 115+1 and 76+2, which gives (116,78). Negative client
    // points work the same way.
    const Case cases[] = {
        {"top origin", top, {0, 0}, {100, 50}},
        {"child point", child, {3, 4}, {113, 74}},
        {"grandchild point", grandchild, {1, 2}, {116, 78}},
        {"left of a grandchild", grandchild, {-20, -30}, {95, 46}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        POINT p = c.client;
        EXPECT_TRUE(ClientToScreen(c.hwnd, &p));
        EXPECT_EQ(p.x, c.screen.x);
        EXPECT_EQ(p.y, c.screen.y);
        // Converts the screen result back, so each case also checks the round trip.
        EXPECT_TRUE(ScreenToClient(c.hwnd, &p));
        EXPECT_EQ(p.x, c.client.x);
        EXPECT_EQ(p.y, c.client.y);
    }
}

TEST_F(WindowNestedCoordinates, MapWindowPointsReportsTheOffset) {
    struct Case {
        const char* name;
        HWND from, to;
        POINT in, out;
        int dx, dy;
    };
    // The offset is the difference between the two client origins: from grandchild to top, 115-100
    // and 76-50 give 15 and 26. nullptr and HWND_DESKTOP both mean screen coordinates.
    const Case cases[] = {
        {"grandchild to top", grandchild, top, {1, 1}, {16, 27}, 15, 26},
        {"top to grandchild", top, grandchild, {16, 27}, {1, 1}, -15, -26},
        {"screen to child", nullptr, child, {110, 70}, {0, 0}, -110, -70},
        {"child to screen", child, HWND_DESKTOP, {0, 0}, {110, 70}, 110, 70},
        {"child to itself", child, child, {7, 8}, {7, 8}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        POINT p = c.in;
        int offset = MapWindowPoints(c.from, c.to, &p, 1);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
        // MapWindowPoints packs dx into the low word and dy into the high word; casting to short
        // recovers negative offsets such as -15.
        EXPECT_EQ(static_cast<short>(LOWORD(offset)), c.dx);
        EXPECT_EQ(static_cast<short>(HIWORD(offset)), c.dy);
    }
    RECT r = {0, 0, 10, 10};
    // Both corners move by (15,26), so {0,0,10,10} becomes {15,26,25,36}.
    MapWindowPoints(grandchild, top, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_TRUE(sameRect(r, RECT{15, 26, 25, 36})) << show(r);
}

TEST_F(WindowNestedCoordinates, MovingTheParentMovesTheChildren) {
    // Moves top from (100,50) to the origin, which shifts the grandchild's screen origin from
    // (115,76) to (15,26). Child windows keep their positions relative to their parents.
    MoveWindow(top, 0, 0, 300, 200, TRUE);
    EXPECT_TRUE(sameRect(windowRect(grandchild), RECT{15, 26, 45, 56}));
    POINT p = {0, 0};
    ClientToScreen(grandchild, &p);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 26);
}

// A bordered child's client area sits inside its one-pixel border.
TEST_F(WindowPlacement, BorderedChildHasASmallerClient) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 100, 50, 300, 200);
    HWND child = make(WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 100, 80, parent);
    // SM_CXBORDER and SM_CYBORDER give the border widths; the client area is the window minus one
    // border on each side.
    int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    EXPECT_GT(bx, 0);
    EXPECT_TRUE(sameRect(windowRect(child), RECT{110, 70, 210, 150}));
    EXPECT_TRUE(sameRect(clientRect(child), RECT{0, 0, 100 - 2 * bx, 80 - 2 * by}))
        << show(clientRect(child));
    POINT p = {0, 0};
    ClientToScreen(child, &p);
    // The client origin is inset from the window origin (110,70) by one border width.
    EXPECT_EQ(p.x, 110 + bx);
    EXPECT_EQ(p.y, 70 + by);
}

// A window may choose its own client area in WM_NCCALCSIZE; the rest is its frame.
TEST_F(WindowPlacement, NcCalcSizeChoosesTheClientArea) {
    // The reply trims 4 from the left, right and bottom and 10 from the top of the proposed client
    // rectangle. It is assigned before creation so it applies to the frame calculation made while
    // the window is created.
    gReply = [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NCCALCSIZE) return std::nullopt;
        RECT* r = reinterpret_cast<RECT*>(lParam); // the first rectangle either way
        r->left += 4;
        r->top += 10;
        r->right -= 4;
        r->bottom -= 4;
        return 0;
    };
    HWND parent = make(WS_POPUP | WS_VISIBLE, 100, 50, 300, 200);
    // Cleared straight after creation, so later calls don't use the custom frame again.
    gReply = nullptr;
    EXPECT_TRUE(sameRect(windowRect(parent), RECT{100, 50, 400, 250}));
    // 300 minus 4 and 4 gives 292; 200 minus 10 and 4 gives 186.
    EXPECT_TRUE(sameRect(clientRect(parent), RECT{0, 0, 292, 186})) << show(clientRect(parent));
    POINT p = {0, 0};
    ClientToScreen(parent, &p);
    EXPECT_EQ(p.x, 104);
    EXPECT_EQ(p.y, 60);
    // Children are placed relative to the client area, so (0,0) lands at the client origin
    // (104,60).
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
    EXPECT_TRUE(sameRect(windowRect(child), RECT{104, 60, 114, 70})) << show(windowRect(child));
}

// ---- Hit testing -------------------------------------------------------------------------------

class WindowHitTest : public WindowPlacement {
protected:
    // top covers screen x 500..800 and y 400..600. Its children, in screen terms, are plain at
    // (510,410), disabled at (570,410), hidden at (630,410) and transparent at (690,410), each 50
    // square; inner sits at (515,415) inside plain and is 20 square.
    void SetUp() override {
        WindowPlacement::SetUp();
        top = make(WS_POPUP | WS_VISIBLE, 500, 400, 300, 200);
        plain = make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
        disabled = make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 70, 10, 50, 50, top);
        hidden = make(WS_CHILD, 130, 10, 50, 50, top);
        inner = make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, plain);
        transparent = make(WS_CHILD | WS_VISIBLE, 190, 10, 50, 50, top, WS_EX_TRANSPARENT);
    }
    HWND top = nullptr, plain = nullptr, disabled = nullptr, hidden = nullptr, inner = nullptr;
    HWND transparent = nullptr;
};

// WindowFromPoint skips hidden, disabled and transparent children and finds the deepest child under
// the point.
TEST_F(WindowHitTest, WindowFromPointFindsTheDeepestEnabledVisibleWindow) {
    struct Case {
        const char* name;
        POINT screen;
        HWND expected;
    };
    // Right and bottom edges are exclusive, so (800,600) lies outside top. Another window could be
    // under that point, so the check only rules out top.
    const Case cases[] = {
        {"inside the grandchild", {520, 420}, inner},
        {"inside the child, beside the grandchild", {550, 450}, plain},
        {"inside the disabled child", {580, 420}, top},
        {"inside the hidden child", {640, 420}, top},
        {"inside the transparent child", {700, 420}, top},
        {"inside the top window only", {700, 550}, top},
        {"bottom-right corner is outside", {800, 600}, nullptr},
    };
    for (const Case& c : cases) {
        HWND found = WindowFromPoint(c.screen);
        if (c.expected)
            EXPECT_EQ(found, c.expected) << c.name;
        else
            EXPECT_NE(found, top) << c.name;
    }
}

TEST_F(WindowHitTest, WindowFromPointIgnoresHiddenTopLevelWindows) {
    // Hidden top-level windows are skipped, and so are their children.
    ShowWindow(top, SW_HIDE);
    HWND found = WindowFromPoint(POINT{520, 420});
    EXPECT_NE(found, top);
    EXPECT_NE(found, inner);
    EXPECT_NE(found, plain);
}

// ChildWindowFromPoint looks only at direct children, hidden and disabled ones included, unless
// the Ex flags say to skip them.
TEST_F(WindowHitTest, ChildWindowFromPointAndItsSkipFlags) {
    struct Case {
        const char* name;
        // Points are in top's client coordinates; top has no frame, so these are screen points
        // minus (500,400).
        POINT client;
        UINT flags;
        HWND expected;
    };
    // (20,20) lies in both plain and inner, but only direct children count, so plain is returned;
    // (350,20) is past top's 300-pixel width, so nullptr.
    const Case cases[] = {
        {"grandchild's place gives the child", {20, 20}, CWP_ALL, plain},
        {"disabled child", {80, 20}, CWP_ALL, disabled},
        {"hidden child", {140, 20}, CWP_ALL, hidden},
        {"no child there", {250, 150}, CWP_ALL, top},
        {"outside the parent", {350, 20}, CWP_ALL, nullptr},
        {"skip disabled", {80, 20}, CWP_SKIPDISABLED, top},
        {"skip invisible", {140, 20}, CWP_SKIPINVISIBLE, top},
        {"skip disabled keeps hidden", {140, 20}, CWP_SKIPDISABLED, hidden},
        {"skip invisible keeps disabled", {80, 20}, CWP_SKIPINVISIBLE, disabled},
        {"transparent child", {200, 20}, CWP_ALL, transparent},
        {"skip transparent", {200, 20}, CWP_SKIPTRANSPARENT, top},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChildWindowFromPointEx(top, c.client, c.flags), c.expected) << c.name;
        // ChildWindowFromPoint takes no flags, so it's compared only on the CWP_ALL cases.
        if (c.flags == CWP_ALL) {
            EXPECT_EQ(ChildWindowFromPoint(top, c.client), c.expected) << c.name;
        }
    }
}

TEST_F(WindowHitTest, OverlappingSiblingsAreHitInZOrder) {
    HWND under = make(WS_CHILD | WS_VISIBLE, 200, 100, 60, 60, top);
    HWND over = make(WS_CHILD | WS_VISIBLE, 220, 120, 60, 60, top);
    // (230,130) in client terms lies in both siblings: under covers 200..260 by 100..160 and over
    // covers 220..280 by 120..180.
    POINT screen = {500 + 230, 400 + 130};
    POINT client = {230, 130};
    // The earlier sibling lies above the later one.
    EXPECT_EQ(WindowFromPoint(screen), under);
    EXPECT_EQ(ChildWindowFromPoint(top, client), under);
    // Raising `over` to the top of its siblings makes it win at the shared point.
    SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(WindowFromPoint(screen), over);
    EXPECT_EQ(ChildWindowFromPoint(top, client), over);
}

// A window region is the window's shape: points outside it belong to what lies beneath.
TEST_F(WindowHitTest, WindowRegionShapesHitTesting) {
    HRGN region = CreateRectRgn(0, 0, 25, 50); // left half of `plain`, in window coordinates
    // After a successful call, the system owns `region`, so the test never deletes it; it deletes
    // only `copy`.
    ASSERT_NE(SetWindowRgn(plain, region, TRUE), 0);
    // (512,412) is 2 pixels into plain, inside the 25-pixel-wide region; (550,450) is inside
    // plain's rectangle but outside the region, so it falls through to top.
    EXPECT_EQ(WindowFromPoint(POINT{512, 412}), plain);
    EXPECT_EQ(WindowFromPoint(POINT{550, 450}), top);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies the window's region into a region the caller supplies, so `copy` must
    // already exist.
    EXPECT_EQ(GetWindowRgn(plain, copy), SIMPLEREGION);
    RECT box{};
    GetRgnBox(copy, &box);
    EXPECT_TRUE(sameRect(box, RECT{0, 0, 25, 50})) << show(box);
    // A null region removes the shape, so the whole rectangle hits again and GetWindowRgn reports
    // ERROR.
    ASSERT_NE(SetWindowRgn(plain, nullptr, TRUE), 0);
    EXPECT_EQ(WindowFromPoint(POINT{550, 450}), plain);
    EXPECT_EQ(GetWindowRgn(plain, copy), ERROR);
    DeleteObject(copy);
}

// ---- System commands and closing --------------------------------------------------------------

TEST_F(WindowPlacement, SystemCommandsGoThroughDefWindowProc) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 60, 70, 200, 150);
    // SC_MINIMIZE and SC_RESTORE are carried out by the default handling of WM_SYSCOMMAND; pumping
    // afterwards lets any follow-up messages arrive first.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    msgtest::pumpMessages();
    EXPECT_TRUE(IsIconic(hwnd));
    SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    msgtest::pumpMessages();
    EXPECT_FALSE(IsIconic(hwnd));
    forget();
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    // SC_CLOSE becomes WM_CLOSE, whose default handling destroys the window and so sends
    // WM_DESTROY.
    expectOnly({WM_CLOSE, WM_DESTROY}, {{hwnd, WM_CLOSE, kSent}, {hwnd, WM_DESTROY, kSent}},
               "SC_CLOSE");
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowPlacement, AnsweredCloseKeepsTheWindow) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, 60, 70, 200, 150);
    gReply = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Answering WM_CLOSE with 0 skips the default destroy, so the window survives.
        if (message == WM_CLOSE) return 0;
        return std::nullopt;
    };
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    gReply = nullptr;
    // With the reply cleared, WM_CLOSE gets default handling again and destroys the window.
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

// ---- States: minimised, maximised, restored ----------------------------------------------------

// IsIconic and IsZoomed, the style bits, the work area a maximised window fills, the placement a
// restore returns to, and WM_SIZE naming each state, step by step through the show commands.

enum class Place { Normal, WorkArea, Any };

// Owns one hidden frameless popup with a normal rectangle of {10,20,110,100}, created from
// recordingClass rather than placementClass. The work area is read once in SetUp so a maximised
// window can be compared against it.
class WindowShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SPI_GETWORKAREA gives the screen area not covered by desktop bars, which is the
        // rectangle a maximised popup fills.
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work_, 0);
        hwnd_ = CreateWindowEx(0, recordingClass("WinShapeRecorder"), "", WS_POPUP, 10, 20, 100, 80,
                               nullptr, nullptr, nullptr, nullptr);
        pumpMessages();
        log().take();
    }
    void TearDown() override {
        DestroyWindow(hwnd_);
        pumpMessages();
        log().take();
    }

    // The last WM_SIZE the window was sent since the previous call, or -1.
    static long lastSize(LPARAM* size) {
        // Only the last WM_SIZE counts; if there is none, *size is left as the caller set it.
        long kind = -1;
        for (const Seen& s : log().take()) {
            if (s.message != WM_SIZE) continue;
            kind = static_cast<long>(s.wParam);
            *size = s.lParam;
        }
        return kind;
    }

    void expectPlace(Place place, const char* what) {
        // Minimised positions aren't checked at all.
        if (place == Place::Any) return;
        RECT rect;
        ASSERT_TRUE(GetWindowRect(hwnd_, &rect));
        // A Normal window sits at its creation rectangle: 10,20 plus 100 by 80.
        RECT want = place == Place::WorkArea ? work_ : RECT{10, 20, 110, 100};
        EXPECT_EQ(rect.left, want.left) << what;
        EXPECT_EQ(rect.top, want.top) << what;
        EXPECT_EQ(rect.right, want.right) << what;
        EXPECT_EQ(rect.bottom, want.bottom) << what;
    }

    RECT work_{};
    HWND hwnd_ = nullptr;
};

TEST_F(WindowShapeTest, ShowCommandsMoveBetweenTheStates) {
    // A wider work area keeps the maximised and normal rectangles from ever matching by chance.
    ASSERT_GT(work_.right - work_.left, 100);
    struct Step {
        const char* what;
        int command;
        bool iconic, zoomed;
        Place place;
        long size; // the WM_SIZE kind sent, -1 for none
    };
    const LPARAM workSize = MAKELPARAM(work_.right - work_.left, work_.bottom - work_.top);
    // The steps share one window, so each depends on the one before it. Minimising from maximised
    // remembers the maximised state, so the next SW_RESTORE maximises again and only a second one
    // returns to normal. Repeating a state already in effect, such as maximising a maximised
    // window, sends no WM_SIZE.
    const Step steps[] = {
        {"shown maximised from hidden", SW_SHOWMAXIMIZED, false, true, Place::WorkArea,
         SIZE_MAXIMIZED},
        {"restored", SW_RESTORE, false, false, Place::Normal, SIZE_RESTORED},
        {"maximised again", SW_MAXIMIZE, false, true, Place::WorkArea, SIZE_MAXIMIZED},
        {"maximising a maximised window", SW_MAXIMIZE, false, true, Place::WorkArea, -1},
        {"minimised from maximised", SW_MINIMIZE, true, false, Place::Any, SIZE_MINIMIZED},
        {"showing keeps it minimised", SW_SHOW, true, false, Place::Any, -1},
        {"restoring returns to maximised", SW_RESTORE, false, true, Place::WorkArea,
         SIZE_MAXIMIZED},
        {"a second restore to the old placement", SW_RESTORE, false, false, Place::Normal,
         SIZE_RESTORED},
        {"minimised from normal", SW_SHOWMINNOACTIVE, true, false, Place::Any, SIZE_MINIMIZED},
        {"normal again", SW_SHOWNORMAL, false, false, Place::Normal, SIZE_RESTORED},
    };
    for (const Step& s : steps) {
        // Every step must leave the window visible, even though it starts hidden.
        ShowWindow(hwnd_, s.command);
        EXPECT_EQ(IsIconic(hwnd_) != FALSE, s.iconic) << s.what;
        EXPECT_EQ(IsZoomed(hwnd_) != FALSE, s.zoomed) << s.what;
        DWORD style = static_cast<DWORD>(GetWindowLong(hwnd_, GWL_STYLE));
        EXPECT_EQ((style & WS_MINIMIZE) != 0, s.iconic) << s.what;
        EXPECT_EQ((style & WS_MAXIMIZE) != 0, s.zoomed) << s.what;
        EXPECT_TRUE(IsWindowVisible(hwnd_)) << s.what;
        expectPlace(s.place, s.what);
        LPARAM size = 0;
        EXPECT_EQ(lastSize(&size), s.size) << s.what;
        // Maximised WM_SIZE carries the work-area size, restored carries 100 by 80, and minimised
        // is expected to carry 0.
        LPARAM wanted = s.size == SIZE_MAXIMIZED  ? workSize
                        : s.size == SIZE_RESTORED ? MAKELPARAM(100, 80)
                                                  : 0;
        if (s.size != -1) {
            EXPECT_EQ(size, wanted) << s.what;
        }
    }
}

TEST_F(WindowShapeTest, MaximiseSendsThePlacementMessagesAndActivates) {
    // SW_SHOWNA makes the window visible without activating it, so the WM_ACTIVATE that follows
    // comes from the maximise.
    ShowWindow(hwnd_, SW_SHOWNA);
    log().take();
    ShowWindow(hwnd_, SW_MAXIMIZE);
    std::vector<UINT> seen;
    for (const Seen& s : log().take()) {
        if (s.message == WM_WINDOWPOSCHANGING || s.message == WM_WINDOWPOSCHANGED ||
            s.message == WM_SIZE || s.message == WM_MOVE || s.message == WM_ACTIVATE)
            seen.push_back(s.message);
    }
    std::vector<UINT> expected = {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED};
    // Maximising moves the origin to the work area's corner; a WM_MOVE is expected only if that
    // corner differs from (10,20).
    if (work_.left != 10 || work_.top != 20) expected.push_back(WM_MOVE);
    expected.push_back(WM_SIZE);
    expected.push_back(WM_ACTIVATE);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(GetActiveWindow(), hwnd_);

    // Restores first, so SC_MAXIMIZE has a non-maximised window to act on.
    SendMessage(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(hwnd_));
    SendMessage(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(hwnd_)) << "the system menu's maximise";
    expectPlace(Place::WorkArea, "SC_MAXIMIZE");
}

TEST_F(WindowShapeTest, MaximisedChildFillsItsParent) {
    ShowWindow(hwnd_, SW_SHOW);
    // hwnd_ has no frame, so its client area matches its window rectangle {10,20,110,100}.
    HWND child = CreateWindowEx(0, recordingClass("WinShapeRecorder"), "", WS_CHILD | WS_VISIBLE, 5,
                                5, 20, 20, hwnd_, nullptr, nullptr, nullptr);
    ShowWindow(child, SW_MAXIMIZE);
    RECT rect;
    GetWindowRect(child, &rect);
    // A maximised child fills its parent's client area, not the work area.
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 110);
    EXPECT_EQ(rect.bottom, 100);
    ShowWindow(child, SW_RESTORE);
    GetWindowRect(child, &rect);
    // Restore returns the child to its creation offset of 5 inside the parent: 10+5 gives 15, and
    // 15+20 gives 35.
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.right, 35);
}

} // namespace
