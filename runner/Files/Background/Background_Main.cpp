// Background_Main: background images (texture-page regions of the data file, or own bitmaps with their
// texture), their registry, the BGND chunk and the drawing forwarders to the texture layer.
#include "Files/Background/Background_Main.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/MathConstants.h"
#include "Files/Base/ResourceTable.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/IO/Linux/LoadSave_Http.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/TexturePage.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// Keeps a table of backgrounds and gives each one pixels from one of two sources: an entry on a
// texture page of the data file, or a bitmap of its own with a texture built from it. Loading the
// BGND chunk sets entries, while files, downloads, fills and gradients end in a bitmap followed by
// CreateTexture. Every draw call picks its route by whether m_entry is set, so code that gives a
// background its own pixels must also drop the entry. Downloads finish later through a callback
// that finds its background again by index. A record is five 32-bit values, the last read at byte
// 16, hence 20 bytes.
constexpr uint32_t RECORD_SIZE = 20;

// Owns the backgrounds. A slot may hold null, either because the chunk had offset 0 there or
// because it was emptied later, so results of Get are tested before use.
CResourceTable<CBackground> s_Backgrounds;

// The async event that reports a downloaded image.
constexpr int IMAGE_LOADED_EVENT = 60;

// The draw methods take degrees and the texture layer is handed radians: 90 becomes about 1.5708.
float Radians(float degrees)
{
    return degrees * PI_SINGLE / 180.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CBackground
// ---------------------------------------------------------------------------------------------------

CBackground::~CBackground()
{
    Clear();
}

// Returns the object to the empty state, flags included. The builders call it first and store
// their flags afterwards; the other way round, the preload flag would be lost before CreateTexture
// reads it. The bitmap and texture are owned and released here, while the page entry is only
// forgotten.
void CBackground::Clear()
{
    delete m_bitmap;
    m_bitmap = nullptr;
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_entry = nullptr;
    FreeTexture();
}

// A handle of -1 means no texture. Resetting to it makes repeated calls harmless, which
// CreateTexture and Clear rely on.
void CBackground::FreeTexture()
{
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    m_texture = -1;
}

// Reads the flags and the page entry but not the name, whose offset in the first four bytes is
// left to Background_Load. An entry offset of 0 is accepted and gives an empty background of size
// 0 by 0; a non-zero offset that yields no entry fails the load.
bool CBackground::LoadFromChunk(uint32_t recordOffset)
{
    Clear();
    const uint8_t* record = DataFile_At(recordOffset, RECORD_SIZE, "background record");
    if (record == nullptr) return false;
    m_transparent = DataFile_U32(record + 4) != 0;
    m_smooth = DataFile_U32(record + 8) != 0;
    m_preload = DataFile_U32(record + 12) != 0;
    uint32_t entryOffset = DataFile_U32(record + 16);
    if (entryOffset != 0) {
        // The entry is kept where it lies in the file; one the TPAG chunk does not list keeps the page
        // index it was stored with.
        m_entry = TexturePage_EntryAtOffset(entryOffset);
        if (m_entry == nullptr) {
            return DataFile_Damaged("a background names offset %u, where no texture-page entry can lie", entryOffset);
        }
        m_width = m_entry->origW;
        m_height = m_entry->origH;
    }
    return true;
}

// Rebuilds the texture from the current bitmap and must be called again whenever the pixels
// change. Without a bitmap, as for a background on a texture page, it only leaves the handle at
// -1.
void CBackground::CreateTexture()
{
    FreeTexture();
    m_texture = m_bitmap != nullptr ? GR_Texture_CreateFromBitmap(m_bitmap) : -1;
    if (m_preload && m_texture >= 0) GR_Texture_Preload(m_texture);
}

void CBackground::CreateColour(int width, int height, int colour, bool preload)
{
    Clear();
    m_preload = preload;
    m_bitmap = CBitmap32::CBitmap32Filled(width, height, colour);
    // The size is read back from the bitmap instead of being taken from the arguments, so the
    // fields agree with what was really built.
    m_width = m_bitmap->GetWidth();
    m_height = m_bitmap->GetHeight();
    CreateTexture();
}

// Takes the bitmap as the background's image (null or invalid: an empty background).
namespace {
// Takes ownership of image and overwrites the slot without freeing what it held, so callers run
// Clear first. An invalid image is deleted here and stored as null with size 0 by 0, which lets
// callers test for success by the pointer alone.
void TakeImage(CBitmap32* image, CBitmap32** slot, int32_t* width, int32_t* height)
{
    if (image != nullptr && !image->IsValid()) {
        delete image;
        image = nullptr;
    }
    *slot = image;
    *width = image != nullptr ? image->GetWidth() : 0;
    *height = image != nullptr ? image->GetHeight() : 0;
}
}  // namespace

// The caller keeps ownership of the source bitmap. A null source is passed on to the conversion,
// and the result is true only if a bitmap came out of it; whether the texture could be made is not
// part of the result.
bool CBackground::CreateFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    const int maxSize = GetMaxTextureSize();
    IBitmap* standIn = nullptr;
    if (bitmap != nullptr && (bitmap->GetWidth() > maxSize || bitmap->GetHeight() > maxSize)) {
        // No texture can hold it: the source becomes an opaque red bitmap of the largest size that fits, built
        // into the background like any other (so remove-back takes its red out).
        g_Console.Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                         maxSize);
        CBitmap32* red = CBitmap32::CBitmap32Filled(std::min(bitmap->GetWidth(), maxSize),
                                                    std::min(bitmap->GetHeight(), maxSize), 255);
        standIn = red->CreateBitmap32();
        delete red;
        bitmap = standIn;
    }
    TakeImage(CBitmap32::CBitmap32FromBitmapEx(bitmap, transparent, smooth, keepAlpha), &m_bitmap, &m_width,
              &m_height);
    delete standIn;
    CreateTexture();
    return m_bitmap != nullptr;
}

