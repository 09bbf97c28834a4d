// Sprite_Main: the sprite registry (seam: empty until the sprites are built).
#include "Files/Sprite/Sprite_Main.h"

void Sprite_Clear()
{
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Sprite_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}
