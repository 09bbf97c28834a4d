// Haunted conversions: the conversion object of a haunted room gives the scenery visited by its Create
// the haunted textures (a random haunted grass in the forest, one grass texture in the town), leaves
// every other piece alone, and removes itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "Files/Code/Code_GameLink.h"
#include "Fixtures.h"
#include "lib/GameSupport.h"

// Checks the conversions in two ways: by creating one among pieces made by hand in the starting
// room, and by entering the haunted rooms themselves. Textured compares a piece's my_tex with the
// handle that background_get_texture returns for a background index, and Untextured puts a plain
// number there first, so that an untouched piece can be told from a converted one. Both read or
// write live instances, so a test starts the game before it uses them.
class HauntedConversions : public GameFixture {
protected:
    // True when the piece's my_tex is the texture handle of the background.
    bool Textured(CInstance* piece, int background)
    {
        // Both values must be pointers before their ptr members are compared: a piece still
        // holding the mark -7 holds a real and gives false. The answer is worked out before the
        // two values are freed.
        Value expected = Game::CallValue(nullptr, nullptr, BI_background_get_texture, {background});
        Value held = Get(piece, "my_tex");
        bool same = Value_IsPointer(&held) && Value_IsPointer(&expected) && held.ptr == expected.ptr;
        Value_Free(&expected);
        Value_Free(&held);
        return same;
    }

    // Marks a piece's texture with a plain number, so that a piece left alone is seen.
    void Untextured(CInstance* piece) { SetReal(piece, "my_tex", -7); }
};

TEST_F(HauntedConversions, TheForestTakesHauntedWallsAndARandomHauntedGrassEach)
{
    ASSERT_TRUE(Start()) << Console();
    // Shows that the helper can answer false; if it could not, the checks further down would prove
    // nothing.
    ASSERT_FALSE(Textured(First(OBJ_CONTROL), 45));
    {
        Value a = Game::CallValue(nullptr, nullptr, BI_background_get_texture, {20});
        Value b = Game::CallValue(nullptr, nullptr, BI_background_get_texture, {21});
        ASSERT_NE(a.ptr, b.ptr) << "the haunted grass textures are told apart";
    }
    std::vector<CInstance*> walls;
    for (int object : {OBJ_Dunhollow_Wall_Side_Object, OBJ_Dunhollow_Wall_UpDown_Object,
                       OBJ_Dunhollow_Wall_Side_Object_X256, OBJ_Dunhollow_Wall_UpDown_Object_X256}) {
        walls.push_back(Make(object));
    }
    std::vector<CInstance*> grass;
    // Even turns make one grass object and odd turns the other, six of each, so both kinds go
    // through the draw.
    for (int i = 0; i < 12; ++i) {
        grass.push_back(Make(i % 2 == 0 ? OBJ_Dunhollow_Grass_Object : OBJ_Dunhollow_Grass_Object_X256));
    }
    CInstance* fence = Make(OBJ_Fence_Vertical_Object);
    Untextured(fence);

    // The pieces must exist by now: the conversion works within this call, and the results are
    // read with no Step in between.
    Instance_Create(0, 0, OBJ_Evil_Dunhollow_Conversion);
    for (CInstance* wall : walls) EXPECT_TRUE(Textured(wall, 47));
    std::vector<int> kinds;
    for (CInstance* piece : grass) {
        // g is the offset from background 20, so a piece with g 3 must hold the texture of
        // background 23. The comparison with its truncated self rejects a fraction such as 2.5.
        double g = Real(piece, "g");
        EXPECT_GE(g, 0);
        EXPECT_LE(g, 7);
        EXPECT_EQ(g, double(int(g)));
        EXPECT_TRUE(Textured(piece, 20 + int(g)));
        kinds.push_back(int(g));
    }
    // Fails only when all twelve pieces share the first one's g, as they would if one draw served
    // them all. With eight equally likely values, that happens by chance once in 8^11 runs.
    EXPECT_NE(std::count(kinds.begin(), kinds.end(), kinds.front()), long(kinds.size())) << "each draws its own";
    EXPECT_EQ(Real(fence, "my_tex"), -7) << "the town's fences stay";
    EXPECT_TRUE(InstancesOf(OBJ_Evil_Dunhollow_Conversion).empty());
}

