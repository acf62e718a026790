// Threads, events, mutexes and the waits on them.
#include "vektest.h"

#include <winbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Starts a thread running `body` through CreateThread and returns its handle.
template <class Body> HANDLE startThread(Body* body, DWORD flags = 0, DWORD* id = nullptr) {
    // The captureless lambda converts to a plain thread routine that calls *body through the
    // LPVOID argument. body must outlive the thread.
    return CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return (*static_cast<Body*>(p))(); }, body, flags, id);
}

// Busy-waits, yielding each turn, until another thread sets flag.
void spinUntil(const std::atomic<bool>& flag) {
    while (!flag)
        std::this_thread::yield();
}

TEST(Threads, ExitCodeIsStillActiveUntilTheThreadReturns) {
    std::atomic<bool> release{false};
    auto body = [&]() -> DWORD {
        // The thread stays running until released, so its exit code can be read while it is still
        // active.
        spinUntil(release);
        return 42;
    };
    DWORD id = 0;
    HANDLE thread = startThread(&body, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    release = true;
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, IdIsTheKernelThreadIdAndMatchesWhatCreateThreadReported) {
    // On Linux, the thread id and the process id are the kernel's own values.
    EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(syscall(SYS_gettid)));
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    DWORD seen = 0;
    auto body = [&]() -> DWORD {
        seen = GetCurrentThreadId();
        return 0;
    };
    DWORD id = 0;
    HANDLE thread = startThread(&body, 0, &id);
    WaitForSingleObject(thread, INFINITE);
    // seen is read only after the wait, which ends once the thread has returned.
    EXPECT_EQ(seen, id);
    CloseHandle(thread);

    // A forked child is a new thread with a new id.
    pid_t child = fork();
    // The forked child runs only the thread that called fork. Its thread id equals its new pid,
    // which the exit status reports.
    if (child == 0) _exit(GetCurrentThreadId() == static_cast<DWORD>(getpid()) ? 0 : 1);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Threads, ExitThreadEndsTheThreadWithItsCode) {
    auto body = []() -> DWORD {
        // ExitThread does not return, so the code is 7 and never 1.
        ExitThread(7);
        return 1;
    };
    HANDLE thread = startThread(&body);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume) {
    std::atomic<bool> ran{false};
    auto body = [&]() -> DWORD {
        ran = true;
        return 0;
    };
    HANDLE thread = startThread(&body, CREATE_SUSPENDED);
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(ran);
    // ResumeThread returns the previous suspend count, which is 1 for a thread created suspended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    CloseHandle(thread);
}

// A thread that never looks at its quit request must still be stoppable wherever it blocks, and
// what it owned must not stay locked.
TEST(Threads, TerminateStopsABlockedThreadAndAbandonsItsMutex) {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the whole test is skipped.
    GTEST_SKIP() << "AddressSanitizer misreads the unwinding of a cancelled thread's stack";
#endif
    struct Case {
        const char* what;
        // Each case blocks the thread in a different kind of wait that never ends.
        void (*block)(HANDLE never);
    };
    const Case cases[] = {
        {"infinite wait", [](HANDLE never) { WaitForSingleObject(never, INFINITE); }},
        {"long sleep", [](HANDLE) { Sleep(INFINITE); }},
        {"wait on several",
         [](HANDLE never) {
             HANDLE two[] = {never, never};
             WaitForMultipleObjects(2, two, TRUE, INFINITE);
         }},
    };
    for (const Case& c : cases) {
        // The event is manual-reset and never set, so waits on it never end.
        HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
        std::atomic<bool> blocking{false};
        auto body = [&]() -> DWORD {
            // The thread takes the mutex before it blocks, so terminating it must abandon the
            // mutex.
            WaitForSingleObject(mutex, INFINITE);
            blocking = true;
            c.block(never);
            return 0;
        };
        DWORD id = 0;
        HANDLE thread = startThread(&body, 0, &id);
        // The flag only says the thread is about to block. The idle wait, limited to 60'000,
        // confirms it is actually blocked before it is terminated.
        spinUntil(blocking);
        ASSERT_TRUE(VekTestWaitThreadIdle(id, 60'000)) << c.what << ": never blocked";
        EXPECT_TRUE(TerminateThread(thread, 99)) << c.what;
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0) << c.what;
        DWORD code = 0;
        GetExitCodeThread(thread, &code);
        EXPECT_EQ(code, 99u) << c.what;
        // The thread owned the mutex when it ended. This wait reports the abandonment and takes
        // ownership, so the release below succeeds.
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED) << c.what;
        EXPECT_TRUE(ReleaseMutex(mutex));
        for (HANDLE h : {thread, never, mutex})
            CloseHandle(h);
    }
}

