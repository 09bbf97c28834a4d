// Nightmare_Lesk_Chat: Lesk's nightmare form, risen out of the ground.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Still you fail to understand, even in death.", 80, 98, NONE),
    Line("I failed to protect her, but I stand by my choice.", SAME, 99, 98),
    Line("This is our endless punishment, and we deserve it...", SAME, 100, 99),
    Line("Now run, little filly.", SAME, 101, 100),
};

}  // namespace

void qvl_Object_Nightmare_Lesk_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
    // Nothing in Nightmare_Lesk's Step holds the player before it creates this conversation, so
    // the hold starts here and lasts until the closing block gives control back.
    SetSlotOf(OBJ_obj_player, SLOT_canmove, 0);
}

void qvl_Object_Nightmare_Lesk_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::RED);
}

void qvl_Object_Nightmare_Lesk_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    // 4 is the number of entries in LINES, so adding or removing a page means changing it too.
    if (part == 4) {
        // Each page stops the voice of the page before it; 101 belongs to the last page, so no
        // later page would stop it.
        Dialogue::StopIfPlaying(self, other, 101);
        SetSlotOf(OBJ_obj_camera, SLOT_watch, 0);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
