// Messages between threads, with real threads: a send blocks until the receiver looks at its
// queue, a waiting sender keeps answering sends to itself, the end of a thread releases its
// senders, time-outs withdraw, and broadcasts reach every top-level window.
#include "support/message_recorder.h"

#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace msgtest;

namespace {

// Private message numbers: kPing is answered by the procedures below, kPong goes back to a sender,
// and kStop is only ever posted.
constexpr UINT kPing = WM_USER + 100;
constexpr UINT kPong = WM_USER + 101;
constexpr UINT kStop = WM_USER + 102;

// Spins until the calling thread has a sent message waiting: the test then knows the sender is
// inside SendMessage without sleeping for it.
void waitForIncomingSend() {
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) std::this_thread::yield();
}

// A thread that owns one window. It creates the window, reports it, then waits for `start` before
// running its message loop (so a test can hold messages in its queue) until WM_QUIT.
class WindowThread {
public:
    // Blocks until the worker has created its window, so hwnd() and threadId() are valid once the
    // constructor returns.
    explicit WindowThread(WNDPROC proc = recordingProc, HWND parent = nullptr,
                          DWORD style = WS_POPUP)
        : proc_(proc) {
        std::promise<HWND> created;
        auto ready = created.get_future();
        // created is captured by reference, which holds because the constructor waits on ready
        // before it returns.
        thread_ = std::thread([this, parent, style, &created] {
            WNDCLASS wc{};
            wc.lpfnWndProc = proc_;
            wc.lpszClassName = className();
            // A second WindowThread with the same procedure gets a failing RegisterClass, but the
            // class already exists, so CreateWindowEx still works.
            RegisterClass(&wc);
            HWND hwnd = CreateWindowEx(0, className(), "worker", style, 0, 0, 0, 0, parent,
                                       nullptr, nullptr, nullptr);
            // threadId_ is set before set_value, so the constructor's ready.get() makes it visible
            // to the caller.
            threadId_ = GetCurrentThreadId();
            created.set_value(hwnd);
            // Until start, the worker never looks at its queue, so posts and sends to its window
            // stay pending.
            startFuture_.wait();
            // After endWithoutLoop the thread ends here, and its window goes with it.
            if (!runLoop_) return;
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) dispatch(msg);
        });
        hwnd_ = ready.get();
    }
    // start comes first so that a worker never started does not wait forever. The quit request is
    // posted only if a loop will take it.
    ~WindowThread() {
        start();
        if (runLoop_) PostThreadMessage(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    void start() {
        if (!started_) {
            started_ = true;
            // started_ guards set_value, which a promise allows only once; start is also called
            // from join and from the destructor.
            startPromise_.set_value();
        }
    }
    // The thread ends at `start` without looking at its queue again.
    void endWithoutLoop() { runLoop_ = false; }
    void join() {
        start();
        if (runLoop_) PostThreadMessage(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        // Leaves an empty, joinable thread so the destructor's join still has something to join.
        thread_ = std::thread([] {});
    }
    HWND hwnd() const { return hwnd_; }
    DWORD threadId() const { return threadId_; }

private:
    const char* className() const {
        // One class per procedure; the name carries the procedure's address.
        snprintf(name_, sizeof name_, "MsgTestThread%p", reinterpret_cast<void*>(proc_));
        return name_;
    }
    WNDPROC proc_;
    // Holds the class name built by className; mutable so that className can stay const.
    mutable char name_[64];
    std::thread thread_;
    HWND hwnd_ = nullptr;
    std::atomic<DWORD> threadId_{0};
    std::promise<void> startPromise_;
    std::shared_future<void> startFuture_ = startPromise_.get_future().share();
    bool started_ = false;
    std::atomic<bool> runLoop_{true};
};

// Answers kPing with wParam + 1 and notes which thread ran it.
std::atomic<DWORD> gRanOn{0};
// Whether InSendMessage was TRUE during the last kPing.
std::atomic<BOOL> gInSend{FALSE};
LRESULT CALLBACK answeringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    record(hwnd, msg, wParam, lParam);
    if (msg == kPing) {
        gRanOn = GetCurrentThreadId();
        gInSend = InSendMessage();
        // Example: kPing with wParam 41 returns 42.
        return static_cast<LRESULT>(wParam + 1);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Fixture with one recording window on the test thread; TearDown also gives back the real clock.
class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        mine_ = CreateWindowEx(0, recordingClass(), "main", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr);
        log().take();
    }
    void TearDown() override {
        DestroyWindow(mine_);
        VekTestClockManual(FALSE);
        log().take();
    }
    HWND mine_ = nullptr;
};

TEST_F(ThreadTest, SendBlocksUntilTheReceiverRunsItInGetMessage) {
    std::atomic<bool> returned{false};
    std::atomic<bool> pendingWhileParked{false};
    std::promise<HWND> made;
    std::thread receiver([&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = answeringProc;
        wc.lpszClassName = "MsgTestAnswering";
        RegisterClass(&wc);
        HWND hwnd = CreateWindowEx(0, "MsgTestAnswering", "r", WS_POPUP, 0, 0, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr);
        made.set_value(hwnd);
        // Parks the receiver until the sender's message is pending, before it looks at its queue.
        // If SendMessage is blocked, returned is still false at this point.
        waitForIncomingSend();
        pendingWhileParked = !returned;
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) dispatch(msg);
        DestroyWindow(hwnd);
    });
    HWND target = made.get_future().get();
    EXPECT_EQ(SendMessage(target, kPing, 41, 0), 42);
    returned = true;
    EXPECT_TRUE(pendingWhileParked) << "the sender waited while the message sat in the queue";
    DWORD receiverId = GetWindowThreadProcessId(target, nullptr);
    EXPECT_EQ(gRanOn, receiverId) << "run by the receiving thread";
    EXPECT_TRUE(gInSend) << "InSendMessage inside a send from another thread";
    // Answered by mine_'s procedure on this thread.
    SendMessage(mine_, kPing, 0, 0); // same thread: a plain call
    // After a same-thread send has returned, InSendMessage is FALSE for this thread.
    EXPECT_FALSE(InSendMessage());
    // Posting WM_QUIT directly ends the receiver's loop.
    PostThreadMessage(receiverId, WM_QUIT, 0, 0);
    receiver.join();
    int pings = 0;
    // Only the cross-thread ping counts; the same-thread one went to mine_.
    for (const Seen& s : log().take()) pings += s.hwnd == target && s.message == kPing;
    EXPECT_EQ(pings, 1);
}

