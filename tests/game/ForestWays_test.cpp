// The forest (room 2) as a player meets it: from every way in, W at the start walks the pony along the
// path's first leg (east, the way her heading 0 points) on open ground; and whatever line she keeps up the
// path (its middle or either edge), the guide leads her all the way and the fallen log's scene plays out.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameHarness.h"

namespace {

constexpr double SPAWN_X = 448, SPAWN_Y = 5008;
constexpr int TWO_SECONDS = 120;

}  // namespace

class ForestWays : public GameHarness {
protected:
    // The pony in the forest as she enters it through one of the road's exits, the guide beside her.
    CInstance* ThroughTheRoadsExit()
    {
        EXPECT_TRUE(Start(ROOM_Road_To_Dunhollow)) << Console();
        CInstance* player = First(OBJ_obj_player);
        CInstance* guide = First(OBJ_Orsolin_1);
        std::vector<CInstance*> exits = InstancesOf(OBJ_Room_Exit);
        if (player == nullptr || guide == nullptr || exits.empty()) {
            ADD_FAILURE() << "the road has no pony, guide or exit";
            return nullptr;
        }
        SetReal(player, "canmove", 1);
        SetReal(player, "x", Real(exits[0], "x") + 16);
        SetReal(player, "y", Real(exits[0], "y") + 16);
        SetReal(guide, "x", Real(exits[0], "x") + 48);
        SetReal(guide, "y", Real(exits[0], "y") + 16);
        for (int i = 0; i < 3 && RoomIndex() != ROOM_Dunhollow_Forest; ++i) Step();
        EXPECT_EQ(RoomIndex(), ROOM_Dunhollow_Forest);
        return First(OBJ_obj_player);
    }
};

// From each way in (the road's exits, and R, which restarts the room on the same spawn point) W held
// for two seconds walks her east along the path's first leg: she never leaves the ground, never meets a
// wall (her x grows in every step), stays on the leg's line and ends far along it; the first picture
// already looks along the leg, over her.
TEST_F(ForestWays, WAtTheStartWalksThePonyAlongTheFirstLegOnOpenGround)
{
    ASSERT_NE(ThroughTheRoadsExit(), nullptr);
    for (bool restart : {false, true}) {
        const std::string way = restart ? "after R" : "through the road's exit";
        if (restart) {
            Tap('r', 'r');
            Step();
        } else {
            Step();
        }
        ASSERT_EQ(RoomIndex(), ROOM_Dunhollow_Forest) << way;
        CInstance* player = First(OBJ_obj_player);
        CInstance* camera = First(OBJ_obj_camera);
        ASSERT_NE(player, nullptr) << way;
        ASSERT_NE(camera, nullptr) << way;
        EXPECT_NEAR(Real(player, "x"), SPAWN_X, 3) << way;
        EXPECT_NEAR(Real(player, "y"), SPAWN_Y, 3) << way;
        EXPECT_EQ(Real(player, "direction"), 0) << way;
        // The camera looks from behind her along +x: its heading points back at the eye, west.
        EXPECT_NEAR(std::fmod(Real(camera, "direction") + 360, 360), 180, 1) << way << ": the first picture";
        KeyDown('w', 'w');
        double last = Real(player, "x");
        int stalled = 0;
        for (int i = 0; i < TWO_SECONDS; ++i) {
            Step();
            ASSERT_EQ(RoomIndex(), ROOM_Dunhollow_Forest) << way << " step " << i;
            ASSERT_EQ(First(OBJ_obj_player), player) << way << " step " << i << ": the room restarted";
            EXPECT_EQ(Real(player, "z"), 0) << way << " step " << i << ": off the ground";
            double x = Real(player, "x");
            if (i > 0 && !(x > last)) ++stalled;
            last = x;
        }
        KeyUp('w', 'w');
        Step(30);
        EXPECT_EQ(stalled, 0) << way << ": something stopped her";
        EXPECT_EQ(Real(player, "z"), 0) << way;
        EXPECT_GT(Real(player, "x"), SPAWN_X + 250) << way << ": not far along the leg";
        EXPECT_NEAR(Real(player, "y"), SPAWN_Y, 1) << way << ": she left the leg's line";
        // The leg goes on: the guide, who walks it ahead of her, is still ahead.
        CInstance* guide = First(OBJ_Orsolin_Guidance);
        ASSERT_NE(guide, nullptr) << way;
        EXPECT_GT(Real(guide, "x"), Real(player, "x")) << way << ": the guide is not ahead";
        EXPECT_EQ(GlobalReal("dontfollowme"), 0) << way << ": she strayed from the guide";
    }
}

