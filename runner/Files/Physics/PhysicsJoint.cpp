// PhysicsJoint: the joint registry, the joint records and the world's joint constructors.
#include "Files/Physics/PhysicsJoint.h"

#include <cmath>
#include <unordered_map>

#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"

namespace {

// Pairs Box2D joints with numbered records that remember what Box2D would alter or not keep:
// spring frequency and damping ratio, friction limits, lengths, and revolute limits as they were
// given. The world's constructors wake both bodies, fill a definition and hand it to
// PhysicsJoint_Create, which links the two sides: the record holds the joint pointer and the
// joint's user data holds the record. This map owns the records; Box2D owns the joints. Later
// reads and writes go through GetValue and SetValue, which share one set of selector numbers and
// use the record's kind to pick the right Box2D cast.
std::unordered_map<int32_t, CPhysicsJoint*> s_Joints;
// Incremented before use, so the first id is 1. PhysicsJoint_FreeRegistry leaves the counter
// alone, so an id held from before cannot match a later joint.
int32_t s_LastJointId = 0;

// Reads the user data without checking it. Callers go through PhysicsJoint_FindByJoint, which
// compares the result with the registry.
CPhysicsJoint* RecordOf(const b2Joint* joint)
{
    return reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
}

// Box2D does not solve a sleeping pair, so a changed motor would have no visible effect until
// something else woke the bodies.
void WakeBodies(b2Joint* joint)
{
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

// Box2D asserts lower <= upper where a joint's limits are set. A crossed range is handed over closed at
// its lower end (at its upper end when the lower one is not a number, at 0 when neither is).
void OrderRange(float* lower, float* upper)
{
    // The comparison is also false when either value is not a number, so that case reaches the
    // branches below together with a crossed pair. For example (3, 1) becomes (3, 3), and (NaN, 1)
    // becomes (1, 1).
    if (*lower <= *upper) return;
    if (!std::isnan(*lower)) {
        *upper = *lower;
    } else if (!std::isnan(*upper)) {
        *lower = *upper;
    } else {
        *lower = *upper = 0.0f;
    }
}

// A friction joint's maximum force or torque as Box2D's setters take it (finite, not negative): a value
// they would assert on is reported with their condition and handed over as the nearest one they take.
float FrictionLimit(float value, const wchar_t* condition)
{
    // b2IsValid is false for infinities and for NaN, so those go on to the report even when they
    // would pass the sign test.
    if (b2IsValid(value) && value >= 0.0f) return value;
    Physics_Assert(false, condition);
    // Positive infinity becomes b2_maxFloat. Negative values, negative infinity and NaN become 0,
    // NaN because its comparison with 0 is false.
    return value > 0.0f ? b2_maxFloat : 0.0f;
}

// 1 / the update speed of a world: the time of one step (0 for a world that does not step).
float StepTime(const CPhysicsWorld* world)
{
    // Testing for 0 first keeps the division defined, and a null world is accepted and gives 0. An
    // update speed of 60 gives about 0.0167.
    return world != nullptr && world->GetUpdateSpeed() != 0 ? 1.0f / static_cast<float>(world->GetUpdateSpeed()) : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------------------------------

int32_t PhysicsJoint_NextID() { return ++s_LastJointId; }

// The record is asked first because Box2D's own type cannot tell a rope from a distance joint:
// both are distance joints to it. A joint without a record falls back to Box2D's type number.
int32_t PhysicsJoint_KindOf(const b2Joint* joint)
{
    if (const CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint)) return record->GetKind();
    return static_cast<int32_t>(joint->GetType());
}

// Must be called between steps, since Box2D creates no joint while its world is locked, for
// instance inside a contact callback. The kind has to fit the definition's type, because later
// static casts on the joint rely on it alone.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef* def, int32_t kind)
{
    b2Joint* joint = world->GetB2World()->CreateJoint(def);
    auto* record = new CPhysicsJoint(world, joint, PhysicsJoint_NextID(), kind);
    // This back link lets code that starts from a Box2D joint, such as the gear search in
    // PhysicsJoint_Delete, reach the record.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
    s_Joints[record->GetID()] = record;
    return record;
}

// Unknown ids give null. That includes 0 and the -1 that CreateGearJoint returns on refusal, as
// neither is ever issued.
CPhysicsJoint* PhysicsJoint_Find(int32_t id)
{
    auto it = s_Joints.find(id);
    return it != s_Joints.end() ? it->second : nullptr;
}

// The id is read through the stored pointer before the registry confirms it, so a joint's user
// data must be zero or point at a live record. Null comes back for a null joint, a joint without a
// record, or a record that is not the registered one.
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint)
{
    if (joint == nullptr) return nullptr;
    CPhysicsJoint* record = RecordOf(joint);
    return record != nullptr && PhysicsJoint_Find(record->GetID()) == record ? record : nullptr;
}

// Has to run while the Box2D joint can still be read, because the record is found through its user
// data. A joint without a record is ignored.
void PhysicsJoint_Forget(const b2Joint* joint)
{
    CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint);
    if (record == nullptr) return;
    // The key comes out of the record, so the erase has to precede the delete.
    s_Joints.erase(record->GetID());
    delete record;
}

