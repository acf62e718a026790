// Window helpers on real pop-up windows: centring over the owner or the work area, finding and
// raising a window by its title, and painting that skips an empty update area.
#include <gtest/gtest.h>

#include "vekutil.h"

#include <win/clipboard.h>

#include <string.h>

#include <thread>
#include <vector>

namespace {

LRESULT CALLBACK plainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    return DefWindowProc(hwnd, msg, w, l);
}

class WindowHelpers : public ::testing::Test {
protected:
    // The class is registered once per process; later tests' RegisterClass calls fail because it
    // already exists, which is harmless, so the result is not checked.
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = "VekWindowHelpersTest";
        RegisterClass(&wc);
        // Expected positions are worked out from this work area, and the test windows need at
        // least 640 by 480 of it to fit.
        ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work_, 0));
        ASSERT_GE(work_.right - work_.left, 640);
        ASSERT_GE(work_.bottom - work_.top, 480);
    }
    void TearDown() override {
        for (HWND hwnd : windows_) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        // Dispatches what the destroyed windows left queued, so nothing reaches the next test.
        drain();
    }

    // Every window is a WS_POPUP placed at r in screen coordinates, and is recorded for TearDown
    // to destroy.
    HWND make(RECT r, DWORD style = WS_VISIBLE, HWND owner = NULL, LPCSTR title = "") {
        HWND hwnd =
            CreateWindowEx(0, "VekWindowHelpersTest", title, WS_POPUP | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, owner, NULL, NULL, NULL);
        windows_.push_back(hwnd);
        return hwnd;
    }

    // DefWindowProc validates a window when it handles its WM_PAINT, so after a drain a window has
    // no update region left.
    static void drain() {
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }

    static RECT rectOf(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }

    RECT work_{};

private:
    std::vector<HWND> windows_;
};

// Centring over a visible owner, in absolute coordinates well inside the work area.
struct OverOwnerCase {
    const char* name;
    RECT owner;
    LONG width, height;
    LONG left, top; // expected position
};

TEST_F(WindowHelpers, CentresOverVisibleOwner) {
    // For "even", the owner spans 100..400 and 100..300, with its centre at 250,200, so the window
    // lands at 250-50=200 and 200-25=175. For "larger", (100-151)/2 truncates to -25, giving 375
    // and 75. For "negative", -300+25=-275 is pulled to 0.
    const OverOwnerCase cases[] = {
        {"even", {100, 100, 400, 300}, 100, 50, 200, 175},
        {"larger than owner rounds toward zero", {400, 100, 500, 200}, 151, 151, 375, 75},
        {"negative start becomes 0", {-300, -300, -200, -200}, 50, 50, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND owner = make(c.owner);
        // The window starts at 0,0, so only a real move can produce the expected position.
        HWND hwnd = make({0, 0, c.width, c.height}, WS_VISIBLE, owner);
        vekWindowCenter(hwnd, FALSE);
        RECT r = rectOf(hwnd);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right - r.left, c.width) << "the size is kept";
        EXPECT_EQ(r.bottom - r.top, c.height);
    }
}

TEST_F(WindowHelpers, CentresOverWorkAreaWithoutUsableOwner) {
    const LONG w = 200, h = 100;
    // Integer division as in the helper: a 1920 by 1040 work area at 0,0 gives left
    // (1920-200)/2=860 and top (1040-100)/2=470.
    LONG left = work_.left + (work_.right - work_.left - w) / 2;
    LONG top = work_.top + (work_.bottom - work_.top - h) / 2;
    HWND shown = make({100, 100, 400, 300});
    HWND hidden = make({100, 100, 400, 300}, 0);
    struct {
        const char* name;
        HWND owner;
        BOOL overScreen;
    } const cases[] = {
        {"no owner", NULL, FALSE},
        {"hidden owner", hidden, FALSE},
        {"visible owner, over the screen", shown, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 5,5 means a window left unmoved fails the check, unless the work area
        // happens to be centred there.
        HWND hwnd = make({5, 5, 5 + w, 5 + h}, WS_VISIBLE, c.owner);
        vekWindowCenter(hwnd, c.overScreen);
        RECT r = rectOf(hwnd);
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.top, top);
        EXPECT_EQ(r.right - r.left, w);
        EXPECT_EQ(r.bottom - r.top, h);
    }
}

