// The story's triggers and the room exits that a way leads through, as a player meets them: walked along
// the way's middle and along either edge (her body as near the wall as it lets her, or at the edge of the
// path where the ground beside it lies open), the pony meets each one. A trigger that only the middle of
// a way met would let a pony who keeps to one side walk past a story step, or past the way out into a
// dead end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GameHarness.h"

namespace {

// The pictures of the ground, the trees and the walls play no part in a walk and only slow it down.
const int SCENERY[] = {
    OBJ_Tree_Dunhollow_Object,  OBJ_Dunhollow_Grass_Object_X256, OBJ_Dunhollow_Path_Object,
    OBJ_Dirt_Path_Hor_Object,   OBJ_Dirt_Path_Ver_Object,        OBJ_Dirt_Path_Inter_1_Object,
    OBJ_Abandoned_Wall_Hor,     OBJ_Abandoned_Wall_Ver,          OBJ_Abandoned_Floor_Object,
    OBJ_House_Wall_Hor_Outside_Brightmoor_Object, OBJ_House_Wall_Ver_Outside_Brightmoor_Object,
    OBJ_Fence_Horizontal_Object,
};

}  // namespace

class RoomTriggers : public GameHarness {
protected:
    // The pony entering room at (x, y), with the story's globals given set first.
    CInstance* EnterAt(int room, double x, double y, const std::vector<std::pair<const char*, double>>& flags)
    {
        EXPECT_TRUE(Start(ROOM_Test_Level)) << Console();
        for (const auto& [name, value] : flags) SetGlobal(name, value);
        SetGlobal("spawnx", x);
        SetGlobal("spawny", y);
        GotoRoom(room);
        for (int object : SCENERY) {
            for (CInstance* piece : InstancesOf(object)) SetReal(piece, "visible", 0);
        }
        Step();
        EXPECT_EQ(RoomIndex(), room);
        CInstance* player = First(OBJ_obj_player);
        EXPECT_NE(player, nullptr);
        return player;
    }
};

// Each way: where the walks start along it, the lines across it (its middle and its two edges), the key
// that walks a pony of heading 0 along it (W +x, S -x, A -y, D +y) and what shows that she met the
// trigger or exit.
TEST_F(RoomTriggers, EveryLineAlongAWayMeetsItsTriggerOrExit)
{
    struct Way {
        const char* what;
        int room;
        std::vector<std::pair<const char*, double>> flags;
        bool linesAreY;             // the way runs along x: the lines are values of y
        double start;               // where each walk starts along the way
        std::vector<double> lines;  // the middle, then either edge
        unsigned key;
        int steps;                  // more than the walk to the trigger takes
        std::function<bool()> met;
    };
    auto reached = [this](int room) { return [this, room] { return RoomIndex() == room; }; };
    const Way ways[] = {
        {"the abandoned house: east to the back of the room, where the discovery waits",
         ROOM_Abandoned_House, {}, true, 400, {368, 16, 752}, 'w', 120,
         [this] { return GlobalReal("pastaon") == 1; }},
        {"the town: up through the abandoned house's open door", ROOM_Brightmoor, {{"adandondoorlock", 0}}, false,
         140, {2464, 2448, 2480}, 'a', 60, reached(ROOM_Abandoned_House)},
        {"the haunted town: down the south road to the forest", ROOM_Evil_Brightmoor, {}, false, 3620,
         {1920, 1552, 2288}, 'd', 100, reached(ROOM_Evil_Dunhollow)},
        {"the haunted town: east along the side road to the secret house", ROOM_Evil_Brightmoor, {}, true, 2300,
         {3456, 3344, 3568}, 'w', 110, reached(ROOM_Secret_House)},
        {"the haunted forest: east along the path to the freeze line", ROOM_Evil_Dunhollow, {}, true, 4500,
         {1664, 1296, 2032}, 'w', 80,
         [this] {
             CInstance* player = First(OBJ_obj_player);
             return player != nullptr && Real(player, "movetopos") == 1 && Real(player, "postomovex") == 5344;
         }},
    };
    for (const Way& way : ways) {
        for (double line : way.lines) {
            const std::string where = std::string(way.what) + ", along " + (way.linesAreY ? "y " : "x ") +
                                      std::to_string(static_cast<int>(line));
            SCOPED_TRACE(where);
            const double x = way.linesAreY ? way.start : line, y = way.linesAreY ? line : way.start;
            CInstance* player = EnterAt(way.room, x, y, way.flags);
            ASSERT_NE(player, nullptr);
            ASSERT_EQ(Real(player, "x"), x);
            ASSERT_EQ(Real(player, "y"), y);
            ASSERT_FALSE(way.met()) << "met before she walked";
            KeyDown(way.key, static_cast<char>(way.key));
            int steps = 0;
            for (; steps < way.steps && !way.met(); ++steps) {
                Step();
                if (RoomIndex() != way.room) continue;
                // Still on her line: nothing turned her aside on the way.
                CInstance* now = First(OBJ_obj_player);
                ASSERT_NE(now, nullptr);
                ASSERT_EQ(Real(now, way.linesAreY ? "y" : "x"), line) << "step " << steps;
            }
            KeyUp(way.key, static_cast<char>(way.key));
            CInstance* now = First(OBJ_obj_player);
            EXPECT_TRUE(way.met()) << "walked past it: after " << steps << " steps she stands at ("
                                   << (now != nullptr ? Real(now, "x") : 0) << ", "
                                   << (now != nullptr ? Real(now, "y") : 0) << ")";
        }
    }
}

