// Orsolin_2_Chat: the fallen log across the path. Its closing block pushes the log and hides the conversation,
// which stays in the room for good, as the pony stays held.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

constexpr int FALLEN_LOG = 100837;  // the Fallen_Log_Object placed in the room

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("How did this tree fall down here?", 67, 81, NONE),
    Line("Um... maybe...#ghosts did?", 61, 28, 81),
    Line("Ha! There's no such thing as ghosts, silly.", 66, 82, 28),
    Line("I'll just move it myself.", 67, 83, 82),
    Line("Hnnngh!", 59, 84, 83),
};

}  // namespace

void qvl_Object_Orsolin_2_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Orsolin_2_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Orsolin_2_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 5) {
        Dialogue::StopIfPlaying(self, other, 84);
        // The log slides until it stops by itself at x 708, where it opens the next conversation.
        SetVarOf(FALLEN_LOG, VAR_hspeed, 2);
        SetVar(self, VAR_visible, 0);
    }
}
