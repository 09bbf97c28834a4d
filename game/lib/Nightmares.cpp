// Nightmares: model, aim, walls and catch of the nightmare creatures.
#include "Nightmares.h"

#include "StorySupport.h"

namespace Game {

namespace {

// Behaviour shared by the nightmare creatures, which keeps its state in instance variables and
// slots and none of its own. The three catches differ in what they stop, but each returns early if
// an OBJ_Death_Chat instance exists and otherwise creates one. That instance is therefore the
// latch: while it lives, further touches by any creature change nothing here.
constexpr double CREATURE_BODY = 95;
constexpr double CREATURE_HEAD = 94;
constexpr int CAUGHT_SOUND = 3;
constexpr int CAUGHT_SOUND_PRIORITY = 10;
constexpr int FOREST_MUSIC = 108;
constexpr int CAUGHT_SCENERY = 98;

bool DeathMessageRuns(CInstance* self, CInstance* player)
{
    return Instance_Exists(self, player, OBJ_Death_Chat);
}

void PlayCaughtSound(CInstance* self, CInstance* player)
{
    Call(self, player, BI_audio_play_sound, {CAUGHT_SOUND, CAUGHT_SOUND_PRIORITY, 0});
}

void OpenDeathMessage()
{
    Instance_Create(0, 0, OBJ_Death_Chat);
}

// Every live instance's my_tex takes the one texture of the caught scenery.
void RetextureEverything(CInstance* self, CInstance* player)
{
    With(self, player, -3, [](CInstance* inst, CInstance* creature) {
        SetTextureSlot(inst, creature, SLOT_my_tex, CAUGHT_SCENERY);
    });
}

void StopSelf(CInstance* self)
{
    SetSlot(self, SLOT_talk, 0);
    SetSlot(self, SLOT_move, 0);
    SetVar(self, VAR_speed, 0);
}

}  // namespace

void NightmareCreature_Write(CInstance* self, double z)
{
    NightmareModel_Write(self, CREATURE_BODY, CREATURE_HEAD);
    // Set after the model, because ShapeModel_Write stores a model's own z in this same slot and
    // would overwrite an earlier height.
    SetSlot(self, SLOT_z, z);
}

double DistanceToPlayer(CInstance* self, CInstance* other)
{
    return Call(self, other, BI_distance_to_object, {OBJ_obj_player});
}

void AimAtPlayer(CInstance* self, double offset)
{
    CInstance* player = First(OBJ_obj_player);
    // Without a player, direction and moddir keep their previous values.
    if (player == nullptr) return;
    SetVar(self, VAR_direction, DirectionTo(self, Var(player, VAR_x), Var(player, VAR_y)));
    // The sum is not wrapped here: direction 300 with offset 90 gives moddir 390.
    SetSlot(self, SLOT_moddir, Var(self, VAR_direction) + offset);
}

void TakeBackX(CInstance* self)
{
    // Only x goes back, so the frame's motion along y remains and the creature can slide along the
    // wall.
    SetVar(self, VAR_x, Var(self, VAR_xprevious));
}

void TakeBackY(CInstance* self)
{
    SetVar(self, VAR_y, Var(self, VAR_yprevious));
}

void CatchByChaser(CInstance* self, CInstance* player)
{
    if (DeathMessageRuns(self, player)) return;
    StopSelf(self);
    SetSlot(player, SLOT_canmove, 0);
    Call(self, player, BI_audio_stop_sound, {FOREST_MUSIC});
    PlayCaughtSound(self, player);
    OpenDeathMessage();
    RetextureEverything(self, player);
}

void CatchByFollower(CInstance* self, CInstance* player)
{
    // A hidden follower can touch the player without any effect.
    if (!Equal(Var(self, VAR_visible), 1) || DeathMessageRuns(self, player)) return;
    StopSelf(self);
    SetSlot(player, SLOT_canmove, 0);
    OpenDeathMessage();
    PlayCaughtSound(self, player);
    RetextureEverything(self, player);
}

// Unlike the other two catches, this one skips StopSelf, so the speaker's talk, move and speed
// stay as they were.
void CatchBySpeaker(CInstance* self, CInstance* player)
{
    if (DeathMessageRuns(self, player)) return;
    SetSlot(player, SLOT_canmove, 0);
    OpenDeathMessage();
    PlayCaughtSound(self, player);
    RetextureEverything(self, player);
}

}  // namespace Game
