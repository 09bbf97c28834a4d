// Tests of the game group run in-process: instances created inside an event run their Create event at
// once, destroyed instances leave the lists safely while a stage walks them, the room requests,
// deactivation and activation, and the geometry tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Function/Function_Game.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Events.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "ObjectWorld.h"

namespace {

std::vector<std::string> s_Log;
int s_Child = -1;
int s_Victim = -1;

std::string Tag(const char* what, const CInstance* inst)
{
    return std::string(what) + " " + std::to_string(inst->i_id);
}

void ParentStep(CInstance* self, CInstance*)
{
    s_Log.push_back(Tag("step", self));
    int id = Instance_Create(self->i_x + 1.0f, self->i_y, s_Child);
    s_Log.push_back("made " + std::to_string(id));
}

void ChildCreate(CInstance* self, CInstance*)
{
    s_Log.push_back(Tag("create", self));
}

void ChildStep(CInstance* self, CInstance*)
{
    s_Log.push_back(Tag("child step", self));
}

// Destroys the instance after itself in the room and then itself.
void DestroyingStep(CInstance* self, CInstance*)
{
    s_Log.push_back(Tag("step", self));
    if (CInstance* next = self->GetListNext()) Instance_Destroy(next);
    Instance_Destroy(self);
    Instance_Destroy(self);  // a second call does nothing
}

void DestroyEvent(CInstance* self, CInstance*)
{
    s_Log.push_back(Tag("destroy", self));
}

void PathEndEvent(CInstance* self, CInstance*)
{
    s_Log.push_back(Tag("path end", self));
}

void CreateEvent(CInstance* self, CInstance*)
{
    s_Log.push_back(Tag("create", self));
}

}  // namespace

class GameWorld : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        Builtin_FreeAll();
        InitGameFunctions();
        Room_SetLastInstanceID(200000);
        s_Log.clear();
    }
    void TearDown() override
    {
        // Instances the room made belong to the room.
        for (InstanceList* list : {m_room.GetActiveList(), m_room.GetDeactivatedList()}) {
            for (CInstance* inst = list->GetHead(); inst != nullptr;) {
                CInstance* next = inst->GetListNext();
                if (inst->i_id > 200000) m_room.DeleteInstance(inst);
                inst = next;
            }
        }
        ObjectWorld::TearDown();
        Builtin_FreeAll();
        Sprite_FreeAll();
        Path_FreeAll();
    }
    static double CallAs(const char* name, CInstance* self, std::vector<double> args)
    {
        return CallBuiltinAs(name, self, nullptr, std::move(args));
    }
};

TEST_F(GameWorld, CreatedInstancesRunTheirCreateEventAtOnceAndWaitForTheNextPass)
{
    int parent = AddObject();
    s_Child = AddObject();
    Define(parent, EVENT_STEP, EVENT_STEP_NORMAL, ParentStep);
    Define(s_Child, EVENT_CREATE, 0, ChildCreate);
    Define(s_Child, EVENT_STEP, EVENT_STEP_NORMAL, ChildStep);
    CInstance* p = AddInstance(parent, 10.0f);  // the child lands before it (depth 0 < 10)
    Object_BuildEventLists();
    HandleStep(EVENT_STEP_NORMAL);
    ASSERT_EQ(s_Log.size(), 3u);
    EXPECT_EQ(s_Log[0], Tag("step", p));
    EXPECT_EQ(s_Log[1], "create 200001");
    EXPECT_EQ(s_Log[2], "made 200001");
    CInstance* child = CInstance::FindByID(200001);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->i_created);
    EXPECT_FLOAT_EQ(child->i_x, 1.0f);
    EXPECT_TRUE(Instance_Exists(nullptr, nullptr, s_Child));
    EXPECT_EQ(CallBuiltin("instance_exists", {Real(200001)}).Real(), 1.0);

    // A missing object: a message and no instance.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Instance_Create(0.0f, 0.0f, 999), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Creating instance for non-existing object: 999"),
              std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("instance_create", {Real(0), Text("1"), Real(s_Child)}).Real(), -1.0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("instance_create( ) error: Illegal type"), std::string::npos);
}

