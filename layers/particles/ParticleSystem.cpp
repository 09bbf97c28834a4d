// ParticleSystem: liquid and powder particles beside a Box2D world (see the header).
#include "particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace {

// Grid spacing of particles made from a shape, as a fraction of the diameter; also sets the mass.
constexpr float PARTICLE_STRIDE = 0.75f;
// The most grid points a group's shape is sampled at; a shape that would need more makes no group.
constexpr double MAX_GROUP_GRID_POINTS = 1 << 22;
// Below this total neighbour weight a particle feels no pressure; above the maximum the pressure stops growing.
constexpr float MIN_WEIGHT = 1.0f;
// With the minimum of 1 the excess weight that Step turns into pressure stays within 0 to 4: a
// total weight of 3 counts as 2, a total weight of 9 as 4.
constexpr float MAX_WEIGHT = 5.0f;

// A particle's index filed under its cell key. The order looks at the key alone, so a cell's
// particles form one run in no particular order among themselves, and a search probe may carry any
// index.
struct SProxy {
    uint64_t key;
    int32_t index;
    bool operator<(const SProxy& o) const { return key < o.key; }
};

// Cells far out share the outermost index, kept clear of the int range's ends so that a neighbour's
// index (plus or minus one) still fits; a coordinate that is not a number takes cell 0.
constexpr float CELL_LIMIT = 1073741824.0f;

// Rounding down rather than towards zero keeps the cells on both sides of an axis apart: with
// cells 2 wide, 1 falls in cell 0 and -1 in cell -1.
inline int32_t CellOf(float v, float inverseCell)
{
    float c = std::floor(v * inverseCell);
    // Tested before the clamp, which would pass a NaN through to an integer conversion with no
    // defined result.
    if (std::isnan(c)) return 0;
    return static_cast<int32_t>(std::clamp(c, -CELL_LIMIT, CELL_LIMIT));
}

// The row takes the high half and the column the low half, so sorted keys run row by row, left to
// right. Flipping the sign bit makes the unsigned order match the signed one: -1 becomes
// 0x7FFFFFFF, just below the 0x80000000 of 0.
inline uint64_t CellKey(int32_t cx, int32_t cy)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(cy) ^ 0x80000000u) << 32) |
           (static_cast<uint32_t>(cx) ^ 0x80000000u);
}

void BuildProxies(const std::vector<b2Vec2>& position, float inverseCell, std::vector<SProxy>* proxies)
{
    proxies->resize(position.size());
    for (size_t i = 0; i < position.size(); ++i) {
        (*proxies)[i].key = CellKey(CellOf(position[i].x, inverseCell), CellOf(position[i].y, inverseCell));
        (*proxies)[i].index = static_cast<int32_t>(i);
    }
    // ForEachInCells searches by bisection and FindPairs expects a cell's particles side by side;
    // both depend on this sort. The list is a snapshot and goes stale once particles move.
    std::sort(proxies->begin(), proxies->end());
}

inline int32_t RowOf(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32) ^ 0x80000000u); }

// Calls f(index) for every proxy whose cell lies in the cell rectangle, row by row. Rows without proxies
// are skipped (the walk goes on at the next proxy's row), so a tall rectangle costs no more than the rows
// that hold particles.
template <typename F>
void ForEachInCells(const std::vector<SProxy>& proxies, int32_t cx0, int32_t cy0, int32_t cx1, int32_t cy1, F f)
{
    auto it = std::lower_bound(proxies.begin(), proxies.end(), SProxy{CellKey(cx0, cy0), 0});
    while (it != proxies.end()) {
        int32_t cy = RowOf(it->key);
        if (cy > cy1) break;
        // The walk may enter a row left of the rectangle, so it first skips to column cx0. For
        // columns 2 to 4 and a row holding cells 1, 3 and 7, it starts at 3, calls f there and
        // stops at 7.
        auto from = std::lower_bound(it, proxies.end(), SProxy{CellKey(cx0, cy), 0});
        uint64_t last = CellKey(cx1, cy);
        for (it = from; it != proxies.end() && it->key <= last; ++it) f(it->index);
        // Goes past the rest of this row and the next row's cells left of cx0, so the outer loop
        // moves on to a later row each time. The row plus one fits an int because CellOf keeps
        // clear of the range's ends.
        it = std::lower_bound(it, proxies.end(), SProxy{CellKey(cx0, cy + 1), 0});
    }
}

