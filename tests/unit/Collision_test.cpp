// Tests of the collision tests of one instance (point, rectangle, ellipse, line, instance; box and
// precise), the collision and instance searches, and the distance builtins.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Function/Function_Game.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "RunnerWorld.h"

// A world with a 10 x 10 sprite (box 0..9, origin 0) on one object, and the game builtins registered.
class CollisionWorld : public RunnerWorld {
protected:
    void SetUp() override
    {
        RunnerWorld::SetUp();
        Builtin_FreeAll();
        InitGameFunctions();
        m_sprite = NewSprite(1, false);
        m_object = AddObject();
        Object_FindByIndex(m_object)->SetSpriteIndex(m_sprite);
    }
    void TearDown() override
    {
        RunnerWorld::TearDown();
        Sprite_FreeAll();
        Builtin_FreeAll();
    }
    static int NewSprite(int frames, bool precise)
    {
        int index = Sprite_CreateNew();
        CSprite* s = Sprite_Get(index);
        s->SetFrames(10, 10, 0, 0, frames);
        s->SetBBoxMode(2);
        const int32_t box[4] = {0, 0, 9, 9};
        s->SetBBox(box);
        s->SetPrecise(precise);
        return index;
    }
    CInstance* Place(int object, float x, float y)
    {
        CInstance* inst = AddInstance(object);
        inst->SetPosition(x, y);
        return inst;
    }
    double Call(const char* name, CInstance* self, std::vector<double> args, CInstance* other = nullptr)
    {
        return CallBuiltinAs(name, self, other, std::move(args));
    }
    int m_sprite = -1;
    int m_object = -1;
};

TEST_F(CollisionWorld, ShapesAgainstTheBoundingBox)
{
    CInstance* inst = Place(m_object, 10.0f, 10.0f);  // box 10..19 by 10..19
    struct Case {
        const char* shape;
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {"point", 19.9f, 10.0f, 0, 0, true},
        {"point", 20.0f, 10.0f, 0, 0, false},
        {"point", 9.99f, 10.0f, 0, 0, false},
        {"rectangle", 0.0f, 0.0f, 10.0f, 10.0f, true},
        {"rectangle", 30.0f, 30.0f, 19.5f, 19.5f, true},  // corners in any order
        {"rectangle", 0.0f, 0.0f, 9.9f, 30.0f, false},
        {"ellipse", 0.0f, 0.0f, 11.0f, 11.0f, false},     // reaches the box beside its corner, misses the corner
        {"ellipse", 0.0f, 0.0f, 12.0f, 12.0f, true},      // holds the corner
        {"ellipse", 0.0f, 0.0f, 24.0f, 24.0f, true},
        {"ellipse", 15.0f, 0.0f, 15.0f, 30.0f, true},     // zero width: the rectangle test
        {"line", 0.0f, 15.0f, 30.0f, 15.0f, true},
        {"line", 30.0f, 15.0f, 0.0f, 15.0f, true},       // either direction
        {"line", 0.0f, 0.0f, 30.0f, 5.0f, false},        // passes above
        {"line", 0.0f, 0.0f, 30.0f, 30.0f, true},
        {"line", 15.0f, 0.0f, 15.0f, 30.0f, true},       // vertical
        {"line", 25.0f, 0.0f, 25.0f, 30.0f, false},
    };
    for (bool precise : {false, true}) {
        for (const Case& c : cases) {
            bool hit = false;
            if (!std::strcmp(c.shape, "point")) hit = inst->CollisionPoint(c.x1, c.y1, precise);
            if (!std::strcmp(c.shape, "rectangle")) hit = inst->CollisionRectangle(c.x1, c.y1, c.x2, c.y2, precise);
            if (!std::strcmp(c.shape, "ellipse")) hit = inst->CollisionEllipse(c.x1, c.y1, c.x2, c.y2, precise);
            if (!std::strcmp(c.shape, "line")) hit = inst->CollisionLine(c.x1, c.y1, c.x2, c.y2, precise);
            EXPECT_EQ(hit, c.hit) << c.shape << " " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2
                                  << (precise ? " precise" : "");
        }
    }
    inst->i_marked = true;  // a marked instance never collides
    EXPECT_FALSE(inst->CollisionPoint(15.0f, 15.0f, false));
    EXPECT_FALSE(inst->CollisionRectangle(0.0f, 0.0f, 100.0f, 100.0f, false));
    EXPECT_FALSE(inst->CollisionLine(0.0f, 15.0f, 30.0f, 15.0f, false));
}

