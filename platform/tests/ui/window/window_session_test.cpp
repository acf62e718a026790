// The end of the desktop session: every top-level window of the GUI thread is asked with
// WM_QUERYENDSESSION and told the outcome with WM_ENDSESSION; one refusal keeps a session that
// may be kept.
#include "support/message_recorder.h"

#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

using namespace msgtest;

namespace {

// Set of windows that answer FALSE to WM_QUERYENDSESSION, shared by sessionProc and the tests. It
// is a function-local static so it exists on first use, and SetUp and every case clear it so
// refusals never carry over.
std::set<HWND>& refusers() {
    static std::set<HWND> windows;
    return windows;
}

// Every message is recorded before it is answered, so a refusing window's query still shows in the
// log. Only WM_QUERYENDSESSION is answered here, with FALSE for windows in refusers() and TRUE
// otherwise.
LRESULT CALLBACK sessionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    record(hwnd, message, wParam, lParam);
    if (message == WM_QUERYENDSESSION) return refusers().count(hwnd) ? FALSE : TRUE;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Two top-level pop-ups are expected to be asked; the child and the message-only window appear in
// no expected sequence.
class WindowSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = sessionProc;
        wc.lpszClassName = "WinSession";
        // The same class name is registered by every test; the return value is ignored, so a
        // registration that fails because the name already exists leaves the earlier class in use.
        RegisterClass(&wc);
        // Created bottom first, so the z-order from the top is first_, second_.
        second_ = CreateWindowEx(0, "WinSession", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                                 nullptr, nullptr, nullptr);
        // first_ is not WS_VISIBLE, yet every case expects it to be queried, so visibility does
        // not decide who is asked.
        first_ = CreateWindowEx(0, "WinSession", "", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                nullptr, nullptr);
        child_ = CreateWindowEx(0, "WinSession", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, second_,
                                nullptr, nullptr, nullptr);
        // HWND_MESSAGE as parent makes this a message-only window.
        messageOnly_ = CreateWindowEx(0, "WinSession", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      nullptr, nullptr);
        // Creation messages are pumped and then dropped so each test's log starts empty.
        pumpMessages();
        log().take();
        refusers().clear();
    }
    void TearDown() override {
        // child_ is not listed because destroying second_, its parent, destroys it too.
        for (HWND hwnd : {first_, second_, messageOnly_})
            DestroyWindow(hwnd);
        pumpMessages();
        log().take();
    }

    HWND first_ = nullptr, second_ = nullptr, child_ = nullptr, messageOnly_ = nullptr;
};

TEST_F(WindowSessionTest, AnswersDecideWhetherTheSessionEnds) {
    const LPARAM logoff = static_cast<LPARAM>(ENDSESSION_LOGOFF);
    const LPARAM forced = static_cast<LPARAM>(ENDSESSION_LOGOFF | ENDSESSION_CRITICAL);
    struct Case {
        const char* what;
        bool cancelable;
        bool firstRefuses, secondRefuses;
        bool ends;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"all agree",
         true,
         false,
         false,
         true,
         {{first_, WM_QUERYENDSESSION, kSent | kLParam, 0, logoff},
          {second_, WM_QUERYENDSESSION, kSent | kLParam, 0, logoff},
          {first_, WM_ENDSESSION, kSent | kWParam | kLParam, TRUE, logoff},
          {second_, WM_ENDSESSION, kSent | kWParam | kLParam, TRUE, logoff}}},
        {"the last one refuses",
         true,
         false,
         true,
         false,
         {{first_, WM_QUERYENDSESSION, kSent},
          {second_, WM_QUERYENDSESSION, kSent},
          {first_, WM_ENDSESSION, kSent | kWParam, FALSE},
          {second_, WM_ENDSESSION, kSent | kWParam, FALSE}}},
        {"the first refusal stops the asking",
         true,
         true,
         false,
         false,
         {{first_, WM_QUERYENDSESSION, kSent}, {first_, WM_ENDSESSION, kSent | kWParam, FALSE}}},
        {"a session that cannot be kept ends anyway",
         false,
         true,
         true,
         true,
         {{first_, WM_QUERYENDSESSION, kSent | kLParam, 0, forced},
          {second_, WM_QUERYENDSESSION, kSent | kLParam, 0, forced},
          {first_, WM_ENDSESSION, kSent | kWParam | kLParam, TRUE, forced},
          {second_, WM_ENDSESSION, kSent | kWParam | kLParam, TRUE, forced}}},
    };
    // Every expected sequence lists first_ before second_, so the test stops here if first_ is not
    // the top window.
    ASSERT_EQ(GetTopWindow(nullptr), first_);
    for (const Case& c : cases) {
        // All cases reuse the same windows, so the refusals of the previous case are dropped
        // first.
        refusers().clear();
        if (c.firstRefuses) refusers().insert(first_);
        if (c.secondRefuses) refusers().insert(second_);
        // With cancelable false the session ends even though both windows refuse, and lParam
        // carries ENDSESSION_CRITICAL as well as ENDSESSION_LOGOFF.
        EXPECT_EQ(VekTestEndSession(c.cancelable) != FALSE, c.ends) << c.what;
        expectSequence(c.expected, c.what);
        // Even after WM_ENDSESSION with TRUE the windows must still exist for the next case.
        EXPECT_TRUE(IsWindow(first_) && IsWindow(second_)) << c.what << ": nobody is destroyed";
    }
}

TEST_F(WindowSessionTest, DefaultProcessingLetsTheSessionEnd) {
    // plain uses a recording class rather than sessionProc, so nothing in refusers() applies to
    // it.
    HWND plain = CreateWindowEx(0, recordingClass("WinSessionPlain"), "", WS_POPUP, 0, 0, 5, 5,
                                nullptr, nullptr, nullptr, nullptr);
    log().take();
    EXPECT_TRUE(VekTestEndSession(TRUE));
    // Calling DefWindowProc directly shows the default answer to the query is TRUE.
    EXPECT_EQ(DefWindowProc(plain, WM_QUERYENDSESSION, 0, 0), TRUE);
    DestroyWindow(plain);
}

TEST_F(WindowSessionTest, WindowsOfOtherThreadsAreNotAsked) {
    // This thread showed a window first, so it is the GUI thread; the helper's pop-up is not its.
    std::promise<HWND> made;
    std::promise<void> done;
    // The helper creates its window on another thread and keeps it alive by waiting on done until
    // the session call has finished.
    std::thread helper([&] {
        HWND other = CreateWindowEx(0, "WinSession", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                                    nullptr, nullptr);
        made.set_value(other);
        done.get_future().wait();
        DestroyWindow(other);
    });
    // Blocks until the helper has created its window, so the handle is valid before it is marked
    // as a refuser.
    HWND other = made.get_future().get();
    // If this window were queried it would refuse, and the cancelable call would then return
    // FALSE.
    refusers().insert(other);
    log().take();
    EXPECT_TRUE(VekTestEndSession(TRUE)) << "the refusing window is never asked";
    // The window must not even appear in the log, not just fail to refuse.
    for (const Seen& s : log().take())
        EXPECT_NE(s.hwnd, other);
    // The helper is released and joined before the promises it captures by reference go out of
    // scope.
    done.set_value();
    helper.join();
}

} // namespace
