// Orsolin_After_Mirrathe_Chat: leaving the forest character's hut for the next room.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("What did she mean by that", 61, 27, NONE),
    Line("I don't know either, Pearwillow, but let's not stay to find out. Come on!!!", 67, 80, 27),
};

}  // namespace

void qvl_Object_Orsolin_After_Mirrathe_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Orsolin_After_Mirrathe_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Orsolin_After_Mirrathe_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 2) {
        SetGlobal(GLOBAL_spawnx, 576);
        SetGlobal(GLOBAL_spawny, 32);
        Dialogue::StopIfPlaying(self, other, 80);
        Call(self, other, BI_room_goto, {ROOM_Dunhollow_Forest_Post_Mirrathe});
        Instance_Destroy(self);
    }
}
