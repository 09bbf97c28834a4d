// Shader_Main: the shader resources of the game data and the shader the game draws with.
// The records point into the data file, which stays in memory for the whole run.
#include "Files/Shader/Shader_Main.h"

#include <cstring>
#include <new>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

// Reads the shader records of the data file, builds their programs where the graphics allow it,
// and switches the shader used for drawing. Loading turns each list entry into a CShader whose
// name, source texts and data blocks point into the file in memory. Choosing a shader takes two
// steps: Shader_SetPending only notes the choice, and Shader_ApplyPending makes it current and
// uploads its built-in uniforms. A null shader stands for drawing without one of the game's
// shaders.
CShader* Shader_Current = nullptr;

namespace {

CShader* s_Pending = nullptr;
bool s_Changed = false;

// The 3-D light table as the scripts defined it; a light's colour counts only while it is enabled.
void UploadLights(const CShader* shader)
{
    const SD3DLightTable& lights = g_D3DLightTable;
    const int32_t* uniform = shader->builtinUniforms;
    float ambient[4];
    // Unpacks one channel per byte, lowest byte first, into 0 to 1: an ambient value of 0xFF000080
    // becomes about 0.502, 0, 0, 1.
    for (int i = 0; i < 4; i++) ambient[i] = static_cast<float>((lights.ambient >> (8 * i)) & 0xFF) / 255.0f;
    Shader_SetUniformFloatArray(uniform[SHADER_UNIFORM_AMBIENT_COLOUR], 4, ambient);
    Shader_SetUniformFloatArray(uniform[SHADER_UNIFORM_LIGHTS_DIRECTION], 4 * D3D_LIGHT_COUNT, &lights.direction[0][0]);
    float colours[D3D_LIGHT_COUNT][4];
    // The factor enabled turns the colour of a disabled light into zeros, so it adds nothing
    // although its direction and range are still uploaded.
    for (int light = 0; light < D3D_LIGHT_COUNT; light++)
        for (int i = 0; i < 4; i++) colours[light][i] = lights.colour[light][i] * lights.enabled[light];
    Shader_SetUniformFloatArray(uniform[SHADER_UNIFORM_LIGHTS_COLOUR], 4 * D3D_LIGHT_COUNT, &colours[0][0]);
    Shader_SetUniformFloatArray(uniform[SHADER_UNIFORM_LIGHTS_POSRANGE], 4 * D3D_LIGHT_COUNT,
                                &lights.positionRange[0][0]);
    Shader_SetUniformInt(uniform[SHADER_UNIFORM_LIGHTING_ENABLED], 1, lights.lighting ? 1 : 0, 0, 0, 0);
}

}  // namespace

void Shader_SetPending(CShader* shader)
{
    if (shader == s_Pending) return;
    // Compared with the current shader, not the last pending one: with A current, setting B gives
    // true, and setting A again before the change is applied gives false.
    s_Changed = shader != Shader_Current;
    s_Pending = shader;
}

bool Shader_PendingChanged()
{
    return s_Changed;
}

void Shader_ApplyPending()
{
    // Flushed before the switch, so that what was queued under the old shader is not drawn with
    // the new one.
    Graphics::Flush();
    s_Changed = false;
    Shader_Current = s_Pending;
    // Has to precede the uniform uploads below, which act on the program in use.
    Shader_Use(Shader_Current);
    if (Shader_Current != nullptr) {
        Shader_SetUniformMatrix(Shader_Current->builtinUniforms[SHADER_UNIFORM_MATRICES], 5, Graphics::GetMatrices());
        UploadLights(Shader_Current);
        // -1 without a qv_BaseTexture sampler: draws then bind no texture, and the stages stay as the game set them.
        g_BaseTextureStage = Shader_Current->baseTextureSampler;
    } else {
        g_BaseTextureStage = 0;
    }
}

