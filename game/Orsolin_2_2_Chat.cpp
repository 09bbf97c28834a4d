// Orsolin_2_2_Chat: the log has moved. The conversation hides itself and, 60 steps later, hands over to
// Orsolin_2_3_Chat.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("There! Now we c", 66, 85, NONE),
};

}  // namespace

void qvl_Object_Orsolin_2_2_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Orsolin_2_2_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Orsolin_2_2_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 1) {
        Dialogue::StopIfPlaying(self, other, 85);
        SetVar(self, VAR_visible, 0);
        SetVar(self, VAR_alarm, 60, 0);
    }
}

void qvl_Object_Orsolin_2_2_Chat_Alarm_0(CInstance* self, CInstance*)
{
    Instance_Create(0, 0, OBJ_Orsolin_2_3_Chat);
    Instance_Destroy(self);
}
