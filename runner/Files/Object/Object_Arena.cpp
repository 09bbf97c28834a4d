// Object_Arena: the blocks that hold the records the OBJT loader makes.
#include "Files/Object/Object_Arena.h"

#include <sys/mman.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "Platform/MemoryManager.h"

namespace {

// Blocks of this size or more are laid out on huge-page boundaries and filled in at once; smaller ones
// are plain memory that is faulted in as it is used.
constexpr size_t HUGE_PAGE = size_t(2) << 20;
constexpr size_t LARGE_BLOCK = size_t(1) << 20;
// No block is larger (a damaged file may claim any number of objects).
constexpr size_t MAX_BLOCK = size_t(64) << 20;
// The least size of a further block.
constexpr size_t MIN_NEXT_BLOCK = size_t(64) << 10;
// Larger records are left to the memory manager.
constexpr size_t MAX_TAKE = size_t(1) << 16;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

struct SBlock {
    void* allocation;  // the memory-manager block
    uintptr_t start;   // the usable range [start, end)
    uintptr_t end;
};

std::vector<SBlock> s_Blocks;
size_t s_NextBlock = 0;  // the size of the next block opened when the open one is full
bool s_Open = false;
// Only the loading thread takes from the arena: code objects made by other threads meanwhile stay out.
std::thread::id s_Loader;
uintptr_t s_Next = 0;  // the next free byte of the open block (the last one in s_Blocks)

// Asks for the range (on huge-page boundaries) in huge pages and has it filled in at once. Both are
// requests: without huge pages it is filled in with small ones, and when neither is possible it is
// faulted in as it is used.
void FillIn(uintptr_t start, size_t bytes)
{
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void*>(start), bytes, MADV_POPULATE_WRITE);
}

void OpenBlock(size_t bytes)
{
    if (bytes > MAX_BLOCK) bytes = MAX_BLOCK;
    SBlock block{};
    if (bytes >= LARGE_BLOCK) {
        bytes = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        block.allocation = MemoryManager::Alloc(uint32_t(bytes + HUGE_PAGE), __FILE__, __LINE__, false);
        block.start = (reinterpret_cast<uintptr_t>(block.allocation) + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
        block.end = block.start + bytes;
        FillIn(block.start, bytes);
    } else {
        bytes = (bytes + 7) & ~size_t(7);
        block.allocation = MemoryManager::Alloc(uint32_t(bytes + 8), __FILE__, __LINE__, false);
        block.start = (reinterpret_cast<uintptr_t>(block.allocation) + 7) & ~uintptr_t(7);
        block.end = block.start + bytes;
    }
    s_Blocks.push_back(block);
    s_Next = block.start;
}

}  // namespace

void ObjectArena::Begin(size_t bytes)
{
    OpenBlock(bytes > 0 ? bytes : 8);
    s_NextBlock = bytes / 8 > MIN_NEXT_BLOCK ? bytes / 8 : MIN_NEXT_BLOCK;
    s_Loader = std::this_thread::get_id();
    s_Open = true;
}

void ObjectArena::End()
{
    s_Open = false;
}

void* ObjectArena::Take(size_t bytes)
{
    if (!s_Open || bytes > MAX_TAKE || std::this_thread::get_id() != s_Loader) return nullptr;
    bytes = (bytes + 7) & ~size_t(7);
    if (bytes > s_Blocks.back().end - s_Next) {
        // What the estimate left out: blocks of an eighth of the first, then twice as much each time.
        OpenBlock(s_NextBlock);
        if (s_NextBlock < MAX_BLOCK) s_NextBlock *= 2;
    }
    void* p = reinterpret_cast<void*>(s_Next);
    s_Next += bytes;
    return p;
}

bool ObjectArena::Owns(const void* p)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    for (const SBlock& block : s_Blocks) {
        if (at >= block.start && at < block.end) return true;
    }
    return false;
}

void ObjectArena::Release()
{
    for (const SBlock& block : s_Blocks) MemoryManager::Free(block.allocation);
    s_Blocks.clear();
    s_Blocks.shrink_to_fit();
    s_NextBlock = 0;
    s_Open = false;
    s_Next = 0;
}

void* ObjectArena::AllocLarge(size_t bytes)
{
    if (bytes == 0) return nullptr;
    // The memory-manager block's address is kept in the word in front of the array.
    bool large = bytes >= LARGE_BLOCK;
    size_t span = large ? (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1) : bytes;
    size_t extra = large ? HUGE_PAGE + 16 : 16;
    void* allocation = MemoryManager::Alloc(uint32_t(span + extra), __FILE__, __LINE__, false);
    uintptr_t start = reinterpret_cast<uintptr_t>(allocation) + 16;
    if (large) {
        start = (start + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
        FillIn(start, span);
    }
    reinterpret_cast<void**>(start)[-1] = allocation;
    return reinterpret_cast<void*>(start);
}

void ObjectArena::FreeLarge(void* block)
{
    if (block != nullptr) MemoryManager::Free(static_cast<void**>(block)[-1]);
}
