// Graphics_Support: the render-state cache, the state setters of the graphics layer, the lights scripts
// defined, and its display state.
#include "Files/Graphics/Graphics_Support.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "Files/Code/Value.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Base/Matrix.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/Graphics_ScreenM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------------------------------

CRenderStateManager g_RenderStateManager;
int g_BaseTextureStage = 0;
SGraphicsStateFlags g_GraphicsStateFlags;
SD3DLightTable g_D3DLightTable = {};
SGraphicsDisplayState g_GraphicsDisplay;

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Render states are stored as 32-bit integers, so a float travels through them as its bit pattern,
// not as a converted number: 1.0f becomes 0x3F800000. Copying with memcpy avoids breaking the
// aliasing rules.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

bool ValidStage(int stage)
{
    return stage >= 0 && stage < TEXTURE_STAGE_COUNT;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The render-state cache
// ---------------------------------------------------------------------------------------------------

CRenderStateManager::CRenderStateManager()
{
    Reset();
}

// Puts the requested states and the matching feature flags back to their defaults. It only records
// them; the device sees the render states at the next Flush, and m_AppliedRender is left alone
// because it describes what was last sent.
void CRenderStateManager::Reset()
{
    static const int32_t defaults[RENDER_STATE_COUNT] = {
        0,      // 0 (not written: keeps its value)
        0,      // 1 depth test
        3,      // 2
        2,      // 3 shading
        1,      // 4 depth write
        0,      // 5 alpha test
        5,      // 6 source blend
        6,      // 7 destination blend
        0,      // 8 cull mode
        4,      // 9 depth function
        0,      // 10 alpha reference
        5,      // 11 alpha function
        1,      // 12 alpha blending
        0,      // 13 fog
        0,      // 14
        0,      // 15 fog colour
        1,      // 16 fog kind
        0,      // 17 fog start (0.0f)
        0,      // 18 fog end (1.0f, set below)
        0,      // 19
        0,      // 20 range fog
        0,      // 21 lighting
        0,      // 22
        3,      // 23 vertex fog
        15,     // 24 colour write mask
        0,      // 25 stencil test
        1,      // 26 stencil fail
        1,      // 27 stencil depth-fail
        1,      // 28 stencil pass
        8,      // 29 stencil function
        0,      // 30 stencil reference
        -1,     // 31 stencil read mask
        -1,     // 32 stencil write mask
    };
    for (int state = 1; state < RENDER_STATE_COUNT; state++) m_RequestedRender[state] = defaults[state];
    // The fog range holds floats, so these two entries replace the integer defaults of the table
    // with bit patterns. The end has to be 1.0f as a pattern; a plain integer 1 would be read as a
    // value close to 0.
    m_RequestedRender[RS_FOGSTART] = static_cast<int32_t>(FloatBits(0.0f));
    m_RequestedRender[RS_FOGEND] = static_cast<int32_t>(FloatBits(1.0f));
    for (int slot = 0; slot < SAMPLER_STATE_COUNT; slot++) m_RequestedSampler[slot] = 0;
    // Marks each render state for sending, including those whose applied value happens to match,
    // since after a reset the device may hold something else. Bits past the last state are ignored
    // by Flush.
    m_RenderDirty = ~0ull;
    m_Dirty = m_RenderDirty | m_SamplerDirty;

    for (int stage = 0; stage < TEXTURE_STAGE_COUNT; stage++) {
        g_GraphicsStateFlags.interpolation[stage] = true;
        g_GraphicsStateFlags.repeat[stage] = false;
    }
    g_GraphicsStateFlags.perspective = true;
    g_GraphicsStateFlags.hidden = true;
    g_GraphicsStateFlags.fogOn = false;
    g_GraphicsStateFlags.fogColour = 0;
    g_GraphicsStateFlags.fogStart = 0.0f;
    g_GraphicsStateFlags.fogEnd = 1.0f;
}

// Records a wanted value and sets the dirty bit only while it differs from what was last sent. If
// 5 is applied, asking for 2 and then for 5 again clears the bit, and the next Flush sends nothing
// for that state. States outside the table are ignored.
void CRenderStateManager::SetRenderState(int state, int value)
{
    if (state < 0 || state >= RENDER_STATE_COUNT) return;
    // Leaves the dirty bit as it is, so a repeated request cannot cancel a value that still waits
    // to be sent.
    if (value == m_RequestedRender[state]) return;
    if (value == m_AppliedRender[state])
        m_RenderDirty &= ~(1ull << state);
    else
        m_RenderDirty |= 1ull << state;
    m_RequestedRender[state] = value;
    m_Dirty = m_RenderDirty | m_SamplerDirty;
}

void CRenderStateManager::SetSamplerState(int stage, int type, int value)
{
    // Four settings per stage lie next to each other, so stage 2 with type 3 is slot 11. Only the
    // slot is range-checked; type has to be 0 to 3, or the value lands in the slots of another
    // stage.
    int slot = stage * 4 + type;
    if (slot < 0 || slot >= SAMPLER_STATE_COUNT) return;
    if (value == m_RequestedSampler[slot]) return;
    if (value == m_AppliedSampler[slot])
        m_SamplerDirty &= ~(1ull << slot);
    else
        m_SamplerDirty |= 1ull << slot;
    m_RequestedSampler[slot] = value;
    m_Dirty = m_RenderDirty | m_SamplerDirty;
}

// Answers with the requested value, which a caller sees at once even though the device gets it
// only at the next Flush. AppliedRenderState tells what has already been sent.
int CRenderStateManager::GetRenderState(int state) const
{
    if (state < 0 || state >= RENDER_STATE_COUNT) return 0;
    return m_RequestedRender[state];
}

int CRenderStateManager::AppliedRenderState(int state) const
{
    if (state < 0 || state >= RENDER_STATE_COUNT) return 0;
    return m_AppliedRender[state];
}

int CRenderStateManager::GetSamplerState(int stage, int type) const
{
    if (!ValidStage(stage) || type < 0 || type > 3) return 0;
    return m_RequestedSampler[stage * 4 + type];
}

// There is one saved copy, so a second save overwrites the first and saves do not nest.
void CRenderStateManager::SaveStates()
{
    std::memcpy(m_SavedRender, m_RequestedRender, sizeof m_SavedRender);
    std::memcpy(m_SavedSampler, m_RequestedSampler, sizeof m_SavedSampler);
}

// Goes through the setters, not a block copy, so that the dirty bits are worked out again and
// states that already match the applied ones are not sent.
void CRenderStateManager::RestoreStates()
{
    for (int state = 0; state < RENDER_STATE_COUNT; state++) SetRenderState(state, m_SavedRender[state]);
    for (int slot = 0; slot < SAMPLER_STATE_COUNT; slot++) SetSamplerState(slot / 4, slot % 4, m_SavedSampler[slot]);
}

// Sends the waiting states to the graphics layer and then copies them into the applied arrays,
// which the setters compare against. Without that copy, a later request for the previous value
// would look already applied and would not be sent.
void CRenderStateManager::Flush()
{
    if (m_RenderDirty != 0) {
        for (int state = 0; state < RENDER_STATE_COUNT; state++) {
            if (m_RenderDirty & (1ull << state)) {
                Graphics::SetRenderState(state, m_RequestedRender[state]);
                m_AppliedRender[state] = m_RequestedRender[state];
            }
        }
        m_RenderDirty = 0;
    }
    if (m_SamplerDirty != 0) {
        // A stage's four settings go over together, so that its texture is sent them once.
        for (int stage = 0; stage < TEXTURE_STAGE_COUNT; stage++) {
            // Shifts the stage's four bits down to positions 0 to 3; stage 2 owns bits 8 to 11.
            // The result is both the test for work to do and the mask that tells the graphics
            // layer which of the four values to take.
            unsigned types = static_cast<unsigned>(m_SamplerDirty >> (stage * 4)) & 15u;
            if (types == 0) continue;
            int32_t* requested = &m_RequestedSampler[stage * 4];
            Graphics::SetSamplerStates(stage, types, requested);
            std::memcpy(&m_AppliedSampler[stage * 4], requested, 4 * sizeof(int32_t));
        }
        m_SamplerDirty = 0;
    }
    m_Dirty = 0;
}

// Sends all states whether or not they look changed. This is needed when the real state of the
// device is unknown, such as after a display reset, because the applied arrays then no longer
// describe it.
void CRenderStateManager::FlushAll()
{
    m_RenderDirty = (1ull << RENDER_STATE_COUNT) - 1;
    m_SamplerDirty = 0xFFFFFFFFull;
    m_Dirty = m_RenderDirty | m_SamplerDirty;
    Flush();
}

int CRenderStateManager::WriteStates(IBuffer* buffer) const
{
    // State 0 is left out, as in Reset, so the first value written is state 1. The return value
    // counts the integers, not the bytes.
    buffer->WriteBytes(&m_RequestedRender[1], sizeof(int32_t), RENDER_STATE_COUNT - 1);
    return RENDER_STATE_COUNT - 1;
}

// ---------------------------------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------------------------------

void GR_SetMatrix(int type, const float m[16])
{
    Graphics::SetMatrix(type, m);
    // The cull rectangle is derived from the world matrix and the view bounds, so it has to be
    // worked out anew after a matrix change. Setting a matrix through Graphics::SetMatrix directly
    // skips this step.
    GR_D3D_MarkCullRectDirty();
}

// ---------------------------------------------------------------------------------------------------
// State setters
// ---------------------------------------------------------------------------------------------------

void GR_D3D_SetBlendMode(int mode)
{
    int src = 5, dest = 6;
    switch (mode) {
    case 1: src = 5; dest = 2; break;  // add
    case 2: src = 5; dest = 4; break;  // max
    case 3: src = 1; dest = 4; break;  // subtract
    default: break;                    // normal
    }
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, src);
    g_RenderStateManager.SetRenderState(RS_DESTBLEND, dest);
}

