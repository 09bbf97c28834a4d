// MemoryManager: plain and aligned guarded blocks over the system allocator, with atomic running totals
// (the audio loader and worker threads allocate too).
#include "Platform/MemoryManager.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MEMORY_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEMORY_ADDRESS_CHECKED 1
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

// ---------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------

namespace {

// The bytes in use and the block count. The three byte totals the runner reports always move together, so
// one count serves them all. Each thread keeps its own pair of counts, which only it writes (a plain load
// and store, no locked addition and so no fence on every block); the totals are the sums over all pairs.
// A block freed by another thread than the one that made it moves the two threads' counts apart, never
// the sum. Threads beyond the slots share one pair with atomic additions.
struct alignas(64) SThreadTotals {
    std::atomic<int32_t> bytes{0};
    std::atomic<int32_t> blocks{0};
};
constexpr int TOTALS_SLOTS = 64;
SThreadTotals g_threadTotals[TOTALS_SLOTS];
SThreadTotals g_sharedTotals;
std::atomic<int> g_slotsTaken{0};
thread_local SThreadTotals* t_totals = nullptr;
std::atomic<int32_t> g_frameCounter{0};
std::atomic<bool> g_initialised{false};

constexpr uint32_t ALIGNED_MARKER = 0x80000000u;
constexpr uint32_t MAX_ALIGN_DISTANCE = 0x2000u;
constexpr uint32_t SIZE_MASK = MEMORY_MOST_BLOCK;  // the size bits of the header's size word

// Reads a word that may lie in front of a block we did not allocate (a foreign pointer or a pointer into
// the middle of a block). The memory is mapped either way; the address checker must not object to it.
__attribute__((no_sanitize("address"))) uint32_t PeekWord(const void* p)
{
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

bool HasGuards(const void* block)
{
    const unsigned char* h = static_cast<const unsigned char*>(block) - sizeof(SMemoryHeader);
    return PeekWord(h + 4) == MEMORY_GUARD1 && PeekWord(h + 8) == MEMORY_GUARD2;
}

// The plain block behind an aligned pointer, or null when the pointer is not an aligned managed block.
void* AlignedBase(const void* block)
{
    uint32_t word = PeekWord(static_cast<const unsigned char*>(block) - 4);
    if ((word & ALIGNED_MARKER) == 0) return nullptr;
    uint32_t distance = word & ~ALIGNED_MARKER;
    if (distance >= MAX_ALIGN_DISTANCE) return nullptr;
    unsigned char* base = const_cast<unsigned char*>(static_cast<const unsigned char*>(block)) - distance;
    return HasGuards(base) ? base : nullptr;
}

void AddTotals(int32_t bytes, int32_t blocks)
{
    SThreadTotals* own = t_totals;
    if (own == nullptr) {
        int slot = g_slotsTaken.fetch_add(1);
        own = slot < TOTALS_SLOTS ? &g_threadTotals[slot] : &g_sharedTotals;
        t_totals = own;
    }
    if (own == &g_sharedTotals) {
        own->bytes.fetch_add(bytes, std::memory_order_relaxed);
        if (blocks != 0) own->blocks.fetch_add(blocks, std::memory_order_relaxed);
        return;
    }
    // A thread's own count may run past the 32-bit range (blocks it makes and others free): it wraps, as
    // the sum does.
    auto add = [](std::atomic<int32_t>& count, int32_t delta) {
        uint32_t now = uint32_t(count.load(std::memory_order_relaxed)) + uint32_t(delta);
        count.store(int32_t(now), std::memory_order_relaxed);
    };
    add(own->bytes, bytes);
    if (blocks != 0) add(own->blocks, blocks);
}

// The sum of one count over every thread's pair, with 32-bit wrap-around as one count would have.
int32_t SumTotals(std::atomic<int32_t> SThreadTotals::*count)
{
    uint32_t sum = uint32_t((g_sharedTotals.*count).load(std::memory_order_relaxed));
    int taken = g_slotsTaken.load();
    for (int i = 0; i < taken && i < TOTALS_SLOTS; ++i) sum += uint32_t((g_threadTotals[i].*count).load(std::memory_order_relaxed));
    return int32_t(sum);
}

// Small blocks: the texts and values that scripts make and drop at a high rate. Each small request is
// given room for the whole of its 16-byte class, and a freed small block waits on its thread's list for
// the class for the next request of that class instead of going back to the system allocator, whose two
// calls cost several times the rest of a block's life.
constexpr uint32_t SMALL_CLASSES = 17;  // classes 1 .. 16: up to 256 bytes
constexpr uint32_t SMALL_LIMIT = (SMALL_CLASSES - 1) * 16;
constexpr uint32_t SMALL_KEPT = 32;  // blocks kept for each class
// Under the address checker freed blocks go back at once, so that its quarantine still catches a use of
// a block after it was freed (a kept block handed out again would hide it).
#ifdef MEMORY_ADDRESS_CHECKED
constexpr bool KEEP_SMALL = false;
#else
constexpr bool KEEP_SMALL = true;
#endif

inline uint32_t SmallClass(uint32_t size) { return (size + 15) / 16; }

// The room a block of size bytes gets behind its header: the whole class for a small one.
inline size_t Room(uint32_t size) { return size <= SMALL_LIMIT ? size_t(SmallClass(size)) * 16 : size_t(size); }

struct SSmallBlocks {
    SMemoryHeader* first[SMALL_CLASSES] = {};
    uint32_t count[SMALL_CLASSES] = {};
    SSmallBlocks() = default;
    SSmallBlocks(const SSmallBlocks&) = delete;
    SSmallBlocks& operator=(const SSmallBlocks&) = delete;
    ~SSmallBlocks();
};
thread_local SSmallBlocks t_smallBlocks;
// Set when the thread's lists are gone (blocks freed after them go straight back to the system).
thread_local bool t_smallBlocksClosed = false;

// A kept block holds the next kept block of its class in the header's last eight bytes; its guards are
// cleared, so it is not a managed block.
inline SMemoryHeader* NextKept(const SMemoryHeader* header)
{
    SMemoryHeader* next;
    std::memcpy(&next, reinterpret_cast<const unsigned char*>(header) + 8, sizeof next);
    return next;
}

inline void SetNextKept(SMemoryHeader* header, SMemoryHeader* next)
{
    std::memcpy(reinterpret_cast<unsigned char*>(header) + 8, &next, sizeof next);
}

SSmallBlocks::~SSmallBlocks()
{
    t_smallBlocksClosed = true;
    for (uint32_t c = 0; c < SMALL_CLASSES; ++c) {
        while (first[c] != nullptr) {
            SMemoryHeader* next = NextKept(first[c]);
            std::free(first[c]);
            first[c] = next;
        }
        count[c] = 0;
    }
}

// A kept block of the class, or null.
inline SMemoryHeader* TakeSmall(uint32_t size)
{
    if (!KEEP_SMALL || size > SMALL_LIMIT || t_smallBlocksClosed) return nullptr;
    SSmallBlocks& kept = t_smallBlocks;
    uint32_t c = SmallClass(size);
    SMemoryHeader* header = kept.first[c];
    if (header == nullptr) return nullptr;
    kept.first[c] = NextKept(header);
    --kept.count[c];
    return header;
}

// Keeps a freed small block for its class; false when the block goes back to the system.
inline bool KeepSmall(SMemoryHeader* header, uint32_t size)
{
    if (!KEEP_SMALL || size > SMALL_LIMIT || t_smallBlocksClosed) return false;
    SSmallBlocks& kept = t_smallBlocks;
    uint32_t c = SmallClass(size);
    if (kept.count[c] >= SMALL_KEPT) return false;
    SetNextKept(header, kept.first[c]);
    kept.first[c] = header;
    ++kept.count[c];
    return true;
}

void FreePlain(void* block)
{
    SMemoryHeader* header = reinterpret_cast<SMemoryHeader*>(static_cast<unsigned char*>(block) - sizeof(SMemoryHeader));
    MemoryManager::Lock();
    uint32_t size = header->size & SIZE_MASK;
    AddTotals(-static_cast<int32_t>(size), -1);
    header->guard1 = 0;
    header->guard2 = 0;
    MemoryManager::Unlock();
    if (KeepSmall(header, size)) return;
    std::free(header);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------------------

// The software renderer allocates its binning storage for every frame and frees it when the frame is drawn.
// With the C library's default trim threshold (128 KB) the freed top of the heap went back to the system
// each frame and was faulted in again the next, which cost a busy 2-D frame about a third of its time. The
// heap now keeps up to 64 MB of freed memory; blocks of 32 MB and more (what the dynamic threshold would
// reach at most) are still mapped on their own and returned when freed.
void MemoryManager::KeepFreedHeap()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

void MemoryManager::Init()
{
    g_initialised.store(true);
}

void MemoryManager::OutOfMemory(uint32_t size, const char* file, int line)
{
    std::fprintf(stderr, "Out of memory: %u bytes requested at %s:%d\n", size, file ? file : "?", line);
    std::abort();
}

void* MemoryManager::Alloc(uint32_t size, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    Lock();
    SMemoryHeader* header = TakeSmall(size);
    // A block from the system that must be cleared comes cleared: a large one is then fresh pages, which
    // cost nothing until they are written.
    bool cleared = false;
    if (header == nullptr) {
        const size_t bytes = Room(size) + sizeof(SMemoryHeader);
        header = static_cast<SMemoryHeader*>(clear ? std::calloc(1, bytes) : std::malloc(bytes));
        cleared = clear;
    }
    if (header == nullptr) {
        MemoryManager::OutOfMemory(size, file, line);
    }
    // The address checker sees the block as the bytes asked for, whatever room lies behind them.
    ASAN_UNPOISON_MEMORY_REGION(header + 1, size);
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<unsigned char*>(header + 1) + size, Room(size) - size);
    header->size = size;
    header->guard1 = MEMORY_GUARD1;
    header->guard2 = MEMORY_GUARD2;
    header->zero = 0;
    AddTotals(static_cast<int32_t>(size), 1);
    Unlock();
    void* block = header + 1;
    if (clear && !cleared) std::memset(block, 0, size);
    return block;
}

void* MemoryManager::AllocAligned(uint32_t size, uint32_t alignment, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    if (alignment == 0) alignment = 1;
    unsigned char* plain = static_cast<unsigned char*>(Alloc(size + alignment - 1, file, line, false));
    uintptr_t p = reinterpret_cast<uintptr_t>(plain);
    unsigned char* aligned = reinterpret_cast<unsigned char*>((p + alignment - 1) & ~uintptr_t(alignment - 1));
    if (aligned != plain) {
        uint32_t word = static_cast<uint32_t>(aligned - plain) + ALIGNED_MARKER;
        std::memcpy(aligned - 4, &word, sizeof word);
    }
    if (clear) std::memset(aligned, 0, size);
    return aligned;
}

void MemoryManager::Free(void* block)
{
    if (block == nullptr) return;
    if (HasGuards(block)) {
        FreePlain(block);
        return;
    }
    if (void* base = AlignedBase(block)) {
        FreePlain(base);
        return;
    }
    std::free(block);
}

bool MemoryManager::IsManaged(const void* block)
{
    if (block == nullptr) return false;
    return HasGuards(block) || AlignedBase(block) != nullptr;
}

namespace {

// ReAlloc, and for storage that its next writes fill (written), the new tail's pages asked for in one call
// before the clearing writes them.
void* Grow(void* block, uint32_t size, const char* file, int line, bool written)
{
    if (block == nullptr) {
        if (!written) return MemoryManager::Alloc(size, file, line, true);
        void* made = MemoryManager::Alloc(size, file, line, false);
        MemoryManager::Prefault(made, size);
        return std::memset(made, 0, size);
    }
    // A block the manager does not own is a caller's error: stop before touching it (nothing is reported).
    if (!HasGuards(block)) std::abort();
    uint32_t old = MemoryManager::GetSize(block);
    if (old >= size) return block;
    using MemoryManager::Lock;
    using MemoryManager::Unlock;
    // The system allocator grows the block where it lies when the memory after it is free, and moves it
    // otherwise; only the new tail is cleared.
    SMemoryHeader* header = reinterpret_cast<SMemoryHeader*>(static_cast<unsigned char*>(block) - sizeof(SMemoryHeader));
    unsigned char* data;
    // A block has at least the room of its size; the system allocator may have given it more.
    if (Room(size) <= Room(old) || Room(size) + sizeof(SMemoryHeader) <= malloc_usable_size(header)) {
        // The block already has the room (a text that grows a character at a time mostly does).
        Lock();
        header->size = size | (header->size & ~SIZE_MASK);
        AddTotals(static_cast<int32_t>(size - old), 0);
        Unlock();
        data = static_cast<unsigned char*>(block);
        ASAN_UNPOISON_MEMORY_REGION(data, size);
        if (written) MemoryManager::Prefault(data + old, size - old);
        if (size - old == 1) {
            data[old] = 0;  // a character appended
        } else {
            std::memset(data + old, 0, size - old);
        }
        return data;
    }
    Lock();
    auto* grown = static_cast<SMemoryHeader*>(std::realloc(header, Room(size) + sizeof(SMemoryHeader)));
    if (grown == nullptr) {
        MemoryManager::OutOfMemory(size, file, line);
    }
    grown->size = size | (grown->size & ~SIZE_MASK);
    AddTotals(static_cast<int32_t>(size - old), 0);
    Unlock();
    data = reinterpret_cast<unsigned char*>(grown + 1);
    ASAN_POISON_MEMORY_REGION(data + size, Room(size) - size);
    if (written) MemoryManager::Prefault(data + old, size - old);
    std::memset(data + old, 0, size - old);
    return data;
}

}  // namespace

void* MemoryManager::ReAlloc(void* block, uint32_t size, const char* file, int line, bool)
{
    return Grow(block, size, file, line, false);
}

void* MemoryManager::ReAllocPtr(void** address, uint32_t size, const char* file, int line)
{
    *address = ReAlloc(*address, size, file, line);
    return *address;
}

void* MemoryManager::ReAllocStorage(void** address, uint32_t size, const char* file, int line)
{
    // Storage below a page grows as any block does.
    *address = Grow(*address, size, file, line, size >= 4096);
    return *address;
}

uint32_t MemoryManager::GetSize(const void* block)
{
    if (block == nullptr) return 0;
    const SMemoryHeader* header =
        reinterpret_cast<const SMemoryHeader*>(static_cast<const unsigned char*>(block) - sizeof(SMemoryHeader));
    return header->size & SIZE_MASK;
}

// A page of fresh heap costs a fault of its own on its first write, which on a virtual machine costs about
// ten times what one call that maps a run of pages costs per page. The main heap grows upwards and keeps
// what is freed, so pages past the highest one the thread has asked for have most likely never been
// touched, and pages below it mostly have: only the part past that mark is asked for, so that storage made
// again in memory already mapped costs no call. The call also takes the 64 KB after the block, up to the
// heap's end: the allocator writes the header of what is left right behind the block, and the small blocks
// made next lie there, so that one call serves many. Blocks outside the main heap (mapped on their own, or
// in another thread's heap) fault as they are written.
namespace {
thread_local uintptr_t t_prefaultMark = 0;
}

void MemoryManager::Prefault(void* address, size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t PAGE = 4096;
    constexpr uintptr_t AHEAD = 64 * 1024;
    uintptr_t start = reinterpret_cast<uintptr_t>(address);
    uintptr_t end = start + bytes;
    if (bytes == 0 || end <= t_prefaultMark) return;
    uintptr_t heapEnd = reinterpret_cast<uintptr_t>(sbrk(0));
    if (start >= heapEnd || end > heapEnd) return;
    uintptr_t from = std::max(start, t_prefaultMark) & ~(PAGE - 1);
    uintptr_t ahead = std::min(end + AHEAD, heapEnd) & ~(PAGE - 1);
    uintptr_t to = std::max((end + PAGE - 1) & ~(PAGE - 1), ahead);
    t_prefaultMark = to;
    // A kernel without the call refuses it, and the pages fault as before.
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)address;
    (void)bytes;
#endif
}

void MemoryManager::Tick()
{
    g_frameCounter.fetch_add(1, std::memory_order_relaxed);
}

void MemoryManager::PrintTotal(int)
{
    int32_t used = SumTotals(&SThreadTotals::bytes);
    g_Console.Output("Total memory used = %d(0x%08lx) bytes\n", used, static_cast<unsigned long>(static_cast<uint32_t>(used)));
}

void MemoryManager::DumpMemory(int, const char*) {}

void MemoryManager::Lock() {}
void MemoryManager::Unlock() {}

int32_t MemoryManager::BytesInUse() { return SumTotals(&SThreadTotals::bytes); }
int32_t MemoryManager::SecondTotal() { return SumTotals(&SThreadTotals::bytes); }
int32_t MemoryManager::ThirdTotal() { return SumTotals(&SThreadTotals::bytes); }
int32_t MemoryManager::BlockCount() { return SumTotals(&SThreadTotals::blocks); }
int32_t MemoryManager::FrameCounter() { return g_frameCounter.load(); }
bool MemoryManager::Initialised() { return g_initialised.load(); }