// Closest point to p on the segment a-b.
b2Vec2 ClosestOnSegment(b2Vec2 p, b2Vec2 a, b2Vec2 b)
{
    b2Vec2 e = b - a;
    float len2 = b2Dot(e, e);
    // The projection of p on the segment, held between its ends; a segment of no length gives a.
    // For a = (0, 0), b = (4, 0) and p = (6, 3) it is 24 / 16 = 1.5, held to 1, so the answer is
    // b.
    float t = len2 > 0.0f ? b2Clamp(b2Dot(p - a, e) / len2, 0.0f, 1.0f) : 0.0f;
    return a + t * e;
}

// Signed distance from the local point p to the shape's surface (negative inside) and the outward normal,
// both in the shape's frame; false when the shape has no surface near the point to speak of.
bool SurfaceDistance(const b2Shape* shape, int32 child, b2Vec2 p, float* distance, b2Vec2* normal)
{
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto* c = static_cast<const b2CircleShape*>(shape);
        b2Vec2 d = p - c->m_p;
        float len = d.Length();
        *normal = len > b2_epsilon ? (1.0f / len) * d : b2Vec2(0.0f, -1.0f);
        *distance = len - c->m_radius;
        return true;
    }
    case b2Shape::e_polygon: {
        const auto* poly = static_cast<const b2PolygonShape*>(shape);
        int32 n = poly->m_count;
        // The face plane with the largest separation decides. If that is not positive the point is
        // inside and this face is the shortest way out: in a box from -1 to 1, the point (0.5,
        // 0.9) has -0.1 to the top and -0.5 to the right, so it leaves by the top.
        float maxSep = -b2_maxFloat;
        int32 face = 0;
        for (int32 i = 0; i < n; ++i) {
            float s = b2Dot(poly->m_normals[i], p - poly->m_vertices[i]);
            if (s > maxSep) {
                maxSep = s;
                face = i;
            }
        }
        if (maxSep <= 0.0f) {
            *distance = maxSep;
            *normal = poly->m_normals[face];
            return true;
        }
        // Outside, a plane's separation falls short near a corner: for the same box the point (2,
        // 2) is 1 from two planes but about 1.41 from the corner. So the nearest point is sought
        // over the edges, by squared distance to take a single root at the end.
        float best = b2_maxFloat;
        b2Vec2 bestPoint = p;
        for (int32 i = 0; i < n; ++i) {
            b2Vec2 q = ClosestOnSegment(p, poly->m_vertices[i], poly->m_vertices[(i + 1) % n]);
            float d = b2DistanceSquared(p, q);
            if (d < best) {
                best = d;
                bestPoint = q;
            }
        }
        float len = std::sqrt(best);
        *distance = len;
        *normal = len > b2_epsilon ? (1.0f / len) * (p - bestPoint) : poly->m_normals[face];
        return true;
    }
    case b2Shape::e_edge:
    case b2Shape::e_chain: {
        b2EdgeShape edge;
        if (shape->GetType() == b2Shape::e_chain)
            static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
        else
            edge = *static_cast<const b2EdgeShape*>(shape);
        // A segment has no inside: the distance is not negative, and the normal points to
        // whichever side the particle is on, so both sides of the edge hold particles back.
        b2Vec2 q = ClosestOnSegment(p, edge.m_vertex1, edge.m_vertex2);
        b2Vec2 d = p - q;
        float len = d.Length();
        if (len > b2_epsilon) {
            *normal = (1.0f / len) * d;
        } else {
            b2Vec2 e = edge.m_vertex2 - edge.m_vertex1;
            *normal = b2Vec2(e.y, -e.x);
            normal->Normalize();
        }
        *distance = len;
        return true;
    }
    default:
        return false;
    }
}

// Gathers the fixtures that can push particles, leaving out sensors, which report contacts without
// a physical response. Returning true asks Box2D to go on with the query.
class TFixtureCollector : public b2QueryCallback {
public:
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!fixture->IsSensor()) fixtures.push_back(fixture);
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------------------------

float TParticleGroup::GetMass() const { return static_cast<float>(m_count) * m_system->GetParticleMass(); }

