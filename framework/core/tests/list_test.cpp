// The locked record list: positions, removal, clean-up, search, enumeration, sorting and locking.
#include <gtest/gtest.h>
#include <vektest_support.h>

#include "vekapi.h"
#include "vektest.h"

#include <atomic>
#include <string.h>
#include <thread>
#include <vector>

namespace {

// Each test gets a new list, closed in TearDown; vekListClose returns NULL, so list_ ends as
// nullptr.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override { list_ = vekListCreate(); ASSERT_NE(list_, nullptr); }
    void TearDown() override { list_ = vekListClose(list_); }

    // Adds an int record holding `value`.
    int* add(int value) { return (int*)vekListAdd(list_, &value, sizeof value); }
    // An ASSERT in a helper only leaves the helper, so the test goes on after a failed add.
    void addAll(std::initializer_list<int> values) {
        for (int v : values)
            ASSERT_NE(add(v), nullptr);
    }
    // Reads items without the lock, so it is only called while no other thread uses the list.
    std::vector<int> values() {
        std::vector<int> out;
        for (DWORD i = 0; i < list_->count; i++)
            out.push_back(*(int*)list_->items[i]);
        return out;
    }

    PVEK_LIST list_ = nullptr;
};

// A new list has no slot array until its first record, and no clean-up.
TEST_F(ListTest, StartsEmptyWithAMutexAndNoSlots) {
    EXPECT_EQ(list_->count, 0u);
    EXPECT_EQ(list_->items, nullptr);
    EXPECT_NE(list_->mutex, nullptr);
    EXPECT_EQ(list_->cleanup, nullptr);
}

TEST_F(ListTest, AddCopiesIntoAZeroFilledRecordOfTheGivenSize) {
    char text[10] = "abc";
    LPSTR record = (LPSTR)vekListAdd(list_, text, 10);
    ASSERT_NE(record, nullptr);
    // The record is its own allocation: the three bytes and the terminator are copied, the other
    // six stay zero, and vekSize reports the size asked for.
    EXPECT_NE(record, text);
    EXPECT_EQ(vekSize(record), 10u);
    EXPECT_EQ(memcmp(record, "abc\0\0\0\0\0\0\0", 10), 0);

    // vekListAlloc adds a zeroed record of that size with nothing copied in; records keep the
    // order they were added.
    LPVOID blank = vekListAlloc(list_, 7);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(vekSize(blank), 7u);
    ASSERT_EQ(list_->count, 2u);
    EXPECT_EQ(list_->items[0], record);
    EXPECT_EQ(list_->items[1], blank);
}

struct InsertCase {
    int index;
    BOOL result;
    std::vector<int> after; // the list was 10, 20, 30
};

