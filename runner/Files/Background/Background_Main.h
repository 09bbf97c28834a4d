// Background_Main: background images (texture-page regions of the data file, or own bitmaps with their
// texture), their registry, the BGND chunk and the drawing forwarders to the texture layer.
#pragma once

#include <cstdint>

class CBitmap32;
class IBitmap;
struct STexturePageEntry;

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Reads a 20-byte BGND record at an absolute file offset; false with the damage recorded when the
    // record or its texture-page entry is not in the file.
    bool LoadFromChunk(uint32_t recordOffset);
    void Clear();
    // The own texture from the own bitmap (-1 without one), uploaded at once with preload.
    void CreateTexture();
    void FreeTexture();
    // A background of width x height filled with an opaque colour (0xBBGGRR).
    void CreateColour(int width, int height, int colour, bool preload);
    // The image of a grabbed bitmap (keepAlpha copies its 32-bit pixels as they are); false when the
    // bitmap gives no pixels (the background is then empty).
    bool CreateFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // A gradient of kind 0..5 between two colours (0xBBGGRR), opaque.
    void CreateGradient(int width, int height, int colour1, int colour2, int kind, bool preload);
    // The image of a PNG, JPEG or GIF file of the save area or the bundle; false only when the file is in
    // neither (the background is then left as it was). A file that cannot be read or decoded still gives
    // true, with the texture freed and no new image. keepAlpha keeps the file's own alpha.
    bool LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // The same from an image file's bytes (a download).
    bool LoadFromData(const void* data, int size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // Alpha from the other background's brightness over the common area; false when either keeps no
    // pixels of its own.
    bool SetAlphaFromBackground(const CBackground* other);
    // The own 32-bit image; null for a background whose pixels live only on a texture page.
    const CBitmap32* GetBitmap() const { return m_bitmap; }
    // A copy of other: its flags, page entry and a copy of its bitmap.
    void Assign(const CBackground* other);
    // A background on a texture page gets its own bitmap of the packed rectangle, read back from the page,
    // and its own texture; the page entry is dropped and the size kept. False when the background already
    // has a bitmap, has no page entry, or the page gives no pixels.
    bool MakeBitmapFromTexturePage();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    // For scripts: the checked handle of the page entry when there is one, else the own texture id.
    int GetTexture() const;
    STexturePageEntry* GetPageEntry() const { return m_entry; }
    int GetTextureId() const { return m_texture; }

    // Drawing (angles in degrees; colours 0xBBGGRR): the page entry when there is one, else the texture.
    bool DrawSimple(float x, float y);
    bool DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    bool DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha);
    bool DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    bool DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    bool DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float clipLeft,
                   float clipTop, float clipWidth, float clipHeight, uint32_t colour, float alpha);

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_transparent = false;
    bool m_smooth = false;
    bool m_preload = false;
    int32_t m_texture = -1;
    CBitmap32* m_bitmap = nullptr;
    STexturePageEntry* m_entry = nullptr;
};

// ---- Registry

// Empties the registry (second-pass start).
void Background_Init();
// The BGND chunk: {count, count record offsets}; false with the damage recorded.
bool Background_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// The own textures of every background, once the graphics device exists.
void Background_InitTextures();
int Background_GetCount();
bool Background_Exists(int index);
// The background of that index, null when none.
CBackground* Background_Get(int index);
// The slot's name, "<undefined>" when it holds none.
const char* Background_GetName(int index);
// The lowest index whose background has exactly this name; -1 when none.
int Background_Find(const char* name);
// A new empty background in a new slot named "__newbackground" and its index.
int Background_CreateNew();
// A new background from an image file of the save area or the bundle; -1 (and no new slot) when the file
// is missing or does not decode. An address of the web ("http://", "https://") gets its slot at once and
// is downloaded, ending in an Image Loaded async event as for sprites.
int Background_Add(const char* name, bool transparent, bool smooth, bool preload);
// Reloads a background in place from an image file; false when the index holds none or the file is
// missing or does not decode. An address is downloaded into the slot, and the answer is false at once.
bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload);
// As Background_Add and Background_Replace for files only, keeping the file's alpha with the colour of the
// bottom-left pixel taken out and no smoothing.
int Background_AddAlpha(const char* name, bool preload);
bool Background_ReplaceAlpha(int index, const char* name, bool preload);
bool Background_Delete(int index);
int Background_Duplicate(int index);
bool Background_Assign(int dest, int src);
// Shut-down.
void Background_FreeAll();
