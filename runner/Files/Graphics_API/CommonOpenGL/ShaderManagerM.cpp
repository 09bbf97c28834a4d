// ShaderManagerM: compiles and links GLSL programs, keeps them in a table and records what feeding them needs.
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "Files/Base/Common.h"
#include "Files/Graphics_API/CommonOpenGL/BuiltinShadersM.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Platform/MemoryManager.h"

// Builds GL programs from pairs of GLSL sources and keeps their records in a growing table, where
// an index names a shader until Shader_DeleteAll. Shader_Create, Shader_BuildPending and
// Shader_Rebuild all go through Shader_Build, which compiles both stages, links them, then reads
// back the locations and sampler units. Each record keeps copies of its sources, so after
// FreeShaderManagerResources has deleted the GL objects, Shader_RestoreAll can build them again
// under the same indices. Choosing a program takes two steps: Shader_Request only notes the index
// and Shader_ApplyRequested binds it. The Shader_Upload functions flush the vertex batch before
// they change a uniform, while the Shader_Send functions do not.
#define GL_ERROR_UNIT "Files/Graphics_API/CommonOpenGL/ShaderManagerM"

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

namespace {

// Table of owned records. Growing it moves only the pointers, so an SShader* already handed out
// stays valid until Shader_DeleteAll.
SShader** s_Shaders = nullptr;
int s_ShaderCount = 0;
// Index last bound by Shader_ApplyRequested, or -1 for none; the requested index may run ahead of
// it until the next apply.
int s_CurrentShader = -1;
int s_RequestedShader = -1;
// True while the requested index differs from the current one and still has to be applied.
bool s_ShaderChanged = false;

// Includes the terminator: GL cuts a longer uniform name to 127 characters.
constexpr int UNIFORM_NAME_SIZE = 128;
constexpr int DEFAULT_LOG_SIZE = 1024;

// The copy belongs to the caller, who releases it with MemoryManager::Free; null gives null.
char* CopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Gives an error text to the caller: only when both the slot and the text exist.
void Shader_CopyError(char** slot, const char* text)
{
    if (slot == nullptr || text == nullptr) return;
    g_Console.Output("Copying error %s\n", text);
    *slot = CopyText(text);
}

// Reads an info log; a reported length below 2 counts as 1024.
char* ReadInfoLog(unsigned object, bool program)
{
    // The log is returned in a block that the caller must free.
    GLint length = 0;
    if (program)
        g_GL.GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        g_GL.GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminator in the length, so 0 and 1 both mean that no text was reported; the
    // log is still asked for, with room for 1024 bytes.
    if (length < 2) length = DEFAULT_LOG_SIZE;
    char* log = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length) + 1, __FILE__, __LINE__, true));
    GLsizei written = 0;
    if (program)
        g_GL.GetProgramInfoLog(object, length, &written, log);
    else
        g_GL.GetShaderInfoLog(object, length, &written, log);
    // The block has one byte more than GL was told of, so this index is inside it: for length 1024
    // the block is 1025 bytes and the last one is written here.
    log[length] = '\0';
    return log;
}

// Leaves both lists empty with zero counts, so it can run again on the same record.
// Shader_ScanUniforms relies on this when a program is rebuilt.
void FreeShaderArrays(SShader* shader)
{
    // The names are separate allocations and must go before the array that points to them.
    for (int i = 0; i < shader->samplerCount; i++) MemoryManager::Free(shader->samplers[i].name);
    MemoryManager::Free(shader->samplers);
    shader->samplers = nullptr;
    shader->samplerCount = 0;
    for (int i = 0; i < shader->uniformCount; i++) MemoryManager::Free(shader->uniforms[i].name);
    MemoryManager::Free(shader->uniforms);
    shader->uniforms = nullptr;
    shader->uniformCount = 0;
}

// Deletes only the GL side; the sources and the uniform lists stay in the record, ready for a
// rebuild. Needs the GL context that owns the objects.
void DeleteGLObjects(SShader* shader)
{
    // The test skips both values that stand for no object: -1 for never made or already deleted,
    // and 0 for a failed creation or compile.
    if (shader->program > 0) g_GL.DeleteProgram(static_cast<GLuint>(shader->program));
    if (shader->vertexShader > 0) g_GL.DeleteShader(static_cast<GLuint>(shader->vertexShader));
    if (shader->fragmentShader > 0) g_GL.DeleteShader(static_cast<GLuint>(shader->fragmentShader));
    // Shader_RestoreAll looks for this -1 to find the programs it has to build again.
    shader->program = -1;
    shader->vertexShader = -1;
    shader->fragmentShader = -1;
}