// Particles have equal mass, so the plain mean of their positions is the centre of mass. An empty
// group gives the zero vector instead of dividing by zero.
b2Vec2 TParticleGroup::GetCenter() const
{
    b2Vec2 sum(0.0f, 0.0f);
    for (int32_t i = m_first; i < m_first + m_count; ++i) sum += m_system->m_position[i];
    return m_count > 0 ? (1.0f / static_cast<float>(m_count)) * sum : sum;
}

b2Vec2 TParticleGroup::GetLinearVelocity() const
{
    b2Vec2 sum(0.0f, 0.0f);
    for (int32_t i = m_first; i < m_first + m_count; ++i) sum += m_system->m_velocity[i];
    return m_count > 0 ? (1.0f / static_cast<float>(m_count)) * sum : sum;
}

float TParticleGroup::GetInertia() const
{
    b2Vec2 c = GetCenter();
    float sum = 0.0f;
    for (int32_t i = m_first; i < m_first + m_count; ++i) sum += b2DistanceSquared(m_system->m_position[i], c);
    return sum * m_system->GetParticleMass();
}

// Angular momentum about the centre divided by the inertia; the common particle mass cancels and
// is left out of both. Particles at (1, 0) and (-1, 0) from the centre with relative velocities
// (0, 2) and (0, -2) give 4 / 2 = 2 radians a second. A lone particle has no inertia and gives 0.
float TParticleGroup::GetAngularVelocity() const
{
    b2Vec2 c = GetCenter();
    b2Vec2 v = GetLinearVelocity();
    float momentum = 0.0f, inertia = 0.0f;
    for (int32_t i = m_first; i < m_first + m_count; ++i) {
        b2Vec2 r = m_system->m_position[i] - c;
        momentum += b2Cross(r, m_system->m_velocity[i] - v);
        inertia += b2Dot(r, r);
    }
    return inertia > 0.0f ? momentum / inertia : 0.0f;
}

// ---------------------------------------------------------------------------------------------------
// The system
// ---------------------------------------------------------------------------------------------------

TParticleSystem::TParticleSystem(b2World* world) : m_world(world) {}

// The system owns its groups, so pointers handed out by CreateParticleGroup end here; the gone
// listener is not called for them.
TParticleSystem::~TParticleSystem()
{
    for (TParticleGroup* g : m_groups) delete g;
}

// A step divides by the diameter and by the density times the diameter: a radius or a density that would
// make either division give no number (a zero, or one so small that its quotient overflows) is not
// taken. A negative one is, as any other number.
void TParticleSystem::SetRadius(float radius)
{
    float diameter = 2.0f * radius;
    if (std::isfinite(diameter) && std::isfinite(1.0f / diameter) && std::isfinite(1.0f / (m_density * diameter))) {
        m_radius = radius;
    }
}

void TParticleSystem::SetDensity(float density)
{
    // Checked against the radius now held, as SetRadius checks against the density now held. A
    // refused value leaves the old one in place.
    if (std::isfinite(density) && std::isfinite(1.0f / density) && std::isfinite(1.0f / (density * 2.0f * m_radius))) {
        m_density = density;
    }
}

float TParticleSystem::GetParticleMass() const
{
    // A particle stands for one square of the grid FillGroup samples, so a filled shape weighs
    // about its area times the density. Radius 1 and density 1 give a stride of 1.5 and a mass of
    // 2.25.
    float stride = PARTICLE_STRIDE * 2.0f * m_radius;
    return m_density * stride * stride;
}

int32_t TParticleSystem::CreateParticle(const SParticleDef& def)
{
    // Particles marked for removal still count towards the limit until Step drops them. The index
    // returned holds until the buffers are next reordered, by a removal or a join.
    if (m_maxCount > 0 && GetParticleCount() >= m_maxCount) return -1;
    // The buffers run in parallel: one index means the same particle in each. A new per-particle
    // buffer must grow here and be carried along in Reorder.
    m_flags.push_back(def.flags);
    m_position.push_back(def.position);
    m_velocity.push_back(def.velocity);
    m_colour.push_back(def.colour);
    m_userData.push_back(def.userData);
    m_groupOf.push_back(nullptr);
    m_remove.push_back(0);
    return GetParticleCount() - 1;
}

