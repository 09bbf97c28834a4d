// DebugOverlay: the frame's timing stack and the debug overlay drawn at frame end.
#pragma once

#include <cstdint>

void DebugOverlay_Init();
void DebugOverlay_EndFrame();
void TimingStack_BeginFrame();
void TimingStack_Push(uint32_t colour, const char* name);
void TimingStack_Pop();
