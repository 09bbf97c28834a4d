// Well_NoCRANK: the well without the crank: the player can try again later.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Something is shining down in that well", 61, 36, NONE),
    Line("The bucket could reach it, but there's no crank to wind it", SAME, 37, 36),
};

}  // namespace

void qvl_Object_Well_NoCRANK_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Well_NoCRANK_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::CREDIT);
}

void qvl_Object_Well_NoCRANK_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 2) {
        Dialogue::StopIfPlaying(self, other, 37);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
