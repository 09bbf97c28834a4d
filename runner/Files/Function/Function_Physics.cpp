// Function_Physics: the physics builtins: the current room's world, fixtures and their binding to
// instances, forces and queries on bodies, joints, particles and their drawing; one table, one registrar.
#include "Files/Function/Function_Physics.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"

// Every routine has the one builtin signature, and most read only some of it.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

// ---------------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------------

const char* const M1 = "No room is available to create a physics world for";
// Shared by the world, fixture, body and joint calls. ParticleWorld puts the builtin's name in
// front of it, as in physics_particle_count() followed by this text.
const char* const M2 = "The current room does not have a physics world representation";
// Holds the builtin's name in the text itself, because the pause call reports it directly and does
// not go through ParticleWorld.
const char* const M3 = "physics_pause_enable() The current room does not have a physics world representation";
// Reported by FixtureArg and by the binding helper, which looks its fixture up itself.
const char* const M4 = "The physics fixture does not exist";
// Reported while points are being added, at the point that AddPoint turns down, not when the
// fixture is bound.
const char* const M5 = "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
// Used where a fixture is bound to or removed from instances; the shape setters use the shorter
// world message instead.
const char* const M6 = "Cannot bind a fixture if no physics world exists for the current room";
const char* const M7 = "  is not valid.";
// For calls that act on self. Joint calls word this differently, since either of two instances may
// be the one without a body.
const char* const M8 = "The instance does not have an associated physics representation";
const char* const M9 = "physics_test_overlap:   is not valid.";
// Used by the gear, motor, get and set calls, which look joints up by id. The delete call does not
// report it.
const char* const NO_JOINT = "A joint does not exist";

// Returns void, so a builtin can report and leave in a single return statement.
void Report(const char* text) { ShowErrorReport(text, false); }

// ---------------------------------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------------------------------

// Collision categories and masks: truncated to an unsigned 32-bit word through 64 bits, so that values
// from 2^31 up keep their high bit; beyond the 64-bit range 0.
uint32_t FlagWord(double v)
{
    // Dropping the fraction first means 3.9 gives 3 and -0.5 gives 0.
    v = std::trunc(v);
    // Written as a negated range test so that NaN, which fails both comparisons, also ends as 0.
    // The bounds sit just inside the int64 range of about 9.22e18, which keeps the cast below
    // defined.
    if (!(v >= -9.2e18 && v <= 9.2e18)) return 0;
    // Going through int64 makes negatives wrap instead of being undefined: -1 becomes 0xFFFFFFFF,
    // as does 4294967295, while 4294967296 wraps to 0.
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

// Box2D takes no NaN or infinity: such a value from a script is refused, reported only through the
// physics check hook.
bool Finite(std::initializer_list<float> values)
{
    // Stops at the first bad value, so a call with several of them signals once.
    for (float v : values) {
        if (!std::isfinite(v)) {
            // The condition is passed as plain false because the test has already been made; the
            // text names the kind of check that failed.
            Physics_Assert(false, L"b2IsValid(value)");
            return false;
        }
    }
    // Callers often pass products with the scale, so a finite argument that overflowed to infinity
    // in the multiplication is refused as well.
    return true;
}

// Looked up again at each use and not kept, and it may be null, so each caller tests it before
// using the world.
CPhysicsWorld* World() { return Physics_CurrentWorld(); }

// Needs a current world: it uses the pointer without a test. Callers must have checked World() or
// called SelfBody with needWorld set.
float Scale() { return World()->GetPixelToMetreScale(); }

// ---------------------------------------------------------------------------------------------------
// Targets
// ---------------------------------------------------------------------------------------------------

// Visits the live instances a target names: -3 the room's active list, an id from 100000 that one
// instance, else the object's instances and its descendants'. False when an id names no instance.
template <typename F>
bool ForEachTarget(int32_t target, F visit)
{
    // The visitor returns true to go on and false to stop. Stopping early still counts as found.
    if (target == -3) {
        // Without a room there is nothing to visit, but the target itself is valid, so the caller
        // reports no error.
        if (Run_Room == nullptr) return true;
        for (InstanceListIterator it{Run_Room->GetActiveList()->GetHead()}; it.Current() != nullptr;) {
            CInstance* inst = it.Current();
            // The iterator moves on before the visit, so a visitor that takes this instance off
            // the active list does not break the walk.
            it.Next();
            if (inst->IsLive() && !visit(inst)) break;
        }
        return true;
    }
    // Instance ids and object indexes share one number range: from this bound up the number is an
    // instance, below it an object.
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* inst = CInstance::FindByID(target);
        // The one place that answers false, so the callers' not valid messages can appear only for
        // instance ids.
        if (inst == nullptr) return false;
        // The visitor's answer is dropped because there is no second instance to stop before.
        visit(inst);
        return true;
    }
    CObject* object = Object_FindByIndex(target);
    // An unknown object index is treated like an object without instances: nothing is visited and
    // nothing is reported.
    if (object == nullptr) return true;
    // The instances are gathered before the first visit, so a visitor may change the object's
    // instance lists without disturbing the iterator. Liveness is tested later, just before each
    // visit, because an earlier visit may have ended an instance further on.
    std::vector<CInstance*> list;
    for (auto it = object->GetRecursiveInstanceIterator(); it.Current() != nullptr; it.Next()) list.push_back(it.Current());
    for (CInstance* inst : list)
        if (inst->IsLive() && !visit(inst)) break;
    return true;
}

// Turns -1 into self's own id so that ForEachTarget, which knows no self, takes its single
// instance branch: with self 100005, target -1 becomes 100005. Other targets, and -1 without a
// self, pass unchanged.
int32_t SelfTarget(int32_t target, CInstance* self)
{
    return target == -1 && self != nullptr ? self->GetID() : target;
}

// Answers the physics object only when its Box2D body exists too, so a non-null result lets
// callers such as JointWorld use GetBody() without another test.
CPhysicsObject* BodyOf(CInstance* inst)
{
    return inst != nullptr && inst->i_physicsobject != nullptr && inst->i_physicsobject->GetBody() != nullptr
               ? inst->i_physicsobject
               : nullptr;
}

}  // namespace

// Picks one instance, where ForEachTarget visits them all. It is declared outside the unnamed
// namespace, which is closed before it and opened again after it, so that other sources can link
// to it. The joint calls use it to find their two ends.
CInstance* Physics_FindInstance(int32_t target, CInstance* self, CInstance* other)
{
    if (target == -1) return self;
    if (target == -2) return other;
    if (target >= INSTANCE_ID_FIRST) return CInstance::FindByID(target);
    CObject* object = Object_FindByIndex(target);
    if (object == nullptr) return nullptr;
    // Only the first instance counts: for an object with three instances the other two are
    // ignored. The iterator gives null when there are none, and so does this function.
    return object->GetRecursiveInstanceIterator().Current();
}

namespace {

// ---------------------------------------------------------------------------------------------------
// World
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PhysicsWorldCreate)
{
    // The room owns the setting for a world, so without one there is nowhere to put it and the
    // arguments are not even read.
    if (Run_Room == nullptr) return Report(M1);
    float scale = Arg_GetFloat(args, 0);
    // Every length read back is divided by the scale: 0 has no reciprocal (each position would read back
    // infinite or not a number), so it makes or changes no world.
    if (!Finite({scale}) || scale == 0.0f) return;
    // A second call keeps the existing world with what is in it, and changes only its scale and
    // update speed.
    if (CPhysicsWorld* world = Run_Room->GetPhysicsWorld()) {
        world->SetPixelToMetreScale(scale);
        // The update speed goes back to the room's speed, so one set earlier with
        // physics_world_update_speed is lost and must be set again.
        world->SetUpdateSpeed(Run_Room->GetSpeed());
        return;
    }
    // The room receives the only pointer to the new world; nothing is kept here.
    Run_Room->SetPhysicsWorld(new CPhysicsWorld(scale, Run_Room->GetSpeed()));
}

