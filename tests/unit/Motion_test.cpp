// Tests of instance motion: the two coupled forms of motion, friction and gravity, the motion stage of
// the step (with wrapping and bouncing), and following a path with each end action.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "RunnerWorld.h"

namespace {

// A free-standing instance of no object at (x, y).
struct LoneInstance {
    CInstance inst;
    explicit LoneInstance(float x = 0.0f, float y = 0.0f) : inst(x, y, 100001, -1, false) {}
};

}  // namespace

TEST(Motion, VectorGivesDirectionAndSpeed)
{
    struct Case {
        float h, v, direction, speed;
    } cases[] = {
        {3.0f, -4.0f, 53.130102f, 5.0f},
        {0.0f, 2.0f, 270.0f, 2.0f},
        {0.0f, -2.0f, 90.0f, 2.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
        {-1.0f, 0.0f, 180.0f, 1.0f},
        {1.0f, 1.0f, 315.0f, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        LoneInstance l;
        l.inst.i_hspeed = c.h;
        l.inst.i_vspeed = c.v;
        l.inst.UpdateDirectionSpeed();
        EXPECT_NEAR(l.inst.i_direction, c.direction, 1e-4) << c.h << "," << c.v;
        EXPECT_FLOAT_EQ(l.inst.i_speed, c.speed);
        // The vector keeps its exact values.
        EXPECT_EQ(l.inst.i_hspeed, c.h);
        EXPECT_EQ(l.inst.i_vspeed, c.v);
    }
}

TEST(Motion, PolarFormGivesASnappedVector)
{
    struct Case {
        float direction, speed, h, v;
    } cases[] = {
        {90.0f, 1.0f, 0.0f, -1.0f},
        {270.0f, 2.0f, 0.0f, 2.0f},
        {180.0f, 3.0f, -3.0f, 0.0f},
        {0.0f, 4.0f, 4.0f, 0.0f},
    };
    for (const Case& c : cases) {
        LoneInstance l;
        l.inst.SetDirection(c.direction);
        l.inst.SetSpeed(c.speed);
        EXPECT_EQ(l.inst.i_hspeed, c.h) << c.direction;  // exact: snapped
        EXPECT_EQ(l.inst.i_vspeed, c.v) << c.direction;
    }
}

TEST(Motion, DirectionWrapsIntoTheCircle)
{
    struct Case {
        float in, out;
    } cases[] = {{-90.0f, 270.0f}, {720.0f, 0.0f}, {360.0f, 0.0f}, {405.0f, 45.0f}, {-1e30f, 0.0f}, {1e30f, 0.0f}};
    for (const Case& c : cases) {
        LoneInstance l;
        l.inst.SetDirection(c.in);
        EXPECT_GE(l.inst.i_direction, 0.0f) << c.in;
        EXPECT_LT(l.inst.i_direction, 360.0f) << c.in;
        if (std::fabs(c.in) < 1e6f) EXPECT_FLOAT_EQ(l.inst.i_direction, c.out) << c.in;
    }
}

TEST(Motion, FrictionAndGravity)
{
    struct Case {
        float speed, friction, after;
    } cases[] = {{0.3f, 0.5f, 0.0f}, {-0.3f, 0.5f, 0.0f}, {2.0f, 0.5f, 1.5f}, {-2.0f, 0.5f, -1.5f}, {0.0f, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        LoneInstance l;
        l.inst.SetSpeed(c.speed);
        l.inst.i_friction = c.friction;
        l.inst.ApplyFrictionGravity();
        EXPECT_FLOAT_EQ(l.inst.i_speed, c.after) << c.speed;
    }

    LoneInstance l;
    l.inst.i_gravity = 0.5f;
    l.inst.i_gravitydir = 270.0f;
    l.inst.ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(l.inst.i_vspeed, 0.5f);
    EXPECT_FLOAT_EQ(l.inst.i_direction, 270.0f);
    EXPECT_FLOAT_EQ(l.inst.i_speed, 0.5f);
    l.inst.ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(l.inst.i_vspeed, 1.0f);
}

TEST(Motion, SettersChangeNothingForTheSameValue)
{
    LoneInstance l;
    l.inst.i_hspeed = 3.0f;  // the polar form is stale on purpose
    l.inst.SetSpeed(0.0f);   // unchanged speed: the vector is not recomputed
    EXPECT_EQ(l.inst.i_hspeed, 3.0f);
    l.inst.SetHSpeed(3.0f);
    EXPECT_EQ(l.inst.i_speed, 0.0f);
}

// ---------------------------------------------------------------------------------------------------
// The motion stage in a room, with wrapping and bouncing against a solid wall
// ---------------------------------------------------------------------------------------------------

class MotionRoom : public RunnerWorld {
protected:
    void SetUp() override
    {
        RunnerWorld::SetUp();
        m_sprite = Sprite_CreateNew();
        CSprite* s = Sprite_Get(m_sprite);
        s->SetFrames(10, 10, 0, 0, 1);
        s->SetBBoxMode(2);
        const int32_t box[4] = {0, 0, 9, 9};
        s->SetBBox(box);
        s->SetPrecise(false);
        m_object = AddObject();
        Object_FindByIndex(m_object)->SetSpriteIndex(m_sprite);
    }
    void TearDown() override
    {
        RunnerWorld::TearDown();
        Sprite_FreeAll();
    }
    CInstance* Place(float x, float y, bool solid = false)
    {
        CInstance* inst = AddInstance(m_object);
        inst->SetPosition(x, y);
        inst->i_xprevious = x;
        inst->i_yprevious = y;
        inst->i_solid = solid;
        return inst;
    }
    int m_sprite = -1;
    int m_object = -1;
};

TEST_F(MotionRoom, TheStageMovesByTheVectorAfterFrictionAndGravity)
{
    CInstance* inst = Place(100.0f, 100.0f);
    inst->SetHSpeed(2.0f);
    inst->i_gravity = 1.0f;
    HandleInstanceMovement(false);
    EXPECT_FLOAT_EQ(inst->i_x, 102.0f);
    EXPECT_FLOAT_EQ(inst->i_y, 101.0f);
    HandleInstanceMovement(false);
    EXPECT_FLOAT_EQ(inst->i_y, 103.0f);
}

TEST_F(MotionRoom, WrapMovesOnlyWithTheMotion)
{
    m_room.width = 640;
    m_room.height = 480;
    struct Case {
        float x, y, h, v, xAfter, yAfter;
    } cases[] = {
        {-1.0f, 50.0f, -2.0f, 0.0f, 649.0f, 50.0f},    // room width + sprite width
        {640.0f, 50.0f, 2.0f, 0.0f, -10.0f, 50.0f},
        {-20.0f, 50.0f, 0.0f, 0.0f, -20.0f, 50.0f},    // no hspeed: stays outside
        {50.0f, 480.0f, 0.0f, 3.0f, 50.0f, -10.0f},
        {50.0f, 480.0f, 0.0f, -3.0f, 50.0f, 480.0f},   // moving back in
    };
    for (const Case& c : cases) {
        CInstance* inst = Place(c.x, c.y);
        inst->SetHSpeed(c.h);
        inst->SetVSpeed(c.v);
        Command_MoveWrap(inst, true, true);
        EXPECT_FLOAT_EQ(inst->i_x, c.xAfter) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(inst->i_y, c.yAfter) << c.x << "," << c.y;
        inst->i_marked = true;  // out of the way of the next case
    }
}

TEST_F(MotionRoom, BounceAgainstWalls)
{
    // A wall to the right: only hspeed turns.
    Place(120.0f, 100.0f, true);
    CInstance* mover = Place(108.0f, 100.0f);
    mover->SetHSpeed(4.0f);
    mover->SetVSpeed(1.0f);
    Command_MoveBounce(mover, false, false);
    EXPECT_FLOAT_EQ(mover->i_hspeed, -4.0f);
    EXPECT_FLOAT_EQ(mover->i_vspeed, 1.0f);
    mover->i_marked = true;

    // Only the diagonal is blocked: both turn.
    CInstance* corner = Place(200.0f, 200.0f, true);
    CInstance* diagonal = Place(185.0f, 185.0f);
    diagonal->SetHSpeed(8.0f);
    diagonal->SetVSpeed(8.0f);
    Command_MoveBounce(diagonal, false, false);
    EXPECT_FLOAT_EQ(diagonal->i_hspeed, -8.0f);
    EXPECT_FLOAT_EQ(diagonal->i_vspeed, -8.0f);
    (void)corner;
}

TEST_F(MotionRoom, ContactAndOutsideMoves)
{
    Place(130.0f, 100.0f, true);
    CInstance* mover = Place(100.0f, 100.0f);
    Command_MoveContact(mover, 0.0f, 0.0f, false);  // up to 1000 steps: stops touching the wall
    EXPECT_FLOAT_EQ(mover->i_x, 120.0f);
    mover->SetPosition(100.0f, 100.0f);
    Command_MoveContact(mover, 0.0f, 3.4f, false);  // 3 steps
    EXPECT_FLOAT_EQ(mover->i_x, 103.0f);
    mover->SetPosition(125.0f, 100.0f);  // inside the wall: contact does not move
    Command_MoveContact(mover, 0.0f, 10.0f, false);
    EXPECT_FLOAT_EQ(mover->i_x, 125.0f);
    Command_MoveOutside(mover, 180.0f, 100.0f, false);
    EXPECT_FLOAT_EQ(mover->i_x, 120.0f);
    Command_MoveOutside(mover, 180.0f, 100.0f, false);  // already free: stays
    EXPECT_FLOAT_EQ(mover->i_x, 120.0f);
}

// A far contact or outside move takes every one of its steps without a word; only a distance with no
// whole number of steps (an infinity, or past the int range) is bounded, as silently.
TEST_F(MotionRoom, FarMovesTakeEveryStepSilently)
{
    CInstance* wall = Place(0.0f, 0.0f, true);
    wall->SetImageScaleX(30000.0f);  // 300000 pixels long
    CInstance* mover = Place(0.0f, 0.0f);
    struct Case {
        bool contact;
        float y, distance, xAfter;
    } cases[] = {
        {true, 100.0f, 150000.0f, 150000.0f},  // along an open row
        {true, 100.0f, INFINITY, 100000.0f},
        {true, 100.0f, 3e9f, 100000.0f},
        {false, 0.0f, 150000.0f, 150000.0f},  // along the wall, inside it all the way
        {false, 0.0f, INFINITY, 100000.0f},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        mover->SetPosition(0.0f, c.y);
        if (c.contact) Command_MoveContact(mover, 0.0f, c.distance, false);
        else Command_MoveOutside(mover, 0.0f, c.distance, false);
        EXPECT_FLOAT_EQ(mover->i_x, c.xAfter) << c.contact << " " << c.distance;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---------------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------------

namespace {

// An open straight path from (0, 0) to (100, 0) at point speed 100.
int StraightPath(bool closed = false)
{
    int index = Path_Add();
    CPath* path = Path_Get(index);
    path->SetClosed(closed);
    path->AddPoint(0.0f, 0.0f, 100.0f);
    path->AddPoint(100.0f, 0.0f, 100.0f);
    return index;
}

}  // namespace

class PathMotion : public testing::Test {
protected:
    void TearDown() override { Path_FreeAll(); }
};

TEST_F(PathMotion, AdvancesByTheSpeedOverTheLength)
{
    int path = StraightPath();
    struct Case {
        float scale, step;
    } cases[] = {{1.0f, 0.04f}, {2.0f, 0.02f}};
    for (const Case& c : cases) {
        LoneInstance l(10.0f, 20.0f);
        l.inst.StartPath(path, 4.0f, c.scale, 0.0f, true, 0);
        EXPECT_FALSE(l.inst.StepPath());
        EXPECT_FLOAT_EQ(l.inst.i_pathposition, c.step);
        EXPECT_FLOAT_EQ(l.inst.i_x, 10.0f + c.scale * 100.0f * c.step);  // laid on the instance, scaled
        EXPECT_FLOAT_EQ(l.inst.i_y, 20.0f);
        EXPECT_FLOAT_EQ(l.inst.i_speed, 0.0f);      // the path moves the instance, not its speed
        EXPECT_FLOAT_EQ(l.inst.i_direction, 0.0f);  // but the direction follows the motion
    }
}

TEST_F(PathMotion, AbsoluteStartPlacesTheInstanceOnThePath)
{
    int path = StraightPath();
    LoneInstance l(50.0f, 50.0f);
    l.inst.StartPath(path, -5.0f, 1.0f, 0.0f, false, 0);
    EXPECT_FLOAT_EQ(l.inst.i_x, 100.0f);  // a negative speed starts at the end
    EXPECT_FLOAT_EQ(l.inst.i_y, 0.0f);
    EXPECT_FLOAT_EQ(l.inst.i_pathposition, 1.0f);
    EXPECT_FLOAT_EQ(l.inst.i_pathxstart, 0.0f);
}

TEST_F(PathMotion, EndActions)
{
    int open = StraightPath();
    struct Case {
        const char* name;
        int action;
        float speed, position, after, pathSpeed, xstartShift;
        int index;
        bool ended;
    } cases[] = {
        {"stop", 0, 5.0f, 0.98f, 1.0f, 5.0f, 0.0f, -1, true},
        {"stop backwards", 0, -5.0f, 0.02f, 1.0f, -5.0f, 0.0f, -1, true},
        {"restart", 1, 5.0f, 0.98f, 0.03f, 5.0f, 0.0f, 0, true},
        {"continue", 2, 5.0f, 0.98f, 0.03f, 5.0f, 100.0f, 0, true},
        {"reverse", 3, 5.0f, 0.98f, 0.97f, -5.0f, 0.0f, 0, true},
        {"reverse at the start", 3, -5.0f, 0.02f, 0.03f, 5.0f, 0.0f, 0, true},
        {"other", 9, 5.0f, 0.98f, 1.0f, 5.0f, 0.0f, -1, true},
        {"standing still at the end", 1, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        LoneInstance l;
        l.inst.StartPath(open, c.speed, 1.0f, 0.0f, true, c.action);
        l.inst.i_pathposition = c.position;
        EXPECT_EQ(l.inst.StepPath(), c.ended) << c.name;
        EXPECT_NEAR(l.inst.i_pathposition, c.after, 1e-5) << c.name;
        EXPECT_FLOAT_EQ(l.inst.i_pathspeed, c.pathSpeed) << c.name;
        EXPECT_FLOAT_EQ(l.inst.i_pathxstart, c.xstartShift) << c.name;
        EXPECT_EQ(l.inst.i_pathindex, c.index < 0 ? -1 : open) << c.name;
        // The instance stands on the path at its new position (shifted by a continue).
        EXPECT_NEAR(l.inst.i_x, c.xstartShift + 100.0f * l.inst.i_pathposition, 1e-3) << c.name;
    }
}

TEST_F(PathMotion, PathsThatCannotBeFollowed)
{
    int empty = Path_Add();
    int open = StraightPath();
    LoneInstance l;
    l.inst.StartPath(empty, 4.0f, 1.0f, 0.0f, true, 0);  // length 0
    EXPECT_EQ(l.inst.i_pathindex, -1);
    l.inst.StartPath(77, 4.0f, 1.0f, 0.0f, true, 0);  // no such path
    EXPECT_EQ(l.inst.i_pathindex, -1);
    l.inst.StartPath(open, 4.0f, -1.0f, 0.0f, true, 0);  // a negative scale: off, but the values stay
    EXPECT_EQ(l.inst.i_pathindex, -1);
    EXPECT_FLOAT_EQ(l.inst.i_pathspeed, 4.0f);
    EXPECT_FALSE(l.inst.StepPath());
    EXPECT_FLOAT_EQ(l.inst.i_x, 0.0f);
}

TEST_F(PathMotion, OrientationTurnsThePath)
{
    int open = StraightPath();
    LoneInstance l;
    l.inst.StartPath(open, 10.0f, 1.0f, 90.0f, true, 0);
    l.inst.StepPath();
    EXPECT_NEAR(l.inst.i_x, 0.0f, 1e-4);
    EXPECT_NEAR(l.inst.i_y, -10.0f, 1e-4);  // 90 degrees turns right into up
    EXPECT_NEAR(l.inst.i_direction, 90.0f, 1e-3);
}
