// Graphics_Texture: the texture table of the graphics layer, textured-quad drawing of whole textures and
// texture-page entries, and the surfaces with their surface stack.
#include "Files/Graphics/Graphics_Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------------------------------

int32_t g_ApplicationSurface = SURFACE_NO_APPLICATION;
// The application surface's size is kept apart from its SSurface: GR_Surface_GetWidth and
// GR_Surface_GetHeight answer from these two for that id. GR_Surface_Create sets them, and they
// drop to 1 when the surface loses its texture or cannot get one.
int32_t g_ApplicationSurfaceWidth = -1;
int32_t g_ApplicationSurfaceHeight = -1;

namespace {

// Texture ids are indices into this table. Each entry is its own allocation, so an STextureEntry
// pointer stays good when the table grows and moves. A freed slot keeps its entry with valid at 0
// until GR_Texture_FindFreeSlot hands it out again.
STextureEntry** s_Table = nullptr;
int s_Count = 0;

// Made on first use by Surfaces(). The SSurface records come from MemoryManager and are removed
// with HASH_FREE.
Hash<SSurface>* s_Surfaces = nullptr;
// Only ever counts up, also across GR_Surface_FreeAll, so an old id held by a caller does not soon
// come to mean a new surface.
int32_t s_NextSurfaceId = 0;
// The surface id bound to each of the four render targets, -1 for none. Slot 0 is the one whose
// change saves and replaces the view; slots 1 to 3 are simply bound.
int32_t s_TargetSlots[4] = {-1, -1, -1, -1};
// One set of target 0 saves 14 words here: four for the viewport, four for the view area, its
// angle, the cull flag and the four target slots. GR_Surface_ResetTarget takes them off in exactly
// the reverse order, so the two must be changed together.
int32_t s_SurfaceStack[SURFACE_STACK_WORDS] = {};
int s_SurfaceStackCount = 0;

// Pi / 180. The surface calls take angles in degrees and the texture calls below take radians.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// ---------------------------------------------------------------------------------------------------
// Module-local helpers
// ---------------------------------------------------------------------------------------------------

STextureEntry* EntryOf(int id)
{
    // Negative ids, ids past the table and freed slots all give null, so callers need just one
    // test.
    return GR_Texture_Exists(id) ? s_Table[id] : nullptr;
}

// The page entry's texture-table entry, null when the entry or its page does not exist.
STextureEntry* PageOf(const STexturePageEntry* entry)
{
    return entry != nullptr ? EntryOf(entry->texture) : nullptr;
}

// The byte comes from Colour_AlphaToByte here, while the tiled and general draws convert alpha in
// their own ways, so the paths need not agree on the last bit for the same alpha.
uint32_t WithAlpha(uint32_t colour, float alpha)
{
    return Colour_WithAlphaByte(static_cast<int>(colour), Colour_AlphaToByte(alpha));
}

// 255 x alpha held to 0..255 and rounded to nearest.
uint32_t RoundedAlphaByte(float alpha)
{
    // The limits are applied before rounding, so the result fits a byte: 0.5 gives 127.5 and then
    // 128, as lround rounds halves away from zero, and 1.5 gives 382.5, held to 255.
    float a = 255.0f * alpha;
    if (a < 0.0f) a = 0.0f;
    if (a > 255.0f) a = 255.0f;
    return static_cast<uint32_t>(std::lround(a));
}

// The index order is shared with the colour arrays and the corner ids, so entry k of each belongs
// to the same corner.
struct SQuadCorners {
    float x[4], y[4];  // TL, TR, BR, BL
};

// Corners (left, top) to (right, bottom) about (x, y), turned by angle when it counts as non-zero.
SQuadCorners PlaceQuad(float x, float y, float left, float top, float right, float bottom, float angle, float threshold)
{
    const float dx[4] = {left, right, right, left};
    const float dy[4] = {top, top, bottom, bottom};
    SQuadCorners q;
    // Callers that never turn pass angle 0 with threshold 1. Below the threshold the offsets are
    // added as they are, which keeps an upright quad's edges free of sine and cosine rounding.
    bool rotated = std::fabs(angle) >= threshold;
    float s = rotated ? std::sin(angle) : 0.0f;
    float c = rotated ? std::cos(angle) : 1.0f;
    for (int i = 0; i < 4; i++) {
        if (rotated) {
            // With y growing downwards a positive angle turns anticlockwise on screen: at a
            // quarter turn (s = 1, c = 0) the offset (10, 0) lands at (x, y - 10).
            q.x[i] = x + dx[i] * c + dy[i] * s;
            q.y[i] = y - dx[i] * s + dy[i] * c;
        } else {
            q.x[i] = x + dx[i];
            q.y[i] = y + dy[i];
        }
    }
    return q;
}

inline void PutVertex(SVertex* v, float x, float y, float z, uint32_t colour, float u, float tv)
{
    v->u = u;
    v->v = tv;
    v->colour = colour;
    v->x = x;
    v->y = y;
    v->z = z;
}

// The four corners TL, TR, BR, BL of a quad with per-corner colours (TL, TR, BR, BL), drawn as the
// triangles the pattern makes of them.
// opaqueTexels: the quad samples only texels of full alpha (an opaque texture-page entry).
bool EmitCorners(SGLTexture* texture, const SQuadCorners& q, float u0, float v0, float u1, float v1,
                 const uint32_t colours[4], int pattern = QUAD_FOLLOWING, bool opaqueTexels = false)
{
    float z = GR_D3D_GetDepth();
    // One quad is four vertices in the batch. When no room can be had nothing has been written,
    // and the false goes back to the caller of the draw function.
    auto* v = static_cast<SVertex*>(Graphics::ReserveQuads(pattern, texture, sizeof(SVertex), 1, opaqueTexels));
    if (v == nullptr) return false;
    PutVertex(&v[0], q.x[0], q.y[0], z, colours[0], u0, v0);
    PutVertex(&v[1], q.x[1], q.y[1], z, colours[1], u1, v0);
    PutVertex(&v[2], q.x[2], q.y[2], z, colours[2], u1, v1);
    PutVertex(&v[3], q.x[3], q.y[3], z, colours[3], u0, v1);
    return true;
}

// With corner ids on, the four colours differ by the corner index that Draw_WithCornerId puts into
// them; otherwise all four are the same word.
void CornerColours(uint32_t colour, bool cornerIds, uint32_t out[4])
{
    for (int k = 0; k < 4; k++) out[k] = cornerIds ? Draw_WithCornerId(colour, k) : colour;
}

// Texture coordinates of an entry's source rectangle.
void EntryUVs(const STexturePageEntry* entry, const STextureEntry* page, float* u0, float* v0, float* u1, float* v1)
{
    *u0 = entry->x * page->texelWidth;
    *v0 = entry->y * page->texelHeight;
    *u1 = (entry->x + entry->w) * page->texelWidth;
    *v1 = (entry->y + entry->h) * page->texelHeight;
}

// An entry cropped to nothing is treated as one pixel so that its quad keeps an area. The new size
// is written to the entry itself and stays there after the draw.
void MendCropSize(STexturePageEntry* entry)
{
    if (entry->cropW == 0) entry->cropW = 1;
    if (entry->cropH == 0) entry->cropH = 1;
}

// A part (in the uncropped frame's pixels) of an entry: cropped to the stored image, the draw position
// moved by the part that the crop removed.
struct SEntryPart {
    // After CropPart, left and top count from the stored image's corner instead of the uncropped
    // frame's, and drawX and drawY are where the remaining part's top left corner goes.
    float left, top, width, height;
    float drawX, drawY;
};

SEntryPart CropPart(const STexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                    float xscale, float yscale, float angle)
{
    SEntryPart p{left, top, width, height, x, y};
    float s = std::sin(angle);
    float c = std::cos(angle);
    // The part starts in the empty margin that was cropped away. With xoff 10, left 4, width 20,
    // xscale 2 and no angle, d is 6: the draw position moves 12 to the right, 14 pixels of width
    // remain and the part begins at the image's left edge.
    if (entry->xoff > p.left) {
        float d = entry->xoff - p.left;
        p.drawX += std::trunc(c * d * xscale);
        p.drawY -= std::trunc(s * d * yscale);
        p.width -= d;
        p.left = 0;
    } else {
        // The part starts inside the stored image, so only the origin changes: left 15 with xoff
        // 10 becomes 5.
        p.left -= entry->xoff;
    }
    if (entry->yoff > p.top) {
        float d = entry->yoff - p.top;
        p.drawX += std::trunc(s * d * xscale);
        p.drawY += std::trunc(c * d * yscale);
        p.height -= d;
        p.top = 0;
    } else {
        p.top -= entry->yoff;
    }
    if (p.width > entry->cropW) p.width = entry->cropW;
    if (p.height > entry->cropH) p.height = entry->cropH;
    return p;
}

// Gives a texture a slot and works out its texel size. A null texture gets a slot and an id as
// well, so callers that need a real one have to test GR_Texture_GetGLTexture.
int CreateEntry(SGLTexture* texture, int width, int height, bool texelsFromTexture)
{
    // Finding a slot may move s_Table, so the entry is looked up afterwards.
    int id = GR_Texture_FindFreeSlot();
    STextureEntry* entry = s_Table[id];
    entry->texture = texture;
    // Sizes are kept in 16 bits, so a width or height must not exceed 65535.
    entry->width = static_cast<uint16_t>(width);
    entry->height = static_cast<uint16_t>(height);
    if (texture != nullptr && texelsFromTexture) {
        // Texel sizes follow the real texture, which may be larger than the image: an image 100
        // wide in a texture 128 wide ends at 100 / 128 = 0.78125 and the rest is not sampled.
        entry->texelWidth = 1.0f / static_cast<float>(GLTexture_GetWidth(texture));
        entry->texelHeight = 1.0f / static_cast<float>(GLTexture_GetHeight(texture));
    } else {
        // Here the given size counts as the whole texture, so coordinates run from 0 to 1. A size
        // of 0 takes 1 to avoid dividing by zero.
        entry->texelWidth = width != 0 ? 1.0f / static_cast<float>(width) : 1.0f;
        entry->texelHeight = height != 0 ? 1.0f / static_cast<float>(height) : 1.0f;
    }
    entry->valid = 1;
    return id;
}

Hash<SSurface>* Surfaces()
{
    if (s_Surfaces == nullptr) s_Surfaces = new Hash<SSurface>(128);
    return s_Surfaces;
}

// Neither this nor PopWord checks its bounds. GR_Surface_SetTarget tests for the room of a whole
// push first, and GR_Surface_ResetTarget for a whole push being there.
void PushWord(int32_t word)
{
    s_SurfaceStack[s_SurfaceStackCount++] = word;
}

int32_t PopWord()
{
    return s_SurfaceStack[--s_SurfaceStackCount];
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The texture table
// ---------------------------------------------------------------------------------------------------

int GR_Texture_FindFreeSlot()
{
    // The slot found is not marked as taken: until the caller sets valid, a second call can return
    // the same id. CreateEntry does both without another search in between.
    for (int id = 0; id < s_Count; id++)
        if (!s_Table[id]->valid) return id;
    // The array of pointers grows by one and may move; the entries it points to stay where they
    // are.
    MemoryManager::ReAllocTyped(&s_Table, static_cast<uint32_t>(sizeof(STextureEntry*)) * uint32_t(s_Count + 1), __FILE__,
                                __LINE__);
    s_Table[s_Count] = static_cast<STextureEntry*>(MemoryManager::Alloc(sizeof(STextureEntry), __FILE__, __LINE__, true));
    return s_Count++;
}

int GR_Texture_Create(int width, int height, const void* data, int size)
{
    SGLTexture* texture;
    STextureInfo info;
    // Data of exactly width x height x 4 bytes is taken as raw 32-bit pixels, anything else as an
    // encoded image: for 64 x 64 that is 16384 bytes. Encoded data must therefore not have that
    // very size. The product is taken in 64 bits so that large sizes do not overflow.
    if (int64_t(size) == int64_t(width) * height * 4)
        texture = CreateTextureFromPixels(static_cast<const uint32_t*>(data), width, height, &info, 6);
    else
        texture = CreateTextureFromImageData(data, size, &info, 6, false);
    return CreateEntry(texture, width, height, true);
}

int GR_Texture_CreateFromBitmap(CBitmap32* bitmap)
{
    if (bitmap == nullptr || !bitmap->IsValid()) return -1;
    // The size passed is the raw size, which makes GR_Texture_Create take the pixels as they are
    // instead of decoding them.
    return GR_Texture_Create(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetData()->pixels,
                             bitmap->GetWidth() * bitmap->GetHeight() * 4);
}

int GR_Texture_CreateFromIBitmap(IBitmap* bitmap, bool removeBack, bool smooth)
{
    if (bitmap == nullptr) return -1;
    // The converted copy belongs to this function and goes once the texture is made. A null result
    // is covered too: GR_Texture_CreateFromBitmap answers -1 for it and deleting null does
    // nothing.
    CBitmap32* converted = CBitmap32::CBitmap32FromBitmap(bitmap, removeBack, smooth);
    int id = GR_Texture_CreateFromBitmap(converted);
    delete converted;
    return id;
}

int GR_Texture_CreateFromPage(const void* data, int size, bool, bool pageFlag)
{
    STextureInfo info;
    SGLTexture* texture = CreateTextureFromImageData(data, size, &info, 6, pageFlag);
    // The size is the decoded texture's own, as the caller gives only the encoded bytes; the
    // coordinates of the full image then run from 0 to 1.
    return CreateEntry(texture, GLTexture_GetWidth(texture), GLTexture_GetHeight(texture), true);
}

int GR_Texture_CreateFromImageData(const void* data, int size)
{
    STextureInfo info;
    SGLTexture* texture = CreateTextureFromImageData(data, size, &info, 6, false);
    return CreateEntry(texture, GLTexture_GetWidth(texture), GLTexture_GetHeight(texture), true);
}

int GR_Texture_CreateEmpty(int width, int height, bool renderTarget)
{
    SGLTexture* texture = CreateTexture(width, height, 1, renderTarget ? 1 : 0, 6);
    int id = CreateEntry(texture, width, height, true);
    // Without a texture the id is still returned, with texel sizes of 1 in place of 1 / width and
    // 1 / height. GR_Surface_Create looks for this case and gives the slot back.
    if (texture == nullptr) s_Table[id]->texelWidth = s_Table[id]->texelHeight = 1.0f;
    return id;
}

// The given size, not the texture's, sets the texel sizes. The table takes the texture over:
// GR_Texture_Free will free it, unless GR_Texture_Forget drops it first.
int GR_Texture_AddGLTexture(SGLTexture* texture, int width, int height)
{
    return CreateEntry(texture, width, height, false);
}

int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* alpha)
{
    if (width < 1 || height < 1 || alpha == nullptr) return -1;
    uint32_t count = uint32_t(width) * uint32_t(height);
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4u, __FILE__, __LINE__, false));
    // White with the alpha in the top byte, so 0x80 becomes 0x80FFFFFF and the vertex colour alone
    // decides the tint.
    for (uint32_t i = 0; i < count; i++) pixels[i] = 0x00FFFFFFu | (uint32_t(alpha[i]) << 24);
    int id = GR_Texture_CreateEmpty(width, height, false);
    bool ok = GR_Texture_Upload(id, pixels);
    MemoryManager::Free(pixels);
    // A texture without its pixels is of no use, so the slot is given back. Callers such as the
    // built-in font's creation rely on the negative id to choose their fallback.
    if (!ok) {
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

// The caller's array must hold as many 32-bit pixels as the entry's recorded width x height, since
// no size is passed along.
bool GR_Texture_Upload(int id, const uint32_t* pixels)
{
    STextureEntry* entry = EntryOf(id);
    if (entry == nullptr || entry->texture == nullptr) return false;
    return SetTexturePixels(entry->texture, entry->width, entry->height, pixels);
}

void GR_Texture_Free(int id)
{
    STextureEntry* entry = EntryOf(id);
    if (entry == nullptr) return;
    // Only the texture goes. The entry stays in the table for the next FindFreeSlot, so this id
    // may come to name another texture and must not be kept by the caller.
    FreeTexture(entry->texture);
    entry->texture = nullptr;
    entry->valid = 0;
}

// Gives up the slot without freeing the texture, which then stays with whoever else holds it.
void GR_Texture_Forget(int id)
{
    STextureEntry* entry = EntryOf(id);
    if (entry == nullptr) return;
    entry->texture = nullptr;
    entry->valid = 0;
}

bool GR_Texture_Exists(int id)
{
    return id >= 0 && id < s_Count && s_Table[id]->valid;
}

// A fraction of the texture, not pixels: the right edge's u coordinate, such as 0.78125 for 100 of
// 128 texels. An unknown id counts as a full texture.
float GR_Texture_GetWidth(int id)
{
    STextureEntry* entry = EntryOf(id);
    return entry != nullptr ? entry->width * entry->texelWidth : 1.0f;
}

float GR_Texture_GetHeight(int id)
{
    STextureEntry* entry = EntryOf(id);
    return entry != nullptr ? entry->height * entry->texelHeight : 1.0f;
}

SGLTexture* GR_Texture_GetGLTexture(int id)
{
    STextureEntry* entry = EntryOf(id);
    return entry != nullptr ? entry->texture : nullptr;
}

STextureEntry* GR_Texture_GetEntry(int id)
{
    return EntryOf(id);
}

// Counts slots, freed ones included, so it is the bound for walking the ids and not the number of
// live textures.
int GR_Texture_Count()
{
    return s_Count;
}

void GR_Texture_Preload(int id)
{
    if (STextureEntry* entry = EntryOf(id)) PreloadTexture(entry->texture);
}

void GR_Texture_SetPriority(int id, int priority)
{
    if (STextureEntry* entry = EntryOf(id)) SetTexturePriority(entry->texture, priority);
}

void GR_Texture_Bind(int id)
{
    // An unknown id sets a null texture on the stage instead of leaving the last one bound.
    Graphics::SetTexture(g_BaseTextureStage, GR_Texture_GetGLTexture(id));
}

void GR_Texture_FreeTable()
{
    // Frees the entries and the table but not the textures they point to, so GR_Texture_FreeAll
    // calls GR_Texture_Free on every slot before this.
    for (int id = 0; id < s_Count; id++) MemoryManager::Free(s_Table[id]);
    MemoryManager::Free(s_Table);
    s_Table = nullptr;
    s_Count = 0;
}

void GR_Texture_FreeAll()
{
    for (int id = 0; id < s_Count; id++) GR_Texture_Free(id);
    GR_Texture_FreeTable();
    // The surfaces' textures lived in the table and have just been freed with it, so only the
    // records are left to remove.
    if (s_Surfaces != nullptr) s_Surfaces->Clear(HASH_FREE);
}

void GR_Texture_Shutdown()
{
    GR_Texture_FreeAll();
}

// The table is left alone: ids, sizes and SGLTexture pointers stay as they are.
void GR_Texture_FlushAll()
{
    FreeAllTextureGLObjects();
}

// ---------------------------------------------------------------------------------------------------
// Textured drawing
// ---------------------------------------------------------------------------------------------------

bool GR_Texture_Draw(int id, float x, float y)
{
    STextureEntry* entry = EntryOf(id);
    if (entry == nullptr) return false;
    int16_t width = static_cast<int16_t>(entry->width);
    int16_t height = static_cast<int16_t>(entry->height);
    SQuadCorners q = PlaceQuad(x, y, 0, 0, width, height, 0, 1);
    uint32_t colours[4];
    CornerColours(WithAlpha(0xFFFFFF, Draw_GetAlpha()), Draw_CornerIdFlag, colours);
    return EmitCorners(entry->texture, q, 0, 0, entry->width * entry->texelWidth, entry->height * entry->texelHeight,
                       colours);
}

bool GR_Texture_DrawTPE(STexturePageEntry* entry, float x, float y)
{
    STextureEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    MendCropSize(entry);
    // The offsets put the cropped image where it sat in the uncropped frame. The quad is sized by
    // the crop and the coordinates by w and h, so a crop 64 wide stored as 32 texels is drawn at
    // its full 64.
    SQuadCorners q = PlaceQuad(x, y, entry->xoff, entry->yoff, entry->xoff + entry->cropW, entry->yoff + entry->cropH, 0, 1);
    float u0, v0, u1, v1;
    EntryUVs(entry, page, &u0, &v0, &u1, &v1);
    uint32_t colours[4];
    CornerColours(WithAlpha(0xFFFFFF, Draw_GetAlpha()), Draw_CornerIdFlag, colours);
    return EmitCorners(page->texture, q, u0, v0, u1, v1, colours, QUAD_FOLLOWING, TexturePage_EntryOpaque(entry));
}

bool GR_Texture_DrawPosTPE(STexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                           float x4, float y4, uint32_t colour, float alpha)
{
    STextureEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    // The stored image is stretched over the four given points, taken in the order TL, TR, BR, BL.
    // The entry's offsets and crop size play no part.
    SQuadCorners q{{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    float u0, v0, u1, v1;
    EntryUVs(entry, page, &u0, &v0, &u1, &v1);
    uint32_t colours[4];
    CornerColours(WithAlpha(colour, alpha), Draw_CornerIdFlag, colours);
    return EmitCorners(page->texture, q, u0, v0, u1, v1, colours, QUAD_FOLLOWING, TexturePage_EntryOpaque(entry));
}

bool GR_Texture_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    STextureEntry* entry = EntryOf(id);
    if (entry == nullptr) return false;
    SQuadCorners q = PlaceQuad(x, y, 0, 0, width, height, 0, 1);
    uint32_t colours[4];
    // Corner ids are left out here whatever Draw_CornerIdFlag says, unlike in the texture-page
    // versions.
    CornerColours(WithAlpha(colour, alpha), false, colours);
    return EmitCorners(entry->texture, q, 0, 0, entry->width * entry->texelWidth, entry->height * entry->texelHeight,
                       colours);
}

bool GR_Texture_DrawExt(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                        uint32_t colour, float alpha)
{
    STextureEntry* entry = EntryOf(id);
    if (entry == nullptr) return false;
    // An entry without a size is made 8 x 8 with texels of 1 / 8, which gives the quad an area and
    // coordinates from 0 to 1. The change stays in the entry.
    if (entry->width == 0 || entry->height == 0) {
        entry->width = entry->height = 8;
        entry->texelWidth = entry->texelHeight = 0.125f;
    }
    // The origin is placed at (x, y) and the quad turns about it: an origin of 16 at scale 2 puts
    // the left edge 32 to the left.
    float left = -xscale * xorig;
    float top = -yscale * yorig;
    SQuadCorners q = PlaceQuad(x, y, left, top, left + xscale * entry->width, top + yscale * entry->height, angle, 0.001f);
    uint32_t colours[4];
    CornerColours(WithAlpha(colour, alpha), false, colours);
    return EmitCorners(entry->texture, q, 0, 0, entry->width * entry->texelWidth, entry->height * entry->texelHeight,
                       colours);
}

bool GR_Texture_DrawExtTPE(STexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                           float yscale, float angle, uint32_t colour, float alpha)
{
    STextureEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    // The origin counts from the uncropped frame, so the cropped margin is taken off before
    // scaling: xorig 16, xoff 10 and xscale 2 give a left edge at -12.
    float left = -xscale * (xorig - entry->xoff);
    float top = -yscale * (yorig - entry->yoff);
    MendCropSize(entry);
    SQuadCorners q = PlaceQuad(x, y, left, top, left + xscale * entry->cropW, top + yscale * entry->cropH, angle, 0.001f);
    float u0, v0, u1, v1;
    EntryUVs(entry, page, &u0, &v0, &u1, &v1);
    uint32_t colours[4];
    CornerColours(WithAlpha(colour, alpha), Draw_CornerIdFlag, colours);
    return EmitCorners(page->texture, q, u0, v0, u1, v1, colours, QUAD_FOLLOWING, TexturePage_EntryOpaque(entry));
}

bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha)
{
    STextureEntry* entry = EntryOf(id);
    if (entry == nullptr) return false;
    // The part's top left corner goes to (x, y) and is also the point it turns about; there is no
    // origin here.
    SQuadCorners q = PlaceQuad(x, y, 0, 0, xscale * width, yscale * height, angle, 0.001f);
    uint32_t colours[4];
    CornerColours(WithAlpha(colour, alpha), false, colours);
    return EmitCorners(entry->texture, q, left * entry->texelWidth, top * entry->texelHeight,
                       (left + width) * entry->texelWidth, (top + height) * entry->texelHeight, colours);
}

bool GR_Texture_DrawPartTPE(STexturePageEntry* entry, float left, float top, float width, float height, float x,
                            float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    STextureEntry* page = PageOf(entry);
    // An entry cropped to nothing has no part to draw (and no scale from its crop to its page image).
    if (page == nullptr || entry->cropW == 0 || entry->cropH == 0) return false;
    SEntryPart p = CropPart(entry, left, top, width, height, x, y, xscale, yscale, angle);
    SQuadCorners q = PlaceQuad(p.drawX, p.drawY, 0, 0, xscale * p.width, yscale * p.height, angle, 0.001f);
    // The entry may hold its image scaled on the page.
    float sx = float(entry->w) / float(entry->cropW);
    // These turn frame pixels into page texels: with w 32 and cropW 64 the scale is 0.5, so a part
    // starting 20 pixels into the image starts 10 texels into its place on the page.
    float sy = float(entry->h) / float(entry->cropH);
    float u0 = (entry->x + p.left * sx) * page->texelWidth;
    float v0 = (entry->y + p.top * sy) * page->texelHeight;
    float u1 = (entry->x + (p.left + p.width) * sx) * page->texelWidth;
    float v1 = (entry->y + (p.top + p.height) * sy) * page->texelHeight;

    uint32_t colours[4];
    CornerColours(WithAlpha(colour, alpha), Draw_CornerIdFlag, colours);
    // Triangles TL, TR, BL and TR, BR, BL: the part's diagonal runs the other way from a whole sprite's.
    return EmitCorners(page->texture, q, u0, v0, u1, v1, colours, QUAD_ACROSS, TexturePage_EntryOpaque(entry));
}

bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha)
{
    STextureEntry* entry = EntryOf(id);
    if (entry == nullptr) return false;
    // The limits come after the conversion: an alpha of 2 gives 510 and is held to 255, and a
    // negative one ends at 0.
    int alphaByte = Real_ToInt32(255.0f * alpha);
    if (alphaByte >= 256) alphaByte = 255;
    if (alphaByte < 0) alphaByte = 0;
    SQuadCorners q = PlaceQuad(x, y, 0, 0, xscale * width, yscale * height, angle, 0.01f);
    const uint32_t colours[4] = {
        Colour_WithAlphaByte(int(c1), uint32_t(alphaByte)), Colour_WithAlphaByte(int(c2), uint32_t(alphaByte)),
        Colour_WithAlphaByte(int(c3), uint32_t(alphaByte)), Colour_WithAlphaByte(int(c4), uint32_t(alphaByte))};
    return EmitCorners(entry->texture, q, left * entry->texelWidth, top * entry->texelHeight,
                       (left + width) * entry->texelWidth, (top + height) * entry->texelHeight, colours);
}

