// What a click and a mouse move bring besides the mouse message itself, sent at the moment the
// thread takes the message off its queue: WM_NCHITTEST, WM_MOUSEACTIVATE (child first, then its
// parent) with the activation it asks for, and WM_SETCURSOR choosing the cursor.
#include "support/message_recorder.h"

#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace msgtest;

namespace {

// Answers a test sets for one window and message; everything else goes to DefWindowProc.
std::map<std::pair<HWND, UINT>, LRESULT>& answers() {
    // A function-local static, so the table exists before any window procedure first consults it;
    // the key pairs a window with a message, so one window can be given an answer without changing
    // its siblings.
    static std::map<std::pair<HWND, UINT>, LRESULT> table;
    return table;
}

LRESULT CALLBACK answeringProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Recording comes before the override, so the log also shows messages whose answer a test
    // replaced.
    record(hwnd, message, wParam, lParam);
    auto found = answers().find({hwnd, message});
    // An overridden pair returns without calling DefWindowProc, so any default handling for that
    // message, such as passing it to the parent or applying the class cursor, is skipped.
    if (found != answers().end()) return found->second;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// RegisterClass runs on every call; once the class exists the repeated registration's result is
// ignored and the name is still returned.
const char* answeringClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = answeringProc;
    wc.lpszClassName = "WinClickAnswering";
    RegisterClass(&wc);
    return wc.lpszClassName;
}

// Same procedure as answeringClass; the only difference is the hand as class cursor, which the
// tests expect to see applied over the client area.
const char* handCursorClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = answeringProc;
    wc.lpszClassName = "WinClickHand";
    wc.hCursor = LoadCursor(nullptr, IDC_HAND);
    RegisterClass(&wc);
    return wc.lpszClassName;
}

LPARAM point(int x, int y) {
    return MAKELPARAM(x, y);
}

// Layout: top_ sits at screen (100,100) and child_ at (30,40) inside it, so child point (5,7) is
// top_ client point (35,47) and screen point (135,147); other_ at (300,0) overlaps neither.
class WindowClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the windows are made, so no override from an earlier test answers
        // messages sent during creation.
        answers().clear();
        other_ = make(0, answeringClass(), WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, nullptr);
        top_ = make(0, answeringClass(), WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr);
        child_ = make(0, handCursorClass(), WS_CHILD | WS_VISIBLE, 30, 40, 50, 50, top_);
        // Activating other_ after creation leaves top_ inactive, which the activation sequences
        // below depend on.
        SetActiveWindow(other_);
        settle();
    }
    void TearDown() override {
        // Released first, because a test may end while a window still holds the capture.
        ReleaseCapture();
        for (HWND hwnd : windows_) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        settle();
        answers().clear();
    }

    HWND make(DWORD exStyle, const char* cls, DWORD style, int x, int y, int w, int h,
              HWND parent) {
        HWND hwnd =
            CreateWindowEx(exStyle, cls, "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        windows_.push_back(hwnd);
        return hwnd;
    }
    // Runs what is queued (paints included) and forgets what was seen.
    void settle() {
        pumpMessages();
        // Taking the log empties it, so the next expectation starts from nothing.
        log().take();
    }
    // The messages a window saw, in order, without the rest.
    static std::vector<UINT> messagesOf(const std::vector<Seen>& seen, HWND hwnd) {
        std::vector<UINT> out;
        for (const Seen& s : seen) {
            if (s.hwnd == hwnd) out.push_back(s.message);
        }
        return out;
    }
    // Unlike messagesOf, only presence counts here, not order or how many times.
    static bool saw(const std::vector<Seen>& seen, HWND hwnd, UINT message) {
        for (const Seen& s : seen) {
            if (s.hwnd == hwnd && s.message == message) return true;
        }
        return false;
    }

    HWND other_ = nullptr; // active before each click
    HWND top_ = nullptr;   // an inactive pop-up
    HWND child_ = nullptr; // its child, with the hand as class cursor
    std::vector<HWND> windows_;
};

