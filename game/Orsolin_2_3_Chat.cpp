// Orsolin_2_3_Chat: the guide goes ahead alone: the idle guide takes the guiding guide's place, the third
// character appears and the player gets control back.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

constexpr int LOG_MARKER = 100857;  // placed beside the fallen log

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Oh, come ON!!", 69, 86, NONE),
    Line("Stay right here. I'll be back, ok", 68, 87, 86),
};

}  // namespace

void qvl_Object_Orsolin_2_3_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Orsolin_2_3_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Orsolin_2_3_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 2) {
        CInstance* guide = First(OBJ_Orsolin_Guidance);
        Instance_Create(static_cast<float>(Var(guide, VAR_x)), static_cast<float>(Var(guide, VAR_y)), OBJ_Orsolin_Idle);
        SetSlotOf(OBJ_obj_camera, SLOT_watch, 0);
        Dialogue::GiveControlBack();
        Instance_Create(352, 1568, OBJ_Quilla_1);
        With(self, other, LOG_MARKER, [](CInstance* inst, CInstance*) { Instance_Destroy(inst); });
        With(self, other, OBJ_Orsolin_Guidance, [](CInstance* inst, CInstance*) { Instance_Destroy(inst); });
        Dialogue::StopIfPlaying(self, other, 87);
        Instance_Destroy(self);
    }
}