BUILTIN(F_PhysicsWorldGravity)
{
    // The room is tested before the world so that the message tells a missing room from a room
    // without a world.
    if (Run_Room == nullptr) return Report(M1);
    if (World() == nullptr) return Report(M2);
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    // Gravity is passed without the pixel scale. If either part is not finite, the old gravity
    // stays as a whole.
    if (Finite({x, y})) World()->SetGravity(x, y);
}

BUILTIN(F_PhysicsWorldUpdateSpeed)
{
    if (Run_Room == nullptr) return Report(M1);
    if (World() == nullptr) return Report(M2);
    // The number is passed on without a range check here. A later physics_world_create puts the
    // room's speed back.
    World()->SetUpdateSpeed(Arg_GetNearestOrMin(args, 0));
}

BUILTIN(F_PhysicsWorldUpdateIterations)
{
    if (Run_Room == nullptr) return Report(M1);
    if (World() == nullptr) return Report(M2);
    // Unlike the update speed, this setting is not touched when physics_world_create is called
    // again on the same room.
    World()->SetUpdateIterations(Arg_GetNearestOrMin(args, 0));
}

BUILTIN(F_PhysicsWorldDrawDebug)
{
    if (World() == nullptr) return Report(M2);
    // The argument is a set of bits: 3 sets the two lowest, and bit 31 can be reached with
    // 2147483648.
    World()->DrawDebug(FlagWord(Arg_GetReal(args, 0)));
}

BUILTIN(F_PhysicsPauseEnable)
{
    if (World() == nullptr) return Report(M3);
    // Switches are read against 0.5: 0.5 itself resumes and 0.51 pauses.
    if (Arg_GetReal(args, 0) > 0.5)
        World()->Pause();
    else
        World()->Resume();
}

// ---------------------------------------------------------------------------------------------------
// Fixtures
// ---------------------------------------------------------------------------------------------------

CPhysicsFixture* FixtureArg(const Value* args)
{
    // The fixture id is argument 0. A null answer has already been reported, so callers just
    // leave.
    CPhysicsFixture* f = PhysicsFixture_Find(Arg_GetNearestOrMin(args, 0));
    if (f == nullptr) Report(M4);
    return f;
}

// Needs no room or world: fixtures are found by id through their own lookup, and can be prepared
// before a world exists.
BUILTIN(F_PhysicsFixtureCreate) { Value_SetReal(result, PhysicsFixture_Create()); }

BUILTIN(F_PhysicsFixtureSetKinematic)
{
    // There is no switch argument, so this call can only turn the property on.
    if (CPhysicsFixture* f = FixtureArg(args)) f->SetKinematic();
}

BUILTIN(F_PhysicsFixtureSetAwake)
{
    // Above 0.5 counts as true, as in the other fixture switches.
    if (CPhysicsFixture* f = FixtureArg(args)) f->SetAwake(Arg_GetReal(args, 1) > 0.5);
}

BUILTIN(F_PhysicsFixtureSetDensity)
{
    CPhysicsFixture* f = FixtureArg(args);
    float v = Arg_GetFloat(args, 1);
    // The fixture test comes first, so an unknown fixture gives only its own message and the
    // number is not checked as well.
    if (f != nullptr && Finite({v})) f->SetDensity(v);
}

BUILTIN(F_PhysicsFixtureSetRestitution)
{
    CPhysicsFixture* f = FixtureArg(args);
    float v = Arg_GetFloat(args, 1);
    // Only NaN and infinity are refused here; a value such as 1.5 or -1 goes on to the fixture.
    if (f != nullptr && Finite({v})) f->SetRestitution(v);
}

BUILTIN(F_PhysicsFixtureSetFriction)
{
    CPhysicsFixture* f = FixtureArg(args);
    float v = Arg_GetFloat(args, 1);
    if (f != nullptr && Finite({v})) f->SetFriction(v);
}

BUILTIN(F_PhysicsFixtureSetCollisionGroup)
{
    // Keeps the low 16 bits and reads them as signed: -1 stays -1, 32768 becomes -32768 and 65537
    // becomes 1. The sign must survive, because Box2D treats negative and positive groups in
    // opposite ways.
    if (CPhysicsFixture* f = FixtureArg(args))
        f->SetCollisionGroup(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Arg_GetNearestOrMin(args, 1)) & 0xFFFFu)));
}

BUILTIN(F_PhysicsFixtureSetSensor)
{
    if (CPhysicsFixture* f = FixtureArg(args)) f->SetSensor(Arg_GetReal(args, 1) > 0.5);
}

BUILTIN(F_PhysicsFixtureSetLinearDamping)
{
    CPhysicsFixture* f = FixtureArg(args);
    float v = Arg_GetFloat(args, 1);
    // Damping is no length, so it is not scaled and no world is needed. The angular call below
    // works alike.
    if (f != nullptr && Finite({v})) f->SetLinearDamping(v);
}

BUILTIN(F_PhysicsFixtureSetAngularDamping)
{
    CPhysicsFixture* f = FixtureArg(args);
    float v = Arg_GetFloat(args, 1);
    if (f != nullptr && Finite({v})) f->SetAngularDamping(v);
}

BUILTIN(F_PhysicsFixtureSetCircleShape)
{
    CPhysicsFixture* f = FixtureArg(args);
    if (f == nullptr) return;
    // The world is needed only for its scale, yet it must exist before this call, because the
    // length is converted now and not when the fixture is bound.
    if (World() == nullptr) return Report(M2);
    // With a scale of 0.1 a radius of 64 becomes 6.4. The product is what gets checked, so an
    // overflow is caught too. A later change of the world's scale does not pass through here
    // again.
    float r = Arg_GetFloat(args, 1) * Scale();
    if (Finite({r})) f->SetCircleShape(r);
}

BUILTIN(F_PhysicsFixtureSetBoxShape)
{
    CPhysicsFixture* f = FixtureArg(args);
    if (f == nullptr) return;
    if (World() == nullptr) return Report(M2);
    // Each side is scaled on its own and neither is halved here.
    float w = Arg_GetFloat(args, 1) * Scale(), h = Arg_GetFloat(args, 2) * Scale();
    if (Finite({w, h})) f->SetBoxShape(w, h);
}

BUILTIN(F_PhysicsFixtureSetEdgeShape)
{
    CPhysicsFixture* f = FixtureArg(args);
    if (f == nullptr) return;
    if (World() == nullptr) return Report(M2);
    // All four coordinates use one reading of the scale, so both ends of the edge are converted
    // alike.
    float s = Scale();
    float x1 = Arg_GetFloat(args, 1) * s, y1 = Arg_GetFloat(args, 2) * s, x2 = Arg_GetFloat(args, 3) * s, y2 = Arg_GetFloat(args, 4) * s;
    if (Finite({x1, y1, x2, y2})) f->SetEdgeShape(x1, y1, x2, y2);
}

