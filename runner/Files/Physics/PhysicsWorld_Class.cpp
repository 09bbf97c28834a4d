// PhysicsWorld_Class: the room's physics world, instance bodies, contacts and debug drawing (see the header).
#include "Files/Physics/PhysicsWorld_Class.h"

#include <box2d/b2_block_allocator.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Base/ProfileSection.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// The check hook and the live worlds
// ---------------------------------------------------------------------------------------------------

bool s_AssertHook = false;
// Physics_Assert puts this text after every message it reports. It holds 511 characters and the
// terminator, and longer text is cut off.
char s_AssertContext[512];

// Every world alive, so that a body is always destroyed through the world that made it.
std::vector<CPhysicsWorld*> s_Worlds;

// Compares Box2D worlds, not wrappers, since a body knows only its b2World. A wrapper has to be in
// s_Worlds for its bodies to be found, so the world's destructor takes itself off the list only
// after its instance bodies are gone.
CPhysicsWorld* WorldOfBody(const b2Body* body)
{
    for (CPhysicsWorld* w : s_Worlds)
        if (w->GetB2World() == body->GetWorld()) return w;
    return nullptr;
}

// The pointer is the one BindFixture stores in the body definition. Callers check the result for
// null before they use it.
CInstance* InstanceOf(const b2Body* body)
{
    return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

// Forgets fixtures and joints that Box2D removes by itself (with their body).
class TDestructionListener : public b2DestructionListener {
public:
    explicit TDestructionListener(CPhysicsWorld* world) : m_world(world) {}
    void SayGoodbye(b2Joint* joint) override
    {
        PhysicsJoint_Forget(joint);
    }
    // Box2D makes this call when a whole body is destroyed, but not for b2Body::DestroyFixture,
    // which is why CPhysicsObject::RemoveFixture calls ForgetFixture itself.
    void SayGoodbye(b2Fixture* fixture) override { m_world->ForgetFixture(fixture); }

private:
    CPhysicsWorld* m_world;
};

// Box2D 2.4 collides a chain on the right of its edges only; a chain here is solid on both sides, so that
// a floor or a room's outline holds bodies whatever order its points were given in. For each contact the
// chain's edge is turned to face the other shape's centre and then collided one-sided, with its
// neighbours as ghosts in the same order, so a body slides over the joins smoothly on either side. The
// chain stays one kit fixture: contacts, events and everything read back about it are as before.
class TTwoSidedChainContact : public b2Contact {
public:
    // Takes the place of Box2D's own chain contacts for circles and polygons, for every world.
    static void Install()
    {
        // The contact table is static and shared by every b2World in the process, so one
        // registration serves all worlds and later calls return at once.
        static bool installed = false;
        if (installed) return;
        installed = true;
        // Box2D fills its table on first use; filled now, the entries below are not overwritten later.
        if (!b2Contact::s_initialized) {
            b2Contact::InitializeRegisters();
            b2Contact::s_initialized = true;
        }
        // AddType also enters the mirrored pair and marks it as swapped, so Box2D hands over the
        // fixtures with the chain first whichever of the two it met first. Evaluate relies on this
        // when it casts fixture A's shape to a chain.
        b2Contact::AddType(&Create, &Destroy, b2Shape::e_chain, b2Shape::e_circle);
        b2Contact::AddType(&Create, &Destroy, b2Shape::e_chain, b2Shape::e_polygon);
    }

    TTwoSidedChainContact(b2Fixture* chain, int32 index, b2Fixture* other, int32 otherIndex)
        : b2Contact(chain, index, other, otherIndex) {}

    // Box2D calls this whenever it updates the contact. The side is chosen afresh from the current
    // transforms each time, so nothing about it is stored in the contact.
    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override
    {
        b2EdgeShape edge;
        // GetChildEdge fills in the two end points and both ghost neighbours, and marks the edge
        // as one-sided.
        static_cast<const b2ChainShape*>(m_fixtureA->GetShape())->GetChildEdge(&edge, m_indexA);
        const b2Shape* other = m_fixtureB->GetShape();
        // The other shape's centre in the chain's frame, reckoned as Box2D's edge collision reckons it.
        b2Vec2 centre = other->GetType() == b2Shape::e_circle
                            ? b2MulT(xfA, b2Mul(xfB, static_cast<const b2CircleShape*>(other)->m_p))
                            : b2Mul(b2MulT(xfA, xfB), static_cast<const b2PolygonShape*>(other)->m_centroid);
        // The right-hand normal of (x, y) is (y, -x). For an edge from (0,0) to (10,0) it is
        // (0,-10). A centre at (5,-1) gives a dot product of 10 and the edge stays as it is. A
        // centre at (5,1) gives -10, so the edge is turned round and its normal becomes (0,10). A
        // centre exactly on the line gives 0 and keeps the given direction.
        b2Vec2 along = edge.m_vertex2 - edge.m_vertex1;
        b2Vec2 right(along.y, -along.x);
        if (b2Dot(right, centre - edge.m_vertex1) < 0.0f) {
            const b2EdgeShape forward = edge;  // SetOneSided takes its points by reference
            edge.SetOneSided(forward.m_vertex3, forward.m_vertex2, forward.m_vertex1, forward.m_vertex0);
        }
        if (other->GetType() == b2Shape::e_circle)
            b2CollideEdgeAndCircle(manifold, &edge, xfA, static_cast<const b2CircleShape*>(other), xfB);
        else
            b2CollideEdgeAndPolygon(manifold, &edge, xfA, static_cast<const b2PolygonShape*>(other), xfB);
    }

private:
    static b2Contact* Create(b2Fixture* chain, int32 index, b2Fixture* other, int32 otherIndex,
                             b2BlockAllocator* allocator)
    {
        // Contacts come from the world's block allocator, so the object is built in place with
        // placement new and must be taken down by Destroy below, not by delete.
        void* memory = allocator->Allocate(sizeof(TTwoSidedChainContact));
        return new (memory) TTwoSidedChainContact(chain, index, other, otherIndex);
    }

    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator)
    {
        // The destructor is called by hand because of the placement new in Create. Free must be
        // given the same size as Allocate was, since the allocator picks its pool by that size.
        static_cast<TTwoSidedChainContact*>(contact)->~TTwoSidedChainContact();
        allocator->Free(contact, sizeof(TTwoSidedChainContact));
    }
};

}  // namespace

void Physics_InitAssertHook()
{
    // Until this is set, Physics_Assert reports nothing. The checks that call it still refuse bad
    // input, only silently.
    s_AssertHook = true;
    s_AssertContext[0] = '\0';
}

void Physics_RemoveAssertHook() { s_AssertHook = false; }

bool Physics_AssertHookInstalled() { return s_AssertHook; }

void Physics_SetAssertContext(const char* text)
{
    // Nothing is stored while the hook is off, and a null text leaves the earlier context in
    // place.
    if (!s_AssertHook || text == nullptr) return;
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it is.
    std::snprintf(s_AssertContext, sizeof s_AssertContext, "%s", text);
}

