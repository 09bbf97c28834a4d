// Sprite_Main: the sprite registry: slots of sprites by index, never reused, with their names.
#include "Files/Sprite/Sprite_Main.h"

#include <cstring>
#include <strings.h>

#include "Files/Base/Common.h"
#include "Files/Base/ResourceTable.h"
#include "Files/IO/Linux/LoadSave_Http.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// The one table behind every function here. A null entry is an empty slot, so loops over Count()
// must test what Get returns.
CResourceTable<CSprite> s_Sprites;

// The async event that reports a downloaded image.
constexpr int IMAGE_LOADED_EVENT = 60;

// The sprite reads its index and name from its slot (loading clears both).
void Bind(int index)
{
    // The slot must already hold a sprite, because the result of Get is used without a test. Call
    // this after the load or assignment, not before, or the index and name are lost again.
    s_Sprites.Get(index)->SetIndex(index);
    s_Sprites.Get(index)->SetName(s_Sprites.Name(index));
}

// Adds a slot holding a blank sprite under a placeholder name and returns its index. Callers fill
// the sprite in afterwards and call Bind again.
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

// Rebuilds the registry from a list of 4-byte offsets, one for each slot. The old sprites go
// first, so a failure leaves the registry empty or partly filled rather than as it was.
bool Sprite_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    Sprite_Clear();
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "the SPRT sprite list")) return false;
    s_Sprites.Resize(int(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        // A zero offset leaves the slot empty but still uses up its index, so later sprites keep
        // the numbers the data file gave them.
        if (offset == 0) continue;
        auto* sprite = new CSprite();
        // The sprite enters the table before it is loaded, so on failure it is still reachable
        // there and needs no separate delete.
        s_Sprites.Set(int(i), sprite, nullptr);
        bool loaded = sprite->LoadFromChunk(offset);
        // The first word of a sprite's record is the offset of its name. It is read only after the
        // record has loaded, and the fault check below also covers a name that could not be read.
        const char* name = loaded ? DataFile_Text(DataFile_U32(g_LoadedGame.data + offset), "sprite name") : nullptr;
        if (!loaded || DataFile_HasFault()) return false;
        s_Sprites.SetName(int(i), name != nullptr ? name : "");
        Bind(int(i));
    }
    return true;
}

// Loads the registry from a stream of version 400, where the rows follow one another directly, or
// 800, where each row is a compressed block of its own. The registry is cleared before any check,
// so even a null stream empties it.
bool Sprite_LoadStream(MemoryStream* stream)
{
    Sprite_Clear();
    if (stream == nullptr) return false;
    const int32_t version = stream->ReadInteger();
    if (version != 400 && version != 800) return false;
    const int32_t count = stream->ReadInteger();
    // Every row takes at least one 4-byte word, so a larger count is damage.
    if (count < 0 || count > (stream->GetSize() - stream->GetPosition()) / 4) return false;
    s_Sprites.Resize(count);
    for (int32_t i = 0; i < count; i++) {
        MemoryStream* block = version == 800 ? ZDecompressStream(stream) : nullptr;
        if (version == 800 && block == nullptr) return false;
        // From here on both versions read alike: from the unpacked block if there is one, else
        // from the stream itself.
        MemoryStream* row = block != nullptr ? block : stream;
        bool ok = true;
        // A false flag marks an empty slot, which keeps its index and has no further data in the
        // row.
        if (row->ReadBoolean()) {
            char* name = row->ReadNewString();
            auto* sprite = new CSprite();
            // Unlike in Sprite_Load, the sprite joins the table only after it has loaded, so the
            // failure branch has to delete it.
            ok = sprite->LoadFromStream(row);
            if (ok) {
                s_Sprites.Set(i, sprite, name != nullptr ? name : "");
                Bind(i);
            } else {
                delete sprite;
            }
            MemoryManager::Free(name);
        }
        // The block is released before ok is tested, so a failed row does not leak it.
        MemoryStream_Delete(block);
        if (!ok) return false;
    }
    return true;
}

