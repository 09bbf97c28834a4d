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
    // Page 0, with the first capture's trophy between its text and the rest of the page; no voice.
    Value* slots = GameLink_InstanceSlots(self);
    Value_SetString(&slots[SLOT_text], LINES[0].text);
    if (Equal(Game::Global(GLOBAL_youdied), 0)) {
        Instance_Create(224, 272, OBJ_Ach_You_Died_Object);
        SetGlobal(GLOBAL_youdied, 1);
    }
    Value_SetReal(&slots[SLOT_count], 0);
    Value_SetReal(&slots[SLOT_part], 0);
    Value_SetReal(&slots[SLOT_totallength], Length(LINES[0].text));
    Value_SetReal(&slots[SLOT_avatar], LINES[0].portrait);
    // The body's texture variables take background 95 (the mane and tail keep theirs). The model drawn
    // keeps the texture copies it made when the pony was created, so the picture does not change.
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