void CBackground::CreateGradient(int width, int height, int colour1, int colour2, int kind, bool preload)
{
    Clear();
    m_preload = preload;
    TakeImage(CBitmap32::CBitmap32Gradient(width, height, colour1, colour2, kind), &m_bitmap, &m_width, &m_height);
    CreateTexture();
}

// Returns whether the file was found, not whether it gave an image, so a caller that needs an
// image must check the bitmap as AddFromFile does. When the name does not resolve, the background
// is left untouched.
bool CBackground::LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    char path[LOADSAVE_SHORT_PATH_SIZE];
    // The save area is searched before the bundle, so a saved file hides a bundled one of the same
    // name.
    bool resolved = LoadSave_SaveFileExists(name) ? LoadSave_SaveFileName(path, sizeof(path), name)
                                                  : LoadSave_BundleFileExists(name) &&
                                                        LoadSave_BundleFileName(path, sizeof(path), name);
    if (!resolved) return false;
    // From here the file counts as found: data that cannot be read or decoded leaves the background without
    // an image (the console says so when it does not decode). A replace still succeeds; an add is refused.
    FreeTexture();
    int size = 0;
    void* data = LoadSave_ReadFile(path, &size);
    if (data == nullptr) return true;
    bool loaded = LoadFromData(data, size, transparent, smooth, preload, keepAlpha);
    MemoryManager::Free(data);
    if (!loaded) g_Console.Output("Failed to decode background data in %s\n", path);
    return true;
}

// Decodes to 32-bit pixels, wraps them as a one-frame bitmap and hands that to CreateFromBitmap.
// Unrecognised or undecodable data returns false before the existing image is touched. The size
// checks come before the byte comparisons so that very short data is not read past its end.
bool CBackground::LoadFromData(const void* data, int size, bool transparent, bool smooth, bool preload,
                               bool keepAlpha)
{
    // Each format is tried only on its own signature, so data of another kind prints no decoder message.
    const auto* bytes = static_cast<const uint8_t*>(data);
    int width = 0, height = 0;
    uint8_t* pixels = nullptr;
    // Records which decoder ran, because its pixels are released differently: PNG through
    // FreeLoadedPNG, JPEG and GIF through MemoryManager::Free. The PNG release is also made when
    // that decoder returned nothing.
    bool heldPNG = false;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        pixels = LoadJPEGFromMemory(data, size, &width, &height, false);
    if (pixels == nullptr && size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0)
        pixels = LoadGIFFromMemory(data, size, &width, &height, false);
    if (pixels == nullptr && size >= 4 && bytes[0] == 0x89 && std::memcmp(bytes + 1, "PNG", 3) == 0) {
        pixels = LoadPNGFromMemory(data, size, &width, &height, false);
        heldPNG = true;
    }
    if (pixels == nullptr) {
        if (heldPNG) FreeLoadedPNG();
        return false;
    }
    // Built through CreateFromBitmap, so that an image larger than any texture becomes the red stand-in.
    IBitmapLoader* loader = BitmapLoader::Create(reinterpret_cast<const uint32_t*>(pixels), width, height);
    if (heldPNG) {
        FreeLoadedPNG();
    } else {
        MemoryManager::Free(pixels);
    }
    IBitmap* frame = loader->GetFrame(0);
    // CreateFromBitmap does not take the frame over, so frame and loader are both deleted here
    // whatever the outcome.
    bool built = frame != nullptr && CreateFromBitmap(frame, transparent, smooth, preload, keepAlpha);
    delete frame;
    delete loader;
    return built;
}

