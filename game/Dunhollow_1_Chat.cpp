// Dunhollow_1_Chat: the player calls out to an unseen stranger in the forest.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Hello? Who's there?", 61, 29, NONE),
};

}  // namespace

void qvl_Object_Dunhollow_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Dunhollow_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::CREDIT);
}

void qvl_Object_Dunhollow_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::StopIfPlaying(self, other, 29);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
