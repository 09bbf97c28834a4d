// RoomCode: the creation code of the rooms and of their placed instances. Room code chooses the room's
// music, records the checkpoint and raises a first-visit trophy; instance code sets the room exits'
// destinations and adjusts single instances (heading, position, visibility, the camera's target, the
// player's control). Instance code runs right after its instance's Create, room code after all of the
// room's instances.
#include "lib/StorySupport.h"

using namespace Game;

// ---------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr int MUSIC_HAUNTED = SND_snd_music_haunted;
constexpr int MUSIC_OUTDOOR = SND_snd_music_outdoor;
constexpr int MUSIC_TOWN = SND_snd_music_town;
// Passed as the priority of audio_play_sound, which ranks sounds against each other when there are
// more of them than free channels.
constexpr int MUSIC_PRIORITY = 10;
constexpr double TROPHY_X = 224;
constexpr double TROPHY_Y = 272;

// The built-in answers with a number, so comparing it with 0.5 turns 0 into false and 1 into true.
bool Playing(CInstance* self, CInstance* other, int sound)
{
    return Call(self, other, BI_audio_is_playing, {sound}) > 0.5;
}

// Does nothing when the sound is silent, so callers can name a track without knowing which room
// the player came from.
void StopIfPlaying(CInstance* self, CInstance* other, int sound)
{
    if (Playing(self, other, sound)) Call(self, other, BI_audio_stop_sound, {sound});
}

// Music already playing goes on without a restart.
void PlayLoop(CInstance* self, CInstance* other, int sound)
{
    // The final 1 makes the sound loop. It then plays on through room changes until something
    // stops it, which is why neighbouring rooms can ask for the same track without a break in it.
    if (!Playing(self, other, sound)) Call(self, other, BI_audio_play_sound, {sound, MUSIC_PRIORITY, 1});
}

// Stops no other track, unlike TownMusic and HauntedMusic, so a town or haunted loop already
// playing would sound together with this one.
void OutdoorMusic(CInstance* self, CInstance* other)
{
    PlayLoop(self, other, MUSIC_OUTDOOR);
}

void TownMusic(CInstance* self, CInstance* other)
{
    // The outdoor loop never ends by itself, so it has to be stopped here or both tracks would
    // play at once.
    StopIfPlaying(self, other, MUSIC_OUTDOOR);
    PlayLoop(self, other, MUSIC_TOWN);
}

// Stops the town track as well, because the door of Abandoned_House, a room with town music, can
// lead straight into Evil_Brightmoor.
void HauntedMusic(CInstance* self, CInstance* other)
{
    StopIfPlaying(self, other, MUSIC_OUTDOOR);
    StopIfPlaying(self, other, MUSIC_TOWN);
    PlayLoop(self, other, MUSIC_HAUNTED);
}

// Records the room alone, not a position. The room is read through self, so any instance can pass
// itself, and room code and instance code share this helper. A later call overwrites the earlier
// room.
void Checkpoint(CInstance* self)
{
    SetGlobal(GLOBAL_checkpointroom, Var(self, VAR_room));
}

// The trophy's pop-up appears the first time only; the flag remembers it for the rest of the run.
void Trophy(int flag, int popup)
{
    // Here flag is the index of a global variable, not its value, and popup is an object index.
    // Any value other than 0 counts as already shown.
    if (!Equal(Global(flag), 0)) return;
    Instance_Create(static_cast<float>(TROPHY_X), static_cast<float>(TROPHY_Y), popup);
    SetGlobal(flag, 1);
}

// Only stores the three values on the exit instance; no room change happens here. Calling it again
// replaces all three.
void Exit(CInstance* exit, int roomto, double sx, double sy)
{
    SetSlot(exit, SLOT_roomto, roomto);
    SetSlot(exit, SLOT_sx, sx);
    SetSlot(exit, SLOT_sy, sy);
}