void DestroyShader(SShader* shader)
{
    if (shader == nullptr) return;
    DeleteGLObjects(shader);
    FreeShaderArrays(shader);
    MemoryManager::Free(shader->vertexSource);
    MemoryManager::Free(shader->fragmentSource);
    MemoryManager::Free(shader->attribLocations);
    MemoryManager::Free(shader->attribUsages);
    MemoryManager::Free(shader->attribUsageIndices);
    // The record was made by placement new in a MemoryManager block, so its destructor is called
    // by hand and the block is freed separately.
    shader->~SShader();
    MemoryManager::Free(shader);
}

// Splits a GL type into components per row and rows, whose product is the number of scalars in one
// element. GL_FLOAT_MAT3 gives 3 and 3, so 9; GL_FLOAT_VEC2 gives 2 and 1, so 2. Types not listed
// count as four components in one row.
void UniformShape(GLenum type, int32_t* components, int32_t* rows)
{
    *rows = 1;
    switch (type) {
    case GL_FLOAT: case GL_INT: case GL_BOOL: *components = 1; break;
    case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_BOOL_VEC2: *components = 2; break;
    case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_BOOL_VEC3: *components = 3; break;
    case GL_FLOAT_MAT2: *components = 2; *rows = 2; break;
    case GL_FLOAT_MAT3: *components = 3; *rows = 3; break;
    case GL_FLOAT_MAT4: *components = 4; *rows = 4; break;
    default: *components = 4; break;
    }
}

// Lists the program's 2-D samplers (by texture unit) and its other uniforms.
void Shader_ScanUniforms(SShader* shader)
{
    GLuint program = static_cast<GLuint>(shader->program);
    // Uniform1i below acts on the program in use, so this one must be bound before the sampler
    // units are assigned.
    g_GL.UseProgram(program);
    GLint count = 0;
    g_GL.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);

    char name[UNIFORM_NAME_SIZE];
    int samplers = 0, uniforms = 0;
    bool hasBaseTexture = false;
    // The first pass only counts, so that both arrays can be allocated at their exact size. The
    // second pass must sort the types by the same tests, or the counts and the entries would
    // disagree. Cube samplers go into neither list and get no unit.
    for (GLint i = 0; i < count; i++) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        g_GL.GetActiveUniform(program, static_cast<GLuint>(i), UNIFORM_NAME_SIZE, &length, &size, &type, name);
        if (type == GL_SAMPLER_2D) {
            samplers++;
            if (std::strcmp(name, "qv_BaseTexture") == 0) hasBaseTexture = true;
        } else if (type != GL_SAMPLER_CUBE) {
            uniforms++;
        }
    }

    // On a rebuild the record still holds the lists of the previous program; they are released
    // before new ones are made.
    FreeShaderArrays(shader);
    if (samplers > 0) {
        shader->samplers = static_cast<SShaderSampler*>(
            MemoryManager::Alloc(sizeof(SShaderSampler) * samplers, __FILE__, __LINE__, true));
        // The block is raw memory, so each entry is constructed in place to get its default field
        // values.
        for (int i = 0; i < samplers; i++) new (&shader->samplers[i]) SShaderSampler();
    }
    shader->samplerCount = samplers;
    if (uniforms > 0) {
        shader->uniforms = static_cast<SShaderUniform*>(
            MemoryManager::Alloc(sizeof(SShaderUniform) * uniforms, __FILE__, __LINE__, true));
        for (int i = 0; i < uniforms; i++) new (&shader->uniforms[i]) SShaderUniform();
    }
    shader->uniformCount = uniforms;

    // Unit 0 is kept for qv_BaseTexture wherever it stands in GL's order. With active samplers a,
    // qv_BaseTexture, b the units are 1, 0, 2; without a base texture the samplers are numbered
    // from 0 as they come.
    int nextUnit = hasBaseTexture ? 1 : 0;
    int nextUniform = 0;
    for (GLint i = 0; i < count; i++) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        g_GL.GetActiveUniform(program, static_cast<GLuint>(i), UNIFORM_NAME_SIZE, &length, &size, &type, name);
        if (type == GL_SAMPLER_2D) {
            int unit = std::strcmp(name, "qv_BaseTexture") == 0 ? 0 : nextUnit++;
            if (unit >= samplers) continue;  // a second sampler of the same name: no unit left for it
            // The array is indexed by texture unit, not by GL's uniform index, so samplers[n] is
            // the sampler that reads unit n.
            SShaderSampler& sampler = shader->samplers[unit];
            MemoryManager::Free(sampler.name);
            sampler.name = CopyText(name);
            sampler.location = g_GL.GetUniformLocation(program, name);
            sampler.unit = unit;
            // The unit is stored in the program itself and lasts until the program is linked
            // again, so draws need only bind textures to the units.
            g_GL.Uniform1i(sampler.location, unit);
        } else if (type != GL_SAMPLER_CUBE) {
            if (nextUniform >= uniforms) continue;
            SShaderUniform& uniform = shader->uniforms[nextUniform++];
            uniform.name = CopyText(name);
            uniform.location = g_GL.GetUniformLocation(program, name);
            uniform.type = type;
            UniformShape(type, &uniform.components, &uniform.rows);
            uniform.elements = uniform.components * uniform.rows;
            // The array length as GL reports it; 1 for a uniform that is not an array.
            uniform.arraySize = size;
        }
    }
    // Leaves no program bound, so a caller that needs one must bind it afterwards, as
    // Shader_RestoreAll does.
    g_GL.UseProgram(0);
}

