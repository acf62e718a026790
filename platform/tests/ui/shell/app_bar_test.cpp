// Desktop toolbars without a window manager: the layer keeps the bars' bands out of the work area
// itself, places bars flush against each other and tells the other bars when one moves.
#include "support/message_recorder.h"

#include <shellapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using msgtest::Expected;
using msgtest::kLParam;
using msgtest::kPosted;
using msgtest::kWParam;

// barData puts this message in every APPBARDATA, so notifications to bars arrive as kBarCallback.
constexpr UINT kBarCallback = WM_APP + 39;

// RECT has no equality operator, so this compares the four sides.
bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats a rectangle as "left,top,right,bottom" for failure messages.
std::string text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

class AppBarTest : public ::testing::Test {
protected:
    // The static lambda registers the class once per process. recordingProc logs what each window
    // receives, and SetUp asserts that each test starts with no band reserved.
    void SetUp() override {
        static bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = msgtest::recordingProc;
            wc.lpszClassName = "VekAppBarTest";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        screen_ = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        ASSERT_TRUE(sameRect(workArea(), screen_)) << "no panels on the offscreen desktop";
    }
    // ABM_REMOVE is sent for every window, including ones that were never registered, which are
    // refused. Messages are pumped and the log is drained so the next test starts empty.
    void TearDown() override {
        for (HWND bar : windows_) {
            APPBARDATA data = barData(bar);
            SHAppBarMessage(ABM_REMOVE, &data);
            DestroyWindow(bar);
        }
        msgtest::pumpMessages();
        msgtest::log().take();
    }

    // Each window is recorded in windows_ so TearDown can remove and destroy it.
    HWND newWindow() {
        HWND hwnd = CreateWindowEx(WS_EX_TOOLWINDOW, "VekAppBarTest", "bar", WS_POPUP, 0, 0, 60,
                                   100, nullptr, nullptr, nullptr, nullptr);
        windows_.push_back(hwnd);
        return hwnd;
    }
    // The defaults are the left edge and an empty rectangle, enough for ABM_NEW, ABM_REMOVE and
    // queries.
    static APPBARDATA barData(HWND hwnd, UINT edge = ABE_LEFT, RECT rc = {}) {
        APPBARDATA data{};
        data.cbSize = sizeof data;
        data.hWnd = hwnd;
        data.uCallbackMessage = kBarCallback;
        data.uEdge = edge;
        data.rc = rc;
        return data;
    }
    HWND newBar() {
        HWND hwnd = newWindow();
        APPBARDATA data = barData(hwnd);
        EXPECT_TRUE(SHAppBarMessage(ABM_NEW, &data));
        return hwnd;
    }
    // Places a bar `thickness` wide (or high) on the edge and returns where it was put.
    RECT place(HWND bar, UINT edge, int thickness) {
        // With thickness 50 on ABE_RIGHT, the rectangle is the screen with left = right - 50. The
        // default branch serves ABE_BOTTOM and any other edge.
        RECT rc = screen_;
        switch (edge) {
        case ABE_LEFT:
            rc.right = rc.left + thickness;
            break;
        case ABE_RIGHT:
            rc.left = rc.right - thickness;
            break;
        case ABE_TOP:
            rc.bottom = rc.top + thickness;
            break;
        default:
            rc.top = rc.bottom - thickness;
            break;
        }
        APPBARDATA data = barData(bar, edge, rc);
        EXPECT_TRUE(SHAppBarMessage(ABM_SETPOS, &data));
        // data.rc holds the rectangle as ABM_SETPOS adjusted it, not the one requested.
        return data.rc;
    }
    static RECT workArea() {
        // area starts zeroed, so a failed SystemParametersInfo yields an empty rectangle.
        RECT area{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        return area;
    }

    RECT screen_{};
    std::vector<HWND> windows_;
};

struct EdgeCase {
    const char* what;
    UINT edge;
    // The work area's sides after a bar of 50 pixels: how far each moved in from the screen's.
    int left, top, right, bottom;
};

void PrintTo(const EdgeCase& c, std::ostream* out) {
    *out << c.what;
}

class AppBarEdgeTest : public AppBarTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(AppBarEdgeTest, PlacedBarLeavesItsBandOutOfTheWorkAreaUntilRemoved) {
    const EdgeCase& c = GetParam();
    HWND bar = newBar();
    place(bar, c.edge, 50);
    // For the left case, expected is {50, 0, W, H}; a maximized window must then be W - 50 wide.
    RECT expected = {screen_.left + c.left, screen_.top + c.top, screen_.right - c.right,
                     screen_.bottom - c.bottom};
    EXPECT_TRUE(sameRect(workArea(), expected)) << text(workArea());
    EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), expected.right - expected.left);

    APPBARDATA data = barData(bar);
    EXPECT_TRUE(SHAppBarMessage(ABM_REMOVE, &data));
    EXPECT_TRUE(sameRect(workArea(), screen_)) << text(workArea());
}

