// Real input on a real X server: the test starts its own Xvfb, shows windows through the xcb
// platform and clicks them with xdotool. Skipped when Xvfb or xdotool cannot run here.
#include "support/xvfb_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using xvfbtest::XServer;
using xvfbtest::haveTool;
using xvfbtest::runScript;

struct Click {
    HWND hwnd;
    UINT message;
    int x, y;
};
std::vector<Click> gClicks;

LRESULT CALLBACK clickProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
        gClicks.push_back(Click{hwnd, msg, GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    return DefWindowProc(hwnd, msg, w, l);
}

TEST(WindowXvfbTest, RealClicksArriveInClientCoordinatesAndShapesLetClicksThrough) {
    if (!haveTool("Xvfb") || !haveTool("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    XServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    WNDCLASS wc{};
    wc.lpfnWndProc = clickProc;
    wc.lpszClassName = "VekXvfbClick";
    wc.hbrBackground = CreateSolidBrush(RGB(200, 200, 200));
    ASSERT_TRUE(RegisterClass(&wc));
    HWND back = CreateWindowEx(0, "VekXvfbClick", "VekXvfbBack", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                               300, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "VekXvfbClick", "", WS_CHILD | WS_VISIBLE, 20, 30, 100, 80, back,
                                nullptr, nullptr, nullptr);
    HWND shaped = CreateWindowEx(0, "VekXvfbClick", "VekXvfbShaped", WS_POPUP, 200, 50, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back && child && shaped);
    ASSERT_NE(SetWindowRgn(shaped, CreateRectRgn(0, 0, 50, 100), FALSE), 0);
    ShowWindow(shaped, SW_SHOW);

    const std::string wait = "timeout 15 xdotool search --sync --onlyvisible --name ";
    // A click activates and raises the window it lands on, so the shaped window on top is
    // clicked first.
    std::string script = wait + "VekXvfbBack >/dev/null && " + wait +
                         "VekXvfbShaped >/dev/null && xdotool mousemove --sync 210 60 click 1 "
                         "mousemove --sync 275 60 click 1 mousemove --sync 27 39 click 1";
    int rc = runScript(script, [] { return gClicks.size() >= 6; });
    ASSERT_EQ(rc, 0) << "xdotool failed";
    ASSERT_EQ(gClicks.size(), 6u);
    struct Expect {
        HWND hwnd;
        int x, y;
        const char* what;
    };
    const Expect expected[] = {
        {shaped, 10, 10, "inside the shaped window's region"},
        {back, 275, 60, "outside the region: the window below"},
        {child, 7, 9, "the child, in its own client coordinates"},
    };
    for (size_t i = 0; i < 3; ++i) {
        for (size_t half = 0; half < 2; ++half) {
            const Click& c = gClicks[i * 2 + half];
            EXPECT_EQ(c.message, half == 0 ? static_cast<UINT>(WM_LBUTTONDOWN)
                                           : static_cast<UINT>(WM_LBUTTONUP))
                << expected[i].what;
            EXPECT_EQ(c.hwnd, expected[i].hwnd) << expected[i].what;
            EXPECT_EQ(c.x, expected[i].x) << expected[i].what;
            EXPECT_EQ(c.y, expected[i].y) << expected[i].what;
        }
    }
    EXPECT_EQ(GetActiveWindow(), back) << "the last click activated the window it landed on";
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 27) << "the real pointer";
    EXPECT_EQ(cursor.y, 39);
    DestroyWindow(shaped);
    DestroyWindow(back);
}

} // namespace
