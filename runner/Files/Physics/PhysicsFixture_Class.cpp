// PhysicsFixture_Class: fixture descriptions and their registry (see the header).
#include "Files/Physics/PhysicsFixture_Class.h"

#include <cstdio>
#include <unordered_map>

#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Instance_Class.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t POLYGON_POINTS = 8;

std::unordered_map<int32_t, CPhysicsFixture*> s_Fixtures;
int32_t s_LastFixtureId = 0;

const char* InstanceObjectName(CInstance* instance)
{
    const char* name = instance != nullptr ? Object_GetName(instance->GetObjectIndex()) : nullptr;
    return name != nullptr ? name : "<undefined>";
}

}  // namespace

uintptr_t PhysicsFilter_Pack(SPhysicsFilterBits bits)
{
    return (static_cast<uintptr_t>(bits.category) << 32) | bits.mask;
}

SPhysicsFilterBits PhysicsFilter_Unpack(uintptr_t packed)
{
    return SPhysicsFilterBits{static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed & 0xFFFFFFFFu)};
}

// ---------------------------------------------------------------------------------------------------
// Descriptions
// ---------------------------------------------------------------------------------------------------

CPhysicsFixture::CPhysicsFixture(int32_t id) : m_id(id)
{
    m_def.friction = 0.2f;
    m_def.restitution = 0.0f;
    m_def.density = 0.0f;
    m_def.isSensor = false;
    m_def.filter.categoryBits = 1;
    m_def.filter.maskBits = 0xFFFF;
    m_def.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() { ReleaseShape(); }

void CPhysicsFixture::ReleaseShape()
{
    delete m_shape;
    m_shape = nullptr;
    m_def.shape = nullptr;
    if (m_points != nullptr) MemoryManager::Free(m_points);
    m_points = nullptr;
    m_pointCount = 0;
    m_pointCapacity = 0;
}

void CPhysicsFixture::SetPointCapacity(int32_t capacity)
{
    m_points = static_cast<b2Vec2*>(MemoryManager::ReAlloc(m_points, static_cast<uint32_t>(capacity) * sizeof(b2Vec2),
                                                           __FILE__, __LINE__));
    m_pointCapacity = capacity;
}

void CPhysicsFixture::SetCircleShape(float radius)
{
    ReleaseShape();
    auto* circle = new b2CircleShape();
    circle->m_radius = radius;
    m_shape = circle;
    m_def.shape = m_shape;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    ReleaseShape();
    auto* box = new b2PolygonShape();
    box->SetAsBox(halfWidth, halfHeight);
    m_shape = box;
    m_def.shape = m_shape;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    ReleaseShape();
    auto* edge = new b2EdgeShape();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    m_shape = edge;
    m_def.shape = m_shape;
    SetPointCapacity(2);
    m_points[0].Set(x1, y1);
    m_points[1].Set(x2, y2);
    m_pointCount = 2;
}

void CPhysicsFixture::SetPolygonShape()
{
    ReleaseShape();
    m_shape = new b2PolygonShape();
    m_def.shape = m_shape;
    SetPointCapacity(POLYGON_POINTS);
}

void CPhysicsFixture::SetChainShape(bool loop)
{
    ReleaseShape();
    m_shape = new b2ChainShape();
    m_def.shape = m_shape;
    m_chainLoop = loop;
    SetPointCapacity(POLYGON_POINTS);
}

bool CPhysicsFixture::AddPoint(float x, float y)
{
    if (m_shape == nullptr) return false;
    if (m_shape->GetType() == b2Shape::e_polygon) {
        if (m_pointCount >= POLYGON_POINTS) return false;
        m_points[m_pointCount++].Set(x, y);
        return CheckPolygon();
    }
    if (m_shape->GetType() == b2Shape::e_chain) {
        if (m_pointCount >= m_pointCapacity) SetPointCapacity(m_pointCount * 3 / 2);
        m_points[m_pointCount++].Set(x, y);
        return true;
    }
    return false;
}

bool CPhysicsFixture::CheckPolygon()
{
    if (m_pointCount < 3) return true;
    for (int32_t i = 0; i < m_pointCount; ++i) {
        int32_t j = (i + 1) % m_pointCount;
        b2Vec2 e = m_points[j] - m_points[i];
        for (int32_t k = 0; k < m_pointCount; ++k) {
            if (k == i || k == j) continue;
            b2Vec2 r = m_points[k] - m_points[i];
            if (e.x * r.y - e.y * r.x <= 0.0f) {
                char text[128];
                std::snprintf(text, sizeof text, "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                              m_id);
                ShowErrorReport(text, false);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::FinaliseShape(CInstance* instance)
{
    if (m_points == nullptr || m_shape == nullptr) return true;
    if (m_shape->GetType() == b2Shape::e_polygon) {
        if (m_pointCount <= 2) {
            char text[1024];
            std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s", InstanceObjectName(instance));
            ShowErrorReport(text, true);
            return false;
        }
        static_cast<b2PolygonShape*>(m_shape)->Set(m_points, m_pointCount);
    } else if (m_shape->GetType() == b2Shape::e_chain) {
        auto* chain = static_cast<b2ChainShape*>(m_shape);
        chain->Clear();
        // Box2D needs three points for a loop and two for an open chain; fewer make no chain at all.
        if (m_pointCount < (m_chainLoop ? 3 : 2)) {
            Physics_Assert(false, L"A chain shape needs more points");
            return false;
        }
        if (m_chainLoop) {
            chain->CreateLoop(m_points, m_pointCount);
        } else {
            b2Vec2 before = 2.0f * m_points[0] - m_points[1];
            b2Vec2 after = 2.0f * m_points[m_pointCount - 1] - m_points[m_pointCount - 2];
            chain->CreateChain(m_points, m_pointCount, before, after);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------------------------------

int32_t PhysicsFixture_Create()
{
    int32_t id = ++s_LastFixtureId;
    s_Fixtures[id] = new CPhysicsFixture(id);
    return id;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id)
{
    auto it = s_Fixtures.find(id);
    return it != s_Fixtures.end() ? it->second : nullptr;
}

bool PhysicsFixture_Delete(int32_t id)
{
    auto it = s_Fixtures.find(id);
    if (it == s_Fixtures.end()) return false;
    delete it->second;
    s_Fixtures.erase(it);
    return true;
}

void PhysicsFixture_DeleteAll()
{
    for (auto& entry : s_Fixtures) delete entry.second;
    s_Fixtures.clear();
}