TEST_F(GameWorld, DestroyedInstancesLeaveTheListsSafely)
{
    int object = AddObject();
    Define(object, EVENT_STEP, EVENT_STEP_NORMAL, DestroyingStep);
    Define(object, EVENT_DESTROY, 0, DestroyEvent);
    std::vector<int> ids;
    Object_BuildEventLists();
    for (int i = 0; i < 4; ++i) ids.push_back(Instance_Create(static_cast<float>(i), 0.0f, object));
    HandleStep(EVENT_STEP_NORMAL);
    // The first destroys the second; the third (still live) destroys the fourth. Each destroy event once.
    std::vector<std::string> expected = {
        "step " + std::to_string(ids[0]),    "destroy " + std::to_string(ids[1]), "destroy " + std::to_string(ids[0]),
        "step " + std::to_string(ids[2]),    "destroy " + std::to_string(ids[3]), "destroy " + std::to_string(ids[2]),
    };
    EXPECT_EQ(s_Log, expected);
    EXPECT_EQ(Command_InstanceNumber(object), 0);
    EXPECT_FALSE(Instance_Exists(nullptr, nullptr, object));
    EXPECT_EQ(m_room.GetActiveList()->GetCount(), 4);  // marked, until the room removes them
    m_room.RemoveMarked();
    EXPECT_EQ(m_room.GetActiveList()->GetCount(), 0);
    EXPECT_EQ(CInstance::FindByID(ids[0]), nullptr);
}

TEST_F(GameWorld, RoomRequests)
{
    // Two rooms in the order (0, 1).
    Room_FreeAll();
    Room_Add();
    Room_Add();
    std::vector<uint8_t> header(Room_OrderOffset(14) + 12, 0);
    header[1] = 14;
    const uint32_t words[] = {2, 0, 1};
    std::memcpy(&header[Room_OrderOffset(14)], words, sizeof words);
    Room_ReadOrder(header.data(), 0);
    Run_RoomIndex = Room_First();
    CallBuiltin("room_goto_next", {});
    EXPECT_EQ(New_Room, Room_Next(Room_First()));
    Run_RoomIndex = Room_Last();
    CallBuiltin("room_restart", {});
    EXPECT_EQ(New_Room, Run_RoomIndex);
    EXPECT_EQ(CallBuiltin("room_next", {Real(Room_Last())}).Real(), -1.0);
    EXPECT_EQ(CallBuiltin("room_previous", {Real(Room_First())}).Real(), -1.0);
    EXPECT_EQ(CallBuiltin("room_previous", {Real(77)}).Real(), -1.0);
    EXPECT_EQ(CallBuiltin("room_previous", {Real(Room_Last())}).Real(), Room_First());
    testing::internal::CaptureStdout();
    Room_GotoNext();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Moving to next room after the last room."), std::string::npos);
    EXPECT_EQ(New_Room, -400);
    New_Room = -1;
    CallBuiltin("game_end", {});
    EXPECT_EQ(New_Room, -100);
    EXPECT_EQ(CallBuiltin("transition_exists", {Real(1)}).Real(), -1.0);
    EXPECT_EQ(CallBuiltin("game_save", {Text("x")}).Real(), -1.0);
    Room_FreeAll();
    Run_RoomIndex = 0;
}

