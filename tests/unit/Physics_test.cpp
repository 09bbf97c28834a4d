// The physics world: the builtin table, bodies falling and landing, restitution and friction, contacts
// raising collision events on both instances, categories from collision events, joints holding, the phy_
// variables, checks of script values, and particles settling, keeping their count and moving by their flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>
#include <utility>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "DrawCapture.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debug/Debug_Values.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "ObjectWorld.h"
#include "ReportCapture.h"

namespace {

// One collision event as its handler saw it. The point count has to be stored here, because the
// world reports contact points only while the event runs and gives 0 afterwards.
struct SCollisionSeen {
    int self, other;
    int points;
};
// Filled by the event handlers, which are plain functions and so cannot reach a test's locals.
// SetUp empties it; a test that counts the events of one frame clears it again just before that
// frame.
std::vector<SCollisionSeen> s_Collisions;

// Must run inside a collision event, since the contact count is that of the contact being raised.
// It keeps ids and not pointers, so the records can still be compared once the frame is over.
void RecordCollision(CInstance* self, CInstance* other)
{
    CPhysicsWorld* world = Physics_CurrentWorld();
    s_Collisions.push_back({self->GetID(), other->GetID(), world->GetCurrentContactPointCount(self)});
}

// Returns what the getter returns: false means there was no value to give, for example on an
// instance without a body or for a contact point outside a collision event.
bool GetVar(CInstance* inst, const char* name, int index, Value* out)
{
    return Variable_GetBuiltin(Variable_FindBuiltin(name))->getter(inst, index, out);
}

// False has two meanings here: the variable has no setter at all, or its setter refused the value,
// as phy_position_x does with NaN. The index passed is always 0.
bool SetVar(CInstance* inst, const char* name, const Value* in)
{
    // The setter may be null for read-only variables, so it is checked before the call.
    const SBuiltinVariable* v = Variable_GetBuiltin(Variable_FindBuiltin(name));
    return v->setter != nullptr && v->setter(inst, 0, in);
}

// Fixture for the physics tests: an object world whose builtin table holds the physics group
// alone. Scripts' own entry points are used wherever possible, so a test goes through the same
// argument handling as a script. As, TwoBalls and Joint are public because the pile's event
// handler and the joint cases call in from outside the class.
class Physics : public ObjectWorld {
protected:
    // The builtin table is emptied before the physics group registers, so the group starts at
    // index 0 and the total is the group's own size; the table tests rely on both.
    void SetUp() override
    {
        ObjectWorld::SetUp();
        Builtin_FreeAll();
        InitPhysicsFunctions();
        InitBuiltinVariables();
        s_Collisions.clear();
        // One frame is then 1/60 second. With a world that also updates 60 times a second, each
        // frame makes one step.
        m_room.SetSpeed(60);
    }
    // The room's world is dropped here, so a world left by one test cannot be the current one in
    // the next.
    void TearDown() override
    {
        ObjectWorld::TearDown();
        m_room.SetPhysicsWorld(nullptr);
        Builtin_FreeAll();
    }

public:
    // Calls a builtin with self (and other) set.
    OwnedValue As(CInstance* self, const char* name, std::initializer_list<OwnedValue> arguments)
    {
        // The target instance is passed as both self and other. The call checks the argument count
        // against the table, frees the argument copies, and hands back a result that owns its
        // value.
        OwnedValue result;
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id)) << name;
        SBuiltinFunction* entry = Builtin_GetFunction(id);
        // An exact match is asked for, so a test that passes too few or too many arguments fails
        // here, with the builtin's name, and not somewhere inside the routine.
        EXPECT_EQ(entry->argCount, static_cast<int>(arguments.size())) << name;
        std::vector<Value> args(arguments.size());
        int i = 0;
        // The elements of an initializer list are const while the routine takes a mutable array,
        // so each argument is copied and the copies are freed after the call.
        for (const OwnedValue& a : arguments) Value_Copy(&args[i++], &a.v);
        // The entry is current only while its routine runs and is cleared straight after, so later
        // code does not see a stale one.
        Builtin_SetCurrent(entry);
        entry->routine(&result.v, self, self, static_cast<int>(args.size()), args.data());
        Builtin_SetCurrent(nullptr);
        for (Value& a : args) Value_Free(&a);
        return result;
    }

    // In a world of scale 0.1: a static ball at (100, 100) and a dynamic one at (200, 100), both of radius 5.
    std::pair<CInstance*, CInstance*> TwoBalls()
    {
        // The object has no collision events, so the two balls pass through other bodies and only
        // joints act between them.
        int obj = AddObject();
        // The world must exist before the shapes are bound, because binding makes the bodies in
        // it.
        MakeWorld(0.1);
        CInstance *a = Place(obj, 100.0f, 100.0f), *b = Place(obj, 200.0f, 100.0f);
        // Density 0 makes the body static; the density of 1 on the next line makes the other one
        // dynamic. The half height of 0 asks for a circle.
        BindShape(a, 5.0f, 0.0f, 0.0f);
        BindShape(b, 5.0f, 0.0f, 1.0f);
        return {a, b};
    }

    // A joint creation builtin called by a with the two instances and the rest of its arguments; its id.
    int Joint(CInstance* a, CInstance* b, const char* name, std::initializer_list<double> rest)
    {
        // The two instance ids lead the argument list of every joint builtin called through here,
        // so callers give just what follows them.
        std::vector<Value> raw = {Value_MakeReal(a->GetID()), Value_MakeReal(b->GetID())};
        for (double v : rest) raw.push_back(Value_MakeReal(v));
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id));
        OwnedValue result;
        // The routine is called directly: unlike As, this neither checks the argument count nor
        // sets a current builtin.
        Builtin_GetFunction(id)->routine(&result.v, a, a, static_cast<int>(raw.size()), raw.data());
        for (Value& v : raw) Value_Free(&v);
        // The callers take a result above 0 as a joint that was made.
        return static_cast<int>(result.Real());
    }

protected:
    // Creates the room's world through the script builtin and returns what the room holds
    // afterwards, which is null if the scale was refused, as 0 is. Called again, it leaves the
    // room with a new world. The scale is metres per pixel: at 0.1, 100 pixels are 10 metres.
    CPhysicsWorld* MakeWorld(double scale = 0.1)
    {
        CallBuiltin("physics_world_create", {Real(scale)});
        return m_room.GetPhysicsWorld();
    }

    // Sets the position fields directly and makes no body. The body takes its position from these
    // fields when a fixture is bound, so place first and bind second.
    CInstance* Place(int object, float x, float y)
    {
        CInstance* inst = AddInstance(object);
        inst->i_x = x;
        inst->i_y = y;
        return inst;
    }

    // A box (half sizes in pixels) or, with halfHeight 0, a circle bound to the instance.
    int BindShape(CInstance* inst, float halfWidth, float halfHeight, float density, float restitution = 0.0f,
                  float friction = 0.2f)
    {
        // A fixture here is a description that the setters fill in. Binding turns it into a real
        // fixture on the instance's body, making the body if there is none.
        int f = static_cast<int>(CallBuiltin("physics_fixture_create", {}).Real());
        if (halfHeight > 0.0f)
            CallBuiltin("physics_fixture_set_box_shape", {Real(f), Real(halfWidth), Real(halfHeight)});
        else
            CallBuiltin("physics_fixture_set_circle_shape", {Real(f), Real(halfWidth)});
        CallBuiltin("physics_fixture_set_density", {Real(f), Real(density)});
        CallBuiltin("physics_fixture_set_restitution", {Real(f), Real(restitution)});
        CallBuiltin("physics_fixture_set_friction", {Real(f), Real(friction)});
        // The target -1 stands for the calling instance, which is why this call goes through As.
        // The result is the fixture's index on that body: 0 for the first, 1 for a second.
        int index = static_cast<int>(As(inst, "physics_fixture_bind", {Real(f), Real(-1)}).Real());
        // The description can go at once, since the bound fixture does not depend on it.
        CallBuiltin("physics_fixture_delete", {Real(f)});
        return index;
    }

    // Two objects that collide with each other; their collision events record what they see.
    void CollidingPair(int* a, int* b)
    {
        *a = AddObject();
        *b = AddObject();
        // Handlers are defined in both directions, so one contact raises two events and leaves two
        // entries in s_Collisions with self and other exchanged.
        Define(*a, EVENT_COLLISION, *b, RecordCollision);
        Define(*b, EVENT_COLLISION, *a, RecordCollision);
        // Collision categories follow from these event lists, so they have to be rebuilt after the
        // definitions and before bodies are bound.
        Object_BuildEventLists();
    }

    // Advances the world by whole room frames. The number of steps in a frame is the world's
    // update speed over the room speed: 60 / 60 gives one, 120 / 60 gives two. No other part of a
    // game frame runs.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) PhysicsWorldUpdate(m_room.GetPhysicsWorld(), m_room.GetSpeed(), false);
    }

    // Reads a variable that must be readable. If the getter fails, or leaves its output alone, the
    // odd starting value comes back and the caller's comparison fails too.
    double Var(CInstance* inst, const char* name, int index = 0)
    {
        Value v = Value_MakeReal(-12345.0);
        EXPECT_TRUE(GetVar(inst, name, index, &v)) << name;
        return v.real;
    }
};

TEST_F(Physics, TheGroupRegistersItsNinetyEightNamesInOrder)
{
    // The count of the whole table and the group's own count agree because SetUp registered no
    // other group.
    EXPECT_EQ(Builtin_Count(), 98);
    EXPECT_EQ(Physics_BuiltinCount(), 98);
    const char* name = nullptr;
    int argc = -2;
    // Outputs the caller does not want may be null, as the routine is here.
    Builtin_GetEntry(0, &name, nullptr, &argc);
    EXPECT_STREQ(name, "physics_world_create");
    Builtin_GetEntry(97, &name, nullptr, nullptr);
    EXPECT_STREQ(name, "physics_particle_set_gravity_scale");
    struct SRow {
        int index;
        const char* name;
        int argc;
    };
    // A sample of rows, mostly those with long argument lists; the next test covers the whole
    // table.
    for (const SRow& r : {SRow{33, "physics_test_overlap", 4}, SRow{41, "physics_joint_distance_create", 7},
                          SRow{44, "physics_joint_prismatic_create", 13}, SRow{54, "physics_particle_create", 8},
                          SRow{62, "physics_particle_draw_ext", 9}, SRow{67, "physics_particle_group_circle", 2},
                          SRow{69, "physics_particle_group_polygon", 1}}) {
        Builtin_GetEntry(r.index, &name, nullptr, &argc);
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(argc, r.argc) << r.name;
    }
}

// Pins each builtin to its index, name and argument count. A row inserted in the middle shifts
// each one after it, and the failures then begin at the row where the order changed.
TEST_F(Physics, EveryRowOfTheBuiltinTableInOrderWithItsArgumentCount)
{
    struct SRow {
        const char* name;
        int argc;
    };
    // The position in this list is the expected index, so a new builtin belongs here at the place
    // where it is registered.
    const std::vector<SRow> rows = {
        {"physics_world_create", 1}, {"physics_world_gravity", 2}, {"physics_world_update_speed", 1},
        {"physics_world_update_iterations", 1}, {"physics_world_draw_debug", 1}, {"physics_pause_enable", 1},
        {"physics_fixture_create", 0}, {"physics_fixture_set_kinematic", 1}, {"physics_fixture_set_awake", 2},
        {"physics_fixture_set_density", 2}, {"physics_fixture_set_restitution", 2},
        {"physics_fixture_set_friction", 2}, {"physics_fixture_set_collision_group", 2},
        {"physics_fixture_set_sensor", 2}, {"physics_fixture_set_linear_damping", 2},
        {"physics_fixture_set_angular_damping", 2}, {"physics_fixture_set_circle_shape", 2},
        {"physics_fixture_set_box_shape", 3}, {"physics_fixture_set_edge_shape", 5},
        {"physics_fixture_set_polygon_shape", 1}, {"physics_fixture_set_chain_shape", 2},
        {"physics_fixture_add_point", 3}, {"physics_fixture_bind", 2}, {"physics_fixture_bind_ext", 4},
        {"physics_fixture_delete", 1}, {"physics_apply_force", 4}, {"physics_apply_impulse", 4},
        {"physics_apply_angular_impulse", 1}, {"physics_apply_local_force", 4}, {"physics_apply_local_impulse", 4},
        {"physics_apply_torque", 1}, {"physics_mass_properties", 4}, {"physics_draw_debug", 0},
        {"physics_test_overlap", 4}, {"physics_remove_fixture", 2}, {"physics_get_friction", 1},
        {"physics_get_density", 1}, {"physics_get_restitution", 1}, {"physics_set_friction", 2},
        {"physics_set_density", 2}, {"physics_set_restitution", 2}, {"physics_joint_distance_create", 7},
        {"physics_joint_rope_create", 8}, {"physics_joint_revolute_create", 11},
        {"physics_joint_prismatic_create", 13}, {"physics_joint_pulley_create", 12},
        {"physics_joint_wheel_create", 12}, {"physics_joint_gear_create", 5}, {"physics_joint_weld_create", 8},
        {"physics_joint_friction_create", 7}, {"physics_joint_enable_motor", 2}, {"physics_joint_get_value", 2},
        {"physics_joint_set_value", 3}, {"physics_joint_delete", 1}, {"physics_particle_create", 8},
        {"physics_particle_delete", 1}, {"physics_particle_delete_region_circle", 3},
        {"physics_particle_delete_region_box", 4}, {"physics_particle_delete_region_poly", 1},
        {"physics_particle_set_flags", 2}, {"physics_particle_set_category_flags", 2}, {"physics_particle_draw", 4},
        {"physics_particle_draw_ext", 9}, {"physics_particle_count", 0}, {"physics_particle_get_data", 2},
        {"physics_particle_get_data_particle", 3}, {"physics_particle_group_begin", 12},
        {"physics_particle_group_circle", 2}, {"physics_particle_group_box", 3},
        {"physics_particle_group_polygon", 1}, {"physics_particle_group_add_point", 3},
        {"physics_particle_group_end", 0}, {"physics_particle_group_join", 2}, {"physics_particle_group_delete", 1},
        {"physics_particle_group_count", 1}, {"physics_particle_group_get_data", 3},
        {"physics_particle_group_get_mass", 1}, {"physics_particle_group_get_inertia", 1},
        {"physics_particle_group_get_centre_x", 1}, {"physics_particle_group_get_centre_y", 1},
        {"physics_particle_group_get_vel_x", 1}, {"physics_particle_group_get_vel_y", 1},
        {"physics_particle_group_get_ang_vel", 1}, {"physics_particle_group_get_x", 1},
        {"physics_particle_group_get_y", 1}, {"physics_particle_group_get_angle", 1},
        {"physics_particle_set_group_flags", 2}, {"physics_particle_get_group_flags", 1},
        {"physics_particle_get_max_count", 0}, {"physics_particle_get_radius", 0},
        {"physics_particle_get_density", 0}, {"physics_particle_get_damping", 0},
        {"physics_particle_get_gravity_scale", 0}, {"physics_particle_set_max_count", 1},
        {"physics_particle_set_radius", 1}, {"physics_particle_set_density", 1}, {"physics_particle_set_damping", 1},
        {"physics_particle_set_gravity_scale", 1}
    };
    // Both sizes are asserted before the loop, which indexes the list up to 97.
    ASSERT_EQ(rows.size(), 98u);
    ASSERT_EQ(Builtin_Count(), 98);
    for (int i = 0; i < 98; ++i) {
        const char* name = nullptr;
        // No row has a count of -2, so an output that was never written shows up as a mismatch.
        int argc = -2;
        Builtin_GetEntry(i, &name, nullptr, &argc);
        ASSERT_NE(name, nullptr) << "row " << i;
        EXPECT_STREQ(name, rows[size_t(i)].name) << "row " << i;
        EXPECT_EQ(argc, rows[size_t(i)].argc) << rows[size_t(i)].name;
    }
}