bool GR_Texture_DrawGeneralTPE(STexturePageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                               uint32_t c3, uint32_t c4, float alpha)
{
    STextureEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    uint32_t alphaByte = RoundedAlphaByte(alpha);
    SEntryPart p = CropPart(entry, left, top, width, height, x, y, xscale, yscale, angle);
    // Angles under 0.01 radians, a little over half a degree, count as none in the general draws;
    // the other turned draws use 0.001.
    SQuadCorners q = PlaceQuad(p.drawX, p.drawY, 0, 0, xscale * p.width, yscale * p.height, angle, 0.01f);
    uint32_t colours[4] = {c1, c2, c3, c4};
    for (int k = 0; k < 4; k++) {
        colours[k] = Colour_WithAlphaByte(int(colours[k]), alphaByte);
        if (Draw_CornerIdFlag) colours[k] = Draw_WithCornerId(colours[k], k);
    }
    float u0 = (entry->x + p.left) * page->texelWidth;
    float v0 = (entry->y + p.top) * page->texelHeight;
    float u1 = (entry->x + p.left + p.width) * page->texelWidth;
    float v1 = (entry->y + p.top + p.height) * page->texelHeight;
    return GR_Texture_EmitQuad(page->texture, q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], u0, v0,
                               u1, v1, colours[0], colours[1], colours[2], colours[3]);
}