TEST_F(WindowHelpers, CentringStaysInsideWorkAreaRightAndBottom) {
    // An owner straddling the work area's bottom-right corner would push the window past it.
    HWND owner = make({work_.right - 50, work_.bottom - 50, work_.right + 50, work_.bottom + 50});
    HWND hwnd = make({0, 0, 200, 100}, WS_VISIBLE, owner);
    vekWindowCenter(hwnd, FALSE);
    RECT r = rectOf(hwnd);
    EXPECT_EQ(r.right, work_.right);
    EXPECT_EQ(r.bottom, work_.bottom);
    EXPECT_EQ(r.left, work_.right - 200);
}

TEST_F(WindowHelpers, CentringLeavesStackingAlone) {
    HWND lower = make({0, 0, 100, 100});
    HWND upper = make({0, 0, 100, 100});
    // A newly created window goes above earlier ones, so upper sits directly above lower before
    // the call, and must still be there after it.
    ASSERT_EQ(GetWindow(lower, GW_HWNDPREV), upper);
    vekWindowCenter(lower, TRUE);
    EXPECT_EQ(GetWindow(lower, GW_HWNDPREV), upper);
}

TEST_F(WindowHelpers, ExistFindsLiveWindowsOnly) {
    // The two titles share a prefix, so a destroyed window and a partial title both fail the
    // exact-title search.
    HWND live = make({0, 0, 50, 50}, WS_VISIBLE, NULL, "Comm Log - Alice");
    HWND gone = make({0, 0, 50, 50}, WS_VISIBLE, NULL, "Comm Log - Bob");
    DestroyWindow(gone);
    EXPECT_EQ(vekWindowExist("Comm Log - Alice"), live);
    EXPECT_EQ(vekWindowExist("Comm Log - Bob"), (HWND)NULL);
    EXPECT_EQ(vekWindowExist("Comm Log"), (HWND)NULL) << "the whole title must match";
    EXPECT_EQ(vekWindowExist(NULL), (HWND)NULL);
}

TEST_F(WindowHelpers, ExistBringsHiddenAndMinimisedWindowsBack) {
    // One window is never shown and one is minimised; the search is expected to show it, restore
    // it and bring it to the foreground.
    HWND hidden = make({0, 0, 50, 50}, 0, NULL, "Game Browser");
    HWND minimised = make({0, 0, 50, 50}, WS_VISIBLE, NULL, "Server Info");
    ShowWindow(minimised, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(minimised));

    EXPECT_EQ(vekWindowExist("Game Browser"), hidden);
    EXPECT_TRUE(IsWindowVisible(hidden));
    EXPECT_EQ(GetForegroundWindow(), hidden);

    EXPECT_EQ(vekWindowExist("Server Info"), minimised);
    EXPECT_FALSE(IsIconic(minimised));
    EXPECT_TRUE(IsWindowVisible(minimised));
    EXPECT_EQ(GetForegroundWindow(), minimised);
}

TEST_F(WindowHelpers, BeginPaintGivesDcAndInvalidArea) {
    HWND hwnd = make({0, 0, 100, 80});
    // Clears the update region from creation, so rcPaint reports only the dirty rectangle.
    drain();
    RECT dirty{10, 20, 30, 40};
    InvalidateRect(hwnd, &dirty, FALSE);
    PAINTSTRUCT ps{};
    HDC dc = vekBeginPaint(hwnd, &ps);
    ASSERT_NE(dc, (HDC)NULL);
    EXPECT_EQ(ps.hdc, dc);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.top, 20);
    EXPECT_EQ(ps.rcPaint.right, 30);
    EXPECT_EQ(ps.rcPaint.bottom, 40);
    EndPaint(hwnd, &ps);
    // EndPaint validates the area that BeginPaint reported, leaving no update region.
    EXPECT_FALSE(GetUpdateRect(hwnd, NULL, FALSE));
}

