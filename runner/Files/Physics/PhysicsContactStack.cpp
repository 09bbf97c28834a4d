// PhysicsContactStack: the frame's contact records (see the header). A pile makes thousands of records a
// step and every contact of every sub-step looks its pair up, so the records are indexed by fixture pair
// (open addressing) and their array doubles when it fills.
#include "Files/Physics/PhysicsContactStack.h"

#include <cstring>

#include "Files/Base/Common.h"
#include "Platform/MemoryManager.h"

// Gathers contacts into a stack of records and finds the record of a fixture pair through a hash
// index. AddContact asks Find for the pair: a live record takes one more manifold, otherwise
// Reserve makes room, a new record is filled and Index files it. The slots hold record positions,
// not pointers, so they stay good when the array moves. Popping a record leaves its slot behind,
// and for that reason Holds compares a slot with the record itself before the slot is believed.
void SPhysicsContactRecord::CopyTo(SPhysicsContactRecord* out) const
{
    out->manifoldCount = manifoldCount;
    out->fixtureA = fixtureA;
    out->fixtureB = fixtureB;
    for (int32_t m = 0; m < manifoldCount; ++m) {
        out->manifolds[m] = manifolds[m];
        out->worldManifolds[m] = worldManifolds[m];
    }
}

void SPhysicsContactRecord::AddManifold(const b2Manifold* manifold, const b2WorldManifold* worldManifold)
{
    if (manifoldCount >= PHYSICS_CONTACT_MANIFOLDS) {
        g_Console.Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    manifolds[manifoldCount] = *manifold;
    worldManifolds[manifoldCount] = *worldManifold;
    manifoldCount++;
}

int32_t SPhysicsContactRecord::GetPointCount() const
{
    int32_t total = 0;
    for (int32_t m = 0; m < manifoldCount; ++m) total += manifolds[m].pointCount;
    return total;
}

int32_t SPhysicsContactRecord::FindPoint(int32_t index, int32_t* pointInManifold) const
{
    if (index < 0) return -1;
    int32_t before = 0;
    // Walks the manifolds while before counts the points already passed. With manifolds of 2 and 1
    // points, index 2 passes the first and gives manifold 1, point 0. The output is written only
    // when a manifold is found.
    for (int32_t m = 0; m < manifoldCount; ++m) {
        if (before + manifolds[m].pointCount > index) {
            *pointInManifold = index - before;
            return m;
        }
        before += manifolds[m].pointCount;
    }
    return -1;
}

namespace {

// Orders the two addresses, so that (a, b) and (b, a) give the same key.
void PairOf(const b2Fixture* a, const b2Fixture* b, uintptr_t* low, uintptr_t* high)
{
    uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    *low = x < y ? x : y;
    *high = x < y ? y : x;
}

}  // namespace

CPhysicsContactStack::CPhysicsContactStack()
{
    m_records = static_cast<SPhysicsContactRecord*>(
        MemoryManager::Alloc(static_cast<uint32_t>(m_capacity * sizeof(SPhysicsContactRecord)), __FILE__, __LINE__, true));
}

CPhysicsContactStack::~CPhysicsContactStack()
{
    MemoryManager::Free(m_records);
    MemoryManager::Free(m_slots);
}

uint32_t CPhysicsContactStack::Home(uintptr_t low, uintptr_t high) const
{
    // The upper half of the mix is used because the high bits of a product depend on the low bits
    // of the address. The mask stands in for a remainder and needs a power of two: 64 slots give
    // mask 63.
    uint64_t h = (static_cast<uint64_t>(low) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(high) * 0xC2B2AE3D27D4EB4Full);
    return static_cast<uint32_t>(h >> 32) & static_cast<uint32_t>(m_slotCount - 1);
}

bool CPhysicsContactStack::Holds(const SPairSlot& slot) const
{
    // A popped record lies at or beyond the count. If its place was filled again, the comparison
    // of the pairs below tells the two apart.
    if (slot.record < 0 || slot.record >= m_count) return false;
    const SPhysicsContactRecord& r = m_records[slot.record];
    if (r.fixtureA == nullptr || r.fixtureB == nullptr) return false;
    uintptr_t low, high;
    PairOf(r.fixtureA, r.fixtureB, &low, &high);
    return low == slot.low && high == slot.high;
}

int32_t CPhysicsContactStack::Find(const b2Fixture* a, const b2Fixture* b) const
{
    if (m_slotCount == 0) return -1;
    uintptr_t low, high;
    PairOf(a, b, &low, &high);
    uint32_t mask = static_cast<uint32_t>(m_slotCount - 1);
    for (uint32_t i = Home(low, high);; i = (i + 1) & mask) {
        const SPairSlot& slot = m_slots[i];
        // A free slot ends the search, since Index would have filed the pair there. Slots are
        // freed only all together, so no gap can cut off a pair filed further on, and the index is
        // kept at most half full, so a free slot exists.
        if (slot.record < 0) return -1;
        // A pair has at most one slot.
        if (slot.low == low && slot.high == high) return Holds(slot) ? slot.record : -1;
    }
}

void CPhysicsContactStack::Index(int32_t record)
{
    const SPhysicsContactRecord& r = m_records[record];
    if (r.fixtureA == nullptr || r.fixtureB == nullptr) return;
    // Also true for the first record, when there are no slots yet. The rebuild files this record
    // too, and the search below then finds its slot already live and changes nothing.
    if ((m_slotsUsed + 1) * 2 > m_slotCount) Reindex();
    uintptr_t low, high;
    PairOf(r.fixtureA, r.fixtureB, &low, &high);
    uint32_t mask = static_cast<uint32_t>(m_slotCount - 1);
    for (uint32_t i = Home(low, high);; i = (i + 1) & mask) {
        SPairSlot& slot = m_slots[i];
        if (slot.record < 0) {
            slot = SPairSlot{low, high, record};
            m_slotsUsed++;
            return;
        }
        if (slot.low == low && slot.high == high) {
            // The first live record of a pair keeps it, as a search from the bottom of the stack finds it.
            if (!Holds(slot)) slot.record = record;
            return;
        }
    }
}

void CPhysicsContactStack::Reindex()
{
    // At least four slots for each record: 20 records want 21 * 4 = 84, so 64 doubles to 128.
    int32_t wanted = 64;
    while (wanted < (m_count + 1) * 4) wanted *= 2;
    if (wanted != m_slotCount) {
        MemoryManager::Free(m_slots);
        m_slots = static_cast<SPairSlot*>(
            MemoryManager::Alloc(static_cast<uint32_t>(wanted * sizeof(SPairSlot)), __FILE__, __LINE__, false));
        m_slotCount = wanted;
    }
    // Free must be written as -1, because 0 is a valid record position. Slots left by popped
    // records vanish here, as only records below the count are filed again.
    for (int32_t i = 0; i < m_slotCount; ++i) m_slots[i].record = -1;
    m_slotsUsed = 0;
    for (int32_t i = 0; i < m_count; ++i) Index(i);
}

void CPhysicsContactStack::Reserve()
{
    if (m_count < m_capacity) return;
    int32_t capacity = m_capacity * 2;
    auto* grown = static_cast<SPhysicsContactRecord*>(MemoryManager::Alloc(
        static_cast<uint32_t>(static_cast<size_t>(capacity) * sizeof(SPhysicsContactRecord)), __FILE__, __LINE__, true));
    std::memcpy(static_cast<void*>(grown), m_records, static_cast<size_t>(m_count) * sizeof(SPhysicsContactRecord));
    // Pointers into the old array end here, so AddContact takes its reference only after Reserve.
    MemoryManager::Free(m_records);
    m_records = grown;
    m_capacity = capacity;
}

void CPhysicsContactStack::AddContact(b2Contact* contact)
{
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    int32_t found = Find(a, b);
    if (found >= 0) {
        m_records[found].AddManifold(contact->GetManifold(), &world);
        return;
    }
    Reserve();
    SPhysicsContactRecord& record = m_records[m_count];
    record.manifoldCount = 0;
    record.fixtureA = a;
    record.fixtureB = b;
    record.AddManifold(contact->GetManifold(), &world);
    // The count rises before Index runs, so Holds and Reindex already see the new record as live.
    Index(m_count++);
}

void CPhysicsContactStack::Push(const SPhysicsContactRecord& record)
{
    Reserve();
    // No look-up is made here, so a pair can get a second record. Index then leaves the first live
    // one in place, and Find keeps returning that.
    m_records[m_count] = record;
    Index(m_count++);
}

SPhysicsContactRecord* CPhysicsContactStack::Pop()
{
    if (m_count < 1) return nullptr;
    // Emptied, the stack starts a fresh index: the slots of the popped records would only fill it.
    if (m_count == 1 && m_slotsUsed > 0) {
        for (int32_t i = 0; i < m_slotCount; ++i) m_slots[i].record = -1;
        m_slotsUsed = 0;
    }
    // Only the count drops. The record's data stays where it is, which is why the caller can still
    // read it.
    return &m_records[--m_count];
}

SPhysicsContactRecord* CPhysicsContactStack::Get(int32_t index)
{
    return index >= 0 && index < m_count ? &m_records[index] : nullptr;
}