// The way in for callers that have worked out their own corners. The colours go with TL, TR, BR,
// BL, and the quad takes EmitCorners' defaults: the QUAD_FOLLOWING pattern and no promise that the
// texels are opaque.
bool GR_Texture_EmitQuad(SGLTexture* texture, float xTL, float yTL, float xTR, float yTR, float xBR, float yBR,
                         float xBL, float yBL, float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2,
                         uint32_t c3, uint32_t c4)
{
    SQuadCorners q{{xTL, xTR, xBR, xBL}, {yTL, yTR, yBR, yBL}};
    const uint32_t colours[4] = {c1, c2, c3, c4};
    return EmitCorners(texture, q, u0, v0, u1, v1, colours);
}

bool GR_Texture_DrawTiled(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, bool htiled,
                          bool vtiled, float clipLeft, float clipTop, float clipWidth, float clipHeight,
                          uint32_t colour, float alpha)
{
    STextureEntry* entry = EntryOf(id);
    if (entry == nullptr) return false;
    int tileW = Real_ToInt32(xscale * entry->width);
    int tileH = Real_ToInt32(yscale * entry->height);
    // The step between tiles is a whole number of pixels and must be at least 1: firstTile divides
    // by it and the loops below advance by it.
    if (tileW < 1 || tileH < 1) return false;
    // Any top byte in the given colour is cleared first, so the alpha comes from the parameter
    // alone.
    uint32_t word = (RoundedAlphaByte(alpha) << 24) | (colour & 0xFFFFFFu);
    float left = -xscale * xorig;
    float top = -yscale * yorig;
    float right = left + xscale * entry->width;
    float bottom = top + yscale * entry->height;
    float u1 = entry->width * entry->texelWidth;
    float v1 = entry->height * entry->texelHeight;

    // The first tile at or left of the clip rectangle, on the grid through the given position.
    auto firstTile = [](float position, int tile, bool tiled, float clipStart) {
        int start = static_cast<int>(std::lround(position));
        if (!tiled) return start;
        // Position 70 with tiles of 32 becomes 6 and then -26, the same grid moved back to the
        // left. With the clip starting at 100 the loop steps on through 6 and 38 to 70, the tile
        // that spans 70 to 102.
        start -= tile * (start / tile);
        if (start > 0) start -= tile;
        while (clipStart > start + tile) start += tile;
        return start;
    };
    int column = firstTile(x, tileW, htiled, clipLeft);
    float z = GR_D3D_GetDepth();
    while (clipLeft + clipWidth > column) {
        int row = firstTile(y, tileH, vtiled, clipTop);
        while (clipTop + clipHeight > row) {
            auto* v = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLEFAN, entry->texture, sizeof(SVertex), 4));
            // Tiles reserved before this point stay in the batch, so false can mean that part of
            // the area was drawn.
            if (v == nullptr) return false;
            PutVertex(&v[0], column + left, row + top, z, word, 0, 0);
            PutVertex(&v[1], column + right, row + top, z, word, u1, 0);
            PutVertex(&v[2], column + right, row + bottom, z, word, u1, v1);
            PutVertex(&v[3], column + left, row + bottom, z, word, 0, v1);
            // Without vertical tiling the column has one tile; the same test after the inner loop
            // ends the run of columns.
            if (!vtiled) break;
            row += tileH;
        }
        if (!htiled) break;
        column += tileW;
    }
    return true;
}