TEST_F(GameWorld, DeactivationAndActivation)
{
    int parent = AddObject();
    int child = AddObject(parent);
    int sprite = Sprite_CreateNew();
    Sprite_Get(sprite)->SetFrames(10, 10, 0, 0, 1);
    Sprite_Get(sprite)->SetBBoxMode(2);
    const int32_t box[4] = {0, 0, 9, 9};
    Sprite_Get(sprite)->SetBBox(box);
    CInstance* self = AddInstance(parent);
    CInstance* kid = AddInstance(child);
    CInstance* boxed = AddInstance(parent);
    boxed->SetSpriteIndex(sprite);
    boxed->SetPosition(40.0f, 30.0f);  // box 40..49 by 30..39
    self->SetPosition(20.0f, 20.0f);  // no sprite: a point on the region's border counts as inside
    kid->SetPosition(100.0f, 100.0f);

    auto callAs = [&](const char* name, std::vector<double> args) { CallAs(name, self, std::move(args)); };
    callAs("instance_deactivate_region", {20, 20, 20, 20, 1, 1});  // region 20..40: self (kept) and boxed
    EXPECT_FALSE(self->i_deactivated);
    EXPECT_TRUE(boxed->i_deactivated);  // its box only touches the region's edge
    EXPECT_FALSE(kid->i_deactivated);
    EXPECT_FALSE(Instance_Exists(nullptr, nullptr, boxed->i_id));
    callAs("instance_deactivate_object", {double(parent)});  // with the child's instances
    EXPECT_TRUE(self->i_deactivated);
    EXPECT_TRUE(kid->i_deactivated);
    EXPECT_EQ(Command_InstanceNumber(-3), 0);
    callAs("instance_activate_object", {double(child)});
    EXPECT_TRUE(kid->IsLive());
    EXPECT_TRUE(self->i_deactivated);
    callAs("instance_activate_region", {0, 0, 10, 10, 0});  // everything outside 0..10
    EXPECT_TRUE(self->IsLive());
    EXPECT_TRUE(boxed->IsLive());
    // Deactivated and activated in one stage: held once, and live.
    EXPECT_EQ(Run_ActivationList.GetCount(), 3);
    callAs("instance_deactivate_all", {1});
    EXPECT_TRUE(self->IsLive());
    EXPECT_TRUE(kid->i_deactivated);
    callAs("instance_deactivate_object", {999});  // no such object: nothing
    callAs("instance_activate_all", {});
    EXPECT_TRUE(kid->IsLive());
    EXPECT_TRUE(boxed->IsLive());
    // The room moves them between its lists after the stage; the flags stay.
    m_room.UpdateActivation();
    EXPECT_EQ(m_room.GetActiveList()->GetCount(), 3);
}

