// Keyboard focus, activation, mouse capture and enabling, with the messages and parameters each
// change sends to the windows it leaves and the windows it reaches, and what other threads may do.
#include "support/message_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using msgtest::Expected;
using msgtest::expectOnly;
using msgtest::kLParam;
using msgtest::kSent;
using msgtest::kWParam;

// Sent before a window is disabled; DefWindowProc ends any capture on it.
constexpr UINT kCancelMode = 0x001F;

// One reply shared by every focusClass window; SetUp and TearDown reset it to nullptr so a test's
// override cannot reach the next test.
msgtest::Reply gReply;

LRESULT CALLBACK focusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    msgtest::record(hwnd, message, wParam, lParam);
    // Recording comes before the answer, so the log includes messages a test overrides.
    return msgtest::answer(gReply, hwnd, message, wParam, lParam);
}

const char* focusClass() {
    // The lambda runs once per process, so the class is registered only on the first call however
    // often focusClass is called.
    static const char* name = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = focusProc;
        wc.lpszClassName = "FocusWindow";
        RegisterClass(&wc);
        return "FocusWindow";
    }();
    return name;
}

// w and l turn a handle into wParam or lParam form so the expected tables can compare it with what
// was recorded.
WPARAM w(HWND hwnd) {
    return reinterpret_cast<WPARAM>(hwnd);
}
LPARAM l(HWND hwnd) {
    return reinterpret_cast<LPARAM>(hwnd);
}

class WindowFocus : public ::testing::Test {
protected:
    // Layout: a and b are children of first, c the child of second; first starts active and forget
    // drops everything the setup caused.
    void SetUp() override {
        focusClass();
        gReply = nullptr;
        first = make(WS_POPUP | WS_VISIBLE, 10, 10, 200, 200);
        second = make(WS_POPUP | WS_VISIBLE, 300, 10, 200, 200);
        a = make(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 50, 50, first);
        b = make(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 70, 10, 50, 50, first);
        c = make(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 50, 50, second);
        SetActiveWindow(first);
        forget();
    }
    void TearDown() override {
        gReply = nullptr;
        ReleaseCapture();
        for (HWND hwnd : windows_) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        forget();
    }
    HWND make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr) {
        HWND hwnd = CreateWindowEx(0, focusClass(), "focus", style, x, y, w, h, parent, nullptr,
                                   nullptr, nullptr);
        // Only windows actually made are kept, so TearDown never handles a null handle.
        if (hwnd) windows_.push_back(hwnd);
        return hwnd;
    }
    void forget() {
        // Pumps what is queued, then throws the log away, so the next expectation sees only
        // messages from after this point.
        msgtest::pumpMessages();
        msgtest::log().take();
    }
    std::vector<HWND> windows_;
    HWND first = nullptr, second = nullptr, a = nullptr, b = nullptr, c = nullptr;
};

// ---- Focus -------------------------------------------------------------------------------------

TEST_F(WindowFocus, SetFocusTellsBothWindowsAboutEachOther) {
    SetFocus(a);
    // Focusing a first and forgetting leaves only the move from a to b in the log.
    forget();
    EXPECT_EQ(SetFocus(b), a);
    // Each side is told the other: a's WM_KILLFOCUS names b as the window gaining focus, b's
    // WM_SETFOCUS names a as the one that lost it.
    expectOnly({WM_KILLFOCUS, WM_SETFOCUS},
               {{a, WM_KILLFOCUS, kSent | kWParam, w(b)}, {b, WM_SETFOCUS, kSent | kWParam, w(a)}},
               "focus from a to b");
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(WindowFocus, SetFocusToTheFocusedWindowSendsNothing) {
    SetFocus(a);
    forget();
    // SetFocus returns the previous focus, here the window itself, and sends neither message.
    EXPECT_EQ(SetFocus(a), a);
    expectOnly({WM_KILLFOCUS, WM_SETFOCUS}, {}, "focus to itself");
    EXPECT_EQ(GetFocus(), a);
}

TEST_F(WindowFocus, SetFocusNullRemovesTheFocus) {
    SetFocus(a);
    forget();
    EXPECT_EQ(SetFocus(nullptr), a);
    // wParam 0 because no window gains the focus, and no WM_SETFOCUS follows.
    expectOnly({WM_KILLFOCUS, WM_SETFOCUS}, {{a, WM_KILLFOCUS, kSent | kWParam, 0}},
               "focus to nobody");
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowFocus, FocusingAChildActivatesItsTopLevelWindow) {
    ASSERT_EQ(GetActiveWindow(), first);
    // c belongs to second, so focusing it moves the activation from first to second.
    SetFocus(c);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), c);
}

