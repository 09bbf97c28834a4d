// Quilla_3_Chat: the third character's farewell, then the fade to the next room; the conversation hides itself.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Goodbye, until later!!", 84, 106, NONE),
};

}  // namespace

void qvl_Object_Quilla_3_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Quilla_3_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Quilla_3_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::StopIfPlaying(self, other, 106);
        Instance_Create(0, 0, OBJ_Black_Fadeout_Nextroom);
        // Hidden, not destroyed: later presses only change count and part.
        SetVar(self, VAR_visible, 0);
    }
}
