// Minimised, maximised and restored windows: IsIconic and IsZoomed, the style bits, the work area a
// maximised window fills, the placement a restore returns to, and WM_SIZE naming each state.
#include "support/message_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

using namespace msgtest;

namespace {

// Normal is the creation rectangle {10, 20, 110, 100}, WorkArea is the rectangle read from
// SPI_GETWORKAREA, and Any skips the position check, which the steps use for minimised states.
enum class Place { Normal, WorkArea, Any };

class WindowShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read once per test; every maximised step is expected to fill exactly this rectangle.
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work_, 0);
        // Created without WS_VISIBLE at (10, 20), 100 by 80, so the first step starts from a
        // hidden window.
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
        // Takes the whole log, so the next call only sees messages sent after this one; the wParam
        // of the last WM_SIZE wins, and *size is left untouched when none was sent.
        long kind = -1;
        for (const Seen& s : log().take()) {
            if (s.message != WM_SIZE) continue;
            kind = static_cast<long>(s.wParam);
            *size = s.lParam;
        }
        return kind;
    }

    void expectPlace(Place place, const char* what) {
        if (place == Place::Any) return;
        RECT rect;
        ASSERT_TRUE(GetWindowRect(hwnd_, &rect));
        // Normal is the creation position plus size: 10 + 100 = 110 on the right and 20 + 80 = 100
        // at the bottom.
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
    // A work area no wider than the window would make the maximised and normal rectangles
    // impossible to tell apart.
    ASSERT_GT(work_.right - work_.left, 100);
    struct Step {
        const char* what;
        int command;
        bool iconic, zoomed;
        Place place;
        long size; // the WM_SIZE kind sent, -1 for none
    };
    // MAKELPARAM puts the width in the low word and the height in the high word, as WM_SIZE
    // reports them; a work area of 1920 by 1040 gives width 1920 low and height 1040 high.
    const LPARAM workSize = MAKELPARAM(work_.right - work_.left, work_.bottom - work_.top);
    // Each step starts from the state the previous one left, so the order matters: a restore from
    // minimised returns to maximised because the window was maximised before it was minimised, and
    // only the second restore returns to the normal placement.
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
        ShowWindow(hwnd_, s.command);
        EXPECT_EQ(IsIconic(hwnd_) != FALSE, s.iconic) << s.what;
        EXPECT_EQ(IsZoomed(hwnd_) != FALSE, s.zoomed) << s.what;
        DWORD style = static_cast<DWORD>(GetWindowLong(hwnd_, GWL_STYLE));
        EXPECT_EQ((style & WS_MINIMIZE) != 0, s.iconic) << s.what;
        EXPECT_EQ((style & WS_MAXIMIZE) != 0, s.zoomed) << s.what;
        // Every command in the list leaves the window visible, minimise and SW_SHOWMINNOACTIVE
        // included.
        EXPECT_TRUE(IsWindowVisible(hwnd_)) << s.what;
        expectPlace(s.place, s.what);
        LPARAM size = 0;
        EXPECT_EQ(lastSize(&size), s.size) << s.what;
        // Maximised expects the work-area size, restored expects the 100 by 80 creation size, and
        // minimised expects zero.
        LPARAM wanted = s.size == SIZE_MAXIMIZED  ? workSize
                        : s.size == SIZE_RESTORED ? MAKELPARAM(100, 80)
                                                  : 0;
        // -1 means no WM_SIZE was sent, so there is no size to compare.
        if (s.size != -1) {
            EXPECT_EQ(size, wanted) << s.what;
        }
    }
}

TEST_F(WindowShapeTest, MaximiseSendsThePlacementMessagesAndActivates) {
    // SW_SHOWNA shows the window without activating it, so any WM_ACTIVATE logged afterwards comes
    // from the maximise; the log is then cleared so the show's own messages are not counted.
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
    // WM_MOVE is expected only when the work area's origin differs from (10, 20); a work area
    // starting exactly there moves nothing.
    if (work_.left != 10 || work_.top != 20) expected.push_back(WM_MOVE);
    expected.push_back(WM_SIZE);
    expected.push_back(WM_ACTIVATE);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(GetActiveWindow(), hwnd_);

    // The test expects the system commands to restore and maximise just as the matching ShowWindow
    // commands do.
    SendMessage(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(hwnd_));
    SendMessage(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(hwnd_)) << "the system menu's maximise";
    expectPlace(Place::WorkArea, "SC_MAXIMIZE");
}

// The parent is a borderless WS_POPUP at (10, 20), 100 by 80, so its client area is its whole
// window rectangle and a maximised child fills exactly that in screen coordinates.
TEST_F(WindowShapeTest, MaximisedChildFillsItsParent) {
    ShowWindow(hwnd_, SW_SHOW);
    HWND child = CreateWindowEx(0, recordingClass("WinShapeRecorder"), "", WS_CHILD | WS_VISIBLE, 5,
                                5, 20, 20, hwnd_, nullptr, nullptr, nullptr);
    ShowWindow(child, SW_MAXIMIZE);
    RECT rect;
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 110);
    EXPECT_EQ(rect.bottom, 100);
    // Restoring puts the child back at (5, 5) in the parent's client area: 10 + 5 = 15 on the left
    // and 15 + 20 = 35 on the right.
    ShowWindow(child, SW_RESTORE);
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.right, 35);
}

} // namespace