// Works only on backgrounds that own bitmaps; one still on a texture page has none and is refused
// until MakeBitmapFromTexturePage has run. The texture is rebuilt because it was made from the old
// alpha.
bool CBackground::SetAlphaFromBackground(const CBackground* other)
{
    if (other == nullptr || m_bitmap == nullptr || other->m_bitmap == nullptr) {
        g_Console.Output("Both bitmaps need to be duplicated first\n");
        return false;
    }
    m_bitmap->SetAlphaFromBitmap(other->m_bitmap);
    CreateTexture();
    return true;
}

// Copies the bitmap and builds a separate texture, so neither object frees the other's. A page
// entry is shared by pointer instead. Assigning to itself must return early, since Clear would
// destroy the source before it is copied.
void CBackground::Assign(const CBackground* other)
{
    if (other == nullptr || other == this) return;
    Clear();
    m_width = other->m_width;
    m_height = other->m_height;
    m_transparent = other->m_transparent;
    m_smooth = other->m_smooth;
    m_preload = other->m_preload;
    m_entry = other->m_entry;
    if (other->m_bitmap != nullptr) m_bitmap = CBitmap32::CBitmap32Copy(*other->m_bitmap);
    CreateTexture();
}

// Turns a page background into one with its own pixels by reading its rectangle back from the GL
// texture. It returns false with nothing changed if there is already a bitmap, there is no entry,
// or the read fails.
bool CBackground::MakeBitmapFromTexturePage()
{
    if (m_bitmap != nullptr || m_entry == nullptr) return false;
    const STexturePageEntry* entry = m_entry;
    uint8_t* rect = Graphics::ReadTexturePixels(GR_Texture_GetGLTexture(entry->texture), entry->x, entry->y, entry->w,
                                                entry->h);
    if (rect == nullptr) return false;
    CBitmap32* bitmap = CBitmap32::CBitmap32Filled(entry->w, entry->h, 0);
    SBitmap32Data* data = bitmap->GetData();
    // The copy runs only if the bitmap's buffer is exactly the size of the rectangle at four bytes
    // a pixel: 64 by 32 needs 8192 bytes.
    if (data->pixels != nullptr && data->dataSize == int32_t(entry->w) * entry->h * 4) {
        std::memcpy(data->pixels, rect, size_t(data->dataSize));
    }
    MemoryManager::Free(rect);
    m_bitmap = bitmap;
    // Dropping the entry switches drawing and GetTexture over to m_texture, which CreateTexture
    // then fills from the new bitmap.
    m_entry = nullptr;
    CreateTexture();
    return true;
}

// Gives a page entry's handle or the background's own texture, following the same choice as the
// draw methods. With neither, the result is -1.
int CBackground::GetTexture() const
{
    return m_entry != nullptr ? TPE_GetHandle(m_entry) : m_texture;
}

bool CBackground::DrawSimple(float x, float y)
{
    return m_entry != nullptr ? GR_Texture_DrawTPE(m_entry, x, y) : GR_Texture_Draw(m_texture, x, y);
}

bool CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    float a = Radians(angle);
    return m_entry != nullptr ? GR_Texture_DrawExtTPE(m_entry, 0, 0, x, y, xscale, yscale, a, colour, alpha)
                              : GR_Texture_DrawExt(m_texture, 0, 0, x, y, xscale, yscale, a, colour, alpha);
}

bool CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
    // The zero checks on the image size protect the divisions below; a 64-pixel-wide image drawn
    // 128 wide gets a scale of 2.
    if (!(width > 0.0f) || !(height > 0.0f) || m_width == 0 || m_height == 0) return false;
    return DrawExt(x, y, width / float(m_width), height / float(m_height), 0, colour, alpha);
}