TEST_F(ThreadTest, ReceiverRunsTheSendInsidePeekMessage) {
    std::atomic<bool> returned{false};
    std::promise<HWND> made;
    std::promise<void> sentSeen;
    std::thread receiver([&] {
        HWND hwnd = CreateWindowEx(0, recordingClass(), "r", WS_POPUP, 0, 0, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr);
        made.set_value(hwnd);
        // Once the send is pending, PeekMessage runs WM_SETTEXT through the procedure and releases
        // the sender. It then finds nothing posted and returns FALSE.
        waitForIncomingSend();
        EXPECT_FALSE(returned) << "the sender waits while the message sits in the queue";
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "sent messages are not returned";
        DestroyWindow(hwnd);
    });
    HWND target = made.get_future().get();
    LRESULT result = SendMessage(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("across"));
    returned = true;
    receiver.join();
    EXPECT_EQ(result, TRUE);
    // The log was emptied in SetUp, before the receiver's window existed. It therefore holds that
    // window's whole life: creation, the one sent WM_SETTEXT, and destruction.
    expectSequence({{target, WM_NCCREATE, kSent},
                    {target, WM_NCCALCSIZE, kSent},
                    {target, WM_CREATE, kSent},
                    {target, WM_SIZE, kSent},
                    {target, WM_MOVE, kSent},
                    {target, WM_SETTEXT, kSent},
                    {target, WM_DESTROY, kSent},
                    {target, WM_NCDESTROY, kSent}},
                   "run inside PeekMessage, then destroyed");
}

