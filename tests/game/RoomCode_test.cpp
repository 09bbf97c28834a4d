// Entering a room runs the creation code of its placed instances right after their Create events and
// the room's own code after all of them: exits get their destinations, instances their headings,
// positions and visibility, the camera its target, and the room its music, checkpoint and trophy.
#include <gtest/gtest.h>

#include <algorithm>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "GameHarness.h"
#include "lib/GameSupport.h"

class RoomCode : public GameHarness {
protected:
    // The manifest row of the instance placed with creation code n in room.
    const Manifest::Instance* Row(int room, int n)
    {
        for (const Manifest::Instance& inst : Data().rooms[size_t(room)].instances) {
            if (inst.creationNumber == n) return &inst;
        }
        ADD_FAILURE() << "room " << room << " places no instance with creation code " << n;
        return nullptr;
    }

    // The live instance placed with creation code n in the current room (null when it is gone).
    CInstance* Placed(int room, int n)
    {
        const Manifest::Instance* row = Row(room, n);
        return row != nullptr ? Variable_FindReadTarget(row->id) : nullptr;
    }

    // The builtin calls made since the record held count of them.
    std::vector<BuiltinCall> CallsSince(size_t count)
    {
        return std::vector<BuiltinCall>(Calls().begin() + long(count), Calls().end());
    }

    // The audio calls that entering room makes, with audio_is_playing answering playing for every sound.
    std::vector<std::string> MusicCalls(int room, bool playing)
    {
        SetStandInResult("audio_is_playing", playing ? 1 : 0);
        size_t before = Calls().size();
        GotoRoom(room);
        std::vector<std::string> made;
        for (const BuiltinCall& call : CallsSince(before)) {
            if (call.name.rfind("audio_", 0) != 0 || call.name == "audio_is_playing") continue;
            std::string text = call.name;
            for (const std::string& arg : call.args) text += " " + arg;
            made.push_back(text);
        }
        return made;
    }
};