TEST_F(Physics, ABodyDroppedFromRestLandsWhenGravityAndScaleSay)
{
    int ball, ground;
    CollidingPair(&ball, &ground);
    CPhysicsWorld* world = MakeWorld(0.1);
    ASSERT_NE(world, nullptr);
    // These are the values a new world starts with: 10 iterations, and 60 updates a second in a
    // room of speed 60.
    EXPECT_EQ(world->GetUpdateIterations(), 10);
    EXPECT_EQ(world->GetUpdateSpeed(), 60);
    // 200 pixels = 20 metres of fall at 10 m/s^2: two seconds, 120 frames at 60 steps per second.
    CInstance* b = Place(ball, 100.0f, 100.0f);
    BindShape(b, 5.0f, 5.0f, 1.0f);
    // The ground's top is at 310 - 5 = 305. The box's lower edge starts at 105, which leaves the
    // 200 pixels of fall.
    CInstance* g = Place(ground, 100.0f, 310.0f);
    BindShape(g, 200.0f, 5.0f, 0.0f);
    int landed = -1;
    // Stops at the first frame with an event. If nothing lands, the result stays -1 and fails the
    // check below.
    for (int frame = 1; frame <= 200 && landed < 0; ++frame) {
        Frames(1);
        if (!s_Collisions.empty()) landed = frame;
    }
    // From s = g t^2 / 2: 20 = 10 t^2 / 2 gives t = 2 seconds. The tolerance of three frames takes
    // up the difference between stepped and exact motion.
    EXPECT_NEAR(landed, 120, 3);
    // A further second lets the box come to rest before its position is read.
    Frames(60);
    EXPECT_NEAR(b->i_y, 300.0f, 1.0f) << "resting on the ground's top at 305, half a box above it";
    EXPECT_NEAR(g->i_y, 310.0f, 0.001f) << "the static ground is written back in place";
    // The variable gives pixels, as the instance's own field does, and not Box2D's metres.
    EXPECT_NEAR(Var(b, "phy_position_y"), b->i_y, 0.01);
}

// The debugger's instance block carries a physics instance's body: its 18 fields at offsets 224 to 292.
TEST_F(Physics, TheDebuggerInstanceBlockCarriesTheBodyOfAPhysicsInstance)
{
    int object = AddObject();
    MakeWorld(0.1);
    CInstance* inst = Place(object, 100.0f, 50.0f);
    BindShape(inst, 5.0f, 5.0f, 1.0f);
    // Ten frames of falling give the vertical speeds a value other than 0, so a field sent at the
    // wrong offset cannot pass by being zero like its neighbours.
    Frames(10);
    IBuffer reply(0, BUFFER_GROW, 1);
    // The fields are compared with what the script variables read for the same instance, so the
    // two views of a body are held to agree.
    GetDebugInstance(&reply, inst);
    // The values are copied out byte by byte, since the block is plain bytes and reading a float
    // through a cast pointer would break the aliasing rules.
    auto f32 = [&](int offset) {
        float f;
        std::memcpy(&f, reply.GetData() + offset, 4);
        return f;
    };
    auto u32 = [&](int offset) {
        uint32_t u;
        std::memcpy(&u, reply.GetData() + offset, 4);
        return u;
    };
    EXPECT_EQ(u32(224), 1u) << "phy_active";
    // The block carries single precision, so the variable's double is narrowed before the
    // comparison.
    EXPECT_FLOAT_EQ(f32(240), float(Var(inst, "phy_linear_velocity_y")));
    EXPECT_GT(f32(240), 0.0f) << "falling";
    EXPECT_FLOAT_EQ(f32(248), float(Var(inst, "phy_speed_y")));
    EXPECT_FLOAT_EQ(f32(252), float(Var(inst, "phy_position_x")));
    EXPECT_FLOAT_EQ(f32(256), float(Var(inst, "phy_position_y")));
    EXPECT_FLOAT_EQ(f32(272), float(Var(inst, "phy_com_y")));
    EXPECT_EQ(u32(276), 1u) << "phy_dynamic";
    EXPECT_EQ(u32(280), 0u) << "phy_kinematic";
    EXPECT_FLOAT_EQ(f32(288), float(Var(inst, "phy_mass")));
    EXPECT_GT(f32(288), 0.0f);
    EXPECT_EQ(u32(292), 0u) << "phy_sleeping";

    // An instance without a body sends zeros.
    CInstance* plain = Place(object, 0.0f, 0.0f);
    IBuffer other(0, BUFFER_GROW, 1);
    GetDebugInstance(&other, plain);
    // Steps of four bytes from 224 to 292 visit (292 - 224) / 4 + 1 = 18 fields.
    for (int offset = 224; offset <= 292; offset += 4) {
        uint32_t u;
        std::memcpy(&u, other.GetData() + offset, 4);
        EXPECT_EQ(u, 0u) << offset;
    }
}

// The world is empty: the section is entered once per update, whether or not there are bodies to
// move.
TEST_F(Physics, AFrameOfTheWorldIsMeasuredInItsOwnProfilerSection)
{
    MakeWorld();
    g_Profiler.Init(nullptr, 0);
    // The profiler has to be enabled before the frame starts, and the frame closed before its
    // entries are read.
    g_Profiler.SetEnabled(true);
    g_Profiler.StartFrame();
    Frames(1);
    g_Profiler.EndFrame();
    bool found = false;
    for (int i = 0; i < g_Profiler.GetEntryCount(); ++i) {
        const SProfileEntry* entry = g_Profiler.GetEntry(i);
        // A key holds the kind of entry in its top four bits and the section's number below them.
        if (entry->key == (uint32_t(PROFILE_KIND_SECTION) << 28 | uint32_t(PROFILE_SECTION_PHYSICS_WORLD_UPDATE))) {
            found = true;
            EXPECT_STREQ(g_Profiler.NameOf(entry->key), "[PhysicsWorldUpdate]");
            EXPECT_EQ(entry->calls, 1u);
        }
    }
    EXPECT_TRUE(found);
    // The profiler is a global object, so it is shut down here to keep the following tests from
    // being measured.
    g_Profiler.Shutdown();
}

TEST_F(Physics, ContactsRaiseTheCollisionEventOnceOnBothInstances)
{
    int box, ground;
    CollidingPair(&box, &ground);
    MakeWorld(0.1);
    // The box's lower edge starts at 299, one pixel above the ground's top at 300, so 30 frames
    // are enough for it to land and settle flat.
    CInstance* b = Place(box, 50.0f, 294.0f);
    BindShape(b, 5.0f, 5.0f, 1.0f);
    CInstance* g = Place(ground, 50.0f, 310.0f);
    BindShape(g, 100.0f, 10.0f, 0.0f);
    Frames(30);
    // The events of the landing are thrown away; the counts below belong to one frame of steady
    // contact.
    s_Collisions.clear();
    Frames(1);
    ASSERT_EQ(s_Collisions.size(), 2u) << "one record, two events";
    // Which of the two instances gets its event first is left open: the ids are compared as a sum,
    // then as a mirrored pair.
    EXPECT_EQ(s_Collisions[0].self + s_Collisions[0].other, b->GetID() + g->GetID());
    EXPECT_EQ(s_Collisions[0].self, s_Collisions[1].other);
    EXPECT_EQ(s_Collisions[1].self, s_Collisions[0].other);
    EXPECT_EQ(s_Collisions[0].points, 2) << "a box resting flat touches at two points";
    EXPECT_EQ(s_Collisions[1].points, 2);
    // Outside the event nothing is current.
    EXPECT_EQ(m_room.GetPhysicsWorld()->GetCurrentContactPointCount(b), 0);
    float x, y;
    // With no event running, the point query fails as well, and the coordinates are not to be
    // used.
    EXPECT_FALSE(m_room.GetPhysicsWorld()->GetCurrentContactPoint(b, 0, &x, &y));

    // Twice the room speed: two sub-steps, one record with two manifolds.
    CallBuiltin("physics_world_update_speed", {Real(120)});
    s_Collisions.clear();
    Frames(1);
    ASSERT_EQ(s_Collisions.size(), 2u);
    // Each of the two sub-steps contributes a manifold of two points, and the merged record still
    // raises just two events.
    EXPECT_EQ(s_Collisions[0].points, 4);
}

TEST_F(Physics, OnlyObjectsWithCollisionEventsTouch)
{
    int a, b;
    CollidingPair(&a, &b);
    int loner = AddObject();
    // The lists are built again because the third object was added after CollidingPair had built
    // them.
    Object_BuildEventLists();
    MakeWorld(0.1);
    // Its top is at 190, so a box with a half height of 5 rests at 185.
    CInstance* ground = Place(b, 100.0f, 200.0f);
    BindShape(ground, 100.0f, 10.0f, 0.0f);
    CInstance* falls = Place(loner, 60.0f, 150.0f);
    BindShape(falls, 5.0f, 5.0f, 1.0f);
    CInstance* lands = Place(a, 140.0f, 150.0f);
    BindShape(lands, 5.0f, 5.0f, 1.0f);
    // In 1.5 seconds a free fall covers 10 x 1.5^2 / 2 = 11.25 metres, or about 112 pixels. The
    // box that meets nothing goes from 150 to about 262, well below the ground's lower edge at
    // 210.
    Frames(90);
    EXPECT_NEAR(lands->i_y, 185.0f, 1.0f);
    EXPECT_GT(falls->i_y, 230.0f) << "an object without collision events passes through";
    CPhysicsWorld* world = m_room.GetPhysicsWorld();
    // An object that takes part in no collision event is given no category, which is reported as
    // -1.
    EXPECT_EQ(world->FindCollisionCategory(loner), -1);
    int sa = world->FindCollisionCategory(a), sb = world->FindCollisionCategory(b);
    // The slots must be known to be valid before they are used: shifting by -1 below would be
    // undefined.
    ASSERT_GE(sa, 0);
    ASSERT_GE(sb, 0);
    // A category's bit is 1 shifted by its slot number. Each object's mask holds the other's bit
    // and nothing else, so neither object collides with its own kind.
    EXPECT_EQ(world->GetCategorySlot(sa).maskBits, 1u << sb);
    EXPECT_EQ(world->GetCategorySlot(sb).maskBits, 1u << sa);
}

// A pile of boxes: the order and count of its collision events, with the contact points each event sees,
// folded into a checksum taken from the contact bookkeeping as it stood before it was indexed by fixture
// pair. Two sub-steps a frame merge two manifolds into most records; one box drops its fixture from inside
// its first collision event, so the records of that fixture still on the stack are skipped.
CInstance* s_PileDropper = nullptr;
// The instance whose id the pile's checksum counts from.
CInstance* s_PileFloor = nullptr;
// Gives the event handler, a plain function, a way to call a builtin through the running test.
Physics* s_PileTest = nullptr;
// The running checksum. The test sets it back to this starting value, so running the test twice in
// one process gives the same result.
uint64_t s_PileHash = 14695981039346656037ull;

// Mixes the eight bytes of a value into the checksum, lowest first. The multiplication after each
// byte makes the result depend on the order of the values, which is how a change in event order is
// caught. Unsigned arithmetic wraps, and the shifts make the result independent of the machine's
// byte order.
void Fold(uint64_t value)
{
    for (int i = 0; i < 8; ++i) s_PileHash = (s_PileHash ^ ((value >> (i * 8)) & 0xFF)) * 1099511628211ull;
}

