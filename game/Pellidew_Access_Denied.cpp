// Pellidew_Access_Denied: the player refuses to go back into the house.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("No way. I'm not going back in there after that!!!!", 62, 52, NONE),
};

}  // namespace

void qvl_Object_Pellidew_Access_Denied_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Pellidew_Access_Denied_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::DARK_RED);
}

void qvl_Object_Pellidew_Access_Denied_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::StopIfPlaying(self, other, 52);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
