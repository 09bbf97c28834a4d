// DebugOverlay: the frame's timing stack and the debug overlay drawn at frame end.
// Only the frame bracket is kept so far: the timed sections are opened and closed without a record.
#include "Files/Graphics/DebugOverlay.h"

#include <cstring>

#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"

SGLTexture* Overlay_FontTexture = nullptr;

namespace {

int s_OpenSections = 0;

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
    Graphics::ResetFlushCount();
}

void DebugOverlay_EndFrame()
{
    s_OpenSections = 0;
}

void TimingStack_Push(uint32_t, const char*)
{
    if (s_OpenSections < 1024) s_OpenSections++;
}

void TimingStack_Pop()
{
    if (s_OpenSections > 0) s_OpenSections--;
}
