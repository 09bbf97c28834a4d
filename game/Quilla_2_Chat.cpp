// Quilla_2_Chat: the third character learns her talent; its end brings in the light-bringing guide and wakes
// the final nightmare.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Is that a magnifying glass, your mark?", 61, 49, NONE),
    Line("Yes! I found out my talent is finding things", 83, 103, 49),
    Line("Now I finally understand my mark!!!", SAME, 104, 103),
    Line("", 84, NONE, NONE),
    Line("I will find you a way out. I promise!!", SAME, 105, 104),
};

}  // namespace

void qvl_Object_Quilla_2_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Quilla_2_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Quilla_2_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 5) {
        Instance_Create(5824, static_cast<float>(Var(First(OBJ_Quilla_3), VAR_y)), OBJ_Orsolin_Lightbringer);
        Dialogue::StopIfPlaying(self, other, 105);
        With(self, other, OBJ_Nightmare_Endwrath, [](CInstance* nightmare, CInstance* chat) { Call(nightmare, chat, BI_event_user, {0}); });
        Instance_Destroy(self);
    }
}
