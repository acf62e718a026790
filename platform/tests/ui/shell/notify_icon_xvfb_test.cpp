// Notification-area icons in a real X11 tray: a click on the icon (real pointer input through
// xdotool) reaches the owner window as its callback message, wParam the icon's id and lParam the
// mouse message, in Windows' order. Skipped when Xvfb, openbox or trayer cannot run here.
#include "support/message_recorder.h"
#include "support/xvfb_session.h"

#include <shellapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using xvfbtest::Desktop;

constexpr UINT kTrayCallback = WM_APP + 9;
constexpr UINT kIconId = 10;

class NotifyIconXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = xvfbtest::sharedDesktop();
        if (!desktop_) GTEST_SKIP() << "no Xvfb desktop with openbox and trayer here";
        static bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = msgtest::recordingProc;
            wc.lpszClassName = "VekTrayOwner";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // The owner stays hidden, as a program living in the tray does.
        owner_ = CreateWindowEx(0, "VekTrayOwner", "VekTrayOwner", WS_POPUP, 0, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner_);
        data_.cbSize = sizeof data_;
        data_.hWnd = owner_;
        data_.uID = kIconId;
        data_.uFlags = NIF_ICON | NIF_MESSAGE;
        data_.uCallbackMessage = kTrayCallback;
        data_.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data_));
    }
    void TearDown() override {
        if (!desktop_) return;
        Shell_NotifyIcon(NIM_DELETE, &data_);
        DestroyWindow(owner_);
        msgtest::pumpMessages();
        msgtest::log().take();
    }

    // The pointer on the icon, once the icon has reported it (see pointAtTrayIcon).
    std::optional<POINT> pointAtIcon() {
        return xvfbtest::pointAtTrayIcon(
            *desktop_,
            [] {
                bool moved = false;
                for (const msgtest::Seen& s : msgtest::log().take())
                    moved = moved || (s.message == kTrayCallback && s.lParam == WM_MOUSEMOVE);
                return moved;
            },
            [] { msgtest::log().take(); });
    }

    // Button messages the owner got through its callback, in order.
    std::vector<LPARAM> buttonCallbacks() {
        std::vector<LPARAM> out;
        for (const msgtest::Seen& s : msgtest::log().take()) {
            if (s.message != kTrayCallback || s.lParam == WM_MOUSEMOVE) continue;
            EXPECT_EQ(s.wParam, kIconId);
            out.push_back(s.lParam);
        }
        return out;
    }

    Desktop* desktop_ = nullptr;
    HWND owner_ = nullptr;
    NOTIFYICONDATA data_{};
};

struct ClickCase {
    const char* what;
    const char* xdotool; // what the pointer does on the icon
    std::vector<LPARAM> expected;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.what;
}

class NotifyIconClickTest : public NotifyIconXvfbTest,
                            public ::testing::WithParamInterface<ClickCase> {};

TEST_P(NotifyIconClickTest, ReachesTheOwnerAsItsCallbackMessage) {
    const ClickCase& c = GetParam();
    size_t want = c.expected.size();
    std::vector<LPARAM> got;
    ASSERT_TRUE(pointAtIcon()) << "the tray should hold this one icon, and the icon see the pointer; "
                               << desktop_->trayIcons().size() << " icons";
    int rc = xvfbtest::runScript(std::string("xdotool ") + c.xdotool, [&] {
        for (LPARAM l : buttonCallbacks())
            got.push_back(l);
        return got.size() >= want;
    });
    ASSERT_EQ(rc, 0) << "xdotool";
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, NotifyIconClickTest,
    ::testing::Values(ClickCase{"left_click", "click 1", {WM_LBUTTONDOWN, WM_LBUTTONUP}},
                      ClickCase{"right_click", "click 3", {WM_RBUTTONDOWN, WM_RBUTTONUP}},
                      ClickCase{"middle_click", "click 2", {WM_MBUTTONDOWN, WM_MBUTTONUP}},
                      ClickCase{"left_double_click",
                                "click --repeat 2 --delay 60 1",
                                {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}}),
    [](const auto& info) { return std::string(info.param.what); });

// The program answers the right button's release over its icon with its menu, as tray programs
// do, and notes what the menu returned.
struct TrayMenu {
    HMENU menu = nullptr;
    POINT at{};
    bool tracked = false;
    BOOL chosen = -1;
};
TrayMenu gTrayMenu;

LRESULT CALLBACK menuOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kTrayCallback && lParam == WM_RBUTTONUP && !gTrayMenu.tracked) {
        gTrayMenu.tracked = true;
        SetForegroundWindow(hwnd);
        gTrayMenu.chosen =
            TrackPopupMenu(gTrayMenu.menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN,
                           gTrayMenu.at.x, gTrayMenu.at.y, 0, hwnd, nullptr);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(NotifyIconXvfbTest, AMenuTrackedFromTheIconClosesWhenTheUserClicksElsewhere) {
    std::optional<POINT> icon = pointAtIcon();
    ASSERT_TRUE(icon) << "the tray should hold this one icon, and the icon see the pointer";
    gTrayMenu = TrayMenu{CreatePopupMenu(), *icon};
    AppendMenu(gTrayMenu.menu, MF_STRING, 101, "Open");
    AppendMenu(gTrayMenu.menu, MF_STRING, 102, "Exit");
    SetWindowLongPtr(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(menuOwnerProc));
    // Once the menu shows (a second visible window of the program), a click far from it, again
    // until the menu has gone: a click before the menu has taken the pointer goes elsewhere, and
    // the menu's loop would then wait for ever.
    std::string script =
        "xdotool click 3 && timeout 15 sh -c 'shown=; while :; do "
        "n=$(xdotool search --onlyvisible --class \"^vek2$\" | wc -l); "
        "if [ $n -ge 2 ]; then shown=1; xdotool mousemove 60 60 click 1; "
        "elif [ -n \"$shown\" ]; then exit 0; fi; sleep 0.1; done'";
    int rc = xvfbtest::runScript(script, [] { return gTrayMenu.chosen != -1; });
    ASSERT_EQ(rc, 0) << "xdotool, or the menu never showed";
    EXPECT_TRUE(gTrayMenu.tracked);
    EXPECT_EQ(gTrayMenu.chosen, 0) << "closed without a choice";
    DestroyMenu(gTrayMenu.menu);
}

TEST_F(NotifyIconXvfbTest, ModifyAndDeleteWorkOnTheIconThatExists) {
    NOTIFYICONDATA tip = data_;
    tip.uFlags = NIF_TIP;
    memset(tip.szTip, 'x', sizeof tip.szTip); // all 64 bytes, no end mark
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &tip));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data_)) << "the same id twice";

    NOTIFYICONDATA other = data_;
    other.uID = kIconId + 1;
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &other));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &other));

    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data_));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &data_));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &data_));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &data_)) << "added again after its removal";
}

} // namespace
