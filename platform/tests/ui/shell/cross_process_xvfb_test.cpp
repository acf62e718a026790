// A second copy of a program brings the first one's window forward on a real X server: the test
// starts its own Xvfb, shows two windows, and platform_window_peer (as the second copy) finds the
// one behind and raises it. The X server's focus says which window came forward. Skipped when Xvfb
// or xdotool cannot run here.
#include "support/private_session.h"
#include "support/xvfb_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

sessiontest::PrivateSession gSession;

TEST(CrossProcessXvfbTest, ASecondCopyBringsTheFirstCopysWindowForward) {
    ASSERT_TRUE(gSession.ready());
    if (!xvfbtest::haveTool("Xvfb") || !xvfbtest::haveTool("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool missing";
    xvfbtest::XServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = CreateSolidBrush(RGB(200, 200, 200));
    wc.lpszClassName = "VekXvfbFirstCopy";
    ASSERT_TRUE(RegisterClass(&wc));
    wc.lpszClassName = "VekXvfbOther";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND first = CreateWindowEx(0, "VekXvfbFirstCopy", "VekFirstCopy", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                20, 20, 200, 150, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowEx(0, "VekXvfbOther", "VekOtherWindow", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                40, 40, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(first && other);
    // The other window takes the focus first, and the first copy's window hides.
    const std::string wait = "timeout 15 xdotool search --sync --onlyvisible --name ";
    ASSERT_EQ(xvfbtest::runScript(wait + "VekOtherWindow >/dev/null", [] { return true; }), 0);
    SetForegroundWindow(other);
    ShowWindow(first, SW_HIDE);

    std::string line = sessiontest::peerProgram() + " wake VekXvfbFirstCopy";
    STARTUPINFO si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &pi));
    // This thread runs the requests the second copy makes while it waits for it.
    for (;;) {
        DWORD woke = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        if (woke == WAIT_OBJECT_0) break;
    }
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(code, 0u) << "the second copy found the first";
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_EQ(GetForegroundWindow(), first);
    // The X server agrees: the first copy's window is shown and has the focus.
    int rc = xvfbtest::runScript(wait + "VekFirstCopy >/dev/null && timeout 15 sh -c 'until "
                                 "[ \"$(xdotool getwindowfocus getwindowname)\" = VekFirstCopy ]; "
                                 "do sleep 0.05; done'",
                                 [] { return true; });
    EXPECT_EQ(rc, 0) << "the X focus is not on the first copy's window";
    DestroyWindow(other);
    DestroyWindow(first);
}

} // namespace
