// Graphics_Texture: the texture table of the graphics layer and textured drawing.
#pragma once

#include <cstdint>

struct SGLTexture;

// One texture of the table; the texture id is its index.
struct STextureEntry {
    SGLTexture* texture;  // null when the creation failed
    uint16_t width, height;
    float texelWidth, texelHeight;
    uint8_t valid;
};

// Drops the GL objects of every texture; each is uploaded again at its next use.
void GR_Texture_FlushAll();
// Wraps an existing GL texture as a new texture id (the lowest free one); texel sizes 1 / width, 1 / height.
int GR_Texture_AddGLTexture(SGLTexture* texture, int width, int height);
// 0 <= id < count and the entry is in use.
bool GR_Texture_Exists(int id);
// The GL texture of the id; null for an id that does not exist.
SGLTexture* GR_Texture_GetGLTexture(int id);
// Frees the id's GL texture and the id.
void GR_Texture_Free(int id);
// Frees the id but leaves its GL texture alone: for textures that another unit owns.
void GR_Texture_Forget(int id);
