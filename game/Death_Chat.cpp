// Death_Chat: the words of the captors when a nightmare catches the pony; its end returns to the
// checkpoint room.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

constexpr double CAUGHT_TEXTURE = 95;
constexpr int CAUGHT_BODY[] = {SLOT_tex_pony_neck, SLOT_tex_pony_head, SLOT_tex_pony_head_hide_other_faces,
                              SLOT_tex_pony_front_right_leg, SLOT_tex_pony_front_left_leg, SLOT_tex_pony_back_left_leg,
                              SLOT_tex_pony_back_right_leg, SLOT_tex_pony_body};

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Don't be afraid. It will all be over soon.#You'll be one of us...", 26, NONE, NONE),
    Line("FOREVER", SAME, NONE, NONE),
    Line("", SAME, NONE, NONE),
    Line("Try again?", SAME, NONE, NONE),
};

}  // namespace

void qvl_Object_Death_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
    if (Equal(Game::Global(GLOBAL_youdied), 0)) {
        Instance_Create(224, 272, OBJ_Ach_You_Died_Object);
        SetGlobal(GLOBAL_youdied, 1);
    }
    // The caught pony's body takes the texture of background 95; its mane and tail keep theirs.
    With(self, other, OBJ_obj_player, [](CInstance* pony, CInstance*) {
        for (int slot : CAUGHT_BODY) SetSlot(pony, slot, CAUGHT_TEXTURE);
    });
}

void qvl_Object_Death_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::RED_SLOW_PART_1);
}

void qvl_Object_Death_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 4) {
        // The room change removes the message; the checkpoint room brings a new pony.
        Call(self, other, BI_room_goto, {Game::Global(GLOBAL_checkpointroom)});
    }
}