// Folds three things per event: the two ids, the number of contact points and the last of those
// points. The dropper's first event then also removes its fixture while the world is still raising
// the step's events.
void RecordPileCollision(CInstance* self, CInstance* other)
{
    RecordCollision(self, other);
    // Ids counted from the floor's, so that the checksum does not depend on the tests run before.
    Fold(static_cast<uint64_t>(self->GetID() - s_PileFloor->GetID()) << 32 |
         static_cast<uint32_t>(other->GetID() - s_PileFloor->GetID()));
    CPhysicsWorld* world = Physics_CurrentWorld();
    int points = world->GetCurrentContactPointCount(self);
    // The count goes in even when no point can be read, so an event without points still leaves
    // its mark.
    Fold(static_cast<uint64_t>(points));
    float x = 0.0f, y = 0.0f;
    // The last point is taken because it comes from the last manifold merged into the record.
    // Coordinates are rounded to hundredths, 12.346 becoming 1235, so tiny differences in the last
    // bits do not matter. The cast of y to 32 bits keeps a negative y from spilling its sign into
    // the half that holds x.
    if (world->GetCurrentContactPoint(self, points - 1, &x, &y)) Fold(static_cast<uint64_t>(std::lround(x * 100.0f)) << 32 | static_cast<uint32_t>(std::lround(y * 100.0f)));
    // Cleared after use, so the fixture is removed once only; the test reads the null as proof
    // that the touch happened.
    if (self == s_PileDropper) {
        s_PileTest->As(self, "physics_remove_fixture", {Real(-1), Real(0)});
        s_PileDropper = nullptr;
    }
}

// A regression check on exact order and count. The expected numbers belong to this layout:
// changing a position, size, density or number of frames below changes them, even when the contact
// handling is unchanged.
TEST_F(Physics, APileRaisesTheSameEventsInTheSameOrder)
{
    int box = AddObject(), wall = AddObject();
    // Both handlers are defined on the box's side, for box against box and for box against floor
    // or side wall.
    Define(box, EVENT_COLLISION, box, RecordPileCollision);
    Define(box, EVENT_COLLISION, wall, RecordPileCollision);
    Object_BuildEventLists();
    MakeWorld(0.1);
    CallBuiltin("physics_world_update_speed", {Real(120)});
    CInstance* floor = Place(wall, 100.0f, 200.0f);
    BindShape(floor, 100.0f, 5.0f, 0.0f);
    // The side walls reach 5 pixels inwards, leaving the space from 5 to 195 for the pile.
    for (float x : {0.0f, 200.0f}) BindShape(Place(wall, x, 150.0f), 5.0f, 50.0f, 0.0f);
    // Three rows of twelve, 14 pixels apart, the middle row shifted by 5. Box 13, for instance, is
    // the second of the middle row: x = 20 + 14 + 5 = 39 and y = 185 - 14 = 171. The shift makes
    // boxes land across two others.
    for (int i = 0; i < 36; ++i) {
        CInstance* b = Place(box, 20.0f + static_cast<float>(i % 12) * 14.0f + static_cast<float>((i / 12) % 2) * 5.0f,
                             185.0f - static_cast<float>(i / 12) * 14.0f);
        BindShape(b, 5.0f, 5.0f, 1.0f, 0.1f, 0.2f);
    }
    // The last box falls onto the pile and drops its fixture at its first touch.
    CInstance* dropper = Place(box, 190.0f, 150.0f);
    BindShape(dropper, 4.0f, 4.0f, 1.0f);
    // The handler dereferences these, so they must be set before the first frame.
    s_PileFloor = floor;
    s_PileDropper = dropper;
    s_PileTest = this;
    s_PileHash = 14695981039346656037ull;
    Frames(70);
    EXPECT_EQ(s_PileDropper, nullptr) << "the dropper touched";
    // Given a fixture again (Box2D's allocator hands back the dropped one's memory), it is pushed out of
    // the pile.
    BindShape(dropper, 4.0f, 4.0f, 1.0f);
    Frames(20);
    // A flat contact has two points, so four of them can only come from two sub-steps merged into
    // one record.
    EXPECT_TRUE(std::any_of(s_Collisions.begin(), s_Collisions.end(), [](const SCollisionSeen& c) { return c.points == 4; }))
        << "records that merged the manifolds of both sub-steps";
    EXPECT_EQ(s_Collisions.size(), 6611u);
    // Equal only if each event came in the same order, between the same instances and with the
    // same points.
    EXPECT_EQ(s_PileHash, 14371226569099138984ull);
}

TEST_F(Physics, RestitutionAndFrictionChangeTheReboundAndTheSlide)
{
    int ball, ground;
    CollidingPair(&ball, &ground);
    MakeWorld(0.1);
    CInstance* g = Place(ground, 400.0f, 310.0f);
    // Box2D takes the larger restitution of the two fixtures and the root of the product of their
    // frictions. With 0 and 1 on the ground, a ball's own restitution decides, and a box's
    // friction f gives the root of f.
    BindShape(g, 400.0f, 10.0f, 0.0f, 0.0f, 1.0f);
    // Two balls fall 100 pixels; the bouncy one rises again.
    CInstance* dull = Place(ball, 100.0f, 190.0f);
    BindShape(dull, 5.0f, 0.0f, 1.0f, 0.0f);
    CInstance* bouncy = Place(ball, 200.0f, 190.0f);
    BindShape(bouncy, 5.0f, 0.0f, 1.0f, 0.9f);
    float highest = 1e9f;
    Frames(90);
    // The fall of 10.5 metres takes about 1.45 seconds, or 87 frames, so the 90 frames above end
    // just after the bounce. These 40 watch the rise; y grows downwards, so the smallest y is the
    // highest point.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        highest = std::min(highest, bouncy->i_y);
    }
    EXPECT_NEAR(dull->i_y, 295.0f, 1.0f);
    // It leaves the ground at about 0.9 x 14.5 = 13 metres a second and has climbed to roughly 227
    // when the loop ends, while the dull ball lies at 295.
    EXPECT_LT(highest, 240.0f) << "a restitution of 0.9 sends the ball most of the way back";

    // Two boxes slide from the same speed: the slippery one goes further.
    CInstance* rough = Place(ball, 300.0f, 294.0f);
    BindShape(rough, 5.0f, 5.0f, 1.0f, 0.0f, 1.0f);
    CInstance* smooth = Place(ball, 500.0f, 294.0f);
    BindShape(smooth, 5.0f, 5.0f, 1.0f, 0.0f, 0.0f);
    // The boxes start one pixel above the ground, and a few frames let them settle before they are
    // pushed.
    Frames(5);
    m_room.GetPhysicsWorld()->SetGravity(0.0f, 10.0f);
    for (CInstance* inst : {rough, smooth}) {
        // 100 pixels a second, which is 10 metres a second in Box2D.
        Value v = Value_MakeReal(100.0);
        ASSERT_TRUE(SetVar(inst, "phy_linear_velocity_x", &v));
    }
    Frames(60);
    // Friction 1 under gravity 10 slows the box by 10 metres per second squared, so it stops after
    // 10^2 / (2 x 10) = 5 metres, or 50 pixels. The frictionless one travels for the whole second,
    // about 100 pixels.
    EXPECT_LT(rough->i_x - 300.0f, 60.0f);
    EXPECT_GT(smooth->i_x - 500.0f, 90.0f);
}

TEST_F(Physics, EachJointHoldsItsConstraint)
{
    int obj = AddObject();
    MakeWorld(0.1);
    // One kind of joint: how to make it between a and b, giving its id, and what has to hold after
    // two seconds of gravity pulling on b.
    struct SCase {
        const char* name;
        std::function<int(Physics*, CInstance*, CInstance*)> make;
        std::function<void(CInstance*, CInstance*, int)> check;
    };
    // In pixels, between the instances' positions, which the world writes back after each frame.
    auto distance = [](CInstance* a, CInstance* b) { return std::hypot(a->i_x - b->i_x, a->i_y - b->i_y); };
    const SCase cases[] = {
        {"distance",
         [](Physics* t, CInstance* a, CInstance* b) {
             // The anchors are the two centres, so the joint takes their distance of 100 pixels as
             // its length.
             return static_cast<int>(t->As(a, "physics_joint_distance_create",
                                           {Real(a->GetID()), Real(b->GetID()), Real(a->i_x), Real(a->i_y), Real(b->i_x),
                                            Real(b->i_y), Real(0)})
                                         .Real());
         },
         [&](CInstance* a, CInstance* b, int) { EXPECT_NEAR(distance(a, b), 100.0, 1.0); }},
        {"rope",
         [](Physics* t, CInstance* a, CInstance* b) {
             return static_cast<int>(t->As(a, "physics_joint_rope_create",
                                           {Real(a->GetID()), Real(b->GetID()), Real(a->i_x), Real(a->i_y), Real(b->i_x),
                                            Real(b->i_y), Real(150), Real(0)})
                                         .Real());
         },
         [&](CInstance* a, CInstance* b, int id) {
             // The rope is 150 pixels long while the bodies start 100 apart. It is therefore slack
             // at first, and b must fall until the rope is taut.
             EXPECT_LE(distance(a, b), 151.0);
             EXPECT_GT(distance(a, b), 140.0) << "the rope pays out to its length";
             // The length reads in metres: 150 x 0.1 = 15.
             EXPECT_NEAR(PhysicsJoint_Find(id)->GetValue(22), 15.0, 0.001);
         }},
        {"revolute",
         [](Physics* t, CInstance* a, CInstance* b) {
             // The pivot is a's centre, so b swings round it like a pendulum at a constant 100
             // pixels.
             return static_cast<int>(t->As(a, "physics_joint_revolute_create",
                                           {Real(a->GetID()), Real(b->GetID()), Real(a->i_x), Real(a->i_y), Real(0),
                                            Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)})
                                         .Real());
         },
         [&](CInstance* a, CInstance* b, int id) {
             EXPECT_NEAR(distance(a, b), 100.0, 1.0);
             EXPECT_NEAR(PhysicsJoint_Find(id)->GetValue(0), a->i_x * 0.1, 0.05) << "anchors read in metres";
         }},
        {"weld",
         [](Physics* t, CInstance* a, CInstance* b) {
             // The reference angle is given as 90 degrees and reads back in radians with its sign
             // turned, as -pi / 2.
             return static_cast<int>(t->As(a, "physics_joint_weld_create",
                                           {Real(a->GetID()), Real(b->GetID()), Real(a->i_x), Real(a->i_y), Real(90),
                                            Real(0), Real(0), Real(0)})
                                         .Real());
         },
         [&](CInstance*, CInstance*, int id) { EXPECT_NEAR(PhysicsJoint_Find(id)->GetValue(8), -PI_SINGLE / 2, 1e-5); }},
        {"prismatic",
         [](Physics* t, CInstance* a, CInstance* b) {
             // The axis is (1, 0). Gravity has no part along it, so b must keep a's height.
             return static_cast<int>(t->As(a, "physics_joint_prismatic_create",
                                           {Real(a->GetID()), Real(b->GetID()), Real(a->i_x), Real(a->i_y), Real(1),
                                            Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)})
                                         .Real());
         },
         [&](CInstance* a, CInstance* b, int) { EXPECT_NEAR(b->i_y, a->i_y, 1.0) << "b slides along x only"; }},
        {"wheel",
         [](Physics* t, CInstance* a, CInstance* b) {
             // Anchored at b with the axis (0, 1): b may move up and down but not sideways. The 4
             // is the value that the check reads back as value 18.
             return static_cast<int>(t->As(a, "physics_joint_wheel_create",
                                           {Real(a->GetID()), Real(b->GetID()), Real(b->i_x), Real(b->i_y), Real(0),
                                            Real(1), Real(0), Real(0), Real(0), Real(4), Real(0.7), Real(0)})
                                         .Real());
         },
         [&](CInstance* a, CInstance* b, int id) {
             EXPECT_NEAR(b->i_x, a->i_x + 100.0f, 1.0f) << "the wheel stays on its vertical axis";
             EXPECT_NEAR(PhysicsJoint_Find(id)->GetValue(18), 4.0, 1e-6);
         }},
        {"pulley",
         [](Physics* t, CInstance* a, CInstance* b) {
             // Each box hangs 100 pixels, or 10 metres, below its own ground anchor. At a ratio of
             // 1 the two lengths keep their sum of 20 metres, whichever way the boxes move.
             return static_cast<int>(t->As(a, "physics_joint_pulley_create",
                                           {Real(a->GetID()), Real(b->GetID()), Real(a->i_x), Real(a->i_y - 100),
                                            Real(b->i_x), Real(b->i_y - 100), Real(0), Real(0), Real(0), Real(0), Real(1),
                                            Real(0)})
                                         .Real());
         },
         [&](CInstance*, CInstance*, int id) {
             CPhysicsJoint* j = PhysicsJoint_Find(id);
             auto* p = static_cast<b2PulleyJoint*>(j->GetJoint());
             EXPECT_NEAR(p->GetCurrentLengthA() + p->GetCurrentLengthB(), 20.0, 0.1);
         }},
    };
    float column = 100.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // a: a static anchor; b: a dynamic box 100 pixels to its right, pulled down by gravity.
        CInstance* a = Place(obj, column, 100.0f);
        // A pulley trades length between two moving bodies, so there a is dynamic as well. In the
        // other cases density 0 makes it a static anchor.
        BindShape(a, 5.0f, 5.0f, c.name == std::string("pulley") ? 1.0f : 0.0f);
        CInstance* b = Place(obj, column + 100.0f, 100.0f);
        BindShape(b, 5.0f, 5.0f, 1.0f);
        int id = c.make(this, a, b);
        ASSERT_GT(id, 0);
        Frames(120);
        c.check(a, b, id);
        // The cases share one world, and the earlier pairs go on moving, so each new pair gets its
        // own stretch of the room.
        column += 400.0f;
    }
}

