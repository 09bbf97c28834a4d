// Wickfern_1_Chat: the player is surprised that ponies live in the forest.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("I never knew that there were ponies living out in the forest!", 61, 34, NONE),
    Line("Other visitors have said the same thing...", 78, 93, 34),
    Line("We have everything that we need right here, so we rarely ever leave.", SAME, 94, 93),
};

}  // namespace

void qvl_Object_Wickfern_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Wickfern_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Wickfern_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 3) {
        Dialogue::StopIfPlaying(self, other, 94);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
