// Heap and global memory calls: sizes, zeroing and pointers that are not ours.
#include <winbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(Heap, SizeIsExactlyWhatWasAsked) {
    HANDLE heap = GetProcessHeap();
    // Zero bytes is included: the call still returns a block, and its size is 0.
    for (SIZE_T bytes : {SIZE_T{0}, SIZE_T{1}, SIZE_T{7}, SIZE_T{616}, SIZE_T{65537}}) {
        void* block = HeapAlloc(heap, 0, bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(HeapSize(heap, 0, block), bytes);
        EXPECT_TRUE(HeapFree(heap, 0, block));
    }
}

TEST(Heap, ZeroMemoryFlagZeroesNewBlocksAndGrownTails) {
    HANDLE heap = GetProcessHeap();
    auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], 0) << i;
    std::memset(block, 0xAB, 64);
    // Growing with HEAP_ZERO_MEMORY keeps the first 64 bytes and zeroes bytes 64 to 4095.
    block = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeapSize(heap, 0, block), 4096u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], 0xAB) << i;
    for (int i = 64; i < 4096; ++i)
        ASSERT_EQ(block[i], 0) << i;
    // Shrinks to 10 bytes without the flag.
    block = static_cast<unsigned char*>(HeapReAlloc(heap, 0, block, 10));
    EXPECT_EQ(HeapSize(heap, 0, block), 10u);
    EXPECT_TRUE(HeapFree(heap, 0, block));
}

TEST(Heap, ForeignAndFreedPointersAreRejectedWithoutBeingTouched) {
    HANDLE heap = GetProcessHeap();
    char onStack[32] = "not a heap block";
    void* fromMalloc = std::malloc(16);
    void* freed = HeapAlloc(heap, 0, 16);
    ASSERT_TRUE(HeapFree(heap, 0, freed));
    // live may receive the address that was just freed.
    void* live = HeapAlloc(heap, 0, 16);
    const void* inside = static_cast<char*>(live) + 4;

    for (const void* foreign :
         {static_cast<const void*>(onStack), static_cast<const void*>(fromMalloc),
          freed == live ? inside : freed, inside}) {
        EXPECT_FALSE(HeapValidate(heap, 0, foreign));
        // HeapSize signals a rejected pointer with (SIZE_T)-1.
        EXPECT_EQ(HeapSize(heap, 0, foreign), static_cast<SIZE_T>(-1));
        EXPECT_FALSE(HeapFree(heap, 0, const_cast<void*>(foreign)));
        EXPECT_EQ(HeapReAlloc(heap, 0, const_cast<void*>(foreign), 64), nullptr);
    }
    // The stack buffer is unchanged, so no call wrote through a foreign pointer.
    EXPECT_STREQ(onStack, "not a heap block");
    EXPECT_TRUE(HeapValidate(heap, 0, live));
    EXPECT_TRUE(HeapValidate(heap, 0, nullptr)) << "a null block validates the whole heap";
    EXPECT_TRUE(HeapFree(heap, 0, live));
    EXPECT_FALSE(HeapFree(heap, 0, live)) << "a double free is refused";
    std::free(fromMalloc);
}

TEST(Heap, OtherHeapHandlesAreRefused) {
    HANDLE bogus = reinterpret_cast<HANDLE>(0x1234);
    // 0x1234 is not the process heap's handle.
    EXPECT_EQ(HeapAlloc(bogus, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Heap, InPlaceReallocationNeverMovesTheBlock) {
    HANDLE heap = GetProcessHeap();
    void* block = HeapAlloc(heap, 0, 100);
    // Shrinking in place returns the same pointer.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, block, 50), block);
    EXPECT_EQ(HeapSize(heap, 0, block), 50u);
    void* grown = HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, block, 1 << 20);
    // A 1 MiB growth may be refused. In that case null is returned and the old block keeps its 50
    // bytes.
    if (!grown) {
        EXPECT_EQ(HeapSize(heap, 0, block), 50u) << "a refused resize keeps the block";
    }
    HeapFree(heap, 0, grown ? grown : block);
}

TEST(Heap, ConcurrentAllocationKeepsTheRegistryConsistent) {
    HANDLE heap = GetProcessHeap();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([heap, t] {
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from t to 96 + t, so thread 0 also allocates zero-byte blocks. Each
                // block is grown to 300 bytes and freed before the next.
                void* p = HeapAlloc(heap, 0, static_cast<SIZE_T>(i % 97 + t));
                ASSERT_EQ(HeapSize(heap, 0, p), static_cast<SIZE_T>(i % 97 + t));
                p = HeapReAlloc(heap, 0, p, 300);
                ASSERT_TRUE(HeapFree(heap, 0, p));
            }
        });
    for (auto& th : threads)
        th.join();
}

TEST(LocalAndGlobalMemory, AreHeapBlocks) {
    HLOCAL local = LocalAlloc(LPTR, 12);
    ASSERT_NE(local, nullptr);
    // LPTR gives zeroed memory, checked here at the last of the 12 bytes.
    EXPECT_EQ(static_cast<char*>(local)[11], 0);
    EXPECT_EQ(LocalFree(local), nullptr);
    char foreign[4];
    EXPECT_EQ(LocalFree(foreign), static_cast<HLOCAL>(foreign)) << "failure returns the block";

    HGLOBAL global = GlobalAlloc(GHND, 20);
    EXPECT_EQ(GlobalSize(global), 20u);
    // GlobalLock returns the handle itself, so here the handle is the block's address.
    EXPECT_EQ(GlobalLock(global), global);
    GlobalUnlock(global);
    EXPECT_EQ(GlobalFree(global), nullptr);
}

} // namespace
