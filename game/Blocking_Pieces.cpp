// The pieces that stand in the player's way in the plane of the room: the haunted rock, the middle wall
// of a house, the fallen log (which comes to rest at the end of its roll), the fire of the fireplace
// (which awards an achievement at the first touch) and the two talker parents, whose collision makes
// every character derived from them block like a 32-unit square.
#include "lib/LevelPieces.h"

using namespace Game;

namespace {

constexpr double LOG_REST_X = 708;
constexpr int FIRE_SPRITE = 42;
constexpr double FIREPROOF_POPUP_X = 224;
constexpr double FIREPROOF_POPUP_Y = 272;

// d3d_draw_block from the piece's corner at height 0, w along x, d along y and h high.
void DrawBlock(CInstance* self, CInstance* other, double w, double d, double h)
{
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    DrawTextured(self, other, BI_d3d_draw_block, x, y, 0, x + w, y + d, h, SLOT_my_tex, 1, 1);
}

}  // namespace

void qvl_Object_Evil_Rock_Object_Create_0(CInstance* self, CInstance* other)
{
    SetTexture(self, other, SLOT_my_tex, 54);
}
void qvl_Object_Evil_Rock_Object_Collision_5(CInstance* self, CInstance* other) { BlockPlayer(self, other, 64); }
void qvl_Object_Evil_Rock_Object_Draw_0(CInstance* self, CInstance* other) { DrawBlock(self, other, 64, 64, 64); }

void qvl_Object_Barrok_House_Wall_Middle_Object_Create_0(CInstance* self, CInstance* other)
{
    SetTexture(self, other, SLOT_my_tex, 42);
}
void qvl_Object_Barrok_House_Wall_Middle_Object_Collision_5(CInstance* self, CInstance* other)
{
    BlockPlayer(self, other, 32);
}
void qvl_Object_Barrok_House_Wall_Middle_Object_Draw_0(CInstance* self, CInstance* other)
{
    DrawBlock(self, other, 32, 32, 32);
}

void qvl_Object_Fallen_Log_Object_Create_0(CInstance* self, CInstance* other)
{
    SetTexture(self, other, SLOT_my_tex, 72);
    SetSlot(self, SLOT_alreadystop, 0);
}

// A conversation sets the log rolling; once it reaches its resting place it stops and the next
// conversation begins.
void qvl_Object_Fallen_Log_Object_Step_0(CInstance* self, CInstance*)
{
    if (!Equal(Slot(self, SLOT_alreadystop), 0) || Less(Var(self, VAR_x), LOG_REST_X)) return;
    SetVar(self, VAR_hspeed, 0);
    Instance_Create(0, 0, OBJ_Orsolin_2_2_Chat);
    SetSlot(self, SLOT_alreadystop, 1);
}

void qvl_Object_Fallen_Log_Object_Collision_5(CInstance* self, CInstance* other) { BlockPlayer(self, other, 32); }
void qvl_Object_Fallen_Log_Object_Draw_0(CInstance* self, CInstance* other) { DrawBlock(self, other, 256, 32, 32); }

void qvl_Object_Fire_Fireplace_Object_Create_0(CInstance* self, CInstance* other)
{
    SetSlot(self, SLOT_my_sprite, FIRE_SPRITE);
    SetSlot(self, SLOT_z, 0);
    UserEvent(self, other, 0);
}

void qvl_Object_Fire_Fireplace_Object_Collision_5(CInstance* self, CInstance* other)
{
    if (Equal(Global(GLOBAL_imfireproof), 0)) {
        Instance_Create(FIREPROOF_POPUP_X, FIREPROOF_POPUP_Y, OBJ_Ach_Im_Fireproof_Object);
        SetGlobal(GLOBAL_imfireproof, 1);
    }
    BlockPlayer(self, other, 32);
}

void qvl_Object_Fire_Fireplace_Object_Other_10(CInstance* self, CInstance* other) { PictureExtent(self, other); }
void qvl_Object_Fire_Fireplace_Object_Draw_0(CInstance* self, CInstance* other) { DrawPicture(self, other); }

void qvl_Object_Talker_NPC_Parent_Collision_5(CInstance* self, CInstance* other) { BlockPlayer(self, other, 32); }
void qvl_Object_Talker_NPC_Event1_Parent_Collision_5(CInstance* self, CInstance* other)
{
    BlockPlayer(self, other, 32);
}
