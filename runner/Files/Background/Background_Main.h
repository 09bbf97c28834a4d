// Background_Main: the background registry (seam: empty until the backgrounds are built).
#pragma once

#include <cstdint>

// Empties the registry (second-pass start).
void Background_Init();
// The BGND chunk.
bool Background_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);

// ---- Seam until the backgrounds are built: the registry holds none. Replaced by the registry's own.
class CBackground {
public:
    int GetWidth() const { return 0; }
    int GetHeight() const { return 0; }
};
// The background of that index, null when none.
CBackground* Background_Get(int index);
// ---- end of seam