// Only reports, and never stops the caller. Code that finds a bad value must still return by
// itself after calling this, as the mass checks do. A true condition does nothing.
void Physics_Assert(bool condition, const wchar_t* text)
{
    if (condition || !s_AssertHook) return;
    char message[1024];
    std::snprintf(message, sizeof message, "%ls %s", text, s_AssertContext);
    ShowErrorReport(message, false);
}

// Answers whether Box2D could recompute a dynamic body's mass from these parts without failing an
// assertion. It changes nothing, so callers ask before they touch the body. With no parts, or with
// every density 0, the inertia stays 0 and the answer is true.
bool Physics_MassAccepted(const SPhysicsMassPart* parts, int32_t count, bool fixedRotation)
{
    // The sums of b2Body::ResetMassData, operation for operation, so that the answer is Box2D's own.
    float mass = 0.0f, inertia = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        if (parts[i].density == 0.0f) continue;
        const b2Shape* shape = parts[i].shape;
        // Written as a negated comparison so that an area which is not a number is refused along
        // with one that is too small.
        if (shape->GetType() == b2Shape::e_polygon &&
            !(PhysicsShape_PolygonArea(*static_cast<const b2PolygonShape*>(shape)) > 2.0f * b2_epsilon)) {
            Physics_Assert(false, L"area > b2_epsilon");
            return false;
        }
        b2MassData data;
        shape->ComputeMass(&data, parts[i].density);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    }
    // With no inertia or with fixed rotation, Box2D sets the inertia to 0 without asserting, so
    // there is nothing left to check.
    if (!(inertia > 0.0f) || fixedRotation) return true;
    // Moves the summed inertia from the body's origin to its centre of mass. A 2 by 2 square of
    // density 1 centred at (3,0) has mass 4 and inertia 38.67 about the origin. Taking off 4 * 9 =
    // 36 leaves 2.67, which is accepted. Rounding can push a tiny shape far from the origin to 0
    // or below, and that is refused.
    if (mass > 0.0f) {
        centre *= 1.0f / mass;
        inertia -= mass * b2Dot(centre, centre);
    }
    if (!(mass > 0.0f) || !(inertia > 0.0f)) {
        Physics_Assert(false, L"m_I > 0.0f");
        return false;
    }
    return true;
}

namespace {

// The mass parts of a body's fixtures in list order, one left out or given another density.
std::vector<SPhysicsMassPart> MassParts(b2Body* body, const b2Fixture* left = nullptr, const b2Fixture* changed = nullptr,
                                        float density = 0.0f)
{
    // The order of the list is kept because float sums depend on the order in which they are
    // added, and the answer has to match the sum Box2D will make.
    std::vector<SPhysicsMassPart> parts;
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        if (f != left) parts.push_back({f->GetShape(), f == changed ? density : f->GetDensity()});
    return parts;
}

// Box2D computes mass from fixtures for dynamic bodies only, so static and kinematic bodies pass
// whatever their parts are.
bool BodyMassAccepted(b2Body* body, const std::vector<SPhysicsMassPart>& parts, bool fixedRotation)
{
    return body->GetType() != b2_dynamicBody ||
           Physics_MassAccepted(parts.data(), static_cast<int32_t>(parts.size()), fixedRotation);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CPhysicsObject
// ---------------------------------------------------------------------------------------------------

CPhysicsObject::CPhysicsObject(b2Body* body, int32_t category, float offsetX, float offsetY)
    : m_body(body), m_offset(offsetX, offsetY), m_previous(body->GetPosition()), m_category(category) {}

// Takes the joints first, then the body, then the slot array. If DestroyBody has already run,
// ForgetBody has cleared m_body and only the array is left to free. The fixtures belong to the
// body and go with it.
CPhysicsObject::~CPhysicsObject()
{
    if (m_body != nullptr) {
        CPhysicsWorld* world = WorldOfBody(m_body);
        if (world != nullptr) {
            // The ids are gathered before any joint goes: one delete can take several edges of this body
            // (a gear joint whose two joints both end here sits on it twice; deleting a revolute or
            // prismatic joint takes the gears made from it), so the edge list is not walked while it changes.
            std::vector<int32_t> ids;
            // Joints without a record are passed over here, and Box2D removes them together with
            // the body.
            for (b2JointEdge* edge = m_body->GetJointList(); edge != nullptr; edge = edge->next)
                if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(edge->joint)) ids.push_back(record->GetID());
            for (int32_t id : ids) world->DeleteJoint(id);
            world->DestroyBody(this);
        }
    }
    if (m_fixtures != nullptr) MemoryManager::Free(m_fixtures);
}

// Gives the fixture a number that stays its name for as long as it exists. Numbers come from a
// counter that only goes up, so one that belonged to a removed fixture is not handed out again. A
// slot is stored only if the fixture is really on this body, but the number is used up either way.
int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    int32_t index = m_nextIndex++;
    for (b2Fixture* f = m_body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        if (f != fixture) continue;
        if (m_fixtureCount == m_fixtureCapacity) {
            // The array grows to 4 slots, then 8, then 16, so adding many fixtures does not
            // reallocate every time.
            m_fixtureCapacity = m_fixtureCapacity == 0 ? 4 : m_fixtureCapacity * 2;
            m_fixtures = static_cast<SFixtureSlot*>(MemoryManager::ReAlloc(
                m_fixtures, static_cast<uint32_t>(m_fixtureCapacity * sizeof(SFixtureSlot)), __FILE__, __LINE__));
        }
        m_fixtures[m_fixtureCount++] = SFixtureSlot{index, fixture};
        break;
    }
    return index;
}

// The number is a key and not a position in the array, because RemoveFixture changes the order of
// the slots. Unknown numbers give null, which the getters below turn into 0 and the setters into
// doing nothing.
b2Fixture* CPhysicsObject::FindFixture(int32_t index) const
{
    for (int32_t i = 0; i < m_fixtureCount; ++i)
        if (m_fixtures[i].index == index) return m_fixtures[i].fixture;
    return nullptr;
}

// Returns false both for an unknown number and when the fixtures left behind would give a mass
// that Box2D refuses. In the second case the fixture stays on the body.
bool CPhysicsObject::RemoveFixture(int32_t index)
{
    for (int32_t i = 0; i < m_fixtureCount; ++i) {
        if (m_fixtures[i].index != index) continue;
        b2Fixture* fixture = m_fixtures[i].fixture;
        // Box2D recomputes the mass from the fixtures that stay.
        if (!BodyMassAccepted(m_body, MassParts(m_body, fixture), m_body->IsFixedRotation())) return false;
        // Contact records may still point at this fixture, so they are cleared while the pointer
        // is valid. Afterwards its memory can be given to a new fixture, which an old record would
        // then seem to name.
        if (CPhysicsWorld* world = WorldOfBody(m_body)) world->ForgetFixture(fixture);
        m_body->DestroyFixture(fixture);
        // The last slot fills the gap, so slots numbered 0, 1, 2 become 2, 1 when 0 is removed.
        // The numbers held by callers stay correct because lookups go by the stored index.
        m_fixtures[i] = m_fixtures[--m_fixtureCount];
        return true;
    }
    return false;
}

