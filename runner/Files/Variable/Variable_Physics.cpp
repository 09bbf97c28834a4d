// Variable_Physics: the phy_* builtin variables. Each fails (false, the value untouched) when the
// instance has no body; the scaled ones also when the current room has no world.
#include "Files/Variable/Variable_Physics.h"

#include <cfloat>
#include <cmath>

#include "Files/Code/Value.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// Gives scripts access to an instance's Box2D body through getter and setter pairs held in the
// builtin variable table. Most start at BodyOf, whose null result makes the access fail before the
// body or its physics object is touched. Getters read the body directly and turn metres into
// pixels and radians into degrees; setters check the number, convert it where needed and pass it
// to the instance's physics object. The collision getters ask the current world about the contact
// instead. Axis template parameters let one function serve x and y, since the table's function
// signature has no place for an axis.
b2Body* BodyOf(CInstance* self)
{
    return self != nullptr && self->i_physicsobject != nullptr ? self->i_physicsobject->GetBody() : nullptr;
}

bool Out(Value* out, double d)
{
    *out = Value_MakeReal(d);
    return true;
}

// The value in single precision; false for NaN and infinities, which Box2D must never see.
bool InFloat(const Value* in, float* f)
{
    // The range is tested in double before narrowing: 1e39 is finite as a double but above
    // FLT_MAX, so it is refused and the caller's float stays unwritten.
    double d = Variable_SetterReal(in);
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
    *f = static_cast<float>(d);
    return true;
}

// Metres per pixel. The current world is used without a test, so each caller checks it for null
// first.
float Scale() { return Physics_CurrentWorld()->GetPixelToMetreScale(); }

// Degrees in one radian, for the angles and angular speeds that Box2D gives in radians.
constexpr float DEGREES = 180.0f / PI_SINGLE;

// ---- Position, rotation and velocity

template <int Axis>
bool GV_Position(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    if (b == nullptr || Physics_CurrentWorld() == nullptr) return false;
    // Dividing by metres per pixel gives pixels: at a scale of 0.1, a body at 5 metres reads as
    // 50.
    return Out(out, (Axis == 0 ? b->GetPosition().x : b->GetPosition().y) / Scale());
}

// Box2D works in metres, so the pixel value is multiplied by the scale: at 0.1, setting 50 places
// the body at 5. The physics object takes both coordinates at once, so the other one is read back
// from the body and passed unchanged.
template <int Axis>
bool SV_Position(CInstance* self, int, const Value* in)
{
    b2Body* b = BodyOf(self);
    float v;
    if (b == nullptr || Physics_CurrentWorld() == nullptr || !InFloat(in, &v)) return false;
    v *= Scale();
    b2Vec2 p = b->GetPosition();
    self->i_physicsobject->SetPosition(Axis == 0 ? v : p.x, Axis == 0 ? p.y : v);
    return true;
}

// The angle is not wrapped to one turn: a body that has turned 3 pi radians reads as 540.
bool GV_Rotation(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->GetAngle() * DEGREES);
}

// No conversion is done here: the number is handed to the physics object as the script gave it. No
// world is needed because the scale plays no part.
bool SV_Rotation(CInstance* self, int, const Value* in)
{
    float v;
    if (BodyOf(self) == nullptr || !InFloat(in, &v)) return false;
    self->i_physicsobject->SetRotation(v);
    return true;
}

// Converts from radians to degrees per second, the time unit of Box2D's velocities; room speed
// plays no part here, unlike in the phy_speed variables.
bool GV_AngularVelocity(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->GetAngularVelocity() * DEGREES);
}

bool SV_AngularVelocity(CInstance* self, int, const Value* in)
{
    float v;
    if (BodyOf(self) == nullptr || !InFloat(in, &v)) return false;
    self->i_physicsobject->SetAngularVelocity(v);
    return true;
}

// PerStep: speeds per step, the velocity divided by the room speed.
template <int Axis, bool PerStep>
bool GV_Velocity(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    if (b == nullptr || Physics_CurrentWorld() == nullptr) return false;
    float v = (Axis == 0 ? b->GetLinearVelocity().x : b->GetLinearVelocity().y) / Scale();
    // Turns a speed per second into one per step: 6 metres per second at scale 0.1 is 60 pixels
    // per second, which at a room speed of 30 reads as 2.
    if (PerStep) v /= static_cast<float>(Run_Room->GetSpeed());
    return Out(out, v);
}