void GR_D3D_SetBlendModeExt(int src, int dest)
{
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, src);
    g_RenderStateManager.SetRenderState(RS_DESTBLEND, dest);
}

void GR_D3D_SetColourWriteEnable(bool r, bool g, bool b, bool a)
{
    // One bit per channel: red 1, green 2, blue 4, alpha 8. All four on make 15, the default in
    // Reset.
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, (r ? 1 : 0) + (g ? 2 : 0) + (b ? 4 : 0) + (a ? 8 : 0));
}

void GR_D3D_SetAlphaTest(bool on)
{
    if (Graphics::IsInitialised()) g_RenderStateManager.SetRenderState(RS_ALPHATESTENABLE, on ? 1 : 0);
}

bool GR_D3D_GetAlphaTest()
{
    return g_RenderStateManager.GetRenderState(RS_ALPHATESTENABLE) != 0;
}

void GR_D3D_SetAlphaTestRef(int value)
{
    g_RenderStateManager.SetRenderState(RS_ALPHAREF, value);
}

int GR_D3D_GetAlphaTestRef()
{
    return g_RenderStateManager.GetRenderState(RS_ALPHAREF);
}

void GR_D3D_SetAlphaTestFunc(int func)
{
    g_RenderStateManager.SetRenderState(RS_ALPHAFUNC, func);
}

