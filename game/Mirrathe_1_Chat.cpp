// Mirrathe_1_Chat: the forest character thanks the ponies for the books and sends them back to town.
// The pony stays held: the guide's next conversation ends the scene.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Mirrathe! Here are the books you asked for.", 66, 78, NONE),
    Line("Thank you, little ponies, for this kind delivery!!", 71, 90, 78),
    Line("No trouble!!!", 66, 79, 90),
    Line("But something is coming, and you should not wait to meet it...", 72, 91, 79),
    Line("Hurry to town before the moon is high,\r\nor the night will take you by and by.", SAME, 92, 91),
};

}  // namespace

void qvl_Object_Mirrathe_1_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Mirrathe_1_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::BLACK);
}

void qvl_Object_Mirrathe_1_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 5) {
        Dialogue::StopIfPlaying(self, other, 92);
        // The guide's next placement takes the place of this one, and the camera turns to it.
        CInstance* guide = First(OBJ_Orsolin_2);
        Instance_Create(static_cast<float>(Var(guide, VAR_x)), static_cast<float>(Var(guide, VAR_y)), OBJ_Orsolin_3);
        SetSlotOf(OBJ_obj_camera, SLOT_watchobj, OBJ_Orsolin_3);
        With(self, other, OBJ_Orsolin_2, [](CInstance* inst, CInstance*) { Instance_Destroy(inst); });
        // The forest character turns up the map and walks away.
        SetVarOf(OBJ_Mirrathe_1, VAR_vspeed, -3);
        SetSlotOf(OBJ_Mirrathe_1, SLOT_moddir, 0);
        Instance_Destroy(self);
    }
}
