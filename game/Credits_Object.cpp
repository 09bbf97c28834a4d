// Credits_Object: the closing credits, drawn in 2-D; a key pressed once they show ends the game.
#include "lib/GameSupport.h"

using namespace Game;

namespace {
constexpr int DEFAULT_FONT = -1;
// Eighteen lines: an epigraph of three, two empty ones, the credits, and the closing prompt.
constexpr const char* CREDITS_TEXT =
    "The road home is long,#but every step of it is lit#by those who walk it with you.#"
    "##"
    "Thank you for playing.#"
    "Design, code and story: the game's authors#Models and textures: the game's authors#"
    "Music and sounds: synthesised for this game#Voices: generated speech#Fonts: free fonts#"
    "Runner: built for this game#Testing: friends of the game#Special thanks: everyone who played#"
    "Level design: the game's authors#Cameras and collisions: the game's authors#Made with care.#"
    "Press any key to end the game";
}  // namespace

void qvl_Object_Credits_Object_Create_0(CInstance* self, CInstance* other)
{
    Call(self, other, BI_d3d_end);
    // A key still held from the last conversation (the press that closed it, or its auto-repeat)
    // must not end the game: presses count once every key has been let go.
    SetSlot(self, SLOT_keysheld, IO_KeyboardCheck(vk_anykey) ? 1 : 0);
}

void qvl_Object_Credits_Object_Draw_0(CInstance* self, CInstance* other)
{
    // The credits draw every frame they show: once no key is down, the next press is a new one.
    if (!IO_KeyboardCheck(vk_anykey)) SetSlot(self, SLOT_keysheld, 0);
    Draw_SetFont(DEFAULT_FONT);
    Draw_SetColour(c_black);
    Call(self, other, BI_draw_text, {0, 0, CREDITS_TEXT});
}

void qvl_Object_Credits_Object_KeyPress_1(CInstance* self, CInstance*)
{
    if (Equal(Slot(self, SLOT_keysheld), 1)) return;
    Action_EndGame();
}
