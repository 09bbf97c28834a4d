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

// Keeps fixture descriptions under number ids and builds their Box2D shapes, testing points
// beforehand against the conditions Box2D would assert. A circle, box or edge is complete once it
// is set, while a polygon or chain collects points through AddPoint and becomes a usable shape in
// FinaliseShape. Setting a shape first releases the one before it, with its points, but leaves the
// other settings alone. The registry owns the descriptions, so a pointer from PhysicsFixture_Find
// is good only until that fixture is deleted.
constexpr int32_t POLYGON_POINTS = 8;

std::unordered_map<int32_t, CPhysicsFixture*> s_Fixtures;
int32_t s_LastFixtureId = 0;

const char* InstanceObjectName(CInstance* instance)
{
    // Either a missing instance or a missing name ends as "<undefined>", so the text can go
    // straight into a format string.
    const char* name = instance != nullptr ? Object_GetName(instance->GetObjectIndex()) : nullptr;
    return name != nullptr ? name : "<undefined>";
}

}  // namespace

uintptr_t PhysicsFilter_Pack(SPhysicsFilterBits bits)
{
    // Category goes in the upper 32 bits and mask in the lower: category 1 with mask 0xFFFF gives
    // 0x10000FFFF. This needs a 64-bit uintptr_t, since a narrower one cannot be shifted by 32.
    return (static_cast<uintptr_t>(bits.category) << 32) | bits.mask;
}

SPhysicsFilterBits PhysicsFilter_Unpack(uintptr_t packed)
{
    return SPhysicsFilterBits{static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed & 0xFFFFFFFFu)};
}

// ---------------------------------------------------------------------------------------------------
// What Box2D takes
// ---------------------------------------------------------------------------------------------------

