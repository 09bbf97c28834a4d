// Dunhollow_2_Chat: the player asks whether the one she looks for is out here.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("A-are you out here?", 61, 30, NONE),
};

}  // namespace

void qvl_Object_Dunhollow_2_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Dunhollow_2_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::CREDIT);
}

void qvl_Object_Dunhollow_2_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::GiveControlBack();
        Dialogue::StopIfPlaying(self, other, 30);
        Instance_Destroy(self);
    }
}