// collision_ellipse with a zero radius: the rect 10, 0, 11, 9 has centre 10, 4 and radii 0, 4, and every
// candidate on its centre column is on the ellipse, also the one the other radius would leave out.
TEST_F(CollisionWorld, AZeroRadiusPutsTheWholeCentreLineOnTheEllipse)
{
    std::vector<uint32_t> pixels(20 * 20, 0x00FFFFFFu);
    pixels[9 * 20 + 10] = 0xFFFFFFFFu;  // the only solid pixel: (10, 9)
    int dot = Sprite_CreateNew();
    CSprite* s = Sprite_Get(dot);
    s->CreateFromPixels(pixels.data(), 20, 20, 1, true, true, false, 0, 0, true);
    s->SetBBoxMode(2);
    const int32_t box[4] = {0, 0, 19, 19};
    s->SetBBox(box);
    int object = AddObject();
    Object_FindByIndex(object)->SetSpriteIndex(dot);
    CInstance* inst = Place(object, 0.0f, 0.0f);
    EXPECT_EQ(Call("collision_ellipse", inst, {10, 0, 11, 9, double(object), 1, 0}), inst->i_id);
    EXPECT_EQ(Call("collision_ellipse", inst, {1, 9, 10, 10, double(object), 1, 0}), inst->i_id);  // centre 5, 9
    EXPECT_EQ(Call("collision_ellipse", inst, {11, 0, 12, 9, double(object), 1, 0}), -4.0);  // beside the line
}

TEST_F(CollisionWorld, MaskSpriteRules)
{
    // Without a sprite the box is the position: a plain rectangle test meets it, a point test never does.
    int bare = AddObject();
    CInstance* nothing = Place(bare, 50.0f, 50.0f);
    EXPECT_TRUE(nothing->CollisionRectangle(40.0f, 40.0f, 60.0f, 60.0f, false));
    EXPECT_FALSE(nothing->CollisionPoint(50.0f, 50.0f, false));

    // A precise sprite without frames has nothing to test against.
    int empty = NewSprite(0, true);
    CInstance* frameless = Place(m_object, 100.0f, 100.0f);
    frameless->SetMaskIndex(empty);
    EXPECT_FALSE(frameless->CollisionPoint(101.0f, 101.0f, true));
    EXPECT_FALSE(frameless->CollisionRectangle(100.0f, 100.0f, 105.0f, 105.0f, true));
    EXPECT_TRUE(frameless->CollisionRectangle(100.0f, 100.0f, 105.0f, 105.0f, false));

    // The mask, not the sprite, gives the box.
    int wide = Sprite_CreateNew();
    Sprite_Get(wide)->SetFrames(40, 10, 0, 0, 1);
    Sprite_Get(wide)->SetBBoxMode(2);
    const int32_t box[4] = {0, 0, 39, 9};
    Sprite_Get(wide)->SetBBox(box);
    CInstance* masked = Place(m_object, 200.0f, 200.0f);
    masked->SetMaskIndex(wide);
    EXPECT_TRUE(masked->CollisionPoint(235.0f, 205.0f, false));
}

TEST_F(CollisionWorld, InstanceAgainstInstance)
{
    CInstance* a = Place(m_object, 0.0f, 0.0f);
    CInstance* b = Place(m_object, 9.0f, 9.0f);  // overlaps on the corner pixel
    EXPECT_TRUE(Collision_Instance(a, b, false));
    EXPECT_TRUE(Collision_Instance(a, b, true));
    EXPECT_FALSE(Collision_Instance(a, a, false));
    b->SetPosition(10.0f, 0.0f);  // touching is not overlapping
    EXPECT_FALSE(Collision_Instance(a, b, false));
    b->SetPosition(5.0f, 0.0f);
    b->i_marked = true;
    EXPECT_FALSE(Collision_Instance(a, b, false));
}

