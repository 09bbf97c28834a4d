// Nightmare_Barrok_Chat: Barrok's nightmare form, come down the map.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("We only want to be friends", 82, 64, NONE),
    Line("Please stay...#The others would be so upset.", SAME, 65, 64),
};

}  // namespace

void qvl_Object_Nightmare_Barrok_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
    // The walk opens this conversation without any talk key, so the player is held here; the
    // ending gives control back.
    SetSlotOf(OBJ_obj_player, SLOT_canmove, 0);
}

void qvl_Object_Nightmare_Barrok_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::RED);
}

void qvl_Object_Nightmare_Barrok_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    // Matches the two rows of LINES and must change with them.
    if (part == 2) {
        // Voice 65 belongs to the last page, and no later row is there to stop it; voice 64 is
        // stopped by the second row.
        Dialogue::StopIfPlaying(self, other, 65);
        SetSlotOf(OBJ_obj_camera, SLOT_watch, 0);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
