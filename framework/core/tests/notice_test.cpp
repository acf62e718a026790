// Notices, debugger output, skinned boxes through the main window, the user number and the pump.
#include <gtest/gtest.h>

#include "support/msgbox_capture.h"
#include "support/test_window.h"
#include "vekapi.h"

#include <string.h>

namespace {

// vekInfo formats like printf, shows an OK box titled VEK and returns 1. MessageBoxCapture records
// the box instead of showing it.
TEST(Notice, InfoIsAPlainNotice) {
    MessageBoxCapture capture;
    EXPECT_EQ(vekInfo("Can't open Control script file! (%s)", "controls.vek"), 1);
    ASSERT_EQ(capture.boxes().size(), 1u);
    EXPECT_EQ(capture.boxes()[0].title, "VEK");
    EXPECT_EQ(capture.boxes()[0].text, "Can't open Control script file! (controls.vek)");
    EXPECT_EQ(capture.boxes()[0].type, (UINT)MB_OK);
}

// A 10000-character text is cut to its first 1000 characters in the box. vekDebug takes the same
// text and still returns 1.
TEST(Notice, LongTextsAreCutAtTheirLimit) {
    std::string huge(10000, 'x');
    MessageBoxCapture capture;
    vekInfo("%s", huge.c_str());
    ASSERT_EQ(capture.boxes().size(), 1u);
    EXPECT_EQ(capture.boxes()[0].text, std::string(1000, 'x'));
    EXPECT_EQ(vekDebug("%s", huge.c_str()), 1);
}

// A stand-in for the client's main window: answers the skinned-box and account requests.
struct MainWindowState {
    // Holds the last skinned-box request, copied out of wParam with its title and text, so the
    // test can check them after vekMsgBox returns.
    VEK_MSGBOX box = {};
    std::string title, text;
    WPARAM boxWParam = 0;
    // Starts at -1 so the test can tell that vekMsgBox really sent an lParam of 0.
    LPARAM boxLParam = -1;
    // This is the answer to WM_PLUG_GETUIS, where null means no account record. accountAsks counts
    // how often the window was asked.
    const DWORD* account = nullptr;
    int accountAsks = 0;
};
MainWindowState gMain;

// Answers WM_PLUG_MSGBOX with 42, so the test can see vekMsgBox pass the window's answer back.
// WM_PLUG_GETUIS is answered with the current account pointer.
LRESULT CALLBACK mainProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PLUG_MSGBOX) {
        gMain.box = *(const VEK_MSGBOX*)wParam;
        gMain.title = gMain.box.szTitle;
        gMain.text = gMain.box.szText;
        gMain.boxLParam = lParam;
        return 42;
    }
    if (msg == WM_PLUG_GETUIS) {
        gMain.accountAsks++;
        return (LRESULT)gMain.account;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the shared state so one test's requests cannot show up in the next.
        gMain = MainWindowState();
        hWnd_ = createTestWindow("main", mainProc);
        ASSERT_NE(hWnd_, nullptr);
    }
    void TearDown() override {
        // Clears the registered main window before destroying it, so later tests do not send to a
        // dead handle.
        vekMainSet(NULL, 0);
        DestroyWindow(hWnd_);
    }

    HWND hWnd_ = NULL;
};

TEST_F(MainWindow, MsgBoxSendsTheRequestAndReturnsTheAnswer) {
    // The owner is only carried into the request's hOwner. mainProc never uses it as a window, so
    // any handle value works.
    HWND owner = (HWND)(UINT_PTR)0x1234;
    EXPECT_EQ(vekMsgBox(0, hWnd_, owner, "Empty Chat Line", "You can not send an %s chat line.",
                        "empty"),
              42);
    EXPECT_EQ(gMain.box.uType, 0u);
    EXPECT_EQ(gMain.box.hOwner, owner);
    EXPECT_EQ(gMain.title, "Empty Chat Line");
    EXPECT_EQ(gMain.text, "You can not send an empty chat line.");
    EXPECT_EQ(gMain.boxLParam, 0);

    // A 5000-character text is cut to 4000 for the skinned box, a wider limit than the 1000 used
    // by vekInfo.
    std::string huge(5000, 'y');
    vekMsgBox(3, hWnd_, NULL, "t", "%s", huge.c_str());
    EXPECT_EQ(gMain.box.uType, 3u);
    EXPECT_EQ(gMain.text, std::string(4000, 'y'));
}

TEST_F(MainWindow, UserNumberComesFromTheMainWindowElseTheFallBack) {
    EXPECT_EQ(vekMainGet(), nullptr);
    EXPECT_EQ(vekMainID(), 0u);

    EXPECT_EQ(vekMainSet(hWnd_, 77), hWnd_);
    EXPECT_EQ(vekMainGet(), hWnd_);
    // The window is set but answers with no account record, so vekMainID falls back to the number
    // given to vekMainSet.
    EXPECT_EQ(vekMainID(), 77u); // no account record yet
    DWORD account[151] = {123456};
    gMain.account = account;
    // Once the window answers with a record, its first DWORD is the user number. Two asks show
    // that each vekMainID call queries the window again.
    EXPECT_EQ(vekMainID(), 123456u);
    EXPECT_EQ(gMain.accountAsks, 2);

    // With the window cleared only the fallback number is left, so 55 comes back.
    vekMainSet(NULL, 55);
    EXPECT_EQ(vekMainID(), 55u);
}

// Records what vekIdle dispatches.
std::vector<UINT> gDispatched;
// Only messages from WM_USER upward are recorded, so system messages sent to a new window do not
// disturb the expected list.
LRESULT CALLBACK idleProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER)
        gDispatched.push_back(msg);
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

TEST(Idle, DispatchesWhatWaitsAndLeavesTheQuitToTheLoop) {
    HWND hWnd = createTestWindow("idle", idleProc);
    ASSERT_NE(hWnd, nullptr);
    gDispatched.clear();
    PostMessage(hWnd, WM_USER + 1, 0, 0);
    PostMessage(hWnd, WM_USER + 2, 0, 0);
    // The quit is posted last. vekIdle must dispatch both user messages, stop at WM_QUIT, return 0
    // and leave the quit queued.
    PostQuitMessage(105);
    EXPECT_EQ(vekIdle(), 0);
    EXPECT_EQ(gDispatched, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));

    MSG msg;
    // The quit, with its exit code 105, must still be waiting for the caller's own loop.
    ASSERT_TRUE(PeekMessage(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 105u);
    DestroyWindow(hWnd);
}

} // namespace
