// Graphics_Texture: the texture table of the graphics layer and textured drawing.
#pragma once

// Drops the GL objects of every texture; each is uploaded again at its next use.
void GR_Texture_FlushAll();