// A joint's lengths read back as they were made or written, in metres, even those Box2D keeps no shorter
// than its linear slop; a wheel joint's speed is the wheel's turning speed relative to its axle's body.
TEST_F(Physics, JointLengthsAndTheWheelSpeedReadBackAsTheJointHoldsThem)
{
    auto [first, second] = TwoBalls();
    // Plain pointers, because a lambda cannot capture structured bindings in C++17.
    CInstance *a = first, *b = second;
    auto make = [&](const char* name, std::initializer_list<double> rest) { return Joint(a, b, name, rest); };
    // Anchors at one point: a length of 0.
    int distance = make("physics_joint_distance_create", {150, 100, 150, 100, 0});
    // 0.02 pixels is 0.002 metres, shorter than the linear slop, and it must still read back
    // unclamped.
    int rope = make("physics_joint_rope_create", {100, 100, 200, 100, 0.02, 0});
    int wheel = make("physics_joint_wheel_create", {200, 100, 0, 1, 0, 0, 0, 0, 0, 0});
    ASSERT_GT(distance, 0);
    ASSERT_GT(rope, 0);
    ASSERT_GT(wheel, 0);
    EXPECT_EQ(PhysicsJoint_Find(distance)->GetValue(15), 0.0f);
    EXPECT_FLOAT_EQ(PhysicsJoint_Find(rope)->GetValue(22), 0.002f);
    // Written values are taken as metres and not scaled from pixels: 0.001 here reads back as
    // 0.001.
    CallBuiltin("physics_joint_set_value", {Real(distance), Real(15), Real(0.001)});
    // Even a negative rope length is kept for reading back.
    CallBuiltin("physics_joint_set_value", {Real(rope), Real(22), Real(-1)});
    EXPECT_FLOAT_EQ(PhysicsJoint_Find(distance)->GetValue(15), 0.001f);
    EXPECT_EQ(PhysicsJoint_Find(rope)->GetValue(22), -1.0f);
    // The wheel's body turns in place: its speed is its angular velocity, the axle's body being at rest.
    b->i_physicsobject->GetBody()->SetAngularVelocity(3.0f);
    // The axle's body is static, so the relative speed is the wheel's own 3 radians a second.
    EXPECT_FLOAT_EQ(PhysicsJoint_Find(wheel)->GetValue(12), 3.0f);
    // The joints now hold lengths of almost nothing and below 0; stepping shows that these do not
    // turn the positions into NaN or infinity.
    Frames(10);
    EXPECT_TRUE(std::isfinite(b->i_x) && std::isfinite(b->i_y));
}

// A distance joint given a frequency is a spring about its length, and stays one when its length is
// written: a ball hanging under a static anchor stretches it and bounces; without a frequency the joint
// holds its length.
TEST_F(Physics, ADistanceJointWithAFrequencyIsASpring)
{
    int obj = AddObject();
    MakeWorld(0.1);
    float column = 100.0f;
    // The same pair is built twice, first as a spring of 1 hertz and then with a frequency of 0,
    // which makes the joint rigid.
    for (double frequency : {1.0, 0.0}) {
        SCOPED_TRACE(frequency);
        CInstance* a = Place(obj, column, 100.0f);
        BindShape(a, 5.0f, 0.0f, 0.0f);
        CInstance* b = Place(obj, column, 200.0f);
        BindShape(b, 5.0f, 0.0f, 1.0f);
        int id = static_cast<int>(As(a, "physics_joint_distance_create",
                                     {Real(a->GetID()), Real(b->GetID()), Real(a->i_x), Real(a->i_y), Real(b->i_x),
                                      Real(b->i_y), Real(0)})
                                      .Real());
        ASSERT_GT(id, 0);
        // Value 18 is the frequency.
        CallBuiltin("physics_joint_set_value", {Real(id), Real(18), Real(frequency)});
        CallBuiltin("physics_joint_set_value", {Real(id), Real(17), Real(0.1)});
        // Value 15 is the length in metres. Writing the 10 metres it already has leaves the
        // geometry alone and checks that the write does not make the spring rigid.
        CallBuiltin("physics_joint_set_value", {Real(id), Real(15), Real(10)});
        double stretch = 0.0;
        // The largest stretch over five seconds is taken, since a bouncing ball may be close to
        // the joint's length at a single moment.
        for (int i = 0; i < 300; ++i) {
            Frames(1);
            stretch = std::max(stretch, std::fabs(std::hypot(a->i_x - b->i_x, a->i_y - b->i_y) - 100.0));
        }
        if (frequency > 0) {
            // At rest the spring gives by g / (2 pi f)^2 = 10 / 39.5, about 0.25 metres or 2.5
            // pixels, and the first swing goes beyond that.
            EXPECT_GT(stretch, 2.0);
        } else {
            EXPECT_LT(stretch, 1.0);
        }
        column += 400.0f;
    }
}

