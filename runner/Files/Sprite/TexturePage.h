// TexturePage: texture pages of the data file (the TPAG and TXTR chunks), the texture-page entry record,
// and the checked handles under which entries are handed to scripts and to the game.
#pragma once

#include <cstdint>

struct SGLTexture;

// One image packed on a texture page (22 bytes, eleven i16, the data file's layout).
struct STexturePageEntry {
    int16_t x, y, w, h;    // source rectangle on the page
    int16_t xoff, yoff;    // where the cropped image lies in the uncropped frame
    int16_t cropW, cropH;  // size of the cropped image as drawn
    int16_t origW, origH;  // size of the uncropped frame
    int16_t texture;       // in the file the page index; once loaded the texture id of the page
};
static_assert(sizeof(STexturePageEntry) == 22, "a texture-page entry is 22 bytes");

// ---------------------------------------------------------------------------------------------------
// Chunk loading
// ---------------------------------------------------------------------------------------------------

// The second pass keeps the TPAG chunk for TXTR (which must come after it).
void TexturePage_KeepChunk(const uint8_t* body, uint32_t length);
// Creates one texture per page and rewrites the kept entries' page index into its texture id. The file of
// fileSize bytes at fileBase holds the page records and images. False, with a recorded data-file fault,
// when the page list does not fit the chunk, a page record or an image lies outside the file, or an entry
// lies outside its chunk.
bool TXTR_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase, uint32_t fileSize);
// The texture id of each page, in page order (null and 0 before TXTR_Load).
const int* TexturePage_TextureIds();
int TexturePage_PageCount();
// The loaded TPAG entries: entry i, null when the chunk lists none there or it was refused as damaged.
STexturePageEntry* TexturePage_GetEntry(int index);
int TexturePage_EntryCount();
// The entry at an absolute offset of the loaded data file, where one can lie there (whole in the file, at
// an even offset); null otherwise and for offset 0. Sprites and backgrounds keep these pointers;
// TXTR_Load makes the page index of each entry the TPAG chunk lists a texture id in place, and an entry it
// does not list keeps the page index it was stored with.
STexturePageEntry* TexturePage_EntryAtOffset(uint32_t offset);
// Forgets the kept chunk, the page list and every handle (a new data file, or shut-down).
void TexturePage_Clear();

// ---------------------------------------------------------------------------------------------------
// Opaque entries
// ---------------------------------------------------------------------------------------------------

// Called with a page's pixels as they are sent to GL (RGBA bytes, or 16-bit RGBA 4444 words): marks each
// data-file entry on that page whose rectangle and the one-texel ring around it (taken round the page's
// edges) have full alpha everywhere, and unmarks the others. A texture that is no page is ignored, and so is
// a page whose pixels are not of the size its entries were laid out for.
void TexturePage_NotePixels(const SGLTexture* texture, const void* pixels, int width, int height, bool sixteenBit);
// True when a draw of the entry (whole or a part of it, with any filter and wrap) samples only texels of
// full alpha: marked by TexturePage_NotePixels. False for an entry that is not the data file's, or whose page
// has not been sent yet.
bool TexturePage_EntryOpaque(const STexturePageEntry* entry);

// Left, top, right and bottom of the entry on its page: its pixel rectangle divided by the page texture's
// width and height in pixels (each times the single-precision reciprocal). Null, a whole texture, covers
// 0, 0, 1, 1.
void TPE_GetUVs(const STexturePageEntry* entry, double uv[4]);

// ---------------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------------

// Handles lie above every texture id, so one script value can name either. A handle carries the slot of
// the entry in the table of live entries and that slot's generation, so a handle of a forgotten entry
// is refused even after its slot is reused.
constexpr int TPE_HANDLE_BASE = 0x100000;

// Enters a live entry and returns its handle (the same handle when it is entered already); -1 for null.
int TPE_GetHandle(STexturePageEntry* entry);
// The live entry of a handle; null for -1 and, silently, for a stale or forged handle.
STexturePageEntry* TPE_FromHandle(int handle);
// True for a value in the range of handles (it may still be stale or forged).
bool TPE_IsHandle(int value);
// Forgets an entry that is about to be released; its handle no longer resolves.
void TPE_Forget(STexturePageEntry* entry);
