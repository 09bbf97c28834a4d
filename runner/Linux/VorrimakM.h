// VorrimakM: the Linux platform layer's paths: the save-area prefix and the bundle prefix.
#pragma once

// The save-area prefix "<HOME>/.config/<save name>/", its directory made on the first call; "" when it
// cannot be built (no HOME, or no usable save name yet), and then a later call tries again.
const char* Platform_GetSavePrePend();

// The bundle prefix "assets/".
const char* Platform_GetAssetsPrePend();

// Forgets the save-area prefix so that the next call builds it again (shut-down of a pass).
void Platform_FreeSavePrePend();
