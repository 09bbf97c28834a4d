// Credits_Object: the closing credits, drawn in 2-D; a key pressed once they show ends the game.
#include <bitset>

#include "lib/GameSupport.h"

using namespace Game;

namespace {
constexpr int DEFAULT_FONT = -1;
// Key codes 2 to 255 (0 and 1 stand for no key and any key).
constexpr int FIRST_KEY = 2, KEY_COUNT = 256;
// The keys held down when the credits appeared and not let go since: a key still held from the last
// conversation (the press that closed it, or its auto-repeat) must not end the game.
std::bitset<KEY_COUNT> heldSinceShown;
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
    heldSinceShown.reset();
    for (int key = FIRST_KEY; key < KEY_COUNT; ++key) heldSinceShown[key] = IO_KeyboardCheck(key);
}

void qvl_Object_Credits_Object_Draw_0(CInstance* self, CInstance* other)
{
    // The credits draw every frame they show: a key seen up is let go, and its next press is a new one.
    for (int key = FIRST_KEY; key < KEY_COUNT; ++key)
        if (heldSinceShown[key] && !IO_KeyboardCheck(key)) heldSinceShown[key] = false;
    Draw_SetFont(DEFAULT_FONT);
    Draw_SetColour(c_black);
    Call(self, other, BI_draw_text, {0, 0, CREDITS_TEXT});
}

// Any key pressed after the credits appeared ends the game, whatever other keys are held meanwhile.
void qvl_Object_Credits_Object_KeyPress_1(CInstance* self, CInstance* other)
{
    for (int key = FIRST_KEY; key < KEY_COUNT; ++key) {
        if (heldSinceShown[key] || Call(self, other, BI_keyboard_check_pressed, {key}) <= 0.5) continue;
        Action_EndGame();
        return;
    }
}