TEST_F(WindowClickTest, ClickOnInactiveWindowSendsItsMessagesAsItLeavesTheQueue) {
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_LBUTTONDOWN, 5, 7));
    // Injected input only waits in the queue; the messages that come with it are sent when a
    // thread removes it.
    expectSequence({}, "nothing is sent while the click waits in the queue");
    MSG peeked;
    ASSERT_TRUE(PeekMessage(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, static_cast<UINT>(WM_LBUTTONDOWN));
    expectSequence({}, "looking without removing sends nothing either");

    pumpMessages();
    // Packs the hit-test result in the low word and the mouse message in the high word, the form
    // WM_MOUSEACTIVATE and WM_SETCURSOR both carry.
    const LPARAM hitInfo = MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN);
    // Coordinates traced from the fixture: WM_NCHITTEST carries the screen point (100+30+5,
    // 100+40+7) = (135,147), WM_PARENTNOTIFY the point in top_ (30+5, 40+7) = (35,47), and the
    // posted press keeps the child's own (5,7); WM_MOUSEACTIVATE names top_ as the top-level
    // window, and activation and focus are finished before the cursor question.
    expectSequence(
        {{child_, WM_NCHITTEST, kSent | kLParam, 0, point(135, 147)},
         {top_, WM_PARENTNOTIFY, kSent | kWParam | kLParam, WM_LBUTTONDOWN, point(35, 47)},
         {child_, WM_MOUSEACTIVATE, kSent | kWParam | kLParam, (WPARAM)top_, hitInfo},
         {top_, WM_MOUSEACTIVATE, kSent | kWParam | kLParam, (WPARAM)top_, hitInfo},
         {other_, WM_NCACTIVATE, kSent | kWParam, FALSE},
         {other_, WM_ACTIVATE, kSent | kWParam | kLParam, WA_INACTIVE, (LPARAM)top_},
         {top_, WM_NCACTIVATE, kSent | kWParam, TRUE},
         {top_, WM_ACTIVATE, kSent | kWParam | kLParam, WA_CLICKACTIVE, (LPARAM)other_},
         {other_, WM_KILLFOCUS, kSent | kWParam, (WPARAM)top_},
         {top_, WM_SETFOCUS, kSent | kWParam, (WPARAM)other_},
         {child_, WM_SETCURSOR, kSent | kWParam | kLParam, (WPARAM)child_, hitInfo},
         {top_, WM_SETCURSOR, kSent | kWParam | kLParam, (WPARAM)child_, hitInfo},
         {child_, WM_LBUTTONDOWN, kPosted | kLParam, 0, point(5, 7)}},
        "click on the child of an inactive window");
    EXPECT_EQ(GetActiveWindow(), top_);
    // GetTopWindow(nullptr) gives the first top-level window in z-order.
    EXPECT_EQ(GetTopWindow(nullptr), top_) << "the clicked window comes to the front";
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND)) << "the child's class cursor";
    // The release is injected and pumped so no pressed button carries over into TearDown.
    VekTestInjectMouse(child_, WM_LBUTTONUP, 5, 7);
    settle();
}

