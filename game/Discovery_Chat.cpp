// Discovery_Chat: the grim discovery in the house: the box picture and the text turn dark red at the
// first picture, and the first discovery of the game raises its trophy.
#include "lib/Dialogue.h"

using namespace Game;
using namespace Dialogue;

namespace {

constexpr int DARK_BOX = 57;  // the box picture from the first picture on

// The pages: text, portrait, voice started, voice stopped first.
constexpr Page LINES[] = {
    Line("Where are you? Are you here?", 61, 41, NONE),
    Line("What's in there.....?", SAME, 42, 41),
    Line("Just fire.", SAME, 43, 42),
    Line("Wait, what's that?", SAME, 44, 43),
    Line("W-w-what... what is...??", SAME, 45, 44),
    Page{nullptr, 58, NONE, 109, false},  // the first picture: shown by the space key's own block
    Line("No... no, no, no", 62, 46, 45),
    Line("", 58, NONE, 46),
    Page{"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAH", 62, 47, 46, false},  // stopped without the playing test
};

}  // namespace

void qvl_Object_Discovery_Chat_Create_0(CInstance* self, CInstance* other)
{
    Begin(self, other, Pages(LINES));
}

void qvl_Object_Discovery_Chat_Draw_0(CInstance* self, CInstance* other)
{
    Dialogue::Draw(self, other, Look::DARK_RED_FROM_5);
}

void qvl_Object_Discovery_Chat_KeyPress_32(CInstance* self, CInstance* other)
{
    int part = Space(self, other, Pages(LINES));
    if (part == 5) {
        // The first picture: its empty text, the trophy once per game, the dark box from now on, the
        // picture's portrait, and sound 109 stopped without the playing test.
        const Page& page = LINES[5];
        Value* slots = GameLink_InstanceSlots(self);
        Value_SetString(&slots[SLOT_text], "");
        if (Equal(Game::Global(GLOBAL_horsebones), 0)) {
            Instance_Create(224, 272, OBJ_Ach_Horse_Bones_Object);
            SetGlobal(GLOBAL_horsebones, 1);
        }
        SetVar(self, VAR_sprite_index, DARK_BOX);
        Value_SetReal(&slots[SLOT_avatar], page.portrait);
        Value_SetReal(&slots[SLOT_totallength], 0);
        Call(self, other, BI_audio_stop_sound, {page.stop});
    }
    if (part == 9) {
        Dialogue::StopIfPlaying(self, other, 47);
        Dialogue::GiveControlBack();
        Instance_Destroy(self);
    }
}