INSTANTIATE_TEST_SUITE_P(Edges, AppBarEdgeTest,
                         ::testing::Values(EdgeCase{"left", ABE_LEFT, 50, 0, 0, 0},
                                           EdgeCase{"top", ABE_TOP, 0, 50, 0, 0},
                                           EdgeCase{"right", ABE_RIGHT, 0, 0, 50, 0},
                                           EdgeCase{"bottom", ABE_BOTTOM, 0, 0, 0, 50}),
                         [](const auto& info) { return std::string(info.param.what); });

// The first bar takes 0 to 40, and the second keeps its 30 pixels and stands beside it at 40 to
// 70. The work area then starts at 70.
TEST_F(AppBarTest, SecondBarOnAnEdgeStandsBesideTheFirstAndKeepsItsWidth) {
    HWND first = newBar();
    HWND second = newBar();
    RECT a = place(first, ABE_LEFT, 40);
    RECT b = place(second, ABE_LEFT, 30);
    EXPECT_TRUE(sameRect(a, RECT{0, 0, 40, screen_.bottom})) << text(a);
    EXPECT_TRUE(sameRect(b, RECT{40, 0, 70, screen_.bottom})) << text(b);
    EXPECT_EQ(workArea().left, 70);

    // A bar asking again for its own place is not pushed aside by its own band.
    APPBARDATA again = barData(first, ABE_LEFT, RECT{0, 0, 40, screen_.bottom});
    EXPECT_TRUE(SHAppBarMessage(ABM_QUERYPOS, &again));
    EXPECT_TRUE(sameRect(again.rc, a)) << text(again.rc);
}

TEST_F(AppBarTest, QueryPosFitsTheRectangleIntoTheFreeRoomAlongTheEdge) {
    HWND top = newBar();
    place(top, ABE_TOP, 25);
    HWND side = newBar();
    // The requested rectangle is 80 wide and overruns the screen vertically.
    APPBARDATA data = barData(side, ABE_RIGHT, RECT{10, -5, 90, screen_.bottom + 40});
    EXPECT_TRUE(SHAppBarMessage(ABM_QUERYPOS, &data));
    // It is pushed against the right edge while keeping its 80 pixels, starts below the 25-pixel
    // top bar and is cut at the screen bottom.
    EXPECT_TRUE(sameRect(data.rc, RECT{screen_.right - 80, 25, screen_.right, screen_.bottom}))
        << text(data.rc);
    EXPECT_EQ(workArea().right, screen_.right) << "a query reserves nothing";
}