TEST_F(WindowClickTest, MouseActivateAnswerDecidesActivationAndDelivery) {
    struct Case {
        const char* what;
        bool parentAnswers; // the child leaves WM_MOUSEACTIVATE to DefWindowProc
        LRESULT answer;
        bool activates;
        bool delivered;
    };
    // When parentAnswers, the child leaves the message to DefWindowProc and top_'s answer decides;
    // when the child answers itself, top_ never hears it, as the last check in the loop confirms.
    // The eat answers drop only the press.
    const Case cases[] = {
        {"activate", false, MA_ACTIVATE, true, true},
        {"activate and eat", false, MA_ACTIVATEANDEAT, true, false},
        {"no activate", false, MA_NOACTIVATE, false, true},
        {"no activate and eat", false, MA_NOACTIVATEANDEAT, false, false},
        {"parent: no activate", true, MA_NOACTIVATE, false, true},
        {"parent: activate and eat", true, MA_ACTIVATEANDEAT, true, false},
    };
    for (const Case& c : cases) {
        // Each round restarts from other_ active, so activates reflects this click alone.
        SetActiveWindow(other_);
        settle();
        answers().clear();
        // Exactly one override per round, set on whichever window the case says answers.
        answers()[{c.parentAnswers ? top_ : child_, WM_MOUSEACTIVATE}] = c.answer;
        ASSERT_TRUE(VekTestInjectMouse(child_, WM_LBUTTONDOWN, 1, 1));
        // Press and release are both queued before one pump, so both travel the same path and the
        // release shows the eat affects only the press.
        VekTestInjectMouse(child_, WM_LBUTTONUP, 1, 1);
        pumpMessages();
        auto seen = log().take();
        EXPECT_EQ(GetActiveWindow() == top_, c.activates) << c.what;
        EXPECT_EQ(saw(seen, child_, WM_LBUTTONDOWN), c.delivered) << c.what;
        EXPECT_TRUE(saw(seen, child_, WM_LBUTTONUP)) << c.what << ": only the press is eaten";
        EXPECT_TRUE(saw(seen, child_, WM_SETCURSOR)) << c.what << ": the cursor is set anyway";
        EXPECT_EQ(saw(seen, top_, WM_MOUSEACTIVATE), c.parentAnswers) << c.what;
    }
}

TEST_F(WindowClickTest, GetMessageLooksAgainAfterASwallowedClick) {
    answers()[{child_, WM_MOUSEACTIVATE}] = MA_NOACTIVATEANDEAT;
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_RBUTTONDOWN, 2, 2));
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_RBUTTONUP, 2, 2));
    MSG msg;
    // GetMessage drops the eaten press and goes on to the next queued message instead of
    // returning, so the first message it hands back is the release.
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_RBUTTONUP)) << "the eaten click is never returned";
    auto seen = log().take();
    EXPECT_TRUE(saw(seen, child_, WM_MOUSEACTIVATE));
    // MA_NOACTIVATEANDEAT also keeps other_ active.
    EXPECT_NE(GetActiveWindow(), top_);
}

TEST_F(WindowClickTest, ClickInTheActiveWindowActivatesNothingNew) {
    SetActiveWindow(top_);
    settle();
    ASSERT_TRUE(VekTestInjectMouse(top_, WM_LBUTTONDOWN, 1, 1));
    pumpMessages();
    // With top_ already active and clicked directly, there is no WM_MOUSEACTIVATE and no
    // activation message between the hit test, the cursor question and the press.
    EXPECT_EQ(messagesOf(log().take(), top_),
              (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN}))
        << "the active window itself is not asked about activation";
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_LBUTTONDOWN, 1, 1));
    pumpMessages();
    auto seen = log().take();
    // A child of the active window still gets WM_MOUSEACTIVATE, yet nothing is activated anew.
    EXPECT_TRUE(saw(seen, child_, WM_MOUSEACTIVATE)) << "a child of the active window is asked";
    EXPECT_FALSE(saw(seen, top_, WM_ACTIVATE)) << "its top-level window is already active";
    VekTestInjectMouse(child_, WM_LBUTTONUP, 1, 1);
    settle();
}