// The joint is destroyed in the world its record names; the world passed in is not consulted. An
// unknown id returns false and changes nothing, so deleting the same id twice does no harm.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id)
{
    CPhysicsJoint* record = PhysicsJoint_Find(id);
    if (record == nullptr) return false;
    b2World* kit = record->GetWorld()->GetB2World();
    (void)world;
    // A gear joint refers to the joint going away and would reach it again in the next step: it goes first.
    if (record->GetKind() == PHYSICS_JOINT_REVOLUTE || record->GetKind() == PHYSICS_JOINT_PRISMATIC) {
        for (b2Joint* j = kit->GetJointList(); j != nullptr;) {
            // Read before the body of the loop, since destroying j frees the node that holds the
            // link.
            b2Joint* next = j->GetNext();
            if (j->GetType() == e_gearJoint) {
                // Only a gear joint has GetJoint1 and GetJoint2, so this cast depends on the type
                // test above.
                auto* gear = static_cast<b2GearJoint*>(j);
                if (gear->GetJoint1() == record->GetJoint() || gear->GetJoint2() == record->GetJoint()) {
                    // The record is looked up and deleted before DestroyJoint, because the way to
                    // it leads through the joint's user data.
                    CPhysicsJoint* gearRecord = PhysicsJoint_FindByJoint(j);
                    if (gearRecord != nullptr) s_Joints.erase(gearRecord->GetID());
                    delete gearRecord;
                    kit->DestroyJoint(j);
                    // The walk restarts at the head of the changed list. It still ends, because a
                    // restart happens only after a joint has been removed.
                    next = kit->GetJointList();
                }
            }
            j = next;
        }
    }
    s_Joints.erase(id);
    // The record still supplies the joint pointer here, so it is deleted last. Box2D notifies its
    // destruction listener only of joints that go with a body, so this call does not lead to a
    // second removal of the record.
    kit->DestroyJoint(record->GetJoint());
    delete record;
    return true;
}

// The user data of joints that still exist keeps pointing at the deleted records, so
// PhysicsJoint_FindByJoint must not be called on those joints afterwards.
void PhysicsJoint_FreeRegistry()
{
    for (auto& entry : s_Joints) delete entry.second;
    s_Joints.clear();
}

// ---------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------

void CPhysicsJoint::EnableMotor(bool on)
{
    // Kinds without a motor fall through to default, and their bodies are not woken. The static
    // casts are unchecked and rest on the kind given at creation.
    switch (m_kind) {
    case PHYSICS_JOINT_WHEEL:
        WakeBodies(m_joint);
        static_cast<b2WheelJoint*>(m_joint)->EnableMotor(on);
        break;
    case PHYSICS_JOINT_PRISMATIC:
        WakeBodies(m_joint);
        static_cast<b2PrismaticJoint*>(m_joint)->EnableMotor(on);
        break;
    case PHYSICS_JOINT_REVOLUTE:
        WakeBodies(m_joint);
        static_cast<b2RevoluteJoint*>(m_joint)->EnableMotor(on);
        break;
    default:
        break;
    }
}

// Both settings are stored first because ApplySpring reads them from the record. SetValue uses
// this to change one of them while passing the other back unchanged.
void CPhysicsJoint::SetSpring(float frequency, float dampingRatio)
{
    m_frequency = frequency;
    m_dampingRatio = dampingRatio;
    ApplySpring();
}

