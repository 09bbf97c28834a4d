// Barrok_1_Chat: Barrok tells of the gift he lost.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("...", 75, NONE, NONE),
    Line("Hello.", SAME, 55, NONE),
    Line("What's wrong?", 61, 32, 55),
    Line("It's nothing.", 75, 56, 32),
    Line("Fine. I'll tell you.", 76, 57, 56),
    Line("Do you see Nivella over there? I meant to give her a gift tonight......", SAME, 58, 57),
    Line("But I lost it, and I can't find it.", SAME, 59, 58),
    Line("It was so beautiful..", 75, 60, 59),
};

}  // namespace

void qvl_Object_Barrok_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Barrok_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Barrok_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    // Space returns the index of the page just reached: the eight pages are 0 to 7, so 8 means the
    // press came on the last one. Adding or removing a page must change this number too.
    if (part == 8) {
        // Voice 60 belongs to the last page, so no later page is left to stop it.
        Dialogue::StopIfPlaying(self, other, 60);
        Dialogue::GiveControlBack();
        // While this instance exists, Barrok's talk event opens no other conversation.
        Instance_Destroy(self);
    }
}