template <int Axis, bool PerStep>
bool SV_Velocity(CInstance* self, int, const Value* in)
{
    b2Body* b = BodyOf(self);
    float v;
    if (b == nullptr || Physics_CurrentWorld() == nullptr || !InFloat(in, &v)) return false;
    v *= Scale();
    // The reverse of the getter: 2 pixels per step at scale 0.1 and room speed 30 becomes 2 * 0.1
    // * 30 = 6 metres per second.
    if (PerStep) v *= static_cast<float>(Run_Room->GetSpeed());
    // InFloat checked the number before the multiplications, and a large one can still overflow to
    // infinity in them, so the product is tested again before it reaches the body.
    if (!std::isfinite(v)) return false;
    // The velocity is set as a pair, so the axis not being written keeps its present value.
    b2Vec2 old = b->GetLinearVelocity();
    self->i_physicsobject->SetLinearVelocity(Axis == 0 ? v : old.x, Axis == 0 ? old.y : v);
    return true;
}

bool GV_Speed(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    if (b == nullptr || Physics_CurrentWorld() == nullptr) return false;
    // The length of (phy_speed_x, phy_speed_y), each worked out as its own getter does.
    float speed = static_cast<float>(Run_Room->GetSpeed());
    float x = b->GetLinearVelocity().x / Scale() / speed, y = b->GetLinearVelocity().y / Scale() / speed;
    // Always zero or more, as a length: per-step speeds of 3 and -4 give 5. The direction is lost,
    // which is why there is no matching setter.
    return Out(out, std::sqrt(x * x + y * y));
}

// ---- Body settings and flags

bool GV_AngularDamping(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->GetAngularDamping());
}

// Damping is passed on without scaling, as it holds no length or angle to convert; only the finite
// check applies.
bool SV_AngularDamping(CInstance* self, int, const Value* in)
{
    float v;
    if (BodyOf(self) == nullptr || !InFloat(in, &v)) return false;
    self->i_physicsobject->SetAngularDamping(v);
    return true;
}

bool GV_LinearDamping(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->GetLinearDamping());
}

bool SV_LinearDamping(CInstance* self, int, const Value* in)
{
    float v;
    if (BodyOf(self) == nullptr || !InFloat(in, &v)) return false;
    self->i_physicsobject->SetLinearDamping(v);
    return true;
}

// Flags are true when the real is above 0.5, without rounding.
bool Flag3(const Value* in) { return Variable_SetterReal(in) > 0.5; }

bool GV_Bullet(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->IsBullet() ? 1.0 : 0.0);
}

// The flag setters skip InFloat because only the outcome of a comparison reaches the body; NaN
// compares false and so clears the flag.
bool SV_Bullet(CInstance* self, int, const Value* in)
{
    if (BodyOf(self) == nullptr) return false;
    self->i_physicsobject->SetBullet(Flag3(in));
    return true;
}

bool GV_FixedRotation(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->IsFixedRotation() ? 1.0 : 0.0);
}

bool SV_FixedRotation(CInstance* self, int, const Value* in)
{
    if (BodyOf(self) == nullptr) return false;
    self->i_physicsobject->SetFixedRotation(Flag3(in));
    return true;
}

// Reads Box2D's enabled state, which is separate from sleeping: a sleeping body is still enabled
// and reads as 1 here.
bool GV_Active(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->IsEnabled() ? 1.0 : 0.0);
}

bool SV_Active(CInstance* self, int, const Value* in)
{
    if (BodyOf(self) == nullptr) return false;
    self->i_physicsobject->SetActive(Flag3(in));
    return true;
}

// In Box2D's own units, with no pixel conversion, so the result does not depend on the world's
// scale and no world is needed.
bool GV_Mass(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->GetMass());
}

bool GV_Inertia(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->GetInertia());
}

// The centre of mass in world coordinates, in pixels. It differs from phy_position when the
// fixtures are not balanced around the body's origin.
template <int Axis>
bool GV_CentreOfMass(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    if (b == nullptr || Physics_CurrentWorld() == nullptr) return false;
    return Out(out, (Axis == 0 ? b->GetWorldCenter().x : b->GetWorldCenter().y) / Scale());
}

// A static body reads as 0 both here and in phy_kinematic, so the two together tell the three body
// types apart.
bool GV_Dynamic(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->GetType() == b2_dynamicBody ? 1.0 : 0.0);
}

bool GV_Kinematic(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    return b != nullptr && Out(out, b->GetType() == b2_kinematicBody ? 1.0 : 0.0);
}

bool GV_Sleeping(CInstance* self, int, Value* out)
{
    b2Body* b = BodyOf(self);
    // Box2D reports being awake, so the answer is turned round: an awake body gives 0.
    return b != nullptr && Out(out, b->IsAwake() ? 0.0 : 1.0);
}

