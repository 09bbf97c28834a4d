// Sprite_Class: one sprite resource: its frames (texture-page entries or owned bitmaps with their
// textures), origin, bounding box, collision masks, the precise collision tests and sprite drawing.
#pragma once

#include <cstdint>

class CBitmap32;
class CSkeletonSprite;
class IBitmap;
struct SVectorTimeline;
struct SVectorPlacement;
class IBitmapLoader;
struct STexturePageEntry;

// One collision mask: width x height bytes, 1 solid and 0 empty, row by row.
class MemoryStream;

struct SSpriteMask {
    uint32_t size;
    uint8_t* data;
};

// The frame count of a skeleton sprite.
constexpr int32_t SPRITE_SKELETON_FRAMES = 0x7FFFFFFF;

class CSprite {
public:
    CSprite();
    virtual ~CSprite();

    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Releases everything and returns to the defaults of a new sprite.
    void Clear();

    // ---- Filling a sprite

    // Reads a SPRT record at an absolute file offset of the loaded data file. False, with the damage
    // recorded ("Damaged data file: ..."), when the record, a frame's texture-page entry or a mask does
    // not lie inside the file or its sizes cannot be right.
    bool LoadFromChunk(uint32_t recordOffset);
    // An image file (JPEG, GIF or PNG by its first bytes, read from the save area when it is there, else
    // from the bundle) cut into frames as CreateFromPixels does; false when nothing was read or decoded.
    bool LoadFromFile(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload,
                      int xorig, int yorig, bool direct);
    // An image file's bytes as a strip of frames: JPEG and GIF by their first bytes, then PNG whatever its
    // first bytes, or, with pngBySignature (a download), only on the PNG signature.
    bool LoadFromMemory(const void* data, int size, int frames, bool precise, bool transparent, bool smooth,
                        int xorig, int yorig, bool direct, bool pngBySignature = false);
    bool LoadFromJPEG(const void* data, int size, int frames, bool precise, bool transparent, bool smooth, int xorig,
                      int yorig, bool direct);
    bool LoadFromGIF(const void* data, int size, int frames, bool precise, bool transparent, bool smooth, int xorig,
                     int yorig, bool direct);
    bool LoadFromPNG(const void* data, int size, int frames, bool precise, bool transparent, bool smooth, int xorig,
                     int yorig, bool direct);
    // Frames cut from a strip of width x height 32-bit pixels (alpha in the top byte); textures, own entries, box and
    // masks are built. True.
    bool CreateFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise, bool transparent,
                          bool smooth, int xorig, int yorig, bool direct);
    void LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int frames, bool direct);
    // A copy of a bitmap sprite (nothing happens for vector and skeleton sources).
    void Assign(const CSprite* src);
    // The stream record of a sprite: version 542 (sizes, box, flags, origin, frames; masks built from the
    // frames) or 800 (origin, frames, then one mask per frame or a single one). False, with the sprite
    // cleared, for another version or damage: a frame without pixels, a frame count or mask size the stream
    // cannot hold, or a mask that does not cover the sprite.
    bool LoadFromStream(MemoryStream* stream);
    // Reads one mask record (version 800, width, height, four unused integers, width x height 0/1 integers)
    // into mask; false for another version (nothing more is read) or a size the stream cannot hold.
    bool LoadMaskFromStream(MemoryStream* stream, SSpriteMask* mask, int* width, int* height);
    // One frame from a grabbed bitmap (keepAlpha copies its 32-bit pixels as they are); false when the
    // bitmap gives no pixels.
    bool CreateFromBitmap(IBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload, int xorig,
                          int yorig, bool keepAlpha);
    // Appends a frame stretched to the sprite's size (a sprite without frames takes the bitmap's size);
    // false when the sprite's frames live on the data file's texture pages or the bitmap gives no pixels.
    bool AddFrameFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
    // Appends copies of the source's frames, stretched to this sprite's size; false, with a runtime error
    // report naming the sprite, when either sprite keeps no pixels of its own.
    bool Merge(const CSprite* src);
    // Frame i's alpha becomes at most the brightness of the source's frame i modulo its frame count (box
    // and masks are kept); false, with a runtime error report naming the sprite, when either sprite keeps
    // no pixels of its own.
    bool SetAlphaFromSprite(const CSprite* src);
    // A new platform bitmap of 24 or 32 bits holding the frame's pixels (the caller releases it); null for
    // a sprite that is not a bitmap sprite, a frame outside its bitmaps or one without pixels.
    IBitmap* CreateBitmap24(int frame) const;
    IBitmap* CreateBitmap32(int frame) const;
    // A new memory-manager block {left, top, right, bottom} that the caller frees: the frame's place on its
    // texture page entry (offsets and source size), else its bitmap's visible bounds; all 0 for a frame
    // outside 0 .. frame count - 1 or a sprite that is not a bitmap sprite.
    int32_t* GetFrameBBox(int frame) const;
    // One owned bitmap per frame, read back from the frames' texture-page entries at their uncropped size
    // (bitmap sprites only); false when a page gives no pixels, with the frames read so far kept.
    bool LoadFramesFromTextures();
    // After LoadFramesFromTextures: the sprite stops sharing the data file's entries and gets its own
    // textures and entries for its bitmaps.
    void DetachFromPages();

    // ---- Textures

    void InitTextures();
    void InitLocalTPE();
    void FreeTextures();
    // The frame's texture for scripts: the checked handle of its texture-page entry when the frames are on
    // the data file's pages, else its texture id; -1 for a vector or skeleton sprite or one without frames.
    int GetTexture(int frame) const;
    // The texture-page entry of a frame (frame taken modulo the count), null when it has none.
    STexturePageEntry* GetFrameEntry(int frame) const;

    // ---- Box, radius and masks

    void ComputeBoundingBox();
    void CreateMask();
    void FreeMasks();
    void RebuildMask() { CreateMask(); }
    // The shape masks of sprite_collision_mask: kind 0 precise (alpha above tolerance), 1 rectangle,
    // 2 ellipse, 3 diamond; rect is the manual box for bboxMode 2.
    void SetCollisionMask(bool separate, int bboxMode, const int rect[4], int kind, int tolerance);
    void BuildCollisionMask(const SSpriteMask* orWith, SSpriteMask* out, const CBitmap32* frame, int kind,
                            int tolerance) const;

    // ---- Accessors and setters

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetXOrigin() const { return m_xorigin; }
    int GetYOrigin() const { return m_yorigin; }
    int GetNumFrames() const { return m_numFrames; }
    // {left, top, right, bottom}, inclusive frame pixels.
    const int32_t* GetBBox() const { return m_bbox; }
    int GetBBoxMode() const { return m_bboxMode; }
    int GetKind() const { return m_kind; }
    // The skeleton resource of a skeleton sprite (kind 2), null otherwise.
    CSkeletonSprite* GetSkeleton() const { return m_skeleton; }
    bool GetPrecise() const { return m_precise; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    int GetMaxRadius() const { return m_maxRadius; }
    bool HasMasks() const { return m_masksPresent; }
    bool GetMaskPerFrame() const { return m_maskPerFrame; }
    int GetMaskCount() const { return m_maskCount; }
    // Mask i, null outside 0 .. mask count - 1.
    const SSpriteMask* GetMask(int i) const;
    // True when the frames are entries on the data file's texture pages (not owned by the sprite).
    bool OnSharedPages() const { return m_entries != nullptr && !m_ownsEntries; }
    int GetBitmapCount() const { return m_bitmapCount; }
    const CBitmap32* GetBitmap(int i) const;
    const char* GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    // Only in mode 2 the box becomes rect, unclamped.
    void SetBBox(const int32_t rect[4]);
    // 0, 1 or 2 other than the current mode; the box is computed again.
    void SetBBoxMode(int mode);
    void SetPrecise(bool precise);
    // The frame layout that loading gives a sprite: size, origin and frame count (the radius follows).
    void SetFrames(int width, int height, int xorigin, int yorigin, int numFrames);

    // ---- Precise collision (positions in room pixels, angles in degrees, bbox {l, t, r, b} inclusive)

    bool PointCollision(int frame, const int bbox[4], int x, int y, float xscale, float yscale, float angle, int px,
                        int py) const;
    bool RectangleCollision(int frame, const int bbox[4], int x, int y, float xscale, float yscale, float angle,
                            const int rect[4]) const;
    bool EllipseCollision(int frame, const int bbox[4], int x, int y, float xscale, float yscale, float angle,
                          const int rect[4]) const;
    bool LineCollision(int frame, const int bbox[4], int x, int y, float xscale, float yscale, float angle, int x1,
                       int y1, int x2, int y2) const;
    // The mask index of a frame: the frame modulo the mask count, made non-negative.
    int MaskIndex(int frame) const;

    // ---- Drawing (angles in degrees; colours 0xBBGGRR; alpha 0..1)

    void Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawSimple(int frame, float x, float y);
    void DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    void DrawGeneral(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                   float clipLeft, float clipTop, float clipWidth, float clipHeight, uint32_t colour, float alpha);
    void DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);

    // ---- Vector sprites (Sprite_Vector)

    // Reads a whole vector payload of size bytes; false, with the damage named in error, when it breaks
    // the payload's limits (the sprite is then left without vector data).
    bool LoadVector(const uint8_t* payload, uint32_t size, int xorig, int yorig, const char** error);
    // A vector file from the save area or the bundle; on success the sprite is kind 1.
    bool LoadVectorFile(const char* file, int xorig, int yorig);
    void FreeVectorData();
    const SVectorTimeline* GetVectorTimeline() const { return m_vectorTimeline; }
    int GetVectorDefinitionCount() const { return m_vectorDefinitionCount; }
    void DrawVector(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
    void DrawTiledVector(int frame, float x, float y, float xscale, float yscale, float clipLeft, float clipTop,
                         float clipWidth, float clipHeight, uint32_t colour, float alpha);
    // Appends one placement's triangles to the vertex batch; the number of triangles appended.
    int DrawVectorShape(const SVectorPlacement* placement, const float world[16], const float gradientMatrix[16],
                        const int32_t colourChannels[4], const int32_t fringeChannels[4], bool antialias);
    // Expands run-length masks (byte b: (b & 127) + 1 mask bytes of b >> 7); false when one does not
    // expand to exactly width x height bytes.
    bool LoadMasksRLE(const uint8_t* const* masks, const uint32_t* sizes, int count);

private:
    bool LoadVectorFromRecord(uint32_t recordOffset);
    bool LoadSkeletonFromRecord(uint32_t recordOffset);
    void ComputeRadius();
    // Textures, own page entries, bounding box and masks after the bitmaps changed.
    void FinishFromBitmaps();
    bool ReadMasks(const uint8_t* at, uint32_t count);
    void FreeOwnedEntries();
    // The frame reduced modulo the frame count, made non-negative.
    int FrameOf(int frame) const;
    int TextureOf(int frame) const;
    void ReportDrawFailure() const;

    int32_t m_bboxMode = 0;
    int32_t m_bbox[4] = {0, 0, 0, 0};
    int32_t m_numFrames = 0;
    int32_t m_width = 1, m_height = 1;
    int32_t m_xorigin = 0, m_yorigin = 0;
    int32_t m_maxRadius = 0;
    bool m_precise = true;
    bool m_masksPresent = false;
    bool m_transparent = true;
    bool m_smooth = false;
    bool m_preload = true;
    bool m_maskPerFrame = true;
    bool m_ownsEntries = false;
    int32_t m_ownedEntryCount = 0;
    int32_t m_maskCount = 0;
    SSpriteMask* m_masks = nullptr;
    int32_t m_bitmapCount = 0;
    CBitmap32** m_bitmaps = nullptr;
    int32_t m_textureCount = 0;
    int32_t* m_textures = nullptr;
    // One entry per frame: on the data file's pages (shared), or made by the sprite (owned); the array
    // itself always belongs to the sprite.
    STexturePageEntry** m_entries = nullptr;
    const char* m_name = nullptr;
    int32_t m_index = 0;
    int32_t m_kind = 0;
    CSkeletonSprite* m_skeleton = nullptr;
    bool m_vectorFromFile = false;
    void** m_vectorDefinitions = nullptr;
    int32_t m_vectorDefinitionCount = 0;
    SVectorTimeline* m_vectorTimeline = nullptr;
};

// Pixel-exact test between two sprites' masks over the intersection of their room boxes.
bool PreciseCollision(const CSprite* s1, int frame1, const int bbox1[4], int x1, int y1, float xscale1, float yscale1,
                      float angle1, const CSprite* s2, int frame2, const int bbox2[4], int x2, int y2, float xscale2,
                      float yscale2, float angle2);

// ---- Helpers shared by the drawing and collision code

// 255 x alpha truncated, held to 0..255, in the top byte over the low 24 bits of colour.
uint32_t Colour_WithAlpha(uint32_t colour, float alpha);
// (a / b - floor(a / b)) x b when b > 0, else a.
float FloatWrap(float a, float b);