BUILTIN(F_PhysicsFixtureSetPolygonShape)
{
    // Chooses the kind of shape without any points; they come one at a time through
    // physics_fixture_add_point. No length is involved, so no world is needed yet.
    if (CPhysicsFixture* f = FixtureArg(args)) f->SetPolygonShape();
}

BUILTIN(F_PhysicsFixtureSetChainShape)
{
    // Like the polygon, the chain gets its points from later calls; only its switch is given here.
    if (CPhysicsFixture* f = FixtureArg(args)) f->SetChainShape(Arg_GetReal(args, 1) > 0.5);
}

BUILTIN(F_PhysicsFixtureAddPoint)
{
    CPhysicsFixture* f = FixtureArg(args);
    if (f == nullptr) return;
    if (World() == nullptr) return Report(M2);
    // Points are converted with the scale in force at the time of each call, so the scale should
    // not change between the points of one shape.
    float x = Arg_GetFloat(args, 1) * Scale(), y = Arg_GetFloat(args, 2) * Scale();
    if (!Finite({x, y})) return;
    // The fixture itself judges each point. A refused one is reported at once, and the script can
    // tell which call caused it.
    if (!f->AddPoint(x, y)) Report(M5);
}

// Does the work of both bind builtins. Checks run in the order fixture, world, offsets, target,
// and the first failure gives -1 with at most one message. When a target names several instances,
// the answer comes from the last one bound.
int32_t BindFixtureToTarget(CInstance* self, int32_t fixtureId, int32_t target, float offsetX, float offsetY)
{
    CPhysicsFixture* fixture = PhysicsFixture_Find(fixtureId);
    if (fixture == nullptr) {
        Report(M4);
        return -1;
    }
    // Held in a local because the visitor below uses it for every instance.
    CPhysicsWorld* world = World();
    if (world == nullptr) {
        Report(M6);
        return -1;
    }
    // The offsets are checked and passed as the script gave them; no scale is applied in this
    // function.
    if (!Finite({offsetX, offsetY})) return -1;
    // Must come before the visit, since ForEachTarget has no way to resolve -1.
    target = SelfTarget(target, self);
    int32_t answer = -1;
    bool found = ForEachTarget(target, [&](CInstance* inst) {
        // Each bind overwrites the last answer: if three instances answer 4, 5 and 6, the script
        // gets 6.
        answer = world->BindFixture(fixture, inst, offsetX, offsetY);
        return true;
    });
    // Reached only for an instance id that names nobody. An object without instances gives -1 with
    // no message.
    if (!found) Report(M7);
    return answer;
}

BUILTIN(F_PhysicsFixtureBind)
{
    // The plain call is the extended one with offsets of 0, so both keep the same checks and
    // messages.
    Value_SetReal(result, BindFixtureToTarget(self, Arg_GetNearestOrMin(args, 0), Arg_GetNearestOrMin(args, 1), 0.0f, 0.0f));
}

BUILTIN(F_PhysicsFixtureBindExt)
{
    Value_SetReal(result, BindFixtureToTarget(self, Arg_GetNearestOrMin(args, 0), Arg_GetNearestOrMin(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3)));
}

// Does not go through FixtureArg, so an id without a fixture produces no message here.
BUILTIN(F_PhysicsFixtureDelete) { PhysicsFixture_Delete(Arg_GetNearestOrMin(args, 0)); }

// ---------------------------------------------------------------------------------------------------
// Bodies
// ---------------------------------------------------------------------------------------------------

// Self's body, or null after M8 (and M2 when the world is needed and missing).
CPhysicsObject* SelfBody(CInstance* self, bool needWorld)
{
    // The body is tested before the world, so self without a body gets the body message even when
    // the world is missing too.
    CPhysicsObject* body = BodyOf(self);
    if (body == nullptr) {
        Report(M8);
        return nullptr;
    }
    // Callers that convert lengths must ask for the world, as Scale() would otherwise work on a
    // null pointer.
    if (needWorld && World() == nullptr) {
        Report(M2);
        return nullptr;
    }
    return body;
}

// The four arguments as a point (scaled) and a vector (not scaled); false when one is not finite.
bool PointAndVector(const Value* args, float* px, float* py, float* vx, float* vy)
{
    // Relies on the caller having made sure of a world. With a scale of 0.1 the point 32, 16
    // becomes 3.2, 1.6, while a vector of 5, 0 stays 5, 0.
    float s = Scale();
    *px = Arg_GetFloat(args, 0) * s;
    *py = Arg_GetFloat(args, 1) * s;
    *vx = Arg_GetFloat(args, 2);
    *vy = Arg_GetFloat(args, 3);
    // The outputs are written in either case, so on false the caller must not use them.
    return Finite({*px, *py, *vx, *vy});
}

BUILTIN(F_PhysicsApplyForce)
{
    float px, py, vx, vy;
    // SelfBody has to come first: it guarantees the world whose scale PointAndVector reads.
    if (CPhysicsObject* b = SelfBody(self, true))
        if (PointAndVector(args, &px, &py, &vx, &vy)) b->ApplyForce(px, py, vx, vy);
}

BUILTIN(F_PhysicsApplyImpulse)
{
    float px, py, vx, vy;
    // The same steps as for a force, ending in the impulse routine of the body.
    if (CPhysicsObject* b = SelfBody(self, true))
        if (PointAndVector(args, &px, &py, &vx, &vy)) b->ApplyImpulse(px, py, vx, vy);
}

BUILTIN(F_PhysicsApplyAngularImpulse)
{
    float v = Arg_GetFloat(args, 0);
    // No length is converted, but the world is asked for all the same, so without one the script
    // gets the world message.
    if (CPhysicsObject* b = SelfBody(self, true))
        if (Finite({v})) b->ApplyAngularImpulse(v);
}

BUILTIN(F_PhysicsApplyLocalForce)
{
    float px, py, vx, vy;
    // The point is scaled in the same way as in the world variant; what local means is settled
    // inside ApplyLocalForce.
    if (CPhysicsObject* b = SelfBody(self, true))
        if (PointAndVector(args, &px, &py, &vx, &vy)) b->ApplyLocalForce(px, py, vx, vy);
}

BUILTIN(F_PhysicsApplyLocalImpulse)
{
    float px, py, vx, vy;
    if (CPhysicsObject* b = SelfBody(self, true))
        if (PointAndVector(args, &px, &py, &vx, &vy)) b->ApplyLocalImpulse(px, py, vx, vy);
}

BUILTIN(F_PhysicsApplyTorque)
{
    float v = Arg_GetFloat(args, 0);
    // Asks only for a body, so unlike the angular impulse it gives no message about a missing
    // world.
    if (CPhysicsObject* b = SelfBody(self, false))
        if (Finite({v})) b->ApplyTorque(v);
}

BUILTIN(F_PhysicsMassProperties)
{
    CPhysicsObject* b = SelfBody(self, true);
    // Leaving here is needed before the next line, which calls Scale().
    if (b == nullptr) return;
    // Only the centre is a position and gets scaled. Mass and inertia go on as given.
    float mass = Arg_GetFloat(args, 0), cx = Arg_GetFloat(args, 1) * Scale(), cy = Arg_GetFloat(args, 2) * Scale(), inertia = Arg_GetFloat(args, 3);
    if (Finite({mass, cx, cy, inertia})) b->SetMassData(mass, cx, cy, inertia);
}