TEST(Threads, PriorityIsKeptPerThread) {
    std::atomic<bool> release{false};
    auto body = [&]() -> DWORD {
        spinUntil(release);
        return 0;
    };
    HANDLE thread = startThread(&body);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
    // 5 is not a priority value that SetThreadPriority accepts, so the call fails and the priority
    // stays below normal.
    EXPECT_FALSE(SetThreadPriority(thread, 5));
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    // Puts the main thread back to normal priority for the tests that follow.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    release = true;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST(Handles, ClosedHandlesStayInvalid) {
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    // A second close of the same handle fails with ERROR_INVALID_HANDLE, and so does any use of
    // it.
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetEvent(event));
    HANDLE next = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(next, event) << "a closed handle's value is not handed out again at once";
    // Closing a null handle fails.
    EXPECT_FALSE(CloseHandle(nullptr));
    CloseHandle(next);
}

TEST(Handles, DuplicateRefersToTheSameObject) {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    // Closing the original leaves the duplicate valid, and setting the event through the copy
    // works.
    CloseHandle(event);
    SetEvent(copy);
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    CloseHandle(copy);
}

TEST(Mutexes, AreRecursiveAndOnlyTheOwnerMayRelease) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    // Initial ownership plus this wait give a hold count of 2.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    DWORD fromOther = 0, releaseByOther = 0, otherError = 0;
    // From another thread, the wait times out and the release fails with ERROR_NOT_OWNER.
    auto probe = [&] {
        fromOther = WaitForSingleObject(mutex, 0);
        releaseByOther = ReleaseMutex(mutex);
        otherError = GetLastError();
    };
    std::thread(probe).join();
    EXPECT_EQ(fromOther, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(releaseByOther);
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_NOT_OWNER));

    EXPECT_TRUE(ReleaseMutex(mutex)); // one of two acquisitions undone: still owned
    std::thread(probe).join();
    EXPECT_EQ(fromOther, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(mutex));
    // After two releases the count is 0, so a third release fails.
    EXPECT_FALSE(ReleaseMutex(mutex));

    // Only now can another thread take the mutex.
    std::thread([&] {
        fromOther = WaitForSingleObject(mutex, 0);
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(fromOther, WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST(Mutexes, AreAbandonedWhenTheOwnerThreadEndsAndReportedOnce) {
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    // The std::thread ends while it owns the mutex, which abandons it.
    std::thread([&] { WaitForSingleObject(mutex, INFINITE); }).join();
    // The wait that sees WAIT_ABANDONED also takes ownership, and the next wait adds a recursive
    // hold. Two releases follow.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "now an ordinary recursive hold";
    ReleaseMutex(mutex);
    ReleaseMutex(mutex);
    // Another thread now gets a plain WAIT_OBJECT_0, because the abandonment was reported only
    // once.
    std::thread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        ReleaseMutex(mutex);
    }).join();

    // A thread of our own ending while it owns the mutex abandons it too.
    auto body = [&]() -> DWORD { return WaitForSingleObject(mutex, INFINITE); };
    HANDLE thread = startThread(&body);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    ReleaseMutex(mutex);
    CloseHandle(thread);
    CloseHandle(mutex);
}

TEST(Mutexes, WaitingThreadTakesOverWhenTheOwnerReleases) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] {
        result = WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    });
    // The waiter cannot have finished while this thread still owns the mutex, so result still
    // holds its starting value.
    EXPECT_EQ(result, 0xDEADu);
    ReleaseMutex(mutex);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST(Events, AutoResetReleasesOneWaiterPerSet) {
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++woken;
        });
    // Both wait when the event is set, or the set would release no one in particular.
    ASSERT_TRUE(VekTestAwaitBlockedThreads(2, 60'000));
    SetEvent(event);
    // Waits until the first set has woken one of the two waiters.
    while (woken < 1)
        std::this_thread::yield();
    // The event reset itself when it released the first waiter.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The second set releases the remaining waiter.
    SetEvent(event);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken, 2);
    // Each set was consumed by one waiter, so the event is left unsignaled.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST(Events, ManualResetStaysSignaledUntilReset) {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> waiters;
    std::atomic<int> woken{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++woken;
        });
    // A manual-reset event stays set, so all three waiters wake whether or not they had started
    // waiting.
    SetEvent(event);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken, 3);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Only ResetEvent clears a manual-reset event.
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST(Events, PulseReleasesTheWaiterAndLeavesTheEventReset) {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> waiterId{0};
    std::thread waiter([&] {
        waiterId = GetCurrentThreadId();
        EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    });
    // A pulse given before the waiter blocks would be lost, as on Windows: pulse once it waits.
    while (!waiterId)
        std::this_thread::yield();
    ASSERT_TRUE(VekTestWaitThreadIdle(waiterId, 60'000)) << "the waiter never waited";
    // The pulse releases the waiter and leaves the manual-reset event unsignaled.
    EXPECT_TRUE(PulseEvent(event));
    waiter.join();
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST(Events, NamedEventsAreSharedWithinTheProcess) {
    HANDLE a = CreateEvent(nullptr, TRUE, FALSE, "vek-test-event");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Within one process, the same name gives the same event, and GetLastError reports
    // ERROR_ALREADY_EXISTS.
    HANDLE b = CreateEvent(nullptr, TRUE, FALSE, "vek-test-event");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(MultipleObjects, WaitAnyReportsTheFirstSignaledIndex) {
    HANDLE events[3];
    for (HANDLE& e : events)
        e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(events[2]);
    // When only index 2 is set, the result is WAIT_OBJECT_0 + 2.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(events[1]);
    // With indexes 1 and 2 both set, the lower index is reported.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    for (HANDLE e : events)
        CloseHandle(e);
}

TEST(MultipleObjects, WaitAllTakesNothingUntilEverythingIsReady) {
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    HANDLE autoEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {mutex, autoEvent};
    // With the event unset, the wait-all times out and takes neither object.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The partial wait left the mutex free for others.
    DWORD other = 0;
    std::thread([&] {
        other = WaitForSingleObject(mutex, 0);
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);

    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] {
        // The wait-all ends once the event is set, owning the mutex and consuming the event. The
        // waiter then releases the mutex.
        result = WaitForMultipleObjects(2, both, TRUE, INFINITE);
        ReleaseMutex(mutex);
    });
    SetEvent(autoEvent);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the auto-reset event was consumed by the wait-all";
    CloseHandle(mutex);
    CloseHandle(autoEvent);
}

TEST(MultipleObjects, WaitAllReportsAnAbandonedMutex) {
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    // The thread ends owning the mutex, so the mutex is abandoned.
    std::thread([&] { WaitForSingleObject(mutex, INFINITE); }).join();
    HANDLE both[] = {event, mutex};
    // The event is ready and the mutex is abandoned, so the result is WAIT_ABANDONED_0 plus the
    // mutex's index, 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_ABANDONED_0 + 1);
    ReleaseMutex(mutex);
    CloseHandle(event);
    CloseHandle(mutex);
}

TEST(MultipleObjects, BadArgumentsFail) {
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // The second entry is not a handle the program has opened.
    HANDLE withBad[] = {event, reinterpret_cast<HANDLE>(0x7777)};
    EXPECT_EQ(WaitForMultipleObjects(2, withBad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A count of zero fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(WaitForMultipleObjects(0, withBad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // One handle more than MAXIMUM_WAIT_OBJECTS also fails.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(many.size()), many.data(), FALSE, 0),
              WAIT_FAILED);
    CloseHandle(event);
}

class ManualClockWaits : public ::testing::Test {
protected:
    // Time moves only when the test advances it. TearDown switches the real clock back on for the
    // tests that follow.
    void SetUp() override { VekTestClockManual(TRUE); }
    void TearDown() override { VekTestClockManual(FALSE); }
};

TEST_F(ManualClockWaits, TimeOutExactlyWhenTheClockReachesTheDeadline) {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(event, 30'000); });
    // The deadline is set inside the wait: move the clock only once the waiter sleeps.
    ASSERT_TRUE(VekTestAwaitBlockedThreads(1, 60'000));
    // Advancing 29'999 of the 30'000 leaves the deadline 1 away, so the waiter must stay blocked.
    VekTestClockAdvance(29'999);
    ASSERT_TRUE(VekTestAwaitBlockedThreads(1, 60'000)) << "the waiter went back to sleep";
    EXPECT_EQ(result, 0xDEADu);
    // The last 1 reaches the deadline exactly, and the wait ends with WAIT_TIMEOUT.
    VekTestClockAdvance(1);
    waiter.join();
    EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST(CriticalSections, AreRecursiveAndExclusive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The owning thread may enter again, which raises the hold count to 2.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    BOOL other = TRUE;
    std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(other);
    // One leave takes the count to 1, so another thread still cannot enter.
    LeaveCriticalSection(&section);
    std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(other) << "still held once";
    // The second leave frees the section for the counting threads.
    LeaveCriticalSection(&section);

    long counter = 0;
    std::vector<std::thread> threads;
    // Four threads each add 10'000 under the section, giving 40'000. Any lost update would show as
    // a lower total.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10'000; ++i) {
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40'000);
    DeleteCriticalSection(&section);
}

TEST(Interlocked, ReturnNewValuesAndOldValuesAsDocumented) {
    LONG volatile v = 5;
    // Increment and decrement return the new value.
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    // Exchange and exchange-add return the old value: 5, then 9, which leaves 12.
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    // The comparand 0 differs from 12, so nothing is stored and the call returns the old value,
    // 12.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12) << "no exchange when unequal";
    // The comparand equals 12, so 1 is stored and 12 is returned.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
}

} // namespace