int GR_D3D_GetAlphaTestFunc()
{
    return g_RenderStateManager.GetRenderState(RS_ALPHAFUNC);
}

void GR_D3D_SetCulling(bool on)
{
    g_RenderStateManager.SetRenderState(RS_CULLMODE, on ? 2 : 0);
}

// Remembers the wish separately from the depth test, because the test is on only while 3-D mode is
// on too. In 2-D the wish is kept but the state is 0, so this has to be called again after mode3D
// changes.
void GR_D3D_SetHidden(bool on)
{
    g_GraphicsStateFlags.hidden = on;
    g_RenderStateManager.SetRenderState(RS_ZENABLE, (g_GraphicsDisplay.mode3D && on) ? 1 : 0);
}

void GR_D3D_SetLighting(bool on)
{
    g_RenderStateManager.SetRenderState(RS_LIGHTING, on ? 1 : 0);
}

void GR_D3D_SetShading(bool on)
{
    g_RenderStateManager.SetRenderState(RS_SHADEMODE, on ? 2 : 1);
}

void GR_D3D_SetZWriteEnable(bool on)
{
    g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, on ? 1 : 0);
}

void GR_D3D_SetPerspective(bool on)
{
    // Only the flag changes here; the projection follows at the next GR_D3D_SetViewArea.
    g_GraphicsStateFlags.perspective = on;
}

void GR_D3D_ApplyFogRange()
{
    g_RenderStateManager.SetRenderState(RS_FOGSTART, static_cast<int32_t>(FloatBits(g_GraphicsStateFlags.fogStart)));
    g_RenderStateManager.SetRenderState(RS_FOGEND, static_cast<int32_t>(FloatBits(g_GraphicsStateFlags.fogEnd)));
}

void GR_D3D_SetFog(bool on, int colour, int start, int end)
{
    // Start and end are signed 16-bit whole numbers.
    g_GraphicsStateFlags.fogOn = on;
    // Forces the top byte to 0xFF, so passing an already stored colour back in, as
    // GR_D3D_ApplyDeviceState does, yields the same word.
    g_GraphicsStateFlags.fogColour = 0xFF000000u | (static_cast<uint32_t>(colour) & 0xFFFFFFu);
    g_GraphicsStateFlags.fogStart = static_cast<float>(static_cast<int16_t>(start));
    g_GraphicsStateFlags.fogEnd = static_cast<float>(static_cast<int16_t>(end));
    int kind = Graphics::GetFogMode();
    if (!on) {
        g_RenderStateManager.SetRenderState(RS_FOGENABLE, 0);
        return;
    }
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 1);
    // The fog kind decides which states carry the mode. Any other kind switches fog off by calling
    // this function again with on false, which also corrects the fogOn flag; that call returns
    // from the branch above, so it goes one level deep.
    if (kind == 1) {
        g_RenderStateManager.SetRenderState(RS_FOGTABLEMODE, 3);
    } else if (kind == 2) {
        g_RenderStateManager.SetRenderState(RS_FOGVERTEXMODE, 3);
        g_RenderStateManager.SetRenderState(RS_RANGEFOGENABLE, 1);
    } else {
        GR_D3D_SetFog(false, colour, start, end);
        return;
    }
    g_RenderStateManager.SetRenderState(RS_FOGCOLOR, static_cast<int32_t>(g_GraphicsStateFlags.fogColour));
    GR_D3D_ApplyFogRange();
}

