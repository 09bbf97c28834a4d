// Find_CRANK: a crank picked up.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("A crank? I wonder what I could ever use it for...", 61, 51, NONE),
};

}  // namespace

void qvl_Object_Find_CRANK_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Find_CRANK_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::CREDIT);
}

void qvl_Object_Find_CRANK_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::StopIfPlaying(self, other, 51);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
