// Object_Arena: the blocks that hold the records the OBJT loader makes (the objects, their events, event
// tables, names and the events' code objects) instead of an allocation each. Fresh memory is dear (every
// new page costs a fault), so a large block is asked for in huge pages and filled in at once. Records in a block are destroyed in
// place and their memory stays with the block until Object_FreeAll releases every block.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace ObjectArena {

// Opens a block of at least bytes for the records of one load.
void Begin(size_t bytes);
// Closes the open block: Take hands out nothing more.
void End();
// bytes (rounded up to 8) from the open block; more blocks are opened as it fills. Null when no block
// is open, for a large record, and on any thread but the one that opened it.
void* Take(size_t bytes);
// True when p lies in one of the blocks.
bool Owns(const void* p);
// Frees every block; nothing in them may be in use any more.
void Release();

// A T made in the arena while it is open, else with plain new; Delete destroys either kind.
template <typename T, typename... Args>
T* New(Args&&... args)
{
    void* slot = Take(sizeof(T));
    return slot != nullptr ? new (slot) T(std::forward<Args>(args)...) : new T(std::forward<Args>(args)...);
}

template <typename T>
void Delete(T* p)
{
    if (p != nullptr && Owns(p)) {
        p->~T();
    } else {
        delete p;
    }
}

// A block of bytes for one large array (the collision pairs), laid out and filled in like the arena's
// large blocks; null for 0 bytes. Freed with FreeLarge only.
void* AllocLarge(size_t bytes);
void FreeLarge(void* block);

}  // namespace ObjectArena