void TParticleSystem::DestroyParticle(int32_t index)
{
    if (index < 0 || index >= GetParticleCount()) return;
    m_remove[index] = 1;
    m_anyRemove = true;
}

int32_t TParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf)
{
    int32_t marked = 0;
    for (int32_t i = 0; i < GetParticleCount(); ++i) {
        if (m_remove[i] == 0 && shape.TestPoint(xf, m_position[i])) {
            m_remove[i] = 1;
            ++marked;
        }
    }
    if (marked > 0) m_anyRemove = true;
    return marked;
}

TParticleGroup* TParticleSystem::CreateParticleGroup(const SParticleGroupDef& def)
{
    auto* group = new TParticleGroup();
    group->m_system = this;
    group->m_groupFlags = def.groupFlags;
    group->m_transform = b2Transform(def.position, b2Rot(def.angle));
    group->m_angle = def.angle;
    group->m_destroyAutomatically = def.destroyAutomatically;
    // The run starts at the end of the buffers and FillGroup appends without a break, so the new
    // group is contiguous from the start.
    group->m_first = GetParticleCount();
    m_groups.push_back(group);
    FillGroup(group, def);
    // A group that got no particle goes at the next step, as one whose last particle was removed.
    if (group->m_count == 0) m_anyRemove = true;
    return group;
}

void TParticleSystem::FillGroup(TParticleGroup* group, const SParticleGroupDef& def)
{
    if (def.shape == nullptr) return;
    b2Shape::Type type = def.shape->GetType();
    if (type != b2Shape::e_circle && type != b2Shape::e_polygon) return;
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    def.shape->ComputeAABB(&box, identity, 0);
    float stride = PARTICLE_STRIDE * 2.0f * m_radius;
    // Grid points of the shape's frame, from the first multiple of the stride inside its box.
    float y0 = std::floor(box.lowerBound.y / stride) * stride;
    // Rounding down starts the grid at or just below the box's lower side: with a stride of 1.5
    // and a lower bound of -2 it starts at -3. TestPoint drops the points that miss the shape.
    float x0 = std::floor(box.lowerBound.x / stride) * stride;
    // A box too wide for the stride, or so far out that adding the stride no longer moves a coordinate
    // (the walk below would never end), gets no particles.
    double columns = (static_cast<double>(box.upperBound.x) - x0) / stride;
    double rows = (static_cast<double>(box.upperBound.y) - y0) / stride;
    float farthest = std::max({std::fabs(x0), std::fabs(y0), std::fabs(box.upperBound.x), std::fabs(box.upperBound.y)});
    // Below 2^22 strides from the origin, neighbouring floats lie closer together than a stride,
    // so each addition moves the coordinate. Both tests are written negated so that a NaN is
    // refused too.
    if (!(columns * rows <= MAX_GROUP_GRID_POINTS) || !(farthest < stride * 4194304.0f)) return;

    for (float y = y0; y < box.upperBound.y; y += stride) {
        for (float x = x0; x < box.upperBound.x; x += stride) {
            b2Vec2 local(x, y);
            if (!def.shape->TestPoint(identity, local)) continue;
            SParticleDef p;
            p.flags = def.flags;
            p.position = b2Mul(group->m_transform, local);
            // The spin is taken about the definition's position, which need not be the centre of
            // the particles made.
            p.velocity = def.linearVelocity + b2Cross(def.angularVelocity, p.position - def.position);
            p.colour = def.colour;
            p.userData = def.userData;
            int32_t index = CreateParticle(p);
            // At the maximum count the group keeps the particles it already has.
            if (index < 0) return;
            m_groupOf[index] = group;
            group->m_count++;
        }
    }
}

void TParticleSystem::DestroyParticlesInGroup(TParticleGroup* group)
{
    if (group == nullptr) return;
    for (int32_t i = group->m_first; i < group->m_first + group->m_count; ++i) m_remove[i] = 1;
    if (group->m_count > 0) m_anyRemove = true;
}