// Records the location, usage and usage index of each named attribute.
void Shader_SetupAttributes(SShader* shader, int count, const char* const* names)
{
    // The three arrays run in parallel, one entry per name in the caller's order, and replace
    // those of an earlier call.
    MemoryManager::Free(shader->attribLocations);
    MemoryManager::Free(shader->attribUsages);
    MemoryManager::Free(shader->attribUsageIndices);
    uint32_t bytes = static_cast<uint32_t>(sizeof(int32_t) * count);
    shader->attribLocations = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    shader->attribUsages = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    shader->attribUsageIndices = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    shader->attribCount = count;
    // Counts the names met so far for each usage, and is indexed directly by the usage value, so
    // every value that Shader_AttributeUsage returns must be below 5.
    int perUsage[5] = {};
    for (int i = 0; i < count; i++) {
        const char* name = names[i] != nullptr ? names[i] : "";
        // GL gives -1 for an attribute the linked program does not use; the entry is kept so that
        // positions still match the caller's list.
        shader->attribLocations[i] = g_GL.GetAttribLocation(static_cast<GLuint>(shader->program), name);
        int usage = Shader_AttributeUsage(name);
        shader->attribUsages[i] = usage;
        // Numbers the attributes within their usage: in_Position, in_Colour0, in_Colour1 get the
        // indices 0, 0, 1. The order of the names decides this, not the digits in them.
        shader->attribUsageIndices[i] = perUsage[usage]++;
    }
}