// The sampler values run against the flag: on is 0 and off is 1, for both the enlarging and the
// shrinking filter. An invalid stage is ignored.
void GR_D3D_SetTextureInterpolationStage(int stage, bool on)
{
    if (!ValidStage(stage)) return;
    g_GraphicsStateFlags.interpolation[stage] = on;
    g_RenderStateManager.SetSamplerState(stage, SAMPLER_MAGFILTER, on ? 0 : 1);
    g_RenderStateManager.SetSamplerState(stage, SAMPLER_MINFILTER, on ? 0 : 1);
}

void GR_D3D_SetTextureInterpolation(bool on)
{
    for (int stage = 0; stage < TEXTURE_STAGE_COUNT; stage++) GR_D3D_SetTextureInterpolationStage(stage, on);
}

bool GR_D3D_GetTextureInterpolation()
{
    return g_GraphicsStateFlags.interpolation[0];
}

bool GR_D3D_GetTextureInterpolationStage(int stage)
{
    return ValidStage(stage) ? g_GraphicsStateFlags.interpolation[stage] : true;
}

void GR_D3D_SetTextureRepeatStage(int stage, bool on)
{
    if (!ValidStage(stage)) return;
    g_GraphicsStateFlags.repeat[stage] = on;
    g_RenderStateManager.SetSamplerState(stage, SAMPLER_ADDRESSU, on ? 0 : 1);
    g_RenderStateManager.SetSamplerState(stage, SAMPLER_ADDRESSV, on ? 0 : 1);
}

void GR_D3D_SetTextureRepeat(bool on)
{
    for (int stage = 0; stage < TEXTURE_STAGE_COUNT; stage++) GR_D3D_SetTextureRepeatStage(stage, on);
}

bool GR_D3D_GetTextureRepeat()
{
    return g_GraphicsStateFlags.repeat[0];
}

bool GR_D3D_GetTextureRepeatStage(int stage)
{
    return ValidStage(stage) ? g_GraphicsStateFlags.repeat[stage] : false;
}

void GR_D3D_SetTextureBlending(bool on)
{
    // Vertices already queued belong to the old setting, so they go out before it changes.
    Graphics::Flush();
    SetTextureBlending(on);
}

// Brings a new or reset device in line with the remembered settings. The setters work the states
// out again from stored flags and options, and the closing FlushAll sends the whole set, because
// the applied arrays may still describe the device as it was before.
void GR_D3D_ApplyDeviceState()
{
    if (!Graphics::IsInitialised()) return;
    g_BaseTextureStage = 0;
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_D3D_SetHidden(g_GraphicsStateFlags.hidden);
    // The stored colour word (alpha bits set) goes back as it is; only the range is made whole again.
    GR_D3D_SetFog(g_GraphicsStateFlags.fogOn, static_cast<int>(g_GraphicsStateFlags.fogColour),
                  Real_ToInt32(g_GraphicsStateFlags.fogStart), Real_ToInt32(g_GraphicsStateFlags.fogEnd));
    Graphics::SetTexture(0, nullptr);
    GR_D3D_SetTextureInterpolation(g_GraphicsDisplay.interpolationOption);
    GR_D3D_SetTextureBlending(true);
    GR_D3D_SetTextureRepeat(g_GraphicsStateFlags.repeat[0]);
    g_RenderStateManager.FlushAll();
}

// ---------------------------------------------------------------------------------------------------
// Display state: start-up, viewport, view area, bounds, 3-D mode, depth and frames
// ---------------------------------------------------------------------------------------------------

bool GR_D3D_Init(void* window, int width, int height, int flags)
{
    SGraphicsDisplayState& d = g_GraphicsDisplay;
    d.backBufferWidth = std::min(width, Display_GetWidth());
    d.backBufferHeight = std::min(height, Display_GetHeight());
    int depth = Display_GetColourDepth();
    if (depth != 16 && depth != 32) {
        ShowMessage("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
                    "your display properties and run again.");
        return false;
    }
    bool ok = Graphics::InitDisplay(window, d.backBufferWidth, d.backBufferHeight, flags);
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(MATRIX_WORLD, identity);
    GR_Texture_FreeTable();
    // Defaults first, then the device: GR_D3D_ApplyDeviceState reads the flags that Reset has just
    // written. In the other order the device would get the flags of the time before.
    g_RenderStateManager.Reset();
    GR_D3D_ApplyDeviceState();
    GR_D3D_ClearAll();
    GR_D3D_SetViewport(0, 0, GR_Window_GetWidth(), GR_Window_GetHeight());
    GR_D3D_SetViewArea(0, 0, float(GR_Window_GetWidth()), float(GR_Window_GetHeight()), 0);
    GR_D3D_CreateWhiteTexture();
    // The debug overlay's font and line height: without them the overlay draws nothing.
    Graphics::InitTiming();
    return ok;
}

