// Function_Texture: the texture builtins of the graphics group and the one-row real arrays that several
// builtin families return.
#include "Files/Function/Function_Texture.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_GraphicsArgs.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"

// Gives scripts texture handles, texture coordinates and control over sampling, and builds the
// one-row real arrays used to return several numbers at once. Sprite, background and font handlers
// turn a resource index into a handle, which either goes out as a pointer value or passes through
// EntryOf to reach the page entry whose coordinates fill an array. A handle names a texture-page
// entry or a whole texture, and the query handlers expect the latter. The handlers are reached by
// name once GraphicsFamily_AddTextures has registered the table.
void Value_CreateRealArrayFrom(Value* result, int count, const double* values)
{
    // A negative count becomes an empty row, so -3 is stored as length 0 and never reaches the
    // size calculation below.
    if (count < 0) count = 0;
    ValueArray* block = ValueArray_Create(result);
    block->rowCount = 1;
    block->rows =
        static_cast<ValueArrayRow*>(MemoryManager::Alloc(sizeof(ValueArrayRow), __FILE__, __LINE__, true));
    block->rows[0].length = count;
    // An empty row gets no value block, and its values pointer is not assigned here; readers must
    // go by length.
    if (count > 0)
        block->rows[0].values = static_cast<Value*>(
            MemoryManager::Alloc(static_cast<uint32_t>(sizeof(Value) * count), __FILE__, __LINE__, true));
    for (int i = 0; i < count; i++) block->rows[0].values[i] = Value_MakeReal(values[i]);
    result->arr = block;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
}

// The variable arguments are read as double, so callers must pass real doubles: a plain 0 or 1 is
// an int and makes the read undefined. Count must not exceed the number of values passed.
void Value_CreateRealArray(Value* result, int count, ...)
{
    // A negative count gives an empty vector, so no argument is read; the raw count still goes on
    // to Value_CreateRealArrayFrom, which clamps it.
    std::vector<double> values(count > 0 ? static_cast<size_t>(count) : 0);
    va_list args;
    va_start(args, count);
    for (double& v : values) v = va_arg(args, double);
    va_end(args);
    Value_CreateRealArrayFrom(result, count, values.data());
}

// ---------------------------------------------------------------------------------------------------
// Texture handles of sprites and backgrounds
// ---------------------------------------------------------------------------------------------------

namespace {

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
inline int NearestInt(double d)
{
    // The range test is negated so that NaN, which fails both comparisons, also yields 0, as do
    // the infinities and values such as 3e9.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<int>(std::nearbyint(d));
}

// A handle travels through scripts as a pointer value holding the 32-bit handle.
void SetHandle(Value* result, int handle)
{
    Value_SetPointer(result, reinterpret_cast<void*>(static_cast<intptr_t>(handle)));
}

}  // namespace

// Both arguments are rounded to the nearest whole number. A frame of -0.4 is therefore frame 0,
// while -0.6 becomes -1 and selects the caller's current image.
void F_SpriteGetTexture(Value* result, CInstance* self, CInstance*, int, Value* args)
{
    int frame = NearestInt(static_cast<double>(static_cast<float>(args[1].real)));
    // A negative frame stands for the calling instance's own image index, rounded down (2.9 gives
    // 2). Without an instance the negative number goes on to GetTexture unchanged.
    if (frame < 0 && self != nullptr) frame = static_cast<int>(std::floor(self->i_imageindex));
    int index = NearestInt(args[0].real);
    // An unknown sprite leaves result as it came, whereas the unsupported kinds below set it to
    // -1.
    if (!Sprite_Exists(index)) {
        ShowErrorReport("Trying to get texture from non-existing sprite.", false);
        return;
    }
    CSprite* sprite = Sprite_Get(index);
    if (sprite->GetKind() == 1 || sprite->GetKind() == 2) {
        Value_SetReal(result, -1.0);
        ShowErrorReport(sprite->GetKind() == 1 ? "sprite_get_texture: not supported for vector sprites"
                                               : "sprite_get_texture: not supported for skeleton based sprites",
                        false);
        return;
    }
    SetHandle(result, sprite->GetTexture(frame));
}

