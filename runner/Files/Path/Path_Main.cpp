// Path_Main: the path registry (seam: empty until the paths are built).
#include "Files/Path/Path_Main.h"

void Path_FreeAll()
{
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Path_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}
