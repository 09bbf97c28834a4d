// TexturePage: the texture-page entry record and the checked handles under which entries are handed out.
#pragma once

#include <cstdint>

// One image packed on a texture page (22 bytes, eleven i16).
struct STexturePageEntry {
    int16_t x, y, w, h;        // source rectangle on the page
    int16_t xoff, yoff;        // where the cropped image lies in the uncropped frame
    int16_t cropW, cropH;      // size of the cropped image as drawn
    int16_t origW, origH;      // size of the uncropped frame
    int16_t texture;           // texture id of the page
};
static_assert(sizeof(STexturePageEntry) == 22, "a texture-page entry is 22 bytes");

// Handles start above every texture id, so a texture argument can be told from an entry's handle.
constexpr int TPE_HANDLE_BASE = 0x100000;

// Enters a live entry and returns its handle (the same handle when it is entered already); -1 for null.
int TPE_GetHandle(STexturePageEntry* entry);
// The live entry of a handle, or null for anything else (a stale or forged handle is refused).
STexturePageEntry* TPE_FromHandle(int handle);
// Forgets an entry that is about to be released; its handle no longer resolves.
void TPE_Forget(STexturePageEntry* entry);