// Prepares each sprite in two steps, its textures first and then its local entries, passing over
// empty slots.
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
    // The textures go first because freeing them walks the sprites, which are no longer in the
    // table after Sprite_DeleteAll.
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

// The result is never null: an empty slot or a missing name gives the text "<undefined>".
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

// The file is in the save area, else in the bundle, and its path there fits the loaders' path buffer.
bool FileExists(const char* name)
{
    // Addresses are refused here, so the alpha variants, which do not look for them, simply fail
    // on one.
    if (name == nullptr || IsAddress(name)) return false;
    char path[LOADSAVE_SHORT_PATH_SIZE];
    // The save area takes precedence: if the file exists there but its path does not fit, the
    // answer is false and the bundle is not tried.
    if (LoadSave_SaveFileExists(name)) return LoadSave_SaveFileName(path, sizeof(path), name);
    return LoadSave_BundleFileExists(name) && LoadSave_BundleFileName(path, sizeof(path), name);
}

// A new slot loaded from a file; a failed load gives the slot up again.
// With vectorFiles, a name ending in ".kjs" (any case) is a vector-sprite file rather than an image.
int AddFromFile(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
                int yorig, bool direct, bool vectorFiles)
{
    // Checked before a slot is added, so a missing file leaves the table untouched.
    if (!FileExists(name)) return -1;
    int index = AppendSlot();
    size_t length = std::strlen(name);
    // The length test keeps the pointer from starting before a name shorter than the four
    // characters of the suffix.
    bool vector = vectorFiles && length >= 4 && strcasecmp(name + length - 4, ".kjs") == 0;
    CSprite* sprite = s_Sprites.Get(index);
    bool loaded = vector ? sprite->LoadVectorFile(name, xorig, yorig)
                         : sprite->LoadFromFile(name, frames, precise, transparent, smooth, preload, xorig, yorig,
                                                direct);
    if (!loaded) {
        s_Sprites.Delete(index);
        // The failed slot is the last one, so cutting the table to index removes just that slot:
        // with 12 sprites the new one is 12, and Resize(12) restores the count.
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
    // An empty slot within the table can be replaced too, and gets a blank sprite to load into.
    if (s_Sprites.Get(index) == nullptr) s_Sprites.Set(index, new CSprite(), nullptr);
    bool loaded =
        s_Sprites.Get(index)->LoadFromFile(name, frames, precise, transparent, smooth, preload, xorig, yorig, direct);
    // Bound even when the load failed, because the sprite stays in its slot and loading may have
    // cleared its index and name.
    Bind(index);
    return loaded;
}

// What a download into a sprite slot needs when its reply arrives.
struct SSpriteHttpRequest {
    // The slot is kept as an index, not a pointer, because the sprite may be deleted before the
    // reply arrives.
    int32_t index;
    int32_t frames;
    bool precise, transparent, smooth;
    int32_t xorig, yorig;
};

// The reply decoded into the slot (when it still holds a sprite) and the Image Loaded event's map.
int Sprite_HttpLoaded(HTTP_REQ_CONTEXT* request, void* userData, int* mapIdOut)
{
    const auto* wanted = static_cast<const SSpriteHttpRequest*>(userData);
    int length = LoadSave_HttpBodyLength(request);
    const char* url = request->url != nullptr ? request->url : "";
    *mapIdOut = BuildDsMap(4, "filename", 0.0, url, "id", double(wanted->index), nullptr, "http_status",
                           double(request->httpStatus), nullptr, "status", length > 0 ? 0.0 : -1.0, nullptr);
    // Looked up only now, so a sprite deleted in the meantime is found missing. The map above is
    // already built: its status tells only whether a body came, so a 404 with a body reports
    // status 0 and http_status 404 and is not decoded.
    CSprite* sprite = s_Sprites.Get(wanted->index);
    if (request->httpStatus == 200 && length > 0 && sprite != nullptr) {
        if (!sprite->LoadFromMemory(request->data, length, wanted->frames, wanted->precise, wanted->transparent,
                                    wanted->smooth, wanted->xorig, wanted->yorig, !wanted->transparent, true))
            g_Console.Output("Failed to decode data in Sprite_Add %s\n", url);
        Bind(wanted->index);
    }
    // The event is raised for every outcome, so a failed download is reported as well.
    return IMAGE_LOADED_EVENT;
}

void Sprite_HttpCleanup(HTTP_REQ_CONTEXT* request)
{
    // The cast restores the type RequestImage allocated, which delete needs.
    delete static_cast<SSpriteHttpRequest*>(request->userData);
}

void RequestImage(int index, const char* url, int frames, bool precise, bool transparent, bool smooth, int xorig,
                  int yorig)
{
    // The record must outlive this call, so it is allocated here and deleted in
    // Sprite_HttpCleanup.
    auto* wanted = new SSpriteHttpRequest{index, frames, precise, transparent, smooth, xorig, yorig};
    LoadSave_HttpGet(url, -1, Sprite_HttpLoaded, Sprite_HttpCleanup, wanted);
}

}  // namespace