TEST(CollisionEllipse, PointInEllipse)
{
    const int32_t r[4] = {0, 0, 10, 20};
    EXPECT_TRUE(Collision_PointInEllipse(r, 5, 10));
    EXPECT_TRUE(Collision_PointInEllipse(r, 10, 10));  // on the boundary
    EXPECT_TRUE(Collision_PointInEllipse(r, 5, 0));
    EXPECT_FALSE(Collision_PointInEllipse(r, 0, 0));
    const int32_t flat[4] = {0, 5, 10, 5};
    EXPECT_FALSE(Collision_PointInEllipse(flat, 5, 5));  // a zero radius holds nothing
}

TEST_F(CollisionWorld, SearchesAndNotme)
{
    CInstance* a = Place(m_object, 0.0f, 0.0f);
    CInstance* b = Place(m_object, 5.0f, 5.0f);
    EXPECT_EQ(Command_CollisionPoint(a, 6.0f, 6.0f, -3, false, false), a);
    EXPECT_EQ(Command_CollisionPoint(a, 6.0f, 6.0f, -3, false, true), b);
    EXPECT_EQ(Command_CollisionPoint(a, 6.0f, 6.0f, a->i_id, false, true), nullptr);
    EXPECT_EQ(Command_CollisionPoint(a, 6.0f, 6.0f, b->i_id, false, true), b);
    EXPECT_EQ(Command_CollisionLine(a, 12.0f, 0.0f, 12.0f, 20.0f, m_object, true, false), b);
    EXPECT_EQ(Command_CollisionPoint(a, 6.0f, 6.0f, -7, false, false), nullptr);
    EXPECT_EQ(Call("collision_circle", a, {30.0f, 30.0f, 25.0f, double(m_object), 0, 1}), b->i_id);
    EXPECT_EQ(Call("collision_rectangle", a, {100, 100, 200, 200, -3, 0, 0}), -4.0);
    b->i_deactivated = true;  // searches pass deactivated instances over
    EXPECT_EQ(Command_CollisionPoint(a, 6.0f, 6.0f, -3, false, true), nullptr);
}

TEST_F(CollisionWorld, PlaceMeetingAndInstancePlace)
{
    int wall = AddObject();
    Object_FindByIndex(wall)->SetSpriteIndex(m_sprite);
    CInstance* self = Place(m_object, 0.0f, 0.0f);
    CInstance* w = Place(wall, 30.0f, 0.0f);
    w->i_solid = true;
    EXPECT_EQ(Call("place_meeting", self, {25, 0, double(wall)}), 1.0);
    EXPECT_EQ(Call("place_meeting", self, {15, 0, double(wall)}), 0.0);
    EXPECT_EQ(Call("place_meeting", self, {25, 0, -2}, w), 1.0);  // -2 is other
    EXPECT_EQ(Call("place_meeting", self, {0, 0, -1}), 0.0);      // self never meets itself
    EXPECT_EQ(Call("instance_place", self, {25, 0, -3}), w->i_id);
    EXPECT_FLOAT_EQ(self->i_x, 0.0f);  // self stays where it was
    EXPECT_EQ(Call("place_free", self, {25, 0}), 0.0);
    w->i_solid = false;
    EXPECT_EQ(Call("place_free", self, {25, 0}), 1.0);
    EXPECT_EQ(Call("place_empty", self, {25, 0}), 0.0);
}

TEST_F(CollisionWorld, NearestFurthestAndCounts)
{
    int child = AddObject(m_object);
    CInstance* a = Place(m_object, 10.0f, 0.0f);
    CInstance* b = Place(child, -10.0f, 0.0f);  // same distance from the origin, met later
    CInstance* c = Place(child, 100.0f, 0.0f);
    EXPECT_EQ(Command_InstanceNearest(0.0f, 0.0f, m_object), a);
    EXPECT_EQ(Command_InstanceNearest(-8.0f, 0.0f, m_object), b);
    EXPECT_EQ(Command_InstanceFurthest(0.0f, 0.0f, -3), c);
    EXPECT_EQ(Command_InstanceNearest(0.0f, 0.0f, child), b);
    EXPECT_EQ(Command_InstanceNearest(0.0f, 0.0f, 999), nullptr);
    EXPECT_EQ(Call("instance_nearest", nullptr, {0, 0, double(m_object)}), a->i_id);
    EXPECT_EQ(Command_InstanceNumber(m_object), 3);  // with the child object's instances
    EXPECT_EQ(Command_InstanceNumber(child), 2);
    EXPECT_EQ(Command_InstanceNumber(999), 0);
    EXPECT_EQ(Command_InstanceNumber(c->i_id), 1);
    c->i_marked = true;
    EXPECT_EQ(Command_InstanceNumber(-3), 2);
    EXPECT_EQ(Call("instance_number", a, {-1}), 1.0);
    EXPECT_EQ(Call("instance_find", nullptr, {double(m_object), 1}), b->i_id);
    EXPECT_EQ(Call("instance_find", nullptr, {double(m_object), 2}), -4.0);  // n = the live count
    EXPECT_EQ(Call("instance_find", nullptr, {double(a->i_id), 1}), -4.0);
    EXPECT_EQ(Call("instance_find", nullptr, {double(a->i_id), 0}), a->i_id);
}