void F_BackgroundGetTexture(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The index is rounded down, so 3.9 names background 3, where NearestInt would give 4. NaN and
    // out-of-range numbers become -1 and then go through the same existence check.
    double d = std::floor(args[0].real);
    int index = (d > -2147483649.0 && d < 2147483648.0) ? static_cast<int>(d) : -1;
    if (!Background_Exists(index)) {
        ShowErrorReport("Trying to get texture from non-existing background.", false);
        return;
    }
    SetHandle(result, Background_Get(index)->GetTexture());
}

// ---------------------------------------------------------------------------------------------------
// Fonts, texture coordinates, texture queries and sampler states
// ---------------------------------------------------------------------------------------------------

namespace {


// The font's handle: its page entry when it lives on a texture page, else its own texture.
int FontHandle(const CFontQV* font)
{
    return font->GetTexturePageEntry() != nullptr ? TPE_GetHandle(font->GetTexturePageEntry())
                                                  : font->GetTextureId();
}

// Null means the error has already been reported, so callers just stop.
CFontQV* FontArg(const Value* a)
{
    int index = Arg_Floor(a, 0);
    if (!Font_Exists(index)) {
        ShowErrorReport("trying to get texture from non-existing font", false);
        return nullptr;
    }
    return Font_Get(index);
}

// With an unknown font result stays untouched, unlike F_FontGetUVs, which leaves 0.
void F_FontGetTexture(Value* result, CInstance*, CInstance*, int, Value* a)
{
    if (CFontQV* font = FontArg(a)) SetHandle(result, FontHandle(font));
}

// The page entry that a handle names; null for a whole texture (or a handle that no longer resolves).
STexturePageEntry* EntryOf(int handle)
{
    return handle != -1 && TPE_IsHandle(handle) ? TPE_FromHandle(handle) : nullptr;
}

// Returns eight reals in a fixed order: four texture coordinates, the x and y offset of the
// trimmed image, then the covered share of the width and of the height.
void F_SpriteGetUVs(Value* result, CInstance* self, CInstance*, int, Value* a)
{
    int frame = Arg_SingleFloor(a, 1);
    if (frame < 0 && self != nullptr) frame = static_cast<int>(std::floor(self->i_imageindex));
    int index = Arg_Floor(a, 0);
    if (!Sprite_Exists(index)) {
        ShowErrorReport("Trying to get texture from non-existing sprite.", false);
        return;
    }
    CSprite* sprite = Sprite_Get(index);
    if (sprite->GetKind() == 1 || sprite->GetKind() == 2) {
        ShowErrorReport(sprite->GetKind() == 1 ? "sprite_get_uvs: not supported for vector sprites"
                                               : "sprite_get_uvs: not supported for skeleton based sprites",
                        false);
        return;
    }
    const STexturePageEntry* e = EntryOf(sprite->GetTexture(frame));
    double uv[4];
    // The entry may be null here, so TPE_GetUVs has to fill all four numbers for null too; the
    // branch below reads them.
    TPE_GetUVs(e, uv);
    if (e == nullptr) {
        // A whole texture has no trimming: offset 0 and full share 1.
        Value_CreateRealArray(result, 8, uv[0], uv[1], uv[2], uv[3], 0.0, 0.0, 1.0, 1.0);
        return;
    }
    // The share of the full frame that the stored (trimmed) image covers.
    double xs = e->origW != 0 ? static_cast<double>(e->w) / e->origW : 1.0;
    // A stored height of 48 in a full height of 64 gives 0.75. A full height of 0 gives 1 instead
    // of a division by zero.
    double ys = e->origH != 0 ? static_cast<double>(e->h) / e->origH : 1.0;
    Value_CreateRealArray(result, 8, uv[0], uv[1], uv[2], uv[3], static_cast<double>(e->xoff),
                          static_cast<double>(e->yoff), xs, ys);
}

void F_BackgroundGetUVs(Value* result, CInstance*, CInstance*, int, Value* a)
{
    int index = Arg_Floor(a, 0);
    if (!Background_Exists(index)) {
        ShowErrorReport("Trying to get texture from non-existing background.", false);
        return;
    }
    double uv[4];
    TPE_GetUVs(EntryOf(Background_Get(index)->GetTexture()), uv);
    Value_CreateRealArray(result, 4, uv[0], uv[1], uv[2], uv[3]);
}

void F_FontGetUVs(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // Set before the lookup so that a missing font leaves 0; on success the array replaces it, and
    // a real owns nothing that would need releasing.
    Value_SetReal(result, 0.0);
    CFontQV* font = FontArg(a);
    if (font == nullptr) return;
    double uv[4];
    TPE_GetUVs(EntryOf(FontHandle(font)), uv);
    Value_CreateRealArray(result, 4, uv[0], uv[1], uv[2], uv[3]);
}

// The texture queries answer for whole textures only: a page-entry handle is no texture id.
int TextureArg(const Value* a)
{
    // The id passes through single precision, which is exact for whole numbers up to 16777216;
    // 16777217 would come out as 16777216.
    double id = std::floor(static_cast<double>(static_cast<float>(Arg_GetInt32OrPointer(a, 0))));
    return Real_TruncOrZero(id);
}

void F_TextureExists(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, GR_Texture_Exists(TextureArg(a)) ? 1.0 : 0.0);
}

