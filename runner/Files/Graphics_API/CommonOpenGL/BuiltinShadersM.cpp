// BuiltinShadersM: the 33 built-in GLSL programs that draw while no user shader is set, and their uniforms.
#include "Files/Graphics_API/CommonOpenGL/BuiltinShadersM.h"

#include <cstdio>
#include <cstring>

#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// GLSL source pieces
// ---------------------------------------------------------------------------------------------------

const char* const BuiltinShader_Prefix = "#version 120\n#define LOWPREC \n";

// The MATRIX_ numbers are positions in qv_Matrices, so the five matrices have to be sent in this
// order. MAX_VS_LIGHTS falls back to 8 only if no line ahead of the header defines it; it sizes
// the light arrays and both loops. DoLighting negates the normal because DoPointLight measures
// from the light to the vertex. A point light does not fade within its range (w) and gives nothing
// beyond it. The ambient colour is added after the vertex colour is multiplied in, so it is not
// tinted by it, and the sum is capped at 1.
const char* const BuiltinShader_VertexHeader = R"(#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5

uniform mat4 qv_Matrices[MATRICES_MAX];
uniform bool qv_LightingEnabled;
uniform bool qv_VS_FogEnabled;
uniform float qv_FogStart;
uniform float qv_RcpFogRange;

#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
#define MIRROR_WIN32_LIGHTING_EQUATION

struct LightEnv {
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;

float CalcFogFactor(vec4 pos)
{
#ifdef USE_FOG
    vec4 viewpos = qv_Matrices[MATRIX_WORLD_VIEW] * pos;
    return (viewpos.z - qv_FogStart) * qv_RcpFogRange;
#else
    return 0.0;
#endif
}

vec4 DoDirLight(vec3 ws_normal, vec4 dir, vec4 diffusecol)
{
    return max(0.0, dot(ws_normal, dir.xyz)) * diffusecol;
}

vec4 DoPointLight(vec3 ws_pos, vec3 ws_normal, vec4 posrange, vec4 diffusecol)
{
    vec3 diffvec = ws_pos - posrange.xyz;
    float veclen = length(diffvec);
    diffvec /= veclen;
    float atten = veclen < posrange.w ? 1.0 : 0.0;
    return max(0.0, dot(ws_normal, diffvec)) * atten * diffusecol;
}

vec4 DoLighting(vec4 vertexcolour, vec4 objectspacepos, vec3 objectspacenormal)
{
    vec3 ws_normal = -normalize((qv_Matrices[MATRIX_WORLD] * vec4(objectspacenormal, 0.0)).xyz);
    vec3 ws_pos = (qv_Matrices[MATRIX_WORLD] * objectspacepos).xyz;
    vec4 accumcol = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; i++)
        accumcol += DoDirLight(ws_normal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
    for (int i = 0; i < MAX_VS_LIGHTS; i++)
        accumcol += DoPointLight(ws_pos, ws_normal, u_LightEnv.m_pointLights_posrange[i],
                                 u_LightEnv.m_pointLights_diffusecol[i]);
    accumcol *= vertexcolour;
    accumcol += u_LightEnv.ambientcol;
    accumcol = min(vec4(1.0), accumcol);
    return accumcol;
}
)";

// Without USE_ALPHATEST or USE_FOG the matching function leaves the colour as it is. An alpha
// equal to the reference is discarded too. The clamp lets points nearer than the fog start keep
// their own colour and gives points past its end the full fog colour; alpha passes through
// unchanged.
const char* const BuiltinShader_FragmentHeader = R"(uniform sampler2D qv_BaseTexture;
uniform bool qv_PS_FogEnabled;
uniform vec4 qv_FogColour;
uniform bool qv_AlphaTestEnabled;
uniform float qv_AlphaRefValue;

void DoAlphaTest(vec4 SrcColour)
{
#ifdef USE_ALPHATEST
    if (SrcColour.a <= qv_AlphaRefValue) discard;
#endif
}

vec4 DoFog(vec4 SrcColour, float fogval)
{
#ifdef USE_FOG
    return vec4(mix(SrcColour.rgb, qv_FogColour.rgb, clamp(fogval, 0.0, 1.0)), SrcColour.a);
#else
    return SrcColour;
#endif
}
)";

namespace {

// Serves both textured families, with no normal read. With DRAW_WHITE the colour is not passed on,
// since the fragment body then uses its own constant.
const char* const TEXTURED_VERTEX_BODY = R"(
attribute vec3 in_Position;
attribute vec2 in_TextureCoord;
attribute vec4 in_Colour;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = qv_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
#ifndef DRAW_WHITE
    v_vColour = in_Colour;
#endif
    v_vTexcoord = in_TextureCoord;
    v_fFog = CalcFogFactor(pos);
}
)";

