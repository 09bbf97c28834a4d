// Font_Main: the font registry (seam: empty until the fonts are built).
#include "Files/Font/Font_Main.h"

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
