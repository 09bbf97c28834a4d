// Background_Main: the background registry (seam: empty until the backgrounds are built).
#include "Files/Background/Background_Main.h"

void Background_Init()
{
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Background_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

// ---- Seam until the backgrounds are built.
CBackground* Background_Get(int)
{
    return nullptr;
}
// ---- end of seam