// A script moves a revolute range one limit at a time, through crossed limits; each limit reads back the
// degrees written. Crossed prismatic limits, the limit off or on, and a zero axis, still make a joint.
TEST_F(Physics, JointLimitsAndAxesAreTakenAsGiven)
{
    // a is static, b hangs free of it.
    auto [first, second] = TwoBalls();
    CInstance *a = first, *b = second;
    auto joint = [&](const char* name, std::initializer_list<double> rest) { return Joint(a, b, name, rest); };
    // A revolute range, the two writes made to it, and the limits it must end with. Value 19 is
    // the lower limit and 20 the upper, both in degrees.
    struct SMove {
        double lower, upper;   // the limits to start from
        int first, second;     // the values written, in this order
        double firstTo, secondTo;
        double endLower, endUpper;
    };
    // The first row moves -10..10 up to 20..40, lower limit first, so for a moment the lower
    // stands at 20 above the upper at 10. The second moves it down to -40..-20, upper limit first,
    // and crosses the other way.
    const SMove moves[] = {{-10, 10, 19, 20, 20, 40, 20, 40}, {-10, 10, 20, 19, -20, -40, -40, -20}};
    for (const SMove& m : moves) {
        int id = joint("physics_joint_revolute_create", {150, 100, m.lower, m.upper, 1, 0, 0, 0, 0});
        ASSERT_GT(id, 0);
        CallBuiltin("physics_joint_set_value", {Real(id), Real(m.first), Real(m.firstTo)});
        CallBuiltin("physics_joint_set_value", {Real(id), Real(m.second), Real(m.secondTo)});
        CPhysicsJoint* j = PhysicsJoint_Find(id);
        // Compared exactly: the degrees written must come back as they were, without the rounding
        // that a trip through radians would leave.
        EXPECT_EQ(j->GetValue(19), static_cast<float>(m.endLower)) << m.firstTo;
        EXPECT_EQ(j->GetValue(20), static_cast<float>(m.endUpper)) << m.firstTo;
        auto* kit = static_cast<b2RevoluteJoint*>(j->GetJoint());
        // Box2D's own pair must be in order at the end, whatever it went through between the
        // writes.
        EXPECT_LE(kit->GetLowerLimit(), kit->GetUpperLimit());
        CallBuiltin("physics_joint_delete", {Real(id)});
    }
    int revolute = joint("physics_joint_revolute_create", {150, 100, 0, 0, 1, 0, 0, 0, 0});
    // Two plain degree values that must come back to the last bit.
    for (double degrees : {100.0, 90.0}) {
        CallBuiltin("physics_joint_set_value", {Real(revolute), Real(20), Real(degrees)});
        EXPECT_EQ(PhysicsJoint_Find(revolute)->GetValue(20), static_cast<float>(degrees));
    }
    EXPECT_GT(joint("physics_joint_prismatic_create", {150, 100, 1, 0, 10, 5, 0, 0, 0, 0, 0}), 0) << "limit off";
    // The limits cross, 10 above 5, and here the limit is on as well. The joint must still be
    // made.
    EXPECT_GT(joint("physics_joint_prismatic_create", {150, 100, 1, 0, 10, 5, 1, 0, 0, 0, 0}), 0) << "limit on";
    // Everything printed from here to the end of the steps is caught, to show that zero axes are
    // taken without a message.
    testing::internal::CaptureStdout();
    EXPECT_GT(joint("physics_joint_wheel_create", {150, 100, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
    EXPECT_GT(joint("physics_joint_prismatic_create", {150, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
    // The joints are stepped as well, because a zero axis would do its harm in the solver and not
    // when the joint is made.
    Frames(30);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(std::isfinite(b->i_x) && std::isfinite(b->i_y));
}

TEST_F(Physics, JointsGoWithTheirBodiesAndBadIdsAreReported)
{
    int obj = AddObject();
    MakeWorld(0.1);
    CInstance* a = Place(obj, 0.0f, 0.0f);
    BindShape(a, 5.0f, 5.0f, 1.0f);
    CInstance* b = Place(obj, 50.0f, 0.0f);
    BindShape(b, 5.0f, 5.0f, 1.0f);
    // A joint with its pivot at x 25, halfway between the bodies, and a range of -45 to 45 degrees
    // switched on. Two of them are needed, since a gear is made from two joints.
    auto revolute = [&] {
        return static_cast<int>(As(a, "physics_joint_revolute_create",
                                   {Real(a->GetID()), Real(b->GetID()), Real(25), Real(0), Real(-45), Real(45), Real(1),
                                    Real(0), Real(0), Real(0), Real(0)})
                                    .Real());
    };
    int r1 = revolute(), r2 = revolute();
    // Joint ids are handed out one after the other.
    EXPECT_EQ(r2, r1 + 1);
    EXPECT_NEAR(PhysicsJoint_Find(r1)->GetValue(19), -45.0, 1e-4);
    CallBuiltin("physics_joint_set_value", {Real(r1), Real(20), Real(30)});
    EXPECT_NEAR(PhysicsJoint_Find(r1)->GetValue(20), 30.0, 1e-4);
    EXPECT_NEAR(PhysicsJoint_Find(r1)->GetValue(19), -45.0, 1e-4) << "the lower limit is kept";
    // Value 22 is the rope's length, which a revolute joint does not have.
    EXPECT_EQ(PhysicsJoint_Find(r1)->GetValue(22), 0.0f) << "a value the kind lacks reads 0";
    int gear = static_cast<int>(
        As(a, "physics_joint_gear_create", {Real(a->GetID()), Real(b->GetID()), Real(r1), Real(r2), Real(1)}).Real());
    EXPECT_GT(gear, r2);
    // The gear names its two joints by id, and 999 was never handed out.
    EXPECT_NE(MessageOf([&] {
                  As(a, "physics_joint_gear_create", {Real(a->GetID()), Real(b->GetID()), Real(r1), Real(999), Real(1)});
              }).find("A joint does not exist"),
              std::string::npos);
    EXPECT_NE(MessageOf([&] {
                  As(a, "physics_joint_rope_create",
                     {Real(a->GetID()), Real(123456), Real(0), Real(0), Real(0), Real(0), Real(1), Real(0)});
              }).find("Unable to find instance: 123456"),
              std::string::npos);
    // Deleting a joint that a gear uses takes the gear with it; the body takes the rest.
    CallBuiltin("physics_joint_delete", {Real(r1)});
    EXPECT_EQ(PhysicsJoint_Find(r1), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    // Stepping after the deletions shows that the solver no longer refers to the joints that went.
    Frames(2);
    // Removes b's body, and with it the joints still attached to it. After this the id of r2 finds
    // nothing.
    Physics_DeleteInstanceObject(b);
    EXPECT_EQ(PhysicsJoint_Find(r2), nullptr);
    // Deleting a joint that has already gone is not an error.
    EXPECT_EQ(MessageOf([&] { CallBuiltin("physics_joint_delete", {Real(r2)}); }), "") << "silent";
}

TEST_F(Physics, AGearWhoseJointsBothEndOnOneBodyGoesWithThatBodyAndWithTheWorld)
{
    // Both revolute joints join a to b, so the gear made from them sits on body b at both of its ends:
    // one delete removes two edges of b's joint list.
    int obj = AddObject();
    // The same three joints are taken down in two ways: by deleting one body, and by dropping the
    // whole world.
    for (bool leaveRoom : {false, true}) {
        SCOPED_TRACE(leaveRoom ? "the world is destroyed" : "body b is destroyed");
        MakeWorld(0.1);
        CInstance* a = Place(obj, 0.0f, 0.0f);
        BindShape(a, 5.0f, 5.0f, 1.0f);
        CInstance* b = Place(obj, 50.0f, 0.0f);
        BindShape(b, 5.0f, 5.0f, 1.0f);
        int joints[2];
        for (int& j : joints)
            j = static_cast<int>(As(a, "physics_joint_revolute_create",
                                    {Real(a->GetID()), Real(b->GetID()), Real(25), Real(0), Real(0), Real(0), Real(0),
                                     Real(0), Real(0), Real(0), Real(0)})
                                     .Real());
        int gear = static_cast<int>(
            As(a, "physics_joint_gear_create", {Real(a->GetID()), Real(b->GetID()), Real(joints[0]), Real(joints[1]), Real(2)})
                .Real());
        ASSERT_GT(gear, 0);
        // A few steps put the gear through the solver before it is taken down.
        Frames(2);
        if (leaveRoom) {
            // Dropping the world must also clear the instances' pointers to their bodies, which
            // would otherwise dangle.
            m_room.SetPhysicsWorld(nullptr);
            EXPECT_EQ(a->i_physicsobject, nullptr);
            EXPECT_EQ(b->i_physicsobject, nullptr);
        } else {
            Physics_DeleteInstanceObject(b);
            // Deleting b's body leaves a's alone, though the joints between them are gone.
            EXPECT_NE(a->i_physicsobject, nullptr);
        }
        // The ids must stop resolving for the gear as well as for the joints it was built from.
        for (int id : {joints[0], joints[1], gear}) EXPECT_EQ(PhysicsJoint_Find(id), nullptr) << id;
        // Ends the pass without a world, so the next pass starts from a new one.
        m_room.SetPhysicsWorld(nullptr);
    }
}

// What Box2D refuses only in the form it is given is still taken: a negative damping reaches the body.
TEST_F(Physics, NegativeDampingsStillMakeABody)
{
    int obj = AddObject();
    MakeWorld(0.1);
    // Like BindShape, but the caller describes the fixture, which allows settings and shapes that
    // BindShape does not offer.
    auto bind = [&](CInstance* inst, std::function<void(int)> describe) {
        int f = static_cast<int>(CallBuiltin("physics_fixture_create", {}).Real());
        describe(f);
        int index = static_cast<int>(As(inst, "physics_fixture_bind", {Real(f), Real(-1)}).Real());
        CallBuiltin("physics_fixture_delete", {Real(f)});
        return index;
    };
    CInstance* ball = Place(obj, 100.0f, 100.0f);
    ASSERT_EQ(bind(ball, [](int f) {
                  CallBuiltin("physics_fixture_set_circle_shape", {Real(f), Real(5)});
                  CallBuiltin("physics_fixture_set_linear_damping", {Real(f), Real(-0.1)});
                  CallBuiltin("physics_fixture_set_angular_damping", {Real(f), Real(-0.2)});
              }),
              0);
    // Damping is a rate and has no length in it, so it reaches the body unscaled and with its
    // sign.
    EXPECT_FLOAT_EQ(ball->i_physicsobject->GetBody()->GetLinearDamping(), -0.1f);
    EXPECT_FLOAT_EQ(ball->i_physicsobject->GetBody()->GetAngularDamping(), -0.2f);
    CInstance* room = Place(obj, 0.0f, 0.0f);
    ASSERT_EQ(bind(room, [](int f) {
                  // The 1 asks for a closed loop.
                  CallBuiltin("physics_fixture_set_chain_shape", {Real(f), Real(1)});
                  for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}})
                      CallBuiltin("physics_fixture_add_point", {Real(f), Real(x), Real(y)});
              }),
              0);
    auto* chain = static_cast<b2ChainShape*>(room->i_physicsobject->GetBody()->GetFixtureList()->GetShape());
    // Box2D stores a loop with its first vertex repeated at the end, so three corners become four
    // vertices.
    EXPECT_EQ(chain->m_count, 4) << "three corners, closed on the first";
}

// A chain must stop bodies coming from either side, whichever way its points run. Each outline is
// given in both orders, and loops are tried with a ball inside and with one on top.
TEST_F(Physics, ChainsHoldBodiesOnEitherSideWhateverTheirPointOrder)
{
    int body, wall;
    CollidingPair(&body, &wall);
    MakeWorld(0.1);
    using SPoints = std::vector<std::pair<float, float>>;
    const SPoints rightward = {{40, 400}, {600, 400}}, leftward = {{600, 400}, {40, 400}};
    const SPoints clockwise = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    const SPoints anticlockwise = {{100, 100}, {100, 300}, {300, 300}, {300, 100}};
    struct SCase {
        const char* name;
        const SPoints* points;
        bool loop;
        float x, y;  // where the body starts
        bool box;
        // Where the body's centre must come to rest: its half size of 10 above the surface. That
        // is 400 - 10 = 390 on the floors, 300 - 10 = 290 inside a loop and 100 - 10 = 90 on top
        // of one.
        float restY;
    };
    // Each case in its own stretch of the room, 1000 pixels from the last.
    const SCase cases[] = {
        {"a floor given left to right, a ball", &rightward, false, 320, 300, false, 390},
        {"a floor given right to left, a ball", &leftward, false, 320, 300, false, 390},
        {"a floor given right to left, a box", &leftward, false, 320, 300, true, 390},
        {"a clockwise loop, a ball inside", &clockwise, true, 200, 200, false, 290},
        {"an anticlockwise loop, a ball inside", &anticlockwise, true, 200, 200, false, 290},
        {"a clockwise loop, a ball on its top", &clockwise, true, 200, 40, false, 90},
        {"an anticlockwise loop, a ball on its top", &anticlockwise, true, 200, 40, false, 90},
    };
    std::vector<CInstance*> bodies;
    float dx = 0.0f;
    // The wall instance sits at the origin, so the chain's points can be given as room positions,
    // moved right by the case's offset.
    for (const SCase& c : cases) {
        int f = static_cast<int>(CallBuiltin("physics_fixture_create", {}).Real());
        CallBuiltin("physics_fixture_set_chain_shape", {Real(f), Real(c.loop ? 1 : 0)});
        for (auto [x, y] : *c.points) CallBuiltin("physics_fixture_add_point", {Real(f), Real(x + dx), Real(y)});
        ASSERT_EQ(As(Place(wall, 0.0f, 0.0f), "physics_fixture_bind", {Real(f), Real(-1)}).Real(), 0.0) << c.name;
        CallBuiltin("physics_fixture_delete", {Real(f)});
        CInstance* b = Place(body, c.x + dx, c.y);
        // A half height of 0 makes BindShape give a ball in place of a box.
        BindShape(b, 10.0f, c.box ? 10.0f : 0.0f, 1.0f);
        bodies.push_back(b);
        dx += 1000.0f;
    }
    // While a body touches its chain, each frame has one record for the pair: its two events, each seeing
    // the points of that one contact.
    std::vector<int> touchingFrames(bodies.size(), 0);
    for (int frame = 0; frame < 180; ++frame) {
        // Cleared for each frame, so that what is counted below belongs to a single step.
        s_Collisions.clear();
        Frames(1);
        for (size_t i = 0; i < bodies.size(); ++i) {
            int events = 0;
            for (const SCollisionSeen& seen : s_Collisions) {
                // Events of the other cases share the list; those that do not involve this body
                // are passed over.
                if (seen.self != bodies[i]->GetID() && seen.other != bodies[i]->GetID()) continue;
                ++events;
                // A box flat on an edge touches at two points, a ball at one.
                EXPECT_EQ(seen.points, cases[i].box ? 2 : 1) << cases[i].name << ", frame " << frame;
            }
            // Two events are one record seen from both sides. Four would mean that the pair had
            // been recorded twice in the step.
            EXPECT_TRUE(events == 0 || events == 2) << cases[i].name << ", frame " << frame << ": " << events;
            if (events > 0) ++touchingFrames[i];
        }
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_NEAR(bodies[i]->i_y, cases[i].restY, 1.0f) << cases[i].name;
        // Without this, a body that never touched its chain would pass the checks in the loop
        // above.
        EXPECT_GT(touchingFrames[i], 0) << cases[i].name;
    }
}

TEST_F(Physics, FixturesAndBodiesFollowTheirRules)
{
    int obj = AddObject();
    MakeWorld(0.1);
    // Polygon points must be convex and clockwise on screen; a ninth is refused.
    int f = static_cast<int>(CallBuiltin("physics_fixture_create", {}).Real());
    CallBuiltin("physics_fixture_set_polygon_shape", {Real(f)});
    EXPECT_EQ(MessageOf([&] {
                  for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}})
                      CallBuiltin("physics_fixture_add_point", {Real(f), Real(x), Real(y)});
              }),
              "");
    CallBuiltin("physics_fixture_set_polygon_shape", {Real(f)});
    std::string report = ReportOf([&] {
        // The same corners in the other order: on a screen whose y grows downwards they run
        // anticlockwise, which is refused.
        for (auto [x, y] : {std::pair{0, 0}, {10, 10}, {10, 0}})
            CallBuiltin("physics_fixture_add_point", {Real(f), Real(x), Real(y)});
    });
    EXPECT_NE(report.find("The fixture must be a polygon shape"), std::string::npos);
    // A box is a polygon without a point list: a point added to it is refused the same way.
    CallBuiltin("physics_fixture_set_box_shape", {Real(f), Real(10), Real(10)});
    report = ReportOf([&] { CallBuiltin("physics_fixture_add_point", {Real(f), Real(1), Real(1)}); });
    EXPECT_NE(report.find("The fixture must be a polygon shape"), std::string::npos);

    // Bind offset: the body origin sits left of the instance, and a step without motion keeps it in place.
    CallBuiltin("physics_fixture_set_circle_shape", {Real(f), Real(10)});
    CInstance* a = Place(obj, 100.0f, 100.0f);
    EXPECT_EQ(As(a, "physics_fixture_bind_ext", {Real(f), Real(-1), Real(16), Real(0)}).Real(), 0.0);
    // The offset of 16 pixels puts the body at 100 - 16 = 84 pixels, or 8.4 metres.
    EXPECT_NEAR(a->i_physicsobject->GetBody()->GetPosition().x, 8.4f, 1e-5);
    // A second bind adds to the body that is already there and does not make a new one.
    EXPECT_EQ(As(a, "physics_fixture_bind", {Real(f), Real(-1)}).Real(), 1.0) << "a second fixture, index 1";
    Frames(1);
    // The offset has to be added back when the position is written to the instance; otherwise x
    // would jump to 84.
    EXPECT_NEAR(a->i_x, 100.0f, 1e-3);
    // Index 0 is removed twice: after the first removal, the fixture that was second has moved
    // down to 0.
    EXPECT_EQ(As(a, "physics_remove_fixture", {Real(-1), Real(0)}).Real(), 1.0);
    EXPECT_EQ(As(a, "physics_remove_fixture", {Real(-1), Real(0)}).Real(), 0.0);
    // An index the body does not have reads 0, while an instance with no body at all gives -1, as
    // checked further down.
    EXPECT_EQ(As(a, "physics_get_friction", {Real(7)}).Real(), 0.0);
    EXPECT_EQ(As(a, "physics_test_overlap", {Real(100), Real(100), Real(0), Real(-3)}).Real(), 1.0);

    // A static body given a speed becomes kinematic.
    EXPECT_EQ(Var(a, "phy_kinematic"), 0.0);
    Value v = Value_MakeReal(2.0);
    // The body is static because its fixtures have no density. A static body cannot move, so
    // setting a speed has to change its type.
    EXPECT_TRUE(SetVar(a, "phy_speed_x", &v));
    EXPECT_EQ(Var(a, "phy_kinematic"), 1.0);
    EXPECT_NEAR(Var(a, "phy_speed_x"), 2.0, 1e-4);
    Frames(1);
    // A speed of 2 is 2 pixels a step, and one frame is one step here: 100 becomes 102.
    EXPECT_NEAR(a->i_x, 102.0f, 1e-3);

    // Without a body: M8 and -1.
    CInstance* none = Place(obj, 0.0f, 0.0f);
    std::string m8 = MessageOf([&] { EXPECT_EQ(As(none, "physics_get_friction", {Real(0)}).Real(), -1.0); });
    EXPECT_EQ(m8, "The instance does not have an associated physics representation");
    Value out = Value_MakeReal(7.0);
    // The variables fail to read without a body, in contrast to the builtin's -1 and message.
    EXPECT_FALSE(GetVar(none, "phy_position_x", 0, &out));
}

// Objects whose own physics settings give their instances a body, as an object record of the data file does.
class PhysicsObjects : public Physics {
protected:
    // The sprites that ShapedObject made are freed after the objects' own teardown.
    void TearDown() override
    {
        Physics::TearDown();
        Sprite_FreeAll();
    }
    // An object with a sprite and the shape kind, points (sprite pixels) and density of its settings.
    int ShapedObject(int shape, std::vector<std::pair<float, float>> points, float density)
    {
        int object = AddObject();
        Object_FindByIndex(object)->SetSpriteIndex(Sprite_CreateNew());
        // The settings are written straight into the object's own record, so they must be in place
        // before a body is made from them.
        auto* p = const_cast<SObjectPhysics*>(Object_FindByIndex(object)->GetPhysicsData());
        p->usesPhysics = true;
        p->shape = shape;
        p->density = density;
        p->friction = 0.2f;
        p->awake = true;
        p->pointCount = static_cast<int32_t>(points.size());
        // Two floats of four bytes for each point, hence eight bytes. The block comes from
        // MemoryManager and is not freed by this fixture: the object's record holds it from here
        // on.
        p->points = static_cast<float*>(MemoryManager::Alloc(uint32_t(points.size() * 8), __FILE__, __LINE__, false));
        for (size_t i = 0; i < points.size(); ++i) {
            p->points[2 * i] = points[i].first;
            p->points[2 * i + 1] = points[i].second;
        }
        return object;
    }
};

// instance_change in a room with a world: the body is made again from the new object's shape and
// settings, and an object without physics leaves the instance without a body.
TEST_F(PhysicsObjects, AChangeOfObjectRebuildsTheBody)
{
    int ball = ShapedObject(0, {{0, 0}, {8, 0}}, 1.0f);
    int crate = ShapedObject(1, {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}}, 0.0f);
    int plain = AddObject();
    CPhysicsWorld* world = MakeWorld(0.1);
    CInstance* inst = Place(ball, 100.0f, 100.0f);
    // Placing an instance makes no body, so the step that a room with a world would take is called
    // by hand.
    Physics_CreateInstanceBody(inst, world);
    ASSERT_NE(inst->i_physicsobject, nullptr);
    EXPECT_EQ(inst->i_physicsobject->GetBody()->GetFixtureList()->GetShape()->GetType(), b2Shape::e_circle);

    // The change goes from a circle of density 1 to a polygon of density 0, so a leftover of the
    // old body would show in the shape, the fixture count or the density.
    Command_InstanceChange(inst, crate, false);
    ASSERT_NE(inst->i_physicsobject, nullptr);
    b2Fixture* fixture = inst->i_physicsobject->GetBody()->GetFixtureList();
    EXPECT_EQ(fixture->GetShape()->GetType(), b2Shape::e_polygon);
    EXPECT_EQ(fixture->GetNext(), nullptr) << "the circle went with the old body";
    EXPECT_EQ(fixture->GetDensity(), 0.0f);
    // One body in the world, so the old one was destroyed and not merely let go.
    EXPECT_EQ(world->GetB2World()->GetBodyCount(), 1);
    // The new body stands where the instance is: 100 pixels are 10 metres.
    EXPECT_NEAR(inst->i_physicsobject->GetBody()->GetPosition().x, 10.0f, 1e-5);

    Command_InstanceChange(inst, plain, false);
    EXPECT_EQ(inst->i_physicsobject, nullptr);
    // An object without physics must leave nothing behind in the world either.
    EXPECT_EQ(world->GetB2World()->GetBodyCount(), 0);
}

