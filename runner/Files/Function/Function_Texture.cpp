// Function_Texture: the texture builtins of the graphics group and the one-row real arrays that several
// builtin families return.
#include "Files/Function/Function_Texture.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

void Value_CreateRealArray(Value* result, int count, ...)
{
    if (count < 0) count = 0;
    ValueArray* block = ValueArray_Create(result);
    block->rowCount = 1;
    block->rows =
        static_cast<ValueArrayRow*>(MemoryManager::Alloc(sizeof(ValueArrayRow), __FILE__, __LINE__, true));
    block->rows[0].length = count;
    if (count > 0)
        block->rows[0].values = static_cast<Value*>(
            MemoryManager::Alloc(static_cast<uint32_t>(sizeof(Value) * count), __FILE__, __LINE__, true));
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; i++) block->rows[0].values[i] = Value_MakeReal(va_arg(args, double));
    va_end(args);
    result->arr = block;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
}

// ---------------------------------------------------------------------------------------------------
// Texture handles of sprites and backgrounds
// ---------------------------------------------------------------------------------------------------

namespace {

inline int NearestInt(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<int>(std::nearbyint(d));
}

// A handle travels through scripts as a pointer value holding the 32-bit handle.
void SetHandle(Value* result, int handle)
{
    Value_SetPointer(result, reinterpret_cast<void*>(static_cast<intptr_t>(handle)));
}

}  // namespace

void F_SpriteGetTexture(Value* result, CInstance* self, CInstance*, int, Value* args)
{
    int frame = NearestInt(static_cast<double>(static_cast<float>(args[1].real)));
    if (frame < 0 && self != nullptr) frame = static_cast<int>(std::floor(self->i_imageindex));
    int index = NearestInt(args[0].real);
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
    double d = std::floor(args[0].real);
    int index = (d > -2147483649.0 && d < 2147483648.0) ? static_cast<int>(d) : -1;
    if (!Background_Exists(index)) {
        ShowErrorReport("Trying to get texture from non-existing background.", false);
        return;
    }
    SetHandle(result, Background_Get(index)->GetTexture());
}
