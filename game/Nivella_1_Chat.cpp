// Nivella_1_Chat: Nivella sighs that Barrok ignores her.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Sigh... He has ignored me all evening long..", 74, 53, NONE),
};

}  // namespace

void qvl_Object_Nivella_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Nivella_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK_LEVEL);
}

void qvl_Object_Nivella_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::GiveControlBack();
        Dialogue::StopIfPlaying(self, other, 53);
        Instance_Destroy(self);
    }
}
