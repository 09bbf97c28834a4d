// Audio_Main: the audio system's sound assets (seam: empty until the audio system is built).
#include "Files/Sound/Audio_Main.h"

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Audio_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

bool Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* fileBase, int group)
{
    (void)body;
    (void)length;
    (void)fileBase;
    (void)group;
    return true;
}

void Audio_Prepare()
{
}

// ---- Seam until the audio system is built.
void Audio_StopAll(bool) {}
// ---- end of seam
