// DebugOverlay: the frame's timing stack and the debug overlay drawn at frame end.
// Only the frame bracket and the window-pixel drawing mode are kept so far: the timed sections are opened
// and closed without a record, and nothing of the overlay itself is drawn yet.
#include "Files/Graphics/DebugOverlay.h"

#include <cstring>

#include "Files/Base/Matrix.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Support/Linux/Support_FileM.h"

SGLTexture* Overlay_FontTexture = nullptr;
float DebugOverlay_FrameRate = 0.0f;

namespace {

int s_OpenSections = 0;
int64_t s_FrameStart = 0;

// What Overlay_BeginDraw changed, for Overlay_EndDraw.
struct SOverlaySaved {
    int cullMode, depthTest, lighting, fog;
    float view[16];
    float projection[16];
};
SOverlaySaved s_Saved;

}  // namespace

// The glyph pixels arrive with the overlay itself; until then the font texture is blank.
void DebugOverlay_Init()
{
    s_OpenSections = 0;
    if (Overlay_FontTexture == nullptr) {
        Overlay_FontTexture = CreateTexture(256, 128, 1, 0, 6);
        if (Overlay_FontTexture->pixels != nullptr) std::memset(Overlay_FontTexture->pixels, 0, 256 * 128 * 4);
    }
}

void TimingStack_BeginFrame()
{
    s_OpenSections = 0;
    s_FrameStart = Clock_GetMicroseconds();
    Graphics::ResetFlushCount();
}

void DebugOverlay_EndFrame()
{
    s_OpenSections = 0;
    int64_t duration = Clock_GetMicroseconds() - s_FrameStart;
    if (duration > 0) DebugOverlay_FrameRate = 1000000.0f / static_cast<float>(duration);
}

void TimingStack_Push(uint32_t, const char*)
{
    if (s_OpenSections < 1024) s_OpenSections++;
}

void TimingStack_Pop()
{
    if (s_OpenSections > 0) s_OpenSections--;
}

// ---------------------------------------------------------------------------------------------------
// Drawing in window pixels
// ---------------------------------------------------------------------------------------------------

void Overlay_BeginDraw()
{
    CRenderStateManager& rs = g_RenderStateManager;
    s_Saved.cullMode = rs.AppliedRenderState(RS_CULLMODE);
    s_Saved.depthTest = rs.AppliedRenderState(RS_ZENABLE);
    s_Saved.lighting = rs.AppliedRenderState(RS_LIGHTING);
    s_Saved.fog = rs.AppliedRenderState(RS_FOGENABLE);
    Graphics::GetMatrix(MATRIX_VIEW, s_Saved.view);
    Graphics::GetMatrix(MATRIX_PROJECTION, s_Saved.projection);

    int width = GR_Window_GetWidth();
    int height = GR_Window_GetHeight();
    float w = float(width > 0 ? width : 1);
    float h = float(height > 0 ? height : 1);
    // The halves are whole pixels; the small fractions put pixel centres on texel centres.
    float view[16];
    Matrix_Identity(view);
    view[12] = float(-(width / 2)) - 1.0f / w;
    view[13] = float(-(height / 2)) + 1.0f / h;
    view[14] = 16000.0f;
    GR_SetMatrix(MATRIX_VIEW, view);

    g_GraphicsDisplay.projectionOrtho = true;
    g_GraphicsDisplay.projectionNear = 1.0f;
    g_GraphicsDisplay.projectionFar = 32000.0f;
    float projection[16];
    Matrix_Ortho(projection, float(width), float(-height), 1.0f, 32000.0f);
    GR_SetMatrix(MATRIX_PROJECTION, projection);

    rs.SetRenderState(RS_CULLMODE, 0);
    rs.SetRenderState(RS_ZENABLE, 0);
    rs.SetRenderState(RS_LIGHTING, 0);
    rs.SetRenderState(RS_FOGENABLE, 0);
    rs.SetRenderState(RS_ALPHABLENDENABLE, 1);

    float world[16];
    Matrix_Identity(world);
    GR_SetMatrix(MATRIX_WORLD, world);
}

void Overlay_EndDraw()
{
    // The matrix setters draw what the batch holds first, so the overlay's vertices keep its states.
    Graphics::Flush();
    CRenderStateManager& rs = g_RenderStateManager;
    rs.SetRenderState(RS_CULLMODE, s_Saved.cullMode);
    rs.SetRenderState(RS_ZENABLE, s_Saved.depthTest);
    rs.SetRenderState(RS_LIGHTING, s_Saved.lighting);
    rs.SetRenderState(RS_FOGENABLE, s_Saved.fog);
    rs.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetMatrix(MATRIX_PROJECTION, s_Saved.projection);
    GR_SetMatrix(MATRIX_VIEW, s_Saved.view);
}
