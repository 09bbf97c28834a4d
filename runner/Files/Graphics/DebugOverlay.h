// DebugOverlay: the frame's timing stack, the frame rate, and the debug overlay drawn at frame end (timing
// bars, frame-rate line, the hidden banner and its menu), with the drawing services other debug displays use.
#pragma once

#include <cstdint>

struct SGLTexture;

// The overlay's 256 x 128 glyph sheet, loaded once by DebugOverlay_Init.
extern SGLTexture* Overlay_FontTexture;

// The rate of the last completed frame: 1000000 divided by its duration in microseconds (fps_real).
extern float DebugOverlay_FrameRate;
// Frame-rate statistics of the frame ends after the first 101.
extern int32_t DebugOverlay_MinFPS, DebugOverlay_MaxFPS, DebugOverlay_AvgFPS;
// Texture changes of the frame, counted by whoever binds textures.
extern int32_t DebugOverlay_TextureChanges;
// The font's line height: the height of "@" plus 2.
extern float DebugOverlay_LineHeight;

// Set by the object loader once an object record's sprite word had bit 31 set without any of bits 28 to
// 30; the banner shows it as its marker.
extern bool Object_SpriteMarker;

// The overlay's flag word: 1 banner, 2 frame-rate line and timing bars, 8 menu, 16 audio debug display,
// 32 audio sync-group display. It is the command line's debug flags word.
uint32_t& DebugOverlay_Flags();

// One timed section of the frame.
struct STimingRecord {
    int64_t start;
    int64_t end;
    uint32_t colour;
    const char* name;
};

void DebugOverlay_Init();
void DebugOverlay_EndFrame();
void DebugOverlay_PrintFPSStats();
void TimingStack_BeginFrame();
void TimingStack_Push(uint32_t colour, const char* name);
void TimingStack_Pop();
// The records taken this frame, in the order they were taken.
int TimingStack_Count();
const STimingRecord* TimingStack_Record(int index);

// Switches drawing to window pixels (y down, no culling, depth test, lighting or fog, alpha blending on),
// saving the view and projection matrices and the render states it changes; Overlay_EndDraw restores them.
// The world matrix and the projection settings stay as Overlay_BeginDraw left them.
void Overlay_BeginDraw();
void Overlay_EndDraw();

// Text and rectangles in window pixels, colours in the vertex colour format.
int DebugOverlay_DrawText(float x, float y, float xScale, float yScale, uint32_t colour, const char* text, int maxChars);
int DebugOverlay_PrintOutlined(float x, float y, uint32_t outlineColour, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
void DebugOverlay_PrintCentred(float y, float width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_FillRect(float x, float y, float width, float height, uint32_t colour);
int DebugOverlay_TextWidth(const char* text, int maxChars);
// The timing bars of the frame's records, across the given width.
void DebugOverlay_DrawTimingBars(int width);

// Outlined text centred in the window: x = (window width + 1 - text width) / 2.
void DebugOverlay_PrintOutlinedCentred(float y, uint32_t outlineColour, uint32_t colour, const char* text);
// The x of the wrapped prints that centres each line in the window width minus 4.
constexpr int OVERLAY_CENTRED = int(0x81234567u);
// The first line of text when lines break at blanks and line feeds and are at most maxWidth wide: its
// length in characters (the blank or line feed it breaks at left out); *next is where the next line
// starts. A word wider than maxWidth is cut; every line but an empty one takes at least one character.
int DebugOverlay_WrapLine(const char* text, int maxWidth, int* next);
// Formatted text in lines no wider than the window width minus 4, each outlined (unless the outline
// colour is 0) and drawn one line height below the last; the width of the last line.
int DebugOverlay_PrintWrapped(int x, int y, uint32_t outlineColour, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The key that each byte of a scrambled format text is XORed with.
constexpr uint8_t OVERLAY_SCRAMBLE_KEY = 0xA5;
// The same for a format text scrambled with OVERLAY_SCRAMBLE_KEY; the number of lines drawn.
int DebugOverlay_PrintWrappedScrambled(int x, int y, uint32_t outlineColour, uint32_t colour,
                                       const char* scrambledFormat, ...);
// The bar's scale for a total of bytes: 24 MiB, tripled until it covers the total.
int64_t DebugOverlay_MemoryBarScale(int64_t total);
// Memory use as one bar at y 30 to 40 across the screen width against that scale: the data file's size,
// the bytes in use, and the differences between the memory manager's three byte totals.
void DebugOverlay_DrawMemoryBars();

// Tap sequences: each step a word {column, row, tolerance in cells} in its low three bytes.
bool DebugOverlay_MatchTap(int px, int py, const uint32_t* sequence, int length);
void DebugOverlay_HandleTaps();