// The four unnamed clip values are not used: the view's bounds decide how much is covered. The
// origin matters only in the case where neither direction tiles, which is passed on to
// GR_Texture_DrawExtTPE.
bool GR_Texture_DrawTiledTPE(STexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                             float yscale, bool htiled, bool vtiled, float, float, float, float, uint32_t colour,
                             float alpha)
{
    // The lower limit also turns away negative scales, so mirrored tiling draws nothing.
    if (entry == nullptr || xscale < 0.0001f || yscale < 0.0001f) return false;
    STextureEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    if (!htiled && !vtiled)
        return GR_Texture_DrawExtTPE(entry, xorig, yorig, x, y, xscale, yscale, 0, colour, alpha);

    int boundsLeft, boundsTop, boundsRight, boundsBottom;
    GR_D3D_GetViewBounds(&boundsLeft, &boundsTop, &boundsRight, &boundsBottom);
    // Tiles are spaced by the uncropped frame, so margins removed by the crop remain as gaps
    // between the images.
    float pw = entry->origW * xscale;
    float ph = entry->origH * yscale;
    if (pw <= 0.0f || ph <= 0.0f) return false;
    float coveredW = pw, coveredH = ph;
    float startX = x, startY = y;
    if (htiled) {
        // Two tiles more than the view needs, to match the start below. A view 640 wide with tiles
        // of 64 gives trunc(703 / 64 + 2) = 12 tiles, or 768 pixels.
        coveredW = std::trunc((float(boundsRight - boundsLeft) + pw - 1) / pw + 2) * pw;
        // fmod keeps the sign of x - boundsLeft, so the start lies less than two tiles left of the
        // view: with boundsLeft 0 and tiles of 64, x = 100 starts at -28 and x = -10 at -74.
        // Twelve tiles from either still pass 640.
        startX = boundsLeft + std::fmod(x - boundsLeft, pw) - pw;
    }
    if (vtiled) {
        coveredH = std::trunc((float(boundsBottom - boundsTop) + ph - 1) / ph + 2) * ph;
        startY = boundsTop + std::fmod(y - boundsTop, ph) - ph;
    }
    // A direction that does not tile has covered equal to one tile and so counts 1.
    int nx = Real_ToInt32(coveredW / pw);
    int ny = Real_ToInt32(coveredH / ph);
    if (nx < 1 || ny < 1) return false;

    float quadW = entry->cropW * xscale;
    float quadH = entry->cropH * yscale;
    float firstX = startX + entry->xoff * xscale;
    float firstY = startY + entry->yoff * yscale;
    float u0, v0, u1, v1;
    EntryUVs(entry, page, &u0, &v0, &u1, &v1);
    uint32_t base = WithAlpha(colour, alpha);
    uint32_t colours[4];  // BL, TL, TR, BR
    // Corner id k follows the order of this array, so id 0 belongs to BL here and to TL in the
    // quads of EmitCorners.
    for (int k = 0; k < 4; k++) colours[k] = Draw_CornerIdFlag ? Draw_WithCornerId(base, k) : base;

    // Whole rows are reserved at once, as many as fill at most the batch's vertices at six a quad; a row
    // longer than that is split into runs of as many quads. Each quad's corners are BL, TL, TR, BR:
    // triangles BL, TL, TR and TR, BR, BL.
    int capacityQuads = Graphics::MaxBatchVertices() / 6;
    // With room for 1000 quads and rows of 30, 33 whole rows or 990 quads go in one reserve; rows
    // of 1500 go 1000 quads at a time. The loop needs room for at least one quad to move on.
    int quadsPerReserve = nx <= capacityQuads ? (capacityQuads / nx) * nx : capacityQuads;
    int total = nx * ny;
    float z = GR_D3D_GetDepth();
    bool opaque = TexturePage_EntryOpaque(entry);
    for (int done = 0; done < total;) {
        // The last reserve takes just what is left, so no reserved vertices stay unwritten.
        int count = total - done < quadsPerReserve ? total - done : quadsPerReserve;
        auto* v = static_cast<SVertex*>(
            Graphics::ReserveQuads(QUAD_FOLLOWING, page->texture, sizeof(SVertex), count, opaque));
        if (v == nullptr) return false;
        for (int i = 0; i < count; i++, done++, v += 4) {
            // The tile number gives the place: with 12 tiles a row, tile 25 is column 1 of row 2.
            // Multiplying from the first tile, instead of adding a step each time, keeps rounding
            // errors from building up along a row.
            float qx = firstX + (done % nx) * pw;
            float qy = firstY + (done / nx) * ph;
            PutVertex(&v[0], qx, qy + quadH, z, colours[0], u0, v1);
            PutVertex(&v[1], qx, qy, z, colours[1], u0, v0);
            PutVertex(&v[2], qx + quadW, qy, z, colours[2], u1, v0);
            PutVertex(&v[3], qx + quadW, qy + quadH, z, colours[3], u1, v1);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------------------------------

SSurface* GR_Surface_Get(int id)
{
    return Surfaces()->Find(id);
}

bool GR_Surface_Exists(int id)
{
    return GR_Surface_Get(id) != nullptr;
}

// A negative id makes a new surface; any other gives an existing one a new texture, as
// GR_Surface_Resize does. The old texture must have been released before that, because textureId
// is simply overwritten.
int GR_Surface_Create(int width, int height, int id)
{
    SSurface* surface;
    if (id < 0) {
        while (GR_Surface_Exists(s_NextSurfaceId)) s_NextSurfaceId++;
        surface = static_cast<SSurface*>(MemoryManager::Alloc(sizeof(SSurface), __FILE__, __LINE__, true));
        surface->id = s_NextSurfaceId++;
        // The record goes into the hash before it has a texture, so that the failure path at the
        // end can remove new and existing surfaces in the same way.
        surface->textureId = -1;
        Surfaces()->Insert(surface->id, surface);
    } else {
        surface = GR_Surface_Get(id);
        if (surface == nullptr) return -1;
    }
    bool application = surface->id == g_ApplicationSurface;
    // A size of 0 still gets a texture: one that is never uploaded and draws nothing.
    int texture = GR_Texture_CreateEmpty(width, height, true);
    // GR_Texture_CreateEmpty returns an id even when no texture could be made, so the texture
    // itself is tested and the empty slot given back.
    if (texture >= 0 && GR_Texture_GetGLTexture(texture) == nullptr) {
        GR_Texture_Free(texture);
        texture = -1;
    }
    if (texture >= 0) {
        surface->textureId = texture;
        surface->width = width;
        surface->height = height;
        if (application) {
            g_ApplicationSurfaceWidth = width;
            g_ApplicationSurfaceHeight = height;
        }
        return surface->id;
    }
    // On failure the record is deleted even when the caller passed an existing id, so a failed
    // resize ends the surface. The application surface's size falls to 1 x 1 and not 0.
    if (application) g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 1;
    Surfaces()->Delete(surface->id, HASH_FREE);
    return -1;
}

// Frees the texture but leaves the record with its old textureId. The caller must clear that field
// or delete the record, as all callers here do.
SSurface* GR_Surface_ReleaseTexture(int id)
{
    SSurface* surface = GR_Surface_Get(id);
    if (surface == nullptr) return nullptr;
    for (int32_t slot : s_TargetSlots) {
        if (slot == id) {
            // A surface being drawn to is taken off the target before its texture goes. The reset
            // rewrites s_TargetSlots, so the walk over them must stop here.
            GR_Surface_ResetTarget();
            break;
        }
    }
    GR_Texture_Free(surface->textureId);
    return surface;
}

bool GR_Surface_ClearTexture(int id)
{
    // Batched draws may still use this texture, so they go out before it is freed.
    Graphics::Flush();
    SSurface* surface = GR_Surface_ReleaseTexture(id);
    if (surface == nullptr) return false;
    // The record stays without a texture and with size 0, so the id still exists and
    // GR_Surface_Create can fill it again.
    surface->textureId = -1;
    surface->width = surface->height = 0;
    if (id == g_ApplicationSurface) g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 1;
    return true;
}

void GR_Surface_Free(int id, bool force)
{
    // The application surface is freed only when forced; otherwise the call does nothing.
    if (!force && id == g_ApplicationSurface) return;
    Graphics::Flush();
    if (GR_Surface_ReleaseTexture(id) == nullptr) return;
    Surfaces()->Delete(id, HASH_FREE);
}

bool GR_Surface_Resize(int id, int width, int height)
{
    // The id survives a resize but the picture does not: the old texture is freed and a new one
    // made, with no copy between them.
    if (!GR_Surface_ClearTexture(id)) return false;
    return GR_Surface_Create(width, height, id) >= 0;
}

void GR_Surface_FreeAll()
{
    HashIterator<SSurface> it;
    // Only the textures go during the walk. The records are removed afterwards in one step, so the
    // iterator never stands on a deleted one.
    for (SSurface* surface = it.First(Surfaces()); surface != nullptr; surface = it.Next())
        GR_Surface_ReleaseTexture(surface->id);
    Surfaces()->Clear(HASH_FREE);
    g_ApplicationSurface = SURFACE_NO_APPLICATION;
}

int GR_Surface_GetWidth(int id)
{
    if (id == g_ApplicationSurface) return g_ApplicationSurfaceWidth;
    SSurface* surface = GR_Surface_Get(id);
    return surface != nullptr ? surface->width : -1;
}

int GR_Surface_GetHeight(int id)
{
    if (id == g_ApplicationSurface) return g_ApplicationSurfaceHeight;
    SSurface* surface = GR_Surface_Get(id);
    return surface != nullptr ? surface->height : -1;
}

int GR_Surface_GetTexture(int id)
{
    SSurface* surface = GR_Surface_Get(id);
    // A surface whose texture was cleared gives -1, the same answer as an unknown id.
    return surface != nullptr ? surface->textureId : -1;
}

int GR_Surface_GetTarget(int index)
{
    return (index >= 0 && index < 4) ? s_TargetSlots[index] : -1;
}

int GR_Surface_StackCount()
{
    // Counts words, not nested targets: one set of target 0 adds 14.
    return s_SurfaceStackCount;
}

bool GR_Surface_SetTarget(int index, int id)
{
    if (index < 0 || index > 3 || !Graphics::IsInitialised()) return false;
    // What is still batched belongs to the old target and has to be drawn before the change.
    Graphics::Flush();
    SSurface* surface = GR_Surface_Get(id);
    if (surface == nullptr) return false;
    // Setting the target that is already set succeeds without a push, so it must not be matched by
    // a reset of its own.
    if (s_TargetSlots[index] == id) return true;
    SGLTexture* texture = GR_Texture_GetGLTexture(surface->textureId);
    // The room for a whole push is tested before anything changes, as PushWord does not check. A
    // surface without a texture cannot be a target.
    if (texture == nullptr || s_SurfaceStackCount > SURFACE_STACK_WORDS - 1 - SURFACE_STACK_PUSH) return false;
    if (index != 0) {
        // Targets 1 to 3 leave the view and the stack alone. The next GR_Surface_ResetTarget puts
        // back the values they had when target 0 was last pushed.
        s_TargetSlots[index] = id;
        return SetRenderTarget(index, texture);
    }

    // A push that the back end refuses leaves both stacks as they were.
    if (!PushRenderTarget()) {
        ShowErrorMessage("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
                         false);
        return false;
    }
    const SGraphicsDisplayState& d = g_GraphicsDisplay;
    PushWord(d.viewport[0]);
    PushWord(d.viewport[1]);
    PushWord(d.viewport[2]);
    PushWord(d.viewport[3]);
    // The area is saved as whole numbers, so only its integer part comes back. The angle is saved
    // by its bits below, which keeps its fraction.
    for (int i = 0; i < 4; i++) PushWord(Real_ToInt32(d.viewArea[i]));
    int32_t angleBits;
    std::memcpy(&angleBits, &d.viewArea[4], 4);
    PushWord(angleBits);
    PushWord(d.viewCullOff ? 1 : 0);
    // Slot 0 still holds the previous surface at this point, which is what the reset needs to
    // bring back.
    for (int32_t slot : s_TargetSlots) PushWord(slot);

    if (!SetRenderTarget(0, texture)) {
        // Undoes both pushes, the words here and the back end's, so a refused target leaves the
        // old one in force. The slots and the view have not been touched yet.
        s_SurfaceStackCount -= SURFACE_STACK_PUSH;
        RestoreRenderTarget();
        return false;
    }
    // The view covers the surface one to one, with its top left at (0, 0) and no angle.
    GR_D3D_SetViewport(0, 0, surface->width, surface->height);
    GR_D3D_SetViewArea(0, 0, float(surface->width), float(surface->height), 0);
    s_TargetSlots[0] = id;
    GR_D3D_MarkCullRectDirty();
    return true;
}

bool GR_Surface_ResetTarget()
{
    if (!Graphics::IsInitialised()) return false;
    Graphics::Flush();
    // The back end goes first: when it has nothing to restore, the saved words stay where they
    // are.
    if (!RestoreRenderTarget()) return false;
    // Without a full set of saved words there is no view to put back; slot 0 is marked as free so
    // that it does not go on naming the old surface.
    if (s_SurfaceStackCount < SURFACE_STACK_PUSH) {
        s_TargetSlots[0] = -1;
        return false;
    }
    // The words come off last in, first out, which is why each group is filled from its highest
    // index down.
    for (int i = 3; i >= 0; i--) s_TargetSlots[i] = PopWord();
    GR_D3D_SetViewCullOff(PopWord() != 0);
    int32_t angleBits = PopWord();
    float area[5];
    std::memcpy(&area[4], &angleBits, 4);
    for (int i = 3; i >= 0; i--) area[i] = static_cast<float>(PopWord());
    int viewport[4];
    for (int i = 3; i >= 0; i--) viewport[i] = PopWord();
    // During the GUI pass the saved view is not used and the projection is set up anew. The words
    // have been popped by then, so the stack stays level either way.
    if (!Room_DrawState.guiPass) {
        GR_D3D_SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        GR_D3D_SetViewArea(area[0], area[1], area[2], area[3], area[4]);
    } else {
        Room_SetupGUIProjection();
    }
    GR_D3D_MarkCullRectDirty();
    return true;
}

void GR_Surface_Draw(int id, float x, float y)
{
    if (SSurface* surface = GR_Surface_Get(id)) GR_Texture_Draw(surface->textureId, x, y);
}

void GR_Surface_DrawExt(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    // A missing surface is passed over in silence here, as in most of these draws. The angle turns
    // from degrees to radians: 90 becomes about 1.5708.
    if (SSurface* surface = GR_Surface_Get(id))
        GR_Texture_DrawExt(surface->textureId, 0, 0, x, y, xscale, yscale, angle * DEGREES_TO_RADIANS, colour, alpha);
}

void GR_Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    SSurface* surface = GR_Surface_Get(id);
    // A cleared surface has size 0, so this test also protects the divisions below.
    if (surface == nullptr || width <= 0 || height <= 0 || surface->width < 1 || surface->height < 1) return;
    // The stretch is a scale: a surface 100 wide drawn 200 wide gets an xscale of 2.
    GR_Texture_DrawExt(surface->textureId, 0, 0, x, y, width / float(surface->width), height / float(surface->height), 0,
                       colour, alpha);
}

bool GR_Surface_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, uint32_t colour, float alpha)
{
    SSurface* surface = GR_Surface_Get(id);
    if (surface == nullptr) {
        // This draw reports a missing surface as an error. A true answer means that the surface
        // exists, not that something was drawn: with its texture cleared the draw does nothing.
        ShowErrorReport("Trying to use non-existing surface.", false);
        return false;
    }
    GR_Texture_DrawPart(surface->textureId, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    return true;
}

void GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha)
{
    if (SSurface* surface = GR_Surface_Get(id))
        GR_Texture_DrawGeneral(surface->textureId, left, top, width, height, x, y, xscale, yscale,
                               angle * DEGREES_TO_RADIANS, c1, c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float clipLeft, float clipTop, float clipWidth, float clipHeight, uint32_t colour,
                          float alpha)
{
    if (SSurface* surface = GR_Surface_Get(id))
        GR_Texture_DrawTiled(surface->textureId, 0, 0, x, y, xscale, yscale, htiled, vtiled, clipLeft, clipTop,
                             clipWidth, clipHeight, colour, alpha);
}

IBitmap* GR_Surface_GrabBitmap(int id, int x, int y, int width, int height)
{
    if (!Graphics::IsInitialised()) return nullptr;
    // Draws still in the batch must reach the surface before its pixels are read.
    Graphics::Flush();
    SSurface* surface = GR_Surface_Get(id);
    SGLTexture* texture = surface != nullptr ? GR_Texture_GetGLTexture(surface->textureId) : nullptr;
    if (texture == nullptr) return nullptr;
    uint8_t* pixels = Graphics::ReadSurfacePixels(texture, x, y, width, height);
    if (pixels == nullptr) return nullptr;
    IBitmap* bitmap = GR_Bitmap_FromPixels(width, height, pixels, width, height);
    // The pixels read back belong to this function and are released once the bitmap is made; the
    // bitmap goes to the caller.
    MemoryManager::Free(pixels);
    return bitmap;
}

void GR_Surface_ForEachId(void (*fn)(int id, void* argument), void* argument)
{
    // Reads the pointer directly, so listing surfaces before there are any does not create the
    // hash.
    if (s_Surfaces == nullptr) return;
    HashIterator<SSurface> it;
    // The iterator steps on after fn returns, so fn must not create or free surfaces during the
    // walk.
    for (SSurface* surface = it.First(s_Surfaces); surface != nullptr; surface = it.Next()) fn(surface->id, argument);
}
