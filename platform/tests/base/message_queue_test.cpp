// One thread's queue: posted order, the quit request, filters, PM_NOREMOVE, WaitMessage, timers on
// the manual clock and get-message hooks.
#include "support/message_recorder.h"

#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

using namespace msgtest;

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd_ = CreateWindowEx(0, recordingClass(), "q", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr);
        other_ = CreateWindowEx(0, recordingClass(), "o", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_TRUE(hwnd_ && other_);
        // Creation may leave messages queued; draining and then taking the log means every
        // expectSequence sees only what the test itself caused.
        drain();
        log().take();
    }
    void TearDown() override {
        DestroyWindow(hwnd_);
        DestroyWindow(other_);
        drain();
        // Tests that turn on the manual clock rely on this to give the real clock back to the next
        // test, even when they stopped early on an ASSERT.
        VekTestClockManual(FALSE);
        log().take();
    }
    // Empties the queue, quit request included, without dispatching.
    static void drain() {
        MSG msg;
        // PeekMessage with PM_REMOVE and no filter also takes a pending WM_QUIT, so a quit request
        // left by one test cannot end the next test's loop.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND hwnd_ = nullptr;
    HWND other_ = nullptr;
};

TEST_F(QueueTest, PostedMessagesKeepTheirOrderAndQuitComesLast) {
    PostMessage(hwnd_, WM_USER + 1, 1, 10);
    // The quit request is made second, yet the test expects GetMessage to return it only after all
    // four posts, with the exit code 3 in wParam and a null window.
    PostQuitMessage(3);
    PostMessage(other_, WM_USER + 2, 2, 20);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 3, 3, 30);
    PostMessage(hwnd_, WM_USER + 4, 4, 40);

    std::vector<MSG> got;
    MSG msg;
    // GetMessage returns zero for WM_QUIT, so the loop stops there and leaves the quit message in
    // msg for the checks below.
    while (GetMessage(&msg, nullptr, 0, 0)) {
        got.push_back(msg);
        // The thread message WM_USER + 3 has no window to go to, so expectSequence lists only the
        // three window posts.
        dispatch(msg);
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u) << "the exit code";
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].hwnd, nullptr) << "a thread message has no window";
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_USER + 3));
    expectSequence({{hwnd_, WM_USER + 1, kPosted | kWParam | kLParam, 1, 10},
                    {other_, WM_USER + 2, kPosted | kWParam | kLParam, 2, 20},
                    {hwnd_, WM_USER + 4, kPosted | kWParam | kLParam, 4, 40}},
                   "dispatched in posting order");
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit request is taken once";
}