float CPhysicsObject::GetFixtureFriction(int32_t index) const
{
    b2Fixture* f = FindFixture(index);
    return f != nullptr ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetFixtureDensity(int32_t index) const
{
    b2Fixture* f = FindFixture(index);
    return f != nullptr ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetFixtureRestitution(int32_t index) const
{
    b2Fixture* f = FindFixture(index);
    return f != nullptr ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFixtureFriction(int32_t index, float v)
{
    // Box2D mixes friction when a contact begins, so contacts that already exist keep their old
    // value. The same holds for restitution below.
    if (b2Fixture* f = FindFixture(index)) f->SetFriction(v);
}

void CPhysicsObject::SetFixtureRestitution(int32_t index, float v)
{
    if (b2Fixture* f = FindFixture(index)) f->SetRestitution(v);
}

void CPhysicsObject::SetFixtureDensity(int32_t index, float v)
{
    if (b2Fixture* f = FindFixture(index)) {
        // Refuses negative, infinite and not-a-number densities before Box2D would assert on them.
        if (!(b2IsValid(v) && v >= 0.0f)) {
            Physics_Assert(false, L"b2IsValid(density) && density >= 0.0f");
            return;
        }
        if (!BodyMassAccepted(m_body, MassParts(m_body, nullptr, f, v), m_body->IsFixedRotation())) return;
        // b2Fixture::SetDensity only stores the number, and the body's mass changes when
        // ResetMassData runs. That call also replaces any mass given through SetMassData.
        f->SetDensity(v);
        m_body->ResetMassData();
    }
}

void CPhysicsObject::SetFixedRotation(bool v)
{
    // Setting the same value again returns early, so it does not count as a change that needs the
    // mass check.
    if (v == m_body->IsFixedRotation()) return;
    // Box2D recomputes the mass after this change. Turning rotation back on is the riskier
    // direction, because the inertia about the centre of mass then has to be above 0 again.
    if (!BodyMassAccepted(m_body, MassParts(m_body), v)) return;
    m_body->SetFixedRotation(v);
}

// Takes metres, not pixels, and places the body's origin while keeping its angle. The body jumps
// there without sweeping through what lies between, and it is woken because SetTransform does not
// do so.
void CPhysicsObject::SetPosition(float x, float y)
{
    m_body->SetTransform(b2Vec2(x, y), m_body->GetAngle());
    m_body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees)
{
    // Degrees become radians with the sign unchanged, so 90 gives about 1.571. BindFixture and
    // WriteBackInstances negate the angle when they convert to and from the image angle, and a
    // caller here must allow for that itself.
    m_body->SetTransform(m_body->GetPosition(), degrees * PI_SINGLE / 180.0f);
    m_body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    // Box2D ignores a velocity set on a static body, so a static body that is told to move becomes
    // kinematic first. A velocity of zero leaves the type alone, and a later stop does not turn
    // the body back into a static one.
    if (vx * vx + vy * vy > 0.0f && m_body->GetType() == b2_staticBody) m_body->SetType(b2_kinematicBody);
    m_body->SetLinearVelocity(b2Vec2(vx, vy));
    m_body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    // Unlike SetLinearVelocity this does not change the body's type, so a static body stays still.
    m_body->SetAngularVelocity(degreesPerSecond * PI_SINGLE / 180.0f);
    m_body->SetAwake(true);
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy)
{
    // The point comes first in this method's arguments but second in Box2D's. Both are in world
    // coordinates, and the last argument wakes a sleeping body.
    m_body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy)
{
    m_body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy)
{
    // The force is only rotated by the body's angle, while the point is rotated and also moved to
    // the body's position. For a body at (2,3) turned by 90 degrees, the local point (1,0) becomes
    // (2,4) and the local force (5,0) becomes (0,5).
    m_body->ApplyForce(m_body->GetWorldVector(b2Vec2(fx, fy)), m_body->GetWorldPoint(b2Vec2(px, py)), true);
}

void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy)
{
    m_body->ApplyLinearImpulse(m_body->GetWorldVector(b2Vec2(ix, iy)), m_body->GetWorldPoint(b2Vec2(px, py)), true);
}

void CPhysicsObject::ApplyTorque(float torque) { m_body->ApplyTorque(torque, true); }

void CPhysicsObject::ApplyAngularImpulse(float impulse) { m_body->ApplyAngularImpulse(impulse, true); }

// Overrides the mass that Box2D worked out from the fixtures. The override lasts until the mass is
// next recomputed, for example by SetFixtureDensity or by adding a fixture with a density. The
// centre is in the body's own frame, and the inertia is about the body's origin.
void CPhysicsObject::SetMassData(float mass, float centreX, float centreY, float inertia)
{
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    // b2Body::SetMassData moves the inertia to the centre of mass (a mass of 0 or less counting as 1) and
    // asserts that it stays above 0: such mass data is refused here.
    if (m_body->GetType() == b2_dynamicBody && inertia > 0.0f && !m_body->IsFixedRotation()) {
        float used = mass > 0.0f ? mass : 1.0f;
        // With mass 2 and centre (1,0), an inertia of 1.5 would leave -0.5 and is refused, while 3
        // leaves 1 and is accepted.
        if (!(inertia - used * b2Dot(data.center, data.center) > 0.0f)) {
            Physics_Assert(false, L"m_I > 0.0f");
            return;
        }
    }
    m_body->SetMassData(&data);
    m_body->SetAwake(true);
}

void CPhysicsObject::DebugDraw(float pixelsPerMetre)
{
    if (m_body == nullptr) return;
    DebugDrawFixtures(pixelsPerMetre);
    DebugDrawJoints(pixelsPerMetre);
}

void CPhysicsObject::DebugDrawFixtures(float k)
{
    b2Vec2 p = m_body->GetPosition();
    float angle = m_body->GetAngle();
    float c = std::cos(angle), s = std::sin(angle);
    for (b2Fixture* f = m_body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_polygon) {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            for (int32 i = 0; i < poly->m_count; ++i) {
                // The remainder wraps the last vertex round to the first, which closes the
                // outline. Each corner is then rotated by the body's angle, moved to its position
                // and scaled to pixels, in that order.
                b2Vec2 a = poly->m_vertices[i], b = poly->m_vertices[(i + 1) % poly->m_count];
                Draw_Line((p.x + a.x * c - a.y * s) * k, (p.y + a.x * s + a.y * c) * k, (p.x + b.x * c - b.y * s) * k,
                          (p.y + b.x * s + b.y * c) * k);
            }
        } else if (shape->GetType() == b2Shape::e_circle) {
            float r = shape->m_radius;
            Draw_Ellipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, true);
        }
    }
}