// Surfaces go first, before the display they were made on is reset. If the reset fails, nothing
// further is sent; otherwise the state is applied again, because a reset device cannot be expected
// to have kept it.
bool GR_D3D_Reset()
{
    GR_Surface_FreeAll();
    if (!Graphics::ResetDisplay()) return false;
    GR_D3D_ClearAll();
    GR_D3D_ApplyDeviceState();
    return true;
}

void GR_D3D_Shutdown()
{
    GR_D3D_FreeWhiteTexture();
    GR_Surface_FreeAll();
    VertexBuffer_ReleaseAllGL();
}

void GR_D3D_SetBackBufferSize(int width, int height)
{
    SGraphicsDisplayState& d = g_GraphicsDisplay;
    width = std::min(width, Display_GetWidth());
    height = std::min(height, Display_GetHeight());
    if (width == d.backBufferWidth && height == d.backBufferHeight) return;
    d.backBufferWidth = width;
    d.backBufferHeight = height;
    GR_D3D_SetViewport(0, 0, width, height);
    GR_D3D_SetViewArea(0, 0, float(width), float(height), 0);
}

void GR_D3D_GetBackBufferSize(int* width, int* height)
{
    *width = g_GraphicsDisplay.backBufferWidth;
    *height = g_GraphicsDisplay.backBufferHeight;
}

// Queued vertices must go out under the old viewport before it is replaced. Before initialisation
// nothing is recorded either, and the result is false.
bool GR_D3D_SetViewport(int x, int y, int width, int height)
{
    if (!Graphics::IsInitialised()) return false;
    Graphics::Flush();
    int* viewport = g_GraphicsDisplay.viewport;
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    Graphics::SetViewport(x, y, width, height);
    return true;
}

// Turns a view rectangle and its angle into the view bounds used for culling and into the view and
// projection matrices. The camera looks at the middle of the area along z, with the rotation
// carried by the up vector: angle 0 gives (0, 1, 0) and 90 gives about (-1, 0, 0).
void GR_D3D_SetViewArea(float x, float y, float width, float height, float angle)
{
    SGraphicsDisplayState& d = g_GraphicsDisplay;
    const float area[5] = {x, y, width, height, angle};
    std::memcpy(d.viewArea, area, sizeof area);
    GR_D3D_ComputeViewBounds(x, y, width, height, angle);

    float cx = x + width / 2;
    float cy = y + height / 2;
    float a = -angle * DEGREES_TO_RADIANS;
    Vec3 up = {std::sin(a), std::cos(a), 0};
    Vec3 target = {cx, cy, 0};
    float view[16], projection[16];
    float ySign = float(TargetYSign);
    d.projectionNear = 1.0f;
    d.projectionFar = 32000.0f;
    if (d.mode3D && g_GraphicsStateFlags.perspective) {
        // The eye stands as far back as the area is wide, so the distance grows with the view, and
        // the projection gets the height-to-width ratio: 0.75 for 640 by 480.
        Vec3 eye = {cx, cy, -width};
        Matrix_LookAt(view, &eye, &target, &up);
        d.projectionOrtho = false;
        Matrix_Perspective(projection, 1.0f, (height / width) * ySign, 1.0f, 32000.0f);
    } else {
        // With the near plane at 1 and the far plane at 32000, this eye covers z from -15999 to
        // 16000, nearly the whole range that GR_D3D_SetDepth allows.
        Vec3 eye = {cx, cy, -16000.0f};
        Matrix_LookAt(view, &eye, &target, &up);
        d.projectionOrtho = true;
        Matrix_Ortho(projection, width, (d.mode3D ? height : -height) * ySign, 1.0f, 32000.0f);
    }
    // Setting the matrices through GR_SetMatrix also marks the cull rectangle dirty, which the new
    // view bounds need as well.
    GR_SetMatrix(MATRIX_VIEW, view);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
}

void GR_D3D_ComputeViewBounds(float x, float y, float width, float height, float angle)
{
    int* bounds = g_GraphicsDisplay.viewBounds;
    if (std::fabs(angle) < 0.001f) {
        bounds[0] = Real_ToInt32(x - 0.999f);
        bounds[1] = Real_ToInt32(y - 0.999f);
        bounds[2] = Real_ToInt32(x + width + 0.999f);
        bounds[3] = Real_ToInt32(y + height + 0.999f);
        return;
    }
    float s = std::fabs(std::sin(angle * DEGREES_TO_RADIANS));
    float c = std::fabs(std::cos(angle * DEGREES_TO_RADIANS));
    // Width and height of the box around the turned area, centred on the same point. At 90 degrees
    // an area of 100 by 50 at (0, 0) gives 50 by 100, so the bounds run from 25 to 75 across and
    // from -25 to 75 down.
    float bw = c * width + s * height;
    float bh = s * width + c * height;
    bounds[0] = Real_ToInt32(x + (width - bw) / 2);
    bounds[1] = Real_ToInt32(y + (height - bh) / 2);
    bounds[2] = Real_ToInt32(x + (width + bw) / 2);
    bounds[3] = Real_ToInt32(y + (height + bh) / 2);
}

