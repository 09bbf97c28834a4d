// Find_Gem: a gem dug out of the dirt.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Hey, something is poking out of the ground!", 61, 38, NONE),
    Line("Oh. Just a red gem..", SAME, 39, 38),
};

}  // namespace

void qvl_Object_Find_Gem_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Find_Gem_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::CREDIT);
}

void qvl_Object_Find_Gem_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 2) {
        Dialogue::StopIfPlaying(self, other, 39);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
