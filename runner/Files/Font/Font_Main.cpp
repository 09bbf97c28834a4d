// Font_Main: the font registry: every font of the game by its index.
// The registry is filled by the data-file loader and the font builtins, which come later; until then it
// holds no font, so every text is drawn with the built-in font.
#include "Files/Font/Font_Main.h"

bool Font_Exists(int)
{
    return false;
}

CFontQV* Font_Get(int)
{
    return nullptr;
}