class ListInsert : public ListTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(ListInsert, PlacesTheCopyAtTheIndex) {
    addAll({10, 20, 30});
    int value = 99;
    // Indexes 0 to count are valid, and count appends at the end. Count plus one, or a negative
    // index, is refused with the list unchanged.
    EXPECT_EQ(vekListInsert(list_, &value, sizeof value, GetParam().index), GetParam().result);
    EXPECT_EQ(values(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Core, ListInsert, ::testing::Values(
    InsertCase{0, TRUE, {99, 10, 20, 30}}, InsertCase{1, TRUE, {10, 99, 20, 30}},
    InsertCase{2, TRUE, {10, 20, 99, 30}}, InsertCase{3, TRUE, {10, 20, 30, 99}},
    InsertCase{4, FALSE, {10, 20, 30}}, InsertCase{-1, FALSE, {10, 20, 30}}),
    [](const ::testing::TestParamInfo<InsertCase>& info) {
        // Test names allow only letters, digits and underscores, so -1 is named "at_minus_1".
        int at = info.param.index;
        return at < 0 ? "at_minus_" + std::to_string(-at) : "at_" + std::to_string(at);
    });

TEST_F(ListTest, InsertIntoAnEmptyList) {
    int value = 5;
    // An empty list takes index 0 only.
    EXPECT_FALSE(vekListInsert(list_, &value, sizeof value, 1));
    EXPECT_TRUE(vekListInsert(list_, &value, sizeof value, 0));
    EXPECT_EQ(values(), std::vector<int>{5});
}

TEST_F(ListTest, GetIndexAnswersOnlyInsideTheSlots) {
    addAll({10, 20, 30});
    EXPECT_EQ(*(int*)vekListGetIndex(list_, 0), 10);
    EXPECT_EQ(*(int*)vekListGetIndex(list_, 2), 30);
    // Index 3 equals count: valid for an insert, but past the last record for a lookup.
    EXPECT_EQ(vekListGetIndex(list_, 3), nullptr);
    EXPECT_EQ(vekListGetIndex(list_, -1), nullptr);
}

TEST_F(ListTest, FreeRemovesAndCompacts) {
    addAll({10, 20, 30, 40});
    // vekListFree takes the record pointer and vekListFreeIndex takes the slot; after each, later
    // records move down, so freeing 20 moves 30 to index 1.
    EXPECT_TRUE(vekListFree(list_, list_->items[1]));
    EXPECT_EQ(values(), (std::vector<int>{10, 30, 40}));
    EXPECT_TRUE(vekListFreeIndex(list_, 2));
    EXPECT_EQ(values(), (std::vector<int>{10, 30}));
    // After two frees the count is 2, so index 2 is out of range.
    EXPECT_FALSE(vekListFreeIndex(list_, 2));
    EXPECT_FALSE(vekListFreeIndex(list_, -1));
    EXPECT_TRUE(vekListFreeIndex(list_, 0));
    EXPECT_TRUE(vekListFreeIndex(list_, 0));
    EXPECT_EQ(list_->count, 0u);
    // Freeing the last record leaves count 0 but keeps the slot array, unlike a list never used;
    // the list-file save treats the two cases differently.
    EXPECT_NE(list_->items, nullptr); // emptied, not never-used
}

TEST_F(ListTest, EmptiedListsRefill) {
    for (int round = 0; round < 3; round++) {
        addAll({1, 2, 3});
        EXPECT_TRUE(vekListFreeAll(list_));
        EXPECT_EQ(list_->count, 0u);
    }
    // FreeAll on an empty list still answers TRUE.
    EXPECT_TRUE(vekListFreeAll(list_)); // already empty
    addAll({7});
    EXPECT_EQ(values(), std::vector<int>{7});
}

// Clean-up bookkeeping shared by the callbacks below.
std::vector<int> gCleaned;
// Runs before its record is freed and notes the value, which shows which records were cleaned and
// in what order.
void recordCleanup(LPVOID record) { gCleaned.push_back(*(int*)record); }

class ListCleanup : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        gCleaned.clear();
        // The clean-up is set before the records are added, so it covers all three.
        ASSERT_TRUE(vekListSetCleanup(list_, recordCleanup));
        addAll({1, 2, 3});
    }
};

TEST_F(ListCleanup, CalledOnceForEachFreedRecord) {
    vekListFree(list_, list_->items[1]);
    EXPECT_EQ(gCleaned, std::vector<int>{2});
    vekListFreeIndex(list_, 0);
    EXPECT_EQ(gCleaned, (std::vector<int>{2, 1}));
    // Only record 3 is left at this point; the records freed earlier are not cleaned again.
    vekListFreeAll(list_);
    EXPECT_EQ(gCleaned, (std::vector<int>{2, 1, 3}));
}

TEST_F(ListCleanup, CloseCleansEveryRecordOnce) {
    // Close cleans the remaining records in slot order and returns NULL; TearDown's second close
    // then gets NULL and is refused.
    list_ = vekListClose(list_);
    EXPECT_EQ(list_, nullptr);
    EXPECT_EQ(gCleaned, (std::vector<int>{1, 2, 3}));
}