void TParticleSystem::JoinParticleGroups(TParticleGroup* a, TParticleGroup* b)
{
    if (a == nullptr || b == nullptr || a == b) return;
    // B's run moves right behind A's; everything else keeps its order. An empty A takes B's run where it is.
    if (a->m_count > 0) {
        // The old indices in their new order: with A at 0 and 1, a single particle at 2 and B at 3
        // and 4, the list is 0, 1, 3, 4, 2.
        std::vector<int32_t> order;
        order.reserve(m_position.size());
        for (int32_t i = 0; i < GetParticleCount(); ++i) {
            if (m_groupOf[i] == b) continue;
            order.push_back(i);
            if (i == a->m_first + a->m_count - 1)
                for (int32_t j = b->m_first; j < b->m_first + b->m_count; ++j) order.push_back(j);
        }
        // Relabelled after the list is built, since the loop above knows B's particles by their
        // group, and before Reorder, while B's range still matches the buffers.
        for (int32_t j = b->m_first; j < b->m_first + b->m_count; ++j) m_groupOf[j] = a;
        Reorder(order);
    } else {
        for (int32_t j = b->m_first; j < b->m_first + b->m_count; ++j) m_groupOf[j] = a;
    }
    m_groups.erase(std::find(m_groups.begin(), m_groups.end(), b));
    delete b;
    RefreshGroupRanges();
}

// Entry i of each buffer becomes the old entry order[i], and an index missing from the list is
// dropped. Group ranges are stale afterwards, so callers follow with RefreshGroupRanges.
void TParticleSystem::Reorder(const std::vector<int32_t>& order)
{
    auto apply = [&order](auto& buffer) {
        std::remove_reference_t<decltype(buffer)> out;
        out.reserve(order.size());
        for (int32_t i : order) out.push_back(buffer[i]);
        buffer.swap(out);
    };
    apply(m_flags);
    apply(m_position);
    apply(m_velocity);
    apply(m_colour);
    apply(m_userData);
    apply(m_groupOf);
    apply(m_remove);
}

// Rebuilds the ranges from the particles' own group pointers. It counts a group's particles from
// the first one met, which describes the run properly only while the group is contiguous.
void TParticleSystem::RefreshGroupRanges()
{
    for (TParticleGroup* g : m_groups) {
        g->m_first = GetParticleCount();
        g->m_count = 0;
    }
    for (int32_t i = 0; i < GetParticleCount(); ++i) {
        TParticleGroup* g = m_groupOf[i];
        if (g == nullptr) continue;
        if (g->m_count == 0) g->m_first = i;
        g->m_count++;
    }
}

void TParticleSystem::RemoveMarked()
{
    // Zombie flags can be written straight into the flags buffer, past DestroyParticle, so they
    // are turned into marks here.
    for (int32_t i = 0; i < GetParticleCount(); ++i)
        if ((m_flags[i] & PARTICLE_ZOMBIE) != 0) m_remove[i] = 1, m_anyRemove = true;
    if (!m_anyRemove) return;
    m_anyRemove = false;
    std::vector<int32_t> order;
    order.reserve(m_position.size());
    for (int32_t i = 0; i < GetParticleCount(); ++i)
        if (m_remove[i] == 0) order.push_back(i);
    Reorder(order);
    RefreshGroupRanges();
    for (size_t k = 0; k < m_groups.size();) {
        TParticleGroup* g = m_groups[k];
        if (g->m_count == 0 && g->m_destroyAutomatically) {
            // Told before the deletion, so the group can still be read during the call. The index
            // stays put after the erase because the next group slides into this place.
            if (m_goneListener != nullptr) m_goneListener(m_goneContext, g);
            m_groups.erase(m_groups.begin() + static_cast<long>(k));
            delete g;
        } else {
            ++k;
        }
    }
}

