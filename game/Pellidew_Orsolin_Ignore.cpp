// Pellidew_Orsolin_Ignore: narration: the busy guide pays the player no attention.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Morrowglint is busy, and she pays you no attention at all.", 59, NONE, NONE),
};

}  // namespace

void qvl_Object_Pellidew_Orsolin_Ignore_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Pellidew_Orsolin_Ignore_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::CREDIT);
}

void qvl_Object_Pellidew_Orsolin_Ignore_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
