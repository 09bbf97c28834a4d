// PhysicsFixture_Class: fixture descriptions (shape, density, friction, restitution, dampings, sensor,
// group, awake, kinematic) kept in a registry by id, bound to instances as bodies of a physics world.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CInstance;

// The 32-bit collision filter of a fixture: Box2D's own filter keeps 16-bit categories, so the world's
// 32 categories travel in the fixture's user data and a contact filter of ours reads them there.
struct SPhysicsFilterBits {
    uint32_t category;
    uint32_t mask;
};
uintptr_t PhysicsFilter_Pack(SPhysicsFilterBits bits);
SPhysicsFilterBits PhysicsFilter_Unpack(uintptr_t packed);

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int32_t id);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    int32_t GetID() const { return m_id; }
    // Shapes, in metres about the body origin; each first releases the previous shape and points.
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    // A vertex of a polygon (at most 8, checked convex and clockwise on screen) or of a chain.
    bool AddPoint(float x, float y);
    // Builds a polygon or chain from the point list at bind time; false when the points cannot make one
    // (the reason is reported).
    bool FinaliseShape(CInstance* instance);

    void SetDensity(float v) { m_def.density = v; }
    void SetFriction(float v) { m_def.friction = v; }
    void SetRestitution(float v) { m_def.restitution = v; }
    void SetSensor(bool v) { m_def.isSensor = v; }
    void SetCollisionGroup(int16_t group) { m_def.filter.groupIndex = group; }
    void SetLinearDamping(float v) { m_linearDamping = v; }
    void SetAngularDamping(float v) { m_angularDamping = v; }
    void SetAwake(bool v) { m_awake = v; }
    void SetKinematic() { m_kinematic = true; }

    float GetLinearDamping() const { return m_linearDamping; }
    float GetAngularDamping() const { return m_angularDamping; }
    bool GetAwake() const { return m_awake; }
    bool GetKinematic() const { return m_kinematic; }
    int32_t GetPointCount() const { return m_pointCount; }
    int32_t GetPointCapacity() const { return m_pointCapacity; }
    b2FixtureDef* GetDefinition() { return &m_def; }
    SPhysicsFilterBits* GetFilterBits() { return &m_filter; }

private:
    void ReleaseShape();
    bool CheckPolygon();
    void SetPointCapacity(int32_t capacity);

    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    bool m_awake = true;
    int32_t m_pointCount = 0;
    int32_t m_pointCapacity = 0;
    b2Vec2* m_points = nullptr;
    bool m_kinematic = false;
    bool m_chainLoop = false;
    int32_t m_id;
    b2FixtureDef m_def;
    b2Shape* m_shape = nullptr;  // owned; m_def.shape points at it
    SPhysicsFilterBits m_filter = {1u, 0xFFFFu};
};

// Whether Box2D takes these points for b2PolygonShape::Set (3 to 8 finite points that, welded and wrapped
// as Box2D does, keep 3 corners and an area) or for a chain (points apart by more than the linear slop,
// the last from the first too when the chain closes). A refusal is reported through the check hook.
bool PhysicsShape_PolygonAccepted(const b2Vec2* points, int32_t count);
bool PhysicsShape_ChainAccepted(const b2Vec2* points, int32_t count, bool loop);
// The signed area of a polygon shape as Box2D's mass computation takes it.
float PhysicsShape_PolygonArea(const b2PolygonShape& polygon);

// The registry: ids from 1, never reused.
int32_t PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
// Deletes every fixture (program exit).
void PhysicsFixture_DeleteAll();
