// Desktop toolbars on a real window manager: a placed bar is a dock window whose struts make the
// window manager shrink its own work area, which SystemParametersInfo then reports; removing the
// bar gives the band back. Skipped when Xvfb, openbox or trayer cannot run here.
#include "support/xvfb_session.h"

#include <shellapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using xvfbtest::Desktop;

std::string text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT spiWorkArea() {
    RECT area{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

struct DockCase {
    const char* what;
    UINT edge;
    RECT bar;      // on the 640 x 480 screen
    RECT expected; // the window manager's work area while it stands there
};

void PrintTo(const DockCase& c, std::ostream* out) {
    *out << c.what;
}

class AppBarXvfbTest : public ::testing::TestWithParam<DockCase> {
protected:
    void SetUp() override {
        desktop_ = xvfbtest::sharedDesktop();
        if (!desktop_) GTEST_SKIP() << "no Xvfb desktop with openbox and trayer here";
    }
    Desktop* desktop_ = nullptr;
};

TEST_P(AppBarXvfbTest, DockedBarShrinksTheWindowManagersWorkAreaAndRemovalRestoresIt) {
    const DockCase& c = GetParam();
    const RECT full{0, 0, 640, 480};
    ASSERT_TRUE(sameRect(desktop_->workArea(), full)) << text(desktop_->workArea());

    HWND bar = CreateWindowEx(WS_EX_TOOLWINDOW, "STATIC", "VekDockedBar", WS_POPUP | WS_VISIBLE,
                              c.bar.left, c.bar.top, c.bar.right - c.bar.left,
                              c.bar.bottom - c.bar.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(bar);
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = bar;
    data.uCallbackMessage = WM_APP + 39;
    ASSERT_TRUE(SHAppBarMessage(ABM_NEW, &data));
    data.uEdge = c.edge;
    data.rc = c.bar;
    ASSERT_TRUE(SHAppBarMessage(ABM_SETPOS, &data));
    EXPECT_TRUE(sameRect(data.rc, c.bar)) << text(data.rc);

    // SHAppBarMessage returns once the window manager has moved its work area.
    EXPECT_TRUE(sameRect(desktop_->workArea(), c.expected)) << text(desktop_->workArea());
    EXPECT_TRUE(sameRect(spiWorkArea(), c.expected)) << text(spiWorkArea());

    ASSERT_TRUE(SHAppBarMessage(ABM_REMOVE, &data));
    EXPECT_TRUE(sameRect(desktop_->workArea(), full)) << text(desktop_->workArea());
    EXPECT_TRUE(sameRect(spiWorkArea(), full)) << text(spiWorkArea());
    DestroyWindow(bar);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, AppBarXvfbTest,
    ::testing::Values(DockCase{"left", ABE_LEFT, {0, 0, 80, 480}, {80, 0, 640, 480}},
                      DockCase{"right", ABE_RIGHT, {570, 0, 640, 480}, {0, 0, 570, 480}},
                      DockCase{"top", ABE_TOP, {0, 0, 640, 30}, {0, 30, 640, 480}}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