// Thread B's window answers kPing by sending kPong to the window named in lParam.
LRESULT CALLBACK bouncingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    record(hwnd, msg, wParam, lParam);
    if (msg == kPing) {
        HWND back = reinterpret_cast<HWND>(lParam);
        // Example: kPing with wParam 3 sends kPong 3 back, which answers 30, so kPing returns 31.
        return SendMessage(back, kPong, wParam, 0) + 1;
    }
    if (msg == kPong) return static_cast<LRESULT>(wParam * 10);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(ThreadTest, WaitingSenderRunsSendsToItself) {
    WindowThread other(bouncingProc);
    other.start();
    // The class is registered on first need; if it already exists, the first CreateWindowEx
    // succeeds at once.
    HWND mine = CreateWindowEx(0, "MsgTestThread_Bounce", "", WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, nullptr, nullptr);
    if (!mine) {
        WNDCLASS wc{};
        wc.lpfnWndProc = bouncingProc;
        wc.lpszClassName = "MsgTestThread_Bounce";
        RegisterClass(&wc);
        mine = CreateWindowEx(0, "MsgTestThread_Bounce", "", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, nullptr, nullptr);
    }
    log().take();
    // Main sends to B; B sends back to main while main waits; main must run it to finish.
    EXPECT_EQ(SendMessage(other.hwnd(), kPing, 3, reinterpret_cast<LPARAM>(mine)), 31);
    // Both entries are in one log: the ping on the other thread's window comes before the pong on
    // this one.
    expectSequence({{other.hwnd(), kPing, kSent | kWParam, 3}, {mine, kPong, kSent | kWParam, 3}},
                   "nested send");
    DestroyWindow(mine);
}

TEST_F(ThreadTest, TwoThreadsSendingToEachOtherAtOnceNeverDeadlock) {
    WindowThread a(bouncingProc);
    WindowThread b(bouncingProc);
    a.start();
    b.start();
    constexpr int kRounds = 200;
    // Each hammer thread makes its own window and sends 200 pings to a worker window. It counts
    // the answers of 21: kPong with wParam 2 is answered with 20, plus 1.
    auto hammer = [](HWND target, HWND back, std::atomic<int>* ok) {
        // Each thread sends to the other's window, whose answer sends back here.
        HWND mine = CreateWindowEx(0, "MsgTestThread_Bounce2", "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr);
        (void)back;
        for (int i = 0; i < kRounds; ++i) {
            if (SendMessage(target, kPing, 2, reinterpret_cast<LPARAM>(mine)) == 21) ++*ok;
        }
        DestroyWindow(mine);
    };
    // Registered before t1 and t2 start, which is when the lambda's CreateWindowEx runs.
    WNDCLASS wc{};
    wc.lpfnWndProc = bouncingProc;
    wc.lpszClassName = "MsgTestThread_Bounce2";
    RegisterClass(&wc);
    std::atomic<int> ok{0};
    std::thread t1(hammer, a.hwnd(), b.hwnd(), &ok);
    std::thread t2(hammer, b.hwnd(), a.hwnd(), &ok);
    t1.join();
    t2.join();
    // 2 × 200 = 400 when every send was answered.
    EXPECT_EQ(ok, 2 * kRounds);
    log().take();
}

LRESULT CALLBACK crossSendingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Each thread's window, indexed by thread number and read by the other thread.
std::atomic<HWND> gPeer[2];
// Answers kPing with wParam + 1.
LRESULT CALLBACK crossSendingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kPing) return static_cast<LRESULT>(wParam) + 1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(ThreadTest, MutualSendsBetweenWindowOwners) {
    // Each thread owns a window and sends to the other's window, which only that other thread
    // can run: both must answer while they wait.
    WNDCLASS wc{};
    wc.lpfnWndProc = crossSendingProc;
    wc.lpszClassName = "MsgTestCross";
    RegisterClass(&wc);
    // Each thread sets its own promise and waits on the other's, so neither sends before the
    // target window exists.
    std::promise<void> bothReady[2];
    std::shared_future<void> go[2] = {bothReady[0].get_future().share(),
                                      bothReady[1].get_future().share()};
    std::atomic<int> ok{0};
    auto body = [&](int me) {
        gPeer[me] = CreateWindowEx(0, "MsgTestCross", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr);
        bothReady[me].set_value();
        go[1 - me].wait();
        for (int i = 0; i < 300; ++i) {
            if (SendMessage(gPeer[1 - me], kPing, static_cast<WPARAM>(i), 0) == i + 1) ++ok;
        }
        // Keep answering until the other side is done too.
        MSG msg;
        while (ok < 600) PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
        DestroyWindow(gPeer[me]);
    };
    std::thread t0(body, 0), t1(body, 1);
    t0.join();
    t1.join();
    // 2 × 300 answered sends.
    EXPECT_EQ(ok, 600);
}