TEST_F(WindowClickTest, SetCursorOnMovesParentFirstThenClassCursor) {
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    SetCursor(arrow);
    ASSERT_TRUE(VekTestInjectMouse(child_, WM_MOUSEMOVE, 3, 3));
    pumpMessages();
    const LPARAM moveInfo = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    // A move brings no WM_MOUSEACTIVATE or WM_PARENTNOTIFY, and the high word of WM_SETCURSOR's
    // lParam names WM_MOUSEMOVE instead of a button.
    expectSequence({{child_, WM_NCHITTEST, kSent},
                    {child_, WM_SETCURSOR, kSent | kWParam | kLParam, (WPARAM)child_, moveInfo},
                    {top_, WM_SETCURSOR, kSent | kWParam | kLParam, (WPARAM)child_, moveInfo},
                    {child_, WM_MOUSEMOVE, kPosted}},
                   "a move sends no activation, only the cursor question");
    EXPECT_EQ(GetCursor(), hand);

    SetCursor(arrow);
    // top_ returning TRUE claims WM_SETCURSOR when the child's DefWindowProc offers it to the
    // parent first, so the child's class cursor is never applied and the arrow set above stays.
    answers()[{top_, WM_SETCURSOR}] = TRUE;
    VekTestInjectMouse(child_, WM_MOUSEMOVE, 4, 4);
    pumpMessages();
    log().take();
    EXPECT_EQ(GetCursor(), arrow) << "the parent took the message: the class cursor stays unused";

    answers().clear();
    // Claiming the caption changes the hit-test code WM_SETCURSOR carries; the class cursor is
    // applied only for HTCLIENT.
    answers()[{child_, WM_NCHITTEST}] = HTCAPTION;
    VekTestInjectMouse(child_, WM_MOUSEMOVE, 5, 5);
    pumpMessages();
    auto seen = log().take();
    bool checked = false;
    for (const Seen& s : seen) {
        if (s.hwnd != child_ || s.message != WM_SETCURSOR) continue;
        EXPECT_EQ(LOWORD(s.lParam), HTCAPTION) << "the hit-test answer travels on";
        checked = true;
    }
    EXPECT_TRUE(checked);
    EXPECT_EQ(GetCursor(), arrow) << "the class cursor is for the client area only";
}

TEST_F(WindowClickTest, TransparentWindowHandsTheClickToTheOneBeneath) {
    // A sibling under the child's right half, and the child calling itself transparent.
    HWND lower = make(0, answeringClass(), WS_CHILD | WS_VISIBLE, 55, 40, 50, 50, top_);
    // HTTRANSPARENT makes the child pass the press on instead of receiving it.
    answers()[{child_, WM_NCHITTEST}] = HTTRANSPARENT;
    struct Case {
        const char* what;
        int x, y;    // in the child
        HWND target; // who gets the press
        int tx, ty;  // in the target's coordinates
    };
    const Case cases[] = {
        {"over the lower sibling", 30, 5, lower, 5, 5},
        {"over the parent only", 5, 5, top_, 35, 45},
    };
    for (const Case& c : cases) {
        // Settling at the start of each case leaves the log holding only this case's press.
        settle();
        ASSERT_TRUE(VekTestInjectMouse(child_, WM_LBUTTONDOWN, c.x, c.y));
        pumpMessages();
        auto seen = log().take();
        EXPECT_FALSE(saw(seen, child_, WM_LBUTTONDOWN)) << c.what;
        bool delivered = false;
        for (const Seen& s : seen) {
            if (s.message != WM_LBUTTONDOWN) continue;
            delivered = true;
            EXPECT_EQ(s.hwnd, c.target) << c.what;
            EXPECT_EQ(s.lParam, point(c.tx, c.ty)) << c.what;
        }
        EXPECT_TRUE(delivered) << c.what;
        EXPECT_TRUE(saw(seen, c.target, WM_SETCURSOR)) << c.what;
        // The release is pumped by the next case's settle or the final one.
        VekTestInjectMouse(child_, WM_LBUTTONUP, c.x, c.y);
    }
    settle();
}

