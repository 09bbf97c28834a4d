// Sprite_Main: the sprite registry: slots of sprites by index, never reused.
#include "Files/Sprite/Sprite_Main.h"

#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

CSprite** s_Sprites = nullptr;
int s_Count = 0;

}  // namespace

bool Sprite_Exists(int index)
{
    return Sprite_Get(index) != nullptr;
}

CSprite* Sprite_Get(int index)
{
    return (index >= 0 && index < s_Count) ? s_Sprites[index] : nullptr;
}

int Sprite_CreateNew()
{
    MemoryManager::ReAllocTyped(&s_Sprites, unsigned(s_Count + 1) * sizeof(CSprite*), __FILE__, __LINE__);
    s_Sprites[s_Count] = new CSprite();
    return s_Count++;
}

void Sprite_FreeAll()
{
    for (int i = 0; i < s_Count; ++i) delete s_Sprites[i];
    MemoryManager::Free(s_Sprites);
    s_Sprites = nullptr;
    s_Count = 0;
}

// Deletes every sprite before the data file's chunks are read.
void Sprite_Clear()
{
    Sprite_FreeAll();
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Sprite_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}
