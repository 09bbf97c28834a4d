// Sound_Main: the legacy sound registry (seam: empty until the legacy sound system is built).
#include "Files/Sound/Sound_Main.h"

void Sound_Clear()
{
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Sound_Init(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

bool Wave_Init(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

void Sound_Prepare()
{
}

bool Sound_PrepareAll()
{
    return true;
}
