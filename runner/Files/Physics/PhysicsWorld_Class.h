// PhysicsWorld_Class: a room's physics world over Box2D: pixels to metres, the frame's sub-steps in place
// of ordinary motion, write-back of bodies into instances, the collision categories derived from the
// objects' collision events, contacts turned into collision events, debug drawing, and the world's
// particles (layers/particles) with their drawing.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

#include "Files/Base/MathConstants.h"
#include "Files/Physics/PhysicsContactStack.h"
#include "particles/ParticleSystem.h"

class CInstance;
class CPhysicsFixture;
class CPhysicsJoint;
class CPhysicsWorld;
class CSprite;
class IBuffer;

constexpr int PHYSICS_CATEGORIES = 32;

// Routes failed checks (our own, made before calling into Box2D) to the runner's error report; installed
// only in debug mode. Without the hook such failures are silent.
void Physics_InitAssertHook();
void Physics_SetAssertContext(const char* text);
// Reports text when the check failed and the hook is installed.
void Physics_Assert(bool condition, const wchar_t* text);
bool Physics_AssertHookInstalled();
void Physics_RemoveAssertHook();

// One fixture's part in a body's mass: Box2D sums the parts of a dynamic body in fixture-list order and
// asserts that the summed inertia, moved to the centre of mass, stays above 0 (and that each polygon with a
// density has an area). True when it will; a refusal is reported through the check hook.
struct SPhysicsMassPart {
    const b2Shape* shape;
    float density;
};
bool Physics_MassAccepted(const SPhysicsMassPart* parts, int32_t count, bool fixedRotation);

// ---------------------------------------------------------------------------------------------------
// The body of one instance
// ---------------------------------------------------------------------------------------------------

class CPhysicsObject {
public:
    CPhysicsObject(b2Body* body, int32_t category, float offsetX, float offsetY);
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    b2Body* GetBody() const { return m_body; }
    void ForgetBody() { m_body = nullptr; }
    b2Vec2 GetBindOffset() const { return m_offset; }
    b2Vec2 GetPreviousPosition() const { return m_previous; }
    void SetPreviousPosition(b2Vec2 p) { m_previous = p; }
    int32_t GetCollisionCategory() const { return m_category; }

    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t index);
    b2Fixture* FindFixture(int32_t index) const;
    float GetFixtureFriction(int32_t index) const;
    float GetFixtureDensity(int32_t index) const;
    float GetFixtureRestitution(int32_t index) const;
    void SetFixtureFriction(int32_t index, float v);
    void SetFixtureDensity(int32_t index, float v);
    void SetFixtureRestitution(int32_t index, float v);

    // Positions and points in metres, angles in degrees, vectors in the kit's units; every one wakes the body.
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void SetMassData(float mass, float centreX, float centreY, float inertia);
    void SetLinearDamping(float v) { m_body->SetLinearDamping(v); }
    void SetAngularDamping(float v) { m_body->SetAngularDamping(v); }
    void SetBullet(bool v) { m_body->SetBullet(v); }
    void SetFixedRotation(bool v);
    void SetActive(bool v) { m_body->SetEnabled(v); }

    // Draws the body's polygon and circle fixtures and its joints in the current draw colour.
    void DebugDraw(float pixelsPerMetre);

private:
    void DebugDrawFixtures(float k);
    void DebugDrawJoints(float k);

    struct SFixtureSlot {
        int32_t index;
        b2Fixture* fixture;
    };
    b2Body* m_body;
    b2Vec2 m_offset;    // pixels
    b2Vec2 m_previous;  // metres
    int32_t m_category;
    int32_t m_nextIndex = 0;
    SFixtureSlot* m_fixtures = nullptr;  // the fixtures this object added, by index
    int32_t m_fixtureCount = 0;
    int32_t m_fixtureCapacity = 0;
};

// ---------------------------------------------------------------------------------------------------
// Box2D callbacks
// ---------------------------------------------------------------------------------------------------