TEST_F(WindowFocus, DestroyingTheFocusedChildLeavesNoDanglingFocus) {
    SetFocus(a);
    DestroyWindow(a);
    HWND now = GetFocus();
    EXPECT_NE(now, a);
    // Either no focus or focus on another live window is accepted; only the destroyed handle is
    // ruled out.
    EXPECT_TRUE(now == nullptr || IsWindow(now));
}

TEST_F(WindowFocus, HidingTheFocusedChildMovesTheFocusAway) {
    SetFocus(b);
    ShowWindow(b, SW_HIDE);
    EXPECT_NE(GetFocus(), b);
}

// ---- Activation --------------------------------------------------------------------------------

// The window losing activation hears first, each side is told the other's handle, and
// DefWindowProc's WM_ACTIVATE moves the focus to the newly active window.
TEST_F(WindowFocus, SetActiveWindowSequence) {
    // The focus is put on first itself, so first is the window that gets WM_KILLFOCUS.
    SetFocus(first);
    forget();
    EXPECT_EQ(SetActiveWindow(second), first);
    // WM_ACTIVATEAPP is watched but expected nowhere, so it must not be sent when both windows
    // belong to this thread; the other entries give the order first's deactivation, second's
    // activation, then the focus move.
    expectOnly({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SETFOCUS},
               {
                   {first, WM_NCACTIVATE, kSent | kWParam, FALSE},
                   {first, WM_ACTIVATE, kSent | kWParam | kLParam, WA_INACTIVE, l(second)},
                   {second, WM_NCACTIVATE, kSent | kWParam, TRUE},
                   {second, WM_ACTIVATE, kSent | kWParam | kLParam, WA_ACTIVE, l(first)},
                   {first, WM_KILLFOCUS, kSent | kWParam, w(second)},
                   {second, WM_SETFOCUS, kSent | kWParam, w(first)},
               },
               "activating the second window");
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second);
}

// Deactivation takes the focus from whichever child of the old window held it.
TEST_F(WindowFocus, DeactivationTakesTheFocusFromAChild) {
    SetFocus(b);
    forget();
    SetActiveWindow(second);
    // The focus leaves b directly; first gets no WM_KILLFOCUS of its own, and second's WM_SETFOCUS
    // names b.
    expectOnly({WM_KILLFOCUS, WM_SETFOCUS},
               {{b, WM_KILLFOCUS, kSent | kWParam, w(second)},
                {second, WM_SETFOCUS, kSent | kWParam, w(b)}},
               "activating the second window with the focus on b");
    EXPECT_EQ(GetFocus(), second);
}