namespace {

// A value an instance creation code leaves: var of the instance with code n; shift rows compare x or y
// with the placed position moved by value.
struct Expect {
    int room;
    int n;
    const char* var;
    double value;
    bool shift = false;
};

const Expect EXPECTED[] = {
    {ROOM_Test_Level, 678, "direction", 90},
    {ROOM_Test_Level, 679, "direction", 180},
    {ROOM_Test_Level, 680, "direction", 270},
    {ROOM_Road_To_Dunhollow, 682, "roomto", 2},
    {ROOM_Road_To_Dunhollow, 683, "sx", 448},
    {ROOM_Road_To_Dunhollow, 684, "sy", 5008},
    {ROOM_Road_To_Dunhollow, 685, "roomto", 2},
    {ROOM_Road_To_Dunhollow, 686, "y", 16, true},
    {ROOM_Road_To_Dunhollow, 686, "x", -1, true},
    {ROOM_Dunhollow_Forest, 688, "checkpointroom", 2},
    {ROOM_Dunhollow_Forest, 689, "direction", 90},
    {ROOM_Dunhollow_Forest, 690, "roomto", 3},
    {ROOM_Dunhollow_Forest, 690, "sx", 64},
    {ROOM_Dunhollow_Forest, 690, "sy", 224},
    {ROOM_Mirrathe_Chat, 692, "watch", 1},
    {ROOM_Mirrathe_Chat, 692, "watchobj", 65},
    {ROOM_Mirrathe_Chat, 693, "canmove", 0},
    {ROOM_Mirrathe_Chat, 693, "direction", 90},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 695, "checkpointroom", 4},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 696, "roomto", 5},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 697, "sx", 5728},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 697, "sy", 1728},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 698, "direction", 270},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 699, "moddir", 180},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 700, "visible", 0},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 703, "visible", 0},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 707, "visible", 0},
    {ROOM_Deep_Dunhollow_Forest, 709, "checkpointroom", 5},
    {ROOM_Deep_Dunhollow_Forest, 710, "roomto", 8},
    {ROOM_Deep_Dunhollow_Forest, 711, "sx", 1888},
    {ROOM_Deep_Dunhollow_Forest, 711, "sy", 3360},
    {ROOM_Deep_Dunhollow_Forest, 712, "direction", 180},
    {ROOM_Barrok_House, 714, "x", -16, true},
    {ROOM_Barrok_House, 714, "direction", 90},
    {ROOM_Barrok_House, 715, "roomto", 8},
    {ROOM_Barrok_House, 715, "sx", 1888},
    {ROOM_Barrok_House, 715, "sy", 2400},
    {ROOM_Abandoned_House, 717, "direction", 90},
    {ROOM_Abandoned_House, 718, "roomto", 8},
    {ROOM_Abandoned_House, 718, "sx", 2400},
    {ROOM_Abandoned_House, 718, "sy", 160},
    {ROOM_Brightmoor, 720, "roomto", 6},
    {ROOM_Brightmoor, 720, "y", -2, true},
    {ROOM_Brightmoor, 721, "sx", 320},
    {ROOM_Brightmoor, 721, "sy", 704},
    {ROOM_Brightmoor, 722, "roomto", 7},
    {ROOM_Brightmoor, 723, "y", -4, true},
    {ROOM_Brightmoor, 723, "sx", 272},
    {ROOM_Brightmoor, 723, "sy", 368},
    {ROOM_Brightmoor, 724, "direction", 90},
    {ROOM_Brightmoor, 726, "x", 16, true},
    {ROOM_Brightmoor, 726, "y", 1, true},
    {ROOM_Brightmoor, 727, "x", 4, true},
    {ROOM_Brightmoor, 727, "checkpointroom", 8},
    {ROOM_Evil_Brightmoor, 729, "roomto", 10},
    {ROOM_Evil_Brightmoor, 730, "sx", 608},
    {ROOM_Evil_Brightmoor, 730, "sy", 32},
    {ROOM_Evil_Brightmoor, 731, "direction", 270},
    {ROOM_Evil_Brightmoor, 732, "roomto", 11},
    {ROOM_Evil_Brightmoor, 733, "sx", 304},
    {ROOM_Evil_Brightmoor, 733, "sy", 752},
    {ROOM_Evil_Brightmoor, 733, "checkpointroom", 9},
    {ROOM_Evil_Dunhollow, 735, "direction", 270},
    {ROOM_Evil_Dunhollow, 736, "y", -3, true},
    {ROOM_Evil_Dunhollow, 736, "x", -16, true},
    {ROOM_Evil_Dunhollow, 736, "checkpointroom", 10},
    {ROOM_Secret_House, 738, "direction", 90},
    {ROOM_Secret_House, 739, "roomto", 9},
    {ROOM_Secret_House, 739, "sx", 1888},
    {ROOM_Secret_House, 739, "sy", 2400},
    {ROOM_Orsolin_Save_Pellidew, 741, "checkpointroom", 12},
    {ROOM_Orsolin_Save_Pellidew, 742, "canmove", 0},
    {ROOM_Orsolin_Save_Pellidew, 743, "watch", 1},
    {ROOM_Orsolin_Save_Pellidew, 743, "watchobj", 67},
    {ROOM_Orsolin_Save_Pellidew, 744, "roomto", 13},
    {ROOM_Orsolin_Save_Pellidew, 744, "sx", 512},
    {ROOM_Orsolin_Save_Pellidew, 744, "sy", 32},
    {ROOM_Leave_Dunhollow, 745, "canmove", 0},
    {ROOM_Leave_Dunhollow, 745, "visible", 0},
    {ROOM_Leave_Dunhollow, 746, "watch", 1},
    {ROOM_Leave_Dunhollow, 746, "watchobj", 70},
};

}  // namespace

TEST_F(RoomCode, EveryInstanceCodeLeavesItsValuesWhenTheRoomIsEntered)
{
    ASSERT_TRUE(Start()) << Console();
    int room = ROOM_Test_Level;
    for (const Expect& e : EXPECTED) {
        if (e.room != RoomIndex()) GotoRoom(e.room);
        room = e.room;
        ASSERT_EQ(RoomIndex(), room);
        CInstance* inst = Placed(room, e.n);
        ASSERT_NE(inst, nullptr) << Data().rooms[size_t(room)].name << " " << e.n;
        double expected = e.value;
        if (e.shift) expected += std::string(e.var) == "x" ? Row(room, e.n)->x : Row(room, e.n)->y;
        EXPECT_EQ(Real(inst, e.var), expected) << Data().rooms[size_t(room)].name << " " << e.n << " " << e.var;
    }
    EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
}