BUILTIN(F_PhysicsDrawDebug)
{
    CPhysicsWorld* world = World();
    if (world == nullptr) return Report(M2);
    // The reciprocal leads from metres back to pixels: a scale of 0.1 gives 10. Creation refuses a
    // scale of 0, which would have no reciprocal. An instance without a body draws nothing and
    // gives no message.
    if (CPhysicsObject* b = BodyOf(self)) b->DebugDraw(1.0f / world->GetPixelToMetreScale());
}

BUILTIN(F_PhysicsTestOverlap)
{
    // Set first so that each early return below leaves the script with no overlap.
    Value_SetReal(result, 0.0);
    if (BodyOf(self) == nullptr) return Report(M8);
    // Self is written as its id, so testing against -1 runs the same way as testing against any
    // single instance.
    int32_t target = SelfTarget(Arg_GetNearestOrMin(args, 3), self);
    CPhysicsWorld* world = World();
    if (world == nullptr) return Report(M2);
    // The position is scaled and the angle goes from degrees to radians, so 90 becomes about
    // 1.5708. These describe where self is tested, not where it is.
    float x = Arg_GetFloat(args, 0) * Scale(), y = Arg_GetFloat(args, 1) * Scale(), angle = Arg_GetFloat(args, 2) * PI_SINGLE / 180.0f;
    if (!Finite({x, y, angle})) return;
    bool hit = false;
    bool found = ForEachTarget(target, [&](CInstance* inst) {
        // Each test overwrites hit, so the walk has to stop at the first overlap; going on would
        // let a later miss erase it.
        hit = world->TestOverlap(self, inst, x, y, angle);
        return !hit;
    });
    if (!found) return Report(M9);
    // With no instance to test against, hit is still false and the answer is 0.
    Value_SetReal(result, hit ? 1.0 : 0.0);
}

BUILTIN(F_PhysicsRemoveFixture)
{
    // Stays -1 when no target with a body was met, which differs from 0, where a body was asked
    // and removed nothing.
    Value_SetReal(result, -1.0);
    if (World() == nullptr) return Report(M6);
    int32_t target = SelfTarget(Arg_GetNearestOrMin(args, 0), self);
    int32_t index = Arg_GetNearestOrMin(args, 1);
    bool found = ForEachTarget(target, [&](CInstance* inst) {
        // Each instance with a body overwrites the result: if the first removes a fixture and the
        // second does not, the script reads 0. Instances without a body are passed over in
        // silence.
        if (CPhysicsObject* b = BodyOf(inst)) Value_SetReal(result, b->RemoveFixture(index) ? 1.0 : 0.0);
        return true;
    });
    // The result remains -1 here, as nothing was visited.
    if (!found) Report(M7);
}

BUILTIN(F_PhysicsGetFriction)
{
    Value_SetReal(result, -1.0);
    // Argument 0 is the fixture's index on self's body. Without a body the -1 set above remains,
    // after the message from SelfBody. No world is needed, as no length is read.
    if (CPhysicsObject* b = SelfBody(self, false)) Value_SetReal(result, b->GetFixtureFriction(Arg_GetNearestOrMin(args, 0)));
}

BUILTIN(F_PhysicsGetDensity)
{
    Value_SetReal(result, -1.0);
    // Works on the body's own fixture, not on one from physics_fixture_create, so the number is
    // not the id which that call gave.
    if (CPhysicsObject* b = SelfBody(self, false)) Value_SetReal(result, b->GetFixtureDensity(Arg_GetNearestOrMin(args, 0)));
}

BUILTIN(F_PhysicsGetRestitution)
{
    Value_SetReal(result, -1.0);
    if (CPhysicsObject* b = SelfBody(self, false)) Value_SetReal(result, b->GetFixtureRestitution(Arg_GetNearestOrMin(args, 0)));
}

BUILTIN(F_PhysicsSetFriction)
{
    // The answer is 0 whether or not the value was set, so a script cannot learn from it that the
    // call was refused.
    Value_SetReal(result, 0.0);
    float v = Arg_GetFloat(args, 1);
    // A missing body is reported before the number is checked. Only this body's fixture is
    // addressed.
    if (CPhysicsObject* b = SelfBody(self, false))
        if (Finite({v})) b->SetFixtureFriction(Arg_GetNearestOrMin(args, 0), v);
}

BUILTIN(F_PhysicsSetDensity)
{
    Value_SetReal(result, 0.0);
    float v = Arg_GetFloat(args, 1);
    // As with friction, a refused number leaves the old density in place.
    if (CPhysicsObject* b = SelfBody(self, false))
        if (Finite({v})) b->SetFixtureDensity(Arg_GetNearestOrMin(args, 0), v);
}

BUILTIN(F_PhysicsSetRestitution)
{
    Value_SetReal(result, 0.0);
    float v = Arg_GetFloat(args, 1);
    if (CPhysicsObject* b = SelfBody(self, false))
        if (Finite({v})) b->SetFixtureRestitution(Arg_GetNearestOrMin(args, 0), v);
}

// ---------------------------------------------------------------------------------------------------
// Joints
// ---------------------------------------------------------------------------------------------------

// Steps 1 to 4 and 6 of every creation builtin: the result -1, both instances with bodies, a world.
bool JointBodies(const char* name, Value* result, const Value* args, CInstance* self, CInstance* other,
                 CPhysicsObject** a, CPhysicsObject** b)
{
    // Set before any check, so every way out of a joint creation that makes no joint gives -1.
    Value_SetReal(result, -1.0);
    char text[256];
    // Each end is a single instance, so naming an object joins its first instance only. Here,
    // unlike in ForEachTarget, -2 means other.
    CInstance* ia = Physics_FindInstance(Arg_GetNearestOrMin(args, 0), self, other);
    if (ia == nullptr) {
        // The number shown is the rounded one that was looked up. When both ends are missing, only
        // this first one is reported.
        std::snprintf(text, sizeof text, "Unable to find instance: %d", Arg_GetNearestOrMin(args, 0));
        Report(text);
        return false;
    }
    CInstance* ib = Physics_FindInstance(Arg_GetNearestOrMin(args, 1), self, other);
    if (ib == nullptr) {
        std::snprintf(text, sizeof text, "Unable to find instance: %d", Arg_GetNearestOrMin(args, 1));
        Report(text);
        return false;
    }
    *a = BodyOf(ia);
    *b = BodyOf(ib);
    // The body messages come after both lookups, so a missing instance is always named ahead of a
    // missing body.
    if (*a == nullptr || *b == nullptr) {
        // With no world, no instance can be expected to have a body, so the message blames the
        // world; otherwise it names the builtin.
        if (World() != nullptr) {
            std::snprintf(text, sizeof text, "%s: An instance does not have an associated physics representation", name);
            Report(text);
        } else {
            Report(M2);
        }
        return false;
    }
    // Both bodies are set from here on, but the world may still be missing, which is why
    // JointWorld follows.
    return true;
}

// A joint between a body and itself is refused by Box2D's own check; so are bodies of different worlds.
bool JointWorld(CPhysicsObject* a, CPhysicsObject* b)
{
    if (World() == nullptr) {
        Report(M2);
        return false;
    }
    // A Box2D body belongs for life to the world that made it, so comparing world pointers shows
    // whether both ends live in the current one.
    b2World* kit = World()->GetB2World();
    // The last test catches two arguments that name the same instance, such as -1 given twice.
    if (a->GetBody()->GetWorld() != kit || b->GetBody()->GetWorld() != kit || a == b) {
        Physics_Assert(false, L"bodyA != bodyB");
        return false;
    }
    return true;
}

