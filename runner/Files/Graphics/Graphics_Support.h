// Graphics_Support: the render-state cache, the state setters of the graphics layer, the lights scripts
// defined, and its display state.
#pragma once

#include <cstdint>

class IBitmap;

constexpr int RENDER_STATE_COUNT = 33;   // render states 0..32
constexpr int SAMPLER_STATE_COUNT = 32;  // 8 stages x 4 types
constexpr int TEXTURE_STAGE_COUNT = 8;

// Render state numbers (Direct3D numbering, kept until the back end maps them).
enum ERenderState {
    RS_ZENABLE = 1,
    RS_SHADEMODE = 3,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHAREF = 10,
    RS_ALPHAFUNC = 11,
    RS_ALPHABLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_FOGCOLOR = 15,
    RS_FOGTABLEMODE = 16,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_RANGEFOGENABLE = 20,
    RS_LIGHTING = 21,
    RS_FOGVERTEXMODE = 23,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
};

// Sampler setting types of a texture stage.
enum ESamplerType { SAMPLER_MAGFILTER = 0, SAMPLER_MINFILTER = 1, SAMPLER_ADDRESSU = 2, SAMPLER_ADDRESSV = 3 };

// Remembers requested and applied render and sampler states and sends only the differences to the back end,
// just before the next batch is drawn.
class IBuffer;

class CRenderStateManager {
public:
    CRenderStateManager();

    void SetRenderState(int state, int value);
    void SetSamplerState(int stage, int type, int value);
    int GetRenderState(int state) const;
    int GetSamplerState(int stage, int type) const;
    void SaveStates();
    void RestoreStates();
    void Flush();
    void FlushAll();
    // Writes the requested values of render states 1 to 32 as 32 consecutive 32-bit words (the debugger's
    // state dump); returns 32.
    int WriteStates(IBuffer* buffer) const;
    void Reset();

    uint64_t RenderDirtyMask() const { return m_RenderDirty; }
    uint64_t SamplerDirtyMask() const { return m_SamplerDirty; }
    uint64_t DirtyMask() const { return m_Dirty; }
    int AppliedRenderState(int state) const;

private:
    uint64_t m_RenderDirty = 0;
    int32_t m_AppliedRender[RENDER_STATE_COUNT] = {};
    int32_t m_RequestedRender[RENDER_STATE_COUNT] = {};
    uint64_t m_SamplerDirty = 0;
    int32_t m_AppliedSampler[SAMPLER_STATE_COUNT] = {};
    int32_t m_RequestedSampler[SAMPLER_STATE_COUNT] = {};
    uint64_t m_Dirty = 0;
    int32_t m_SavedRender[RENDER_STATE_COUNT] = {};
    int32_t m_SavedSampler[SAMPLER_STATE_COUNT] = {};
};

// The one render-state cache of the program.
extern CRenderStateManager g_RenderStateManager;

// The texture stage that textured draws bind to: 0 without a user shader, else the stage of the
// shader's base-texture sampler.
extern int g_BaseTextureStage;

// What the script last asked for, kept beside the cache.
struct SGraphicsStateFlags {
    bool interpolation[TEXTURE_STAGE_COUNT];
    bool repeat[TEXTURE_STAGE_COUNT];
    bool perspective;
    bool hidden;
    bool fogOn;
    uint32_t fogColour;  // ARGB
    float fogStart;
    float fogEnd;
};
extern SGraphicsStateFlags g_GraphicsStateFlags;

constexpr int D3D_LIGHT_COUNT = 8;

// The lights as scripts defined them, read by the uniform upload of user shaders.
struct SD3DLightTable {
    float direction[D3D_LIGHT_COUNT][4];        // the normalised direction negated, w 1; zeros for a point light
    float positionRange[D3D_LIGHT_COUNT][4];    // x, y, z, range; zeros for a directional light
    float colour[D3D_LIGHT_COUNT][4];           // red, green, blue, alpha in 0..1
    float enabled[D3D_LIGHT_COUNT];             // 1 or 0
    bool lighting;
    uint32_t ambient;  // engine colour
};
extern SD3DLightTable g_D3DLightTable;

// The display state of the graphics layer (viewport, view area, bounds, 3-D mode, depth, frames).
struct SGraphicsDisplayState {
    bool mode3D = false;
    bool viewCullOff = false;  // view-rectangle culling of 2-D drawing switched off
    float depth = 0.0f;        // the drawing depth of every 2-D vertex
    bool cullRectDirty = true;
    bool interpolationOption = false;  // start-up flags value 8
    bool keepAspectOption = false;     // start-up flags value 16
    int backBufferWidth = 640, backBufferHeight = 480;
    int viewport[4] = {-1, -1, -1, -1};                  // x, y, width, height in target pixels
    float viewArea[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};  // x, y, width, height, angle in degrees
    int viewBounds[4] = {0, 0, 0, 0};                    // left, top, right, bottom
    int cullRect[4] = {0, 0, 0, 0};                      // minimum x, minimum y, maximum x, maximum y
    bool projectionOrtho = true;
    float projectionNear = 1.0f, projectionFar = 32000.0f;
    int whiteTextureId = -1;
    int64_t presentTime = 0;  // microseconds of the last frame's present step
};
extern SGraphicsDisplayState g_GraphicsDisplay;