class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override;

private:
    CPhysicsWorld* m_world;
};

// Collision filtering with the 32-bit categories and masks carried in each fixture's user data.
class CRunnerContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_world(world) {}
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawParticles(const b2Vec2* centres, float radius, const SParticleColour* colours, int32 count);
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}
    // A kit colour as the runner's 0xBBGGRR colour.
    static int ToColour(const b2Color& colour);

private:
    float Scale() const;
    CPhysicsWorld* m_world;
};

// ---------------------------------------------------------------------------------------------------
// The world
// ---------------------------------------------------------------------------------------------------

struct SCollisionCategory {
    int32_t owner;  // object index, -1 while the slot is free
    uint32_t categoryBits;
    uint32_t maskBits;
};

class CPhysicsWorld {
public:
    CPhysicsWorld(float pixelToMetreScale, int32_t updateSpeed);
    explicit CPhysicsWorld(const CPhysicsWorld& other);
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    b2World* GetB2World() const { return m_world; }
    TParticleSystem* GetParticleSystem() const { return m_particles; }
    void SetGravity(float x, float y);
    float GetPixelToMetreScale() const { return m_scale; }
    void SetPixelToMetreScale(float scale) { m_scale = scale; }
    int32_t GetUpdateSpeed() const { return m_updateSpeed; }
    void SetUpdateSpeed(int32_t speed) { m_updateSpeed = speed; }
    int32_t GetUpdateIterations() const { return m_iterations; }
    void SetUpdateIterations(int32_t iterations) { m_iterations = iterations; }
    void Pause() { m_paused = true; }
    void Resume() { m_paused = false; }
    bool IsPaused() const { return m_paused; }

    // Frame parts of PhysicsWorldUpdate.
    void StepPathInstances();
    void StorePreviousPositions();
    void WriteBackInstances();
    void DispatchContacts();
    static void RotateOffset(float angle, b2Vec2 offset, b2Vec2* out);

    // Collision categories.
    int32_t FindCollisionCategory(int32_t objectIndex) const;
    int32_t AssignCollisionCategory(int32_t ownerIndex);
    int32_t FindCategoryOwner(int32_t objectIndex, int32_t pairCount) const;
    int32_t GetCollisionCategory(int32_t objectIndex);
    const SCollisionCategory& GetCategorySlot(int32_t slot) const { return m_categories[slot]; }
    void UpdateCollisionFilters();

