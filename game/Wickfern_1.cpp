// Wickfern_1: Wickfern's story placement, always facing 90. Talking to it stops the player and opens
// Wickfern's conversation, again after each one has ended.
#include "lib/TownModels.h"

using namespace Game;

namespace {
constexpr double HEADING = 90;
}  // namespace

void qvl_Object_Wickfern_1_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, HEADING);
    ShapeModel_Write(self, WICKFERN_MODEL);
}

void qvl_Object_Wickfern_1_Step_0(CInstance* self, CInstance*) { ShapeModel_Animate(self); }

void qvl_Object_Wickfern_1_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), UNTWISTED);
}

void qvl_Object_Wickfern_1_Other_10(CInstance* self, CInstance* other)
{
    OpenConversation(self, other, OBJ_Wickfern_1_Chat);
}