// Up the path's middle and along either edge (the side walls on her left or on her right all the way), at
// a walking pace, from the spawn point: the guide leads her the whole way (she never strays beyond 512
// from her), the trigger before the fallen log opens the guide's talk, and once it is read the log has
// rolled aside, Quilla stands at her place, the pony walks again and the wall behind the log is gone.
TEST_F(ForestWays, EveryLineUpThePathMeetsTheFallenLogsScene)
{
    struct Point {
        double x, y;
    };
    struct Line {
        const char* name;
        std::vector<Point> corners;  // from the spawn point up to the log
    };
    // The path's legs: east along y 4992, north along x 960, west along y 1920, north along x 448 past
    // the log; her body can be 96 to either side of those lines.
    const Line lines[] = {
        {"the middle", {{448, 4992}, {960, 4992}, {960, 1920}, {448, 1920}, {448, 1400}}},
        {"the left edge", {{868, 4900}, {868, 2012}, {356, 2012}, {356, 1400}}},
        {"the right edge", {{1052, 5084}, {1052, 1828}, {540, 1828}, {540, 1400}}},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        ASSERT_NE(ThroughTheRoadsExit(), nullptr);
        // The ground and the trees stay where they are but are not drawn: their pictures play no part in
        // the walk and only slow the thousands of steps down.
        for (int object : {OBJ_Tree_Dunhollow_Object, OBJ_Non_Dunhollow_Tree_Object, OBJ_Dunhollow_Grass_Object_X256,
                           OBJ_Dunhollow_Path_Object}) {
            for (CInstance* piece : InstancesOf(object)) SetReal(piece, "visible", 0);
        }
        Step();
        CInstance* player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
        size_t next = 0;
        int steps = 0;
        double farthest = 0;  // from the guide, while she leads
        // W +x, S -x, A -y, D +y (heading 0); three steps held, one let go: a little slower than the guide.
        const struct {
            unsigned key;
            bool plusX, axisX;
        } keys[] = {{'w', true, true}, {'s', false, true}, {'d', true, false}, {'a', false, false}};
        for (; steps < 9000 && First(OBJ_Orsolin_2_Chat) == nullptr; ++steps) {
            const Point& target = line.corners[std::min(next, line.corners.size() - 1)];
            double dx = target.x - Real(player, "x"), dy = target.y - Real(player, "y");
            if (std::hypot(dx, dy) < 8 && next + 1 < line.corners.size()) ++next;
            bool walking = steps % 4 != 3;
            for (const auto& k : keys) {
                double d = k.axisX ? dx : dy;
                bool want = walking && (k.plusX ? d > 4 : d < -4);
                if (want) KeyDown(k.key, char(k.key));
                else KeyUp(k.key, char(k.key));
            }
            Step();
            ASSERT_EQ(RoomIndex(), ROOM_Dunhollow_Forest) << "step " << steps;
            ASSERT_EQ(Real(player, "z"), 0) << "step " << steps << " at (" << Real(player, "x") << ", " << Real(player, "y") << ")";
            if (CInstance* guide = First(OBJ_Orsolin_Guidance)) {
                double gap = std::hypot(Real(guide, "x") + 16 - Real(player, "x"), Real(guide, "y") + 16 - Real(player, "y"));
                farthest = std::max(farthest, gap);
            }
        }
        for (const auto& k : keys) KeyUp(k.key, char(k.key));
        ASSERT_NE(First(OBJ_Orsolin_2_Chat), nullptr)
            << "no scene after " << steps << " steps, the pony at (" << Real(player, "x") << ", " << Real(player, "y")
            << "), past corner " << next;
        EXPECT_EQ(GlobalReal("dontfollowme"), 0) << "she left the guide behind";
        EXPECT_LT(farthest, 160) << "the guide fell far behind or ahead";
        EXPECT_EQ(Real(player, "canmove"), 0);
        // The guide's talk, the log rolling aside, her line and the last two.
        for (int i = 0; i < 2000 && First(OBJ_Quilla_1) == nullptr; ++i) {
            if (i % 5 == 0) Tap(XK_space, ' ');
            else Step();
        }
        ASSERT_NE(First(OBJ_Quilla_1), nullptr) << "Quilla did not appear";
        EXPECT_EQ(Real(player, "canmove"), 1);
        EXPECT_EQ(First(OBJ_Orsolin_Guidance), nullptr);
        ASSERT_NE(First(OBJ_Fallen_Log_Object), nullptr);
        EXPECT_GE(Real(First(OBJ_Fallen_Log_Object), "x"), 708);
        // The wall behind the log is gone with the guide: the way up to the exit is open.
        bool wallBehindTheLog = false;
        for (CInstance* wall : InstancesOf(OBJ_Wall_Invisible_Horizontal_Object)) {
            wallBehindTheLog = wallBehindTheLog || Real(wall, "id") == 100857;
        }
        EXPECT_FALSE(wallBehindTheLog);
    }
}