TEST_F(WindowClickTest, PressesOnNestedChildrenNotifyEachAncestor) {
    // inner sits at (2,3) in child_, so inner point (1,1) is child_ point (3,4) and top_ point
    // (33,44), the two lParams checked below.
    HWND inner = make(0, answeringClass(), WS_CHILD | WS_VISIBLE, 2, 3, 10, 10, child_);
    // WS_EX_NOPARENTNOTIFY on quiet stops the notes for every ancestor, not only its direct
    // parent.
    HWND quiet =
        make(WS_EX_NOPARENTNOTIFY, answeringClass(), WS_CHILD | WS_VISIBLE, 20, 3, 10, 10, child_);
    settle();
    ASSERT_TRUE(VekTestInjectMouse(inner, WM_RBUTTONDOWN, 1, 1));
    pumpMessages();
    std::vector<Expected> notes;
    for (const Seen& s : log().take()) {
        if (s.message == WM_PARENTNOTIFY)
            notes.push_back({s.hwnd, s.message, kSent, s.wParam, s.lParam});
    }
    // inner itself gets no note; each ancestor gets one in its own coordinates, the nearest first.
    ASSERT_EQ(notes.size(), 2u) << "the child, then the top-level window";
    EXPECT_EQ(notes[0].hwnd, child_);
    EXPECT_EQ(notes[0].wParam, static_cast<WPARAM>(WM_RBUTTONDOWN));
    EXPECT_EQ(notes[0].lParam, point(3, 4));
    EXPECT_EQ(notes[1].hwnd, top_);
    EXPECT_EQ(notes[1].lParam, point(33, 44));
    VekTestInjectMouse(inner, WM_RBUTTONUP, 1, 1);
    ASSERT_TRUE(VekTestInjectMouse(quiet, WM_LBUTTONDOWN, 1, 1));
    pumpMessages();
    for (const Seen& s : log().take())
        EXPECT_NE(s.message, static_cast<UINT>(WM_PARENTNOTIFY));
    VekTestInjectMouse(quiet, WM_LBUTTONUP, 1, 1);
    settle();
}

TEST_F(WindowClickTest, ParentsClassCursorLeavesTheChildItsOwn) {
    WNDCLASS wc{};
    wc.lpfnWndProc = answeringProc;
    wc.lpszClassName = "WinClickCross";
    wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
    RegisterClass(&wc);
    // A top-level window with the cross as class cursor, holding a child with the hand: the
    // parent's cursor does not pass to the child.
    HWND cross = make(0, "WinClickCross", WS_POPUP | WS_VISIBLE, 0, 300, 100, 100, nullptr);
    HWND hand = make(0, handCursorClass(), WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, cross);
    settle();
    // settle pumps the move, so the cursor is chosen before the check.
    VekTestInjectMouse(hand, WM_MOUSEMOVE, 1, 1);
    settle();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND)) << "over the child";
    VekTestInjectMouse(cross, WM_MOUSEMOVE, 50, 50);
    settle();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_CROSS)) << "over the parent itself";
}

TEST_F(WindowClickTest, CaptureAndHandPostedMessagesBringNothingElse) {
    struct Case {
        const char* what;
        bool capture;
        bool byHand;
    };
    // Under capture the press goes straight to the capturing window; a PostMessage press is not
    // input. In both cases the child sees only the press, with no hit test, activation or cursor
    // question.
    const Case cases[] = {{"under capture", true, false}, {"posted by the program", false, true}};
    for (const Case& c : cases) {
        if (c.capture) SetCapture(child_);
        if (c.byHand)
            PostMessage(child_, WM_LBUTTONDOWN, MK_LBUTTON, point(1, 1));
        else
            ASSERT_TRUE(VekTestInjectMouse(child_, WM_LBUTTONDOWN, 1, 1));
        pumpMessages();
        EXPECT_EQ(messagesOf(log().take(), child_), std::vector<UINT>{WM_LBUTTONDOWN}) << c.what;
        // other_ stays active, so neither kind of press activated top_.
        EXPECT_EQ(GetActiveWindow(), other_) << c.what;
        ReleaseCapture();
        // Only the injected press needs a matching release; the posted one left no button held.
        if (!c.byHand) VekTestInjectMouse(child_, WM_LBUTTONUP, 1, 1);
        settle();
    }
}

} // namespace
