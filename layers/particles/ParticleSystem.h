// ParticleSystem: liquid and powder particles that live beside a Box2D world: single particles and groups
// made from a shape, neighbour pressure, damping and viscosity, powder repulsion, rigid groups, gravity and
// collisions with the world's fixtures. Positions are in metres, as the world's.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

// Particle flags (bits of a particle's flag word).
enum : uint32_t {
    PARTICLE_WATER = 0,
    PARTICLE_ZOMBIE = 1u << 1,   // removed at the next step
    PARTICLE_WALL = 1u << 2,     // never moves
    PARTICLE_SPRING = 1u << 3,
    PARTICLE_ELASTIC = 1u << 4,
    PARTICLE_VISCOUS = 1u << 5,  // shares velocity with its neighbours
    PARTICLE_POWDER = 1u << 6,   // pushes its neighbours apart, without pressure
    PARTICLE_TENSILE = 1u << 7,
    PARTICLE_COLOUR_MIXING = 1u << 8,
};

// Group flags.
enum : uint32_t {
    PARTICLE_GROUP_SOLID = 1u << 0,
    PARTICLE_GROUP_RIGID = 1u << 1,  // the group moves as one rigid body
};

struct SParticleColour {
    uint8_t r, g, b, a;
};

struct SParticleDef {
    uint32_t flags = 0;
    b2Vec2 position{0.0f, 0.0f};
    b2Vec2 velocity{0.0f, 0.0f};
    SParticleColour colour{0, 0, 0, 0};
    int32_t userData = 0;
};

struct SParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    SParticleColour colour{0, 0, 0, 0};
    float strength = 1.0f;
    const b2Shape* shape = nullptr;  // circle or polygon; the group is the grid points inside it
    bool destroyAutomatically = true;
    int32_t userData = 0;
};

class TParticleSystem;

// A group: a contiguous run of the system's particle buffers.
class TParticleGroup {
public:
    int32_t GetBufferIndex() const { return m_first; }
    int32_t GetParticleCount() const { return m_count; }
    uint32_t GetGroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(uint32_t flags) { m_groupFlags = flags; }
    float GetMass() const;
    float GetInertia() const;  // about the centre of mass
    b2Vec2 GetCenter() const;
    b2Vec2 GetLinearVelocity() const;
    float GetAngularVelocity() const;
    // The transform the group was made with, moved along while the group is rigid.
    b2Vec2 GetPosition() const { return m_transform.p; }
    float GetAngle() const { return m_angle; }

private:
    friend class TParticleSystem;
    TParticleSystem* m_system = nullptr;
    int32_t m_first = 0;
    int32_t m_count = 0;
    uint32_t m_groupFlags = 0;
    b2Transform m_transform;
    float m_angle = 0.0f;
    bool m_destroyAutomatically = true;
};

// Told when the system deletes a group by itself (its last particle gone).
typedef void (*TParticleGroupGone)(void* context, TParticleGroup* group);

class TParticleSystem {
public:
    explicit TParticleSystem(b2World* world);
    ~TParticleSystem();
    TParticleSystem(const TParticleSystem&) = delete;
    TParticleSystem& operator=(const TParticleSystem&) = delete;

    // The new particle's index, -1 when the maximum count is reached.
    int32_t CreateParticle(const SParticleDef& def);
    // Marks the particle for removal at the next step; an index outside the buffers is ignored.
    void DestroyParticle(int32_t index);
    // Marks every particle inside the shape placed by the transform; the number marked.
    int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf);
    // Never null: without a shape, or when the shape holds no grid point (or no particle fits), the group
    // has no particles and is deleted at the next step, as an emptied group is.
    TParticleGroup* CreateParticleGroup(const SParticleGroupDef& def);
    // B's particles join A (made contiguous with it) and B is deleted.
    void JoinParticleGroups(TParticleGroup* a, TParticleGroup* b);
    void DestroyParticlesInGroup(TParticleGroup* group);
    void SetGroupGoneListener(TParticleGroupGone listener, void* context)
    {
        m_goneListener = listener;
        m_goneContext = context;
    }

    int32_t GetParticleCount() const { return static_cast<int32_t>(m_position.size()); }
    uint32_t* GetFlagsBuffer() { return m_flags.data(); }
    b2Vec2* GetPositionBuffer() { return m_position.data(); }
    b2Vec2* GetVelocityBuffer() { return m_velocity.data(); }
    SParticleColour* GetColourBuffer() { return m_colour.data(); }
    int32_t* GetUserDataBuffer() { return m_userData.data(); }
    const uint32_t* GetFlagsBuffer() const { return m_flags.data(); }
    const b2Vec2* GetPositionBuffer() const { return m_position.data(); }
    const b2Vec2* GetVelocityBuffer() const { return m_velocity.data(); }
    const SParticleColour* GetColourBuffer() const { return m_colour.data(); }
    const int32_t* GetUserDataBuffer() const { return m_userData.data(); }

    // Settings. A maximum count of 0 means no limit.
    int32_t GetMaxCount() const { return m_maxCount; }
    void SetMaxCount(int32_t count) { m_maxCount = count < 0 ? 0 : count; }
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius);
    float GetDensity() const { return m_density; }
    void SetDensity(float density);
    float GetDamping() const { return m_damping; }
    void SetDamping(float damping) { m_damping = damping; }
    float GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale) { m_gravityScale = scale; }
    float GetParticleMass() const;

    // One step of dt seconds: removals, gravity, neighbour forces, rigid groups, motion and collisions
    // with the world's fixtures (dynamic bodies receive the particles' pushes).
    void Step(float dt);

private:
    friend class TParticleGroup;
    struct SPair {
        int32_t a, b;
        float weight;  // 1 when the centres meet, 0 one diameter apart
        b2Vec2 normal; // from a to b
    };

    void FillGroup(TParticleGroup* group, const SParticleGroupDef& def);
    void RemoveMarked();
    void RefreshGroupRanges();
    void Reorder(const std::vector<int32_t>& order);
    void FindPairs();
    void SolveRigidGroups(float dt);
    void SolveCollisions(float dt);

    b2World* m_world;
    std::vector<uint32_t> m_flags;
    std::vector<b2Vec2> m_position;
    std::vector<b2Vec2> m_velocity;
    std::vector<SParticleColour> m_colour;
    std::vector<int32_t> m_userData;
    std::vector<TParticleGroup*> m_groupOf;
    std::vector<uint8_t> m_remove;
    std::vector<TParticleGroup*> m_groups;
    std::vector<SPair> m_pairs;
    std::vector<float> m_weight;
    bool m_anyRemove = false;
    int32_t m_maxCount = 0;
    float m_radius = 1.0f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;
    float m_pressureStrength = 0.05f;
    float m_viscousStrength = 0.25f;
    float m_powderStrength = 0.5f;
    TParticleGroupGone m_goneListener = nullptr;
    void* m_goneContext = nullptr;
};