TEST_F(RoomCode, EveryCreationCodeOfTheRoomsIsBound)
{
    // 13 rooms with room code, 57 placed instances with instance code, each bound to its function.
    int rooms = 0, instances = 0;
    for (const Manifest::Room& room : Data().rooms) {
        rooms += room.creationFunction.empty() ? 0 : 1;
        for (const Manifest::Instance& inst : room.instances) instances += inst.creationNumber >= 0 ? 1 : 0;
    }
    EXPECT_EQ(rooms, 13);
    EXPECT_EQ(instances, 57);
    EXPECT_EQ(Data().rooms[ROOM_Test_Level].creationFunction, "qvl_Room_Test_Level_Create");
    EXPECT_TRUE(Data().rooms[ROOM_Leave_Dunhollow].creationFunction.empty());
    EXPECT_EQ(Row(ROOM_Leave_Dunhollow, 746)->creationFunction, "qvl_RoomCC_Leave_Dunhollow_746_Create");
}

namespace {

// What the rescue room's code sees when it silences the sounds: the placed instances alive, and the
// values that their instance code left.
struct RoomCodeView {
    bool ran = false;
    size_t placedAlive = 0;
    double cameraWatch = -1;
    double playerCanmove = -1;
};
RoomCodeView s_View;
std::vector<int> s_PlacedIds;

void SeeTheRoom(Value* result, CInstance*, CInstance*, int, Value*)
{
    s_View.ran = true;
    for (int id : s_PlacedIds) s_View.placedAlive += Variable_FindReadTarget(id) != nullptr ? 1 : 0;
    s_View.cameraWatch = Game::Slot(Variable_FindReadTarget(OBJ_obj_camera), SLOT_watch);
    s_View.playerCanmove = Game::Slot(Variable_FindReadTarget(OBJ_obj_player), SLOT_canmove);
    Value_SetReal(result, 0);
}

}  // namespace

TEST_F(RoomCode, InstanceCodeFollowsItsCreateAndRoomCodeSeesEveryInstance)
{
    ASSERT_TRUE(Start()) << Console();
    // The camera's Create sets watch 0; its instance code, run after it, makes it watch the guide.
    GotoRoom(ROOM_Mirrathe_Chat);
    EXPECT_EQ(Real(Placed(ROOM_Mirrathe_Chat, 692), "watch"), 1);

    // The rescue room's code runs once every placed instance exists with its instance code done, and
    // before the room start events (CONTROL's switch into 3-D).
    s_View = RoomCodeView{};
    s_PlacedIds.clear();
    for (const Manifest::Instance& inst : Data().rooms[ROOM_Orsolin_Save_Pellidew].instances) {
        s_PlacedIds.push_back(inst.id);
    }
    SBuiltinFunction* stopAll = Builtin_GetFunction(GameLink_Builtins[BI_audio_stop_all].slot);
    ASSERT_NE(stopAll, nullptr);
    TRoutine recorder = stopAll->routine;
    stopAll->routine = SeeTheRoom;
    size_t before = Calls().size();
    GotoRoom(ROOM_Orsolin_Save_Pellidew);
    stopAll->routine = recorder;
    EXPECT_TRUE(s_View.ran);
    EXPECT_EQ(s_View.placedAlive, s_PlacedIds.size());
    EXPECT_EQ(s_View.cameraWatch, 1);
    EXPECT_EQ(s_View.playerCanmove, 0);
    std::vector<std::string> names;
    for (const BuiltinCall& call : CallsSince(before)) names.push_back(call.name);
    auto start3d = std::find(names.begin(), names.end(), "d3d_start");
    EXPECT_NE(start3d, names.end()) << "the room start events ran after the room code";
    EXPECT_EQ(GlobalReal("thelightfromheaven"), 1);
    EXPECT_EQ(InstancesOf(OBJ_Ach_The_Light_From_Heaven_Object).size(), 1u);
}

TEST_F(RoomCode, TheAbandonedHouseExitLeadsToTheHauntedTownAfterTheDiscovery)
{
    ASSERT_TRUE(Start()) << Console();
    for (double pastaon : {0.0, 1.0}) {
        SetGlobal("pastaon", pastaon);
        GotoRoom(ROOM_Abandoned_House);
        CInstance* exit = Placed(ROOM_Abandoned_House, 718);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(Real(exit, "roomto"), pastaon == 1 ? ROOM_Evil_Brightmoor : ROOM_Brightmoor);
        EXPECT_EQ(Real(exit, "sx"), 2400);
        EXPECT_EQ(Real(exit, "sy"), 160);
        GotoRoom(ROOM_Test_Level);
    }
}