// The same steps as b2PolygonShape::Set, which asserts where this answers false: points closer than half
// the linear slop are welded, the rest wrapped from the rightmost point, and the hull's area computed.
bool PhysicsShape_PolygonAccepted(const b2Vec2* points, int32_t count)
{
    // The upper bound also guards ps below, which has room for exactly that many points.
    if (count < 3 || count > b2_maxPolygonVertices) {
        Physics_Assert(false, L"3 <= count && count <= b2_maxPolygonVertices");
        return false;
    }
    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Infinite and not-a-number coordinates must go first, as the comparisons below would mean
        // nothing for them.
        if (!points[i].IsValid()) {
            Physics_Assert(false, L"v.IsValid()");
            return false;
        }
        bool unique = true;
        // A point is measured only against points already kept. For points on a line at 0, 0.4 and
        // 0.8 of the slop, the second is welded to the first, and the third stays because the
        // second is no longer there to be near.
        for (int32_t j = 0; j < n && unique; ++j)
            unique = b2DistanceSquared(points[i], ps[j]) >= (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
        if (unique) ps[n++] = points[i];
    }
    // Box2D's own report of a degenerate polygon (fewer than 3 corners apart, or all in one line).
    const wchar_t* degenerate = L"false";
    if (n < 3) {
        Physics_Assert(false, degenerate);
        return false;
    }
    // The rightmost point, the lowest y on a tie, is certain to be a corner of the hull, so the
    // wrapping can start and end there.
    int32_t i0 = 0;
    for (int32_t i = 1; i < n; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    b2PolygonShape hull;
    int32_t m = 0;
    for (int32_t ih = i0;;) {
        // Guards the write to m_vertices should the wrapping not come back to its start in time.
        if (m >= b2_maxPolygonVertices) {
            Physics_Assert(false, L"m < b2_maxPolygonVertices");
            return false;
        }
        hull.m_vertices[m] = ps[ih];
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j) {
            // The candidate starts as point 0, which can be the current corner itself. It is
            // replaced at once, since a zero vector gives no direction to compare.
            if (ie == ih) {
                ie = j;
                continue;
            }
            // A negative cross product means that point j lies clockwise of the candidate and
            // takes its place: r = (0, 1) and v = (1, 1) give -1. On zero the farther point wins,
            // so points lying between two corners are left out of the hull.
            b2Vec2 r = ps[ie] - hull.m_vertices[m];
            b2Vec2 v = ps[j] - hull.m_vertices[m];
            float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    // Must be set before the area is taken, because PhysicsShape_PolygonArea reads its corner
    // count from the shape.
    hull.m_count = m;
    // The area test of Box2D's centroid, with room to spare for its own rounding.
    if (m < 3 || !(PhysicsShape_PolygonArea(hull) > 2.0f * b2_epsilon)) {
        Physics_Assert(false, m < 3 ? degenerate : L"area > b2_epsilon");
        return false;
    }
    return true;
}

// Adds up the triangles that fan out from corner 0, counter-clockwise ones as positive. The square
// (0, 0), (1, 0), (1, 1), (0, 1) gives 0.5 + 0.5 = 1, and fewer than 3 corners give 0.
float PhysicsShape_PolygonArea(const b2PolygonShape& polygon)
{
    float area = 0.0f;
    const b2Vec2 s = polygon.m_vertices[0];
    for (int32_t i = 1; i + 1 < polygon.m_count; ++i)
        area += 0.5f * b2Cross(polygon.m_vertices[i] - s, polygon.m_vertices[i + 1] - s);
    return area;
}

// b2ChainShape::CreateChain and CreateLoop assert both rules; a fixture's copy of a loop is made as a chain
// that comes back to its first point, so a loop's last point must lie apart from its first as well.
bool PhysicsShape_ChainAccepted(const b2Vec2* points, int32_t count, bool loop)
{
    if (count < (loop ? 3 : 2)) {
        Physics_Assert(false, loop ? L"count >= 3" : L"count >= 2");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!points[i].IsValid()) {
            Physics_Assert(false, L"v.IsValid()");
            return false;
        }
        // Each point lies beyond the linear slop from the one before it, and a loop's first from its last
        // (Box2D copies a loop with its first point repeated at the end, and the copy is measured again).
        if (i == 0 && !loop) continue;
        const b2Vec2& before = points[i == 0 ? count - 1 : i - 1];
        // A loop's first point is measured against its last before the last has had its own
        // validity test. Written as "not greater", the test also refuses a not-a-number distance.
        if (!(b2DistanceSquared(before, points[i]) > b2_linearSlop * b2_linearSlop)) {
            Physics_Assert(false, L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
            return false;
        }
    }
    return true;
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

// The definition points at the same shape as m_shape, so both are cleared together and neither is
// left on freed memory. With m_points null again, the next shape starts without points.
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
    // After a release m_points is null and this makes the first block. When a chain grows, the
    // points gathered so far must come through, so the capacity must not drop below their count.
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

// Leaves m_points null, which tells AddPoint and FinaliseShape that there is nothing to collect or
// build.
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
    // The end points are kept beside the finished shape. AddPoint still refuses an edge, and
    // FinaliseShape passes it by, since both act only on polygons and chains.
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
    // Room for all the points a polygon may have is taken at once, so AddPoint grows the array
    // only for chains.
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
    // Only a shape built from points takes one: a box is a polygon too, but it has no point list.
    if (m_shape == nullptr || m_points == nullptr) return false;
    if (m_shape->GetType() == b2Shape::e_polygon) {
        if (m_pointCount >= POLYGON_POINTS) return false;
        m_points[m_pointCount++].Set(x, y);
        // The point is stored before the check, so it stays in the list even when false is
        // returned.
        return CheckPolygon();
    }
    if (m_shape->GetType() == b2Shape::e_chain) {
        // Grows by half, from 8 to 12 to 18.
        if (m_pointCount >= m_pointCapacity) SetPointCapacity(m_pointCount * 3 / 2);
        m_points[m_pointCount++].Set(x, y);
        return true;
    }
    return false;
}

// Takes each edge in turn and requires all other points to lie strictly on its positive side. For
// (0, 0), (1, 0), (1, 1) the first edge gives 1 * 1 - 0 * 1 = 1 and passes, while the reverse
// order gives negative values. A point in line with an edge gives 0 and is refused too. With y
// growing downwards, the accepted order is clockwise on the screen.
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
    // No shape, a circle or a box needs no building, so this counts as success.
    if (m_points == nullptr || m_shape == nullptr) return true;
    if (m_shape->GetType() == b2Shape::e_polygon) {
        if (m_pointCount <= 2) {
            char text[1024];
            std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s", InstanceObjectName(instance));
            ShowErrorReport(text, true);
            return false;
        }
        // Set asserts on points it cannot use, so it is reached only after they pass here.
        if (!PhysicsShape_PolygonAccepted(m_points, m_pointCount)) return false;
        static_cast<b2PolygonShape*>(m_shape)->Set(m_points, m_pointCount);
    } else if (m_shape->GetType() == b2Shape::e_chain) {
        auto* chain = static_cast<b2ChainShape*>(m_shape);
        // CreateLoop and CreateChain expect an empty chain, so clearing first lets a shape be
        // finalised again.
        chain->Clear();
        // Points that Box2D cannot make a chain of make no chain at all.
        const b2Vec2* points = m_points;
        int32_t count = m_pointCount;
        if (!PhysicsShape_ChainAccepted(points, count, m_chainLoop)) return false;
        if (m_chainLoop) {
            chain->CreateLoop(points, count);
        } else {
            // The neighbours beyond both ends continue the first and last segments in a straight
            // line: points (1, 0) and (2, 0) give (0, 0) before and (3, 0) after. Reading two
            // points from each end relies on the minimum of 2 tested above.
            b2Vec2 before = 2.0f * points[0] - points[1];
            b2Vec2 after = 2.0f * points[count - 1] - points[count - 2];
            chain->CreateChain(points, count, before, after);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------------------------------

int32_t PhysicsFixture_Create()
{
    // Counted up before use, so the first id is 1. PhysicsFixture_DeleteAll does not reset the
    // counter, so an old id does not come to mean a newer fixture.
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
    // The description is deleted while the iterator still leads to it, then its entry goes, so
    // that no later search returns a freed pointer.
    delete it->second;
    s_Fixtures.erase(it);
    return true;
}

void PhysicsFixture_DeleteAll()
{
    for (auto& entry : s_Fixtures) delete entry.second;
    s_Fixtures.clear();
}