// An address returns a new index at once, with a blank sprite in the slot until the reply is
// decoded; preload plays no part there. A file is loaded before returning, and gives -1 on
// failure.
int Sprite_Add(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
               int yorig)
{
    if (name != nullptr && IsAddress(name)) {
        int index = AppendSlot();
        RequestImage(index, name, frames, precise, transparent, smooth, xorig, yorig);
        return index;
    }
    return AddFromFile(name, frames, precise, transparent, smooth, preload, xorig, yorig, !transparent, true);
}

bool Sprite_Replace(int index, const char* name, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorig, int yorig)
{
    if (name != nullptr && IsAddress(name)) {
        // The replacement arrives with the reply.
        if (index >= 0 && index < s_Sprites.Count()) RequestImage(index, name, frames, precise, transparent, smooth, xorig, yorig);
        // False here means that nothing has been replaced yet, even when a request was started.
        return false;
    }
    return ReplaceFromFile(index, name, frames, precise, transparent, smooth, preload, xorig, yorig, !transparent);
}

// Loads an image file with transparent and direct on and smooth off. Vector files are not
// recognised here, so a ".kjs" name goes to the image loader.
int Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int xorig, int yorig)
{
    return AddFromFile(name, frames, precise, true, false, preload, xorig, yorig, true, false);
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
    // No Resize follows, unlike in AddFromFile, so the sprites above this one keep their indices.
    return s_Sprites.Delete(index);
}

// Checks the source before adding a slot, so a bad index adds nothing. The copy leaves the shared
// pages only if its frames could be read back; otherwise it goes on using them. Bind comes last
// and gives the copy its own index and the placeholder name rather than the source's.
int Sprite_Duplicate(int index)
{
    if (!Sprite_Exists(index)) return -1;
    int copy = AppendSlot();
    CSprite* sprite = s_Sprites.Get(copy);
    sprite->Assign(s_Sprites.Get(index));
    // Frames on the data file's pages are read back, so that the copy owns pixels it can change.
    if (sprite->OnSharedPages() && sprite->LoadFramesFromTextures()) sprite->DetachFromPages();
    Bind(copy);
    return copy;
}

bool Sprite_Assign(int dest, int src)
{
    if (!Sprite_Exists(src) || dest < 0 || dest >= s_Sprites.Count()) return false;
    // Assigning a sprite to itself succeeds without running Assign on its own data. The source was
    // checked first, so an empty slot still gives false.
    if (dest == src) return true;
    if (s_Sprites.Get(dest) == nullptr) s_Sprites.Set(dest, new CSprite(), nullptr);
    s_Sprites.Get(dest)->Assign(s_Sprites.Get(src));
    // The destination takes the source's content but keeps the index and name of its own slot.
    Bind(dest);
    return true;
}