void GR_D3D_GetViewBounds(int* left, int* top, int* right, int* bottom)
{
    const int* bounds = g_GraphicsDisplay.viewBounds;
    *left = bounds[0];
    *top = bounds[1];
    *right = bounds[2];
    *bottom = bounds[3];
}

void GR_D3D_MarkCullRectDirty()
{
    g_GraphicsDisplay.cullRectDirty = true;
}

// Carries the view bounds back through the inverse world matrix, which gives them in coordinates
// from before the world transform. A world matrix that shifts by 100 in x turns bounds of 0 to 640
// into -100 to 540. The work is done only after something marked the rectangle dirty.
void GR_D3D_UpdateCullRect()
{
    SGraphicsDisplayState& d = g_GraphicsDisplay;
    if (!d.cullRectDirty) return;
    float m[16];
    Graphics::GetMatrix(MATRIX_WORLD, m);
    Matrix_Inverse(m);  // a singular matrix is used as it is
    const int* b = d.viewBounds;
    const float corners[4][2] = {{float(b[0]), float(b[1])}, {float(b[2]), float(b[1])},
                                 {float(b[2]), float(b[3])}, {float(b[0]), float(b[3])}};
    int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const auto& corner : corners) {
        int x = Real_ToInt32(corner[0] * m[0] + corner[1] * m[4] + m[12]);
        int y = Real_ToInt32(corner[0] * m[1] + corner[1] * m[5] + m[13]);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    d.cullRect[0] = minX;
    d.cullRect[1] = minY;
    d.cullRect[2] = maxX;
    d.cullRect[3] = maxY;
    d.cullRectDirty = false;
}

void GR_D3D_SetViewCullOff(bool off)
{
    g_GraphicsDisplay.viewCullOff = off;
}

bool GR_D3D_GetViewCullOff()
{
    return g_GraphicsDisplay.viewCullOff;
}

bool GR_D3D_Set3DMode(bool on)
{
    if (on == g_GraphicsDisplay.mode3D) return true;
    Graphics::Flush();
    // The new mode has to be stored first, because GR_D3D_SetHidden reads mode3D to decide on the
    // depth test. The projection is not rebuilt here; that happens at the next GR_D3D_SetViewArea.
    g_GraphicsDisplay.mode3D = on;
    GR_D3D_SetPerspective(on);
    GR_D3D_SetHidden(on);
    return true;
}

// In 2-D the depth is held at 0 whatever is asked. In 3-D it is limited to -16000 to 16000, so
// 20000 is stored as 16000.
void GR_D3D_SetDepth(float depth)
{
    if (!g_GraphicsDisplay.mode3D) {
        g_GraphicsDisplay.depth = 0.0f;
        return;
    }
    g_GraphicsDisplay.depth = std::max(-16000.0f, std::min(16000.0f, depth));
}

void GR_D3D_ClearAll()
{
    Graphics::Clear(0, 1.0f, 0, 7);
}

void GR_D3D_ClearDepthIn3D()
{
    if (g_GraphicsDisplay.mode3D) GR_D3D_ClearDepth(1.0f);
}

bool GR_D3D_StartFrame()
{
    if (!Graphics::IsInitialised()) return false;
    ProfileScope scope(PROFILE_SECTION_START_FRAME);
    Graphics::BeginFrame();
    return true;
}

bool GR_D3D_EndFrame(bool present)
{
    if (!Graphics::IsInitialised()) return false;
    ProfileScope scope(PROFILE_SECTION_END_FRAME);
    Graphics::EndFrame();
    // Only the time around MarkFrame is measured, not EndFrame, so without present the figure
    // stays close to 0.
    int64_t before = Clock_GetMicroseconds();
    if (present) Graphics::MarkFrame();
    g_GraphicsDisplay.presentTime = Clock_GetMicroseconds() - before;
    return true;
}

bool GR_D3D_ShowFrame()
{
    Graphics::BeginFrame();
    Graphics::EndFrame();
    Graphics::MarkFrame();
    return true;
}

void GR_D3D_FrameHook()
{
}

void GR_D3D_CreateWhiteTexture()
{
    // An id of -1 means there is none, so a second call does not create another texture.
    // GR_D3D_FreeWhiteTexture puts the -1 back, which allows it to be made again.
    if (g_GraphicsDisplay.whiteTextureId != -1) return;
    const uint32_t white = 0xFFFFFFFFu;
    int id = GR_Texture_Create(1, 1, &white, 4);
    g_GraphicsDisplay.whiteTextureId = GR_Texture_Exists(id) ? id : -1;
}

