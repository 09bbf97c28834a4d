// DebugOverlay: the frame's timing stack and the debug overlay drawn at frame end.
// Only the frame bracket is kept so far: the timed sections are opened and closed without a record.
#include "Files/Graphics/DebugOverlay.h"

#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"

namespace {

int s_OpenSections = 0;

}  // namespace

void DebugOverlay_Init()
{
    s_OpenSections = 0;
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