TEST_F(ListCleanup, NotCalledForAPointerOutsideTheList) {
    int stranger = 2;
    LPVOID heapStranger = vekAlloc(sizeof(int));
    // Records are matched by pointer against the slots, not by content: a stack int holding 2 and
    // a heap block the size of a record are both refused, and no clean-up runs.
    EXPECT_FALSE(vekListFree(list_, &stranger));
    EXPECT_FALSE(vekListFree(list_, heapStranger));
    EXPECT_FALSE(vekListFree(list_, NULL));
    EXPECT_TRUE(gCleaned.empty());
    EXPECT_EQ(list_->count, 3u);
    // vekFree succeeding shows the outside block was still allocated.
    EXPECT_TRUE(vekFree(heapStranger)); // the list did not free it either
}

TEST_F(ListCleanup, FreeingTheSameRecordTwiceCleansOnce) {
    LPVOID record = list_->items[0];
    EXPECT_TRUE(vekListFree(list_, record));
    // The second call finds no slot holding the pointer, so it answers FALSE without calling the
    // clean-up.
    EXPECT_FALSE(vekListFree(list_, record));
    EXPECT_EQ(gCleaned, std::vector<int>{1});
}

// A clean-up that frees another record of the same list (owners chain records this way).
PVEK_LIST gChainList;
// When record 1 is cleaned, it frees the current last record of the same list; that free runs
// inside the outer one.
void chainCleanup(LPVOID record) {
    gCleaned.push_back(*(int*)record);
    if (*(int*)record == 1 && gChainList->count > 0)
        vekListFree(gChainList, gChainList->items[gChainList->count - 1]);
}

TEST_F(ListTest, CleanupMayFreeOtherRecordsOfTheSameList) {
    gCleaned.clear();
    gChainList = list_;
    vekListSetCleanup(list_, chainCleanup);
    addAll({1, 2, 3});
    EXPECT_TRUE(vekListFree(list_, list_->items[0]));
    // Freeing 1 runs its clean-up, which frees 3 and so runs the clean-up for 3; only 2 is left.
    EXPECT_EQ(gCleaned, (std::vector<int>{1, 3}));
    EXPECT_EQ(values(), std::vector<int>{2});
}

// A clean-up that tries to free its own record again, as a window's destroy handling may.
void reentrantCleanup(LPVOID record) {
    gCleaned.push_back(*(int*)record);
    // During its own clean-up, vekListFree no longer finds the record, so the nested call answers
    // FALSE and does not free it again.
    EXPECT_FALSE(vekListFree(gChainList, record));
}

TEST_F(ListTest, CleanupReachingItsOwnRecordDoesNotFreeItTwice) {
    gCleaned.clear();
    gChainList = list_;
    vekListSetCleanup(list_, reentrantCleanup);
    addAll({4, 5});
    EXPECT_TRUE(vekListFree(list_, list_->items[0]));
    EXPECT_EQ(gCleaned, std::vector<int>{4});
    EXPECT_EQ(values(), std::vector<int>{5});
}

// Match callbacks answer nonzero for a match; the LPARAM carries the wanted value.
int matchValue(LPVOID record, LPARAM wanted) { return *(int*)record == (int)wanted; }

TEST_F(ListTest, FindReturnsTheFirstMatch) {
    addAll({10, 20, 20, 30});
    // With duplicates the earlier slot wins; a missing value and a NULL callback both find
    // nothing.
    EXPECT_EQ(vekListFind(list_, matchValue, 20), list_->items[1]);
    EXPECT_EQ(vekListFind(list_, matchValue, 30), list_->items[3]);
    EXPECT_EQ(vekListFind(list_, matchValue, 40), nullptr);
    EXPECT_EQ(vekListFind(list_, NULL, 20), nullptr);
}

struct Visits {
    int calls = 0;
    int stopAt = 0; // 1-based call that answers 0; 0 never stops
};
// Answers 0 on call number stopAt and nonzero otherwise; since calls start at 1, a stopAt of 0
// never matches.
int visit(LPVOID, LPARAM param) {
    Visits* v = (Visits*)param;
    return ++v->calls != v->stopAt;
}

struct EnumCase {
    int records;
    int stopAt;
    int result;
};