// Declares a and b in the calling builtin and returns from it on failure, with the result already
// -1. It uses the builtin's own parameter names, so it works only inside one. JointBodies must run
// first because it fills the pointers that JointWorld reads. The user supplies the final
// semicolon.
#define JOINT_PROLOGUE(NAME)                                                                 \
    CPhysicsObject *a, *b;                                                                   \
    if (!JointBodies(NAME, result, args, self, other, &a, &b) || !JointWorld(a, b)) return

BUILTIN(F_PhysicsJointDistanceCreate)
{
    JOINT_PROLOGUE("physics_joint_distance_create");
    // The anchor coordinates are not scaled here, unlike the lengths of fixture shapes.
    float x1 = Arg_GetFloat(args, 2), y1 = Arg_GetFloat(args, 3), x2 = Arg_GetFloat(args, 4), y2 = Arg_GetFloat(args, 5);
    if (!Finite({x1, y1, x2, y2})) return;
    // Joint switches are rounded and tested against zero, so -1 counts as off here. The number
    // returned is the id that the later joint calls look up.
    Value_SetReal(result, World()->CreateDistanceJoint(a, b, x1, y1, x2, y2, Arg_GetNearestOrMin(args, 6) > 0));
}

BUILTIN(F_PhysicsJointRopeCreate)
{
    JOINT_PROLOGUE("physics_joint_rope_create");
    // The rope's length is checked along with its anchors, so one bad number stops the whole
    // creation.
    float x1 = Arg_GetFloat(args, 2), y1 = Arg_GetFloat(args, 3), x2 = Arg_GetFloat(args, 4), y2 = Arg_GetFloat(args, 5), len = Arg_GetFloat(args, 6);
    if (!Finite({x1, y1, x2, y2, len})) return;
    Value_SetReal(result, World()->CreateRopeJoint(a, b, x1, y1, x2, y2, len, Arg_GetNearestOrMin(args, 7) > 0));
}

BUILTIN(F_PhysicsJointRevoluteCreate)
{
    JOINT_PROLOGUE("physics_joint_revolute_create");
    float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3);
    // The limits are angles and go from degrees to radians: -45 becomes about -0.785. They are not
    // put in order here.
    float lower = Arg_GetFloat(args, 4) * PI_SINGLE / 180.0f, upper = Arg_GetFloat(args, 5) * PI_SINGLE / 180.0f;
    // Argument 6 is skipped because it is the switch read further down, between the limits and
    // these two.
    float torque = Arg_GetFloat(args, 7), speed = Arg_GetFloat(args, 8);
    if (!Finite({x, y, lower, upper, torque, speed})) return;
    Value_SetReal(result, World()->CreateRevoluteJoint(a, b, x, y, lower, upper, Arg_GetNearestOrMin(args, 6) > 0, torque, speed,
                                                       (Arg_GetNearestOrMin(args, 9) > 0), Arg_GetNearestOrMin(args, 10) > 0));
}

BUILTIN(F_PhysicsJointPrismaticCreate)
{
    JOINT_PROLOGUE("physics_joint_prismatic_create");
    float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3), ax = Arg_GetFloat(args, 4), ay = Arg_GetFloat(args, 5);
    // These limits are passed without the change to radians that the revolute joint makes, since a
    // prismatic joint slides and does not turn.
    float lower = Arg_GetFloat(args, 6), upper = Arg_GetFloat(args, 7), force = Arg_GetFloat(args, 9), speed = Arg_GetFloat(args, 10);
    if (!Finite({x, y, ax, ay, lower, upper, force, speed})) return;
    Value_SetReal(result, World()->CreatePrismaticJoint(a, b, x, y, ax, ay, lower, upper, Arg_GetNearestOrMin(args, 8) > 0, force, speed,
                                                        (Arg_GetNearestOrMin(args, 11) > 0), Arg_GetNearestOrMin(args, 12) > 0));
}

BUILTIN(F_PhysicsJointPulleyCreate)
{
    JOINT_PROLOGUE("physics_joint_pulley_create");
    float v[9];
    // Arguments 2 to 10 fill the nine places, so v[8] is argument 10, the ratio. Argument 11 is a
    // switch and is read separately.
    for (int i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, 2 + i);
    if (!Finite({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]})) return;
    // Box2D divides by the ratio: it must be above zero.
    if (!(v[8] > FLT_EPSILON)) {
        // The script still gets -1, as no joint was made.
        Physics_Assert(false, L"ratio > b2_epsilon");
        return;
    }
    Value_SetReal(result, World()->CreatePulleyJoint(a, b, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                                     (Arg_GetNearestOrMin(args, 11) > 0)));
}

BUILTIN(F_PhysicsJointWheelCreate)
{
    JOINT_PROLOGUE("physics_joint_wheel_create");
    float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3), ax = Arg_GetFloat(args, 4), ay = Arg_GetFloat(args, 5);
    // Argument 6, a switch, again stands between the axis and these numbers.
    float torque = Arg_GetFloat(args, 7), speed = Arg_GetFloat(args, 8), freq = Arg_GetFloat(args, 9), damping = Arg_GetFloat(args, 10);
    if (!Finite({x, y, ax, ay, torque, speed, freq, damping})) return;
    Value_SetReal(result, World()->CreateWheelJoint(a, b, x, y, ax, ay, Arg_GetNearestOrMin(args, 6) > 0, torque, speed, freq, damping,
                                                    (Arg_GetNearestOrMin(args, 11) > 0)));
}

BUILTIN(F_PhysicsJointGearCreate)
{
    // Does not use the prologue macro, because the joint lookup has to stand between its two
    // checks: an unknown joint is reported before a missing world.
    CPhysicsObject *a, *b;
    if (!JointBodies("physics_joint_gear_create", result, args, self, other, &a, &b)) return;
    CPhysicsJoint* j1 = PhysicsJoint_Find(Arg_GetNearestOrMin(args, 2));
    CPhysicsJoint* j2 = PhysicsJoint_Find(Arg_GetNearestOrMin(args, 3));
    // One message serves both joints, so it does not tell which of the two ids was wrong.
    if (j1 == nullptr || j2 == nullptr) return Report(NO_JOINT);
    if (!JointWorld(a, b)) return;
    // Unlike the pulley's ratio, this one is checked only for being finite.
    float ratio = Arg_GetFloat(args, 4);
    if (!Finite({ratio})) return;
    // Both joints must live in this world, or the gear would reach into another.
    if (j1->GetWorld() != World() || j2->GetWorld() != World()) return;
    Value_SetReal(result, World()->CreateGearJoint(a, b, j1, j2, ratio));
}

BUILTIN(F_PhysicsJointWeldCreate)
{
    JOINT_PROLOGUE("physics_joint_weld_create");
    float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3), angle = Arg_GetFloat(args, 4), freq = Arg_GetFloat(args, 5), damping = Arg_GetFloat(args, 6);
    // One number that is not finite refuses the joint as a whole; nothing is replaced by a
    // default.
    if (!Finite({x, y, angle, freq, damping})) return;
    Value_SetReal(result, World()->CreateWeldJoint(a, b, x, y, angle, freq, damping, Arg_GetNearestOrMin(args, 7) > 0));
}

BUILTIN(F_PhysicsJointFrictionCreate)
{
    JOINT_PROLOGUE("physics_joint_friction_create");
    float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3), force = Arg_GetFloat(args, 4), torque = Arg_GetFloat(args, 5);
    // Force and torque are checked with the anchor, and no range is enforced on them here.
    if (!Finite({x, y, force, torque})) return;
    Value_SetReal(result, World()->CreateFrictionJoint(a, b, x, y, force, torque, Arg_GetNearestOrMin(args, 6) > 0));
}