TEST_F(QueueTest, QuitIgnoresFiltersButWaitsForMatchingMessages) {
    PostMessage(hwnd_, WM_USER + 1, 0, 0);
    PostQuitMessage(0);
    MSG msg;
    // Neither other_ nor the range WM_USER + 5 to + 6 matches the queued WM_USER + 1, yet the quit
    // request is returned anyway. The post stays queued for the unfiltered look that follows.
    ASSERT_TRUE(PeekMessage(&msg, other_, WM_USER + 5, WM_USER + 6, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << "no message of the filter is waiting";
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
}

TEST_F(QueueTest, PeekFiltersByWindowAndRange) {
    HWND child = CreateWindowEx(0, recordingClass(), "c", WS_CHILD, 0, 0, 0, 0, hwnd_, nullptr,
                                nullptr, nullptr);
    // A window filter of -1 selects only messages posted with a null window, that is, thread
    // messages.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
    struct Post {
        HWND hwnd;
        UINT message;
    };
    struct Case {
        const char* what;
        HWND filter;
        UINT first, last;
        std::vector<UINT> expected; // messages taken, in order
    };
    // Each case starts from the same five posts: hwnd_ gets + 1 and + 3, other_ gets + 2, the
    // thread gets + 4 and child (of hwnd_) gets + 5. For example, filter hwnd_ with range + 3 to +
    // 9 keeps + 3 and the child's + 5, and leaves + 1 because it is below the range.
    const Case cases[] = {
        {"everything", nullptr, 0, 0, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4, WM_USER + 5}},
        {"range", nullptr, WM_USER + 2, WM_USER + 3, {WM_USER + 2, WM_USER + 3}},
        {"single message", nullptr, WM_USER + 4, WM_USER + 4, {WM_USER + 4}},
        {"window and its children", hwnd_, 0, 0, {WM_USER + 1, WM_USER + 3, WM_USER + 5}},
        {"child only", child, 0, 0, {WM_USER + 5}},
        {"thread messages", threadOnly, 0, 0, {WM_USER + 4}},
        {"window and range", hwnd_, WM_USER + 3, WM_USER + 9, {WM_USER + 3, WM_USER + 5}},
    };
    for (const Case& c : cases) {
        // Each case posts afresh, so whatever the last filter skipped must go first or the next
        // case would count it.
        drain();
        for (Post p : {Post{hwnd_, WM_USER + 1}, Post{other_, WM_USER + 2}, Post{hwnd_, WM_USER + 3},
                       Post{nullptr, WM_USER + 4}, Post{child, WM_USER + 5}})
            PostMessage(p.hwnd, p.message, 0, 0);
        std::vector<UINT> taken;
        MSG msg;
        while (PeekMessage(&msg, c.filter, c.first, c.last, PM_REMOVE)) taken.push_back(msg.message);
        EXPECT_EQ(taken, c.expected) << c.what;
    }
    // Clears what the last case left before the child is destroyed.
    drain();
    DestroyWindow(child);
}

TEST_F(QueueTest, NoRemoveLeavesTheMessageInPlace) {
    PostMessage(hwnd_, WM_USER + 1, 7, 0);
    PostMessage(hwnd_, WM_USER + 2, 8, 0);
    MSG msg;
    // PM_NOREMOVE returns the head twice without moving it. The range filter then takes + 2 from
    // behind it, GetMessage still finds + 1, and after that the queue is empty.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1)) << "still first";
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 8u) << "taken from behind the first";
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(QueueTest, PostingErrors) {
    // Posting to an id that names no thread fails with ERROR_INVALID_THREAD_ID, and posting to a
    // handle that names no window fails with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(PostThreadMessage(0x7ffffff0, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x7654320), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    MSG msg;
    // A window filter that names no window makes GetMessage return -1, not 0, so a loop written as
    // while (GetMessage(...)) would not stop on it.
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(0x7654320), 0, 0), -1);
    // This message is still queued for hwnd_ when hwnd_ is destroyed, and the destruction takes it
    // out of the queue.
    PostMessage(hwnd_, WM_USER, 0, 0);
    DestroyWindow(hwnd_);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        << "messages for a destroyed window go with it";
}

TEST_F(QueueTest, PostedMessagesCarryTheLayerTime) {
    // With the manual clock, GetTickCount moves only through VekTestClockAdvance. The post is
    // therefore stamped exactly before + 250, and GetMessageTime reports the same stamp for the
    // last message taken.
    VekTestClockManual(TRUE);
    DWORD before = GetTickCount();
    VekTestClockAdvance(250);
    PostMessage(hwnd_, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.time, before + 250);
    EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), before + 250);
}

TEST_F(QueueTest, WaitMessageWaitsForNewMessagesOnly) {
    PostMessage(hwnd_, WM_USER + 1, 0, 0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
    // The message was seen by the look above: WaitMessage sleeps until another arrives.
    DWORD self = GetCurrentThreadId();
    // The poster may post before or after WaitMessage starts; either way WM_USER + 2 is new, so
    // WaitMessage returns.
    std::thread poster([self] { PostThreadMessage(self, WM_USER + 2, 0, 0); });
    EXPECT_TRUE(WaitMessage());
    poster.join();
    std::vector<UINT> taken;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) taken.push_back(msg.message);
    // WaitMessage removes nothing, so both posts are still queued, in posting order.
    EXPECT_EQ(taken, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

// ---- Timers ------------------------------------------------------------------------------------

std::vector<std::pair<UINT_PTR, HWND>> gTimerCalls;
// Timer procedure for SetTimer. It logs (id, window) in gTimerCalls, which TimerTest clears before
// each test.
void CALLBACK timerCallback(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
    gTimerCalls.push_back({id, hwnd});
}

// Adds the manual clock, so timers fire only when a test calls VekTestClockAdvance;
// QueueTest::TearDown turns the manual clock off again.
class TimerTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        VekTestClockManual(TRUE);
        gTimerCalls.clear();
    }
    // WM_TIMER messages taken now, as (window, id).
    std::vector<std::pair<HWND, UINT_PTR>> takeTimers() {
        std::vector<std::pair<HWND, UINT_PTR>> got;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER) got.push_back({msg.hwnd, msg.wParam});
            dispatch(msg);
        }
        return got;
    }
};

