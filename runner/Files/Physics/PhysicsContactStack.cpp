// PhysicsContactStack: the frame's contact records (see the header).
#include "Files/Physics/PhysicsContactStack.h"

#include <cstring>

#include "Files/Base/Common.h"
#include "Platform/MemoryManager.h"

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
    for (int32_t m = 0; m < manifoldCount; ++m) {
        if (before + manifolds[m].pointCount > index) {
            *pointInManifold = index - before;
            return m;
        }
        before += manifolds[m].pointCount;
    }
    return -1;
}

CPhysicsContactStack::CPhysicsContactStack()
{
    m_records = static_cast<SPhysicsContactRecord*>(
        MemoryManager::Alloc(static_cast<uint32_t>(m_capacity * sizeof(SPhysicsContactRecord)), __FILE__, __LINE__, true));
}

CPhysicsContactStack::~CPhysicsContactStack() { MemoryManager::Free(m_records); }

void CPhysicsContactStack::AddContact(b2Contact* contact)
{
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    for (int32_t i = 0; i < m_count; ++i) {
        SPhysicsContactRecord& r = m_records[i];
        if ((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a)) {
            r.AddManifold(contact->GetManifold(), &world);
            return;
        }
    }
    SPhysicsContactRecord record;
    record.manifoldCount = 0;
    record.fixtureA = a;
    record.fixtureB = b;
    record.AddManifold(contact->GetManifold(), &world);
    Push(record);
}

void CPhysicsContactStack::Push(const SPhysicsContactRecord& record)
{
    if (m_count == m_capacity) {
        auto* grown = static_cast<SPhysicsContactRecord*>(MemoryManager::Alloc(
            static_cast<uint32_t>((m_capacity + 10) * sizeof(SPhysicsContactRecord)), __FILE__, __LINE__, true));
        std::memcpy(static_cast<void*>(grown), m_records, static_cast<size_t>(m_count) * sizeof(SPhysicsContactRecord));
        MemoryManager::Free(m_records);
        m_records = grown;
        m_capacity += 10;
    }
    m_records[m_count++] = record;
}

SPhysicsContactRecord* CPhysicsContactStack::Pop()
{
    if (m_count < 1) return nullptr;
    return &m_records[--m_count];
}

SPhysicsContactRecord* CPhysicsContactStack::Get(int32_t index)
{
    return index >= 0 && index < m_count ? &m_records[index] : nullptr;
}
