// Heap blocks: zero-filled, exact sizes (list files store them), foreign pointers refused.
#include <gtest/gtest.h>
#include <vektest_support.h>

#include "vekapi.h"

#include <string.h>

namespace {

// Checks byte by byte and stops at the first nonzero byte. A size of 0 checks nothing and returns
// true, which the 0-byte case relies on.
bool allZero(const void* block, DWORD size) {
    const BYTE* bytes = (const BYTE*)block;
    for (DWORD i = 0; i < size; i++) {
        if (bytes[i])
            return false;
    }
    return true;
}

// Runs the same allocation check once for each size listed in the instantiation below.
class MemorySizes : public ::testing::TestWithParam<DWORD> {};

// vekSize must report the requested size, not a rounded-up capacity. Even a 0-byte request must
// give a non-null block that vekFree accepts.
TEST_P(MemorySizes, AllocIsZeroFilledAndSizeIsExact) {
    DWORD size = GetParam();
    LPVOID block = vekAlloc(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(vekSize(block), size);
    EXPECT_TRUE(allZero(block, size));
    EXPECT_TRUE(vekFree(block));
}

// The sizes run from an empty block up to 1u << 20, which is 1,048,576 bytes.
INSTANTIATE_TEST_SUITE_P(Core, MemorySizes, ::testing::Values(0u, 1u, 3u, 604u, 4096u, 1u << 20),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             // Each case is named after its size, such as 1048576_bytes, so a
                             // failure shows which size broke.
                             return std::to_string(info.param) + "_bytes";
                         });

TEST(Memory, GrowingZeroFillsTheNewPartAndKeepsTheOld) {
    BYTE* block = (BYTE*)vekAlloc(16);
    ASSERT_NE(block, nullptr);
    memset(block, 0xAB, 16);
    // block is taken from the return value because growing may move it. The first 16 bytes must
    // keep 0xAB, and the other 4080 must read as zero.
    block = (BYTE*)vekReAlloc(block, 4096);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(vekSize(block), 4096u);
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(block[i], 0xAB) << i;
    EXPECT_TRUE(allZero(block + 16, 4096 - 16));
    // Shrinking to 8 keeps the leading bytes, so byte 7 still holds 0xAB and vekSize drops to
    // exactly 8.
    block = (BYTE*)vekReAlloc(block, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(vekSize(block), 8u);
    EXPECT_EQ(block[7], 0xAB);
    vekFree(block);
}

TEST(Memory, ReAllocOfNullAllocates) {
    // With a null pointer, vekReAlloc acts as vekAlloc, zero fill included.
    LPVOID block = vekReAlloc(NULL, 24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(vekSize(block), 24u);
    EXPECT_TRUE(allZero(block, 24));
    vekFree(block);
}

// vekFree returns FALSE for any pointer it did not hand out, and it must not write through that
// pointer.
TEST(Memory, FreeRefusesNullForeignAndInnerPointers) {
    BYTE onStack[32];
    memset(onStack, 0x5A, sizeof onStack);
    EXPECT_FALSE(vekFree(NULL));
    EXPECT_FALSE(vekFree(onStack));
    for (BYTE b : onStack)
        ASSERT_EQ(b, 0x5A); // untouched

    BYTE* block = (BYTE*)vekAlloc(64);
    // A pointer 8 bytes inside a live block is refused, and the block stays in use, so vekSize
    // still reads 64.
    EXPECT_FALSE(vekFree(block + 8));
    EXPECT_EQ(vekSize(block), 64u); // still alive
    EXPECT_TRUE(vekFree(block));
}

TEST(Memory, StrDupCopiesIntoAnExactBlock) {
    // A null source gives null, not an empty copy.
    EXPECT_EQ(vekStrDup(NULL), nullptr);
    for (const char* text : {"", "a", "VEK2 [Contacts]"}) {
        LPSTR copy = vekStrDup(text);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, text);
        EXPECT_NE(copy, text);
        // The block holds exactly the text and its terminator, so the empty string gets a 1-byte
        // block.
        EXPECT_EQ(vekSize(copy), strlen(text) + 1);
        vekFree(copy);
    }
}

} // namespace