// Lighting is worked out per vertex and its result takes the place of the vertex colour, so the
// textured fragment body serves this one unchanged.
const char* const LIT_VERTEX_BODY = R"(
attribute vec3 in_Position;
attribute vec3 in_Normal;
attribute vec2 in_TextureCoord;
attribute vec4 in_Colour;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = qv_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = DoLighting(in_Colour, pos, in_Normal);
    v_vTexcoord = in_TextureCoord;
    v_fFog = CalcFogFactor(pos);
}
)";

// The textured program of a batch that spans world matrices: each vertex names its run, whose world x
// view x projection it is multiplied by, in the same way as by the textured program's single matrix.
const char* const PALETTE_VERTEX_BODY = R"(
attribute vec3 in_Position;
attribute vec2 in_TextureCoord;
attribute vec4 in_Colour;
attribute float in_MatrixIndex;
uniform mat4 qv_Palette[PALETTE_SIZE];
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = qv_Palette[int(in_MatrixIndex)] * pos;
    gl_PointSize = 1.0;
#ifndef DRAW_WHITE
    v_vColour = in_Colour;
#endif
    v_vTexcoord = in_TextureCoord;
    v_fFog = 0.0;
}
)";

// Has neither colour nor fog to pass on and pairs with PLAIN_FRAGMENT_BODY; the varyings of the
// two have to match.
const char* const PLAIN_VERTEX_BODY = R"(
attribute vec3 in_Position;
attribute vec2 in_TextureCoord;
varying vec2 v_vTexcoord;

void main()
{
    gl_Position = qv_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * vec4(in_Position, 1.0);
    v_vTexcoord = in_TextureCoord;
}
)";

const char* const COLOUR_VERTEX_BODY = R"(
attribute vec3 in_Position;
attribute vec4 in_Colour;
varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = qv_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_fFog = CalcFogFactor(pos);
}
)";

// In the draw-white variants every vertex has the colour of shapes drawn in white (red 254, see
// Graphics_3D_Primitive), which the program holds as a constant: the rasteriser has four inputs less to
// carry to each pixel.
const char* const TEXTURED_FRAGMENT_BODY = R"(
varying vec2 v_vTexcoord;
#ifdef DRAW_WHITE
#define FRAGMENT_COLOUR vec4(254.0 / 255.0, 1.0, 1.0, 1.0)
#else
varying vec4 v_vColour;
#define FRAGMENT_COLOUR v_vColour
#endif
varying float v_fFog;

void main()
{
    vec4 col = FRAGMENT_COLOUR * texture2D(qv_BaseTexture, v_vTexcoord);
    DoAlphaTest(col);
    gl_FragColor = DoFog(col, v_fFog);
}
)";

// Calls neither DoAlphaTest nor DoFog, so the defines would change nothing and the family needs
// just one variant.
const char* const PLAIN_FRAGMENT_BODY = R"(
varying vec2 v_vTexcoord;

void main()
{
    gl_FragColor = texture2D(qv_BaseTexture, v_vTexcoord);
}
)";

const char* const COLOUR_FRAGMENT_BODY = R"(
varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 col = v_vColour;
    DoAlphaTest(col);
    gl_FragColor = DoFog(col, v_fFog);
}
)";

// ---------------------------------------------------------------------------------------------------
// The families
// ---------------------------------------------------------------------------------------------------

// A table entry of a variant not built yet, and of one whose build failed (it is not built again).
constexpr int VARIANT_NOT_BUILT = -1;
constexpr int VARIANT_FAILED = -2;