TEST_F(CollisionWorld, DistanceToObjectAndPoint)
{
    int other = AddObject();
    int lonely = AddObject();
    Object_FindByIndex(other)->SetSpriteIndex(m_sprite);
    CInstance* self = Place(m_object, 0.0f, 0.0f);  // box 0..9
    CInstance* near = Place(other, 13.0f, 0.0f);    // box 13..22: gap 4 in x
    CInstance* far = Place(other, 30.0f, 30.0f);
    (void)far;
    EXPECT_FLOAT_EQ(Call("distance_to_object", self, {double(other)}), 4.0);
    EXPECT_FLOAT_EQ(Call("distance_to_object", self, {double(near->i_id)}), 4.0);
    EXPECT_FLOAT_EQ(Call("distance_to_object", self, {-2}, near), 4.0);
    near->SetPosition(12.0f, 13.0f);  // gaps 3 and 4
    EXPECT_FLOAT_EQ(Call("distance_to_object", self, {double(other)}), 5.0);
    near->SetPosition(5.0f, 5.0f);  // overlapping boxes
    EXPECT_FLOAT_EQ(Call("distance_to_object", self, {-3}), 0.0);
    struct Case {
        double target;
    } far_away[] = {{-1}, {double(lonely)}, {999}};
    for (const Case& c : far_away) EXPECT_EQ(Call("distance_to_object", self, {c.target}), 1000000.0) << c.target;
    near->i_marked = true;
    EXPECT_EQ(Call("distance_to_object", self, {double(near->i_id)}), 1000000.0);

    EXPECT_FLOAT_EQ(Call("distance_to_point", self, {5, 5}), 0.0);
    EXPECT_FLOAT_EQ(Call("distance_to_point", self, {12, 13}), 5.0);  // from the box's right and bottom
    EXPECT_FLOAT_EQ(Call("distance_to_point", self, {-3, 0}), 3.0);
}

// mp_grid_add_instances with an object or -3 marks the cells under every listed instance that is not
// destroyed, one deactivated earlier in the same stage too (it leaves the lists when the stage ends); an id
// names only a live instance.
TEST_F(CollisionWorld, GridTakesTheListedInstances)
{
    CInstance* kept = Place(m_object, 0.0f, 0.0f);          // cell 0
    CInstance* deactivated = Place(m_object, 20.0f, 0.0f);  // cell 2
    CInstance* destroyed = Place(m_object, 40.0f, 0.0f);    // cell 4
    Call("instance_deactivate_object", kept, {double(deactivated->i_id)});
    Call("instance_destroy", destroyed, {});
    ASSERT_TRUE(deactivated->i_deactivated);
    ASSERT_TRUE(destroyed->i_marked);
    const double grid = Call("mp_grid_create", nullptr, {0, 0, 6, 1, 10, 10});
    struct Case {
        double target;
        std::vector<double> cells;  // cells 0..5
    } cases[] = {
        {double(m_object), {-1, 0, -1, 0, 0, 0}},
        {-3, {-1, 0, -1, 0, 0, 0}},
        {double(deactivated->i_id), {0, 0, 0, 0, 0, 0}},
        {double(kept->i_id), {-1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Call("mp_grid_clear_all", nullptr, {grid});
        Call("mp_grid_add_instances", nullptr, {grid, c.target, 0});
        std::vector<double> cells;
        for (int h = 0; h < 6; h++) cells.push_back(Call("mp_grid_get_cell", nullptr, {grid, double(h), 0}));
        EXPECT_EQ(cells, c.cells) << c.target;
    }
    MPGrid_FreeAll();
}
