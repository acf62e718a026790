// Notification-area icons on a desktop without a notification area (the offscreen platform):
// adding fails, the user is told once, and a tool window keeps a task-bar entry so that it stays
// reachable. Malformed requests are refused. Real tray input is in notify_icon_xvfb_test.cpp.
#include <shellapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A hidden tool-window popup; its WS_EX_TOOLWINDOW style is what a failed add is expected to drop.
HWND newToolWindow() {
    return CreateWindowEx(WS_EX_TOOLWINDOW, "STATIC", "VekTrayless", WS_POPUP, 0, 0, 40, 40,
                          nullptr, nullptr, nullptr, nullptr);
}

// A complete, valid record: id 10, callback WM_APP + 9 and the standard application icon.
NOTIFYICONDATA iconFor(HWND hwnd) {
    NOTIFYICONDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = 10;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = WM_APP + 9;
    data.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    return data;
}

TEST(NotifyIconTest, WithoutATrayAddingFailsOnceToldAndTheWindowKeepsATaskBarEntry) {
    HWND first = newToolWindow();
    HWND second = newToolWindow();
    NOTIFYICONDATA a = iconFor(first);
    NOTIFYICONDATA b = iconFor(second);

    // Standard error is captured across both adds so the notice can be counted.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &a));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &b));
    std::string told = testing::internal::GetCapturedStderr();

    const std::string line = "Shell_NotifyIcon: this desktop has no notification area; windows "
                             "that would live there stay on the task bar\n";
    size_t times = 0;
    // Each search resumes one character past the last match, so every occurrence of the line is
    // counted.
    for (size_t at = told.find(line); at != std::string::npos; at = told.find(line, at + 1))
        ++times;
    EXPECT_EQ(times, 1u) << "said once, not once per icon:\n" << told;
    // Both windows, not only the first one told about, lose the tool style and gain
    // WS_EX_APPWINDOW.
    for (HWND hwnd : {first, second}) {
        LONG exStyle = GetWindowLong(hwnd, GWL_EXSTYLE);
        EXPECT_FALSE(exStyle & WS_EX_TOOLWINDOW);
        EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
    }
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &a)) << "no icon was added";
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &a));
    DestroyWindow(first);
    DestroyWindow(second);
}

// cbSize replaces the record's size, and window says whether an owner window is created or hWnd
// stays null.
struct BadRequest {
    const char* what;
    DWORD message;
    DWORD cbSize;
    bool window;
};

void PrintTo(const BadRequest& c, std::ostream* out) {
    *out << c.what;
}

class NotifyIconRefusalTest : public ::testing::TestWithParam<BadRequest> {};

TEST_P(NotifyIconRefusalTest, IsRefused) {
    const BadRequest& c = GetParam();
    HWND hwnd = c.window ? newToolWindow() : nullptr;
    NOTIFYICONDATA data = iconFor(hwnd);
    data.cbSize = c.cbSize;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Shell_NotifyIcon(c.message, &data));
    // Whatever was written is discarded; capturing only keeps any notice out of the test output.
    testing::internal::GetCapturedStderr();
    if (hwnd) {
        // Unlike a failed add, a refused request must leave the tool style in place.
        EXPECT_TRUE(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)
            << "a refused request changes nothing";
        DestroyWindow(hwnd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, NotifyIconRefusalTest,
    ::testing::Values(BadRequest{"record_too_short", NIM_ADD, sizeof(NOTIFYICONDATA) - 4, true},
                      BadRequest{"unknown_operation", 7, sizeof(NOTIFYICONDATA), true},
                      BadRequest{"no_window", NIM_ADD, sizeof(NOTIFYICONDATA), false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(NotifyIconArgumentsTest, NullRecordIsRefused) {
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));
}

} // namespace