// Each table is indexed by variant and holds a shader table index or one of the negative marks;
// the -1 entries are VARIANT_NOT_BUILT. Its length has to equal BuiltinShader_VariantCount for the
// family, or the loops over the variants would run past it.
int s_Textured[4] = {-1, -1, -1, -1};
// Variants 0 to 3 combine fog and alpha test; variant 4 is draw white without either.
int s_TexturedNoNormal[5] = {-1, -1, -1, -1, -1};
// Bits 0 and 1 are fog and alpha test; bits 2 and 3 choose 1, 2, 4 or 8 lights.
int s_Lit[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int s_Colour[4] = {-1, -1, -1, -1};
int s_TexturedPlain[1] = {-1};
int s_TexturedPalette[3] = {-1, -1, -1};

// Null for an unknown family: BuiltinShader_GetIndex tests for it, while the build and reset loops
// go through the known families.
int* FamilyTable(int family)
{
    switch (family) {
    case BUILTIN_TEXTURED: return s_Textured;
    case BUILTIN_TEXTURED_NO_NORMAL: return s_TexturedNoNormal;
    case BUILTIN_LIT: return s_Lit;
    case BUILTIN_COLOUR: return s_Colour;
    case BUILTIN_TEXTURED_PLAIN: return s_TexturedPlain;
    case BUILTIN_TEXTURED_PALETTE: return s_TexturedPalette;
    default: return nullptr;
    }
}

// The vertex and fragment bodies of a family.
void FamilyBodies(int family, const char** vertexBody, const char** fragmentBody)
{
    switch (family) {
    case BUILTIN_LIT: *vertexBody = LIT_VERTEX_BODY; break;
    case BUILTIN_COLOUR: *vertexBody = COLOUR_VERTEX_BODY; break;
    case BUILTIN_TEXTURED_PLAIN: *vertexBody = PLAIN_VERTEX_BODY; break;
    case BUILTIN_TEXTURED_PALETTE: *vertexBody = PALETTE_VERTEX_BODY; break;
    default: *vertexBody = TEXTURED_VERTEX_BODY; break;
    }
    *fragmentBody = family == BUILTIN_COLOUR           ? COLOUR_FRAGMENT_BODY
                    : family == BUILTIN_TEXTURED_PLAIN ? PLAIN_FRAGMENT_BODY
                                                       : TEXTURED_FRAGMENT_BODY;
}

// Adds a variant's program to the shader table, compiled and linked at once.
void BuildBuiltinShaderVariant(int family, int variant)
{
    const char* vertexBody;
    const char* fragmentBody;
    FamilyBodies(family, &vertexBody, &fragmentBody);
    bool lit = family == BUILTIN_LIT;
    // The palette family's variant 1 is the alpha test's (bit 1 of the other families' variants) and its
    // variant 2 the draw white's (bit 2); its vertex text is told the palette's size.
    int defines = family != BUILTIN_TEXTURED_PALETTE ? variant : variant == 1 ? 2 : variant == 2 ? 4 : 0;
    char prefix[96] = "";
    if (family == BUILTIN_TEXTURED_PALETTE)
        std::snprintf(prefix, sizeof prefix, "%s#define PALETTE_SIZE %d\n", BuiltinShader_Prefix, BATCH_PALETTE_SIZE);
    else
        std::snprintf(prefix, sizeof prefix, "%s", BuiltinShader_Prefix);
    // GLSL wants #version ahead of all other code, so the prefix opens both texts. PALETTE_SIZE
    // goes into the vertex text alone, where the palette array is.
    char* vertex = AssembleBuiltinShaderSource(defines, prefix, BuiltinShader_VertexHeader, vertexBody, lit);
    char* fragment =
        AssembleBuiltinShaderSource(defines, BuiltinShader_Prefix, BuiltinShader_FragmentHeader, fragmentBody, lit);
    int index = Shader_Add(vertex, fragment, nullptr, nullptr, 0, nullptr);
    FamilyTable(family)[variant] = index >= 0 ? index : VARIANT_FAILED;
    MemoryManager::Free(vertex);
    MemoryManager::Free(fragment);
}

// Set once the device is ready: from then on a variant asked for and not built yet is built then.
bool s_BuildOnDemand = false;

// The variants the device builds with its resources: the textured, lit and colour families and the four
// variants (fog, alpha test) of the textured family without normals, compiled and linked then, so that a
// program the driver refuses is reported while the device starts. The draw-white, plain and palette
// variants are built when first asked for.
bool BuiltWithTheDevice(int family, int variant)
{
    // Rests on the order of the family constants: those after BUILTIN_COLOUR wait for a first
    // request. Variant 4 without normals is the draw-white one.
    return family <= BUILTIN_COLOUR && !(family == BUILTIN_TEXTURED_NO_NORMAL && variant == 4);
}

}  // namespace