TEST_F(HauntedConversions, TheTownTakesItsHauntedTexturesAndOneGrass)
{
    ASSERT_TRUE(Start()) << Console();
    struct Case {
        int object;
        int background;  // -1: left alone
    };
    // Unlike the forest, which turns both grass objects and all four wall objects, the town takes
    // only the X256 grass and only the walls without X256.
    const Case cases[] = {
        {OBJ_House_Wall_Ver_Outside_Brightmoor_Object, 56},
        {OBJ_House_Wall_Hor_Outside_Brightmoor_Object, 56},
        {OBJ_Dunhollow_Grass_Object_X256, 19},
        {OBJ_Dunhollow_Wall_Side_Object, 46},
        {OBJ_Dunhollow_Wall_UpDown_Object, 46},
        {OBJ_Fence_Vertical_Object, 58},
        {OBJ_Fence_Horizontal_Object, 58},
        {OBJ_Dunhollow_Grass_Object, -1},
        {OBJ_Dunhollow_Wall_Side_Object_X256, -1},
        {OBJ_Dunhollow_Wall_UpDown_Object_X256, -1},
    };
    std::vector<CInstance*> pieces;
    for (const Case& c : cases) {
        // The mark and g go on after Make and before the conversion, so whatever differs later is
        // its doing. Pieces keep the order of cases, which lets the loop below pair them by index.
        pieces.push_back(Make(c.object));
        Untextured(pieces.back());
        SetReal(pieces.back(), "g", 5);
    }
    Instance_Create(0, 0, OBJ_Evil_Brightmoor_Conversion);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (cases[i].background < 0) {
            EXPECT_EQ(Real(pieces[i], "my_tex"), -7) << cases[i].object;
        } else {
            EXPECT_TRUE(Textured(pieces[i], cases[i].background)) << cases[i].object;
        }
        EXPECT_EQ(Real(pieces[i], "g"), 5) << "the town draws no grass anew";
    }
    EXPECT_TRUE(InstancesOf(OBJ_Evil_Brightmoor_Conversion).empty());
}

TEST_F(HauntedConversions, HauntedRoomsShowTheirTexturesFromTheStart)
{
    ASSERT_TRUE(Start()) << Console();
    GotoRoom(ROOM_Evil_Dunhollow);
    // An empty list alone could also mean that no conversion was ever there; the texture checks
    // that follow show that it ran.
    EXPECT_TRUE(InstancesOf(OBJ_Evil_Dunhollow_Conversion).empty());
    ASSERT_NE(First(OBJ_Dunhollow_Wall_Side_Object), nullptr);
    EXPECT_TRUE(Textured(First(OBJ_Dunhollow_Wall_Side_Object), 47));
    CInstance* grass = First(OBJ_Dunhollow_Grass_Object);
    ASSERT_NE(grass, nullptr);
    // The tile's g was drawn during the room's start, so the expected background is derived from
    // it instead of being fixed.
    EXPECT_TRUE(Textured(grass, 20 + int(Real(grass, "g"))));

    GotoRoom(ROOM_Evil_Brightmoor);
    EXPECT_TRUE(InstancesOf(OBJ_Evil_Brightmoor_Conversion).empty());
    ASSERT_NE(First(OBJ_House_Wall_Ver_Outside_Brightmoor_Object), nullptr);
    EXPECT_TRUE(Textured(First(OBJ_House_Wall_Ver_Outside_Brightmoor_Object), 56));
    // Every grass tile of the town is one the conversion turns: none keeps the bright town grass.
    EXPECT_TRUE(InstancesOf(OBJ_Grass_Object).empty());
    // Keeps the loop below from passing on an empty list.
    EXPECT_GT(InstancesOf(OBJ_Dunhollow_Grass_Object_X256).size(), 40u);
    for (CInstance* tile : InstancesOf(OBJ_Dunhollow_Grass_Object_X256)) EXPECT_TRUE(Textured(tile, 19));
}
