// Tobrin_1_Object: Tobrin's story placement. The model stands facing 270; talking to it stops the player
// and opens Tobrin's conversation, again after each one has ended.
#include "lib/TownModels.h"

using namespace Game;

namespace {
constexpr double HEADING = 270;
}  // namespace

void qvl_Object_Tobrin_1_Object_Create_0(CInstance* self, CInstance*) { ShapeModel_Write(self, TOBRIN_MODEL); }
void qvl_Object_Tobrin_1_Object_Step_0(CInstance* self, CInstance*) { ShapeModel_Animate(self); }

void qvl_Object_Tobrin_1_Object_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, HEADING, EASED);
}

void qvl_Object_Tobrin_1_Object_Other_10(CInstance* self, CInstance* other)
{
    OpenConversation(self, other, OBJ_Tobrin_1_Chat);
}