TEST(GeometryBuiltins, PointsAndRectangles)
{
    Builtin_FreeAll();
    InitGameFunctions();
    struct Case {
        const char* name;
        std::vector<double> args;
        double result;
    } cases[] = {
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},  // corners are not reordered
        {"point_in_rectangle", {10, 5, 0, 0, 10, 10}, 1},
        {"point_in_triangle", {0, 5, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},  // u + w = 1
        {"point_in_triangle", {1, 1, 0, 0, 5, 5, 10, 10}, 0},  // no area
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"rectangle_in_rectangle", {1, 1, 2, 2, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {2, 2, 1, 1, 10, 10, 0, 0}, 1},  // swapped corners
        {"rectangle_in_rectangle", {10, 0, 20, 10, 0, 0, 10, 10}, 2},  // a shared edge
        {"rectangle_in_rectangle", {0, 0, 10, 10, 2, 2, 3, 3}, 2},     // destination inside the source
        {"rectangle_in_rectangle", {-5, 4, 15, 6, 4, -5, 6, 15}, 2},   // a plus sign
        {"rectangle_in_rectangle", {0, 0, 1, 1, 5, 5, 6, 6}, 0},
        {"rectangle_in_triangle", {-10, -10, 20, 20, 0, 0, 10, 0, 0, 10}, 0},
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {1, 1, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_circle", {-3, -4, 3, 4, 0, 0, 5}, 1},
        {"rectangle_in_circle", {5, -1, 7, 1, 0, 0, 5}, 2},
        {"rectangle_in_circle", {6, -1, 7, 1, 0, 0, 5}, 0},
        {"rectangle_in_circle", {0, 0, 10, 10, 5, 5, NAN}, 2},  // apart only when strictly outside
    };
    for (const Case& c : cases) {
        int id = -1;
        ASSERT_TRUE(Function_FindId(c.name, &id)) << c.name;
        std::vector<Value> values;
        for (double d : c.args) values.push_back(Value_MakeReal(d));
        Value result = Value_MakeReal(-99.0);
        SBuiltinFunction* entry = Builtin_GetFunction(id);
        EXPECT_EQ(entry->argCount, static_cast<int>(values.size())) << c.name;
        entry->routine(&result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        EXPECT_EQ(result.real, c.result) << c.name;
    }
    Builtin_FreeAll();
}

TEST(GameGroup, RegistersItsBuiltinsInOrder)
{
    Builtin_FreeAll();
    InitGameFunctions();
    EXPECT_EQ(Builtin_Count(), 91);
    const char* name = nullptr;
    TRoutine routine = nullptr;
    int argCount = -2;
    Builtin_GetEntry(0, &name, &routine, &argCount);
    EXPECT_STREQ(name, "move_random");
    Builtin_GetEntry(90, &name, &routine, &argCount);
    EXPECT_STREQ(name, "rectangle_in_circle");
    EXPECT_EQ(argCount, 7);
    Builtin_FreeAll();
}

TEST_F(GameWorld, ChangeCopyAndPositionCommands)
{
    int a = AddObject();
    int b = AddObject();
    Define(a, EVENT_DESTROY, 0, DestroyEvent);
    Define(b, EVENT_CREATE, 0, CreateEvent);
    Define(a, EVENT_CREATE, 0, CreateEvent);
    Object_BuildEventLists();
    CInstance* self = AddInstance(a);
    CallAs("instance_change", self, {double(a), 1});  // its own object: no events
    EXPECT_TRUE(s_Log.empty());
    CallAs("instance_change", self, {double(b), 1});
    EXPECT_EQ(s_Log, (std::vector<std::string>{Tag("destroy", self), Tag("create", self)}));
    EXPECT_EQ(self->i_objindex, b);
    EXPECT_EQ(Command_InstanceNumber(b), 1);  // counted before the frame moves it to b's lists
    testing::internal::CaptureStdout();
    CallAs("instance_change", self, {77, 1});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Asking to change into non-existing object: 77"),
              std::string::npos);

    s_Log.clear();
    self->i_x = 12.0f;
    double copy = CallAs("instance_copy", self, {1});
    CInstance* twin = CInstance::FindByID(static_cast<int>(copy));
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin, self);
    EXPECT_EQ(twin->i_id, static_cast<int>(copy));
    EXPECT_FLOAT_EQ(twin->i_x, 12.0f);
    EXPECT_EQ(s_Log, (std::vector<std::string>{Tag("create", twin)}));
    EXPECT_TRUE(twin->i_created);

    // A copy made while its source is being destroyed is a life of its own: it takes neither the
    // source's destroy and create flags nor its mouse state or carried-over mark, and it can be destroyed.
    self->i_destroyed = true;
    self->i_carriedover = true;
    self->i_mousestate = 1;
    CInstance* late = CInstance::FindByID(static_cast<int>(CallAs("instance_copy", self, {0})));
    ASSERT_NE(late, nullptr);
    EXPECT_FALSE(late->i_destroyed);
    EXPECT_FALSE(late->i_created);
    EXPECT_FALSE(late->i_carriedover);
    EXPECT_EQ(late->i_mousestate, 2);
    CallAs("instance_destroy", late, {});
    EXPECT_EQ(CallAs("instance_exists", self, {double(late->i_id)}), 0.0);
}