// Moves the instance relative to where the room placed it, so a second call would move it again.
// An axis with a shift of 0 is not written at all.
void Shift(CInstance* self, double dx, double dy)
{
    if (dy != 0) SetVar(self, VAR_y, Var(self, VAR_y) + dy);
    if (dx != 0) SetVar(self, VAR_x, Var(self, VAR_x) + dx);
}

// Takes an object index rather than an instance, so this call does not need the target to exist
// yet. The flag and the target are set together, as the end of Quilla_1_Chat also does.
void Watch(CInstance* camera, int object)
{
    SetSlot(camera, SLOT_watch, 1);
    SetSlot(camera, SLOT_watchobj, object);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Room code
// ---------------------------------------------------------------------------------------------------

void qvl_Room_Test_Level_Create(CInstance* self, CInstance* other)
{
    OutdoorMusic(self, other);
}

void qvl_Room_Road_To_Dunhollow_Create(CInstance* self, CInstance* other)
{
    OutdoorMusic(self, other);
}

void qvl_Room_Dunhollow_Forest_Create(CInstance* self, CInstance* other)
{
    OutdoorMusic(self, other);
}

void qvl_Room_Mirrathe_Chat_Create(CInstance* self, CInstance* other)
{
    OutdoorMusic(self, other);
}

void qvl_Room_Dunhollow_Forest_Post_Mirrathe_Create(CInstance* self, CInstance* other)
{
    OutdoorMusic(self, other);
}

void qvl_Room_Deep_Dunhollow_Forest_Create(CInstance* self, CInstance* other)
{
    OutdoorMusic(self, other);
}

void qvl_Room_Barrok_House_Create(CInstance* self, CInstance* other)
{
    // The same track as in Brightmoor, so walking between the town and this house leaves the music
    // running instead of restarting it.
    TownMusic(self, other);
}

void qvl_Room_Abandoned_House_Create(CInstance* self, CInstance* other)
{
    TownMusic(self, other);
}

void qvl_Room_Brightmoor_Create(CInstance* self, CInstance* other)
{
    TownMusic(self, other);
    Checkpoint(self);
    // The town is entered again from its houses; from the second visit on the flag is 1 and this
    // call returns at once.
    Trophy(GLOBAL_townofhumbleorigins, OBJ_Ach_Town_Of_Humble_Origins_Object);
}

void qvl_Room_Evil_Brightmoor_Create(CInstance* self, CInstance* other)
{
    HauntedMusic(self, other);
    Checkpoint(self);
}

void qvl_Room_Evil_Dunhollow_Create(CInstance* self, CInstance* other)
{
    HauntedMusic(self, other);
    Checkpoint(self);
}

void qvl_Room_Secret_House_Create(CInstance*, CInstance*)
{
    // No music call: the haunted loop started in Evil_Brightmoor, whose exits lead here, simply
    // continues. No checkpoint is recorded either, so the last one stays in force.
    Trophy(GLOBAL_thefillyfromhome, OBJ_Ach_The_Filly_From_Home_Object);
}

void qvl_Room_Orsolin_Save_Pellidew_Create(CInstance* self, CInstance* other)
{
    // Silences every sound, voices included, not just the three music tracks. No loop is started
    // afterwards, so the room begins without music.
    Call(self, other, BI_audio_stop_all);
    Trophy(GLOBAL_thelightfromheaven, OBJ_Ach_The_Light_From_Heaven_Object);
}

// ---------------------------------------------------------------------------------------------------
// Instance code, room by room
// ---------------------------------------------------------------------------------------------------

void qvl_RoomCC_Test_Level_678_Create(CInstance* self, CInstance*)
{
    // In degrees. For figures that ShapeModelRenderer turns by their direction, 90 faces -x, 180
    // faces +y and 270 faces +x.
    SetVar(self, VAR_direction, 90);
}

void qvl_RoomCC_Test_Level_679_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 180);
}

void qvl_RoomCC_Test_Level_680_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 270);
}