// While the abandoned house is locked its door holds back a pony who walks up into the doorway along any
// line through it, and the house's exit, which lies just beyond, is not reached.
TEST_F(RoomTriggers, TheLockedDoorHoldsThePonyAcrossTheWholeDoorway)
{
    for (double line : {2464.0, 2448.0, 2480.0}) {
        SCOPED_TRACE("along x " + std::to_string(static_cast<int>(line)));
        CInstance* player = EnterAt(ROOM_Brightmoor, line, 140, {{"adandondoorlock", 1}});
        ASSERT_NE(player, nullptr);
        KeyDown('a', 'a');
        for (int i = 0; i < 60 && RoomIndex() == ROOM_Brightmoor; ++i) Step();
        KeyUp('a', 'a');
        ASSERT_EQ(RoomIndex(), ROOM_Brightmoor) << "she walked into the locked house";
        EXPECT_NE(First(OBJ_Door_Locked_Chat), nullptr) << "the door did not stop her";
        // Held below the line where the exit would take her (the exit's lower edge is y 91).
        EXPECT_GT(Real(player, "y"), 107) << "she stands in the house's exit";
    }
}

// The haunted town's chase, as a player meets it who walks down the path's east half from below
// Wickfern's reach past the voice's trigger and, after each conversation, stands still a while before
// she walks on (a quick reader who stands a while, a slow one who walks on at once). A creature that
// catches her must have been in the picture since she last got her control back (within the view the
// camera shows, in front of it); none reaches her while a scene holds her still; and never are two
// conversations open at once.
TEST_F(RoomTriggers, TheHauntedTownsChaserIsSeenAndNeverReachesAHeldPony)
{
    const int conversations[] = {OBJ_Nightmare_Ashfeld_Chat, OBJ_Nightmare_Wickfern_Chat, OBJ_Nightmare_Tobrin_Chat,
                                 OBJ_Nightmare_Barrok_Chat,  OBJ_Nightmare_Lesk_Chat,     OBJ_Death_Chat};
    const int chasers[] = {OBJ_Nightmare_Tobrin, OBJ_Nightmare_Nivella, OBJ_Nightmare_Barrok, OBJ_Nightmare_Wickfern};
    struct Pace {
        const char* what;
        int read;   // steps between her presses while a conversation is open
        int stand;  // steps she stands once a conversation has closed
    };
    constexpr double LAST_TRIGGER_END = 3232;  // the voice's trigger, the last scene on her way, ends above
    const Pace paces[] = {{"a quick reader who stands a while", 40, 150},
                          {"a slow reader who walks on at once", 100, 0}};
    // The first projection of the step (the pony's view): is the creature's middle in the picture?
    auto inPicture = [this](CInstance* creature) {
        std::vector<double> p;
        for (const BuiltinCall& call : Calls()) {
            if (call.name != "d3d_set_projection_ext") continue;
            for (const std::string& arg : call.args) p.push_back(std::stod(arg));
            break;
        }
        if (p.size() < 13) return false;
        const double eye[3] = {p[0], p[1], p[2]};
        double fwd[3] = {p[3] - eye[0], p[4] - eye[1], p[5] - eye[2]};
        double len = std::sqrt(fwd[0] * fwd[0] + fwd[1] * fwd[1] + fwd[2] * fwd[2]);
        for (double& v : fwd) v /= len;
        // right = up x forward (up is +z), upward = forward x right, as the runner's look-at builds them.
        double right[3] = {-fwd[1], fwd[0], 0};
        double rlen = std::hypot(right[0], right[1]);
        for (double& v : right) v /= rlen;
        const double upward[3] = {fwd[1] * right[2] - fwd[2] * right[1], fwd[2] * right[0] - fwd[0] * right[2],
                                  fwd[0] * right[1] - fwd[1] * right[0]};
        const double at[3] = {Real(creature, "x") - eye[0], Real(creature, "y") - eye[1],
                              Real(creature, "z") + 15 - eye[2]};
        auto dot = [&at](const double* v) { return at[0] * v[0] + at[1] * v[1] + at[2] * v[2]; };
        double depth = dot(fwd);
        if (depth < p[11] || depth > p[12]) return false;
        double f = 1 / std::tan(p[9] * M_PI / 180 / 2);
        return std::fabs(dot(right) / depth * f / p[10]) <= 1 && std::fabs(dot(upward) / depth * f) <= 1;
    };
    for (const Pace& pace : paces) {
        SCOPED_TRACE(pace.what);
        CInstance* player = EnterAt(ROOM_Evil_Brightmoor, 2008, 1100, {});
        ASSERT_NE(player, nullptr);
        std::map<CInstance*, int> lastSeen;
        int controlBack = 0, standUntil = -1, waiting = 0, captures = 0;
        bool held = false, talking = false;
        for (int step = 1; step < 4000 && RoomIndex() == ROOM_Evil_Brightmoor; ++step) {
            CInstance* pony = First(OBJ_obj_player);
            ASSERT_NE(pony, nullptr);
            if (captures == 0 && Real(pony, "y") > LAST_TRIGGER_END) break;
            size_t open = 0;
            for (int object : conversations) open += InstancesOf(object).size();
            ASSERT_LE(open, 1u) << "step " << step << ": two conversations are open";
            // Her walk: down the path, but standing still a while after each conversation.
            bool control = Real(pony, "canmove") == 1;
            if (control && !held && open == 0) {
                if (talking) standUntil = step + pace.stand, controlBack = step;
                talking = false;
                if (step >= standUntil) {
                    SetReal(pony, "direction", 270);
                    KeyDown('w', 'w');
                } else {
                    KeyUp('w', 'w');
                }
            }
            if (open > 0 && ++waiting % pace.read == 0) Tap(0x20, ' ');
            if (open > 0) talking = true;
            if (!control && open == 0) talking = true;  // a scene before its conversation opens
            held = !control;
            Step();
            for (int kind : chasers) {
                for (CInstance* c : InstancesOf(kind)) {
                    if (inPicture(c)) lastSeen[c] = step;
                }
            }
            // The walk ends with the death message (what happens while it is open is still watched).
            if (InstancesOf(OBJ_Death_Chat).empty()) {
                if (captures > 0) break;
                continue;
            }
            if (captures++ > 0) continue;
            // Who caught her: the creature nearest to her.
            CInstance* catcher = nullptr;
            double best = 1e9;
            for (int kind : chasers) {
                for (CInstance* c : InstancesOf(kind)) {
                    double d = std::hypot(Real(c, "x") - Real(pony, "x"), Real(c, "y") - Real(pony, "y"));
                    if (d < best) best = d, catcher = c;
                }
            }
            ASSERT_NE(catcher, nullptr);
            EXPECT_FALSE(held) << "step " << step << ": caught at (" << Real(pony, "x") << ", " << Real(pony, "y")
                               << ") while a scene held her still";
            EXPECT_GE(lastSeen[catcher], controlBack)
                << "step " << step << ": caught at (" << Real(pony, "x") << ", " << Real(pony, "y")
                << ") by a creature not in the picture since she got her control back at step " << controlBack;
        }
        KeyUp('w', 'w');
        if (captures == 0) {
            CInstance* pony = First(OBJ_obj_player);
            ASSERT_NE(pony, nullptr);
            EXPECT_GT(Real(pony, "y"), LAST_TRIGGER_END) << "she did not walk past the voice's trigger";
            // Tobrin, standing ahead beyond the path's edge, was in the picture as she came down to him.
            CInstance* tobrin = First(OBJ_Nightmare_Tobrin);
            ASSERT_NE(tobrin, nullptr);
            EXPECT_GT(lastSeen[tobrin], 0) << "Tobrin was never in the picture";
        }
    }
}