BUILTIN(F_PhysicsJointEnableMotor)
{
    // The joint is found by its id alone, so neither self nor a current world is needed.
    CPhysicsJoint* j = PhysicsJoint_Find(Arg_GetNearestOrMin(args, 0));
    if (j == nullptr) return Report(NO_JOINT);
    j->EnableMotor(Arg_GetNearestOrMin(args, 1) > 0);
}

BUILTIN(F_PhysicsJointGetValue)
{
    // Writes the number already in the result back as a real, so a call that fails on an unknown
    // joint still hands over a real.
    Value_SetReal(result, result->real);
    CPhysicsJoint* j = PhysicsJoint_Find(Arg_GetNearestOrMin(args, 0));
    if (j == nullptr) return Report(NO_JOINT);
    // Argument 1 selects which quantity is read; the joint itself interprets the selector.
    Value_SetReal(result, j->GetValue(Arg_GetNearestOrMin(args, 1)));
}

BUILTIN(F_PhysicsJointSetValue)
{
    CPhysicsJoint* j = PhysicsJoint_Find(Arg_GetNearestOrMin(args, 0));
    if (j == nullptr) return Report(NO_JOINT);
    float v = Arg_GetFloat(args, 2);
    // A refused number leaves the joint as it was. The selector is handled as in the reading call.
    if (Finite({v})) j->SetValue(Arg_GetNearestOrMin(args, 1), v);
}

BUILTIN(F_PhysicsJointDelete)
{
    // Deleting goes through the world, not straight to the joint, so here a current world is
    // required.
    if (World() == nullptr) return Report(M2);
    World()->DeleteJoint(Arg_GetNearestOrMin(args, 0));
}

#undef JOINT_PROLOGUE

// ---------------------------------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------------------------------

// The current room's world, or null after "<name>() The current room does not have ...".
CPhysicsWorld* ParticleWorld(const char* name)
{
    CPhysicsWorld* world = World();
    if (world == nullptr) {
        char text[256];
        // The text is cut off if it exceeds the array, never written past its end.
        std::snprintf(text, sizeof text, "%s() %s", name, M2);
        Report(text);
    }
    // Null has been reported by now, so callers leave without a second message.
    return world;
}

// Declares world in the calling builtin and returns from it when there is none. A builtin with a
// result must therefore set its fallback, -1, before this line.
#define PARTICLE_WORLD(NAME)                        \
    CPhysicsWorld* world = ParticleWorld(NAME);     \
    if (world == nullptr) return

BUILTIN(F_PhysicsParticleCreate)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_create");
    float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), vx = Arg_GetFloat(args, 3), vy = Arg_GetFloat(args, 4), alpha = Arg_GetFloat(args, 6);
    // The scaled position is checked but the plain one is passed on: 1e38 is a valid single, yet
    // at a scale of 10 it would overflow, so it is refused here.
    if (!Finite({x * world->GetPixelToMetreScale(), y * world->GetPixelToMetreScale(), vx, vy, alpha})) return;
    // The first argument is a set of bits and keeps bit 31; the colour and the last argument are
    // rounded whole numbers.
    Value_SetReal(result, world->CreateParticle(FlagWord(Arg_GetReal(args, 0)), x, y, vx, vy, Arg_GetNearestOrMin(args, 5), alpha, Arg_GetNearestOrMin(args, 7)));
}

BUILTIN(F_PhysicsParticleDelete)
{
    PARTICLE_WORLD("physics_particle_delete");
    // The index is passed on unchecked; nothing is reported here when it names no particle.
    world->DeleteParticle(Arg_GetNearestOrMin(args, 0));
}

BUILTIN(F_PhysicsParticleDeleteRegionCircle)
{
    PARTICLE_WORLD("physics_particle_delete_region_circle");
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), r = Arg_GetFloat(args, 2);
    // The circle is given in the script's own units, with no scale applied or checked in this
    // builtin.
    if (Finite({x, y, r})) world->DeleteParticlesInCircle(x, y, r);
}

BUILTIN(F_PhysicsParticleDeleteRegionBox)
{
    PARTICLE_WORLD("physics_particle_delete_region_box");
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), w = Arg_GetFloat(args, 2), h = Arg_GetFloat(args, 3);
    // All four numbers must be finite, or no particle is deleted.
    if (Finite({x, y, w, h})) world->DeleteParticlesInBox(x, y, w, h);
}

BUILTIN(F_PhysicsParticleDeleteRegionPoly)
{
    PARTICLE_WORLD("physics_particle_delete_region_poly");
    // The polygon comes as a list of alternating x and y, and not as separate arguments, so its
    // number of corners can vary.
    CDS_List* list = g_DsLists.Get(Arg_GetNearestOrMin(args, 0));
    if (list == nullptr) return Report("Data structure with index does not exist.");
    int32_t n = list->Size();
    if (n < 1) return;
    // An odd last entry is ignored and at most 8 corners are used: 7 entries give 3 pairs, and 40
    // entries give 8. The limit also keeps the loop within the 16 places of the array.
    int32_t pairs = std::min(n / 2, 8);
    float points[16];
    for (int32_t i = 0; i < 2 * pairs; ++i) {
        const Value* v = list->Get(i);
        // Entries of another kind, such as strings, count as 0 and do not stop the call.
        double d = v != nullptr && (Value_IsReal(v) || Value_IsInt32(v) || Value_IsInt64(v)) ? Value_ToReal(v) : 0.0;
        // Narrowing a double beyond the range of a single is undefined, so such values are turned
        // into infinity first. NaN fails both comparisons and stays NaN. The next line refuses all
        // of these.
        points[i] = d > FLT_MAX ? INFINITY : d < -FLT_MAX ? -INFINITY : static_cast<float>(d);
        // Deleting starts only after the loop, so one bad coordinate leaves every particle in
        // place.
        if (!Finite({points[i]})) return;
    }
    world->DeleteParticlesInPolygon(points, pairs);
}

BUILTIN(F_PhysicsParticleSetFlags)
{
    PARTICLE_WORLD("physics_particle_set_flags");
    // Addresses one particle; the flag word is read as in particle creation, so the same numbers
    // may be used.
    world->SetParticleFlags(Arg_GetNearestOrMin(args, 0), FlagWord(Arg_GetReal(args, 1)));
}

BUILTIN(F_PhysicsParticleSetCategoryFlags)
{
    PARTICLE_WORLD("physics_particle_set_category_flags");
    // The first number is used here to pick a category, not a particle index as in the call above.
    world->SetParticleCategoryFlags(Arg_GetNearestOrMin(args, 0), FlagWord(Arg_GetReal(args, 1)));
}

BUILTIN(F_PhysicsParticleDraw)
{
    PARTICLE_WORLD("physics_particles_draw");
    CSprite* sprite = Sprite_Get(Arg_GetNearestOrMin(args, 2));
    // A missing sprite ends the call in silence, while a missing world is reported.
    if (sprite == nullptr) return;
    world->DrawParticles(FlagWord(Arg_GetReal(args, 0)), Arg_GetNearestOrMin(args, 1), sprite, Arg_GetNearestOrMin(args, 3));
}