// Joins the pieces into one allocated text that the caller has to free. The defines come after the
// prefix with its #version line and ahead of the header and body, which test them.
char* AssembleBuiltinShaderSource(int variant, const char* prefix, const char* header, const char* body, bool lit)
{
    char lights[40] = "";
    // Bits 2 and 3 are a power of two: variant 13 gives (13 & 12) >> 2 = 3, so 8 lights, with fog
    // from bit 0.
    if (lit) std::snprintf(lights, sizeof lights, "#define MAX_VS_LIGHTS %d\n", 1 << ((variant & 12) >> 2));
    const char* fog = (variant & 1) ? "#define USE_FOG\n" : "";
    const char* alphaTest = (variant & 2) ? "#define USE_ALPHATEST\n" : "";
    // Bit 2 belongs to the light count in the lit family, so variant 4 there means two lights and
    // not draw white.
    const char* drawWhite = !lit && (variant & 4) ? "#define DRAW_WHITE\n" : "";
    // Adds up the same seven pieces that the format below writes; a piece missing from the sum
    // would cut off the end of the text.
    size_t length = std::strlen(prefix) + std::strlen(fog) + std::strlen(alphaTest) + std::strlen(drawWhite) +
                    std::strlen(lights) + std::strlen(header) + std::strlen(body);
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length + 1), __FILE__, __LINE__, false));
    std::snprintf(text, length + 1, "%s%s%s%s%s%s%s", prefix, fog, alphaTest, drawWhite, lights, header, body);
    return text;
}

void BuildBuiltinShaders()
{
    for (int family = BUILTIN_TEXTURED; family <= BUILTIN_TEXTURED_PALETTE; family++) {
        int* table = FamilyTable(family);
        for (int variant = 0; variant < BuiltinShader_VariantCount(family); variant++) {
            // Built and failed entries are passed over, so a second call does not compile them
            // again.
            if (table[variant] == VARIANT_NOT_BUILT) BuildBuiltinShaderVariant(family, variant);
        }
    }
}

void BuildDeviceBuiltinShaders()
{
    for (int family = BUILTIN_TEXTURED; family <= BUILTIN_COLOUR; family++) {
        int* table = FamilyTable(family);
        for (int variant = 0; variant < BuiltinShader_VariantCount(family); variant++) {
            if (BuiltWithTheDevice(family, variant) && table[variant] == VARIANT_NOT_BUILT)
                BuildBuiltinShaderVariant(family, variant);
        }
    }
    // Set after the loop; until then BuiltinShader_GetIndex answers -1 for a variant not built yet
    // instead of compiling it.
    s_BuildOnDemand = true;
}

// Forgets the indices without deleting a shader. Failed variants can be built again, and
// s_BuildOnDemand keeps its value, so a later request may build at once.
void ResetBuiltinShaders()
{
    for (int family = BUILTIN_TEXTURED; family <= BUILTIN_TEXTURED_PALETTE; family++) {
        int* table = FamilyTable(family);
        for (int variant = 0; variant < BuiltinShader_VariantCount(family); variant++) table[variant] = VARIANT_NOT_BUILT;
    }
}

int BuiltinShader_VariantCount(int family)
{
    // The last value, 4, is also the answer for an unknown family, which is why
    // BuiltinShader_GetIndex looks at the table first. The counts add up to 33.
    return family == BUILTIN_LIT                ? 16
           : family == BUILTIN_TEXTURED_PLAIN     ? 1
           : family == BUILTIN_TEXTURED_PALETTE   ? 3
           : family == BUILTIN_TEXTURED_NO_NORMAL ? 5
                                                  : 4;
}

int BuiltinShader_GetIndex(int family, int variant)
{
    int* table = FamilyTable(family);
    if (table == nullptr || variant < 0 || variant >= BuiltinShader_VariantCount(family)) return -1;
    if (table[variant] == VARIANT_NOT_BUILT && s_BuildOnDemand) BuildBuiltinShaderVariant(family, variant);
    // A program that Shader_BuildPending turns down is marked failed and stays so until
    // ResetBuiltinShaders.
    if (table[variant] >= 0 && !Shader_BuildPending(table[variant])) table[variant] = VARIANT_FAILED;
    return table[variant] >= 0 ? table[variant] : -1;
}

// ---------------------------------------------------------------------------------------------------
// Uniform uploads
// ---------------------------------------------------------------------------------------------------

void UploadBuiltinMatrices(const SShader* program, const float* matrices)
{
    // Five matrices of 4 x 4, 80 floats, in the order of the MATRIX_ numbers of the vertex header.
    Shader_SendMatrices(program->matricesUniform, 4, 5, matrices);
}