// Cells are one diameter wide, so two particles closer than that lie in the same or adjoining
// cells. Looking at the own cell's later proxies, the cell to the right and three cells of the
// next row meets a pair from one side alone, so it is recorded once and adds its weight to both.
void TParticleSystem::FindPairs()
{
    float diameter = 2.0f * m_radius;
    float inverse = 1.0f / diameter;
    std::vector<SProxy> proxies;
    BuildProxies(m_position, inverse, &proxies);
    m_pairs.clear();
    m_weight.assign(m_position.size(), 0.0f);
    float d2 = diameter * diameter;
    for (size_t k = 0; k < proxies.size(); ++k) {
        int32_t a = proxies[k].index;
        b2Vec2 pa = m_position[a];
        int32_t cx = CellOf(pa.x, inverse), cy = CellOf(pa.y, inverse);
        auto visit = [&](int32_t b) {
            if (b == a) return;
            b2Vec2 d = m_position[b] - pa;
            float dist2 = b2Dot(d, d);
            if (dist2 >= d2) return;
            float dist = std::sqrt(dist2);
            // Half a diameter apart gives a weight of 0.5. Centres that coincide have no
            // direction, so the normal is then set to straight up.
            float w = 1.0f - dist * inverse;
            b2Vec2 n = dist > b2_epsilon ? (1.0f / dist) * d : b2Vec2(0.0f, 1.0f);
            m_pairs.push_back(SPair{a, b, w, n});
            m_weight[a] += w;
            m_weight[b] += w;
        };
        // Same cell: only the later proxies; then the cells to the right and the row below.
        for (size_t j = k + 1; j < proxies.size() && proxies[j].key == proxies[k].key; ++j) visit(proxies[j].index);
        ForEachInCells(proxies, cx + 1, cy, cx + 1, cy, visit);
        ForEachInCells(proxies, cx - 1, cy + 1, cx + 1, cy + 1, visit);
    }
}

// Replaces the velocities by the rigid motion with the same mean velocity and spin. It has to run
// after the pair forces and before the positions move, or the group would be pulled out of shape.
void TParticleSystem::SolveRigidGroups(float dt)
{
    for (TParticleGroup* g : m_groups) {
        if ((g->m_groupFlags & PARTICLE_GROUP_RIGID) == 0 || g->m_count == 0) continue;
        b2Vec2 c = g->GetCenter();
        b2Vec2 v = g->GetLinearVelocity();
        float w = g->GetAngularVelocity();
        for (int32_t i = g->m_first; i < g->m_first + g->m_count; ++i)
            m_velocity[i] = v + b2Cross(w, m_position[i] - c);
        b2Rot turn(w * dt);
        // The group's origin turns about the centre of mass, then travels with it, so it keeps its
        // place relative to the particles.
        g->m_transform.p = b2Mul(turn, g->m_transform.p - c) + c + dt * v;
        g->m_angle += w * dt;
        g->m_transform.q.Set(g->m_angle);
    }
}

void TParticleSystem::SolveCollisions(float dt)
{
    if (m_position.empty()) return;
    b2AABB all;
    all.lowerBound = all.upperBound = m_position[0];
    for (const b2Vec2& p : m_position) {
        all.lowerBound = b2Min(all.lowerBound, p);
        all.upperBound = b2Max(all.upperBound, p);
    }
    b2Vec2 margin(m_radius, m_radius);
    all.lowerBound -= margin;
    all.upperBound += margin;
    TFixtureCollector collector;
    m_world->QueryAABB(&collector, all);
    if (collector.fixtures.empty()) return;

    float inverse = 1.0f / (2.0f * m_radius);
    std::vector<SProxy> proxies;
    // Built afresh, since the particles have moved since FindPairs.
    BuildProxies(m_position, inverse, &proxies);
    float mass = GetParticleMass();
    for (b2Fixture* fixture : collector.fixtures) {
        b2Body* body = fixture->GetBody();
        const b2Transform& xf = body->GetTransform();
        bool dynamic = body->GetType() == b2_dynamicBody;
        const b2Shape* shape = fixture->GetShape();
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB box = fixture->GetAABB(child);
            int32_t cx0 = CellOf(box.lowerBound.x - m_radius, inverse), cy0 = CellOf(box.lowerBound.y - m_radius, inverse);
            int32_t cx1 = CellOf(box.upperBound.x + m_radius, inverse), cy1 = CellOf(box.upperBound.y + m_radius, inverse);
            ForEachInCells(proxies, cx0, cy0, cx1, cy1, [&](int32_t i) {
                if ((m_flags[i] & PARTICLE_WALL) != 0) return;
                float distance;
                b2Vec2 normal;
                b2Vec2 local = b2MulT(xf, m_position[i]);
                if (!SurfaceDistance(shape, child, local, &distance, &normal) || distance >= m_radius) return;
                normal = b2Mul(xf.q, normal);
                // Sets the centre one radius from the surface. With radius 1, a distance of 0.25
                // moves it by 0.75, and a distance of -0.5, inside the shape, by 1.5.
                m_position[i] += (m_radius - distance) * normal;
                b2Vec2 bodyVelocity = body->GetLinearVelocityFromWorldPoint(m_position[i]);
                float vn = b2Dot(m_velocity[i] - bodyVelocity, normal);
                if (vn >= 0.0f) return;
                // Takes away the approach speed and leaves the sliding speed, so there is no
                // bounce or friction. vn is negative, so the impulse below pushes the body inwards
                // by the momentum the particle lost.
                m_velocity[i] -= vn * normal;
                if (dynamic) body->ApplyLinearImpulse(mass * vn * normal, m_position[i], true);
            });
        }
    }
    (void)dt;
}

