// MemoryManager: every block the runner allocates for its own data, with a 16-byte guarded header and
// running totals.
#pragma once

#include <cstddef>
#include <cstdint>

// The 16 bytes in front of every plain block; the pointer handed out is the header's address plus 16.
struct SMemoryHeader {
    uint32_t size;    // bytes asked for (top bit masked off when read back)
    uint32_t guard1;  // always MEMORY_GUARD1
    uint32_t guard2;  // always MEMORY_GUARD2
    uint32_t zero;    // always 0
};
static_assert(sizeof(SMemoryHeader) == 16, "the block header is 16 bytes");

constexpr uint32_t MEMORY_GUARD1 = 0xDEADC0DEu;
constexpr uint32_t MEMORY_GUARD2 = 0xBAADB00Bu;
// The largest block whose size the header keeps whole: the size word's top bit is masked off when read, so
// a block that grows from a larger one would be taken for a smaller one and lose what lies past that.
constexpr uint32_t MEMORY_MOST_BLOCK = 0x7FFFFFFFu;

namespace MemoryManager {

void Init();
// Sets the C library heap to keep freed memory; called first thing by every program that runs the runner.
void KeepFreedHeap();
void* Alloc(uint32_t size, const char* file, int line, bool clear);
// The stop when memory cannot be had: a line naming the request, then the end of the process.
[[noreturn]] void OutOfMemory(uint32_t size, const char* file, int line);
void* AllocAligned(uint32_t size, uint32_t alignment, const char* file, int line, bool clear);
void Free(void* block);
bool IsManaged(const void* block);
void* ReAlloc(void* block, uint32_t size, const char* file, int line, bool flag = false);
void* ReAllocPtr(void** address, uint32_t size, const char* file, int line);
uint32_t GetSize(const void* block);
// Asks the system at once for the pages of [address, address + bytes) and of the 64 KB after it that lie
// past every page the thread has asked for so far, for storage of the main heap that is about to be
// written all through (container storage).
void Prefault(void* address, size_t bytes);
// ReAllocPtr for the storage of containers and arrays, which their next writes fill: the new tail of a
// large block is asked for (Prefault) before the clearing writes it.
void* ReAllocStorage(void** address, uint32_t size, const char* file, int line);
void Tick();
void PrintTotal(int ignored);
void DumpMemory(int ignored, const char* title);
void Lock();
void Unlock();

// Running totals, read by start-up prints, the debug overlay and the tests.
int32_t BytesInUse();
int32_t SecondTotal();
int32_t ThirdTotal();
int32_t BlockCount();
int32_t FrameCounter();
bool Initialised();

// Typed growth of a pointer through ReAllocPtr.
template <typename T>
T* ReAllocTyped(T** address, uint32_t size, const char* file, int line)
{
    return static_cast<T*>(ReAllocPtr(reinterpret_cast<void**>(address), size, file, line));
}

}  // namespace MemoryManager