namespace {

CShader** s_Shaders = nullptr;
int s_ShaderCount = 0;

// Entry layout: name, type word, eight source texts, attribute count, then the attribute names.
constexpr uint32_t ENTRY_FIXED_WORDS = 11;
// The top bit of the type word says that a version word and data blocks follow the attribute
// names; it is masked off before the type is stored.
constexpr uint32_t TYPE_EXTRA_DATA = 0x80000000u;
// The name array holds one pointer per attribute in a block whose size is 32 bits.
constexpr uint32_t ATTRIBUTE_LIMIT = UINT32_MAX / sizeof(const char*);

// Frees only what the record owns. The name, the source texts and the data blocks lie in the data
// file and must not be freed here. The destructor is called by hand because the record was built
// with placement new in a memory-manager block.
void FreeRecord(CShader* shader)
{
    MemoryManager::Free(shader->errorText);
    MemoryManager::Free(shader->secondErrorText);
    MemoryManager::Free(shader->attributeNames);
    shader->~CShader();
    MemoryManager::Free(shader);
}

// A data-file text at offset (null for 0); false with the damage recorded when it is not in the file.
bool ReadText(uint32_t offset, const char** text, const char* what)
{
    *text = offset != 0 ? DataFile_Text(offset, what) : nullptr;
    // Offset 0 is a valid "no text", so null counts as damage only for another offset.
    return offset == 0 || *text != nullptr;
}

// A data block at offset of size bytes (null for offset 0); false with the damage recorded.
bool ReadBlock(uint32_t offset, uint32_t size, void** block)
{
    *block = nullptr;
    // Handled before DataFile_At, which gives null for offset 0 as well and would make an absent
    // block look like a failure.
    if (offset == 0) return true;
    const uint8_t* at = DataFile_At(offset, size, "a shader data block");
    *block = const_cast<uint8_t*>(at);
    return at != nullptr;
}

// Reads one entry into a new record; null with the damage recorded.
CShader* ReadEntry(uint32_t offset)
{
    // The fixed part is 4 * 11 = 44 bytes, or 0x2C, which is where the attribute names start; its
    // last word, at 0x28, is their count.
    const uint8_t* entry = DataFile_At(offset, 4 * ENTRY_FIXED_WORDS, "a shader entry");
    if (entry == nullptr) return nullptr;
    uint32_t attributes = DataFile_U32(entry + 0x28);
    // Tested before any arithmetic on the count, so that neither 4 * attributes nor the size of
    // the pointer array can overflow 32 bits.
    if (attributes > ATTRIBUTE_LIMIT)
        return DataFile_Damaged("shader entry at offset %u names %u attributes", offset, attributes), nullptr;
    uint32_t typeWord = DataFile_U32(entry + 4);
    uint32_t extraWords = 0;
    const uint8_t* names = nullptr;
    if (attributes > 0) {
        names = DataFile_At(offset + 0x2C, 4 * attributes, "the attribute list of a shader entry");
        if (names == nullptr) return nullptr;
    }
    if ((typeWord & TYPE_EXTRA_DATA) != 0) {
        // The fixed part and the names have already been found inside the file, so this sum cannot
        // wrap around.
        const uint8_t* versionAt = DataFile_At(offset + 0x2C + 4 * attributes, 4, "a shader entry's version");
        if (versionAt == nullptr) return nullptr;
        uint32_t version = DataFile_U32(versionAt);
        // Counts the version word itself, then 8 words from version 1 and 4 more from version 2:
        // version 0 gives 1 word, version 1 gives 9, and version 2 or higher gives 13.
        extraWords = 1 + (version >= 1 ? 8 : 0) + (version >= 2 ? 4 : 0);
    }
    const uint8_t* extra = nullptr;
    if (extraWords > 0) {
        extra = DataFile_At(offset + 0x2C + 4 * attributes, 4 * extraWords, "the data blocks of a shader entry");
        if (extra == nullptr) return nullptr;
    }

    // The entry's own ranges are all checked by now, so the returns above have nothing to release.
    // From here on a failure goes through the clean-up at the end.
    void* memory = MemoryManager::Alloc(sizeof(CShader), __FILE__, __LINE__, true);
    auto* shader = new (memory) CShader();
    shader->type = int32_t(typeWord & ~TYPE_EXTRA_DATA);
    // The first failure leaves ok false, which skips the remaining reads.
    bool ok = ReadText(DataFile_U32(entry), &shader->name, "a shader name");
    for (int i = 0; i < 8 && ok; i++) ok = ReadText(DataFile_U32(entry + 8 + 4 * i), &shader->sources[i], "a shader text");
    if (ok && attributes > 0) {
        shader->attributeCount = int32_t(attributes);
        shader->attributeNames = static_cast<const char**>(
            MemoryManager::Alloc(uint32_t(sizeof(const char*) * attributes), __FILE__, __LINE__, true));
        for (uint32_t i = 0; i < attributes && ok; i++)
            ok = ReadText(DataFile_U32(names + 4 * i), &shader->attributeNames[i], "a shader attribute name");
    }
    if (ok && extraWords >= 9) {
        for (int i = 0; i < 4 && ok; i++) {
            // Word 0 is the version; pair i then has its offset at 4 + 8 * i and its size at 8 + 8
            // * i. The fourth pair ends at byte 36, where the version 2 pairs begin.
            uint32_t size = DataFile_U32(extra + 8 + 8 * i);
            ok = size <= INT32_MAX && ReadBlock(DataFile_U32(extra + 4 + 8 * i), size, &shader->blocks[i]);
            // An oversized block never reaches ReadBlock, so its fault is recorded here; the other
            // failures have recorded their own. The limit exists because the size is stored as a
            // signed 32-bit number.
            if (!ok && size > INT32_MAX) DataFile_Damaged("a shader data block of %u bytes", size);
            shader->blockSizes[i] = int32_t(size);
        }
    }
    // Two more pairs, at bytes 36 and 44, end at 52 = 4 * 13. Their sizes serve the range check
    // and are not kept.
    if (ok && extraWords >= 13) {
        for (int i = 0; i < 2 && ok; i++)
            ok = ReadBlock(DataFile_U32(extra + 36 + 8 * i), DataFile_U32(extra + 40 + 8 * i), &shader->extraBlocks[i]);
    }
    if (!ok) {
        FreeRecord(shader);
        return nullptr;
    }
    return shader;
}

void AddRecord(CShader* shader)
{
    MemoryManager::ReAllocTyped(&s_Shaders, uint32_t(sizeof(CShader*) * (s_ShaderCount + 1)), __FILE__, __LINE__);
    // The index is the position in the array, so it has to be taken before the count goes up.
    shader->index = s_ShaderCount;
    s_Shaders[s_ShaderCount++] = shader;
}

// Gives error texts a block of their own, because FreeRecord hands them to MemoryManager::Free,
// which a string literal must not reach.
char* CopyText(const char* text)
{
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

// Names in script text compiled at run time find shaders through the constants' lookup.
static const bool s_ShaderNamesFound = [] {
    // Runs during static initialisation; the bool exists only so that the assignment is carried
    // out.
    Code_Constant_FindShader = Shader_Find;
    return true;
}();

bool Shader_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t*)
{
    Shader_FreeAll();
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "the SHDR shader list")) return false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        // A zero offset takes no index: offsets 100, 0, 300 give records 0 and 1.
        if (offset == 0) continue;
        CShader* shader = ReadEntry(offset);
        // Records added before the damage stay registered until Shader_FreeAll.
        if (shader == nullptr) return false;
        AddRecord(shader);
        // The order matters: support is asked for only once the graphics are initialised, and the
        // shader is built only when both hold. A failed build does not fail the chunk; the record
        // keeps its index, with an error text and program -1.
        bool built = Graphics::IsInitialised() && Graphics::ShadersSupported() && Shader_Load(shader);
        // No error text means that the build left none, for example because it was never tried.
        if (!built && shader->errorText == nullptr) {
            g_Console.Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                             shader->name != nullptr ? shader->name : "");
            shader->errorText = CopyText("Invalid shader");
        }
        if (!built) shader->program = -1;
    }
    return true;
}

void Shader_FreeAll()
{
    for (int i = 0; i < s_ShaderCount; i++) FreeRecord(s_Shaders[i]);
    MemoryManager::Free(s_Shaders);
    s_Shaders = nullptr;
    s_ShaderCount = 0;
    // The pending and current pointers may name records that were just freed, so both are cleared
    // with the table.
    s_Pending = nullptr;
    s_Changed = false;
    Shader_Current = nullptr;
}

int Shader_ResourceCount()
{
    return s_ShaderCount;
}

CShader* Shader_Resource(int index)
{
    // Any index outside the table, negative ones included, gives null.
    return index >= 0 && index < s_ShaderCount ? s_Shaders[index] : nullptr;
}

int Shader_Find(const char* name)
{
    // Gives the lowest matching index, and -1 for a null or unknown name; shaders without a name
    // are passed over.
    if (name == nullptr) return -1;
    for (int i = 0; i < s_ShaderCount; i++)
        if (s_Shaders[i]->name != nullptr && std::strcmp(s_Shaders[i]->name, name) == 0) return i;
    return -1;
}

CShader* Shader_Pending()
{
    return s_Pending;
}