// The shape and category messages name the object whole, however long its name.
TEST_F(PhysicsObjects, ShapeAndCategoryMessagesNameTheObjectWhole)
{
    // 704 characters, enough to overrun a message buffer of a few hundred.
    std::string name = "obj_" + std::string(700, 'x');
    CPhysicsWorld* world = MakeWorld(0.1);
    // A circle with one point where the other object has two, which makes its shape data corrupt.
    int corrupt = ShapedObject(0, {{0, 0}}, 1.0f);
    int stretched = ShapedObject(0, {{0, 0}, {8, 0}}, 1.0f);
    Object_FindByIndex(corrupt)->SetName(name.c_str());
    Object_FindByIndex(stretched)->SetName(name.c_str());
    CInstance* tall = Place(stretched, 10.0f, 10.0f);
    // Stretched along y only, which a circle cannot follow.
    tall->i_imagescaley = 2.0f;

    testing::internal::CaptureStdout();
    Physics_CreateInstanceBody(Place(corrupt, 0.0f, 0.0f), world);
    // The flag is cleared after the part that reports errors, so its error state does not carry
    // over into what follows.
    Code_ErrorEnded = false;
    Physics_CreateInstanceBody(tall, world);
    // Gives each category an owner, so the next object that asks for one must be turned away with
    // -1.
    for (int owner = 0; owner < PHYSICS_CATEGORIES; ++owner) world->AssignCollisionCategory(AddObject());
    EXPECT_EQ(world->AssignCollisionCategory(corrupt), -1);
    std::string console = testing::internal::GetCapturedStdout();
    Code_ErrorEnded = false;
    for (const std::string& line :
         {"Corrupt shape data for " + name + "\n", "No fixture shape data present for " + name + "\n",
          "Image scale for physics object using circle collision should not vary across axes: " + name + "\n",
          "Unable to assign a collision category for object " + name + ".\nConsider using parenting"})
        EXPECT_NE(console.find(line), std::string::npos) << line.substr(0, 40);
}

TEST_F(Physics, ValuesBox2DCannotTakeAreRefused)
{
    int obj = AddObject();
    testing::internal::CaptureStdout();
    // A scale of 0 would make each length 0, so no world is made.
    CallBuiltin("physics_world_create", {Real(0)});
    EXPECT_EQ(m_room.GetPhysicsWorld(), nullptr);
    // A negative scale is a scale like any other (lengths and positions mirrored).
    ASSERT_NE(MakeWorld(-0.1), nullptr);
    EXPECT_FLOAT_EQ(m_room.GetPhysicsWorld()->GetPixelToMetreScale(), -0.1f);
    MakeWorld(0.1);
    CInstance* a = Place(obj, 10.0f, 10.0f);
    BindShape(a, 5.0f, 5.0f, 1.0f);
    CallBuiltin("physics_world_gravity", {Real(NAN), Real(10)});
    As(a, "physics_apply_force", {Real(0), Real(0), Real(INFINITY), Real(0)});
    As(a, "physics_mass_properties", {Real(NAN), Real(0), Real(0), Real(1)});
    Value nan = Value_MakeReal(NAN);
    // The setter reports the refusal, so the script's assignment fails and the body stays where it
    // is.
    EXPECT_FALSE(SetVar(a, "phy_position_x", &nan));
    // 1e300 is a valid double but becomes infinite as a float.
    CallBuiltin("physics_particle_create", {Real(0), Real(1e300), Real(0), Real(0), Real(0), Real(0), Real(1), Real(0)});
    std::string console = testing::internal::GetCapturedStdout();
    // Not one of the refusals may print a builtin's name.
    EXPECT_EQ(console.find("physics_"), std::string::npos) << "refused silently: " << console;
    Frames(10);
    EXPECT_TRUE(std::isfinite(a->i_y));
    // The gravity with NaN in it was dropped whole, so the earlier gravity still acts on the body.
    EXPECT_GT(a->i_y, 10.0f) << "gravity still pulls";
    EXPECT_EQ(m_room.GetPhysicsWorld()->GetParticleSystem()->GetParticleCount(), 0);
}

// Each call below ended the process on Box2D's own assertion before it was checked here: now it is reported
// through the check hook with Box2D's condition, Box2D gets only what it takes, and the world goes on. A
// joint's values read back what the script gave; where Box2D asserts nothing, nothing is reported.
TEST_F(Physics, CallsThatBox2DWouldAssertOnAreReportedAndRefused)
{
    int obj = AddObject();
    MakeWorld(0.1);
    // The reports that this test looks for exist only while the hook is installed.
    Physics_InitAssertHook();
    CInstance* a = Place(obj, 100.0f, 100.0f);
    BindShape(a, 5.0f, 5.0f, 1.0f);
    CInstance* b = Place(obj, 200.0f, 100.0f);
    BindShape(b, 5.0f, 5.0f, 1.0f);
    // Left without a body on purpose: the refused fixtures are bound to this instance, and at the
    // end it must still have none.
    CInstance* c = Place(obj, 300.0f, 100.0f);
    // Takes ready-made values after the two instance ids, and works like the fixture's Joint in
    // other respects.
    auto joint = [&](const char* name, std::initializer_list<OwnedValue> rest) {
        std::vector<Value> args = {Value_MakeReal(a->GetID()), Value_MakeReal(b->GetID())};
        for (const OwnedValue& v : rest) {
            args.emplace_back();
            Value_Copy(&args.back(), &v.v);
        }
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id));
        OwnedValue result;
        Builtin_GetFunction(id)->routine(&result.v, a, a, static_cast<int>(args.size()), args.data());
        for (Value& v : args) Value_Free(&v);
        return static_cast<int>(result.Real());
    };
    // A range of -45 to 60 degrees, switched on; the first case below then lifts its lower limit
    // past the upper.
    int revolute = joint("physics_joint_revolute_create",
                         {Real(150), Real(100), Real(-45), Real(60), Real(1), Real(0), Real(0), Real(0), Real(0)});
    int friction = joint("physics_joint_friction_create", {Real(150), Real(100), Real(1), Real(1), Real(0)});
    ASSERT_GT(revolute, 0);
    ASSERT_GT(friction, 0);
    // A fixture described by the setters, bound to c; its index or -1.
    auto bind = [&](std::function<void(int)> describe) {
        int f = static_cast<int>(CallBuiltin("physics_fixture_create", {}).Real());
        describe(f);
        int index = static_cast<int>(As(c, "physics_fixture_bind", {Real(f), Real(-1)}).Real());
        CallBuiltin("physics_fixture_delete", {Real(f)});
        return index;
    };
    auto points = [](int f, std::initializer_list<std::pair<double, double>> list) {
        for (auto [x, y] : list) CallBuiltin("physics_fixture_add_point", {Real(f), Real(x), Real(y)});
    };
    // Six numbers that make the points (0, 0), (10, 0) and (20, 0), all in one line, for the two
    // region cases.
    int list = DsListAllocIndex();
    g_DsLists.slots[list] = new CDS_List();
    for (double v : {0.0, 0.0, 10.0, 0.0, 20.0, 0.0}) {
        Value real = Value_MakeReal(v);
        g_DsLists.Get(list)->Add(&real);
    }
    // A call, or a fixture description whose bind must give -1.
    struct SCase {
        // A constructor lets most rows leave out the last member; a row gives either a call to run
        // or a fixture to describe.
        SCase(const char* call, const char* condition, std::function<void()> run,
              std::function<void(int)> describe = nullptr)
            : call(call), condition(condition), run(std::move(run)), describe(std::move(describe))
        {
        }
        const char* call;
        // Part of the text of Box2D's condition, which has to appear in the report.
        const char* condition;
        std::function<void()> run;
        std::function<void(int)> describe;
    };
    // The rows run in order and share state. The revolute and friction joints keep the values
    // written here for the checks after the loop, and the list of points is spoilt by the last row
    // that uses it.
    const SCase cases[] = {
        {"physics_joint_set_value lower limit 90 above the upper 60", "lower <= upper",
         [&] { CallBuiltin("physics_joint_set_value", {Real(revolute), Real(19), Real(90)}); }},
        {"physics_joint_set_value friction force -1", "force >= 0.0f",
         [&] { CallBuiltin("physics_joint_set_value", {Real(friction), Real(24), Real(-1)}); }},
        {"physics_joint_set_value friction torque -1", "torque >= 0.0f",
         [&] { CallBuiltin("physics_joint_set_value", {Real(friction), Real(23), Real(-1)}); }},
        {"physics_joint_pulley_create with a ratio of -1", "ratio > b2_epsilon",
         [&] {
             EXPECT_EQ(joint("physics_joint_pulley_create", {Real(100), Real(0), Real(200), Real(0), Real(0), Real(0),
                                                             Real(0), Real(0), Real(-1), Real(0)}),
                       -1);
         }},
        {"physics_joint_prismatic_create lower 10 above upper 5, limit on", "m_lowerTranslation <= m_upperTranslation",
         [&] {
             // The condition is reported, yet the joint is made, unlike the pulley above, whose
             // result is -1.
             EXPECT_GT(joint("physics_joint_prismatic_create", {Real(150), Real(100), Real(1), Real(0), Real(10), Real(5),
                                                                Real(1), Real(0), Real(0), Real(0), Real(0)}),
                       0);
         }},
        {"physics_mass_properties(10, -20, 3) with inertia 3", "m_I > 0.0f",
         [&] { As(a, "physics_mass_properties", {Real(10), Real(10), Real(-20), Real(3)}); }},
        {"physics_set_density -1", "density >= 0.0f", [&] { As(a, "physics_set_density", {Real(0), Real(-1)}); }},
        {"a box of zero width with a density", "area > b2_epsilon",
         nullptr, [&](int f) {
             // A box without width has no area, so a density gives it no mass to work with.
             CallBuiltin("physics_fixture_set_box_shape", {Real(f), Real(0), Real(5)});
             CallBuiltin("physics_fixture_set_density", {Real(f), Real(1)});
         }},
        {"a box of a denormal density", "m_I > 0.0f",
         nullptr, [&](int f) {
             CallBuiltin("physics_fixture_set_box_shape", {Real(f), Real(5), Real(5)});
             CallBuiltin("physics_fixture_set_density", {Real(f), Real(1e-42)});
         }},
        {"a polygon of points closer than the linear slop", "false ",
         nullptr, [&](int f) {
             CallBuiltin("physics_fixture_set_polygon_shape", {Real(f)});
             // 0.01 pixels is 0.001 metres, below the distance at which Box2D merges points, so
             // too few corners remain.
             points(f, {{0, 0}, {0.01, 0}, {0.01, 0.01}});
         }},
        {"a polygon whose points lie in one line", "false ",
         nullptr, [&](int f) {
             CallBuiltin("physics_fixture_set_polygon_shape", {Real(f)});
             // Three different points, but no area between them.
             points(f, {{0, 0}, {10, 0}, {20, 0}});
         }},
        {"a chain of points closer than the linear slop", "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop",
         nullptr, [&](int f) {
             CallBuiltin("physics_fixture_set_chain_shape", {Real(f), Real(0)});
             points(f, {{0, 0}, {0.01, 0}});
         }},
        {"a loop that repeats a point", "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop",
         nullptr, [&](int f) {
             CallBuiltin("physics_fixture_set_chain_shape", {Real(f), Real(1)});
             // The second and third points are the same, so the edge between them has no length.
             points(f, {{0, 0}, {10, 0}, {10, 0}, {10, 10}});
         }},
        {"a loop that ends on its first point", "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop",
         nullptr, [&](int f) {
             CallBuiltin("physics_fixture_set_chain_shape", {Real(f), Real(1)});
             // A loop closes itself, so ending on the first point gives a closing edge of no
             // length.
             points(f, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
         }},
        {"a chain of one point", "count >= 2",
         nullptr, [&](int f) {
             CallBuiltin("physics_fixture_set_chain_shape", {Real(f), Real(0)});
             points(f, {{0, 0}});
         }},
        {"an instance at an infinite x", "bd->position.IsValid()",
         [&] {
             CInstance* far = Place(obj, INFINITY, 0.0f);
             int f = static_cast<int>(CallBuiltin("physics_fixture_create", {}).Real());
             CallBuiltin("physics_fixture_set_circle_shape", {Real(f), Real(5)});
             // The bind fails as a whole: no index, and no half-made body left on the instance.
             EXPECT_EQ(As(far, "physics_fixture_bind", {Real(f), Real(-1)}).Real(), -1.0);
             EXPECT_EQ(far->i_physicsobject, nullptr);
             CallBuiltin("physics_fixture_delete", {Real(f)});
         }},
        {"physics_remove_fixture leaving a small polygon far from the body's origin", "m_I > 0.0f",
         [&] {
             CInstance* d = Place(obj, 500.0f, 100.0f);
             ASSERT_EQ(BindShape(d, 5.0f, 5.0f, 1.0f), 0);
             int f = static_cast<int>(CallBuiltin("physics_fixture_create", {}).Real());
             CallBuiltin("physics_fixture_set_polygon_shape", {Real(f)});
             // The triangle is 1 metre wide and lies 10,000 metres out on each axis. Its mass of
             // 0.5 has an inertia about the body's origin near 0.5 x 2e8 = 1e8, where neighbouring
             // floats are 8 apart. Its inertia about its own centre, about 0.06, disappears in
             // that.
             points(f, {{1e5, 1e5}, {1e5 + 10, 1e5}, {1e5 + 10, 1e5 + 10}});
             CallBuiltin("physics_fixture_set_density", {Real(f), Real(1)});
             ASSERT_EQ(As(d, "physics_fixture_bind", {Real(f), Real(-1)}).Real(), 1.0);
             CallBuiltin("physics_fixture_delete", {Real(f)});
             // Alone, the polygon's inertia about its centre is lost in the rounding of its distance.
             EXPECT_EQ(As(d, "physics_remove_fixture", {Real(-1), Real(0)}).Real(), 0.0);
             // The body goes at once, so it takes no part in the steps at the end of the test.
             Physics_DeleteInstanceObject(d);
         }},
        {"physics_particle_delete_region_poly with points in one line", "false ",
         [&] { CallBuiltin("physics_particle_delete_region_poly", {Real(list)}); }},
        {"physics_particle_delete_region_poly with a point at no number", "b2IsValid(value)",
         [&] {
             Value bad = Value_MakeReal(NAN);
             // Index 4 is the x of the third point.
             g_DsLists.Get(list)->Replace(4, &bad);
             CallBuiltin("physics_particle_delete_region_poly", {Real(list)});
         }},
        {"a particle group polygon with points in one line", "false ",
         [&] {
             // The points are collected one by one, and the polygon is judged only when the group
             // ends.
             CallBuiltin("physics_particle_group_polygon", {Real(0)});
             for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {20, 0}})
                 CallBuiltin("physics_particle_group_add_point", {Real(x), Real(y), Real(0)});
             CallBuiltin("physics_particle_group_end", {});
         }},
    };
    for (const SCase& k : cases) {
        std::string report = ReportOf([&] {
            if (k.run) k.run();
            // A description must both be reported and fail to bind.
            if (k.describe) EXPECT_EQ(bind(k.describe), -1) << k.call;
        });
        EXPECT_NE(report.find(k.condition), std::string::npos) << k.call << ": " << report;
    }
    // The joints' values read back what was set; Box2D holds the crossed range closed at its lower end
    // and the friction joint's limits at 0.
    CPhysicsJoint* hinge = PhysicsJoint_Find(revolute);
    // The script's view keeps the crossed limits, 90 above 60, although Box2D was given something
    // else.
    EXPECT_NEAR(hinge->GetValue(19), 90.0, 1e-4);
    EXPECT_NEAR(hinge->GetValue(20), 60.0, 1e-4);
    // The upper limit inside Box2D equals the lower one of 90 degrees, which makes the range a
    // single angle.
    EXPECT_EQ(static_cast<b2RevoluteJoint*>(hinge->GetJoint())->GetUpperLimit(), 90.0f * PI_SINGLE / 180.0f);
    CPhysicsJoint* rub = PhysicsJoint_Find(friction);
    EXPECT_EQ(rub->GetValue(23), -1.0f);
    EXPECT_EQ(rub->GetValue(24), -1.0f);
    EXPECT_EQ(static_cast<b2FrictionJoint*>(rub->GetJoint())->GetMaxForce(), 0.0f);
    EXPECT_EQ(static_cast<b2FrictionJoint*>(rub->GetJoint())->GetMaxTorque(), 0.0f);
    // The refused mass and density left the body with an inertia that it can turn with.
    EXPECT_GT(a->i_physicsobject->GetBody()->GetInertia(), 0.0f);
    EXPECT_EQ(c->i_physicsobject, nullptr) << "no refused fixture made a body";

    // Box2D's constructors assert neither crossed revolute limits nor a negative friction: nothing is
    // reported and they are taken as given, as is an upper limit past the float range.
    int crossed = -1, negative = -1;
    EXPECT_EQ(ReportOf([&] {
                  crossed = joint("physics_joint_revolute_create",
                                  {Real(150), Real(100), Real(60), Real(-45), Real(1), Real(0), Real(0), Real(0), Real(0)});
              }),
              "");
    EXPECT_EQ(ReportOf([&] {
                  // Force comes first and torque second: the -2 reads back as value 24 and the -3
                  // as value 23.
                  negative = joint("physics_joint_friction_create", {Real(150), Real(100), Real(-2), Real(-3), Real(0)});
              }),
              "");
    EXPECT_EQ(ReportOf([&] { CallBuiltin("physics_joint_set_value", {Real(revolute), Real(20), Real(3e38)}); }), "");
    ASSERT_GT(crossed, 0);
    ASSERT_GT(negative, 0);
    EXPECT_NEAR(PhysicsJoint_Find(crossed)->GetValue(19), 60.0, 1e-4);
    EXPECT_NEAR(PhysicsJoint_Find(crossed)->GetValue(20), -45.0, 1e-4);
    EXPECT_EQ(PhysicsJoint_Find(negative)->GetValue(24), -2.0f);
    EXPECT_EQ(PhysicsJoint_Find(negative)->GetValue(23), -3.0f);
    // 3e38 fits in a float, whose limit is about 3.4e38, but no longer does once multiplied by pi
    // on the way to radians, and it reads back as infinite.
    EXPECT_EQ(hinge->GetValue(20), INFINITY);
    // Both extra joints go before the steps below, which leaves the hinge, the friction joint and
    // the prismatic joint made in the cases.
    CallBuiltin("physics_joint_delete", {Real(crossed)});
    CallBuiltin("physics_joint_delete", {Real(negative)});

    // Without the hook a crossed range is silent, and still kept.
    Physics_RemoveAssertHook();
    // The lower limit still stands at 90, so an upper limit of 45 crosses it again.
    EXPECT_EQ(ReportOf([&] { CallBuiltin("physics_joint_set_value", {Real(revolute), Real(20), Real(45)}); }), "");
    EXPECT_NEAR(hinge->GetValue(20), 45.0, 1e-4);
    // 30 is below 45, so the range is in order from here on.
    CallBuiltin("physics_joint_set_value", {Real(revolute), Real(19), Real(30)});
    EXPECT_NEAR(hinge->GetValue(19), 30.0, 1e-4) << "a lower limit below the upper is taken";
    Frames(30);
    EXPECT_TRUE(std::isfinite(a->i_x) && std::isfinite(b->i_y));
    // The list lives in a global table and is not freed by the fixture.
    g_DsLists.Destroy(list);
}

