// BuiltinShadersM: the 33 built-in GLSL programs that draw while no user shader is set, and their uniforms.
#pragma once

struct SShader;

// The families; a variant index has bit 0 fog, bit 1 alpha test and, for the lit family,
// bits 2-3 the light tier (1, 2, 4 or 8 lights). The plain textured family has one variant, without fog
// and alpha test: the texel alone, for textured vertices that are all opaque white, whose product with
// the texel is the texel itself. It reads no colour, so the rasteriser has one input less to carry.
// The palette family draws 3-D vertices that name their own world x view x projection matrix out of an
// array (a batch that spans world matrices); it has three variants, without and with the alpha test and the
// draw white's, and no fog or lighting. The draw-white variants (variant 4 of the textured family without
// normals, variant 2 of the palette family; neither fog nor alpha test) draw vertices that all have the
// colour of 3-D shapes drawn in white (0xFFFFFFFE: red 254, full alpha), held in the program as a constant
// instead of carried from the vertices to every pixel. The constant and the colour carried across a
// triangle may differ in their last bits; the product of a texel and that colour lies at least 1/510 of a
// step from a rounding step of the 8-bit target, so the pixels are the same (fog and the alpha test,
// which mix or compare before that rounding, keep the vertex colour). A colour given as a uniform
// instead was measured slower than the vertex colour on the software rasteriser.
enum EBuiltinShaderFamily {
    BUILTIN_TEXTURED = 0,
    BUILTIN_TEXTURED_NO_NORMAL = 1,
    BUILTIN_LIT = 2,
    BUILTIN_COLOUR = 3,
    BUILTIN_TEXTURED_PLAIN = 4,
    BUILTIN_TEXTURED_PALETTE = 5,
};

// The version prefix and the shared headers, also put in front of user shaders read from files.
extern const char* const BuiltinShader_Prefix;
extern const char* const BuiltinShader_VertexHeader;
extern const char* const BuiltinShader_FragmentHeader;

// Builds every variant not built yet (a variant whose build failed is not built again).
void BuildBuiltinShaders();
// The device's resources: adds the textured, lit and colour families and the textured family without
// normals (its fog and alpha-test variants) to the shader table, each variant not there yet, their GL
// programs to be compiled at their first request; from now on BuiltinShader_GetIndex builds the other
// variants at their first request too.
void BuildDeviceBuiltinShaders();
void ResetBuiltinShaders();
// The shader-table index of a variant with its GL program made (now, when this is its first request), -1
// when it is not built (and not built on demand), its build failed or the variant does not exist.
int BuiltinShader_GetIndex(int family, int variant);
// The number of variants of a family (16 for the lit family, 1 for the plain textured one, 3 for the
// palette one, 5 for the textured one without normals, else 4).
int BuiltinShader_VariantCount(int family);
// A new text (memory manager) made of the prefix, the variant's defines, the header and the body.
char* AssembleBuiltinShaderSource(int variant, const char* prefix, const char* header, const char* body, bool lit);

// Uploads into the bound program; none of them flushes the vertex batch.
// The five matrices in the order of Graphics::GetMatrices.
void UploadBuiltinMatrices(const SShader* program, const float* matrices);
void UploadFogUniforms(const SShader* program);
void UploadAlphaTestUniforms(const SShader* program);
void UploadLightUniforms(const SShader* program, int lightCount);
