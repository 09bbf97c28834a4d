// The memory manager: guarded headers, totals, growth-only ReAlloc, aligned blocks and the printed total.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/MemoryManager.h"

namespace {

// Exercises the memory manager through its public calls and checks the bookkeeping after each. The
// counters cover the whole process, and other code may hold blocks, so the tests take a Totals
// snapshot first and compare differences rather than absolute values. Blocks are filled with known
// bytes to show that contents survive growth and that stale bytes do not show through cleared
// memory. Each test frees what it allocates, since a leaked block would upset the printed total
// that one test pads to an exact figure.
struct Totals {
    // The initialisers run when a Totals is declared, so the declaration itself is the measurement
    // and must stand before the calls being measured.
    int32_t bytes = MemoryManager::BytesInUse();
    int32_t second = MemoryManager::SecondTotal();
    int32_t third = MemoryManager::ThirdTotal();
    int32_t blocks = MemoryManager::BlockCount();
};

TEST(MemoryManager, ZeroSizeAndNullAreHarmless)
{
    Totals before;
    // A request for nothing gives null and leaves the counters alone, so there is no block to
    // free.
    EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, true), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(0, 64, __FILE__, __LINE__, true), nullptr);
    MemoryManager::Free(nullptr);
    EXPECT_EQ(MemoryManager::GetSize(nullptr), 0u);
    EXPECT_FALSE(MemoryManager::IsManaged(nullptr));
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

TEST(MemoryManager, AllocThenFreeRestoresEveryTotal)
{
    Totals before;
    void* p = MemoryManager::Alloc(10, __FILE__, __LINE__, false);
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes + 10);
    EXPECT_EQ(MemoryManager::SecondTotal(), before.second + 10);
    EXPECT_EQ(MemoryManager::ThirdTotal(), before.third + 10);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks + 1);
    // The header fills the 16 bytes ahead of the returned pointer: the requested size, not rounded
    // up, then two guard words and a zero word.
    const uint32_t* header = reinterpret_cast<const uint32_t*>(static_cast<char*>(p) - 16);
    EXPECT_EQ(header[0], 10u);
    EXPECT_EQ(header[1], 0xDEADC0DEu);
    EXPECT_EQ(header[2], 0xBAADB00Bu);
    EXPECT_EQ(header[3], 0u);
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    EXPECT_EQ(MemoryManager::SecondTotal(), before.second);
    EXPECT_EQ(MemoryManager::ThirdTotal(), before.third);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

// Blocks made on some threads and freed on others: each thread's counts move apart, the totals balance.
TEST(MemoryManager, TotalsBalanceAcrossThreadsThatFreeEachOthersBlocks)
{
    Totals before;
    constexpr int BLOCKS = 2000;
    // The maker thread fills this and the freeing threads read it. Joining the maker first makes
    // its writes visible to them and keeps the two phases apart.
    std::vector<void*> made(BLOCKS);
    std::thread maker([&] {
        // Sizes run from 8 to 31 bytes and then repeat.
        for (int i = 0; i < BLOCKS; ++i) made[i] = MemoryManager::Alloc(uint32_t(8 + i % 24), __FILE__, __LINE__, false);
    });
    maker.join();
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks + BLOCKS);
    std::vector<std::thread> freers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        freers.emplace_back([&, t] {
            // Thread t takes t, t + 4, t + 8 and so on, so each block is freed exactly once, 500
            // per thread.
            for (int i = t; i < BLOCKS; i += 4) MemoryManager::Free(made[i]);
            // A thread of its own that makes and frees as many: no change.
            for (int i = 0; i < 100; ++i) MemoryManager::Free(MemoryManager::Alloc(32, __FILE__, __LINE__, true));
        });
    }
    // The totals are settled once all four threads have finished; reading them earlier would race
    // with the frees.
    for (std::thread& t : freers) t.join();
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

TEST(MemoryManager, ReAllocNeverShrinks)
{
    void* p = MemoryManager::Alloc(64, __FILE__, __LINE__, true);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 32, __FILE__, __LINE__), p);
    // A size of 0 does not free the block either: the same pointer comes back and still has to be
    // freed.
    EXPECT_EQ(MemoryManager::ReAlloc(p, 0, __FILE__, __LINE__), p);
    EXPECT_EQ(MemoryManager::GetSize(p), 64u);
    MemoryManager::Free(p);
}