// ---------------------------------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------------------------------

class PhysicsParticles : public Physics {
protected:
    // A tank: floor and two walls, inside x 0..200, floor top at y 300.
    void Tank()
    {
        // The tank's object has no collision events. Particles do not need them: they are stopped
        // by its fixtures all the same.
        int wall = AddObject();
        MakeWorld(0.1);
        // Centres and half sizes. The floor's top is 310 - 10 = 300, the left wall's inner side is
        // -10 + 10 = 0 and the right wall's is 210 - 10 = 200.
        for (auto [x, y, w, h] : {std::tuple{100.0f, 310.0f, 120.0f, 10.0f}, {-10.0f, 200.0f, 10.0f, 120.0f},
                                  {210.0f, 200.0f, 10.0f, 120.0f}})
            BindShape(Place(wall, x, y), w, h, 0.0f);
        // The radius is set before a group is made, since the spacing of a group's particles
        // follows from it.
        CallBuiltin("physics_particle_set_radius", {Real(3)});
    }

    // Makes a square group of the given half size in the three calls a script needs: begin with
    // the settings, add a shape, end. The particles appear at the end call, whose result is the
    // group's slot.
    int Group(uint32_t flags, uint32_t groupFlags, float x, float y, float half)
    {
        CallBuiltin("physics_particle_group_begin", {Real(flags), Real(groupFlags), Real(x), Real(y), Real(0), Real(0),
                                                     Real(0), Real(0), Real(0xFF), Real(1), Real(1), Real(0)});
        CallBuiltin("physics_particle_group_box", {Real(half), Real(half), Real(0)});
        return static_cast<int>(CallBuiltin("physics_particle_group_end", {}).Real());
    }

    // Looked up on each call, because a test may have replaced the world.
    TParticleSystem* System() { return m_room.GetPhysicsWorld()->GetParticleSystem(); }
};

TEST_F(PhysicsParticles, APoolSettlesInTheTankAndKeepsItsCount)
{
    Tank();
    int g = Group(0, 0, 100.0f, 200.0f, 30.0f);
    ASSERT_EQ(g, 0);
    int count = static_cast<int>(CallBuiltin("physics_particle_count", {}).Real());
    // The tests that follow the pool would mean little with a handful of particles.
    ASSERT_GT(count, 50);
    EXPECT_EQ(CallBuiltin("physics_particle_group_count", {Real(g)}).Real(), count);
    // Four seconds, for the pool to fall, slosh and come to rest.
    Frames(240);
    EXPECT_EQ(System()->GetParticleCount(), count);
    // Box2D's buffers hold metres and metres a second, so the values are multiplied by 10 for
    // comparison in pixels.
    const b2Vec2* p = System()->GetPositionBuffer();
    const b2Vec2* v = System()->GetVelocityBuffer();
    float speed = 0.0f, total = 0.0f;
    for (int i = 0; i < count; ++i) {
        total += v[i].Length();
        EXPECT_LT(p[i].y * 10.0f, 300.5f) << "no particle falls through the floor";
        EXPECT_GT(p[i].x * 10.0f, -0.5f);
        EXPECT_LT(p[i].x * 10.0f, 200.5f);
        speed = std::max(speed, v[i].Length());
    }
    // The mean shows that the pool as a whole is calm; the largest speed, checked next, catches a
    // single particle that was flung away.
    EXPECT_LT(total / count * 10.0f, 20.0f) << "only a ripple is left (mean pixels per second)";
    EXPECT_LT(speed * 10.0f, 150.0f) << "no particle still flies (pixels per second)";
    double centre = CallBuiltin("physics_particle_group_get_centre_y", {Real(g)}).Real();
    // The group started at 200, so its centre has moved down by at least 40 pixels.
    EXPECT_GT(centre, 240.0) << "it sank to the floor";
    Frames(30);
    EXPECT_NEAR(CallBuiltin("physics_particle_group_get_centre_y", {Real(g)}).Real(), centre, 2.0) << "and stays there";
}

// The particle radius and density take negative numbers as they take any other and read them back; only a
// zero, which a step would divide by, is not taken. A pool made meanwhile still moves by numbers.
TEST_F(PhysicsParticles, NegativeRadiusAndDensityAreTakenAndZeroIsNot)
{
    Tank();
    int g = Group(0, 0, 100.0f, 200.0f, 30.0f);
    ASSERT_EQ(g, 0);
    // The pool is already there when the radius and density change, so the steps below run with
    // settings it was not made with.
    CallBuiltin("physics_particle_set_radius", {Real(-4)});
    CallBuiltin("physics_particle_set_density", {Real(-2)});
    EXPECT_FLOAT_EQ(CallBuiltin("physics_particle_get_radius", {}).Real(), -4.0f);
    EXPECT_EQ(CallBuiltin("physics_particle_get_density", {}).Real(), -2.0);
    // The zeros are ignored, so the readings that follow must still give the negative values.
    CallBuiltin("physics_particle_set_radius", {Real(0)});
    CallBuiltin("physics_particle_set_density", {Real(0)});
    EXPECT_FLOAT_EQ(CallBuiltin("physics_particle_get_radius", {}).Real(), -4.0f);
    EXPECT_EQ(CallBuiltin("physics_particle_get_density", {}).Real(), -2.0);
    Frames(30);
    const b2Vec2* p = System()->GetPositionBuffer();
    for (int i = 0; i < System()->GetParticleCount(); ++i) EXPECT_TRUE(std::isfinite(p[i].x) && std::isfinite(p[i].y));
}

TEST_F(PhysicsParticles, ARigidGroupKeepsItsShapeWhileWaterSpreads)
{
    Tank();
    int water = Group(0, 0, 50.0f, 250.0f, 18.0f);
    int rigid = Group(0, PARTICLE_GROUP_RIGID, 150.0f, 250.0f, 18.0f);
    // A group's particles lie side by side in the buffer shared by the whole system, from its
    // buffer index on. The group and the buffer are looked up anew each time, so nothing is held
    // across the steps.
    auto width = [&](int g) {
        TParticleGroup* group = m_room.GetPhysicsWorld()->GetParticleGroup(g);
        const b2Vec2* p = System()->GetPositionBuffer();
        float lo = 1e9f, hi = -1e9f;
        for (int i = group->GetBufferIndex(); i < group->GetBufferIndex() + group->GetParticleCount(); ++i) {
            lo = std::min(lo, p[i].x);
            hi = std::max(hi, p[i].x);
        }
        return (hi - lo) * 10.0f;
    };
    float w0 = width(water), r0 = width(rigid);
    Frames(180);
    // Both groups fall in the same tank for the same time, so the difference in width comes from
    // the group flag alone.
    EXPECT_GT(width(water), w0 + 15.0f) << "water spreads over the floor";
    EXPECT_NEAR(width(rigid), r0, 1.5f) << "a rigid group keeps its width";
    EXPECT_EQ(CallBuiltin("physics_particle_get_group_flags", {Real(rigid)}).Real(), PARTICLE_GROUP_RIGID);
}

TEST_F(PhysicsParticles, DataBuffersRegionsAndGroupSlots)
{
    Tank();
    int i = static_cast<int>(
        CallBuiltin("physics_particle_create", {Real(0), Real(100), Real(200), Real(0), Real(0), Real(0xFF), Real(0.5), Real(5)})
            .Real());
    ASSERT_EQ(i, 0);
    int buffer = BufferPool_Create(64, 1, 1);
    IBuffer* b = BufferPool_Get(buffer);
    // The flags choose the fields, which are packed in this order with no gaps: 2 is the position
    // in 8 bytes, 8 the colour in 4 and 16 the category in 4. Hence the offsets 0, 8 and 12 below.
    EXPECT_EQ(CallBuiltin("physics_particle_get_data_particle", {Real(i), Real(buffer), Real(2 | 8 | 16)}).Real(), -1.0);
    EXPECT_EQ(b->GetPosition(), 0) << "the buffer's position is left where it was";
    float xy[2];
    uint32_t colour;
    int32_t category;
    std::memcpy(xy, b->GetData(), 8);
    std::memcpy(&colour, b->GetData() + 8, 4);
    std::memcpy(&category, b->GetData() + 12, 4);
    EXPECT_NEAR(xy[0], 100.0f, 1e-3);
    EXPECT_NEAR(xy[1], 200.0f, 1e-3);
    // The alpha of 0.5 x 255 = 127.5 is stored as 0x7F. The colour's low byte, given as 0xFF,
    // comes out in the third byte: the byte order is turned round.
    EXPECT_EQ(colour, 0x7FFF0000u);
    EXPECT_EQ(category, 5);

    // Group slots are reused and grow 1, 3, 6.
    int g0 = Group(0, 0, 100.0f, 100.0f, 6.0f);
    int g1 = Group(0, 0, 100.0f, 150.0f, 6.0f);
    EXPECT_EQ(g0, 0);
    EXPECT_EQ(g1, 1);
    // The first group needed one slot; the second made the table grow to three, one of which is
    // still free.
    EXPECT_EQ(m_room.GetPhysicsWorld()->GetParticleGroupSlotCount(), 3);
    CallBuiltin("physics_particle_group_delete", {Real(g0)});
    // The deleted group's slot is free at once, without a step in between.
    EXPECT_EQ(Group(0, 0, 100.0f, 200.0f, 6.0f), 0);
    // A circle region removes the single particle at the next step.
    int before = System()->GetParticleCount();
    CallBuiltin("physics_particle_delete_region_circle", {Real(100), Real(200), Real(1)});
    Frames(1);
    // The last group also lies around this point, so the region may take some of its particles
    // too; the count just has to go down.
    EXPECT_LT(System()->GetParticleCount(), before);
    EXPECT_NE(MessageOf([] { CallBuiltin("physics_particle_delete_region_poly", {Real(9999)}); })
                  .find("Data structure with index does not exist."),
              std::string::npos);

    // The alpha byte is worked out in single precision: 1.4 x 255 rounds to 357, whose low byte is 101.
    int j = static_cast<int>(
        CallBuiltin("physics_particle_create", {Real(0), Real(300), Real(200), Real(0), Real(0), Real(0xFF), Real(1.4), Real(5)})
            .Real());
    ASSERT_GE(j, 0);
    // With the colour alone asked for, it sits at offset 0.
    CallBuiltin("physics_particle_get_data_particle", {Real(j), Real(buffer), Real(8)});
    std::memcpy(&colour, b->GetData(), 4);
    EXPECT_EQ(colour >> 24, 101u);
    BufferPool_Delete(buffer);
}

