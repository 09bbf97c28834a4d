// Audio_Group: the audio groups (seam: none until the audio groups are built).
#include "Files/Sound/Audio_Group.h"

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool AudioGroup_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}