void F_TextureGetWidth(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // No existence test is made here, so the answer for an unknown id is whatever
    // GR_Texture_GetWidth returns.
    Value_SetReal(result, GR_Texture_GetWidth(TextureArg(a)));
}

void F_TextureGetHeight(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, GR_Texture_GetHeight(TextureArg(a)));
}

void F_TexturePreload(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id = TextureArg(a);
    // An unknown id is ignored without a report, unlike a missing sprite or font.
    if (GR_Texture_Exists(id)) GR_Texture_Preload(id);
}

void F_TextureSetPriority(Value*, CInstance*, CInstance*, int, Value* a)
{
    int id = TextureArg(a);
    if (GR_Texture_Exists(id)) GR_Texture_SetPriority(id, Arg_SingleFloor(a, 1));
}

// Valid stages are 0 to 7; both per-stage setters test against this bound.
constexpr int TEXTURE_STAGES = 8;

void F_TextureSetInterpolation(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_SetTextureInterpolation(Arg_SingleBool(a, 0));
}

void F_TextureSetInterpolationExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    int stage = Arg_SingleFloor(a, 0);
    // Stage -1 or 8 is dropped silently, and the second argument is then not read.
    if (stage >= 0 && stage < TEXTURE_STAGES) GR_D3D_SetTextureInterpolationStage(stage, Arg_SingleBool(a, 1));
}

void F_TextureSetRepeat(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetTextureRepeat(Arg_SingleBool(a, 0)); }

void F_TextureSetRepeatExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    int stage = Arg_SingleFloor(a, 0);
    if (stage >= 0 && stage < TEXTURE_STAGES) GR_D3D_SetTextureRepeatStage(stage, Arg_SingleBool(a, 1));
}

void F_TextureSetBlending(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetTextureBlending(Arg_SingleBool(a, 0)); }

// These handlers ignore the argument count they receive and index the arguments directly, so a
// handler that reads a[1] depends on the caller supplying two.
const SBuiltinRecord TEXTURE_BUILTINS[] = {
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"background_get_uvs", F_BackgroundGetUVs, 2},
    {"font_get_uvs", F_FontGetUVs, 2},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"background_get_texture", F_BackgroundGetTexture, 1},
    {"font_get_texture", F_FontGetTexture, 1},
    {"texture_exists", F_TextureExists, 1},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1},
    {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2},
    {"texture_set_blending", F_TextureSetBlending, 1},
    {"texture_set_repeat", F_TextureSetRepeat, 1},
    {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
};

}  // namespace

void GraphicsFamily_AddTextures()
{
    Builtin_AddTable(TEXTURE_BUILTINS);
}