// Turns a frequency in hertz and a damping ratio into the stiffness and damping Box2D wants, using
// the masses of the two bodies at this moment. Two bodies of 2 kg have a reduced mass of 1 kg, so
// 1 Hz with a ratio of 0.5 gives a stiffness near 39.5 and a damping near 6.28. A later change of
// mass is not followed until SetSpring runs again.
void CPhysicsJoint::ApplySpring()
{
    float stiffness = 0.0f, damping = 0.0f;
    b2Body* a = m_joint->GetBodyA();
    b2Body* b = m_joint->GetBodyB();
    switch (m_kind) {
    case PHYSICS_JOINT_DISTANCE: {
        auto* joint = static_cast<b2DistanceJoint*>(m_joint);
        if (m_frequency > 0.0f) {
            // A soft joint is a spring about its length with no limits of its own: the kit's equal lower
            // and upper lengths would hold it rigid whatever the stiffness.
            b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
            // The upper limit is opened first because Box2D clamps a new minimum to the current
            // maximum. The minimum of 0 is then raised by Box2D to its linear slop.
            joint->SetMaxLength(b2_maxFloat);
            joint->SetMinLength(0.0f);
        } else {
            // Coming from a soft joint the minimum lies near 0, so the maximum can drop to the
            // length first and the minimum can then rise to meet it. Equal limits make the joint
            // rigid.
            joint->SetMaxLength(joint->GetLength());
            joint->SetMinLength(joint->GetLength());
        }
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
        break;
    }
    case PHYSICS_JOINT_WHEEL:
        // With a frequency of 0 or less both numbers stay 0, and the wheel then has no spring
        // along its axis.
        if (m_frequency > 0.0f) b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        static_cast<b2WheelJoint*>(m_joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(m_joint)->SetDamping(damping);
        break;
    case PHYSICS_JOINT_WELD:
        // A weld resists turning, so its stiffness comes from the bodies' rotational inertia
        // rather than their mass. With a stiffness of 0 Box2D holds the angle rigidly.
        if (m_frequency > 0.0f) b2AngularStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        static_cast<b2WeldJoint*>(m_joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(m_joint)->SetDamping(damping);
        break;
    default:
        break;
    }
}

// Returns 0 for an unknown selector and for a property the joint's kind does not have, so 0 alone
// does not show that a value exists. Positions and lengths come back in metres, unscaled. Limits
// (19 and 20) are in degrees, while the angles of selector 8 are in radians.
float CPhysicsJoint::GetValue(int32_t which) const
{
    b2Joint* j = m_joint;
    // Selectors 4 to 6 take their step time from the current room's world, the motor selectors 9
    // and 13 from the joint's own world. Without a room or its world the step time is 0.
    CPhysicsWorld* roomWorld = Run_Room != nullptr ? Run_Room->GetPhysicsWorld() : nullptr;
    // Each cast is made only in the branch that has checked the kind.
    auto revolute = [j] { return static_cast<b2RevoluteJoint*>(j); };
    auto prismatic = [j] { return static_cast<b2PrismaticJoint*>(j); };
    auto wheel = [j] { return static_cast<b2WheelJoint*>(j); };
    auto pulley = [j] { return static_cast<b2PulleyJoint*>(j); };
    auto weld = [j] { return static_cast<b2WeldJoint*>(j); };
    int32_t k = m_kind;
    switch (which) {
    case 0: return j->GetAnchorA().x;
    case 1: return j->GetAnchorA().y;
    case 2: return j->GetAnchorB().x;
    case 3: return j->GetAnchorB().y;
    case 4: return j->GetReactionForce(StepTime(roomWorld)).x;
    case 5: return j->GetReactionForce(StepTime(roomWorld)).y;
    case 6: return j->GetReactionTorque(StepTime(roomWorld));
    case 7:
        if (k == PHYSICS_JOINT_REVOLUTE) return revolute()->GetMotorSpeed();
        if (k == PHYSICS_JOINT_PRISMATIC) return prismatic()->GetMotorSpeed();
        if (k == PHYSICS_JOINT_WHEEL) return wheel()->GetMotorSpeed();
        return 0.0f;
    case 8:
        if (k == PHYSICS_JOINT_REVOLUTE) return revolute()->GetJointAngle();
        // For a weld this is the fixed angle the joint holds, not the bodies' present one as for a
        // revolute joint.
        if (k == PHYSICS_JOINT_WELD) return weld()->GetReferenceAngle();
        return 0.0f;
    case 9:
        if (k == PHYSICS_JOINT_REVOLUTE) return revolute()->GetMotorTorque(StepTime(m_world));
        if (k == PHYSICS_JOINT_WHEEL) return wheel()->GetMotorTorque(StepTime(m_world));
        return 0.0f;
    case 10:
        if (k == PHYSICS_JOINT_REVOLUTE) return revolute()->GetMaxMotorTorque();
        if (k == PHYSICS_JOINT_WHEEL) return wheel()->GetMaxMotorTorque();
        return 0.0f;
    case 11:
        if (k == PHYSICS_JOINT_PRISMATIC) return prismatic()->GetJointTranslation();
        if (k == PHYSICS_JOINT_WHEEL) return wheel()->GetJointTranslation();
        return 0.0f;
    case 12:
        if (k == PHYSICS_JOINT_PRISMATIC) return prismatic()->GetJointSpeed();
        // The unit depends on the kind: a prismatic joint gives metres per second, a wheel radians
        // per second.
        if (k == PHYSICS_JOINT_WHEEL) return wheel()->GetJointAngularSpeed();
        return 0.0f;
    case 13: return k == PHYSICS_JOINT_PRISMATIC ? prismatic()->GetMotorForce(StepTime(m_world)) : 0.0f;
    case 14: return k == PHYSICS_JOINT_PRISMATIC ? prismatic()->GetMaxMotorForce() : 0.0f;
    case 15:
        if (k == PHYSICS_JOINT_DISTANCE) return m_length;
        // The pulley's length is the one fixed when the joint was made, not the rope's present
        // length on that side.
        if (k == PHYSICS_JOINT_PULLEY) return pulley()->GetLengthA();
        return 0.0f;
    case 16: return k == PHYSICS_JOINT_PULLEY ? pulley()->GetLengthB() : 0.0f;
    case 17:
        return k == PHYSICS_JOINT_DISTANCE || k == PHYSICS_JOINT_WHEEL || k == PHYSICS_JOINT_WELD ? m_dampingRatio : 0.0f;
    case 18:
        return k == PHYSICS_JOINT_DISTANCE || k == PHYSICS_JOINT_WHEEL || k == PHYSICS_JOINT_WELD ? m_frequency : 0.0f;
    case 19:
        if (k != PHYSICS_JOINT_REVOLUTE) return 0.0f;
        // Until a script writes a limit, the value comes from Box2D as the joint was created.
        // Afterwards the record's value is used, which may differ from the one Box2D holds. A
        // stored 1.5708 reads as 90.
        return (m_haveLimits ? m_lowerLimit : revolute()->GetLowerLimit()) * 180.0f / PI_SINGLE;
    case 20:
        if (k != PHYSICS_JOINT_REVOLUTE) return 0.0f;
        return (m_haveLimits ? m_upperLimit : revolute()->GetUpperLimit()) * 180.0f / PI_SINGLE;
    case 21: return k == PHYSICS_JOINT_REVOLUTE ? (revolute()->IsLimitEnabled() ? 1.0f : 0.0f) : 0.0f;
    case 22: return k == PHYSICS_JOINT_ROPE ? m_length : 0.0f;
    case 23: return k == PHYSICS_JOINT_FRICTION ? m_maxTorque : 0.0f;
    case 24: return k == PHYSICS_JOINT_FRICTION ? m_maxForce : 0.0f;
    default: return 0.0f;
    }
}

// Selectors that can only be read, such as the anchors, reactions and current angle, end in
// default and are ignored. So is a write to a property the joint's kind lacks.
void CPhysicsJoint::SetValue(int32_t which, float value)
{
    b2Joint* j = m_joint;
    auto revolute = [j] { return static_cast<b2RevoluteJoint*>(j); };
    auto distance = [j] { return static_cast<b2DistanceJoint*>(j); };
    int32_t k = m_kind;
    switch (which) {
    case 7:
        // Tested before waking, so a write to a joint without a motor leaves sleeping bodies
        // asleep.
        if (k != PHYSICS_JOINT_REVOLUTE && k != PHYSICS_JOINT_PRISMATIC && k != PHYSICS_JOINT_WHEEL) return;
        WakeBodies(j);
        if (k == PHYSICS_JOINT_REVOLUTE) revolute()->SetMotorSpeed(value);
        if (k == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(j)->SetMotorSpeed(value);
        if (k == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(j)->SetMotorSpeed(value);
        return;
    case 10:
        if (k == PHYSICS_JOINT_REVOLUTE) revolute()->SetMaxMotorTorque(value);
        if (k == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(j)->SetMaxMotorTorque(value);
        return;
    case 14:
        if (k == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(j)->SetMaxMotorForce(value);
        return;
    case 15:
        // A pulley's length can be read through this selector but not written.
        if (k != PHYSICS_JOINT_DISTANCE) return;
        // A rigid distance joint keeps its length between equal limits: they move with it. A soft one
        // keeps its open limits and springs about the new length.
        m_length = value;
        distance()->SetLength(value);
        if (m_frequency > 0.0f) return;
        // Box2D clamps either limit against the other, so the one that moves away goes first. From
        // 2 to 3 the maximum leads, or the new minimum would be held at 2; from 2 to 1 the minimum
        // leads, or the new maximum would stay at 2.
        if (value >= distance()->GetMaxLength()) {
            distance()->SetMaxLength(value);
            distance()->SetMinLength(value);
        } else {
            distance()->SetMinLength(value);
            distance()->SetMaxLength(value);
        }
        return;
    case 17:
        if (k == PHYSICS_JOINT_DISTANCE || k == PHYSICS_JOINT_WHEEL || k == PHYSICS_JOINT_WELD) SetSpring(m_frequency, value);
        return;
    case 18:
        // Changing the frequency can switch a distance joint between soft and rigid: above 0 it
        // springs about its length, at 0 its limits close on that length again.
        if (k == PHYSICS_JOINT_DISTANCE || k == PHYSICS_JOINT_WHEEL || k == PHYSICS_JOINT_WELD) SetSpring(value, m_dampingRatio);
        return;
    case 19:
    case 20:
        if (k != PHYSICS_JOINT_REVOLUTE) return;
        {
            // The first write copies both limits from Box2D, so the limit not being written keeps
            // the value it was created with.
            if (!m_haveLimits) {
                m_lowerLimit = revolute()->GetLowerLimit();
                m_upperLimit = revolute()->GetUpperLimit();
                m_haveLimits = true;
            }
            (which == 19 ? m_lowerLimit : m_upperLimit) = value * PI_SINGLE / 180.0f;
            // Working copies are ordered so the record keeps what the script wrote. Moving a range
            // of -30 to 30 degrees to 40 to 60 by writing the lower limit first gives 40 and 30:
            // this is reported and Box2D gets 40 and 40. Writing 60 next gives the intended 40 to
            // 60.
            float lower = m_lowerLimit, upper = m_upperLimit;
            Physics_Assert(lower <= upper, L"lower <= upper");
            OrderRange(&lower, &upper);
            revolute()->SetLimits(lower, upper);
        }
        return;
    case 21:
        // Uses 0.5 as the threshold, which fits the 1 and 0 that GetValue returns for this
        // selector.
        if (k == PHYSICS_JOINT_REVOLUTE) revolute()->EnableLimit(value > 0.5f);
        return;
    case 22:
        if (k != PHYSICS_JOINT_ROPE) return;
        m_length = value;
        // The value is taken as metres, while CreateRopeJoint scales its argument first. Box2D
        // will not let the maximum fall below the rope's minimum.
        distance()->SetMaxLength(value);
        return;
    case 23:
        if (k != PHYSICS_JOINT_FRICTION) return;
        m_maxTorque = value;
        // A torque of -5 is reported and reaches Box2D as 0, while the record keeps -5 for reading
        // back.
        static_cast<b2FrictionJoint*>(j)->SetMaxTorque(FrictionLimit(value, L"b2IsValid(torque) && torque >= 0.0f"));
        return;
    case 24:
        if (k != PHYSICS_JOINT_FRICTION) return;
        m_maxForce = value;
        static_cast<b2FrictionJoint*>(j)->SetMaxForce(FrictionLimit(value, L"b2IsValid(force) && force >= 0.0f"));
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------------
// The world's joint constructors
// ---------------------------------------------------------------------------------------------------

namespace {

// Both objects must exist and have bodies. Waking them lets a new joint act in the next step even
// if the pair had been at rest.
void WakePair(CPhysicsObject* a, CPhysicsObject* b)
{
    a->GetBody()->SetAwake(true);
    b->GetBody()->SetAwake(true);
}

}  // namespace

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                           bool collide)
{
    WakePair(a, b);
    b2DistanceJointDef def;
    float s = m_scale;
    b2Vec2 anchorA(x1 * s, y1 * s), anchorB(x2 * s, y2 * s);
    // Initialize takes the local anchors from where the bodies are now, so they must be in
    // position before the joint is made. It also sets equal minimum and maximum lengths, so the
    // joint starts rigid. With a scale of 0.1, anchors 50 apart give a length of 5.
    def.Initialize(a->GetBody(), b->GetBody(), anchorA, anchorB);
    def.collideConnected = collide;
    CPhysicsJoint* record = PhysicsJoint_Create(this, &def, PHYSICS_JOINT_DISTANCE);
    // The length is the anchors' distance, which Box2D's definition keeps no shorter than its slop.
    record->KeepLength((anchorB - anchorA).Length());
    return record->GetID();
}

// Fills the definition by hand, because Initialize would take the length from the anchors'
// distance and fix both limits to it. The anchors may start closer together than maxLength.
int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                       float maxLength, bool collide)
{
    WakePair(a, b);
    b2DistanceJointDef def;
    def.bodyA = a->GetBody();
    def.bodyB = b->GetBody();
    float s = m_scale;
    def.localAnchorA = a->GetBody()->GetLocalPoint(b2Vec2(x1 * s, y1 * s));
    def.localAnchorB = b->GetBody()->GetLocalPoint(b2Vec2(x2 * s, y2 * s));
    def.minLength = 0.0f;
    def.maxLength = maxLength * s;
    def.length = maxLength * s;
    def.collideConnected = collide;
    CPhysicsJoint* record = PhysicsJoint_Create(this, &def, PHYSICS_JOINT_ROPE);
    record->KeepLength(def.maxLength);
    return record->GetID();
}

// The angles go to Box2D unconverted and so are in radians, unlike the degrees SetValue takes for
// the same limits. They are measured from the bodies' relative angle at creation.
int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle,
                                           float upperAngle, bool enableLimit, float maxMotorTorque, float motorSpeed,
                                           bool enableMotor, bool collide)
{
    WakePair(a, b);
    b2RevoluteJointDef def;
    def.Initialize(a->GetBody(), b->GetBody(), b2Vec2(x * m_scale, y * m_scale));
    def.lowerAngle = lowerAngle;
    def.upperAngle = upperAngle;
    def.enableLimit = enableLimit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    def.collideConnected = collide;
    return PhysicsJoint_Create(this, &def, PHYSICS_JOINT_REVOLUTE)->GetID();
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                            float axisY, float lower, float upper, bool enableLimit, float maxMotorForce,
                                            float motorSpeed, bool enableMotor, bool collide)
{
    // b2PrismaticJoint's constructor asserts the order of the translations, the limit on or off.
    float lowerTranslation = lower * m_scale, upperTranslation = upper * m_scale;
    // Checked before OrderRange, since afterwards the condition would hold and nothing would be
    // reported. A range of 100 to 20 at a scale of 0.1 is reported as crossed and becomes 10 to
    // 10.
    Physics_Assert(lowerTranslation <= upperTranslation, L"m_lowerTranslation <= m_upperTranslation");
    OrderRange(&lowerTranslation, &upperTranslation);
    WakePair(a, b);
    b2PrismaticJointDef def;
    // The axis is a direction in world space and is not scaled; Box2D normalises it for this
    // joint.
    def.Initialize(a->GetBody(), b->GetBody(), b2Vec2(x * m_scale, y * m_scale), b2Vec2(axisX, axisY));
    def.lowerTranslation = lowerTranslation;
    def.upperTranslation = upperTranslation;
    def.enableLimit = enableLimit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    def.collideConnected = collide;
    return PhysicsJoint_Create(this, &def, PHYSICS_JOINT_PRISMATIC)->GetID();
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundAX, float groundAY,
                                         float groundBX, float groundBY, float localAX, float localAY, float localBX,
                                         float localBY, float ratio, bool collide)
{
    WakePair(a, b);
    b2PulleyJointDef def;
    // Initialize expects world anchors, so the body-local points are converted here with the
    // bodies' current transforms. They are not multiplied by m_scale, while the ground points are.
    // Box2D requires a ratio above 0.
    b2Vec2 anchorA = a->GetBody()->GetWorldPoint(b2Vec2(localAX, localAY));
    b2Vec2 anchorB = b->GetBody()->GetWorldPoint(b2Vec2(localBX, localBY));
    def.Initialize(a->GetBody(), b->GetBody(), b2Vec2(groundAX * m_scale, groundAY * m_scale),
                   b2Vec2(groundBX * m_scale, groundBY * m_scale), anchorA, anchorB,
                   ratio);
    def.collideConnected = collide;
    return PhysicsJoint_Create(this, &def, PHYSICS_JOINT_PULLEY)->GetID();
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                        bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                                        float dampingRatio, bool collide)
{
    WakePair(a, b);
    b2WheelJointDef def;
    def.Initialize(a->GetBody(), b->GetBody(), b2Vec2(x * m_scale, y * m_scale), b2Vec2(axisX, axisY));
    def.enableMotor = enableMotor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    CPhysicsJoint* record = PhysicsJoint_Create(this, &def, PHYSICS_JOINT_WHEEL);
    // The spring can only be set once the joint exists, because the conversion reads the masses of
    // its two bodies.
    record->SetSpring(frequency, dampingRatio);
    return record->GetID();
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float angle,
                                       float frequency, float dampingRatio, bool collide)
{
    WakePair(a, b);
    b2WeldJointDef def;
    def.Initialize(a->GetBody(), b->GetBody(), b2Vec2(x * m_scale, y * m_scale));
    // Must follow Initialize, which fills in the bodies' current relative angle. The sign flips
    // because angles here run opposite to Box2D's: 90 degrees become about -1.5708 radians.
    def.referenceAngle = -angle * PI_SINGLE / 180.0f;
    def.collideConnected = collide;
    CPhysicsJoint* record = PhysicsJoint_Create(this, &def, PHYSICS_JOINT_WELD);
    record->SetSpring(frequency, dampingRatio);
    return record->GetID();
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                           float maxTorque, bool collide)
{
    WakePair(a, b);
    b2FrictionJointDef def;
    def.Initialize(a->GetBody(), b->GetBody(), b2Vec2(x * m_scale, y * m_scale));
    // Box2D takes these in the definition as they are; only its setters assert them.
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    CPhysicsJoint* record = PhysicsJoint_Create(this, &def, PHYSICS_JOINT_FRICTION);
    // The raw numbers are kept so that selectors 23 and 24 return them until SetValue replaces
    // them.
    record->KeepFrictionLimits(maxForce, maxTorque);
    return record->GetID();
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                                       float ratio)
{
    auto usable = [](const CPhysicsJoint* j) {
        return j->GetKind() == PHYSICS_JOINT_REVOLUTE || j->GetKind() == PHYSICS_JOINT_PRISMATIC;
    };
    // A gear can only couple revolute and prismatic joints. Others are refused with -1 before a
    // body is woken or a joint made. The gear keeps pointers to both joints, which is why
    // PhysicsJoint_Delete removes gears first.
    if (!usable(joint1) || !usable(joint2)) return -1;
    WakePair(a, b);
    b2GearJointDef def;
    def.bodyA = a->GetBody();
    def.bodyB = b->GetBody();
    def.joint1 = joint1->GetJoint();
    def.joint2 = joint2->GetJoint();
    def.ratio = ratio;
    return PhysicsJoint_Create(this, &def, PHYSICS_JOINT_GEAR)->GetID();
}
