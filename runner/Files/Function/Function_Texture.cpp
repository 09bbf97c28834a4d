// Function_Texture: the texture builtins of the graphics group and the one-row real arrays that several
// builtin families return.
#include "Files/Function/Function_Texture.h"

#include <cstdarg>

#include "Files/Code/Value.h"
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
