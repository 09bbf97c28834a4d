// Function_Shader: the shader builtins over the shader resources of the game data. Handles are indices
// into the shader registry, numbers are cut toward zero, and every error is a non-fatal report that ends
// the builtin. Whatever changes uniforms, the shader or a texture stage draws the queued vertices first.
#include "Files/Function/Function_Shader.h"

#include <cstddef>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/TexturePage.h"

namespace {

constexpr int WORLD_MATRIX = 2;
constexpr int MATRIX_VALUES = 16;
constexpr int LAST_TEXTURE_STAGE = 8;

bool Refuse(const char* message)
{
    ShowErrorReport(message, false);
    return false;
}

bool CountIs(int argc, int wanted, const char* message) { return argc == wanted || Refuse(message); }

// The shader named by a real handle argument; null after the report.
CShader* ShaderArgument(const Value* args, int index)
{
    if (!Arg_IsReal(args, index)) return Refuse("Illegal argument type"), nullptr;
    CShader* shader = Shader_Resource(Arg_NumberTrunc(args, index));
    if (shader == nullptr) Refuse("Illegal shader handle");
    return shader;
}

// The queued vertices are drawn and the shader the game asked for becomes current.
void ApplyForUniforms()
{
    Graphics::Flush();
    if (Shader_PendingChanged()) Shader_ApplyPending();
}

void F_ShaderSet(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 1, "shader_set: Illegal argument count")) return;
    if (!Arg_IsReal(args, 0)) {
        Refuse("Illegal argument type");
        return;
    }
    int handle = Arg_NumberTrunc(args, 0);
    if (handle == -1) {
        Shader_SetPending(nullptr);
    } else if (CShader* shader = Shader_Resource(handle)) {
        Shader_SetPending(shader);
    } else {
        Refuse("Illegal shader handle");
        return;
    }
    if (Shader_PendingChanged()) Shader_ApplyPending();
}

void F_ShaderReset(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 0, "shader_reset: Illegal argument count")) return;
    Graphics::Flush();
    Shader_SetPending(nullptr);
    if (Shader_PendingChanged()) Shader_ApplyPending();
}

void F_ShaderIsCompiled(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (!CountIs(argc, 1, "shader_is_compiled: Illegal argument count")) return;
    CShader* shader = ShaderArgument(args, 0);
    if (shader != nullptr) Value_SetReal(result, shader->errorText == nullptr ? 1.0 : 0.0);
}

// shader_get_uniform and shader_get_sampler_index: (shader, name).
template <typename Lookup>
void NamedLookup(Value* result, int argc, const Value* args, const char* countMessage, Lookup lookup)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 2, countMessage)) return;
    if (!Arg_IsReal(args, 0) || !Value_IsString(&args[1]) || args[1].str == nullptr) {
        Refuse("Illegal argument type");
        return;
    }
    CShader* shader = ShaderArgument(args, 0);
    if (shader != nullptr) Value_SetReal(result, lookup(shader, args[1].str));
}

void F_ShaderGetUniform(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    NamedLookup(result, argc, args, "shader_get_uniform: Illegal argument count", Shader_GetUniformIndex);
}

void F_ShaderGetSamplerIndex(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    NamedLookup(result, argc, args, "shader_get_sampler_index: Illegal argument count", Shader_GetSamplerIndex);
}

// shader_set_uniform_i and shader_set_uniform_f: (uniform, one to four values).
template <typename Setter>
void SetUniformValues(Value* result, int argc, const Value* args, const char* countMessage, Setter set)
{
    Value_SetReal(result, -1.0);
    if (argc < 2 || argc > 5) {
        Refuse(countMessage);
        return;
    }
    for (int i = 0; i < argc; i++) {
        if (!Arg_IsReal(args, i)) {
            Refuse("Illegal argument type");
            return;
        }
    }
    ApplyForUniforms();
    double v[4] = {0, 0, 0, 0};
    for (int i = 1; i < argc; i++) v[i - 1] = args[i].real;
    set(Arg_NumberTrunc(args, 0), argc - 1, v[0], v[1], v[2], v[3]);
}

void F_ShaderSetUniformI(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetUniformValues(result, argc, args, "shader_set_uniform_i: Illegal argument count", Shader_SetUniformI);
}

void F_ShaderSetUniformF(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetUniformValues(result, argc, args, "shader_set_uniform_f: Illegal argument count", Shader_SetUniformF);
}

// The first row of an array argument after the common checks; null after the report. The batch is
// drawn and the pending shader applied before the row is looked at. The argument count is not checked:
// callers always pass the two registered arguments (compiled code has missing ones read as 0).
const ValueArrayRow* UniformArrayRow(const Value* args)
{
    const ValueArray* array = Value_GetArray(&args[1]);
    if (!Arg_IsReal(args, 0) || array == nullptr) return Refuse("Illegal argument type"), nullptr;
    ApplyForUniforms();
    const ValueArrayRow* row = array->rowCount > 0 ? &array->rows[0] : nullptr;
    if (row == nullptr || row->length <= 0) return Refuse("Illegal array count"), nullptr;
    return row;
}