BUILTIN(F_PhysicsParticleDrawExt)
{
    PARTICLE_WORLD("physics_particle_draw_ext");
    CSprite* sprite = Sprite_Get(Arg_GetNearestOrMin(args, 2));
    if (sprite == nullptr) return;
    // The angle is given in degrees and goes on in radians: 180 becomes about 3.1416.
    float xs = Arg_GetFloat(args, 4), ys = Arg_GetFloat(args, 5), angle = Arg_GetFloat(args, 6) * PI_SINGLE / 180.0f, alpha = Arg_GetFloat(args, 8);
    world->DrawParticlesExt(FlagWord(Arg_GetReal(args, 0)), Arg_GetNearestOrMin(args, 1), sprite, Arg_GetNearestOrMin(args, 3), xs, ys, angle, Arg_GetNearestOrMin(args, 7), alpha);
}

BUILTIN(F_PhysicsParticleCount)
{
    // Lets a script tell a missing world, -1, from a world with no particles, 0.
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_count");
    Value_SetReal(result, world->GetParticleSystem()->GetParticleCount());
}

IBuffer* BufferArg(const Value* args, int i)
{
    // The place of the buffer among the arguments varies: first when the whole system is read,
    // second when a particle or group id comes before it.
    IBuffer* buffer = BufferPool_Get(Arg_GetNearestOrMin(args, i));
    if (buffer == nullptr) Report("Illegal Buffer Index");
    return buffer;
}

BUILTIN(F_PhysicsParticleGetData)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_data");
    // The data comes back through the buffer, not through the result, which stays -1 even when the
    // call succeeds. The flag word selects what is written.
    if (IBuffer* buffer = BufferArg(args, 0)) world->GetParticleData(buffer, FlagWord(Arg_GetReal(args, 1)));
}

BUILTIN(F_PhysicsParticleGetDataParticle)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_get_data_particle");
    // The world is checked before the buffer, so when both are missing only the world is reported.
    if (IBuffer* buffer = BufferArg(args, 1)) world->GetParticleDataParticle(Arg_GetNearestOrMin(args, 0), buffer, FlagWord(Arg_GetReal(args, 2)));
}

BUILTIN(F_PhysicsParticleGroupBegin)
{
    PARTICLE_WORLD("physics_particle_group_begin");
    float s = world->GetPixelToMetreScale();
    float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3), angle = Arg_GetFloat(args, 4), vx = Arg_GetFloat(args, 5), vy = Arg_GetFloat(args, 6);
    float av = Arg_GetFloat(args, 7), alpha = Arg_GetFloat(args, 9), strength = Arg_GetFloat(args, 10);
    // Positions and velocities are checked as they will be after scaling, but passed on unscaled.
    // The angle and the other numbers are checked as given.
    if (!Finite({x * s, y * s, angle, vx * s, vy * s, av, alpha, strength})) return;
    // Opens a group that later calls complete: a shape call follows, then points if the shape is a
    // polygon, and physics_particle_group_end finishes it and gives the id. Nothing here hands the
    // script an id yet.
    world->BeginParticleGroup(FlagWord(Arg_GetReal(args, 0)), FlagWord(Arg_GetReal(args, 1)), x, y, angle, vx, vy, av, Arg_GetNearestOrMin(args, 8), alpha, strength,
                              Arg_GetNearestOrMin(args, 11));
}

BUILTIN(F_PhysicsParticleGroupCircle)
{
    PARTICLE_WORLD("physics_particle_group_circle");
    float r = Arg_GetFloat(args, 0);
    // Belongs between begin and end. The plain radius goes on, after the check that its scaled
    // value is finite.
    if (Finite({r * world->GetPixelToMetreScale()})) world->SetParticleGroupCircle(r);
}

BUILTIN(F_PhysicsParticleGroupBox)
{
    PARTICLE_WORLD("physics_particle_group_box");
    float w = Arg_GetFloat(args, 0), h = Arg_GetFloat(args, 1);
    float s = world->GetPixelToMetreScale();
    // A refused size leaves the group without this box, and the begun group stays open.
    if (Finite({w * s, h * s})) world->SetParticleGroupBox(w, h);
}

BUILTIN(F_PhysicsParticleGroupPolygon)
{
    PARTICLE_WORLD("physics_particle_group_polygon");
    // Only chooses the shape; its corners follow through physics_particle_group_add_point.
    world->SetParticleGroupPolygon();
}

BUILTIN(F_PhysicsParticleGroupAddPoint)
{
    PARTICLE_WORLD("physics_particle_group_add_point");
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    float s = world->GetPixelToMetreScale();
    // Each corner is a call of its own, so a refused one is simply left out and the others remain.
    if (Finite({x * s, y * s})) world->AddParticleGroupPoint(x, y);
}

BUILTIN(F_PhysicsParticleGroupEnd)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_group_end");
    // The world remembers what begin and the shape calls set up, so no arguments are needed here.
    Value_SetReal(result, world->EndParticleGroup());
}

BUILTIN(F_PhysicsParticleGroupJoin)
{
    PARTICLE_WORLD("physics_particle_group_join");
    // Both group numbers are passed on unchecked, in the script's order.
    world->JoinParticleGroups(Arg_GetNearestOrMin(args, 0), Arg_GetNearestOrMin(args, 1));
}

BUILTIN(F_PhysicsParticleGroupDelete)
{
    PARTICLE_WORLD("physics_particle_group_delete");
    world->DestroyParticleGroupAt(Arg_GetNearestOrMin(args, 0));
}

BUILTIN(F_PhysicsParticleGroupCount)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_group_count");
    TParticleGroup* g = world->GetParticleGroup(Arg_GetNearestOrMin(args, 0));
    // A group that does not exist has 0 particles, while -1 means there was no world to ask.
    Value_SetReal(result, g != nullptr ? g->GetParticleCount() : 0);
}

BUILTIN(F_PhysicsParticleGroupGetData)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_group_get_data");
    // As with the other data calls, the result stays -1 and the buffer carries the answer.
    if (IBuffer* buffer = BufferArg(args, 1)) world->GetParticleGroupData(Arg_GetNearestOrMin(args, 0), buffer, FlagWord(Arg_GetReal(args, 2)));
}

// The ten group readers: the group argument truncated; an empty slot reads 0. Lengths are divided by
// the world's scale s.
template <typename Read>
void GroupReader(const char* name, Value* result, const Value* args, Read read)
{
    // Remains the answer only when there is no world, in which case ParticleWorld reports the
    // given name.
    Value_SetReal(result, -1.0);
    CPhysicsWorld* world = ParticleWorld(name);
    if (world == nullptr) return;
    // Truncation differs from the rounding used by the other group calls: 2.9 reads group 2 here,
    // but counting or deleting with 2.9 addresses group 3.
    TParticleGroup* g = world->GetParticleGroup(Arg_GetTruncOrMin(args, 0));
    float s = world->GetPixelToMetreScale();
    // The reader runs only on an existing group, so the small functions passed in below need no
    // null test of their own.
    Value_SetReal(result, g != nullptr ? static_cast<double>(read(g, s)) : 0.0);
}