// When an active owned window goes away, its owner becomes active again, so the keyboard keeps
// working after a dialog closes.
TEST_F(WindowFocus, OwnerIsActivatedWhenItsOwnedWindowGoes) {
    struct Case {
        const char* name;
        bool destroy; // else hide
    };
    const Case cases[] = {{"destroyed", true}, {"hidden", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // second is made active before the dialog exists, so returning to first shows the owner is
        // chosen rather than the previously active window.
        SetActiveWindow(second);
        // Passing first as parent of a WS_POPUP window makes first its owner.
        HWND dialog = make(WS_POPUP | WS_VISIBLE, 100, 300, 80, 60, first);
        ASSERT_NE(dialog, nullptr);
        SetActiveWindow(dialog);
        ASSERT_EQ(GetActiveWindow(), dialog);
        if (c.destroy)
            DestroyWindow(dialog);
        else
            ShowWindow(dialog, SW_HIDE);
        msgtest::pumpMessages();
        EXPECT_EQ(GetActiveWindow(), first);
        EXPECT_EQ(GetFocus(), first);
        // In the hidden case the dialog still exists and is destroyed here, so the next round
        // starts with only the fixture windows.
        DestroyWindow(dialog);
    }
}

TEST_F(WindowFocus, ActivatingTheActiveWindowSendsNothing) {
    // Returns the previous active window, which is first itself.
    EXPECT_EQ(SetActiveWindow(first), first);
    expectOnly({WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}, {}, "already active");
}

TEST_F(WindowFocus, ForegroundFollowsSetForegroundWindow) {
    // SetForegroundWindow also makes the window active, checked in both directions.
    EXPECT_TRUE(SetForegroundWindow(second));
    EXPECT_EQ(GetForegroundWindow(), second);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_TRUE(SetForegroundWindow(first));
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_EQ(GetActiveWindow(), first);
}

// A child cannot be the active window; activation goes to its top-level window.
TEST_F(WindowFocus, SetActiveWindowOnAChildActivatesItsTopLevel) {
    // c is second's child, so second becomes active.
    SetActiveWindow(c);
    EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(WindowFocus, DestroyingTheActiveWindowDeactivatesIt) {
    SetFocus(a);
    forget();
    // Destroying first also destroys a, which holds the focus.
    DestroyWindow(first);
    std::vector<msgtest::Seen> seen = msgtest::log().take();
    bool deactivated = false;
    for (const msgtest::Seen& s : seen) {
        // Only the low word is compared, since the high word of WM_ACTIVATE's wParam can carry the
        // minimized state.
        if (s.hwnd == first && s.message == WM_ACTIVATE && LOWORD(s.wParam) == WA_INACTIVE)
            deactivated = true;
    }
    EXPECT_TRUE(deactivated);
    EXPECT_NE(GetActiveWindow(), first);
    EXPECT_NE(GetFocus(), a);
}

// Showing a top-level window activates it unless the command or flags say not to.
TEST_F(WindowFocus, ShowingActivatesUnlessToldNotTo) {
    struct Case {
        const char* name;
        int command; // -1: SetWindowPos with `flags`; -2: created with WS_VISIBLE
        UINT flags;
        bool activates;
    };
    // Lets SetWindowPos only show the window, without moving, sizing or reordering it.
    const UINT place = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    const Case cases[] = {
        {"SW_SHOW", SW_SHOW, 0, true},
        {"SW_SHOWNORMAL", SW_SHOWNORMAL, 0, true},
        {"SW_SHOWNA", SW_SHOWNA, 0, false},
        {"SW_SHOWNOACTIVATE", SW_SHOWNOACTIVATE, 0, false},
        {"SWP_SHOWWINDOW", -1, place | SWP_SHOWWINDOW, true},
        {"SWP_SHOWWINDOW | SWP_NOACTIVATE", -1, place | SWP_SHOWWINDOW | SWP_NOACTIVATE, false},
        {"created with WS_VISIBLE", -2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with first active, so the deactivation check below belongs to this
        // case.
        SetActiveWindow(first);
        forget();
        // An unowned pop-up, hidden at creation except in the WS_VISIBLE case.
        HWND shown = make(WS_POPUP | (c.command == -2 ? WS_VISIBLE : 0), 600, 300, 50, 50);
        if (c.command >= 0) ShowWindow(shown, c.command);
        if (c.command == -1) SetWindowPos(shown, nullptr, 0, 0, 0, 0, c.flags);
        msgtest::pumpMessages();
        EXPECT_TRUE(IsWindowVisible(shown));
        EXPECT_EQ(GetActiveWindow() == shown, c.activates);
        bool toldActive = false, firstToldInactive = false;
        for (const msgtest::Seen& s : msgtest::log().take()) {
            if (s.message != WM_ACTIVATE) continue;
            toldActive |= s.hwnd == shown && LOWORD(s.wParam) != WA_INACTIVE;
            firstToldInactive |= s.hwnd == first && LOWORD(s.wParam) == WA_INACTIVE;
        }
        EXPECT_EQ(toldActive, c.activates);
        // first is told it is inactive exactly when the new window is told it is active.
        EXPECT_EQ(firstToldInactive, c.activates);
        // Destroyed each round, so the next case starts with first active again.
        DestroyWindow(shown);
    }
}

TEST_F(WindowFocus, HidingTheActiveWindowDeactivatesIt) {
    forget();
    ShowWindow(first, SW_HIDE);
    msgtest::pumpMessages();
    EXPECT_NE(GetActiveWindow(), first);
    bool deactivated = false;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        // Here the whole wParam is compared to WA_INACTIVE, not only its low word.
        deactivated |= s.hwnd == first && s.message == WM_ACTIVATE && s.wParam == WA_INACTIVE;
    }
    EXPECT_TRUE(deactivated);
}

// ---- Capture -----------------------------------------------------------------------------------

TEST_F(WindowFocus, CaptureChangesAreAnnouncedToTheLoser) {
    // The steps run in order on shared capture state: each step's previous is the window the step
    // before took.
    struct Step {
        const char* name;
        HWND take; // nullptr: ReleaseCapture
        HWND previous;
        std::vector<Expected> expected;
    };
    const Step steps[] = {
        {"a takes the capture", a, nullptr, {}},
        {"b takes it from a", b, a, {{a, WM_CAPTURECHANGED, kSent | kLParam, 0, l(b)}}},
        {"c in another window takes it", c, b, {{b, WM_CAPTURECHANGED, kSent | kLParam, 0, l(c)}}},
        {"released", nullptr, nullptr, {{c, WM_CAPTURECHANGED, kSent | kLParam, 0, 0}}},
        {"released again", nullptr, nullptr, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.take) {
            EXPECT_EQ(SetCapture(s.take), s.previous);
        } else {
            EXPECT_TRUE(ReleaseCapture());
        }
        expectOnly({WM_CAPTURECHANGED}, s.expected, s.name);
        EXPECT_EQ(GetCapture(), s.take);
    }
}

TEST_F(WindowFocus, DestroyingTheCaptureWindowEndsTheCapture) {
    SetCapture(b);
    // No capture remains once the capturing window is gone.
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Disabling sends WM_CANCELMODE first, and DefWindowProc answers it by releasing the capture.
TEST_F(WindowFocus, DisablingTheCaptureWindowReleasesIt) {
    SetCapture(a);
    forget();
    EnableWindow(a, FALSE);
    // Order: cancel mode first, then the capture loss with lParam 0 because no window takes it,
    // then WM_ENABLE with FALSE.
    expectOnly({kCancelMode, WM_CAPTURECHANGED, WM_ENABLE},
               {
                   {a, kCancelMode, kSent},
                   {a, WM_CAPTURECHANGED, kSent | kLParam, 0, 0},
                   {a, WM_ENABLE, kSent | kWParam, FALSE},
               },
               "disabling the capture window");
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- Calls from other threads -------------------------------------------------------------------

// A worker thread may change visible windows owned by the GUI thread: the calls reach that thread
// while it waits for messages, and return once done there.
TEST_F(WindowFocus, OtherThreadsChangeWindowsThroughTheOwnerThread) {
    // Shared with the worker through the thread parameter; procThread is written from the window
    // procedure and the rest by the worker, all read only after the thread ends.
    struct Work {
        HWND top, child;
        DWORD procThread = 0;
        LRESULT sent = 0;
        char text[32] = {};
    } work{first, a};
    DWORD guiThread = GetCurrentThreadId();
    // The lambda holds work by reference and runs on whichever thread runs the window procedure,
    // noting that thread's id for the later check.
    gReply = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == first && message == WM_USER + 9) {
            work.procThread = GetCurrentThreadId();
            return 77;
        }
        return std::nullopt;
    };
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID param) -> DWORD {
            Work& w = *static_cast<Work*>(param);
            // SendMessage from another thread waits until the GUI thread has processed the
            // message.
            w.sent = SendMessage(w.top, WM_USER + 9, 0, 0);
            SetWindowText(w.top, "from the worker");
            MoveWindow(w.top, 20, 30, 150, 120, TRUE);
            ShowWindow(w.child, SW_HIDE);
            InvalidateRect(w.top, nullptr, TRUE);
            GetWindowText(w.top, w.text, sizeof w.text);
            return 0;
        },
        &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Up to 200 rounds of at most 50 ms each, about ten seconds; the GUI thread must keep
    // retrieving messages, or the worker's calls on its windows could not complete.
    for (int i = 0; i < 200 && WaitForSingleObject(thread, 0) != WAIT_OBJECT_0; ++i) {
        MsgWaitForMultipleObjects(1, &thread, FALSE, 50, QS_ALLINPUT);
        msgtest::pumpMessages();
    }
    ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    // Reset once the worker is finished, before the lambda's captured locals go out of scope.
    gReply = nullptr;
    EXPECT_EQ(work.sent, 77);
    EXPECT_EQ(work.procThread, guiThread);
    EXPECT_STREQ(work.text, "from the worker");
    RECT r{};
    GetWindowRect(first, &r);
    // MoveWindow(20,30,150,120) gives right 20+150 = 170 and bottom 30+120 = 150.
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right, 170);
    EXPECT_EQ(r.bottom, 150);
    EXPECT_FALSE(IsWindowVisible(a));
    // The calls ran for the worker, yet the window still belongs to the GUI thread.
    EXPECT_EQ(GetWindowThreadProcessId(first, nullptr), guiThread);
}

