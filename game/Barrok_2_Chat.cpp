// Barrok_2_Chat: Barrok takes the gem the player found, and walks off to give it.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("You found it!", 76, 61, NONE),
    Line("Oh, this is the gem? Here, it's yours again.", 61, 40, 61),
    Line("Thank you, thank you so much!!!", 76, 62, 40),
};

}  // namespace

void qvl_Object_Barrok_2_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Barrok_2_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Barrok_2_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 3) {
        Dialogue::StopIfPlaying(self, other, 62);
        // Barrok walks off along his markers.
        SetVarOf(OBJ_Barrok_1_Object, VAR_sprite_index, 13);
        SetVarOf(OBJ_Barrok_1_Object, VAR_vspeed, 3);
        Dialogue::GiveControlBack();
        SetGlobal(GLOBAL_gavegem, 1);
        Instance_Destroy(self);
    }
}
