// Nightmare_Tobrin_Chat: Tobrin's nightmare form begs the player to stay, then gives chase.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Stay with us...#please...", 82, 11, NONE),
    Line("We will spare you the fate that we all suffered", SAME, 12, 11),
};

}  // namespace

void qvl_Object_Nightmare_Tobrin_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
    SetSlotOf(OBJ_obj_player, SLOT_canmove, 0);
}

void qvl_Object_Nightmare_Tobrin_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::RED);
}

void qvl_Object_Nightmare_Tobrin_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 2) {
        // The creature takes up the chase as the player gets control back.
        SetSlotOf(OBJ_Nightmare_Tobrin, SLOT_active, 1);
        SetSlotOf(OBJ_Nightmare_Tobrin, SLOT_follow, 1);
        SetVarOf(OBJ_Nightmare_Tobrin, VAR_speed, 4);
        Dialogue::StopIfPlaying(self, other, 12);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
