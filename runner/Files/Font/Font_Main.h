// Font_Main: the font registry: every font of the game by its index.
#pragma once

class CFontQV;

// The index lies inside the registry and its slot holds a font.
bool Font_Exists(int index);
// The font of the index, null when out of range or empty.
CFontQV* Font_Get(int index);
