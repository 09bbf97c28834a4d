// Quilla_1_Chat: the third character apologises; its end sets the circling camera target going.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("I'm so sorry that I drew you in here. I was just curious, that's all.", 83, 102, NONE),
    Line("It's okay. I'm not mad at you!!!", 61, 48, 102),
};

}  // namespace

void qvl_Object_Quilla_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Quilla_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Quilla_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 2) {
        Dialogue::StopIfPlaying(self, other, 48);
        SetSlotOf(OBJ_obj_camera, SLOT_watch, 1);
        SetSlotOf(OBJ_obj_camera, SLOT_watchobj, OBJ_Quilla_1_Afterchat);
        CInstance* quilla = First(OBJ_Quilla_3);
        Instance_Create(static_cast<float>(Var(quilla, VAR_x) - 40), static_cast<float>(Var(quilla, VAR_y)), OBJ_Quilla_1_Afterchat);
        Instance_Destroy(self);
    }
}