class ListEnum : public ListTest, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(ListEnum, CountsCallsIncludingTheOneThatStops) {
    for (int i = 0; i < GetParam().records; i++)
        add(i);
    Visits v;
    v.stopAt = GetParam().stopAt;
    // The result is the number of callbacks made, including the one that answered 0: 3 records
    // with stopAt 2 give 2, and an empty list gives 0.
    EXPECT_EQ(vekListEnum(list_, visit, (LPARAM)&v), GetParam().result);
    EXPECT_EQ(v.calls, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Core, ListEnum, ::testing::Values(
    EnumCase{3, 2, 2}, EnumCase{3, 1, 1}, EnumCase{3, 3, 3}, EnumCase{3, 0, 3},
    EnumCase{0, 0, 0}, EnumCase{1, 1, 1}),
    [](const ::testing::TestParamInfo<EnumCase>& info) {
        return std::to_string(info.param.records) + "_records_stop_at_" +
               std::to_string(info.param.stopAt);
    });

// The comparator gets pointers to slots, that is pointers to record pointers, hence the double
// dereference; it gives -1, 0 or 1 without a subtraction that could overflow.
int compareInts(const void* a, const void* b) {
    int x = **(int* const*)a, y = **(int* const*)b;
    return (x > y) - (x < y);
}

TEST_F(ListTest, SortHandsTheComparatorSlots) {
    addAll({30, 10, 40, 20});
    EXPECT_TRUE(vekListSort(list_, compareInts));
    EXPECT_EQ(values(), (std::vector<int>{10, 20, 30, 40}));
    // A sort without a comparator is refused.
    EXPECT_FALSE(vekListSort(list_, NULL));
}

TEST(ListNull, EveryOperationRefusesANullList) {
    int value = 1;
    EXPECT_EQ(vekListAlloc(NULL, 4), nullptr);
    EXPECT_EQ(vekListAdd(NULL, &value, 4), nullptr);
    EXPECT_FALSE(vekListInsert(NULL, &value, 4, 0));
    EXPECT_EQ(vekListGetIndex(NULL, 0), nullptr);
    EXPECT_FALSE(vekListFree(NULL, &value));
    EXPECT_FALSE(vekListFreeIndex(NULL, 0));
    EXPECT_FALSE(vekListFreeAll(NULL));
    EXPECT_EQ(vekListClose(NULL), nullptr);
    EXPECT_FALSE(vekListSetCleanup(NULL, recordCleanup));
    EXPECT_EQ(vekListFind(NULL, matchValue, 1), nullptr);
    EXPECT_EQ(vekListEnum(NULL, visit, 0), 0);
    EXPECT_FALSE(vekListSort(NULL, compareInts));
    EXPECT_FALSE(vekListLock(NULL));
    // Unlocking NULL must simply return; there is no result to check.
    vekListUnlock(NULL);
}

TEST(ListNoMutex, AListWithoutAMutexIsUsedUnlocked) {
    PVEK_LIST list = vekListCreate();
    ASSERT_NE(list, nullptr);
    // With the mutex closed and cleared, the list works unguarded: the lock call succeeds and
    // records can still be added.
    CloseHandle(list->mutex);
    list->mutex = NULL;
    EXPECT_TRUE(vekListLock(list));
    int value = 3;
    EXPECT_NE(vekListAdd(list, &value, sizeof value), nullptr);
    vekListUnlock(list);
    EXPECT_EQ(vekListClose(list), nullptr);
}

// One thread may lock twice and must unlock twice; the add inside takes the lock again.
TEST_F(ListTest, LockIsRecursiveAndHeldAcrossACallerWalk) {
    addAll({1, 2});
    ASSERT_TRUE(vekListLock(list_));
    ASSERT_TRUE(vekListLock(list_));
    EXPECT_NE(add(3), nullptr); // the same thread goes on using the list
    vekListUnlock(list_);
    vekListUnlock(list_);

    // Another thread cannot add while this one holds the lock: it waits for it.
    ASSERT_TRUE(vekListLock(list_));
    std::atomic<bool> added{false};
    std::atomic<DWORD> otherId{0};
    // The add on this thread has to wait for the lock held by the test thread.
    std::thread other([&] {
        otherId = GetCurrentThreadId();
        int value = 4;
        added = vekListAdd(list_, &value, sizeof value) != nullptr;
    });
    while (!otherId) std::this_thread::yield();
    // An idle thread here is blocked on the lock, so its add must not have happened yet.
    ASSERT_TRUE(VekTestWaitThreadIdle(otherId, 60'000)) << "the other thread never waited";
    EXPECT_FALSE(added.load());
    EXPECT_EQ(list_->count, 3u);
    // Releasing the lock lets the waiting add finish, putting 4 after 3.
    vekListUnlock(list_);
    other.join();
    EXPECT_TRUE(added.load());
    EXPECT_EQ(values(), (std::vector<int>{1, 2, 3, 4}));
}

// Returns without unlocking, so the mutex is abandoned when the thread exits.
DWORD WINAPI lockAndQuit(LPVOID list) {
    vekListLock((PVEK_LIST)list);
    return 0; // ends holding the lock
}

TEST_F(ListTest, ALockAbandonedByAThreadFailsOnceThenWorksAgain) {
    HANDLE thread = CreateThread(NULL, 0, lockAndQuit, list_, 0, NULL);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), (DWORD)WAIT_OBJECT_0);
    CloseHandle(thread);
    // This call is handed the abandoned mutex, and vekListAdd answers NULL without adding.
    EXPECT_EQ(add(1), nullptr); // the list may be half-changed: this operation fails
    // ... but the lock is not left held, so other threads are not shut out for good.
    std::thread other([this] { EXPECT_NE(add(2), nullptr); });
    other.join();
    // The failed add left nothing behind: only 2 is in the list.
    EXPECT_EQ(values(), std::vector<int>{2});
}

TEST_F(ListTest, ALockHeldElsewhereTimesOutAfterTenSeconds) {
    addAll({1});
    // With the manual clock, the time a lock wait measures moves only with VekTestClockAdvance.
    VekTestClockManual(TRUE);
    ASSERT_TRUE(vekListLock(list_));
    std::atomic<bool> done{false};
    std::atomic<DWORD> otherId{0};
    LPVOID result = list_;
    std::thread other([&] {
        otherId = GetCurrentThreadId();
        int value = 2;
        result = vekListAdd(list_, &value, sizeof value);
        done = true;
    });
    // The wait's deadline is set when it starts: move the clock only once the other thread waits.
    while (!otherId) std::this_thread::yield();
    ASSERT_TRUE(VekTestWaitThreadIdle(otherId, 60'000)) << "the other thread never waited";
    // 9999 ms is one short of the timeout, so the thread must still be waiting.
    VekTestClockAdvance(9'999);
    ASSERT_TRUE(VekTestWaitThreadIdle(otherId, 60'000)) << "the other thread stopped waiting";
    EXPECT_FALSE(done.load());
    // The last millisecond reaches 10000 ms: the add gives up and answers NULL, and nothing is
    // added.
    VekTestClockAdvance(1);
    other.join();
    vekListUnlock(list_);
    VekTestClockManual(FALSE);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(values(), std::vector<int>{1});
}

TEST_F(ListTest, ManyThreadsAddAndFreeWithoutLosingRecords) {
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        // Thread t adds t × 500 to t × 500 + 499, so values never repeat across threads.
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; i++) {
                int value = t * kPerThread + i;
                LPVOID record = vekListAdd(list_, &value, sizeof value);
                ASSERT_NE(record, nullptr);
                // Every other record goes again at once, through a search under the lock.
                if (i % 2) {
                    ASSERT_TRUE(vekListFree(list_, record));
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(list_->count, (DWORD)(kThreads * kPerThread / 2));
    std::vector<bool> seen(kThreads * kPerThread, false);
    for (int value : values()) {
        // Each remaining value must be even and appear once, so no record was lost, doubled or
        // freed twice.
        ASSERT_EQ(value % 2, 0);
        ASSERT_FALSE(seen[value]);
        seen[value] = true;
    }
}

} // namespace