// Timeline: the timer is set at T with period 100. At T+99 nothing is due. At T+1099 one WM_TIMER
// is pending, not ten. At T+1199 the next one comes, 100 after the last, although T+1200 would be
// the next multiple of the period.
TEST_F(TimerTest, OnePendingPerTimerHoweverLate) {
    ASSERT_EQ(SetTimer(hwnd_, 5, 100, nullptr), 5u);
    VekTestClockAdvance(99);
    EXPECT_TRUE(takeTimers().empty());
    VekTestClockAdvance(1000); // ten periods late
    using Got = std::vector<std::pair<HWND, UINT_PTR>>;
    EXPECT_EQ(takeTimers(), (Got{{hwnd_, 5}})) << "one WM_TIMER, not ten";
    EXPECT_TRUE(takeTimers().empty());
    VekTestClockAdvance(100);
    EXPECT_EQ(takeTimers(), (Got{{hwnd_, 5}})) << "the period counts from the last WM_TIMER";
    expectSequence({{hwnd_, WM_TIMER, kPosted | kWParam | kLParam, 5, 0},
                    {hwnd_, WM_TIMER, kPosted | kWParam | kLParam, 5, 0}},
                   "timer messages");
}

// The PM_NOREMOVE look sees the WM_TIMER, and the filtered PM_REMOVE then takes that same one. No
// second WM_TIMER appears because the clock has not moved.
TEST_F(TimerTest, NoRemovePeekDoesNotRestartTheTimer) {
    SetTimer(hwnd_, 1, 50, nullptr);
    VekTestClockAdvance(50);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimerTest, SeveralTimersComeInDueOrderAndResetReplaces) {
    SetTimer(hwnd_, 1, 300, nullptr);
    SetTimer(other_, 1, 100, nullptr);
    SetTimer(hwnd_, 2, 200, nullptr);
    // At 300 all three timers are due: other_ since 100, hwnd_ 2 since 200 and hwnd_ 1 at 300.
    // They come in that order, each once.
    VekTestClockAdvance(300);
    using Got = std::vector<std::pair<HWND, UINT_PTR>>;
    EXPECT_EQ(takeTimers(), (Got{{other_, 1}, {hwnd_, 2}, {hwnd_, 1}}));

    SetTimer(hwnd_, 1, 500, nullptr); // same window and id: replaced, not added
    // Reset at 300 with period 500, hwnd_ 1 is next due at 800. The other two, taken at 300, are
    // due at 400 and 500, so at 600 only they come. Taken again at 600, they are next due at 700
    // and 800. At 800, hwnd_ 1 ties with hwnd_ 2, and hwnd_ 1, set earlier, comes first.
    VekTestClockAdvance(300);
    EXPECT_EQ(takeTimers(), (Got{{other_, 1}, {hwnd_, 2}}));
    VekTestClockAdvance(200);
    EXPECT_EQ(takeTimers(), (Got{{other_, 1}, {hwnd_, 1}, {hwnd_, 2}})) << "ties keep set order";
}

TEST_F(TimerTest, KillTimerStopsItAndShortIntervalsAreClamped) {
    // An interval of 1 is raised to USER_TIMER_MINIMUM, so the first WM_TIMER comes only once the
    // clock has moved that far.
    SetTimer(hwnd_, 9, 1, nullptr);
    VekTestClockAdvance(USER_TIMER_MINIMUM - 1);
    EXPECT_TRUE(takeTimers().empty()) << "nothing faster than USER_TIMER_MINIMUM";
    VekTestClockAdvance(1);
    EXPECT_EQ(takeTimers().size(), 1u);
    EXPECT_TRUE(KillTimer(hwnd_, 9));
    VekTestClockAdvance(1000);
    EXPECT_TRUE(takeTimers().empty());
    EXPECT_FALSE(KillTimer(hwnd_, 9)) << "already gone";
    // KillTimer fails for a handle that names no window.
    EXPECT_FALSE(KillTimer(reinterpret_cast<HWND>(0x7654320), 9));
}

TEST_F(TimerTest, CallbackAndThreadTimers) {
    SetTimer(hwnd_, 3, 100, timerCallback);
    // With a null window the id argument 0 is not used: SetTimer returns a new nonzero id. Passing
    // that id back with a null window resets the same timer.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 100, timerCallback);
    ASSERT_NE(threadTimer, 0u);
    UINT_PTR second = SetTimer(nullptr, 12345, 100, nullptr);
    EXPECT_NE(second, threadTimer) << "a thread timer gets a number of its own";
    EXPECT_EQ(SetTimer(nullptr, threadTimer, 100, timerCallback), threadTimer)
        << "naming an existing thread timer resets it";
    VekTestClockAdvance(100);
    // All three come as WM_TIMER. Dispatch hands the two that have a procedure to timerCallback;
    // the third is a thread timer with no procedure and no window to go to.
    auto got = takeTimers();
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(gTimerCalls,
              (std::vector<std::pair<UINT_PTR, HWND>>{{3, hwnd_}, {threadTimer, nullptr}}))
        << "callbacks run instead of the window procedure";
    expectSequence({}, "the window procedure saw none of them");
    // A thread timer is killed by its returned id together with a null window.
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    EXPECT_TRUE(KillTimer(nullptr, second));
}

