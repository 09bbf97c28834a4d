// Orsolin_3_Chat: the guide finds the filly in the dark; both walk off by themselves.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Pearwillow! There you are! I've been looking everywhere!", 70, 88, NONE),
    Line("Morr!", 65, 50, 88),
    Line("Let's get out of here right now. This place gives me the shivers!!!", 70, 89, 50),
};

}  // namespace

void qvl_Object_Orsolin_3_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Orsolin_3_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Orsolin_3_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 3) {
        Dialogue::StopIfPlaying(self, other, 89);
        SetVarOf(OBJ_obj_player, VAR_speed, 2);
        SetSlotOf(OBJ_Orsolin_4, SLOT_moddir, 270);
        SetVarOf(OBJ_Orsolin_4, VAR_hspeed, 2);
        Instance_Destroy(self);
    }
}
