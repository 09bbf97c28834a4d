// Graphics_Texture: the texture table of the graphics layer, textured-quad drawing of whole textures and
// texture-page entries, and the surfaces with their surface stack.
#pragma once

#include <cstdint>

struct SGLTexture;
struct STexturePageEntry;
class CBitmap32;
class IBitmap;

// ---------------------------------------------------------------------------------------------------
// The texture table
// ---------------------------------------------------------------------------------------------------

// One texture of the table; the texture id is its index.
struct STextureEntry {
    SGLTexture* texture;  // null when the creation failed
    uint16_t width, height;
    float texelWidth, texelHeight;  // 1 / the GL texture's width and height
    uint8_t valid;
};

int GR_Texture_FindFreeSlot();
// data is width x height RGBA pixels when size is width x height x 4, else an encoded image of size bytes.
int GR_Texture_Create(int width, int height, const void* data, int size);
int GR_Texture_CreateFromBitmap(CBitmap32* bitmap);
int GR_Texture_CreateFromIBitmap(IBitmap* bitmap, bool removeBack, bool smooth);
// A texture page of the data file; pageFlag is handed to the back end as its scaling permission.
int GR_Texture_CreateFromPage(const void* data, int size, bool ignored, bool pageFlag);
int GR_Texture_CreateFromImageData(const void* data, int size);
int GR_Texture_CreateEmpty(int width, int height, bool renderTarget);
// Wraps an existing GL texture as a new texture id; texel sizes 1 / width, 1 / height.
int GR_Texture_AddGLTexture(SGLTexture* texture, int width, int height);
// White pixels with the 8-bit bitmap as alpha (glyph pages); -1 when the upload fails.
int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* alpha);
bool GR_Texture_Upload(int id, const uint32_t* pixels);
void GR_Texture_Free(int id);
// Frees the id but leaves its GL texture alone: for textures that another unit owns.
void GR_Texture_Forget(int id);
bool GR_Texture_Exists(int id);
float GR_Texture_GetWidth(int id);
float GR_Texture_GetHeight(int id);
SGLTexture* GR_Texture_GetGLTexture(int id);
// The table entry of an existing id, null otherwise.
STextureEntry* GR_Texture_GetEntry(int id);
int GR_Texture_Count();
void GR_Texture_Preload(int id);
void GR_Texture_SetPriority(int id, int priority);
void GR_Texture_Bind(int id);
// Frees the entry records and the table without touching GL textures.
void GR_Texture_FreeTable();
void GR_Texture_FreeAll();
void GR_Texture_Shutdown();
// Drops the GL objects of every texture; each is uploaded again at its next use.
void GR_Texture_FlushAll();

// ---------------------------------------------------------------------------------------------------
// Textured drawing (angles in radians; true when something was emitted)
// ---------------------------------------------------------------------------------------------------

bool GR_Texture_Draw(int id, float x, float y);
bool GR_Texture_DrawTPE(STexturePageEntry* entry, float x, float y);
bool GR_Texture_DrawPosTPE(STexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                           float x4, float y4, uint32_t colour, float alpha);
bool GR_Texture_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool GR_Texture_DrawExt(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                        uint32_t colour, float alpha);
bool GR_Texture_DrawExtTPE(STexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                           float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawPartTPE(STexturePageEntry* entry, float left, float top, float width, float height, float x,
                            float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
bool GR_Texture_DrawGeneralTPE(STexturePageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                               uint32_t c3, uint32_t c4, float alpha);
bool GR_Texture_DrawTiled(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, bool htiled,
                          bool vtiled, float clipLeft, float clipTop, float clipWidth, float clipHeight,
                          uint32_t colour, float alpha);
bool GR_Texture_DrawTiledTPE(STexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                             float yscale, bool htiled, bool vtiled, float clipLeft, float clipTop, float clipWidth,
                             float clipHeight, uint32_t colour, float alpha);
bool GR_Texture_EmitQuad(SGLTexture* texture, float xTL, float yTL, float xTR, float yTR, float xBR, float yBR,
                         float xBL, float yBL, float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2,
                         uint32_t c3, uint32_t c4);

// ---------------------------------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------------------------------

struct SSurface {
    int32_t id;
    int32_t textureId;  // -1 while it has no texture
    int32_t width;
    int32_t height;
};

// The application surface id while there is none.
constexpr int32_t SURFACE_NO_APPLICATION = static_cast<int32_t>(0xFEEEDEADu);
// Words of the surface stack and the words one push takes.
constexpr int SURFACE_STACK_WORDS = 512;
constexpr int SURFACE_STACK_PUSH = 14;

SSurface* GR_Surface_Get(int id);
// Calls fn with the id of every surface, in the surface table's order.
void GR_Surface_ForEachId(void (*fn)(int id, void* argument), void* argument);
bool GR_Surface_Exists(int id);
// A new surface (id < 0) or a new texture for an existing one; its id, or -1.
int GR_Surface_Create(int width, int height, int id);
bool GR_Surface_Resize(int id, int width, int height);
void GR_Surface_Free(int id, bool force);
SSurface* GR_Surface_ReleaseTexture(int id);
bool GR_Surface_ClearTexture(int id);
void GR_Surface_FreeAll();
int GR_Surface_GetWidth(int id);
int GR_Surface_GetHeight(int id);
int GR_Surface_GetTexture(int id);
bool GR_Surface_SetTarget(int index, int id);
bool GR_Surface_ResetTarget();
// The surface id in a target slot 0..3 (-1 for the screen or a slot outside).
int GR_Surface_GetTarget(int index);
// Words in use on the surface stack.
int GR_Surface_StackCount();
void GR_Surface_Draw(int id, float x, float y);
void GR_Surface_DrawExt(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha);
void GR_Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool GR_Surface_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float clipLeft, float clipTop, float clipWidth, float clipHeight, uint32_t colour,
                          float alpha);
// A new 32-bit bitmap of the surface's rectangle (rows from the top); null when graphics is not up, the
// surface does not exist or has no texture, or the read fails. The caller deletes it.
IBitmap* GR_Surface_GrabBitmap(int id, int x, int y, int width, int height);

// The application surface: its id (SURFACE_NO_APPLICATION while none) and recorded size.
extern int32_t g_ApplicationSurface;
extern int32_t g_ApplicationSurfaceWidth;
extern int32_t g_ApplicationSurfaceHeight;