// Focus, activation and capture belong to the GUI thread's queue: another thread that asks sees
// none of them, and its own SetFocus on the GUI thread's window changes nothing.
TEST_F(WindowFocus, FocusActivationAndCaptureAreTheThreadsOwn) {
    SetFocus(a);
    SetCapture(b);
    struct Seen {
        HWND target;
        // Every result starts at 1, so a value the worker never wrote cannot pass as the expected
        // nullptr.
        HWND focus = reinterpret_cast<HWND>(1), active = reinterpret_cast<HWND>(1);
        HWND capture = reinterpret_cast<HWND>(1), setFocus = reinterpret_cast<HWND>(1);
    } seen{b};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID param) -> DWORD {
            Seen& s = *static_cast<Seen*>(param);
            s.focus = GetFocus();
            s.active = GetActiveWindow();
            s.capture = GetCapture();
            // The worker's SetFocus on b, a window of the GUI thread, returns nullptr and changes
            // nothing.
            s.setFocus = SetFocus(s.target);
            return 0;
        },
        &seen, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 200 && WaitForSingleObject(thread, 0) != WAIT_OBJECT_0; ++i) {
        MsgWaitForMultipleObjects(1, &thread, FALSE, 50, QS_ALLINPUT);
        msgtest::pumpMessages();
    }
    ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(seen.focus, nullptr);
    EXPECT_EQ(seen.active, nullptr);
    EXPECT_EQ(seen.capture, nullptr);
    EXPECT_EQ(seen.setFocus, nullptr);
    // Focus and capture on the GUI thread are as they were before the worker ran.
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(GetCapture(), b);
    ReleaseCapture();
}

