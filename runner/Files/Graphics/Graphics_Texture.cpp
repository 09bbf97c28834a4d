// Graphics_Texture: the texture table of the graphics layer and textured drawing.
// Only the table itself is kept so far: wrapping GL textures, looking them up and freeing them.
#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Platform/MemoryManager.h"

namespace {

STextureEntry** s_Table = nullptr;
int s_Count = 0;

// The lowest id whose entry is not in use; the table grows by one entry when every one is.
int FindFreeSlot()
{
    for (int id = 0; id < s_Count; id++)
        if (!s_Table[id]->valid) return id;
    MemoryManager::ReAllocTyped(&s_Table, sizeof(STextureEntry*) * (s_Count + 1), __FILE__, __LINE__);
    s_Table[s_Count] =
        static_cast<STextureEntry*>(MemoryManager::Alloc(sizeof(STextureEntry), __FILE__, __LINE__, true));
    return s_Count++;
}

}  // namespace

void GR_Texture_FlushAll()
{
}

int GR_Texture_AddGLTexture(SGLTexture* texture, int width, int height)
{
    int id = FindFreeSlot();
    STextureEntry* entry = s_Table[id];
    entry->texture = texture;
    entry->width = static_cast<uint16_t>(width);
    entry->height = static_cast<uint16_t>(height);
    entry->texelWidth = width != 0 ? 1.0f / static_cast<float>(width) : 1.0f;
    entry->texelHeight = height != 0 ? 1.0f / static_cast<float>(height) : 1.0f;
    entry->valid = 1;
    return id;
}

bool GR_Texture_Exists(int id)
{
    return id >= 0 && id < s_Count && s_Table[id]->valid;
}

SGLTexture* GR_Texture_GetGLTexture(int id)
{
    return GR_Texture_Exists(id) ? s_Table[id]->texture : nullptr;
}

void GR_Texture_Free(int id)
{
    if (!GR_Texture_Exists(id)) return;
    FreeTexture(s_Table[id]->texture);
    GR_Texture_Forget(id);
}

void GR_Texture_Forget(int id)
{
    if (!GR_Texture_Exists(id)) return;
    s_Table[id]->texture = nullptr;
    s_Table[id]->valid = 0;
}