bool CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha)
{
    return m_entry != nullptr ? GR_Texture_DrawPartTPE(m_entry, left, top, width, height, x, y, xscale, yscale, 0,
                                                       colour, alpha)
                              : GR_Texture_DrawPart(m_texture, left, top, width, height, x, y, xscale, yscale, 0,
                                                    colour, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                              float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                              float alpha)
{
    float a = Radians(angle);
    return m_entry != nullptr ? GR_Texture_DrawGeneralTPE(m_entry, left, top, width, height, x, y, xscale, yscale, a,
                                                          c1, c2, c3, c4, alpha)
                              : GR_Texture_DrawGeneral(m_texture, left, top, width, height, x, y, xscale, yscale, a,
                                                       c1, c2, c3, c4, alpha);
}

bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float clipLeft,
                            float clipTop, float clipWidth, float clipHeight, uint32_t colour, float alpha)
{
    return m_entry != nullptr ? GR_Texture_DrawTiledTPE(m_entry, 0, 0, x, y, xscale, yscale, htiled, vtiled, clipLeft,
                                                        clipTop, clipWidth, clipHeight, colour, alpha)
                              : GR_Texture_DrawTiled(m_texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, clipLeft,
                                                     clipTop, clipWidth, clipHeight, colour, alpha);
}

// ---------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------

void Background_Init()
{
    Background_FreeAll();
}

// Fills the table in file order, so a background's index is its position in the offset list. It
// stops at the first damaged record and returns false, with the backgrounds read so far still in
// the table.
bool Background_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    Background_FreeAll();
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "the BGND background list")) return false;
    s_Backgrounds.Resize(int(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        // The slot stays null but keeps its number: offsets 100, 0, 200 give backgrounds at 0 and
        // 2, and index 1 does not exist.
        if (offset == 0) continue;
        auto* background = new CBackground();
        // Stored before loading, so the table already owns the object if the load fails and
        // returns early. The name follows once the record has been read.
        s_Backgrounds.Set(int(i), background, nullptr);
        bool loaded = background->LoadFromChunk(offset);
        // The name offset is read straight from the file data, which is done only after
        // LoadFromChunk has accepted the record at this offset.
        const char* name = loaded ? DataFile_Text(DataFile_U32(g_LoadedGame.data + offset), "background name") : nullptr;
        if (!loaded || DataFile_HasFault()) return false;
        s_Backgrounds.SetName(int(i), name != nullptr ? name : "");
    }
    return true;
}

// Makes textures for backgrounds that own a bitmap. Those on texture pages pass through unchanged,
// and empty slots are skipped.
void Background_InitTextures()
{
    for (int i = 0; i < s_Backgrounds.Count(); i++) {
        if (CBackground* background = s_Backgrounds.Get(i)) background->CreateTexture();
    }
}

// Counts slots, including empty ones, so an index below this number may still fail
// Background_Exists.
int Background_GetCount()
{
    return s_Backgrounds.Count();
}

bool Background_Exists(int index)
{
    return Background_Get(index) != nullptr;
}

CBackground* Background_Get(int index)
{
    return s_Backgrounds.Get(index);
}

// Separates a missing background, "<undefined>", from an existing one without a name, which gives
// an empty string.
const char* Background_GetName(int index)
{
    if (!Background_Exists(index)) return "<undefined>";
    // A background assigned into an emptied slot has no name.
    return s_Backgrounds.Name(index) != nullptr ? s_Backgrounds.Name(index) : "";
}

int Background_Find(const char* name)
{
    return s_Backgrounds.Find(name);
}

// Appends an empty background and returns its index. Each one gets the same name, so the index is
// what identifies it.
int Background_CreateNew()
{
    return s_Backgrounds.Append(new CBackground(), "__newbackground");
}