    // Bodies.
    int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    void DestroyBody(CPhysicsObject* object);
    void DeleteInstanceBodies();
    void DeleteAllJoints();
    bool DeleteJoint(int32_t jointId);
    bool TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle);

    // Contacts.
    void RecordContact(b2Contact* contact) { m_contacts.AddContact(contact); }
    CPhysicsContactStack* GetContactStack() { return &m_contacts; }
    void ForgetFixture(b2Fixture* fixture);
    SPhysicsContactRecord* GetCurrentContact(CInstance* instance);
    int32_t GetCurrentContactPointCount(CInstance* instance);
    bool GetCurrentContactPoint(CInstance* instance, int32_t index, float* x, float* y);
    bool GetCurrentContactNormal(CInstance* instance, int32_t index, float* nx, float* ny);

    // Debug drawing: the script flags mapped to the kit's.
    void DrawDebug(uint32_t flags);
    static uint32_t MapDebugFlags(uint32_t scriptFlags);

    // Joints (PhysicsJoint.cpp); positions and lengths in pixels, scaled here; the new joint's id.
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2, bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2, float maxLength,
                            bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle, float upperAngle,
                                bool enableLimit, float maxMotorTorque, float motorSpeed, bool enableMotor, bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                 float lower, float upper, bool enableLimit, float maxMotorForce, float motorSpeed,
                                 bool enableMotor, bool collide);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundAX, float groundAY, float groundBX,
                              float groundBY, float localAX, float localAY, float localBX, float localBY, float ratio,
                              bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                             float dampingRatio, bool collide);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float angle, float frequency,
                            float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce, float maxTorque,
                                bool collide);
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                            float ratio);

    // Particles (PhysicsParticles.cpp); positions in pixels are scaled by the callers' rules there.
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int colour, float alpha, int category);
    void DeleteParticle(int32_t index);
    void DeleteParticlesInCircle(float x, float y, float radius);
    void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    void DeleteParticlesInPolygon(const float* points, int32_t count);
    void SetParticleFlags(int32_t index, uint32_t flags);
    void SetParticleCategoryFlags(int32_t category, uint32_t flags);
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx, float vy,
                            float angularVelocity, int colour, float alpha, float strength, int category);
    void SetParticleGroupCircle(float radius);
    void SetParticleGroupBox(float halfWidth, float halfHeight);
    void SetParticleGroupPolygon();
    void AddParticleGroupPoint(float x, float y);
    int32_t EndParticleGroup();
    int32_t AllocParticleGroupIndex();
    TParticleGroup* GetParticleGroup(int32_t index) const;
    int32_t GetParticleGroupSlotCount() const { return m_groupCount; }
    void JoinParticleGroups(int32_t a, int32_t b);
    void DestroyParticleGroupAt(int32_t index);
    void SetParticleGroupFlags(int32_t group, uint32_t flags);
    uint32_t GetParticleGroupFlags(int32_t group) const;
    const SParticleGroupDef& GetParticleGroupDef() const { return m_groupDef; }
    void WriteParticleData(IBuffer* buffer, uint32_t fields, int32_t first, int32_t end);
    void GetParticleData(IBuffer* buffer, uint32_t fields);
    void GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t fields);
    void GetParticleGroupData(int32_t group, IBuffer* buffer, uint32_t fields);
    void DrawParticles(uint32_t typeFlags, int32_t category, CSprite* sprite, int32_t frame);
    void DrawParticlesExt(uint32_t typeFlags, int32_t category, CSprite* sprite, int32_t frame, float xscale,
                          float yscale, float angle, int colour, float alpha);

    // Steps the particles after each kit step of the frame.
    void StepParticles(float dt);

private:
    void Init();
    static void ParticleGroupGone(void* context, TParticleGroup* group);
    void ReleaseGroupShape();

    CPhysicsContactStack m_contacts;
    SPhysicsContactRecord* m_currentContact = nullptr;
    SPhysicsContactRecord m_dispatching;  // the record whose events run; its fixtures are cleared when removed
    b2World* m_world = nullptr;
    SParticleGroupDef m_groupDef;
    b2Shape* m_groupShape = nullptr;
    TParticleGroup** m_groups = nullptr;
    int32_t m_groupCount = 0;
    CPhysicsDebugRender* m_debugRender = nullptr;
    CRunnerContactListener* m_listener = nullptr;
    CRunnerContactFilter* m_filter = nullptr;
    b2DestructionListener* m_destruction = nullptr;
    TParticleSystem* m_particles = nullptr;
    int32_t m_updateSpeed = 60;
    int32_t m_iterations = 10;
    float m_scale = 0.1f;
    bool m_paused = false;
    SCollisionCategory m_categories[PHYSICS_CATEGORIES];

    friend void PhysicsWorldUpdate(CPhysicsWorld*, int32_t, bool);
};

// One frame of the world: path instances, sub-steps of the kit and the particles, write-back, collision events.
void PhysicsWorldUpdate(CPhysicsWorld* world, int32_t roomSpeed, bool anyInstanceOnPath);

// The current room's world, null without a current room or world.
CPhysicsWorld* Physics_CurrentWorld();
// Deletes the instance's physics object (instance destruction, body rebuild).
void Physics_DeleteInstanceObject(CInstance* instance);
// Makes the instance's body from its object's physics settings when the room has a world.
void Physics_CreateInstanceBody(CInstance* instance, CPhysicsWorld* world);