// ---------------------------------------------------------------------------------------------------
// Display state
// ---------------------------------------------------------------------------------------------------

bool GR_D3D_Init(void* window, int width, int height, int flags);
bool GR_D3D_Reset();
void GR_D3D_Shutdown();
void GR_D3D_SetBackBufferSize(int width, int height);
void GR_D3D_GetBackBufferSize(int* width, int* height);
// False before graphics is initialised; flushes, stores and sets the GL viewport and scissor.
bool GR_D3D_SetViewport(int x, int y, int width, int height);
// Stores the view area and builds the view and projection matrices from it.
void GR_D3D_SetViewArea(float x, float y, float width, float height, float angle);
void GR_D3D_ComputeViewBounds(float x, float y, float width, float height, float angle);
void GR_D3D_GetViewBounds(int* left, int* top, int* right, int* bottom);
void GR_D3D_MarkCullRectDirty();
void GR_D3D_UpdateCullRect();
void GR_D3D_SetViewCullOff(bool off);
bool GR_D3D_GetViewCullOff();
bool GR_D3D_Set3DMode(bool on);
// In 3-D mode the depth held to -16000..16000; in 2-D mode 0.
void GR_D3D_SetDepth(float depth);
inline float GR_D3D_GetDepth()
{
    return g_GraphicsDisplay.depth;
}
void GR_D3D_ClearAll();
bool GR_D3D_StartFrame();
bool GR_D3D_EndFrame(bool present);
bool GR_D3D_ShowFrame();
void GR_D3D_FrameHook();
void GR_D3D_CreateWhiteTexture();
void GR_D3D_FreeWhiteTexture();
// Inverts m in place; false (m untouched) when its determinant is exactly 0.
bool Matrix_Inverse(float m[16]);

void GR_SetMatrix(int type, const float m[16]);

void GR_D3D_SetBlendMode(int mode);
void GR_D3D_SetBlendModeExt(int src, int dest);
void GR_D3D_SetColourWriteEnable(bool r, bool g, bool b, bool a);
void GR_D3D_SetAlphaTest(bool on);
bool GR_D3D_GetAlphaTest();
void GR_D3D_SetAlphaTestRef(int value);
int GR_D3D_GetAlphaTestRef();
void GR_D3D_SetAlphaTestFunc(int func);
int GR_D3D_GetAlphaTestFunc();
void GR_D3D_SetCulling(bool on);
void GR_D3D_SetHidden(bool on);
void GR_D3D_SetLighting(bool on);
void GR_D3D_SetShading(bool on);
void GR_D3D_SetZWriteEnable(bool on);
void GR_D3D_SetPerspective(bool on);
void GR_D3D_SetFog(bool on, int colour, int start, int end);
void GR_D3D_ApplyFogRange();
void GR_D3D_SetTextureInterpolation(bool on);
void GR_D3D_SetTextureInterpolationStage(int stage, bool on);
bool GR_D3D_GetTextureInterpolation();
bool GR_D3D_GetTextureInterpolationStage(int stage);
void GR_D3D_SetTextureRepeat(bool on);
void GR_D3D_SetTextureRepeatStage(int stage, bool on);
bool GR_D3D_GetTextureRepeat();
bool GR_D3D_GetTextureRepeatStage(int stage);
void GR_D3D_SetTextureBlending(bool on);
void GR_D3D_ApplyDeviceState();

// ---------------------------------------------------------------------------------------------------
// Screen grabs and image files
// ---------------------------------------------------------------------------------------------------

// Clears depth and stencil while 3-D mode is on; nothing in 2-D mode.
void GR_D3D_ClearDepthIn3D();
// A new 32-bit bitmap of the back buffer's rectangle (room point x, y), clipped to the view bounds; null
// when nothing is left of it. The caller deletes it.
IBitmap* GR_D3D_GrabScreen(int x, int y, int width, int height);
// A new 32-bit bitmap of the whole back buffer.
IBitmap* GR_D3D_GrabWholeScreen();
// The back buffer's pixel at (x, y) as 0xAABBGGRR, 0 when nothing could be read.
uint32_t GR_D3D_GetPixel(int x, int y);
// A new width x height bitmap of pixel format 7 holding rows of RGBA pixels (pixelWidth wide, pixelRows
// rows, cut to the bitmap); pixels may be null. Null when the size is unusable.
IBitmap* GR_Bitmap_FromPixels(int width, int height, const uint8_t* pixels, int pixelWidth, int pixelRows);
// Writes RGBA pixels (top row first) as a PNG file of that name in the save area; false when the name is
// refused, the image cannot be encoded or the file is not written (an existing file is then left whole).
bool write_png_file(const char* name, const uint8_t* rgba, int width, int height);
// A new memory-manager block holding a 24-bit BMP image of the pixels (step bytes apart, the three low
// bytes of each 32-bit word), its size in *size; null (size 0) for an unusable image size.
uint8_t* GR_EncodeBMP(const uint8_t* pixels, int width, int height, int* size, int step);