// Only the thread that created a window may destroy it.
TEST_F(WindowFocus, OtherThreadsCannotDestroyAWindow) {
    struct Work {
        HWND target;
        // Starts TRUE so that only a call that returns FALSE can pass the check.
        BOOL result = TRUE;
    } work{first};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID param) -> DWORD {
            Work& w = *static_cast<Work*>(param);
            w.result = DestroyWindow(w.target);
            return 0;
        },
        &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 200 && WaitForSingleObject(thread, 0) != WAIT_OBJECT_0; ++i) {
        MsgWaitForMultipleObjects(1, &thread, FALSE, 50, QS_ALLINPUT);
        msgtest::pumpMessages();
    }
    ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    // DestroyWindow from the worker fails, and both first and its child survive.
    EXPECT_FALSE(work.result);
    EXPECT_TRUE(IsWindow(first));
    EXPECT_TRUE(IsWindow(a));
}

// ---- Enabling ----------------------------------------------------------------------------------

TEST_F(WindowFocus, EnableWindowReportsThePreviousStateAndOnlyRealChanges) {
    struct Case {
        const char* name;
        bool enabledBefore;
        BOOL enable;
        bool wasDisabled; // what EnableWindow returns
        std::vector<UINT> messages;
    };
    const Case cases[] = {
        {"disable an enabled window", true, FALSE, false, {kCancelMode, WM_ENABLE}},
        {"enable a disabled window", false, TRUE, true, {WM_ENABLE}},
        {"enable an enabled window", true, TRUE, false, {}},
        {"disable a disabled window", false, FALSE, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // WS_DISABLED at creation gives the disabled starting state; the window sits at (130,10)
        // inside first, beside a and b.
        HWND hwnd = make(WS_CHILD | WS_VISIBLE | (k.enabledBefore ? 0 : WS_DISABLED), 130, 10, 20,
                         20, first);
        ASSERT_EQ(IsWindowEnabled(hwnd) != FALSE, k.enabledBefore);
        forget();
        // EnableWindow returns nonzero when the window was disabled before the call, whatever the
        // requested state.
        EXPECT_EQ(EnableWindow(hwnd, k.enable) != FALSE, k.wasDisabled);
        std::vector<Expected> expected;
        for (UINT m : k.messages) {
            // WM_ENABLE's wParam carries the new state; for the cancel mode message only the fact
            // it was sent is compared.
            unsigned flags = m == WM_ENABLE ? kSent | kWParam | kLParam : kSent;
            expected.push_back({hwnd, m, flags, static_cast<WPARAM>(k.enable), 0});
        }
        expectOnly({kCancelMode, WM_ENABLE}, expected, k.name);
        EXPECT_EQ(IsWindowEnabled(hwnd) != FALSE, k.enable != FALSE);
        // The WS_DISABLED style bit follows the new state too.
        EXPECT_EQ((GetWindowLong(hwnd, GWL_STYLE) & WS_DISABLED) != 0, !k.enable);
        DestroyWindow(hwnd);
    }
}

// Children of a disabled window are disabled with it in effect, but keep their own state and
// are not told.
TEST_F(WindowFocus, DisablingAParentLeavesTheChildrensOwnState) {
    EnableWindow(first, FALSE);
    // Only first is told; its children a and b get no WM_ENABLE.
    expectOnly({WM_ENABLE}, {{first, WM_ENABLE, kSent | kWParam, FALSE}}, "disabling a parent");
    EXPECT_FALSE(IsWindowEnabled(first));
    // a keeps its own enabled state even while its parent is disabled.
    EXPECT_TRUE(IsWindowEnabled(a));
    EnableWindow(first, TRUE);
    // first is enabled again, back to the fixture's state for TearDown.
    EXPECT_TRUE(IsWindowEnabled(first));
}

} // namespace