BUILTIN(F_PhysicsParticleGroupGetMass)
{
    // The scale is ignored, so the mass is in the physics engine's units and not converted for
    // pixels.
    GroupReader("physics_particle_group_get_mass", result, args, [](TParticleGroup* g, float) { return g->GetMass(); });
}
BUILTIN(F_PhysicsParticleGroupGetInertia)
{
    GroupReader("physics_particle_group_get_inertia", result, args, [](TParticleGroup* g, float) { return g->GetInertia(); });
}
BUILTIN(F_PhysicsParticleGroupGetCentreX)
{
    // Dividing by the scale undoes the conversion to metres: a centre at 3.2 with a scale of 0.1
    // reads 32.
    GroupReader("physics_particle_group_get_centre_x", result, args, [](TParticleGroup* g, float s) { return g->GetCenter().x / s; });
}
BUILTIN(F_PhysicsParticleGroupGetCentreY)
{
    GroupReader("physics_particle_group_get_centre_y", result, args, [](TParticleGroup* g, float s) { return g->GetCenter().y / s; });
}
BUILTIN(F_PhysicsParticleGroupGetVelX)
{
    // Velocities hold a length per time, so they are divided by the scale just like positions.
    GroupReader("physics_particle_group_get_vel_x", result, args,
                [](TParticleGroup* g, float s) { return g->GetLinearVelocity().x / s; });
}
BUILTIN(F_PhysicsParticleGroupGetVelY)
{
    GroupReader("physics_particle_group_get_vel_y", result, args,
                [](TParticleGroup* g, float s) { return g->GetLinearVelocity().y / s; });
}
BUILTIN(F_PhysicsParticleGroupGetAngVel)
{
    // Box2D's radians become degrees, so half a turn per second, about 3.1416, reads 180. No
    // length is involved, hence no scale.
    GroupReader("physics_particle_group_get_ang_vel", result, args,
                [](TParticleGroup* g, float) { return g->GetAngularVelocity() * 180.0f / PI_SINGLE; });
}
BUILTIN(F_PhysicsParticleGroupGetX)
{
    // Reads the group's position, which is a different quantity from the centre read above.
    GroupReader("physics_particle_group_get_x", result, args, [](TParticleGroup* g, float s) { return g->GetPosition().x / s; });
}
BUILTIN(F_PhysicsParticleGroupGetY)
{
    GroupReader("physics_particle_group_get_y", result, args, [](TParticleGroup* g, float s) { return g->GetPosition().y / s; });
}
BUILTIN(F_PhysicsParticleGroupGetAngle)
{
    // The angle is converted but not wrapped, so a group turned more than once may read beyond
    // 360.
    GroupReader("physics_particle_group_get_angle", result, args,
                [](TParticleGroup* g, float) { return g->GetAngle() * 180.0f / PI_SINGLE; });
}

BUILTIN(F_PhysicsParticleSetGroupFlags)
{
    PARTICLE_WORLD("physics_particle_set_group_flags");
    // Works on a whole group; the single particle's flags have their own setter.
    world->SetParticleGroupFlags(Arg_GetNearestOrMin(args, 0), FlagWord(Arg_GetReal(args, 1)));
}

BUILTIN(F_PhysicsParticleGetGroupFlags)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_get_group_flags");
    Value_SetReal(result, world->GetParticleGroupFlags(Arg_GetNearestOrMin(args, 0)));
}

BUILTIN(F_PhysicsParticleGetMaxCount)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_max_count");
    // Reads the limit on particles and not the present number, which physics_particle_count gives.
    Value_SetReal(result, world->GetParticleSystem()->GetMaxCount());
}

BUILTIN(F_PhysicsParticleGetRadius)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_radius");
    // Mirrors the setter: a radius of 5 at a scale of 0.1 is stored as 0.5 and reads back as 5. If
    // the scale changes in between, the number read changes with it.
    Value_SetReal(result, world->GetParticleSystem()->GetRadius() / world->GetPixelToMetreScale());
}

BUILTIN(F_PhysicsParticleGetDensity)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_density");
    // Neither this nor the setter applies the scale, so the number comes back as it was set.
    Value_SetReal(result, world->GetParticleSystem()->GetDensity());
}

BUILTIN(F_PhysicsParticleGetDamping)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_damping");
    Value_SetReal(result, world->GetParticleSystem()->GetDamping());
}

BUILTIN(F_PhysicsParticleGetGravityScale)
{
    Value_SetReal(result, -1.0);
    PARTICLE_WORLD("physics_particle_gravity_scale");
    Value_SetReal(result, world->GetParticleSystem()->GetGravityScale());
}

BUILTIN(F_PhysicsParticleSetMaxCount)
{
    PARTICLE_WORLD("physics_particle_set_max_count");
    // The limit goes to the particle system without a range check here.
    world->GetParticleSystem()->SetMaxCount(Arg_GetNearestOrMin(args, 0));
}

BUILTIN(F_PhysicsParticleSetRadius)
{
    PARTICLE_WORLD("physics_particle_set_radius");
    float r = Arg_GetFloat(args, 0) * world->GetPixelToMetreScale();
    // The scaled radius is both checked and stored, so an overflow in the product is refused too.
    if (Finite({r})) world->GetParticleSystem()->SetRadius(r);
}

BUILTIN(F_PhysicsParticleSetDensity)
{
    PARTICLE_WORLD("physics_particle_set_density");
    float v = Arg_GetFloat(args, 0);
    // A number that is not finite leaves the present density in place.
    if (Finite({v})) world->GetParticleSystem()->SetDensity(v);
}

BUILTIN(F_PhysicsParticleSetDamping)
{
    PARTICLE_WORLD("physics_particle_set_damping");
    float v = Arg_GetFloat(args, 0);
    if (Finite({v})) world->GetParticleSystem()->SetDamping(v);
}

BUILTIN(F_PhysicsParticleSetGravityScale)
{
    PARTICLE_WORLD("physics_particle_set_gravity_scale");
    float v = Arg_GetFloat(args, 0);
    // This factor belongs to the particle system only; the world's own gravity is set elsewhere.
    if (Finite({v})) world->GetParticleSystem()->SetGravityScale(v);
}

#undef PARTICLE_WORLD

// ---------------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------------

const SBuiltinRecord s_PhysicsFunctions[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
    {"physics_apply_force", F_PhysicsApplyForce, 4},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_get_friction", F_PhysicsGetFriction, 1},
    {"physics_get_density", F_PhysicsGetDensity, 1},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1},
    {"physics_set_friction", F_PhysicsSetFriction, 2},
    {"physics_set_density", F_PhysicsSetDensity, 2},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2},
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_delete", F_PhysicsJointDelete, 1},
    {"physics_particle_create", F_PhysicsParticleCreate, 8},
    {"physics_particle_delete", F_PhysicsParticleDelete, 1},
    {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3},
    {"physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4},
    {"physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1},
    {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2},
    {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2},
    {"physics_particle_draw", F_PhysicsParticleDraw, 4},
    {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9},
    {"physics_particle_count", F_PhysicsParticleCount, 0},
    {"physics_particle_get_data", F_PhysicsParticleGetData, 2},
    {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3},
    {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12},
    {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2},
    {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3},
    {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0},
    {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2},
    {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1},
    {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1},
    {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2},
    {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1},
    {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0},
    {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0},
    {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0},
    {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1},
};

}  // namespace

// The rows give three fields, while the particle group's rows give a fourth as well. C++ fills a
// field left out here from its default in the record type, or with zero if it has none.
void InitPhysicsFunctions() { Builtin_AddTable(s_PhysicsFunctions); }

// Worked out from the table's size in bytes, so it follows when a row is added or removed. Names
// are counted, not routines, so an alias would count again.
int Physics_BuiltinCount() { return static_cast<int>(sizeof s_PhysicsFunctions / sizeof s_PhysicsFunctions[0]); }