void GR_D3D_FreeWhiteTexture()
{
    if (g_GraphicsDisplay.whiteTextureId == -1) return;
    GR_Texture_Free(g_GraphicsDisplay.whiteTextureId);
    g_GraphicsDisplay.whiteTextureId = -1;
}

// Inverts in place and reports whether that was possible. With a determinant of exactly 0 it
// returns false and leaves m unchanged, which GR_D3D_UpdateCullRect relies on. The cofactors go to
// a separate array because each reads elements of the original matrix.
bool Matrix_Inverse(float m[16])
{
    // The adjugate by cofactors; the determinant from the first row.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant == 0.0f) return false;
    float scale = 1.0f / determinant;
    for (int i = 0; i < 16; i++) m[i] = inv[i] * scale;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Screen grabs
// ---------------------------------------------------------------------------------------------------

IBitmap* GR_Bitmap_FromPixels(int width, int height, const uint8_t* pixels, int pixelWidth, int pixelRows)
{
    // Builds a 32-bit bitmap of the wanted size and copies in as much of the pixel block as fits
    // both. Width and height belong to the bitmap, pixelWidth and pixelRows to the block, whose
    // rows are taken as packed without gaps. The caller owns the result, which is null if the
    // bitmap cannot be locked.
    IBitmap* bitmap = TBitmap::Create();
    bitmap->SetPixelFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    uint8_t* row = nullptr;
    int stride = 0;
    if (bitmap->Lock(0, &row, &stride) == nullptr) {
        delete bitmap;
        return nullptr;
    }
    if (pixels != nullptr) {
        size_t rowBytes = size_t(std::min(pixelWidth, width)) * 4;
        int rows = std::min(pixelRows, height);
        for (int y = 0; y < rows; y++, row += stride) std::memcpy(row, pixels + size_t(y) * pixelWidth * 4, rowBytes);
    }
    bitmap->Unlock(0);
    return bitmap;
}

// Cuts the requested rectangle to the size of the view bounds and reads it from the screen. With
// bounds 640 wide, x = 600 and width 100 leave 40. A rectangle with nothing left gives null.
IBitmap* GR_D3D_GrabScreen(int x, int y, int width, int height)
{
    const int* bounds = g_GraphicsDisplay.viewBounds;
    int boundsWidth = bounds[2] - bounds[0];
    int boundsHeight = bounds[3] - bounds[1];
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // Wide sums: a width near the int range's end must not wrap past the bounds.
    if (int64_t(x) + width > boundsWidth) width = boundsWidth - x;
    if (int64_t(y) + height > boundsHeight) height = boundsHeight - y;
    if (width < 1 || height < 1) return nullptr;
    int readWidth = width, readHeight = height;
    uint8_t* pixels = Graphics::ReadScreenPixels(boundsWidth, boundsHeight, x, y, &readWidth, &readHeight);
    // The bitmap comes back even when nothing could be read.
    IBitmap* bitmap = GR_Bitmap_FromPixels(width, height, pixels, readWidth, pixels != nullptr ? readHeight : 0);
    MemoryManager::Free(pixels);
    return bitmap;
}

IBitmap* GR_D3D_GrabWholeScreen()
{
    int width = g_GraphicsDisplay.backBufferWidth, height = g_GraphicsDisplay.backBufferHeight;
    int readWidth = width, readHeight = height;
    uint8_t* pixels = Graphics::ReadScreenPixels(width, height, 0, 0, &readWidth, &readHeight);
    IBitmap* bitmap = GR_Bitmap_FromPixels(width, height, pixels, readWidth, pixels != nullptr ? readHeight : 0);
    MemoryManager::Free(pixels);
    return bitmap;
}

uint32_t GR_D3D_GetPixel(int x, int y)
{
    int width = 1, height = 1;
    uint8_t* pixels = Graphics::ReadScreenPixels(g_GraphicsDisplay.backBufferWidth, g_GraphicsDisplay.backBufferHeight,
                                                 x, y, &width, &height);
    // A pixel that cannot be read gives 0, which looks the same as a pixel whose four bytes are 0.
    if (pixels == nullptr) return 0;
    uint32_t colour;
    std::memcpy(&colour, pixels, sizeof colour);
    MemoryManager::Free(pixels);
    return colour;
}

// ---------------------------------------------------------------------------------------------------
// Image files
// ---------------------------------------------------------------------------------------------------

namespace {

void PNG_WriteToHandle(png_structp png, png_bytep data, size_t length)
{
    auto* handle = static_cast<SFileHandle*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp of the running PNG_Stage, which
    // reports the failure. A short write thus ends the image at once.
    if (LoadSave_FWrite(data, 1, int(length), handle) != int(length)) png_error(png, "short write");
}

// Has to exist although it does nothing: without a flush function libpng falls back to its own,
// which treats the stored pointer as a C FILE, and here it is an SFileHandle.
void PNG_FlushHandle(png_structp)
{
}

// One libpng stage; a library error jumps back here and the stage reports its message.
template <typename Stage>
bool PNG_Stage(png_structp png, const char* failText, Stage stage)
{
    // Each stage sets its own jump point, because a jump into a function that has already returned
    // is undefined. The jump also skips destructors, so a stage must not create objects that rely
    // on them.
    if (setjmp(png_jmpbuf(png)) != 0) {
        g_Console.Output("%s", failText);
        return false;
    }
    stage();
    return true;
}

}  // namespace

// Writes packed RGBA rows as an 8-bit PNG through the save-file layer. True is returned only if
// each libpng stage succeeded and closing the file worked as well.
bool write_png_file(const char* name, const uint8_t* rgba, int width, int height)
{
    if (name == nullptr || name[0] == '\0' || rgba == nullptr || !Image_SizeAllowed(width, height)) return false;
    char path[LOADSAVE_PATH_SIZE];
    if (!LoadSave_SaveFileName(path, sizeof path, name)) return false;
    SFileHandle* handle = LoadSave_FOpen(name, "wb");
    if (handle == nullptr) return false;

    bool ok = false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = nullptr;
    auto** rows = static_cast<png_bytep*>(MemoryManager::Alloc(uint32_t(height) * sizeof(png_bytep), __FILE__,
                                                                __LINE__, false));
    for (int y = 0; y < height; y++) rows[y] = const_cast<png_bytep>(rgba + size_t(y) * width * 4);
    if (png == nullptr) {
        g_Console.Output("[write_png_file] png_create_write_struct failed\n");
    } else if ((info = png_create_info_struct(png)) == nullptr) {
        g_Console.Output("[write_png_file] png_create_info_struct failed\n");
    } else {
        // The stages are joined by &&, so the first failure skips the rest and control still
        // reaches the release steps below.
        ok = PNG_Stage(png, "[write_png_file] Error during init_io\n",
                       [&] { png_set_write_fn(png, handle, PNG_WriteToHandle, PNG_FlushHandle); }) &&
             PNG_Stage(png, "[write_png_file] Error during writing header\n", [&] {
                 png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                              PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                 png_write_info(png, info);
             }) &&
             PNG_Stage(png, "[write_png_file] Error during writing bytes", [&] { png_write_image(png, rows); }) &&
             PNG_Stage(png, "[write_png_file] Error during end of write", [&] { png_write_end(png, nullptr); });
    }
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    MemoryManager::Free(rows);
    // A half-written image never replaces the file that is there.
    if (!ok) handle->writeBack = false;
    bool saved = LoadSave_FClose(handle);
    return ok && saved;
}

// Encodes an uncompressed 24-bit BMP in one memory-manager block, which the caller frees. Step is
// the distance in bytes between source pixels; with 4, the fourth byte of each pixel is skipped.
// On refusal the result is null and size stays 0.
uint8_t* GR_EncodeBMP(const uint8_t* pixels, int width, int height, int* size, int step)
{
    *size = 0;
    if (pixels == nullptr || !Image_SizeAllowed(width, height) || step < 3) return nullptr;
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16, width 4 needs
    // 12 and takes 12. An image of 5 by 2 thus has 32 bytes of pixels and a file of 86.
    uint32_t rowSize = (uint32_t(width) * 3u + 3u) & ~3u;
    uint32_t imageSize = rowSize * uint32_t(height);
    uint32_t fileSize = 54u + imageSize;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(fileSize, __FILE__, __LINE__, true));
    auto put16 = [block](int at, uint32_t v) {
        block[at] = uint8_t(v);
        block[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&put16](int at, uint32_t v) {
        put16(at, v & 0xFFFFu);
        put16(at + 2, v >> 16);
    };
    block[0] = 0x42;
    block[1] = 0x4D;
    put32(2, fileSize);
    // The pixel data starts after a 14-byte file header and a 40-byte information header. Header
    // fields not written here rely on the block starting as zeros.
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    // Rows bottom-up; the padding bytes stay zero.
    uint8_t* out = block + 54;
    for (int y = height - 1; y >= 0; y--, out += rowSize) {
        const uint8_t* in = pixels + size_t(y) * width * step;
        for (int x = 0; x < width; x++, in += step) {
            // The three bytes are copied in the order they come; BMP stores blue first, so the
            // source has to have blue first as well.
            out[x * 3] = in[0];
            out[x * 3 + 1] = in[1];
            out[x * 3 + 2] = in[2];
        }
    }
    *size = int(fileSize);
    return block;
}
