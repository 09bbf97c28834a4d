// Well_CRANK: the well with the crank: the player winds up the bucket and finds the key.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Something is shining down in that well", 61, 36, NONE),
    Line("Pearwillow winds up the bucket.....", 59, NONE, 36),
    Line("It's an old rusty key", 60, NONE, NONE),
};

}  // namespace

void qvl_Object_Well_CRANK_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Well_CRANK_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::CREDIT);
}

void qvl_Object_Well_CRANK_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 2) {
        SetGlobal(GLOBAL_havekey, 1);
    }
    if (part == 3) {
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