// Locations belong to one link of the program, so this runs after every successful link. A name
// the program does not use gets -1, which the Shader_Send functions skip.
void LookUpBuiltinNames(SShader* shader)
{
    GLuint program = static_cast<GLuint>(shader->program);
    shader->positionAttrib = g_GL.GetAttribLocation(program, "in_Position");
    shader->normalAttrib = g_GL.GetAttribLocation(program, "in_Normal");
    shader->texcoordAttrib = g_GL.GetAttribLocation(program, "in_TextureCoord");
    shader->colourAttrib = g_GL.GetAttribLocation(program, "in_Colour");
    shader->matrixIndexAttrib = g_GL.GetAttribLocation(program, "in_MatrixIndex");

    // Pairs each location field with its GLSL name through a pointer to member, so a further
    // built-in uniform needs only one more row here.
    struct {
        int32_t SShader::*field;
        const char* name;
    } const uniforms[] = {
        {&SShader::matricesUniform, "qv_Matrices"},
        {&SShader::paletteUniform, "qv_Palette"},
        {&SShader::baseTextureUniform, "qv_BaseTexture"},
        {&SShader::lightingEnabledUniform, "qv_LightingEnabled"},
        {&SShader::vsFogEnabledUniform, "qv_VS_FogEnabled"},
        {&SShader::fogStartUniform, "qv_FogStart"},
        {&SShader::rcpFogRangeUniform, "qv_RcpFogRange"},
        {&SShader::psFogEnabledUniform, "qv_PS_FogEnabled"},
        {&SShader::fogColourUniform, "qv_FogColour"},
        {&SShader::alphaTestEnabledUniform, "qv_AlphaTestEnabled"},
        {&SShader::alphaRefValueUniform, "qv_AlphaRefValue"},
        {&SShader::ambientUniform, "u_LightEnv.ambientcol"},
        {&SShader::dirLightDirUniform, "u_LightEnv.m_dirLights_dir"},
        {&SShader::dirLightColourUniform, "u_LightEnv.m_dirLights_diffusecol"},
        {&SShader::pointLightPosRangeUniform, "u_LightEnv.m_pointLights_posrange"},
        {&SShader::pointLightColourUniform, "u_LightEnv.m_pointLights_diffusecol"},
    };
    for (const auto& u : uniforms) shader->*(u.field) = g_GL.GetUniformLocation(program, u.name);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Building programs
// ---------------------------------------------------------------------------------------------------

int Shader_AttributeUsage(const char* name)
{
    if (std::strcmp(name, "in_Position") == 0) return USAGE_POSITION;
    if (std::strcmp(name, "in_Normal") == 0) return USAGE_NORMAL;
    if (std::strcmp(name, "in_TextureCoord") == 0) return USAGE_TEXCOORD;
    // Both spellings are accepted, and neither is a prefix of the other, so at most one stem can
    // match.
    for (const char* stem : {"in_Colour", "in_Color"}) {
        size_t length = std::strlen(stem);
        if (std::strncmp(name, stem, length) != 0) continue;
        const char* rest = name + length;
        if (*rest == '\0') return USAGE_COLOUR;
        // "in_Colour0" to "in_Colour16"
        if (rest[0] >= '0' && rest[0] <= '9') {
            if (rest[1] == '\0') return USAGE_COLOUR;
            // Two digits are accepted only from 10 to 16: in_Colour12 is a colour, while
            // in_Colour17 and in_Colour07 drop through to the texture coordinates.
            if (rest[0] == '1' && rest[1] >= '0' && rest[1] <= '6' && rest[2] == '\0') return USAGE_COLOUR;
        }
    }
    // Any unknown name is treated as a texture coordinate, so custom attributes are numbered
    // together with in_TextureCoord.
    return USAGE_TEXCOORD;
}

// Returns the compiled shader object, or 0 on failure with nothing left behind in GL. If error is
// not null it may receive a copy of the message, which the caller must free.
unsigned LoadShader(unsigned type, const char* source, char** error)
{
    GL_CHECK_ERROR("LoadShader #1");
    GLuint shader = g_GL.CreateShader(type);
    GL_CHECK_ERROR("LoadShader #2");
    if (shader == 0) {
        Shader_CopyError(error, "Could not create GL shader object\n");
        return 0;
    }
    // The null length array tells GL that the source ends at its terminator.
    g_GL.ShaderSource(shader, 1, &source, nullptr);
    GL_CHECK_ERROR("LoadShader #3");
    g_GL.CompileShader(shader);
    GL_CHECK_ERROR("LoadShader #4");
    GLint compiled = 0;
    g_GL.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    GL_CHECK_ERROR("LoadShader #5");
    if (compiled) return shader;

    GL_CHECK_ERROR("LoadShader #6");
    char* log = ReadInfoLog(shader, false);
    g_Console.Output("Error compiling shader:\n%s\n", log);
    g_Console.Output("\n%s\n", source);
    GL_CHECK_ERROR("LoadShader #7");
    Shader_CopyError(error, log);
    MemoryManager::Free(log);
    g_GL.DeleteShader(shader);
    GL_CHECK_ERROR("LoadShader #8");
    return 0;
}

// On failure the objects made so far stay in the record, and cleaning up is left to the caller:
// Shader_Create destroys the whole record, Shader_BuildPending deletes only the GL objects.
bool Shader_Build(SShader* shader, char** error, bool* fragmentFailed, int attributeCount,
                  const char* const* attributeNames)
{
    if (shader == nullptr) return false;
    GL_CHECK_ERROR("Shader_Build #1");
    bool built = false;
    bool fragmentStage = false;
    shader->vertexShader = static_cast<int32_t>(LoadShader(GL_VERTEX_SHADER, shader->vertexSource, error));
    GL_CHECK_ERROR("Shader_Build #2");
    if (shader->vertexShader != 0) {
        shader->fragmentShader = static_cast<int32_t>(LoadShader(GL_FRAGMENT_SHADER, shader->fragmentSource, error));
        GL_CHECK_ERROR("Shader_Build #3");
        if (shader->fragmentShader == 0) {
            // Only a failed fragment compile sets this; a vertex or link failure reports false.
            fragmentStage = true;
        } else {
            shader->program = static_cast<int32_t>(g_GL.CreateProgram());
            GL_CHECK_ERROR("Shader_Build #4");
            if (shader->program == 0) {
                Shader_CopyError(error, "Could not create GL program object\n");
            } else {
                GLuint program = static_cast<GLuint>(shader->program);
                g_GL.AttachShader(program, static_cast<GLuint>(shader->vertexShader));
                g_GL.AttachShader(program, static_cast<GLuint>(shader->fragmentShader));
                GL_CHECK_ERROR("Shader_Build #5");
                g_GL.LinkProgram(program);
                GL_CHECK_ERROR("Shader_Build #6");
                GLint linked = 0;
                g_GL.GetProgramiv(program, GL_LINK_STATUS, &linked);
                GL_CHECK_ERROR("Shader_Build #7");
                if (linked) {
                    // Must follow the link, because no locations are bound beforehand and the
                    // linker chooses them.
                    LookUpBuiltinNames(shader);
                    Shader_ScanUniforms(shader);
                    if (attributeCount >= 1 && attributeNames != nullptr)
                        Shader_SetupAttributes(shader, attributeCount, attributeNames);
                    return true;
                }
                char* log = ReadInfoLog(program, true);
                g_Console.Output("Error linking program:\n%s\n", log);
                Shader_CopyError(error, log);
                MemoryManager::Free(log);
            }
        }
    }
    // Reached only on failure: a successful build returns earlier and leaves the caller's flag as
    // it was, so the flag means something only when the result is false.
    if (fragmentFailed != nullptr) *fragmentFailed = fragmentStage;
    return built;
}

// Returns a record outside the table, owned by the caller, or null with everything released.
// Shader_Add is the variant that hands the record to the table.
SShader* Shader_Create(const char* vertexSource, const char* fragmentSource, char** error, bool* fragmentFailed,
                       int attributeCount, const char* const* attributeNames)
{
    if (vertexSource == nullptr || fragmentSource == nullptr) return nullptr;
    void* block = MemoryManager::Alloc(sizeof(SShader), __FILE__, __LINE__, true);
    SShader* shader = new (block) SShader();
    // The record keeps its own copies, so the caller may free its texts at once and the program
    // can be rebuilt later without them.
    shader->vertexSource = CopyText(vertexSource);
    shader->fragmentSource = CopyText(fragmentSource);
    if (!Shader_Build(shader, error, fragmentFailed, attributeCount, attributeNames)) {
        DestroyShader(shader);
        return nullptr;
    }
    return shader;
}

namespace {

int AppendRecord(SShader* shader)
{
    MemoryManager::ReAllocTyped(&s_Shaders, static_cast<uint32_t>(sizeof(SShader*) * (s_ShaderCount + 1)),
                                __FILE__, __LINE__);
    s_Shaders[s_ShaderCount] = shader;
    // Returns the slot just filled: with 3 records the new one gets index 3 and the count becomes
    // 4.
    return s_ShaderCount++;
}

}  // namespace

int Shader_Add(const char* vertexSource, const char* fragmentSource, char** error, bool* fragmentFailed,
               int attributeCount, const char* const* attributeNames)
{
    SShader* shader = Shader_Create(vertexSource, fragmentSource, error, fragmentFailed, attributeCount,
                                    attributeNames);
    if (shader == nullptr) return -1;
    return AppendRecord(shader);
}

// Reserves an index without any GL call, so compile errors show up only in Shader_BuildPending.
// Returns -1 only when a source is null.
int Shader_AddPending(const char* vertexSource, const char* fragmentSource)
{
    if (vertexSource == nullptr || fragmentSource == nullptr) return -1;
    void* block = MemoryManager::Alloc(sizeof(SShader), __FILE__, __LINE__, true);
    SShader* shader = new (block) SShader();
    shader->vertexSource = CopyText(vertexSource);
    shader->fragmentSource = CopyText(fragmentSource);
    // Marks all three objects as not made, so that DeleteGLObjects passes over them if the shader
    // is never built.
    shader->vertexShader = shader->fragmentShader = shader->program = -1;
    shader->build = SHADER_PENDING;
    return AppendRecord(shader);
}

bool Shader_BuildPending(int index)
{
    SShader* shader = Shader_Get(index);
    // A failed build is final: later calls return false at once instead of compiling and logging
    // the same errors again.
    if (shader == nullptr || shader->build == SHADER_FAILED) return false;
    if (shader->build == SHADER_BUILT) return true;
    // With no error slot, the compile or link log goes to the console only.
    if (Shader_Build(shader, nullptr, nullptr, 0, nullptr)) {
        shader->build = SHADER_BUILT;
        return true;
    }
    // A failed build can leave compiled stages or an unlinked program in the record; they are
    // deleted, but the record keeps its place so that other indices do not shift.
    DeleteGLObjects(shader);
    shader->build = SHADER_FAILED;
    return false;
}

namespace {

// The whole text of a shader file (save area first, then the bundle) with the built-in header in front;
// null when the file cannot be read.
char* ReadShaderFile(const char* name, const char* header)
{
    int size = 0;
    char* body = static_cast<char*>(LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                                                   : LoadSave_ReadBundleFile(name, &size));
    // On success the assembled text belongs to the caller, and the file's own bytes are freed
    // here.
    if (body == nullptr) return nullptr;
    char* text = AssembleBuiltinShaderSource(0, BuiltinShader_Prefix, header, body, false);
    MemoryManager::Free(body);
    return text;
}

}  // namespace

int Shader_LoadFromFiles(const char* vertexName, const char* fragmentName)
{
    if (vertexName == nullptr || fragmentName == nullptr) return -1;
    char* vertex = ReadShaderFile(vertexName, BuiltinShader_VertexHeader);
    char* fragment = ReadShaderFile(fragmentName, BuiltinShader_FragmentHeader);
    int index = -1;
    // Shader_Add copies both sources, so the assembled texts can be freed below whether or not the
    // build worked. If only one file was read, its text is still freed.
    if (vertex != nullptr && fragment != nullptr) index = Shader_Add(vertex, fragment, nullptr, nullptr, 0, nullptr);
    MemoryManager::Free(vertex);
    MemoryManager::Free(fragment);
    return index;
}

SShader* Shader_Get(int index)
{
    // Since -1 is out of range too, callers can pass the index that means no shader and get null.
    if (index < 0 || index >= s_ShaderCount) return nullptr;
    return s_Shaders[index];
}

int Shader_Count()
{
    return s_ShaderCount;
}

// Shader_Build overwrites the object fields without deleting what they held, so the GL objects
// must already be gone, as after DeleteGLObjects. An index out of range does nothing.
void Shader_Rebuild(int index)
{
    Shader_Build(Shader_Get(index), nullptr, nullptr, 0, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The program in use
// ---------------------------------------------------------------------------------------------------

void Shader_Request(int index)
{
    if (index == s_RequestedShader) return;
    // Asking for the bound shader again cancels a pending switch: with 2 bound, requesting 5 and
    // then 2 leaves the flag false, and no GL call is made.
    s_ShaderChanged = index != s_CurrentShader;
    s_RequestedShader = index;
}

void Shader_ApplyRequested()
{
    if (!s_ShaderChanged) return;
    SShader* shader = Shader_Get(s_RequestedShader);
    if (shader != nullptr) {
        s_CurrentShader = s_RequestedShader;
        g_GL.UseProgram(static_cast<GLuint>(shader->program));
    } else {
        // No GL call is made here: the program bound before stays bound in GL, and only the record
        // of it is cleared.
        s_CurrentShader = -1;
    }
    s_ShaderChanged = false;
}

int Shader_CurrentIndex()
{
    return s_CurrentShader;
}

int Shader_RequestedIndex()
{
    return s_RequestedShader;
}

bool Shader_Changed()
{
    return s_ShaderChanged;
}

// ---------------------------------------------------------------------------------------------------
// Uploads
// ---------------------------------------------------------------------------------------------------

void Shader_SendFloats(int location, int components, int count, const float* data)
{
    if (location == -1 || data == nullptr) return;
    switch (components) {
    case 1: g_GL.Uniform1fv(location, count, data); break;
    case 2: g_GL.Uniform2fv(location, count, data); break;
    case 3: g_GL.Uniform3fv(location, count, data); break;
    case 4: g_GL.Uniform4fv(location, count, data); break;
    default: break;
    }
}

void Shader_SendInts(int location, int components, int count, const int* data)
{
    if (location == -1 || data == nullptr) return;
    switch (components) {
    case 1: g_GL.Uniform1iv(location, count, data); break;
    case 2: g_GL.Uniform2iv(location, count, data); break;
    case 3: g_GL.Uniform3iv(location, count, data); break;
    case 4: g_GL.Uniform4iv(location, count, data); break;
    default: break;
    }
}

// The floats go out in memory order, untransposed. A row-major matrix for row vectors is laid out
// just like GL's column-major matrix for column vectors, with the translation in elements 12 to 14
// in both.
void Shader_SendMatrices(int location, int size, int count, const float* data)
{
    if (location == -1 || data == nullptr) return;
    switch (size) {
    case 2: g_GL.UniformMatrix2fv(location, count, GL_FALSE, data); break;
    case 3: g_GL.UniformMatrix3fv(location, count, GL_FALSE, data); break;
    case 4: g_GL.UniformMatrix4fv(location, count, GL_FALSE, data); break;
    default: break;
    }
}

void Shader_UploadFloats(int location, int components, int count, const float* data)
{
    // Checked before the flush, so setting a uniform the program does not have does not break up
    // the batch.
    if (location == -1 || data == nullptr) return;
    // Vertices already batched were meant for the old value, so they are drawn before it changes.
    Graphics::Flush();
    Shader_SendFloats(location, components, count, data);
}

void Shader_UploadInts(int location, int components, int count, const int* data)
{
    if (location == -1 || data == nullptr) return;
    Graphics::Flush();
    Shader_SendInts(location, components, count, data);
}

void Shader_UploadMatrices(int location, int size, int count, const float* data)
{
    if (location == -1 || data == nullptr) return;
    Graphics::Flush();
    Shader_SendMatrices(location, size, count, data);
}

void Shader_SetSamplerTexture(int stage, SGLTexture* texture)
{
    if (stage < 0 || stage > 7 || texture == nullptr) return;
    // Setting the texture that is already there returns before the flush, so repeated calls do not
    // split the batch.
    if (Graphics_GetStageTexture(stage) == texture) return;
    Graphics::Flush();
    Graphics::SetTexture(stage, texture);
}

// ---------------------------------------------------------------------------------------------------
// GL context loss and shut-down
// ---------------------------------------------------------------------------------------------------

void FreeShaderManagerResources()
{
    GL_CHECK_ERROR("FreeShaderManagerResources 1");
    // GL only marks a program for deletion while it is in use, so it is unbound first to let the
    // deletes take effect.
    g_GL.UseProgram(0);
    // The records, their sources and the current index are kept, since Shader_RestoreAll works
    // from them.
    for (int i = 0; i < s_ShaderCount; i++)
        if (s_Shaders[i] != nullptr) DeleteGLObjects(s_Shaders[i]);
    GL_CHECK_ERROR("FreeShaderManagerResources 2");
}

void Shader_RestoreAll()
{
    // Pending and failed shaders also have program -1, so the build state is tested as well;
    // without it, shaders never built would be compiled here and failed ones tried again.
    for (int i = 0; i < s_ShaderCount; i++)
        if (s_Shaders[i] != nullptr && s_Shaders[i]->program == -1 && s_Shaders[i]->build == SHADER_BUILT)
            Shader_Rebuild(i);
    // Every rebuild ends with no program bound, so the current one is bound again, through its new
    // program object.
    if (s_CurrentShader != -1) {
        SShader* shader = Shader_Get(s_CurrentShader);
        if (shader != nullptr)
            g_GL.UseProgram(static_cast<GLuint>(shader->program));
        else
            s_CurrentShader = -1;
    }
    // Brings the requested index back to the current one, so a switch asked for but not yet
    // applied is dropped.
    Shader_Request(s_CurrentShader);
}

// Every index and SShader* handed out before is invalid afterwards. The GL context must still
// exist, because DestroyShader deletes GL objects.
void Shader_DeleteAll()
{
    for (int i = 0; i < s_ShaderCount; i++) DestroyShader(s_Shaders[i]);
    MemoryManager::Free(s_Shaders);
    s_Shaders = nullptr;
    s_ShaderCount = 0;
    s_CurrentShader = -1;
    s_RequestedShader = -1;
    s_ShaderChanged = false;
}
