// DebugOverlay: the frame's timing stack and the debug overlay drawn at frame end.
#pragma once

#include <cstdint>

struct SGLTexture;

// The overlay's 256 x 128 font texture, made once by DebugOverlay_Init; the built-in font draws from it.
extern SGLTexture* Overlay_FontTexture;

// The rate of the last completed frame: 1000000 divided by its duration in microseconds (fps_real).
extern float DebugOverlay_FrameRate;

void DebugOverlay_Init();
void DebugOverlay_EndFrame();
void TimingStack_BeginFrame();
void TimingStack_Push(uint32_t colour, const char* name);
void TimingStack_Pop();

// Switches drawing to window pixels (y down, no culling, depth test, lighting or fog, alpha blending on),
// saving the view and projection matrices and the render states it changes; Overlay_EndDraw restores them.
// The world matrix and the projection settings stay as Overlay_BeginDraw left them.
void Overlay_BeginDraw();
void Overlay_EndDraw();
