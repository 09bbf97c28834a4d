// Nivella_2_Chat: Nivella thanks Barrok for the gem, and he thanks the player.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Oh Barrok, you shouldn't have. Your love is enough", 74, 54, NONE),
    Line("Thank you again!", 76, 63, 54),
};

}  // namespace

void qvl_Object_Nivella_2_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Nivella_2_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK_LEVEL);
}

void qvl_Object_Nivella_2_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 2) {
        Dialogue::GiveControlBack();
        Dialogue::StopIfPlaying(self, other, 63);
        Instance_Destroy(self);
    }
}