TEST(MemoryManager, ReAllocGrowsWithZeroTail)
{
    unsigned char* p = static_cast<unsigned char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, false));
    std::memset(p, 0xAB, 16);
    // Taken after the first allocation, so the difference shows the growth alone: 40 - 16 = 24
    // bytes.
    Totals before;
    unsigned char* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 40, __FILE__, __LINE__));
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes + 24);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], 0xAB);
    // The original block was not asked to be cleared, yet growth zeroes the bytes it adds.
    for (int i = 16; i < 40; ++i) EXPECT_EQ(q[i], 0);
    MemoryManager::Free(q);

    // Growing from null acts as a fresh allocation with cleared contents.
    unsigned char* fresh = static_cast<unsigned char*>(MemoryManager::ReAlloc(nullptr, 8, __FILE__, __LINE__));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(fresh[i], 0);
    MemoryManager::Free(fresh);
}

// Storage growth, small and large (its new pages asked for before the clearing), from nothing or from a
// block, never shrinking: the bytes stay, the tail is zero and the totals follow.
TEST(MemoryManager, ReAllocStorageKeepsTheBytesAndClearsTheTail)
{
    struct Step {
        uint32_t from, to;
    };
    // The first two steps start from no block at all, and the last asks for less than it has, so
    // its size must stay at 9000.
    for (Step step : {Step{0, 100}, Step{0, 70000}, Step{100, 3000}, Step{3000, 9000}, Step{9000, 300000},
                      Step{9000, 5000}}) {
        void* block = step.from > 0 ? MemoryManager::Alloc(step.from, __FILE__, __LINE__, false) : nullptr;
        if (block != nullptr) std::memset(block, 0xAB, step.from);
        Totals before;
        // The call takes the address of the pointer and updates it as well as returning it,
        // because the block may move and the old address would then be stale.
        void* grown = MemoryManager::ReAllocStorage(&block, step.to, __FILE__, __LINE__);
        ASSERT_EQ(grown, block);
        uint32_t size = std::max(step.from, step.to);
        EXPECT_EQ(MemoryManager::GetSize(block), size) << step.from << " -> " << step.to;
        // The total rises by the growth alone: 291000 for 9000 to 300000, and 0 for the step that
        // asks for less.
        EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes + int32_t(size - step.from));
        const unsigned char* bytes = static_cast<const unsigned char*>(block);
        for (uint32_t i = 0; i < size; ++i) {
            // Asserting stops at the first wrong byte; a broken 300000-byte block would otherwise
            // report each one.
            ASSERT_EQ(bytes[i], i < step.from ? 0xAB : 0) << step.from << " -> " << step.to << " at " << i;
        }
        MemoryManager::Free(block);
    }
}

// A block that grows a byte at a time through every small size and past them, in place or moved, keeps
// its bytes, gets a zero tail and counts its size.
TEST(MemoryManager, ReAllocByteByByteKeepsTheTextAndClearsTheTail)
{
    Totals before;
    unsigned char* p = static_cast<unsigned char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, false));
    p[0] = 1;
    for (uint32_t size = 2; size <= 300; ++size) {
        p = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, size, __FILE__, __LINE__));
        // The new last byte is checked before it is written, since the write would hide a tail
        // that was not cleared.
        ASSERT_EQ(p[size - 1], 0) << size;
        // The stored value wraps at a byte: size 256 stores 0 and 257 stores 1. The final loop
        // applies the same cast.
        p[size - 1] = static_cast<unsigned char>(size);
        ASSERT_EQ(MemoryManager::GetSize(p), size);
        ASSERT_TRUE(MemoryManager::IsManaged(p));
        ASSERT_EQ(MemoryManager::BytesInUse(), before.bytes + int32_t(size));
    }
    for (uint32_t i = 1; i < 300; ++i) ASSERT_EQ(p[i - 1], static_cast<unsigned char>(i == 1 ? 1 : i)) << i;
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