void qvl_RoomCC_Road_To_Dunhollow_682_Create(CInstance* self, CInstance*)
{
    // Instances 682 to 685 all carry this same destination, so a new arrival point has to be
    // entered in all four.
    Exit(self, ROOM_Dunhollow_Forest, 448, 5008);
}

void qvl_RoomCC_Road_To_Dunhollow_683_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Dunhollow_Forest, 448, 5008);
}

void qvl_RoomCC_Road_To_Dunhollow_684_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Dunhollow_Forest, 448, 5008);
}

void qvl_RoomCC_Road_To_Dunhollow_685_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Dunhollow_Forest, 448, 5008);
}

void qvl_RoomCC_Road_To_Dunhollow_686_Create(CInstance* self, CInstance*)
{
    // An instance placed at (100, 200) ends at (99, 216).
    Shift(self, -1, 16);
}

void qvl_RoomCC_Dunhollow_Forest_688_Create(CInstance* self, CInstance*)
{
    // This room's own code only starts music, so the checkpoint depends on this instance: without
    // it in the room, none would be recorded here.
    Checkpoint(self);
}

void qvl_RoomCC_Dunhollow_Forest_689_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 90);
}

void qvl_RoomCC_Dunhollow_Forest_690_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Mirrathe_Chat, 64, 224);
}

void qvl_RoomCC_Mirrathe_Chat_692_Create(CInstance* self, CInstance*)
{
    Watch(self, OBJ_Orsolin_2);
}

void qvl_RoomCC_Mirrathe_Chat_693_Create(CInstance* self, CInstance*)
{
    // The player starts without control and stays so until other code sets canmove again.
    SetSlot(self, SLOT_canmove, 0);
    SetVar(self, VAR_direction, 90);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_695_Create(CInstance* self, CInstance*)
{
    Checkpoint(self);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_696_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Deep_Dunhollow_Forest, 5728, 1728);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_697_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Deep_Dunhollow_Forest, 5728, 1728);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_698_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 270);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_699_Create(CInstance* self, CInstance*)
{
    // Sets moddir, not direction: a figure drawn by moddir, as Orsolin_Guidance is, would not turn
    // on screen if only its direction changed.
    SetSlot(self, SLOT_moddir, 180);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_700_Create(CInstance* self, CInstance*)
{
    // Instances 700 to 707 all start hidden. An invisible instance skips its draw event but still
    // runs its step and collision events, and other code can show it later by setting visible to
    // 1.
    SetVar(self, VAR_visible, 0);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_701_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_visible, 0);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_702_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_visible, 0);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_703_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_visible, 0);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_704_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_visible, 0);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_705_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_visible, 0);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_706_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_visible, 0);
}

void qvl_RoomCC_Dunhollow_Forest_Post_Mirrathe_707_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_visible, 0);
}

void qvl_RoomCC_Deep_Dunhollow_Forest_709_Create(CInstance* self, CInstance*)
{
    Checkpoint(self);
}

void qvl_RoomCC_Deep_Dunhollow_Forest_710_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Brightmoor, 1888, 3360);
}

void qvl_RoomCC_Deep_Dunhollow_Forest_711_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Brightmoor, 1888, 3360);
}

void qvl_RoomCC_Deep_Dunhollow_Forest_712_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 180);
}

void qvl_RoomCC_Barrok_House_714_Create(CInstance* self, CInstance*)
{
    Shift(self, -16, 0);
    SetVar(self, VAR_direction, 90);
}

void qvl_RoomCC_Barrok_House_715_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Brightmoor, 1888, 2400);
}

void qvl_RoomCC_Abandoned_House_717_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 90);
}

// Once the discovery has been made the house's door leads into the haunted town.
void qvl_RoomCC_Abandoned_House_718_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Brightmoor, 2400, 160);
    // Replaces the room only; 2400 and 160 stay valid for both towns. The flag is read once, when
    // this instance is created.
    if (Equal(Global(GLOBAL_pastaon), 1)) SetSlot(self, SLOT_roomto, ROOM_Evil_Brightmoor);
}