void TParticleSystem::Step(float dt)
{
    // Removals come first, and before the test of dt, so indices stay fixed for the rest of the
    // step and a step of no time still clears what was marked.
    RemoveMarked();
    int32_t count = GetParticleCount();
    if (count == 0 || !(dt > 0.0f)) return;
    float diameter = 2.0f * m_radius;
    // The speed that covers one diameter in one step: radius 1 and a step of 0.1 s give 20. It
    // scales the pressure and powder forces and is the speed limit further down.
    float criticalVelocity = diameter / dt;
    b2Vec2 gravity = dt * m_gravityScale * m_world->GetGravity();
    for (int32_t i = 0; i < count; ++i) m_velocity[i] += gravity;

    FindPairs();
    float pressurePerWeight = m_pressureStrength * criticalVelocity * criticalVelocity * m_density;
    // Multiplied with the pressure factor the density cancels and the strength times the critical
    // velocity is left, so pressure acts alike at any density the setter takes.
    float velocityPerPressure = dt / (m_density * diameter);
    for (const SPair& p : m_pairs) {
        uint32_t fa = m_flags[p.a], fb = m_flags[p.b];
        b2Vec2 dv(0.0f, 0.0f);
        // Pressure pushes crowded particles apart; powder particles only repel.
        if (((fa | fb) & PARTICLE_POWDER) == 0) {
            float ha = pressurePerWeight * std::max(0.0f, std::min(m_weight[p.a], MAX_WEIGHT) - MIN_WEIGHT);
            float hb = pressurePerWeight * std::max(0.0f, std::min(m_weight[p.b], MAX_WEIGHT) - MIN_WEIGHT);
            dv += velocityPerPressure * p.weight * (ha + hb) * p.normal;
        } else if (p.weight > 1.0f - PARTICLE_STRIDE) {
            // Grid neighbours of a filled shape sit 0.75 diameters apart with a weight of 0.25, so
            // powder at its made spacing feels no push; a weight of 0.5 gives 0.125 of the
            // critical velocity at strength 0.5.
            dv += m_powderStrength * criticalVelocity * (p.weight - (1.0f - PARTICLE_STRIDE)) * p.normal;
        }
        b2Vec2 relative = m_velocity[p.b] - m_velocity[p.a];
        float vn = b2Dot(relative, p.normal);
        // Acts on approaching pairs alone. At full damping an approach speed of 4 adds 2 along the
        // normal, so half of it is left.
        if (vn < 0.0f) dv -= (0.5f * std::min(1.0f, m_damping * p.weight) * vn) * p.normal;
        if (((fa | fb) & PARTICLE_VISCOUS) != 0) dv -= (0.5f * m_viscousStrength * p.weight) * relative;
        // Equal and opposite halves keep the pair's momentum. Later pairs see the velocities
        // already changed by earlier ones.
        m_velocity[p.a] -= 0.5f * dv;
        m_velocity[p.b] += 0.5f * dv;
    }

    SolveRigidGroups(dt);
    float limit2 = criticalVelocity * criticalVelocity;
    for (int32_t i = 0; i < count; ++i) {
        if ((m_flags[i] & PARTICLE_WALL) != 0) {
            m_velocity[i].SetZero();
            continue;
        }
        float v2 = b2Dot(m_velocity[i], m_velocity[i]);
        // Caps the speed at one diameter a step, keeping the direction; it comes after the rigid
        // groups so that their velocities are capped as well.
        if (v2 > limit2) m_velocity[i] *= std::sqrt(limit2 / v2);
        m_position[i] += dt * m_velocity[i];
    }
    SolveCollisions(dt);
}