TEST_F(PhysicsParticles, AGroupWithoutParticlesTakesItsSlotUntilTheNextStep)
{
    Tank();
    // Ends the group being described and gives its slot. It is called four times in this test
    // after a single begin, so the description outlives each end.
    auto end = [] { return static_cast<int>(CallBuiltin("physics_particle_group_end", {}).Real()); };
    auto count = [](int g) { return CallBuiltin("physics_particle_group_count", {Real(g)}).Real(); };
    CallBuiltin("physics_particle_group_begin", {Real(0), Real(0), Real(100), Real(50), Real(0), Real(0), Real(0),
                                                 Real(0), Real(0xFF), Real(1), Real(1), Real(0)});
    EXPECT_EQ(end(), 0) << "no shape yet";
    // Particles sit on a grid 4.5 pixels apart from the group's position; this triangle holds none of it.
    auto polygon = [](std::initializer_list<std::pair<int, int>> points) {
        CallBuiltin("physics_particle_group_polygon", {Real(0)});
        for (auto [x, y] : points) CallBuiltin("physics_particle_group_add_point", {Real(x), Real(y), Real(0)});
    };
    // The spacing of 4.5 pixels is three quarters of a particle's diameter of 6. Grid points fall
    // on 0, 4.5 and 9, and the triangle spans 1 to 2, so it misses them.
    polygon({{1, 1}, {2, 1}, {2, 2}});
    EXPECT_EQ(end(), 1) << "a shape too small for a particle";
    polygon({{0, 0}, {10, 0}, {20, 0}});
    EXPECT_EQ(end(), 2) << "points in one line";
    for (int g = 0; g < 3; ++g) EXPECT_EQ(count(g), 0.0) << g;
    // An empty group still knows the position it was begun with.
    EXPECT_NEAR(CallBuiltin("physics_particle_group_get_x", {Real(0)}).Real(), 100.0, 1e-3);
    EXPECT_EQ(System()->GetParticleCount(), 0);

    // An empty group joined with a full one takes its particles, none lost.
    int full = Group(0, 0, 100.0f, 200.0f, 12.0f);
    EXPECT_EQ(full, 3);
    double particles = CallBuiltin("physics_particle_count", {}).Real();
    ASSERT_GT(particles, 0.0);
    // The first group named takes the particles and the second is left empty.
    CallBuiltin("physics_particle_group_join", {Real(0), Real(full)});
    EXPECT_EQ(count(0), particles);
    // The emptied group still answers until the next step, just as the groups made empty do.
    EXPECT_EQ(count(full), 0.0);
    EXPECT_EQ(CallBuiltin("physics_particle_count", {}).Real(), particles);

    // The step deletes the groups still empty and frees their slots; slot 0 keeps its particles.
    Frames(1);
    EXPECT_EQ(count(0), particles);
    EXPECT_EQ(m_room.GetPhysicsWorld()->GetParticleGroup(1), nullptr);
    EXPECT_EQ(m_room.GetPhysicsWorld()->GetParticleGroup(2), nullptr);
    // Slot 0 is in use and 1 was freed by the step, so 1 is given out again.
    EXPECT_EQ(end(), 1) << "the first free slot";
}

TEST_F(PhysicsParticles, FarOutShapesAndParticlesNeitherOverflowTheGridNorHang)
{
    Tank();
    // A circle wider than the sampling grid allows, and a polygon so far out that the grid's step is lost
    // in the coordinates' rounding (the fill would never end).
    CallBuiltin("physics_particle_group_begin", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0),
                                                 Real(0xFF), Real(1), Real(1), Real(0)});
    CallBuiltin("physics_particle_group_circle", {Real(1e9), Real(0)});
    CallBuiltin("physics_particle_group_end", {});
    // At 1e9 pixels, or 1e8 metres, neighbouring floats are 8 metres apart, while the grid
    // advances by 0.45 metres. Adding the step would leave the coordinate unchanged.
    CallBuiltin("physics_particle_group_polygon", {Real(0)});
    for (auto [x, y] : {std::pair{1e9, 1e9}, {1e9 + 100, 1e9}, {1e9 + 100, 1e9 + 100}})
        CallBuiltin("physics_particle_group_add_point", {Real(x), Real(y), Real(0)});
    CallBuiltin("physics_particle_group_end", {});
    // Neither shape yields particles, and reaching this line shows that both calls came back.
    EXPECT_EQ(System()->GetParticleCount(), 0);
    EXPECT_GE(Group(0, 0, 100.0f, 200.0f, 30.0f), 0) << "an ordinary group is made after them";
    int count = System()->GetParticleCount();
    EXPECT_GT(count, 50);
    // A particle whose cell lies past the int range, and a wall a billion metres tall beside the pool.
    CallBuiltin("physics_particle_create", {Real(0), Real(1e30), Real(-1e30), Real(0), Real(0), Real(0), Real(1), Real(0)});
    BindShape(Place(AddObject(), 1000.0f, 0.0f), 10.0f, 1e10f, 0.0f);
    Frames(3);
    // The far particle is kept like any other, neither dropped nor the cause of another's loss.
    EXPECT_EQ(System()->GetParticleCount(), count + 1);
    // The buffer is in metres: 40 stands for 400 pixels, past the floor at 300, so this fails for
    // a pool that was thrown far downwards.
    EXPECT_LT(System()->GetPositionBuffer()[0].y, 40.0f) << "the pool still falls into the tank";
}

// No world is made here. The names in the messages are the builtins' own wording and differ from
// the names scripts use: physics_particle_get_radius reports itself as physics_particle_radius().
TEST_F(PhysicsParticles, WithoutAWorldEachBuiltinNamesItself)
{
    EXPECT_NE(MessageOf([] { CallBuiltin("physics_particle_get_radius", {}); })
                  .find("physics_particle_radius() The current room does not have a physics world representation"),
              std::string::npos);
    EXPECT_NE(MessageOf([] { CallBuiltin("physics_particle_draw", {Real(0), Real(0), Real(0), Real(0)}); })
                  .find("physics_particles_draw() The current room"),
              std::string::npos);
}

class PhysicsParticleDraw : public DrawCapture::Fixture {
protected:
    // Sprites go before the textures they are drawn from, and both before the capture fixture
    // comes down.
    void TearDown() override
    {
        Sprite_FreeAll();
        GR_Texture_FreeAll();
        DrawCapture::Fixture::TearDown();
    }
};

// A sprite origin at the end of the int range (from the data file, or sprite_set_offset) puts a particle's
// quad 2^31 pixels from the particle, in both draws, without overflowing the offset.
TEST_F(PhysicsParticleDraw, AnOriginAtTheEndOfTheIntRangeDrawsFarAway)
{
    std::vector<uint32_t> pixels(4, 0xFF00FF00u);
    // Both origins are the smallest int, whose negation does not fit in an int.
    int sprite = Sprite_CreateFromPixels(pixels.data(), 2, 2, 1, false, false, INT32_MIN, INT32_MIN);
    ASSERT_GE(sprite, 0);
    ASSERT_NE(Sprite_Get(sprite)->GetFrameEntry(0), nullptr);
    // A world of its own, not the room's: drawing particles needs no room.
    CPhysicsWorld world(0.1f, 60);
    world.CreateParticle(0, 10.0f, 20.0f, 0.0f, 0.0f, 0xFFFFFF, 1.0f, 0);
    world.DrawParticles(0, 0, Sprite_Get(sprite), 0);
    world.DrawParticlesExt(0, 0, Sprite_Get(sprite), 0, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    std::vector<SVertex> vertices;
    // Both draws are collected from the captured output in the order they were made, whether or
    // not they were batched into one.
    for (const DrawCapture::Draw& d : Flushed()) {
        for (int i = 0; i < d.count; i++) vertices.push_back(reinterpret_cast<const SVertex*>(d.bytes.data())[i]);
    }
    // Two quads of two triangles, six vertices each: the plain draw comes first and the extended
    // one after it.
    ASSERT_EQ(vertices.size(), 12u);
    for (size_t quad : {size_t(0), size_t(6)}) {
        // The corner lies at the particle's position minus the origin: 10 + 2^31. Floats of that
        // size are 256 apart, so the 10 vanishes and 2^31 remains.
        EXPECT_FLOAT_EQ(vertices[quad].x, 2147483648.0f);
        EXPECT_FLOAT_EQ(vertices[quad].y, 2147483648.0f);
    }
}

}  // namespace

TEST_F(Physics, EveryPhyVariableReadsAndTheSettableOnesWriteBack)
{
    int object = AddObject();
    Object_BuildEventLists();
    MakeWorld(0.1);
    // A 20 x 20 pixel box of density 1: 2 x 2 metres, mass 4.
    CInstance* inst = Place(object, 100.0f, 100.0f);
    BindShape(inst, 10.0f, 10.0f, 1.0f);
    // A value to write and what must be read back. The two differ for switches, which read 1 when
    // given 0.6 or 0.7.
    struct SWrite {
        const char* name;
        double value, readBack;
    };
    // In order, each read back at once (later rows change what earlier ones set).
    for (const SWrite& w : {SWrite{"phy_position_x", 150, 150}, SWrite{"phy_position_y", 120, 120},
                            SWrite{"phy_rotation", 30, 30}, SWrite{"phy_angular_velocity", 45, 45},
                            SWrite{"phy_linear_velocity_x", 60, 60}, SWrite{"phy_linear_velocity_y", -30, -30},
                            SWrite{"phy_speed_x", 2, 2}, SWrite{"phy_speed_y", -1, -1},
                            SWrite{"phy_angular_damping", 0.25, 0.25}, SWrite{"phy_linear_damping", 0.5, 0.5},
                            SWrite{"phy_bullet", 1, 1}, SWrite{"phy_fixed_rotation", 0.6, 1},
                            SWrite{"phy_active", 0.7, 1}}) {
        Value v = Value_MakeReal(w.value);
        EXPECT_TRUE(SetVar(inst, w.name, &v)) << w.name;
        // Read before the next row is written, because phy_speed_x replaces the velocity that
        // phy_linear_velocity_x set.
        EXPECT_NEAR(Var(inst, w.name), w.readBack, 1e-3) << w.name;
    }
    // The speed per step follows from the velocity set last: (2, -1) pixels a step.
    EXPECT_NEAR(Var(inst, "phy_linear_velocity_x"), 120.0, 1e-3);
    // The length of (2, -1), which is the root of 5.
    EXPECT_NEAR(Var(inst, "phy_speed"), std::sqrt(5.0), 1e-3);
    // To the last bit, phy_speed is the length of the two speeds as their own getters give them.
    for (int k = 1; k <= 24; ++k) {
        // The two parts grow at different rates, one with k and one with its square, so each round
        // has another direction and another rounding.
        Value vx = Value_MakeReal(13.7 * k), vy = Value_MakeReal(-7.3 * k * k);
        ASSERT_TRUE(SetVar(inst, "phy_linear_velocity_x", &vx));
        ASSERT_TRUE(SetVar(inst, "phy_linear_velocity_y", &vy));
        // Narrowed to float before the sum, since phy_speed must match a calculation done in
        // single precision to the last bit.
        float x = float(Var(inst, "phy_speed_x")), y = float(Var(inst, "phy_speed_y"));
        EXPECT_EQ(Var(inst, "phy_speed"), double(std::sqrt(x * x + y * y))) << k;
    }
    struct SRead {
        const char* name;
        double expected;  // NAN: only that it reads
    };
    // No frame has run since the writes, so the centre of mass is still at the position that was
    // set, (150, 120), and the mass is still 2 x 2 x 1 = 4.
    for (const SRead& r : {SRead{"phy_mass", 4.0}, SRead{"phy_inertia", NAN}, SRead{"phy_com_x", 150.0},
                           SRead{"phy_com_y", 120.0}, SRead{"phy_dynamic", 1.0}, SRead{"phy_kinematic", 0.0},
                           SRead{"phy_sleeping", 0.0}, SRead{"phy_position_xprevious", NAN},
                           SRead{"phy_position_yprevious", NAN}, SRead{"phy_collision_points", 0.0},
                           SRead{"phy_speed", NAN}}) {
        double got = Var(inst, r.name);
        if (!std::isnan(r.expected)) {
            EXPECT_NEAR(got, r.expected, 1e-3) << r.name;
        }
        Value v = Value_MakeReal(1.0);
        // Both results count: the variable reads, and writing it is refused.
        EXPECT_FALSE(SetVar(inst, r.name, &v)) << r.name << " has no setter";
    }
    // Outside a collision event there is no contact point to read.
    for (const char* name : {"phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y"}) {
        Value v = Value_MakeReal(0.0);
        // These fail instead of giving 0, unlike phy_collision_points, which does read outside an
        // event and gives 0.
        EXPECT_FALSE(GetVar(inst, name, 0, &v)) << name;
        EXPECT_FALSE(SetVar(inst, name, &v)) << name << " has no setter";
    }
}