namespace {

bool IsAddress(const char* name)
{
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// What a download into a background slot needs when its reply arrives.
struct SBackgroundHttpRequest {
    // An index is kept instead of a pointer because the background may be deleted while the
    // download runs; the lookup on arrival then finds null and drops the image.
    int32_t index;
    bool transparent, smooth, preload;
};

// Builds the event's map for every reply and changes the background only for status 200 with a
// body. The "status" entry reflects just the body length: a 404 with a 500-byte error page reports
// status 0 and http_status 404, and the image stays as it was. A failed decode likewise does not
// alter the map.
int Background_HttpLoaded(HTTP_REQ_CONTEXT* request, void* userData, int* mapIdOut)
{
    const auto* wanted = static_cast<const SBackgroundHttpRequest*>(userData);
    int length = LoadSave_HttpBodyLength(request);
    const char* url = request->url != nullptr ? request->url : "";
    *mapIdOut = BuildDsMap(4, "filename", 0.0, url, "id", double(wanted->index), nullptr, "http_status",
                           double(request->httpStatus), nullptr, "status", length > 0 ? 0.0 : -1.0, nullptr);
    CBackground* background = s_Backgrounds.Get(wanted->index);
    if (request->httpStatus == 200 && length > 0 && background != nullptr &&
        !background->LoadFromData(request->data, length, wanted->transparent, wanted->smooth, wanted->preload,
                                  !wanted->transparent))
        g_Console.Output("Failed to decode data in Sprite_Add %s\n", url);
    return IMAGE_LOADED_EVENT;
}

// Releases the request record allocated by RequestImage; the load callback only reads it.
void Background_HttpCleanup(HTTP_REQ_CONTEXT* request)
{
    delete static_cast<SBackgroundHttpRequest*>(request->userData);
}

void RequestImage(int index, const char* url, bool transparent, bool smooth, bool preload)
{
    auto* wanted = new SBackgroundHttpRequest{index, transparent, smooth, preload};
    LoadSave_HttpGet(url, -1, Background_HttpLoaded, Background_HttpCleanup, wanted);
}

// Returns the new index, or -1 with nothing added to the table. The background is appended only
// after it has loaded, so a failed add uses up no index.
int AddFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    if (name == nullptr) return -1;
    auto* background = new CBackground();
    // A file that is there but gives no image is a failed add all the same: no slot is kept.
    if (!background->LoadFromFile(name, transparent, smooth, preload, keepAlpha) ||
        background->GetBitmap() == nullptr) {
        delete background;
        return -1;
    }
    return s_Backgrounds.Append(background, "__newbackground");
}

bool ReplaceFromFile(int index, const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    CBackground* background = Background_Get(index);
    return background != nullptr && name != nullptr &&
           background->LoadFromFile(name, transparent, smooth, preload, keepAlpha);
}

}  // namespace

// For a web address the index is returned at once and refers to an empty background until the
// reply fills it. Alpha from the source is kept only when transparent is off.
int Background_Add(const char* name, bool transparent, bool smooth, bool preload)
{
    if (name != nullptr && IsAddress(name)) {
        int index = Background_CreateNew();
        RequestImage(index, name, transparent, smooth, preload);
        return index;
    }
    return AddFromFile(name, transparent, smooth, preload, !transparent);
}

// For a web address the result is false even though the download has been started, and the old
// image stays in place until the reply arrives.
bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload)
{
    if (Background_Get(index) != nullptr && name != nullptr && IsAddress(name)) {
        // The replacement arrives with the reply.
        RequestImage(index, name, transparent, smooth, preload);
        return false;
    }
    return ReplaceFromFile(index, name, transparent, smooth, preload, !transparent);
}

// Asks for transparent and keepAlpha together, a pair that Background_Add does not produce.
// Addresses are not recognised here, so the name is looked up as a file.
int Background_AddAlpha(const char* name, bool preload)
{
    return AddFromFile(name, true, false, preload, true);
}

bool Background_ReplaceAlpha(int index, const char* name, bool preload)
{
    return ReplaceFromFile(index, name, true, false, preload, true);
}

bool Background_Delete(int index)
{
    return s_Backgrounds.Delete(index);
}

// Returns the copy's index, or -1 if there is nothing at the given one. The read-back does nothing
// when Assign has already copied a bitmap.
int Background_Duplicate(int index)
{
    if (!Background_Exists(index)) return -1;
    int copy = Background_CreateNew();
    CBackground* background = s_Backgrounds.Get(copy);
    background->Assign(s_Backgrounds.Get(index));
    // An image on the data file's pages is read back, so that the copy owns pixels it can change.
    background->MakeBitmapFromTexturePage();
    return copy;
}

// The destination must lie within the existing slots, though it may be empty, in which case an
// unnamed background is created there. Unlike Background_Duplicate, a source on a texture page
// stays on that page in the destination too.
bool Background_Assign(int dest, int src)
{
    if (!Background_Exists(src) || dest < 0 || dest >= s_Backgrounds.Count()) return false;
    if (dest == src) return true;
    if (s_Backgrounds.Get(dest) == nullptr) s_Backgrounds.Set(dest, new CBackground(), nullptr);
    s_Backgrounds.Get(dest)->Assign(s_Backgrounds.Get(src));
    return true;
}

void Background_FreeAll()
{
    s_Backgrounds.FreeAll();
}