TEST_F(GameWorld, MotionBuiltins)
{
    int object = AddObject();
    CInstance* self = AddInstance(object);
    m_room.width = 640;
    m_room.height = 480;
    self->SetPosition(-1.0f, 10.0f);
    CallAs("move_wrap", self, {1, 1, 0});
    EXPECT_FLOAT_EQ(self->i_x, 639.0f);
    struct Case {
        float x;
        double snapped;
    } snaps[] = {{32.0005f, 1}, {32.002f, 0}, {-16.0f, 1}};
    for (const Case& c : snaps) {
        self->SetPosition(c.x, 0.0f);
        EXPECT_EQ(CallAs("place_snapped", self, {16, 0}), c.snapped) << c.x;
    }
    CallAs("motion_set", self, {90, 3});
    EXPECT_FLOAT_EQ(self->i_vspeed, -3.0f);
    CallAs("motion_add", self, {0, 4});
    EXPECT_FLOAT_EQ(self->i_speed, 5.0f);
    self->SetPosition(0.0f, 0.0f);
    CallAs("move_towards_point", self, {0, 10, 2});
    EXPECT_FLOAT_EQ(self->i_direction, 270.0f);
    EXPECT_FLOAT_EQ(self->i_vspeed, 2.0f);

    // The path builders refuse a missing path; an existing one follows with path_start.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallAs("mp_linear_path", self, {5, 10, 10, 2, 0}), 0.0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Trying to assign to a non-existing path."), std::string::npos);
    int path = Path_Add();
    EXPECT_EQ(CallAs("mp_linear_path", self, {double(path), 10, 0, 2, 0}), 1.0);
    EXPECT_EQ(Path_Get(path)->GetCount(), 6);
    CallAs("path_start", self, {double(path), 5, 0, 0});
    EXPECT_EQ(self->i_pathindex, path);
    CallAs("path_end", self, {});
    EXPECT_EQ(self->i_pathindex, -1);
}

// move_random from a position past the int range (or not a number) still draws its places, with snaps up to
// the top of the int range. From an infinite position (or not a number) each bound is at the int range's end
// (0 for not a number), so the range is that one point and, nothing standing there, self moves to it.
TEST_F(GameWorld, MoveRandomFromAPositionPastTheIntRange)
{
    int object = AddObject();
    CInstance* self = AddInstance(object);
    m_room.width = 100;
    m_room.height = 100;
    int sprite = Sprite_CreateNew();
    Sprite_Get(sprite)->SetFrames(10, 10, 0, 0, 1);
    self->SetSpriteIndex(sprite);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float at : {inf, -inf, nan, 3e9f, -3e9f}) {
        const float bound = std::isnan(at) ? 0.0f : at > 0 ? 2147483648.0f : -2147483648.0f;
        for (double snap : {0.0, 2147483647.0}) {
            SCOPED_TRACE("from " + std::to_string(at) + ", snap " + std::to_string(snap));
            self->SetPosition(at, at);
            CallAs("move_random", self, {snap, snap});
            if (snap == 0 && !std::isfinite(at)) {
                EXPECT_EQ(self->i_x, bound);
                EXPECT_EQ(self->i_y, bound);
            }
        }
    }
}

TEST_F(GameWorld, TheMotionStageRunsEndOfPath)
{
    int object = AddObject();
    Define(object, EVENT_OTHER, 8, PathEndEvent);
    Object_BuildEventLists();
    int path = Path_Add();
    Path_Get(path)->SetClosed(false);
    Path_Get(path)->AddPoint(0.0f, 0.0f, 100.0f);
    Path_Get(path)->AddPoint(10.0f, 0.0f, 100.0f);
    CInstance* walker = AddInstance(object);
    walker->StartPath(path, 4.0f, 1.0f, 0.0f, false, 0);
    for (int step = 0; step < 3; ++step) HandleInstanceMovement(false);
    EXPECT_EQ(s_Log, (std::vector<std::string>{Tag("path end", walker)}));
    EXPECT_EQ(walker->i_pathindex, -1);
    EXPECT_FLOAT_EQ(walker->i_x, 10.0f);  // stopped on the last point
}