TEST_F(RoomCode, TheTownBarriersAreGoneOnceTheTownWasEntered)
{
    ASSERT_TRUE(Start()) << Console();
    GotoRoom(ROOM_Brightmoor);
    EXPECT_NE(Placed(ROOM_Brightmoor, 725), nullptr);
    EXPECT_NE(Placed(ROOM_Brightmoor, 726), nullptr);
    SetGlobal("enteredbright", 1);
    GotoRoom(ROOM_Abandoned_House);
    GotoRoom(ROOM_Brightmoor);
    EXPECT_EQ(Placed(ROOM_Brightmoor, 725), nullptr);
    EXPECT_EQ(Placed(ROOM_Brightmoor, 726), nullptr);
    EXPECT_NE(Placed(ROOM_Brightmoor, 727), nullptr);
}

TEST_F(RoomCode, TrophiesAreRaisedOnTheFirstEntryOnlyAndCheckpointsOnEvery)
{
    ASSERT_TRUE(Start()) << Console();
    struct Trophy {
        int room;
        const char* flag;
        int popup;
    };
    const Trophy trophies[] = {
        {ROOM_Brightmoor, "townofhumbleorigins", OBJ_Ach_Town_Of_Humble_Origins_Object},
        {ROOM_Secret_House, "thefillyfromhome", OBJ_Ach_The_Filly_From_Home_Object},
        {ROOM_Orsolin_Save_Pellidew, "thelightfromheaven", OBJ_Ach_The_Light_From_Heaven_Object},
    };
    for (const Trophy& t : trophies) {
        EXPECT_EQ(GlobalReal(t.flag), 0) << t.flag;
        GotoRoom(t.room);
        EXPECT_EQ(InstancesOf(t.popup).size(), 1u) << t.flag;
        EXPECT_EQ(GlobalReal(t.flag), 1) << t.flag;
        // A second entry makes no second pop-up (the first one is persistent and may still be there).
        double firstId = Real(InstancesOf(t.popup).front(), "id");
        SetGlobal("checkpointroom", -1);
        GotoRoom(ROOM_Road_To_Dunhollow);  // not room 0, whose Initialize_Globalvars clears the flags
        GotoRoom(t.room);
        for (CInstance* popup : InstancesOf(t.popup)) EXPECT_EQ(Real(popup, "id"), firstId) << t.flag;
        if (t.room != ROOM_Secret_House) EXPECT_EQ(GlobalReal("checkpointroom"), t.room) << t.flag;
    }
}

TEST_F(RoomCode, EachRoomKeepsOrSwitchesItsMusic)
{
    ASSERT_TRUE(Start()) << Console();
    using Calls = std::vector<std::string>;
    // Nothing playing: every rule starts its own loop (priority 10, looping).
    EXPECT_EQ(MusicCalls(ROOM_Dunhollow_Forest, false), Calls{"audio_play_sound 108 10 1"});
    EXPECT_EQ(MusicCalls(ROOM_Brightmoor, false), Calls{"audio_play_sound 109 10 1"});
    EXPECT_EQ(MusicCalls(ROOM_Evil_Dunhollow, false), Calls{"audio_play_sound 107 10 1"});
    // Everything playing: the outdoor music goes on without a restart, the town stops the outdoor loop,
    // the haunted rooms stop both.
    EXPECT_EQ(MusicCalls(ROOM_Road_To_Dunhollow, true), Calls{});
    EXPECT_EQ(MusicCalls(ROOM_Barrok_House, true), Calls{"audio_stop_sound 108"});
    EXPECT_EQ(MusicCalls(ROOM_Evil_Brightmoor, true), (Calls{"audio_stop_sound 108", "audio_stop_sound 109"}));
    // The secret house leaves the music alone; the rescue silences every sound.
    EXPECT_EQ(MusicCalls(ROOM_Secret_House, true), Calls{});
    EXPECT_EQ(MusicCalls(ROOM_Orsolin_Save_Pellidew, true), Calls{"audio_stop_all"});
    for (int room :
         {ROOM_Test_Level, ROOM_Mirrathe_Chat, ROOM_Dunhollow_Forest_Post_Mirrathe, ROOM_Deep_Dunhollow_Forest}) {
        EXPECT_EQ(MusicCalls(room, false), Calls{"audio_play_sound 108 10 1"}) << room;
    }
    EXPECT_EQ(MusicCalls(ROOM_Abandoned_House, false), Calls{"audio_play_sound 109 10 1"});
    EXPECT_EQ(MusicCalls(ROOM_Leave_Dunhollow, false), Calls{});
}