TEST_F(TimerTest, ForgedTimerCallbackIsNotCalled) {
    MSG forged{};
    forged.hwnd = hwnd_;
    forged.message = WM_TIMER;
    forged.wParam = 77;
    // The lParam holds timerCallback's address as a real timer message would, but no SetTimer made
    // this message, so dispatching it must not call that address.
    forged.lParam = reinterpret_cast<LPARAM>(&timerCallback);
    dispatch(forged);
    EXPECT_TRUE(gTimerCalls.empty());
}

TEST_F(TimerTest, TimersDieWithTheirWindow) {
    HWND temp = CreateWindowEx(0, recordingClass(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr);
    SetTimer(temp, 1, 100, nullptr);
    DestroyWindow(temp);
    // The window's timer went with the window, so the clock passing the due time produces nothing.
    VekTestClockAdvance(100);
    EXPECT_TRUE(takeTimers().empty());
}

TEST_F(TimerTest, GetMessageWaitsForTheNextTimer) {
    // The timer is the only thing that can end the GetMessage below; the clock helper supplies the
    // 1000 it needs.
    SetTimer(hwnd_, 4, 1000, nullptr);
    // GetMessage sleeps until manual time reaches the timer.
    AdvanceWhenIdle clock({GetCurrentThreadId()}, 1000);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(TimerTest, TimerSetWhileWaitingWakesTheWait) {
    DWORD self = GetCurrentThreadId();
    // Another thread puts a timer on this thread's window while it sleeps with no deadline, then
    // lets the timer's time pass once the sleeper has taken the new deadline in.
    std::thread helper([&] {
        EXPECT_TRUE(VekTestWaitThreadIdle(self, 60'000)) << "GetMessage never slept";
        SetTimer(hwnd_, 6, 100, nullptr);
        EXPECT_TRUE(VekTestWaitThreadIdle(self, 60'000)) << "GetMessage never slept again";
        VekTestClockAdvance(100);
    });
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    // The helper is joined only after GetMessage returns, so all of its EXPECTs have run before
    // the checks below.
    helper.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 6u);
}

// ---- Get-message hooks -------------------------------------------------------------------------

struct HookLog {
    std::vector<std::pair<UINT, WPARAM>> calls; // message, PM_REMOVE or PM_NOREMOVE
};
// Shared by both hooks; each test resets it before use.
HookLog gHooks;
// Handles kept for CallNextHookEx and for unhooking.
HHOOK gInner, gOuter;

// Logs each look before changing anything, so the log shows the message as it was when this hook
// saw it.
LRESULT CALLBACK innerHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    gHooks.calls.push_back({msg->message, wParam});
    if (msg->message == WM_USER + 1) msg->message = WM_NULL; // discard
    if (msg->message == WM_USER + 2) msg->wParam = 99;       // change
    // Passing the call on keeps the chain going. innerHook is installed first, so it runs last.
    return CallNextHookEx(gInner, code, wParam, lParam);
}

// Installed second, so it runs first; adding 0x1000 to the logged message tells its entries apart
// from innerHook's.
LRESULT CALLBACK outerHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    gHooks.calls.push_back({msg->message + 0x1000, wParam}); // marks the newer hook
    return CallNextHookEx(gOuter, code, wParam, lParam);
}

TEST_F(QueueTest, GetMessageHooksChangeAndDiscard) {
    gHooks = HookLog{};
    gInner = SetWindowsHookEx(WH_GETMESSAGE, innerHook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(gInner);
    gOuter = SetWindowsHookEx(WH_GETMESSAGE, outerHook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(gOuter);

    PostMessage(hwnd_, WM_USER + 1, 1, 0);
    PostMessage(hwnd_, WM_USER + 2, 2, 0);
    MSG msg;
    // The PM_NOREMOVE look runs both hooks, but the queued WM_USER + 1 is left unchanged: the
    // hooks see WM_USER + 1 again on the GetMessage that follows.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // GetMessage runs the hooks with PM_REMOVE. innerHook turns WM_USER + 1 into WM_NULL, which is
    // still returned and dispatched.
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL)) << "discarded by the hook";
    dispatch(msg);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_EQ(msg.wParam, 99u) << "changed by the hook";
    dispatch(msg);
    expectSequence({{hwnd_, WM_NULL, kPosted}, {hwnd_, WM_USER + 2, kPosted | kWParam, 99}},
                   "what the window got");
    using Calls = std::vector<std::pair<UINT, WPARAM>>;
    // Six calls, two per look with the newer hook first. WM_USER + 2 is looked at only once, by
    // the PM_REMOVE peek, because the two earlier looks stopped at WM_USER + 1.
    EXPECT_EQ(gHooks.calls, (Calls{{WM_USER + 1 + 0x1000, PM_NOREMOVE},
                                   {WM_USER + 1, PM_NOREMOVE},
                                   {WM_USER + 1 + 0x1000, PM_REMOVE},
                                   {WM_USER + 1, PM_REMOVE},
                                   {WM_USER + 2 + 0x1000, PM_REMOVE},
                                   {WM_USER + 2, PM_REMOVE}}))
        << "newest hook first, each message once per look";

    EXPECT_TRUE(UnhookWindowsHookEx(gOuter));
    EXPECT_TRUE(UnhookWindowsHookEx(gInner));
    // A second unhook of the same handle fails with ERROR_INVALID_HOOK_HANDLE.
    EXPECT_FALSE(UnhookWindowsHookEx(gInner));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
    gHooks = HookLog{};
    PostMessage(hwnd_, WM_USER + 1, 1, 0);
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1)) << "unhooked: untouched";
    EXPECT_TRUE(gHooks.calls.empty());
}

TEST_F(QueueTest, HooksOfOneThreadLeaveOthersAlone) {
    gHooks = HookLog{};
    // gInner hooks only this thread, so the other thread's GetMessage must run no hook.
    gInner = SetWindowsHookEx(WH_GETMESSAGE, innerHook, nullptr, GetCurrentThreadId());
    std::thread([] {
        PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 0, 0);
        MSG msg;
        EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    }).join();
    EXPECT_TRUE(gHooks.calls.empty());
    UnhookWindowsHookEx(gInner);
    // A null procedure or an unknown hook type makes SetWindowsHookEx return null.
    EXPECT_EQ(SetWindowsHookEx(WH_GETMESSAGE, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookEx(99, innerHook, nullptr, 0), nullptr);
}

TEST_F(QueueTest, HooksEndWithTheirThread) {
    gHooks = HookLog{};
    std::thread([] {
        ASSERT_TRUE(SetWindowsHookEx(WH_GETMESSAGE, innerHook, nullptr, 0)); // every thread
    }).join();
    // The hook ended with the thread that installed it, so this thread's GetMessage runs no hook.
    PostMessage(hwnd_, WM_USER + 3, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_TRUE(gHooks.calls.empty()) << "the installing thread has ended";
}

} // namespace

// ---- Waiting on objects and input at once -----------------------------------------------------

namespace {

TEST_F(QueueTest, MsgWaitEndsOnObjectsOrNewInput) {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(event);
    // With a time-out of 0 and nothing signalled or queued, the wait returns WAIT_TIMEOUT at once.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT));

    DWORD self = GetCurrentThreadId();
    // The post comes from a thread that is joined first, so it is queued before the wait starts.
    // WAIT_OBJECT_0 + 1, one past the last handle, means that input ended the wait.
    std::thread([self] { PostThreadMessage(self, WM_USER, 0, 0); }).join();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1)
        << "a posted message is input";
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_TIMER | QS_SENDMESSAGE),
              static_cast<DWORD>(WAIT_TIMEOUT))
        << "only the kinds of input asked for count";
    MSG msg;
    // The filtered look matches nothing but marks WM_USER as seen. It no longer counts as new
    // input for the next wait, though it stays queued until drain.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT))
        << "a message already looked at is not new";

    std::thread([event] { SetEvent(event); }).join();
    // Index 0 means the event ended the wait; WM_USER is not new, so input does not win.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    CloseHandle(event);
    drain();
}

TEST_F(TimerTest, MsgWaitWakesForATimerAndTimesOutOnTheLayerClock) {
    DWORD self = GetCurrentThreadId();
    {
        // There are no handles and the clock is manual, so the 500 ms time-out ends only when the
        // clock helper moves manual time by 500.
        AdvanceWhenIdle clock({self}, 500);
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 500, QS_ALLINPUT),
                  static_cast<DWORD>(WAIT_TIMEOUT));
    }
    SetTimer(hwnd_, 1, 300, nullptr);
    {
        AdvanceWhenIdle clock({self}, 300);
        // With no handles, WAIT_OBJECT_0 stands for input: here the timer due at 300, the only
        // QS_TIMER source.
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_TIMER), WAIT_OBJECT_0);
    }
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
}

} // namespace
