// Sprite_Main: the sprite registry: slots of sprites by index, never reused, with their names.
#include "Files/Sprite/Sprite_Main.h"

#include <cstring>

#include "Files/Base/ResourceTable.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

CResourceTable<CSprite> s_Sprites;

// The sprite reads its index and name from its slot (loading clears both).
void Bind(int index)
{
    s_Sprites.Get(index)->SetIndex(index);
    s_Sprites.Get(index)->SetName(s_Sprites.Name(index));
}

int AppendSlot()
{
    int index = s_Sprites.Append(new CSprite(), "__newsprite");
    Bind(index);
    return index;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------------

void Sprite_Clear()
{
    Sprite_FreeAll();
}

bool Sprite_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    Sprite_Clear();
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "the SPRT sprite list")) return false;
    s_Sprites.Resize(int(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        if (offset == 0) continue;
        auto* sprite = new CSprite();
        s_Sprites.Set(int(i), sprite, nullptr);
        bool loaded = sprite->LoadFromChunk(offset);
        const char* name = loaded ? DataFile_Text(DataFile_U32(g_LoadedGame.data + offset), "sprite name") : nullptr;
        if (!loaded || DataFile_HasFault()) return false;
        s_Sprites.SetName(int(i), name != nullptr ? name : "");
        Bind(int(i));
    }
    return true;
}

void Sprite_InitTextures()
{
    for (int i = 0; i < s_Sprites.Count(); i++) {
        if (CSprite* sprite = s_Sprites.Get(i)) {
            sprite->InitTextures();
            sprite->InitLocalTPE();
        }
    }
}

void Sprite_FreeTextures()
{
    for (int i = 0; i < s_Sprites.Count(); i++) {
        if (CSprite* sprite = s_Sprites.Get(i)) sprite->FreeTextures();
    }
}

void Sprite_DeleteAll()
{
    s_Sprites.FreeAll();
}

void Sprite_FreeAll()
{
    Sprite_FreeTextures();
    Sprite_DeleteAll();
}

// ---------------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------------

int Sprite_Count()
{
    return s_Sprites.Count();
}

bool Sprite_Exists(int index)
{
    return Sprite_Get(index) != nullptr;
}

CSprite* Sprite_Get(int index)
{
    return s_Sprites.Get(index);
}

const char* Sprite_GetName(int index)
{
    if (!Sprite_Exists(index) || s_Sprites.Name(index) == nullptr) return "<undefined>";
    return s_Sprites.Name(index);
}

int Sprite_Find(const char* name)
{
    return s_Sprites.Find(name);
}

// ---------------------------------------------------------------------------------------------------
// Run-time additions
// ---------------------------------------------------------------------------------------------------

namespace {

bool IsAddress(const char* name)
{
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

bool FileExists(const char* name)
{
    return name != nullptr && !IsAddress(name) && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
}

// A new slot loaded from a file; a failed load gives the slot up again.
int AddFromFile(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
                int yorig, bool direct)
{
    if (!FileExists(name)) return -1;
    int index = AppendSlot();
    if (!s_Sprites.Get(index)->LoadFromFile(name, frames, precise, transparent, smooth, preload, xorig, yorig,
                                            direct)) {
        s_Sprites.Delete(index);
        s_Sprites.Resize(index);
        return -1;
    }
    Bind(index);
    return index;
}

bool ReplaceFromFile(int index, const char* name, int frames, bool precise, bool transparent, bool smooth,
                     bool preload, int xorig, int yorig, bool direct)
{
    if (index < 0 || index >= s_Sprites.Count() || !FileExists(name)) return false;
    if (s_Sprites.Get(index) == nullptr) s_Sprites.Set(index, new CSprite(), nullptr);
    bool loaded =
        s_Sprites.Get(index)->LoadFromFile(name, frames, precise, transparent, smooth, preload, xorig, yorig, direct);
    Bind(index);
    return loaded;
}

}  // namespace

int Sprite_Add(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
               int yorig)
{
    return AddFromFile(name, frames, precise, transparent, smooth, preload, xorig, yorig, !transparent);
}

bool Sprite_Replace(int index, const char* name, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorig, int yorig)
{
    return ReplaceFromFile(index, name, frames, precise, transparent, smooth, preload, xorig, yorig, !transparent);
}

int Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int xorig, int yorig)
{
    return AddFromFile(name, frames, precise, true, false, preload, xorig, yorig, true);
}

bool Sprite_ReplaceAlpha(int index, const char* name, int frames, bool precise, bool preload, int xorig, int yorig)
{
    return ReplaceFromFile(index, name, frames, precise, true, false, preload, xorig, yorig, true);
}

int Sprite_CreateNew()
{
    return AppendSlot();
}

int Sprite_CreateFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise, bool smooth,
                            int xorig, int yorig)
{
    int index = AppendSlot();
    s_Sprites.Get(index)->CreateFromPixels(pixels, width, height, frames, precise, false, smooth, xorig, yorig, true);
    Bind(index);
    return index;
}

bool Sprite_Delete(int index)
{
    return s_Sprites.Delete(index);
}

int Sprite_Duplicate(int index)
{
    if (!Sprite_Exists(index)) return -1;
    int copy = AppendSlot();
    s_Sprites.Get(copy)->Assign(s_Sprites.Get(index));
    Bind(copy);
    return copy;
}

bool Sprite_Assign(int dest, int src)
{
    if (!Sprite_Exists(src) || dest < 0 || dest >= s_Sprites.Count()) return false;
    if (dest == src) return true;
    if (s_Sprites.Get(dest) == nullptr) s_Sprites.Set(dest, new CSprite(), nullptr);
    s_Sprites.Get(dest)->Assign(s_Sprites.Get(src));
    Bind(dest);
    return true;
}