void UploadFogUniforms(const SShader* program)
{
    const SGraphicsState& state = Graphics::GetState();
    int on = 1;
    Shader_SendInts(program->vsFogEnabledUniform, 1, 1, &on);
    Shader_SendInts(program->psFogEnabledUniform, 1, 1, &on);
    float start = state.fogStart;
    float range = state.fogEnd - state.fogStart;
    // The shader multiplies by this instead of dividing for each vertex. Start 100 and end 300
    // give 0.005, so depth 200 is half fogged. An end at the start would divide by zero and one
    // before it would reverse the fog; the value 1 lets fog grow to full within one unit past the
    // start.
    float reciprocal = range > 0.0f ? 1.0f / range : 1.0f;
    Shader_SendFloats(program->fogStartUniform, 1, 1, &start);
    Shader_SendFloats(program->rcpFogRangeUniform, 1, 1, &reciprocal);
    Shader_SendFloats(program->fogColourUniform, 4, 1, state.fogColour);
}

void UploadAlphaTestUniforms(const SShader* program)
{
    const SGraphicsState& state = Graphics::GetState();
    int on = 1;
    Shader_SendInts(program->alphaTestEnabledUniform, 1, 1, &on);
    // Brings the reference from 0..255 to the 0..1 of shader colours: 128 becomes about 0.502.
    float reference = static_cast<float>(state.alphaRef * (1.0 / 255.0));
    Shader_SendFloats(program->alphaRefValueUniform, 1, 1, &reference);
}

// lightCount has to match MAX_VS_LIGHTS of the program, since the shader loops over that many
// slots of each kind. Directional and point lights are packed separately from slot 0 up, in the
// order of their light numbers.
void UploadLightUniforms(const SShader* program, int lightCount)
{
    const SGraphicsState& state = Graphics::GetState();
    if (lightCount < 1) lightCount = 1;
    // The local arrays below have GRAPHICS_LIGHT_COUNT entries, so a larger count would write past
    // them.
    if (lightCount > GRAPHICS_LIGHT_COUNT) lightCount = GRAPHICS_LIGHT_COUNT;
    float dirVectors[GRAPHICS_LIGHT_COUNT][4], dirColours[GRAPHICS_LIGHT_COUNT][4];
    float pointVectors[GRAPHICS_LIGHT_COUNT][4], pointColours[GRAPHICS_LIGHT_COUNT][4];
    int dirCount = 0, pointCount = 0;
    for (int i = 0; i < GRAPHICS_LIGHT_COUNT; i++) {
        if ((state.lightMask & (1u << i)) == 0) continue;
        // Kind 0 is directional, anything else a point light. The count is taken by reference so
        // that the increment reaches the total of the right kind.
        float (*vectors)[4] = state.lightKind[i] == 0 ? dirVectors : pointVectors;
        float (*colours)[4] = state.lightKind[i] == 0 ? dirColours : pointColours;
        int& count = state.lightKind[i] == 0 ? dirCount : pointCount;
        // Lights beyond the program's slots are dropped and the lower numbers win: with lightCount
        // 2 and directional lights 0, 1 and 3 on, light 3 is left out.
        if (count >= lightCount) continue;
        vectors[count][0] = state.lightVector[i][0];
        vectors[count][1] = state.lightVector[i][1];
        vectors[count][2] = state.lightVector[i][2];
        // The shader reads this as the reach of a point light; for a directional light it is
        // carried along unread.
        vectors[count][3] = state.lightRange[i];
        std::memcpy(colours[count], state.lightColour[i], sizeof colours[count]);
        count++;
    }
    // Unused slots get a harmless filler: an upward vector and a black colour.
    static const float filler[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The shader adds up all its slots, so the free ones have to be written as well, or
    // uninitialised array contents would be sent. Black adds nothing, whatever the vector.
    for (; dirCount < lightCount; dirCount++) {
        std::memcpy(dirVectors[dirCount], filler, sizeof filler);
        std::memcpy(dirColours[dirCount], black, sizeof black);
    }
    for (; pointCount < lightCount; pointCount++) {
        std::memcpy(pointVectors[pointCount], filler, sizeof filler);
        std::memcpy(pointColours[pointCount], black, sizeof black);
    }
    Shader_SendFloats(program->ambientUniform, 4, 1, state.ambient);
    Shader_SendFloats(program->dirLightDirUniform, 4, lightCount, &dirVectors[0][0]);
    Shader_SendFloats(program->dirLightColourUniform, 4, lightCount, &dirColours[0][0]);
    Shader_SendFloats(program->pointLightPosRangeUniform, 4, lightCount, &pointVectors[0][0]);
    Shader_SendFloats(program->pointLightColourUniform, 4, lightCount, &pointColours[0][0]);
}