// Box2D lists a joint with both of its bodies, so a joint between two drawn bodies is visited once
// for each of them.
void CPhysicsObject::DebugDrawJoints(float k)
{
    for (b2JointEdge* edge = m_body->GetJointList(); edge != nullptr; edge = edge->next) {
        b2Joint* joint = edge->joint;
        b2Vec2 a = joint->GetAnchorA(), b = joint->GetAnchorB();
        switch (PhysicsJoint_KindOf(joint)) {
        case PHYSICS_JOINT_REVOLUTE:
            // The 2 pixel arms are added after scaling, so the cross at the anchor has the same
            // size on screen at any scale.
            Draw_Line(a.x * k - 2.0f, a.y * k - 2.0f, a.x * k + 2.0f, a.y * k + 2.0f);
            Draw_Line(a.x * k - 2.0f, a.y * k + 2.0f, a.x * k + 2.0f, a.y * k - 2.0f);
            break;
        case PHYSICS_JOINT_PRISMATIC: {
            b2Vec2 p = m_body->GetPosition();
            Draw_Line(a.x * k, a.y * k, p.x * k, p.y * k);
            break;
        }
        case PHYSICS_JOINT_DISTANCE:
            Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
            break;
        case PHYSICS_JOINT_PULLEY: {
            auto* pulley = static_cast<b2PulleyJoint*>(joint);
            b2Vec2 ga = pulley->GetGroundAnchorA(), gb = pulley->GetGroundAnchorB();
            // Each body draws only its own side of the rope, up to its own ground anchor. The line
            // between the two ground anchors is drawn for either body.
            if (joint->GetBodyA() == m_body)
                Draw_Line(a.x * k, a.y * k, ga.x * k, ga.y * k);
            else
                Draw_Line(b.x * k, b.y * k, gb.x * k, gb.y * k);
            Draw_Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
            break;
        }
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Box2D callbacks
// ---------------------------------------------------------------------------------------------------

void CRunnerContactListener::BeginContact(b2Contact* contact)
{
    // A contact with a sensor is never solved, so PostSolve is not called for it and its start is
    // the moment to record it. Solid contacts are left to PostSolve.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->RecordContact(contact);
}

// The contact is only recorded here. The world is locked during a step, and bodies cannot be
// created or destroyed then, so the events wait for DispatchContacts.
void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { m_world->RecordContact(contact); }

bool CRunnerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b)
{
    const b2Filter& fa = a->GetFilterData();
    const b2Filter& fb = b->GetFilterData();
    // Two fixtures in the same nonzero group ignore their categories: both in group 3 always
    // collide, both in group -3 never do. Different groups, or group 0, fall through to the masks.
    if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0) return fa.groupIndex > 0;
    // The bits are read from the user data because the fields of b2Filter hold only 16 bits each.
    SPhysicsFilterBits ba = PhysicsFilter_Unpack(a->GetUserData().pointer);
    SPhysicsFilterBits bb = PhysicsFilter_Unpack(b->GetUserData().pointer);
    // Both sides have to agree. Category 1 with mask 2 meets category 2 with mask 1, but if either
    // mask lacks the other's bit the pair passes through. A fixture with no bits at all can
    // collide only through its group.
    return (ba.mask & bb.category) != 0 && (ba.category & bb.mask) != 0;
}

// The world's scale is metres per pixel, so drawing needs its inverse: 0.1 gives 10 pixels to a
// metre.
float CPhysicsDebugRender::Scale() const { return 1.0f / m_world->GetPixelToMetreScale(); }

int CPhysicsDebugRender::ToColour(const b2Color& colour)
{
    auto byte = [](float v) { return static_cast<int>(static_cast<int64_t>(v * 256.0f) & 0xFF); };
    // Red goes in the low byte and blue in the third, so red 0.5, green 0.25 and blue 0 give
    // 0x004080.
    return byte(colour.b) << 16 | byte(colour.g) << 8 | byte(colour.r);
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour)
{
    float k = Scale();
    Draw_SetColour(ToColour(colour));
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = v[i];
        const b2Vec2& b = v[(i + 1) % count];
        Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour)
{
    float k = Scale();
    Draw_SetColour(ToColour(colour));
    // Cuts the polygon into a fan of triangles that share vertex 0, so 5 vertices give 3
    // triangles. This covers the shape exactly because Box2D's polygons are convex.
    for (int32 i = 2; i < count; ++i)
        Draw_Triangle(v[0].x * k, v[0].y * k, v[i - 1].x * k, v[i - 1].y * k, v[i].x * k, v[i].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float r, const b2Color& colour)
{
    float k = Scale();
    Draw_SetColour(ToColour(colour));
    Draw_Ellipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, true);
}

// The axis argument is not used, so the drawn disc does not show how far the body has turned.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&, const b2Color& colour)
{
    float k = Scale();
    Draw_SetColour(ToColour(colour));
    Draw_Ellipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, false);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float r, const SParticleColour* colours, int32 count)
{
    float k = Scale();
    for (int32 i = 0; i < count; ++i) {
        // Packed in the same byte order as ToColour. Without a colour array the particles take
        // whatever drawing colour is already set.
        if (colours != nullptr) Draw_SetColour(colours[i].r | colours[i].g << 8 | colours[i].b << 16);
        const b2Vec2& c = centres[i];
        Draw_Ellipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, true);
    }
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    float k = Scale();
    Draw_SetColour(ToColour(colour));
    Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf)
{
    float k = Scale();
    // The axis length is in metres, so at 0.1 metres per pixel each arm is 4 pixels long.
    const float axis = 0.4f;
    b2Vec2 p = xf.p;
    b2Vec2 x = p + axis * xf.q.GetXAxis();
    b2Vec2 y = p + axis * xf.q.GetYAxis();
    // With red in the low byte, the x axis is drawn red and the y axis below blue.
    Draw_SetColour(0x0000FF);
    Draw_Line(p.x * k, p.y * k, x.x * k, x.y * k);
    Draw_SetColour(0xFF0000);
    Draw_Line(p.x * k, p.y * k, y.x * k, y.y * k);
}

// ---------------------------------------------------------------------------------------------------
// The world
// ---------------------------------------------------------------------------------------------------

CPhysicsWorld::CPhysicsWorld(float pixelToMetreScale, int32_t updateSpeed)
    : m_updateSpeed(updateSpeed), m_iterations(10), m_scale(pixelToMetreScale)
{
    m_world = new b2World(b2Vec2(0.0f, 10.0f));
    Init();
}

// Copies the settings and the gravity only. The new object gets its own b2World, and its bodies,
// joints, particles, categories and pause state all start empty.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : m_updateSpeed(other.m_updateSpeed), m_iterations(other.m_iterations), m_scale(other.m_scale)
{
    m_world = new b2World(other.m_world->GetGravity());
    Init();
}

void CPhysicsWorld::Init()
{
    TTwoSidedChainContact::Install();
    // ForgetFixture compares against this record at any time, even before a contact has been
    // dispatched, so its pointers must start out null.
    std::memset(static_cast<void*>(&m_dispatching), 0, sizeof m_dispatching);
    m_paused = false;
    m_currentContact = nullptr;
    m_groups = nullptr;
    m_groupCount = 0;
    m_listener = new CRunnerContactListener(this);
    m_world->SetContactListener(m_listener);
    m_filter = new CRunnerContactFilter();
    m_world->SetContactFilter(m_filter);
    m_destruction = new TDestructionListener(this);
    m_world->SetDestructionListener(m_destruction);
    // An owner of -1 marks a free slot, which is what AssignCollisionCategory looks for.
    for (SCollisionCategory& c : m_categories) c = SCollisionCategory{-1, 0, 0};
    m_debugRender = new CPhysicsDebugRender(this);
    m_world->SetDebugDraw(m_debugRender);
    m_particles = new TParticleSystem(m_world);
    m_particles->SetGroupGoneListener(&CPhysicsWorld::ParticleGroupGone, this);
    // From here WorldOfBody can find this world, which CPhysicsObject needs in order to remove
    // fixtures and to destroy its body.
    s_Worlds.push_back(this);
}