void qvl_RoomCC_Brightmoor_720_Create(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_roomto, ROOM_Barrok_House);
    Shift(self, 0, -2);
    SetSlot(self, SLOT_sx, 320);
    SetSlot(self, SLOT_sy, 704);
}

void qvl_RoomCC_Brightmoor_721_Create(CInstance* self, CInstance* other)
{
    // Shares the code of 720, shift included, so a change there moves and redirects both
    // instances.
    qvl_RoomCC_Brightmoor_720_Create(self, other);
}

void qvl_RoomCC_Brightmoor_722_Create(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_roomto, ROOM_Abandoned_House);
    Shift(self, 0, -4);
    SetSlot(self, SLOT_sx, 272);
    SetSlot(self, SLOT_sy, 368);
}

void qvl_RoomCC_Brightmoor_723_Create(CInstance* self, CInstance* other)
{
    qvl_RoomCC_Brightmoor_722_Create(self, other);
}

void qvl_RoomCC_Brightmoor_724_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 90);
}

// Two pieces that keep the player in the square until the town has been entered once.
void qvl_RoomCC_Brightmoor_725_Create(CInstance* self, CInstance*)
{
    // Create has already run by now, so the piece exists briefly before it is removed.
    if (Equal(Global(GLOBAL_enteredbright), 1)) Instance_Destroy(self);
}

void qvl_RoomCC_Brightmoor_726_Create(CInstance* self, CInstance*)
{
    Shift(self, 16, 1);
    if (Equal(Global(GLOBAL_enteredbright), 1)) Instance_Destroy(self);
}

void qvl_RoomCC_Brightmoor_727_Create(CInstance* self, CInstance*)
{
    Shift(self, 4, 0);
}

void qvl_RoomCC_Evil_Brightmoor_729_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Evil_Dunhollow, 608, 32);
}

void qvl_RoomCC_Evil_Brightmoor_730_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Evil_Dunhollow, 608, 32);
}

void qvl_RoomCC_Evil_Brightmoor_731_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 270);
}

void qvl_RoomCC_Evil_Brightmoor_732_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Secret_House, 304, 752);
}

void qvl_RoomCC_Evil_Brightmoor_733_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Secret_House, 304, 752);
}

void qvl_RoomCC_Evil_Dunhollow_735_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 270);
}

void qvl_RoomCC_Evil_Dunhollow_736_Create(CInstance* self, CInstance*)
{
    Shift(self, -16, -3);
}

void qvl_RoomCC_Secret_House_738_Create(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, 90);
}

void qvl_RoomCC_Secret_House_739_Create(CInstance* self, CInstance*)
{
    // The same numbers as the exit from Barrok_House to Brightmoor, but leading to the haunted
    // town.
    Exit(self, ROOM_Evil_Brightmoor, 1888, 2400);
}

void qvl_RoomCC_Orsolin_Save_Pellidew_741_Create(CInstance* self, CInstance*)
{
    Checkpoint(self);
}

void qvl_RoomCC_Orsolin_Save_Pellidew_742_Create(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_canmove, 0);
}

void qvl_RoomCC_Orsolin_Save_Pellidew_743_Create(CInstance* self, CInstance*)
{
    Watch(self, OBJ_Orsolin_4);
}

void qvl_RoomCC_Orsolin_Save_Pellidew_744_Create(CInstance* self, CInstance*)
{
    Exit(self, ROOM_Leave_Dunhollow, 512, 32);
}

void qvl_RoomCC_Leave_Dunhollow_745_Create(CInstance* self, CInstance*)
{
    // Taking control away does not hide the player, so both are set; the camera gets Camera_Target
    // to watch instead.
    SetSlot(self, SLOT_canmove, 0);
    SetVar(self, VAR_visible, 0);
}

void qvl_RoomCC_Leave_Dunhollow_746_Create(CInstance* self, CInstance*)
{
    Watch(self, OBJ_Camera_Target);
}
