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

// Nothing to empty while the registry holds no fonts from the data file.
void Font_Clear()
{
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Font_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}
