// Graphics_Texture: the texture table of the graphics layer and textured drawing.
// The table arrives with the texture code; until then there is nothing on the GPU to drop.
#include "Files/Graphics/Graphics_Texture.h"

void GR_Texture_FlushAll()
{
}