TEST_F(ThreadTest, WindowsOfAnEndedThreadAreGone) {
    HWND orphan;
    {
        // Never started: the destructor starts it, posts the quit and joins.
        WindowThread worker(answeringProc);
        orphan = worker.hwnd();
        ASSERT_TRUE(IsWindow(orphan));
    }
    EXPECT_FALSE(IsWindow(orphan));
    SetLastError(0);
    // Sending to the vanished window returns 0 with ERROR_INVALID_WINDOW_HANDLE; the time-out,
    // post and notify forms fail as well.
    EXPECT_EQ(SendMessage(orphan, kPing, 1, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DWORD_PTR result = 7;
    EXPECT_EQ(SendMessageTimeout(orphan, kPing, 1, 0, SMTO_NORMAL, 1000, &result), 0);
    EXPECT_FALSE(PostMessage(orphan, kPing, 0, 0));
    EXPECT_FALSE(SendNotifyMessage(orphan, kPing, 0, 0));
    // The title "worker" that WindowThread gives its window no longer finds any window.
    EXPECT_EQ(FindWindow(nullptr, "worker"), nullptr);
}

// A thread started by CreateThread that makes a window and ends without destroying it.
DWORD WINAPI leaveAWindowBehind(LPVOID out) {
    *static_cast<HWND*>(out) = CreateWindowEx(0, recordingClass(), "left", WS_POPUP, 0, 0, 0, 0,
                                              nullptr, nullptr, nullptr, nullptr);
    return 0;
}

TEST_F(ThreadTest, AThreadIsFinishedOnlyOnceItsQueueAndWindowsAreGone) {
    // Whoever waits for a thread may free what it used, or end the process, at once: nothing of
    // the thread may still be running in the layer by then.
    HWND left = nullptr;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, leaveAWindowBehind, &left, 0, &id);
    ASSERT_NE(thread, nullptr);
    // The checks below expect that by the time this wait ends, the thread's window and queue are
    // already gone.
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(IsWindow(left));
    EXPECT_FALSE(PostThreadMessage(id, kPing, 0, 0)) << "the queue went with the thread";
    CloseHandle(thread);
}

TEST_F(ThreadTest, SenderIsReleasedWhenTheReceiverEnds) {
    std::promise<HWND> made;
    std::thread receiver([&] {
        HWND hwnd = CreateWindowEx(0, recordingClass(), "doomed", WS_POPUP, 0, 0, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr);
        made.set_value(hwnd);
        waitForIncomingSend();
        // Ends without ever running the message.
    });
    HWND target = made.get_future().get();
    SetLastError(0);
    // The send fails with ERROR_INVALID_WINDOW_HANDLE once the receiver ends, rather than waiting
    // on.
    EXPECT_EQ(SendMessage(target, kPing, 1, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    receiver.join();
    EXPECT_FALSE(IsWindow(target));
    // Only the creation messages are expected: neither kPing nor any destruction message is
    // logged.
    expectSequence({{target, WM_NCCREATE, kSent}, {target, WM_NCCALCSIZE, kSent},
                    {target, WM_CREATE, kSent}, {target, WM_SIZE, kSent}, {target, WM_MOVE, kSent}},
                   "the message never ran");
}

TEST_F(ThreadTest, TimedOutSendIsWithdrawn) {
    // Not started, so the receiver does not look at its queue and every send waits.
    WindowThread receiver(answeringProc);
    log().take();
    DWORD_PTR result = 5;
    SetLastError(0);
    // A time-out of 0 fails at once with ERROR_TIMEOUT and leaves result at 5.
    EXPECT_EQ(SendMessageTimeout(receiver.hwnd(), kPing, 1, 0, SMTO_NORMAL, 0, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 5u) << "no result on failure";

    VekTestClockManual(TRUE);
    {
        // The 5000 ms time-out runs on the manual clock, which only the clock helper moves here.
        AdvanceWhenIdle clock({GetCurrentThreadId()}, 5000);
        EXPECT_EQ(SendMessageTimeout(receiver.hwnd(), kPing, 2, 0, SMTO_NORMAL, 5000, &result), 0);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));

    receiver.start();
    // Now the loop runs. wParam 3 gives 4, and the log shows only this ping.
    EXPECT_EQ(SendMessageTimeout(receiver.hwnd(), kPing, 3, 0, SMTO_NORMAL, INFINITE, &result),
              TRUE);
    EXPECT_EQ(result, 4u);
    expectSequence({{receiver.hwnd(), kPing, kSent | kWParam, 3}},
                   "the timed-out messages were never run");
}

TEST_F(ThreadTest, AbortIfHungGivesUpOnAThreadThatStoppedLooking) {
    VekTestClockManual(TRUE);
    WindowThread receiver(answeringProc);
    // The receiver was never started, so it has not looked at its queue since it was created.
    VekTestClockAdvance(6000); // the receiver has not looked at its queue for six seconds
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG fails despite INFINITE, and the ping is not run.
    EXPECT_EQ(SendMessageTimeout(receiver.hwnd(), kPing, 1, 0, SMTO_ABORTIFHUNG, INFINITE, &result),
              0);
    receiver.start();
    EXPECT_EQ(SendMessageTimeout(receiver.hwnd(), kPing, 1, 0, SMTO_NORMAL, INFINITE, &result),
              TRUE);
    // 1 + 1, from answeringProc.
    EXPECT_EQ(result, 2u);
}

// Sends kPong to the window in lParam with a 1-second time-out and returns 1 if it was answered.
LRESULT CALLBACK askBackProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kPing) {
        DWORD_PTR answer = 0;
        return SendMessageTimeout(reinterpret_cast<HWND>(lParam), kPong, 0, 0, SMTO_NORMAL, 1000,
                                  &answer);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(ThreadTest, BlockingSenderDoesNotRunIncomingSends) {
    VekTestClockManual(TRUE);
    // askBackProc on the other thread asks mine_ back with a 1000 ms time-out on the manual clock.
    WindowThread other(askBackProc);
    other.start();
    DWORD_PTR asked = 0;
    {
        // This thread sleeps in its send first; the other one then sleeps in its question back,
        // which the second of clock time ends.
        AdvanceWhenIdle clock({GetCurrentThreadId(), other.threadId()}, 1000);
        // With SMTO_BLOCK this thread does not run the kPong while it waits. The question back
        // therefore ends only by its time-out, askBackProc puts 0 in asked, and this send still
        // succeeds.
        EXPECT_TRUE(SendMessageTimeout(other.hwnd(), kPing, 0, reinterpret_cast<LPARAM>(mine_),
                                       SMTO_BLOCK, INFINITE, &asked));
    }
    EXPECT_EQ(asked, 0u) << "with SMTO_BLOCK the question back is not answered";
    // Time now stands still: the question back cannot time out.
    EXPECT_TRUE(SendMessageTimeout(other.hwnd(), kPing, 0, reinterpret_cast<LPARAM>(mine_),
                                   SMTO_NORMAL, INFINITE, &asked));
    EXPECT_EQ(asked, 1u) << "without it, the waiting sender answers";
    // The first kPong was withdrawn when it timed out, so the log holds just the second one.
    expectSequence({{mine_, kPong, kSent}}, "only the second question arrived");
}

TEST_F(ThreadTest, NotifiedMessagesDoNotWaitAndRunBeforePostedOnes) {
    // Not started, so both sends and the post wait in the queue until join runs the loop.
    WindowThread receiver(answeringProc);
    log().take();
    EXPECT_TRUE(SendNotifyMessage(receiver.hwnd(), kPing, 8, 0)) << "returns at once";
    EXPECT_TRUE(PostMessage(receiver.hwnd(), kStop, 0, 0));
    EXPECT_TRUE(SendNotifyMessage(receiver.hwnd(), kPing, 10, 0));
    // join posts WM_QUIT after kStop. The loop handles all three first, with both sends ahead of
    // the post made between them.
    receiver.join();
    expectSequence({{receiver.hwnd(), kPing, kSent | kWParam, 8},
                    {receiver.hwnd(), kPing, kSent | kWParam, 10},
                    {receiver.hwnd(), kStop, kPosted}},
                   "sent messages run before posted ones");
}

// Points at the test's promise and is set before the worker starts.
std::promise<void>* gReplied;
LRESULT CALLBACK replyingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kPing) {
        // Returns 77 to the sender now; the procedure keeps running.
        EXPECT_TRUE(ReplyMessage(77));
        EXPECT_FALSE(ReplyMessage(78)) << "only the first reply counts";
        // The sender must be running again before this procedure returns.
        gReplied->get_future().wait();
        return 99;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(ThreadTest, ReplyMessageAnswersBeforeTheProcedureReturns) {
    std::promise<void> replied;
    gReplied = &replied;
    WindowThread receiver(replyingProc);
    receiver.start();
    // 77 comes from ReplyMessage, not the 99 returned later; only after this returns does
    // set_value let the worker's procedure finish.
    EXPECT_EQ(SendMessage(receiver.hwnd(), kPing, 0, 0), 77);
    replied.set_value();
    EXPECT_FALSE(ReplyMessage(1)) << "not inside a send from another thread";
    // WM_NULL runs only after replyingProc has returned, so replied outlives its use by the
    // worker.
    SendMessage(receiver.hwnd(), WM_NULL, 0, 0); // the procedure has finished
}

TEST_F(ThreadTest, PostedMessagesAcrossThreadsKeepTheirOrder) {
    WindowThread receiver(recordingProc);
    log().take();
    std::vector<Expected> expected;
    for (UINT i = 0; i < 100; ++i) {
        // wParam is i and the message cycles through WM_USER, + 1 and + 2, so any reordering
        // shows.
        PostMessage(receiver.hwnd(), WM_USER + (i % 3), i, 0);
        expected.push_back({receiver.hwnd(), WM_USER + (i % 3), kPosted | kWParam, i});
    }
    // The loop starts only at join, whose WM_QUIT comes after all hundred posts.
    receiver.join();
    expectSequence(expected, "one hundred posts");
}

TEST_F(ThreadTest, BroadcastReachesEveryTopLevelWindowOnly) {
    WindowThread other(recordingProc);
    other.start();
    HWND child = CreateWindowEx(0, recordingClass(), "", WS_CHILD, 0, 0, 0, 0, mine_, nullptr,
                                nullptr, nullptr);
    HWND owned = CreateWindowEx(0, recordingClass(), "", WS_POPUP, 0, 0, 0, 0, mine_, nullptr,
                                nullptr, nullptr);
    // HWND_MESSAGE as parent makes a message-only window.
    HWND messageOnly = CreateWindowEx(0, recordingClass(), "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, nullptr, nullptr);
    UINT broadcast = RegisterWindowMessage("MsgTest_Broadcast");
    log().take();
    // Expected to reach only mine_ and the other thread's window.
    SendMessage(HWND_BROADCAST, broadcast, 1, 2);
    std::vector<Seen> seen = log().take();
    std::vector<HWND> reached;
    for (const Seen& s : seen) {
        if (s.message == broadcast) reached.push_back(s.hwnd);
    }
    std::sort(reached.begin(), reached.end());
    std::vector<HWND> wanted{mine_, other.hwnd()};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(reached, wanted) << "not children, owned or message-only windows";

    EXPECT_TRUE(PostMessage(HWND_BROADCAST, broadcast, 3, 4));
    // The copy posted to mine_ must be handled on this thread before the log is read.
    pumpMessages();
    HWND otherWindow = other.hwnd();
    other.join(); // its quit request comes after the broadcast
    wanted = {mine_, otherWindow};
    std::sort(wanted.begin(), wanted.end());
    reached.clear();
    for (const Seen& s : log().take()) {
        if (s.message == broadcast) {
            // A posted broadcast arrives as a posted message, not a send.
            EXPECT_EQ(s.how, kPosted);
            reached.push_back(s.hwnd);
        }
    }
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, wanted);
    for (HWND h : {child, owned, messageOnly}) DestroyWindow(h);
}

} // namespace
