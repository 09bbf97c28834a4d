// PhysicsContactStack: the contacts a world's steps report in one frame, one record per fixture pair,
// kept until the frame's collision events are performed.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

constexpr int PHYSICS_CONTACT_MANIFOLDS = 8;

struct SPhysicsContactRecord {
    int32_t manifoldCount;
    b2Fixture* fixtureA;  // null once the fixture was removed
    b2Fixture* fixtureB;
    b2Manifold manifolds[PHYSICS_CONTACT_MANIFOLDS];
    b2WorldManifold worldManifolds[PHYSICS_CONTACT_MANIFOLDS];

    // Copies the record with only the manifolds it holds (most hold one of the eight it has room for).
    void CopyTo(SPhysicsContactRecord* out) const;
    // Appends a manifold pair; a ninth is dropped with a console warning.
    void AddManifold(const b2Manifold* manifold, const b2WorldManifold* worldManifold);
    int32_t GetPointCount() const;
    // The manifold holding point index (counted over the manifolds in order) and the point within it;
    // -1 when no manifold holds it.
    int32_t FindPoint(int32_t index, int32_t* pointInManifold) const;
};

class CPhysicsContactStack {
public:
    CPhysicsContactStack();
    ~CPhysicsContactStack();
    CPhysicsContactStack(const CPhysicsContactStack&) = delete;
    CPhysicsContactStack& operator=(const CPhysicsContactStack&) = delete;

    // Merges the contact into the record of its fixture pair, or pushes a new record.
    void AddContact(b2Contact* contact);
    void Push(const SPhysicsContactRecord& record);
    // The top record (valid until the next push), null when empty.
    SPhysicsContactRecord* Pop();
    SPhysicsContactRecord* Get(int32_t index);
    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }

private:
    // A slot of the pair index: the pair's fixtures (the lower address first) and its record. A slot can
    // outlive its record (popped, or a fixture removed); a look-up checks the record's own pair.
    struct SPairSlot {
        uintptr_t low;
        uintptr_t high;
        int32_t record;  // -1: the slot is free
    };

    // The record of the fixture pair, or -1.
    int32_t Find(const b2Fixture* a, const b2Fixture* b) const;
    // Room for one more record: the array doubles when full.
    void Reserve();
    // Files the record under its pair unless the pair already has a live record.
    void Index(int32_t record);
    // Rebuilds the index from the live records, in slots enough for twice as many.
    void Reindex();
    bool Holds(const SPairSlot& slot) const;
    uint32_t Home(uintptr_t low, uintptr_t high) const;

    SPhysicsContactRecord* m_records;
    int32_t m_count = 0;
    int32_t m_capacity = 10;
    SPairSlot* m_slots = nullptr;
    int32_t m_slotCount = 0;  // a power of two, or 0 before the first record
    int32_t m_slotsUsed = 0;
};
