// Murkwell_1: Murkwell's story placement. The model stands facing 180; talking to it stops the player and
// opens Murkwell's conversation, again after each one has ended.
#include "lib/TownModels.h"

using namespace Game;

namespace {
constexpr double HEADING = 180;
}  // namespace

void qvl_Object_Murkwell_1_Create_0(CInstance* self, CInstance*) { ShapeModel_Write(self, MURKWELL_MODEL); }
void qvl_Object_Murkwell_1_Step_0(CInstance* self, CInstance*) { ShapeModel_Animate(self); }
void qvl_Object_Murkwell_1_Draw_0(CInstance* self, CInstance* other) { ShapeModelRenderer(self, other, HEADING, UNTWISTED); }

void qvl_Object_Murkwell_1_Other_10(CInstance* self, CInstance* other)
{
    OpenConversation(self, other, OBJ_Murkwell_1_Chat);
}
