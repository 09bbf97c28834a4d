// ModelFile_fuzz: libFuzzer target over the 3-D model file reader, and reading back the text it writes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Graphics/Graphics_3D_Model.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20) return 0;
    C3DModel model;
    const char* reason = nullptr;
    bool loaded = model.LoadFromMemory(data, static_cast<int>(size), &reason);
    // A refused file leaves the model empty and says why.
    if (!loaded && (model.CommandCount() != 0 || reason == nullptr)) __builtin_trap();
    if (!loaded) return 0;

    // What was read writes out as a model file that reads back to the same kinds and int fields.
    int length = 0;
    char* text = model.WriteText(&length);
    C3DModel again;
    bool reloaded = again.LoadFromMemory(reinterpret_cast<const uint8_t*>(text), length, &reason);
    MemoryManager::Free(text);
    if (!reloaded || again.CommandCount() != model.CommandCount()) __builtin_trap();
    for (int n = 0; n < model.CommandCount(); n++) {
        const SModelCommand& a = model.Command(n);
        const SModelCommand& b = again.Command(n);
        if (a.kind != b.kind) __builtin_trap();
        for (int k = 0; k < MODEL_FIELDS; k++)
            if (Model_FieldIsInt(a.kind, k) && a.field[k].i != b.field[k].i) __builtin_trap();
    }
    return 0;
}