TEST_F(AppBarTest, OtherBarsHearOfAMoveAndOfARemovalButNotOfTheSamePlaceAgain) {
    HWND mover = newBar();
    HWND other = newBar();
    // Any notifications from the two ABM_NEW calls are drained so only the moves and the removal
    // are counted.
    msgtest::pumpMessages();
    msgtest::log().take();
    place(mover, ABE_LEFT, 40);
    place(mover, ABE_LEFT, 40); // the same place again is no news
    msgtest::pumpMessages();
    APPBARDATA data = barData(mover);
    SHAppBarMessage(ABM_REMOVE, &data);
    msgtest::pumpMessages();
    // Exactly two ABN_POSCHANGED posts, with lParam 0, must reach other: one for the first place
    // and one for the removal.
    msgtest::expectOnly(
        {kBarCallback},
        {
            Expected{other, kBarCallback, kPosted | kWParam | kLParam, ABN_POSCHANGED, 0},
            Expected{other, kBarCallback, kPosted | kWParam | kLParam, ABN_POSCHANGED, 0},
        },
        "the moving bar hears nothing of itself");
}

TEST_F(AppBarTest, DestroyedBarGivesItsBandBack) {
    HWND bar = newBar();
    place(bar, ABE_BOTTOM, 30);
    EXPECT_EQ(workArea().bottom, screen_.bottom - 30);
    // No pump runs between destroying the window and reading the work area, so the band must be
    // released at once.
    DestroyWindow(bar);
    EXPECT_TRUE(sameRect(workArea(), screen_)) << text(workArea());
}

TEST_F(AppBarTest, StateAndTaskBarOfADesktopWithoutPanels) {
    APPBARDATA data = barData(nullptr);
    // Without panels the state is only ABS_ALWAYSONTOP, with no autohide.
    EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &data), static_cast<UINT_PTR>(ABS_ALWAYSONTOP));
    EXPECT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), 0u) << "no task bar to report";
    HWND bar = newBar();
    place(bar, ABE_TOP, 20);
    EXPECT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), 0u) << "our own bars are no task bar";
    APPBARDATA raise = barData(bar);
    EXPECT_TRUE(SHAppBarMessage(ABM_ACTIVATE, &raise));
}

struct Refusal {
    const char* what;
    DWORD message;
    // setup picks the window: 0 is newWindow, 1 is newBar, 2 is nullptr.
    int setup; // 0: window not registered, 1: registered, 2: no window at all
    UINT edge;
    DWORD cbSize;
};

void PrintTo(const Refusal& c, std::ostream* out) {
    *out << c.what;
}

class AppBarRefusalTest : public AppBarTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(AppBarRefusalTest, IsRefused) {
    const Refusal& c = GetParam();
    HWND hwnd = c.setup == 2 ? nullptr : c.setup == 1 ? newBar() : newWindow();
    APPBARDATA data = barData(hwnd, c.edge, RECT{0, 0, 50, 50});
    // cbSize is overwritten after barData so a too-short record can be tried.
    data.cbSize = c.cbSize;
    EXPECT_EQ(SHAppBarMessage(c.message, &data), 0u);
    // Each refusal answers 0 and leaves the work area at full screen.
    EXPECT_TRUE(sameRect(workArea(), screen_));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, AppBarRefusalTest,
    ::testing::Values(
        Refusal{"registering_twice", ABM_NEW, 1, ABE_LEFT, sizeof(APPBARDATA)},
        Refusal{"removing_an_unknown_bar", ABM_REMOVE, 0, ABE_LEFT, sizeof(APPBARDATA)},
        Refusal{"placing_an_unknown_bar", ABM_SETPOS, 0, ABE_LEFT, sizeof(APPBARDATA)},
        Refusal{"querying_for_an_unknown_bar", ABM_QUERYPOS, 0, ABE_LEFT, sizeof(APPBARDATA)},
        Refusal{"an_edge_that_does_not_exist", ABM_SETPOS, 1, 4, sizeof(APPBARDATA)},
        Refusal{"no_window", ABM_NEW, 2, ABE_LEFT, sizeof(APPBARDATA)},
        Refusal{"a_record_too_short", ABM_NEW, 0, ABE_LEFT, sizeof(APPBARDATA) - 8},
        Refusal{"an_unknown_message", 99, 1, ABE_LEFT, sizeof(APPBARDATA)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(AppBarArgumentsTest, NullRecordIsRefused) {
    // A null record must be answered with 0.
    EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, nullptr), 0u);
}

} // namespace
