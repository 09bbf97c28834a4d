// Ashfeld_1: Ashfeld's story placement at the town's gate, turned to 270. Talking to it opens Ashfeld's
// conversation and then stops the player, unless that conversation is already open (the gate's trigger
// opens the same one).
#include "lib/TownModels.h"

using namespace Game;

namespace {
constexpr double HEADING = 270;
}  // namespace

void qvl_Object_Ashfeld_1_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, HEADING);
    ShapeModel_Write(self, ASHFELD_MODEL);
}

void qvl_Object_Ashfeld_1_Step_0(CInstance* self, CInstance*) { ShapeModel_Animate(self); }

void qvl_Object_Ashfeld_1_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), EASED);
}

void qvl_Object_Ashfeld_1_Other_10(CInstance* self, CInstance* other)
{
    OpenConversation(self, other, OBJ_Ashfeld_1_Chat, true);
}