TEST_F(WindowHelpers, BeginPaintWithNothingToPaintEndsAtOnce) {
    HWND hwnd = make({0, 0, 100, 80});
    drain();
    // With no update region, BeginPaint reports an all-zero rcPaint, the case in which
    // vekBeginPaint ends the paint itself and returns NULL.
    ASSERT_FALSE(GetUpdateRect(hwnd, NULL, FALSE));
    PAINTSTRUCT ps{};
    EXPECT_EQ(vekBeginPaint(hwnd, &ps), (HDC)NULL);
    // The paint was ended: a real paint afterwards works as usual.
    InvalidateRect(hwnd, NULL, FALSE);
    PAINTSTRUCT again{};
    HDC dc = vekBeginPaint(hwnd, &again);
    EXPECT_NE(dc, (HDC)NULL);
    EXPECT_EQ(again.rcPaint.right, 100);
    EXPECT_EQ(again.rcPaint.bottom, 80);
    if (dc) EndPaint(hwnd, &again);
}

TEST_F(WindowHelpers, BeginPaintRefusesBadArguments) {
    HWND hwnd = make({0, 0, 100, 80});
    PAINTSTRUCT ps{};
    EXPECT_EQ(vekBeginPaint(hwnd, NULL), (HDC)NULL);
    DestroyWindow(hwnd);
    EXPECT_EQ(vekBeginPaint(hwnd, &ps), (HDC)NULL);
}

// The clipboard's CF_TEXT as a string, or "<none>".
std::string clipboardText() {
    std::string text = "<none>";
    // "<not open>" keeps a failure to open the clipboard apart from the absence of CF_TEXT.
    if (!OpenClipboard(NULL)) return "<not open>";
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data) {
        // Copies the whole block (GlobalSize bytes), not just up to the first zero, so a
        // terminating zero stays part of the string.
        text.assign((const char*)GlobalLock(data), GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

TEST_F(WindowHelpers, ClipboardSetPutsTheBytesAsPlainTextOwnedByTheWindow) {
    HWND hwnd = make({0, 0, 100, 80}, 0);
    const char text[] = "VEK://#12345";
    // sizeof text is 13: the twelve characters plus the terminating zero, all of which are
    // expected back.
    EXPECT_TRUE(vekClipboardSet(hwnd, text, sizeof text));
    EXPECT_EQ(GetClipboardOwner(), hwnd);
    EXPECT_EQ(clipboardText(), std::string(text, sizeof text)) << "the size given, zero included";
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT)) << "other programs read it as text";
    EXPECT_EQ(GetOpenClipboardWindow(), (HWND)NULL) << "closed again";
}

TEST_F(WindowHelpers, ClipboardSetFailsWithoutDataOrWhileAnotherThreadHoldsTheClipboard) {
    HWND hwnd = make({0, 0, 100, 80}, 0);
    // Seeds the clipboard with "kept" (five bytes with its zero), so the failed calls can be shown
    // to leave it unchanged.
    ASSERT_TRUE(vekClipboardSet(hwnd, "kept", 5));
    EXPECT_FALSE(vekClipboardSet(hwnd, NULL, 5));

    // Manual-reset events: "opened" says the holder thread has the clipboard, "release" tells it
    // to close. While another thread has it open, OpenClipboard on this thread fails.
    HANDLE opened = CreateEvent(NULL, TRUE, FALSE, NULL);
    HANDLE release = CreateEvent(NULL, TRUE, FALSE, NULL);
    std::thread holder([&] {
        OpenClipboard(NULL);
        SetEvent(opened);
        WaitForSingleObject(release, INFINITE);
        CloseClipboard();
    });
    // Waiting makes sure the clipboard is held before the attempt; otherwise the set could get in
    // first.
    WaitForSingleObject(opened, INFINITE);
    EXPECT_FALSE(vekClipboardSet(hwnd, "lost", 5));
    SetEvent(release);
    // Joined before the handles close, because the thread uses them by reference.
    holder.join();
    CloseHandle(opened);
    CloseHandle(release);
    EXPECT_EQ(clipboardText(), std::string("kept", 5)) << "the clipboard kept what it had";
}

} // namespace
