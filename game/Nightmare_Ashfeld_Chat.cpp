// Nightmare_Ashfeld_Chat: an unseen nightmare voice justifies what was done.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("We had no choice... she stood in the way of the festival.", 26, 8, NONE),
};

}  // namespace

void qvl_Object_Nightmare_Ashfeld_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Nightmare_Ashfeld_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::RED);
}

void qvl_Object_Nightmare_Ashfeld_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::GiveControlBack();
        Dialogue::StopIfPlaying(self, other, 8);
        Instance_Destroy(self);
    }
}
