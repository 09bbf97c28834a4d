// Nightmare_Wickfern_Chat: Wickfern's nightmare form tells of the curse.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("The curse struck her on this very night....", 81, 95, NONE),
    Line("She bore a mark...#and so was removed.", SAME, 96, 95),
};

}  // namespace

void qvl_Object_Nightmare_Wickfern_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Nightmare_Wickfern_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::RED);
}

void qvl_Object_Nightmare_Wickfern_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 2) {
        Dialogue::StopIfPlaying(self, other, 96);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
