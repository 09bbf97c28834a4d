// Tobrin_1_Chat: the player asks Tobrin about talent marks.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Why don't the ponies here have any talent marks??", 61, 33, NONE),
    Line("Talent what??", 77, 9, 33),
    Line("I'm sorry, little one, I have no idea what you're talking about!!", SAME, 10, 9),
};

}  // namespace

void qvl_Object_Tobrin_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Tobrin_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Tobrin_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 3) {
        Dialogue::GiveControlBack();
        Dialogue::StopIfPlaying(self, other, 10);
        Instance_Destroy(self);
    }
}