template <int Axis>
bool GV_Previous(CInstance* self, int, Value* out)
{
    // The body itself is not read here, but the test also proves that the physics object used on
    // the next line exists.
    if (BodyOf(self) == nullptr || Physics_CurrentWorld() == nullptr) return false;
    b2Vec2 p = self->i_physicsobject->GetPreviousPosition();
    return Out(out, (Axis == 0 ? p.x : p.y) / Scale());
}

// ---- The collision being performed

bool GV_CollisionPoints(CInstance* self, int, Value* out)
{
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) return false;
    // The count is taken for this instance's side of the contact and needs no body test here; with
    // no current world the read fails rather than giving 0.
    return Out(out, world->GetCurrentContactPointCount(self));
}

template <int Axis>
bool GV_CollisionPoint(CInstance* self, int index, Value* out)
{
    CPhysicsWorld* world = Physics_CurrentWorld();
    float x, y;
    // The coordinates are set by the call, so they are used only after it has succeeded; a failed
    // lookup for this index leaves the script's value untouched.
    if (world == nullptr || !world->GetCurrentContactPoint(self, index, &x, &y)) return false;
    return Out(out, Axis == 0 ? x : y);
}

template <int Axis>
bool GV_CollisionNormal(CInstance* self, int index, Value* out)
{
    CPhysicsWorld* world = Physics_CurrentWorld();
    float x, y;
    if (world == nullptr || !world->GetCurrentContactNormal(self, index, &x, &y)) return false;
    // A normal is a direction, so its components are returned without any pixel scaling.
    return Out(out, Axis == 0 ? x : y);
}

}  // namespace

void Variable_AddPhysicsBuiltins()
{
    // The last argument says whether scripts may set the variable, and it must agree with the
    // setter: true with a function, false with null.
    Variable_AddBuiltin("phy_rotation", GV_Rotation, SV_Rotation, true);
    Variable_AddBuiltin("phy_position_x", GV_Position<0>, SV_Position<0>, true);
    Variable_AddBuiltin("phy_position_y", GV_Position<1>, SV_Position<1>, true);
    Variable_AddBuiltin("phy_angular_velocity", GV_AngularVelocity, SV_AngularVelocity, true);
    Variable_AddBuiltin("phy_linear_velocity_x", GV_Velocity<0, false>, SV_Velocity<0, false>, true);
    Variable_AddBuiltin("phy_linear_velocity_y", GV_Velocity<1, false>, SV_Velocity<1, false>, true);
    Variable_AddBuiltin("phy_speed_x", GV_Velocity<0, true>, SV_Velocity<0, true>, true);
    Variable_AddBuiltin("phy_speed_y", GV_Velocity<1, true>, SV_Velocity<1, true>, true);
    Variable_AddBuiltin("phy_angular_damping", GV_AngularDamping, SV_AngularDamping, true);
    Variable_AddBuiltin("phy_linear_damping", GV_LinearDamping, SV_LinearDamping, true);
    Variable_AddBuiltin("phy_bullet", GV_Bullet, SV_Bullet, true);
    Variable_AddBuiltin("phy_fixed_rotation", GV_FixedRotation, SV_FixedRotation, true);
    Variable_AddBuiltin("phy_active", GV_Active, SV_Active, true);
    // From here on the variables are read-only: they are results of the fixtures, the simulation
    // or the current contact, or, like the body type, have no setter here.
    Variable_AddBuiltin("phy_mass", GV_Mass, nullptr, false);
    Variable_AddBuiltin("phy_inertia", GV_Inertia, nullptr, false);
    Variable_AddBuiltin("phy_com_x", GV_CentreOfMass<0>, nullptr, false);
    Variable_AddBuiltin("phy_com_y", GV_CentreOfMass<1>, nullptr, false);
    Variable_AddBuiltin("phy_speed", GV_Speed, nullptr, false);
    Variable_AddBuiltin("phy_dynamic", GV_Dynamic, nullptr, false);
    Variable_AddBuiltin("phy_kinematic", GV_Kinematic, nullptr, false);
    Variable_AddBuiltin("phy_sleeping", GV_Sleeping, nullptr, false);
    Variable_AddBuiltin("phy_position_xprevious", GV_Previous<0>, nullptr, false);
    Variable_AddBuiltin("phy_position_yprevious", GV_Previous<1>, nullptr, false);
    Variable_AddBuiltin("phy_collision_points", GV_CollisionPoints, nullptr, false);
    Variable_AddBuiltin("phy_collision_x", GV_CollisionPoint<0>, nullptr, false);
    Variable_AddBuiltin("phy_collision_y", GV_CollisionPoint<1>, nullptr, false);
    Variable_AddBuiltin("phy_col_normal_x", GV_CollisionNormal<0>, nullptr, false);
    Variable_AddBuiltin("phy_col_normal_y", GV_CollisionNormal<1>, nullptr, false);
}