// Small blocks freed and asked for again, of every size up to past the small ones: a block handed out again
// (kept for reuse, except under the address checker) is a whole fresh block: guards, size, cleared when asked,
// room for every byte of its 16-byte step; and the totals balance.
TEST(MemoryManager, SmallBlocksComeBackWhole)
{
    Totals before;
    for (uint32_t size = 1; size <= 270; ++size) {
        std::vector<unsigned char*> blocks;
        // Three blocks are live at once, so a reuse store has to hand back several, not just the
        // last one freed.
        for (int i = 0; i < 3; ++i) {
            auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
            // Leaves recognisable dirt behind, so a reused block that was not cleared on request
            // shows up in the zero check.
            std::memset(p, 0xEE, size);
            blocks.push_back(p);
        }
        for (unsigned char* p : blocks) MemoryManager::Free(p);
        // The largest size of the same 16-byte step.
        uint32_t larger = size + 15 - (size - 1) % 16;
        for (int i = 0; i < 3; ++i) {
            // The middle block is taken without clearing, so both kinds of request meet the reused
            // memory.
            bool clear = i != 1;
            auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(larger, __FILE__, __LINE__, clear));
            ASSERT_TRUE(MemoryManager::IsManaged(p)) << size;
            ASSERT_EQ(MemoryManager::GetSize(p), larger);
            // The system's block begins at the header, 16 bytes before p, so it must have room for
            // the header as well as the larger size.
            ASSERT_GE(malloc_usable_size(p - 16), 16 + size_t(larger)) << size;
            for (uint32_t b = 0; b < larger && clear; ++b) ASSERT_EQ(p[b], 0) << size << " " << b;
            std::memset(p, 0x11, larger);
            blocks[size_t(i)] = p;
        }
        EXPECT_EQ(MemoryManager::BlockCount(), before.blocks + 3);
        for (unsigned char* p : blocks) MemoryManager::Free(p);
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

TEST(MemoryManager, IsManagedRecognisesOnlyItsOwnBlocks)
{
    char* p = static_cast<char*>(MemoryManager::Alloc(64, __FILE__, __LINE__, true));
    void* foreign = std::malloc(64);
    EXPECT_TRUE(MemoryManager::IsManaged(p));
    // Eight bytes in, the words where the guards should stand are the header's zero word and
    // cleared contents, so they cannot match. This relies on the block having been allocated
    // cleared.
    EXPECT_FALSE(MemoryManager::IsManaged(p + 8));
    EXPECT_FALSE(MemoryManager::IsManaged(foreign));
    MemoryManager::Free(p);
    MemoryManager::Free(foreign);  // handed to the system's free
}

TEST(MemoryManager, AlignedBlocks)
{
    Totals before;
    for (uint32_t alignment : {1u, 16u, 64u, 4096u}) {
        unsigned char* p = static_cast<unsigned char*>(MemoryManager::AllocAligned(100, alignment, __FILE__, __LINE__, true));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        EXPECT_TRUE(MemoryManager::IsManaged(p));
        for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
        // Aligned blocks go back through the same Free as ordinary ones, and the total must return
        // after each alignment.
        MemoryManager::Free(p);
        EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    }
}

TEST(MemoryManager, PrintTotalFormat)
{
    int32_t used = MemoryManager::BytesInUse();
    // Pads the total to exactly 4096: with 100 bytes in use the pad is 3996. If more is already in
    // use no pad can help, and the test is skipped.
    void* pad = used < 4096 ? MemoryManager::Alloc(4096 - used, __FILE__, __LINE__, false) : nullptr;
    if (MemoryManager::BytesInUse() != 4096) GTEST_SKIP() << "other blocks are live";
    testing::internal::CaptureStdout();
    MemoryManager::PrintTotal(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Total memory used = 4096(0x00001000) bytes\n");
    // pad is null when the total was 4096 to begin with, which Free accepts.
    MemoryManager::Free(pad);
}

TEST(MemoryManager, TickAndInit)
{
    int32_t frames = MemoryManager::FrameCounter();
    MemoryManager::Tick();
    EXPECT_EQ(MemoryManager::FrameCounter(), frames + 1);
    // The second call shows that initialising again is allowed.
    MemoryManager::Init();
    MemoryManager::Init();
    EXPECT_TRUE(MemoryManager::Initialised());
}

TEST(MemoryManagerDeathTest, ReAllocOfForeignPointerStops)
{
    void* foreign = std::malloc(32);
    // The statement runs in a child process, so this process survives with foreign untouched and
    // still has to free it.
    EXPECT_DEATH(MemoryManager::ReAlloc(foreign, 64, __FILE__, __LINE__), "");
    std::free(foreign);
}

}  // namespace