CPhysicsWorld::~CPhysicsWorld()
{
    for (int32_t i = 0; i < m_groupCount; ++i)
        if (GetParticleGroup(i) != nullptr) DestroyParticleGroupAt(i);
    // Destroying bodies ends their contacts, and Box2D reports that to the contact listener, so
    // the listener is detached before it is deleted.
    m_world->SetContactListener(nullptr);
    delete m_listener;
    // Every instance whose body lives here loses it now, whether or not this is the current room's world,
    // so that no instance keeps a body of a deleted world; then the joints' records go.
    DeleteInstanceBodies();
    // The destruction listener is still attached during these two calls, so whatever Box2D removes
    // along with a body is forgotten as well.
    DeleteAllJoints();
    // The particle system was built on the Box2D world, so it goes while that world still exists.
    delete m_particles;
    m_world->SetDestructionListener(nullptr);
    delete m_destruction;
    delete m_world;
    delete m_debugRender;
    delete m_filter;
    ReleaseGroupShape();
    if (m_groups != nullptr) MemoryManager::Free(m_groups);
    // This must come after DeleteInstanceBodies, because the destructor of each CPhysicsObject
    // looks its world up in this list and would skip destroying its body if the world were
    // missing.
    for (size_t i = 0; i < s_Worlds.size(); ++i) {
        if (s_Worlds[i] == this) {
            s_Worlds.erase(s_Worlds.begin() + static_cast<long>(i));
            break;
        }
    }
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    m_world->SetGravity(b2Vec2(x, y));
    // Sleeping bodies do not notice a change of gravity, so dynamic ones are woken to start
    // falling. With zero gravity there is nothing to fall towards and they may sleep on.
    if (x == 0.0f && y == 0.0f) return;
    for (b2Body* b = m_world->GetBodyList(); b != nullptr; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

// Turns the offset about the origin, so (3,0) at a quarter turn becomes (0,3). The offset is taken
// by value, so the result may be written over the caller's own variable.
void CPhysicsWorld::RotateOffset(float angle, b2Vec2 offset, b2Vec2* out)
{
    if (offset.x == 0.0f && offset.y == 0.0f) {
        *out = offset;
        return;
    }
    float c = std::cos(angle), s = std::sin(angle);
    out->Set(offset.x * c - offset.y * s, offset.y * c + offset.x * s);
}

// ---------------------------------------------------------------------------------------------------
// Collision categories
// ---------------------------------------------------------------------------------------------------

int32_t CPhysicsWorld::FindCollisionCategory(int32_t objectIndex) const
{
    for (int32_t i = 0; i < PHYSICS_CATEGORIES; ++i)
        if (m_categories[i].owner == objectIndex) return i;
    return -1;
}

// Gives an owner one slot however often it asks, and otherwise the first free slot. Slot i stands
// for bit i, so slot 3 has category 8. The mask starts at 0 and is filled in by
// GetCollisionCategory.
int32_t CPhysicsWorld::AssignCollisionCategory(int32_t ownerIndex)
{
    int32_t slot = FindCollisionCategory(ownerIndex);
    if (slot >= 0) return slot;
    for (int32_t i = 0; i < PHYSICS_CATEGORIES; ++i) {
        if (m_categories[i].owner != -1) continue;
        m_categories[i] = SCollisionCategory{ownerIndex, 1u << i, 0u};
        return i;
    }
    // Every slot is taken. The report lets the game go on, and the -1 makes BindFixture give the
    // fixture empty bits.
    const char* name = Object_GetName(ownerIndex);
    char* text = String_Printf("Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                               "collision overheads where possible.",
                               name != nullptr ? name : "<undefined>");
    ShowErrorReport(text, false);
    MemoryManager::Free(text);
    return -1;
}

namespace {

int32_t PairCount(int32_t objectIndex)
{
    int32_t n = 0;
    for (int32_t i = 0; i < Object_CollisionPairCount; ++i) {
        // A pair of an object with itself counts once, and GetCollisionCategory gathers it once as
        // well, so the two counts can be compared.
        const SCollisionPair& p = Object_CollisionPairs[i];
        if (p.a == objectIndex || p.b == objectIndex) ++n;
    }
    return n;
}

}  // namespace

// Lets a child object share its ancestor's slot, which saves categories. The walk goes up while
// the parent takes part in as many pairs as the starting object. If object 7 and its parent 3 both
// have 2 pairs, 3 becomes the owner; if 3 has only 1, object 7 keeps its own slot. Only the counts
// are compared, not the partners.
int32_t CPhysicsWorld::FindCategoryOwner(int32_t objectIndex, int32_t pairCount) const
{
    int32_t owner = objectIndex;
    // A bounded walk: a damaged parent chain that loops ends after as many steps as there are objects.
    for (int32_t guard = 0; guard < 100000; ++guard) {
        CObject* object = Object_FindByIndex(owner);
        if (object == nullptr) break;
        int32_t parent = object->GetParentIndex();
        if (!Object_Exists(parent) || parent == owner || PairCount(parent) != pairCount) break;
        owner = parent;
    }
    return owner;
}

int32_t CPhysicsWorld::GetCollisionCategory(int32_t objectIndex)
{
    std::vector<int32_t> others;
    for (int32_t i = 0; i < Object_CollisionPairCount; ++i) {
        const SCollisionPair& p = Object_CollisionPairs[i];
        if (p.a == objectIndex)
            others.push_back(p.b);
        else if (p.b == objectIndex)
            others.push_back(p.a);
    }
    // An object without any collision pair needs no category, so it does not use up a slot.
    if (others.empty()) return -1;
    int32_t owner = FindCategoryOwner(objectIndex, static_cast<int32_t>(others.size()));
    int32_t slot = AssignCollisionCategory(owner);
    if (slot < 0) return -1;
    for (int32_t other : others) {
        for (int32_t j = 0; j < PHYSICS_CATEGORIES; ++j) {
            if (m_categories[j].owner != other) continue;
            // Both masks are set, since ShouldCollide asks both sides. If A gets slot 0 while B
            // has none yet, A's mask stays 0. When B then gets slot 1, B's mask gains 1 and A's
            // gains 2. Fixtures of A made earlier still carry the old mask until
            // UpdateCollisionFilters runs.
            m_categories[slot].maskBits |= m_categories[j].categoryBits;
            m_categories[j].maskBits |= m_categories[slot].categoryBits;
        }
    }
    return slot;
}

void CPhysicsWorld::UpdateCollisionFilters()
{
    for (b2Body* b = m_world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* inst = InstanceOf(b);
        if (inst == nullptr || inst->i_physicsobject == nullptr) continue;
        int32_t slot = inst->i_physicsobject->GetCollisionCategory();
        if (slot < 0) continue;
        SPhysicsFilterBits bits{m_categories[slot].categoryBits, m_categories[slot].maskBits};
        for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            // Refilter makes Box2D check the fixture's contacts again and look for new pairs, so
            // fixtures whose bits are already right are left alone.
            if (f->GetUserData().pointer == PhysicsFilter_Pack(bits)) continue;
            f->GetUserData().pointer = PhysicsFilter_Pack(bits);
            f->Refilter();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Bodies
// ---------------------------------------------------------------------------------------------------

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY)
{
    // The first fixture bound to an instance creates its body, and later ones join that body. The
    // result is the fixture's number from AddFixture, or -1 if anything is refused.
    if (!fixture->FinaliseShape(instance)) return -1;
    b2FixtureDef* def = fixture->GetDefinition();
    if (def->shape == nullptr || def->shape->GetChildCount() == 0) {
        const char* name = Object_GetName(instance->GetObjectIndex());
        char* text = String_Printf("No fixture shape data present for %s\n", name != nullptr ? name : "<undefined>");
        ShowErrorMessage(text, true);
        MemoryManager::Free(text);
        return -1;
    }
    int32_t slot = GetCollisionCategory(instance->GetObjectIndex());
    // Without a category both values are 0, and ShouldCollide then lets the fixture touch others
    // only through a shared positive group.
    SPhysicsFilterBits bits = slot >= 0 ? SPhysicsFilterBits{m_categories[slot].categoryBits, m_categories[slot].maskBits}
                                        : SPhysicsFilterBits{0u, 0u};
    *fixture->GetFilterBits() = bits;
    // These two fields keep just the low 16 bits. The full values travel in the user data, and
    // that is where ShouldCollide reads them.
    def->filter.categoryBits = static_cast<uint16_t>(bits.category);
    def->filter.maskBits = static_cast<uint16_t>(bits.mask);
    def->userData.pointer = PhysicsFilter_Pack(bits);

    // The body exists already, so the damping, awake state, kinematic flag and offset of this
    // fixture have no effect. Only its shape and its own material values are added.
    if (CPhysicsObject* object = instance->i_physicsobject) {
        b2Body* body = object->GetBody();
        if (body == nullptr) return -1;
        // A fixture with a density makes Box2D recompute the mass, the new fixture first in the list.
        if (def->density > 0.0f) {
            std::vector<SPhysicsMassPart> parts = MassParts(body);
            parts.insert(parts.begin(), SPhysicsMassPart{def->shape, def->density});
            if (!BodyMassAccepted(body, parts, body->IsFixedRotation())) return -1;
        }
        return object->AddFixture(body->CreateFixture(def));
    }
    b2BodyDef bodyDef;
    // Density decides first: anything above 0 makes a dynamic body even when the kinematic flag is
    // set. That flag matters only for a fixture without density.
    if (def->density > 0.0f)
        bodyDef.type = b2_dynamicBody;
    else if (fixture->GetKinematic())
        bodyDef.type = b2_kinematicBody;
    else
        bodyDef.type = b2_staticBody;
    bodyDef.linearDamping = fixture->GetLinearDamping();
    bodyDef.angularDamping = fixture->GetAngularDamping();
    // Image angles run the opposite way to Box2D's, so 90 degrees becomes about -1.571 radians.
    // WriteBackInstances turns the sign back.
    bodyDef.angle = instance->i_imageangle * PI_SINGLE / -180.0f;
    bodyDef.awake = fixture->GetAwake();
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Vec2 rotated;
    RotateOffset(bodyDef.angle, b2Vec2(offsetX, offsetY), &rotated);
    // The offset leads from the body to the instance. With an instance at x 100, an offset of -8,
    // no rotation and a scale of 0.1, the body goes to 10.8 metres. WriteBackInstances returns 108
    // - 8 = 100.
    bodyDef.position.Set((instance->i_x - rotated.x) * m_scale, (instance->i_y - rotated.y) * m_scale);
    // What b2Body's constructor asserts, and the mass of the one fixture of a new dynamic body.
    const wchar_t* refused = nullptr;
    if (!bodyDef.position.IsValid())
        refused = L"bd->position.IsValid()";
    else if (!b2IsValid(bodyDef.angle))
        refused = L"b2IsValid(bd->angle)";
    else if (!b2IsValid(bodyDef.linearDamping))
        refused = L"b2IsValid(bd->linearDamping)";
    else if (!b2IsValid(bodyDef.angularDamping))
        refused = L"b2IsValid(bd->angularDamping)";
    // The checks run before CreateBody, so a refusal leaves neither a body in the world nor an
    // object on the instance.
    if (refused != nullptr) {
        Physics_Assert(false, refused);
        return -1;
    }
    SPhysicsMassPart part{def->shape, def->density};
    if (bodyDef.type == b2_dynamicBody && !Physics_MassAccepted(&part, 1, false)) return -1;
    // b2Body's constructor asserts a damping of 0 or more; its setters take any: a negative damping is
    // given after the body is made.
    float linearDamping = bodyDef.linearDamping, angularDamping = bodyDef.angularDamping;
    bodyDef.linearDamping = std::max(linearDamping, 0.0f);
    bodyDef.angularDamping = std::max(angularDamping, 0.0f);
    b2Body* body = m_world->CreateBody(&bodyDef);
    body->SetLinearDamping(linearDamping);
    body->SetAngularDamping(angularDamping);
    b2Fixture* kitFixture = body->CreateFixture(def);
    auto* object = new CPhysicsObject(body, slot, offsetX, offsetY);
    // Has to be set before UpdateCollisionFilters, which passes over bodies whose instance has no
    // physics object.
    instance->i_physicsobject = object;
    int32_t index = object->AddFixture(kitFixture);
    // Getting this category may have widened the masks of others, and fixtures made earlier need
    // the new bits before they can collide with this one.
    UpdateCollisionFilters();
    return index;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    if (object->GetBody() == nullptr) return;
    m_world->DestroyBody(object->GetBody());
    // Clears the object's pointer to the body, so its destructor or a second call here finds
    // nothing to destroy.
    object->ForgetBody();
}

void CPhysicsWorld::DeleteInstanceBodies()
{
    for (b2Body* b = m_world->GetBodyList(); b != nullptr;) {
        b2Body* next = b->GetNext();
        CInstance* inst = InstanceOf(b);
        // The last test makes sure the instance's object really owns this body. Bodies that do not
        // match are stepped over.
        if (inst != nullptr && inst->i_physicsobject != nullptr && inst->i_physicsobject->GetBody() == b) {
            CPhysicsObject* object = inst->i_physicsobject;
            inst->i_physicsobject = nullptr;
            // The next body may go with this one's joints only, never with the body itself.
            delete object;
            // The saved pointer is not trusted after a delete, so the walk starts again from the
            // head. It still ends, since every restart follows the removal of a body.
            next = m_world->GetBodyList();
        }
        b = next;
    }
}

void CPhysicsWorld::DeleteAllJoints()
{
    for (b2Joint* j = m_world->GetJointList(); j != nullptr;) {
        b2Joint* next = j->GetNext();
        if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(j)) {
            PhysicsJoint_Delete(this, record->GetID());
            // Deleting one joint can take gear joints with it, the saved next one perhaps among
            // them, so the walk starts again from the head. Joints without a record are left for
            // the b2World destructor.
            next = m_world->GetJointList();
        }
        j = next;
    }
}

bool CPhysicsWorld::DeleteJoint(int32_t jointId) { return PhysicsJoint_Delete(this, jointId); }

bool CPhysicsWorld::TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle)
{
    if (a == nullptr || b == nullptr || a->i_physicsobject == nullptr || b->i_physicsobject == nullptr) return false;
    b2Body* ba = a->i_physicsobject->GetBody();
    b2Body* bb = b->i_physicsobject->GetBody();
    if (ba == nullptr || bb == nullptr) return false;
    // Instance a is tested as if it stood here, in metres and radians, without its body being
    // moved. Instance b is tested where its body really is.
    b2Transform xf(b2Vec2(x, y), b2Rot(angle));
    for (b2Fixture* fa = ba->GetFixtureList(); fa != nullptr; fa = fa->GetNext()) {
        // A shape without children has no child 0 to hand to the overlap test.
        if (fa->GetShape()->GetChildCount() == 0) continue;
        for (b2Fixture* fb = bb->GetFixtureList(); fb != nullptr; fb = fb->GetNext()) {
            if (fb->GetShape()->GetChildCount() == 0) continue;
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, xf, bb->GetTransform())) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------------

void CPhysicsWorld::StepPathInstances()
{
    if (Run_Room == nullptr) return;
    for (InstanceListIterator it{Run_Room->GetActiveList()->GetHead()}; it.Current() != nullptr;) {
        CInstance* inst = it.Current();
        // Moves on before the event runs, because the event may take the instance out of the list.
        it.Next();
        if (inst->i_pathindex < 0) continue;
        if (inst->StepPath()) PerformInstanceEvent(inst, inst, 7, 8);
        // Read only after the event, which may have created or removed the physics object.
        CPhysicsObject* object = inst->i_physicsobject;
        // Dynamic bodies are left to the solver. The others follow the path by being placed at the
        // instance's new position in metres.
        if (object != nullptr && object->GetBody() != nullptr && object->GetBody()->GetType() != b2_dynamicBody)
            object->SetPosition(inst->i_x * m_scale, inst->i_y * m_scale);
    }
}

void CPhysicsWorld::StorePreviousPositions()
{
    // Taken once before all the steps of a frame, so the stored value is where the body was when
    // the frame began, not before the last step.
    for (b2Body* b = m_world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* inst = InstanceOf(b);
        if (inst != nullptr && inst->i_physicsobject != nullptr) inst->i_physicsobject->SetPreviousPosition(b->GetPosition());
    }
}

void CPhysicsWorld::WriteBackInstances()
{
    float k = 1.0f / m_scale;
    for (b2Body* b = m_world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* inst = InstanceOf(b);
        if (inst == nullptr || inst->i_physicsobject == nullptr) continue;
        float angle = b->GetAngle();
        b2Vec2 rotated;
        // Undoes the offset arithmetic of BindFixture with the body's current angle. The
        // instance's position is overwritten from the body each time, so a change made to i_x or
        // i_y alone does not last.
        RotateOffset(angle, inst->i_physicsobject->GetBindOffset(), &rotated);
        inst->i_x = b->GetPosition().x * k + rotated.x;
        inst->i_y = b->GetPosition().y * k + rotated.y;
        inst->SetImageAngle(-(angle * 180.0f / PI_SINGLE));
        inst->SetBBoxDirty(true);
    }
}

void CPhysicsWorld::DispatchContacts()
{
    while (SPhysicsContactRecord* popped = m_contacts.Pop()) {
        // The record is copied out of the stack, so that events which record or remove fixtures cannot move
        // it; removing one of its own fixtures clears the copy too (ForgetFixture).
        popped->CopyTo(&m_dispatching);
        // A fixture was removed after the contact was recorded, so there is no longer a pair to
        // report.
        if (m_dispatching.fixtureA == nullptr || m_dispatching.fixtureB == nullptr) continue;
        CInstance* a = InstanceOf(m_dispatching.fixtureA->GetBody());
        CInstance* b = InstanceOf(m_dispatching.fixtureB->GetBody());
        m_currentContact = &m_dispatching;
        if (a != nullptr && b != nullptr) {
            // Both object indices are read before the first event, so what that event does cannot
            // change which event the second instance gets. Each instance runs the event numbered
            // after the other's object, with the other instance as its partner.
            int32_t objectA = a->GetObjectIndex(), objectB = b->GetObjectIndex();
            PerformInstanceEvent(a, b, 4, objectB);
            PerformInstanceEvent(b, a, 4, objectA);
        }
        // Outside an event there is no current contact, so the GetCurrentContact functions report
        // none.
        m_currentContact = nullptr;
    }
}

void CPhysicsWorld::StepParticles(float dt) { m_particles->Step(dt); }

void PhysicsWorldUpdate(CPhysicsWorld* world, int32_t roomSpeed, bool anyInstanceOnPath)
{
    ProfileScope scope(PROFILE_SECTION_PHYSICS_WORLD_UPDATE);
    // The room speed is a divisor below, so zero or less means no update at all.
    if (world == nullptr || roomSpeed <= 0) return;
    // Comes before the pause test, so instances go on following their paths while the simulation
    // is paused.
    if (anyInstanceOnPath) world->StepPathInstances();
    if (world->m_paused) return;
    world->StorePreviousPositions();
    float step = 1.0f / static_cast<float>(world->m_updateSpeed);
    // Number of steps in one room frame, fractions included. With an update speed of 60 and a room
    // speed of 40 it is 1.5: one full step of 1/60 and then half a step, together 1/40 of a
    // second. With a room speed of 30 it is 2, giving two full steps.
    float remaining = static_cast<float>(world->m_updateSpeed) / static_cast<float>(roomSpeed);
    while (remaining > 0.0f) {
        float dt = remaining > 1.0f ? step : step * remaining;
        world->m_world->Step(dt, world->m_iterations, world->m_iterations);
        world->StepParticles(dt);
        remaining -= 1.0f;
    }
    world->m_world->ClearForces();
    // Instances get their new positions before the contact events run, so the events see where
    // things are now. The stepping is over by then, so the events may create and destroy bodies.
    world->WriteBackInstances();
    world->DispatchContacts();
}

// ---------------------------------------------------------------------------------------------------
// Contacts
// ---------------------------------------------------------------------------------------------------

void CPhysicsWorld::ForgetFixture(b2Fixture* fixture)
{
    // The records are blanked and not removed, which leaves the stack as it is, and
    // DispatchContacts skips them later. Called by the destruction listener and by RemoveFixture.
    for (int32_t i = 0; i < m_contacts.GetCount(); ++i) {
        SPhysicsContactRecord* r = m_contacts.Get(i);
        if (r->fixtureA == fixture) r->fixtureA = nullptr;
        if (r->fixtureB == fixture) r->fixtureB = nullptr;
    }
    if (m_dispatching.fixtureA == fixture) m_dispatching.fixtureA = nullptr;
    if (m_dispatching.fixtureB == fixture) m_dispatching.fixtureB = nullptr;
}

SPhysicsContactRecord* CPhysicsWorld::GetCurrentContact(CInstance* instance)
{
    SPhysicsContactRecord* r = m_currentContact;
    if (r == nullptr || instance == nullptr) return nullptr;
    // Either side may be null here, because an event can remove a fixture of the very contact it
    // is handling.
    if (r->fixtureA != nullptr && InstanceOf(r->fixtureA->GetBody()) == instance) return r;
    if (r->fixtureB != nullptr && InstanceOf(r->fixtureB->GetBody()) == instance) return r;
    return nullptr;
}

int32_t CPhysicsWorld::GetCurrentContactPointCount(CInstance* instance)
{
    SPhysicsContactRecord* r = GetCurrentContact(instance);
    return r != nullptr ? r->GetPointCount() : 0;
}

bool CPhysicsWorld::GetCurrentContactPoint(CInstance* instance, int32_t index, float* x, float* y)
{
    SPhysicsContactRecord* r = GetCurrentContact(instance);
    int32_t point = 0;
    // The index counts points over all the manifolds in the record. FindPoint gives the manifold
    // and puts the point's place within it in the second argument. When there is no such point, x
    // and y are left untouched.
    int32_t m = r != nullptr ? r->FindPoint(index, &point) : -1;
    if (m < 0) return false;
    float k = 1.0f / m_scale;
    *x = r->worldManifolds[m].points[point].x * k;
    *y = r->worldManifolds[m].points[point].y * k;
    return true;
}

bool CPhysicsWorld::GetCurrentContactNormal(CInstance* instance, int32_t index, float* nx, float* ny)
{
    SPhysicsContactRecord* r = GetCurrentContact(instance);
    int32_t point = 0;
    // The index names a contact point, as in GetCurrentContactPoint. Points of the same manifold
    // share one normal, and a direction needs no conversion to pixels.
    int32_t m = r != nullptr ? r->FindPoint(index, &point) : -1;
    if (m < 0) return false;
    *nx = r->worldManifolds[m].normal.x;
    *ny = r->worldManifolds[m].normal.y;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Debug drawing
// ---------------------------------------------------------------------------------------------------

uint32_t CPhysicsWorld::MapDebugFlags(uint32_t scriptFlags)
{
    // The script's bits are in a different order from Box2D's, so they are translated one by one.
    // Flags of 12 give the centre of mass and the bounding boxes. Bits that are not listed are
    // dropped.
    uint32_t kit = 0;
    if (scriptFlags & 1u) kit |= b2Draw::e_shapeBit;
    if (scriptFlags & 2u) kit |= b2Draw::e_jointBit;
    if (scriptFlags & 4u) kit |= b2Draw::e_centerOfMassBit;
    if (scriptFlags & 8u) kit |= b2Draw::e_aabbBit;
    if (scriptFlags & 64u) kit |= b2Draw::e_pairBit;
    return kit;
}

void CPhysicsWorld::DrawDebug(uint32_t flags)
{
    m_debugRender->SetFlags(MapDebugFlags(flags));
    m_world->DebugDraw();
    // The flags hold for this one call only, so nothing of them is left for a later draw.
    m_debugRender->SetFlags(0);
}

// ---------------------------------------------------------------------------------------------------
// Instances and the current room
// ---------------------------------------------------------------------------------------------------

CPhysicsWorld* Physics_CurrentWorld() { return Run_Room != nullptr ? Run_Room->GetPhysicsWorld() : nullptr; }

void Physics_DeleteInstanceObject(CInstance* instance)
{
    CPhysicsObject* object = instance->i_physicsobject;
    // Cleared before the delete, so the instance never points at a half-destroyed object. An
    // instance without physics passes through, as deleting null does nothing.
    instance->i_physicsobject = nullptr;
    delete object;
}

void Physics_CreateInstanceBody(CInstance* instance, CPhysicsWorld* world)
{
    CObject* object = instance->GetObject();
    if (world == nullptr || object == nullptr) return;
    const SObjectPhysics* p = object->GetPhysicsData();
    // An instance whose sprite does not exist gets no body, even if its object uses physics.
    if (p == nullptr || !p->usesPhysics || !Sprite_Exists(instance->i_spriteindex)) return;
    const char* name = object->GetName() != nullptr ? object->GetName() : "<undefined>";
    float scale = world->GetPixelToMetreScale();
    // A temporary kit fixture, used only to carry the object's settings to BindFixture. Box2D
    // copies the shape when it creates the real fixture, so this one can be deleted at the end.
    int32_t id = PhysicsFixture_Create();
    CPhysicsFixture* fixture = PhysicsFixture_Find(id);
    float offsetX = 0.0f, offsetY = 0.0f;
    if (p->shape == 1 || p->shape == 2) {
        fixture->SetPolygonShape();
        // Mirroring on one axis reverses the winding of the points, so they are read backwards to
        // restore it: 3 points go in as 2, 1, 0. Mirroring on both axes is a half turn, which
        // keeps the winding, and the product of the scales is then positive.
        bool reverse = instance->i_imagescalex * instance->i_imagescaley < 0.0f;
        for (int32_t n = 0; n < p->pointCount; ++n) {
            int32_t i = reverse ? p->pointCount - 1 - n : n;
            fixture->AddPoint(p->points[2 * i] * scale * instance->i_imagescalex,
                              p->points[2 * i + 1] * scale * instance->i_imagescaley);
        }
    } else if (p->shape == 0) {
        if (p->pointCount < 2) {
            char* text = String_Printf("Corrupt shape data for %s\n", name);
            ShowErrorMessage(text, false);
            MemoryManager::Free(text);
        }
        float k = instance->i_imagescalex;
        if (std::fabs(instance->i_imagescalex - instance->i_imagescaley) >= 0.0001f) {
            // A circle cannot be stretched into an ellipse, so scales such as 2 and 1 are reported
            // and the circle keeps its unscaled size.
            k = 1.0f;
            char* text = String_Printf("Image scale for physics object using circle collision should not vary across axes: %s\n",
                                       name);
            ShowErrorMessage(text, false);
            MemoryManager::Free(text);
        }
        // Points are x, y pairs, so two of them are needed before the radius in the third number
        // can be read.
        if (p->pointCount >= 2) {
            // Puts the body at the circle's centre. A centre 8 pixels to the right of the instance
            // gives an offset of -8. The offset stays in pixels because BindFixture scales it,
            // while the radius is converted to metres here.
            offsetX = -p->points[0] * k;
            offsetY = -p->points[1] * k;
            fixture->SetCircleShape(p->points[2] * scale * k);
        }
    }
    fixture->SetAngularDamping(p->angularDamping);
    fixture->SetLinearDamping(p->linearDamping);
    fixture->SetSensor(p->sensor);
    fixture->SetCollisionGroup(static_cast<int16_t>(p->group));
    // Also settles the type of the body in BindFixture, where a density of 0 gives a static or
    // kinematic one.
    fixture->SetDensity(p->density);
    fixture->SetRestitution(p->restitution);
    fixture->SetFriction(p->friction);
    fixture->SetAwake(p->awake);
    if (p->kinematic) fixture->SetKinematic();
    // The returned number is not needed. If the binding is refused, the instance simply stays
    // without a body.
    world->BindFixture(fixture, instance, offsetX, offsetY);
    PhysicsFixture_Delete(id);
}
