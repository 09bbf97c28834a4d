// PhysicsJoint: the joint registry (ids from 1, never reused) and the joint records with their values.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// Joint kinds as scripts and the debug drawing see them.
enum EPhysicsJointKind {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,
};

class CPhysicsJoint {
public:
    CPhysicsJoint(CPhysicsWorld* world, b2Joint* joint, int32_t id, int32_t kind)
        : m_world(world), m_joint(joint), m_id(id), m_kind(kind) {}

    int32_t GetID() const { return m_id; }
    b2Joint* GetJoint() const { return m_joint; }
    CPhysicsWorld* GetWorld() const { return m_world; }
    int32_t GetKind() const { return m_kind; }
    void EnableMotor(bool on);
    float GetValue(int32_t which) const;
    void SetValue(int32_t which, float value);
    // The spring settings that Box2D keeps as stiffness and damping; kept here as scripts give them.
    void SetSpring(float frequency, float dampingRatio);
    // A friction joint's maximum force and torque as the script gave them, which its values read back.
    void KeepFrictionLimits(float maxForce, float maxTorque)
    {
        m_maxForce = maxForce;
        m_maxTorque = maxTorque;
    }
    // A distance joint's length or a rope's maximum length as made, which its value reads back.
    void KeepLength(float length) { m_length = length; }

private:
    void ApplySpring();
    CPhysicsWorld* m_world;
    b2Joint* m_joint;
    int32_t m_id;
    int32_t m_kind;
    float m_frequency = 0.0f;
    float m_dampingRatio = 0.0f;
    // A revolute joint's limits as the script last gave them (radians). Box2D refuses a lower limit
    // above the upper one, so the kit is handed an ordered pair while a script moves the range one
    // limit at a time; the limits read back are these.
    bool m_haveLimits = false;
    float m_lowerLimit = 0.0f;
    float m_upperLimit = 0.0f;
    // A friction joint's maximum force and torque as the script gave them; Box2D's setters refuse a
    // negative one, so the kit may hold another.
    float m_maxForce = 0.0f;
    float m_maxTorque = 0.0f;
    // A distance joint's length and a rope's maximum length as they were made or last written (metres).
    // Box2D keeps neither below its linear slop; the values read back are these.
    float m_length = 0.0f;
};

// A rope is a distance joint of Box2D with a free range from 0 to its maximum length.
int32_t PhysicsJoint_KindOf(const b2Joint* joint);
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef* def, int32_t kind);
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
int32_t PhysicsJoint_NextID();
// Drops the record of a joint that Box2D destroyed by itself (with its body); the kit joint is not touched.
void PhysicsJoint_Forget(const b2Joint* joint);
// Program exit: every record left is deleted (kit joints are not touched).
void PhysicsJoint_FreeRegistry();