void F_ShaderSetUniformIArray(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, -1.0);
    const ValueArrayRow* row = UniformArrayRow(args);
    if (row == nullptr) return;
    std::vector<int> values(static_cast<std::size_t>(row->length));
    for (int i = 0; i < row->length; i++) values[std::size_t(i)] = Real_ToInt32(Value_NumberOrZero(&row->values[i]));
    Shader_SetUniformIntArray(Arg_NumberTrunc(args, 0), row->length, values.data());
}

void F_ShaderSetUniformFArray(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, -1.0);
    const ValueArrayRow* row = UniformArrayRow(args);
    if (row == nullptr) return;
    std::vector<float> values(static_cast<std::size_t>(row->length));
    for (int i = 0; i < row->length; i++) values[std::size_t(i)] = float(Value_NumberOrZero(&row->values[i]));
    Shader_SetUniformFloatArray(Arg_NumberTrunc(args, 0), row->length, values.data());
}

void F_ShaderSetUniformMatrix(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, -1.0);
    if (!Arg_IsReal(args, 0)) {
        Refuse("Illegal argument type");
        return;
    }
    ApplyForUniforms();
    float world[MATRIX_VALUES];
    Graphics::GetMatrix(WORLD_MATRIX, world);
    Shader_SetUniformMatrix(Arg_NumberTrunc(args, 0), 1, world);
}

void F_ShaderSetUniformMatrixArray(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 2, "shader_set_uniform_matrix_array: Illegal argument count")) return;
    const ValueArray* array = Value_GetArray(&args[1]);
    if (!Arg_IsReal(args, 0) || array == nullptr) {
        Refuse("Illegal argument type");
        return;
    }
    ApplyForUniforms();
    int n = array->rowCount > 0 ? array->rows[0].length / MATRIX_VALUES * MATRIX_VALUES : 0;
    if (n <= 0) {
        Refuse("Illegal array count");
        return;
    }
    std::vector<float> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++) values[std::size_t(i)] = float(Value_NumberOrZero(&array->rows[0].values[i]));
    Shader_SetUniformMatrix(Arg_NumberTrunc(args, 0), n / MATRIX_VALUES, values.data());
}

void F_ShadersAreSupported(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    Value_SetReal(result, 0.0);
    if (!CountIs(argc, 0, "shaders_are_supported: Illegal argument count")) return;
    Value_SetReal(result, Graphics::ShadersSupported() ? 1.0 : 0.0);
}

// A script's texture value: a texture id, -1 or a small number for no texture (*none set), or the
// checked handle of a texture-page entry whose page texture is used. -1 when it names nothing usable.
int ResolveTexture(int value, bool* none)
{
    *none = false;
    if (GR_Texture_Exists(value)) return value;
    if (value == -1 || value < GR_Texture_Count() || !TPE_IsHandle(value)) {
        *none = value == -1 || value < GR_Texture_Count();
        return -1;
    }
    const STexturePageEntry* entry = TPE_FromHandle(value);
    return entry != nullptr && GR_Texture_Exists(entry->texture) ? entry->texture : -1;
}

void F_TextureSetStage(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 2, "texture_set_stage: Illegal argument count")) return;
    uint32_t kind = Value_GetKind(&args[1]);
    bool textureKind = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_PTR;
    if (!Arg_IsReal(args, 0) || !textureKind) {
        Refuse("Illegal argument type");
        return;
    }
    int stage = Arg_NumberTrunc(args, 0);
    if (stage < 0 || stage > LAST_TEXTURE_STAGE) return;
    int value = Arg_GetInt32OrPointer(args, 1);
    Graphics::Flush();
    bool none = false;
    int texture = ResolveTexture(value, &none);
    if (texture >= 0) {
        Graphics::SetTexture(stage, GR_Texture_GetGLTexture(texture));
    } else if (none) {
        Graphics::SetTexture(stage, nullptr);
    }
}

// 1 / the texture's width or height; 1 when the value names no texture.
template <typename Size>
void TexelSize(Value* result, const Value* args, Size size)
{
    Value_SetReal(result, 1.0);
    bool none = false;
    int texture = ResolveTexture(Arg_GetInt32OrPointer(args, 0), &none);
    SGLTexture* gl = texture >= 0 ? GR_Texture_GetGLTexture(texture) : nullptr;
    if (gl != nullptr && size(gl) > 0) Value_SetReal(result, 1.0 / size(gl));
}

void F_TextureGetTexelWidth(Value* result, CInstance*, CInstance*, int, Value* args)
{
    TexelSize(result, args, GLTexture_GetWidth);
}

void F_TextureGetTexelHeight(Value* result, CInstance*, CInstance*, int, Value* args)
{
    TexelSize(result, args, GLTexture_GetHeight);
}

}  // namespace

// The group in its registration order: the position of a row is its function index. shader_reset takes
// no arguments (its count check refuses any); the other counts are the fixed ones.
const SBuiltinRecord SHADER_BUILTINS[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_reset", F_ShaderReset, 0},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

void InitShaderFunctions()
{
    Builtin_AddTable(SHADER_BUILTINS);
}
