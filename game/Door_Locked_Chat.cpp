// Door_Locked_Chat: the player curses the locked door.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Darn it! The door's locked!", 62, 35, NONE),
};

}  // namespace

void qvl_Object_Door_Locked_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Door_Locked_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Door_Locked_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::StopIfPlaying(self, other, 35);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
