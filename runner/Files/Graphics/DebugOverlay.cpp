// DebugOverlay: the frame's timing stack, the frame rate, and the debug overlay drawn at frame end (timing
// bars, frame-rate line, the hidden banner and its menu), with the drawing services other debug displays use.
#include "Files/Graphics/DebugOverlay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Files/Base/Common.h"
#include "Files/Base/Matrix.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Debug.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

// Times nested sections of each frame and draws debug information over the finished picture in
// window pixels. TimingStack_BeginFrame opens a record for the whole frame, pushes and pops add
// sections inside it, and DebugOverlay_EndFrame closes what is still open, works out the frame
// rate, reads the taps and draws what the flag word asks for. Text, rectangles and bars become
// vertices in the Graphics batch, placed between Overlay_BeginDraw and Overlay_EndDraw, which set
// up and restore the view. DebugOverlay_Init has to run first: it loads the font sheet and fills
// the glyph table that text drawing and measuring read.
SGLTexture* Overlay_FontTexture = nullptr;
float DebugOverlay_FrameRate = 0.0f;
bool Object_SpriteMarker = false;
// The minimum starts at the largest int and the maximum at the smallest, so the first frame
// counted replaces both. Until then DebugOverlay_PrintFPSStats prints these starting values.
int32_t DebugOverlay_MinFPS = 2147483647;
int32_t DebugOverlay_MaxFPS = -2147483647 - 1;
int32_t DebugOverlay_AvgFPS = 30;
int32_t DebugOverlay_TextureChanges = 0;
float DebugOverlay_LineHeight = 15.0f;

namespace {

// Sizes both the record pool and the stack of open sections. Each push takes one record, so the
// depth cannot pass the count and checking the count covers both arrays.
constexpr int RECORDS = 1024;
// A section of 16667 microseconds on a screen 1280 wide gives a bar of about 320 pixels, a quarter
// of the width.
constexpr float TIME_SCALE = 66666.664f;  // microseconds per window width of bar: a fifteenth of a second
constexpr int FIRST_GLYPH = 32, LAST_GLYPH = 136;
constexpr int SPACE_WIDTH = 7;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

STimingRecord s_Records[RECORDS];
// The sections still open, innermost last, as pointers into s_Records. Popping lowers s_Depth
// only; the record stays in the pool for the bars until the next frame starts.
STimingRecord* s_Open[RECORDS];
int s_Count = 0;
int s_Depth = 0;
// False between frames; the first push after a frame end then starts the new frame by itself.
bool s_Started = false;
int64_t s_FrameStart = 0;
int32_t s_FrameCounter = 0;
// The number of steps matched so far, shared by both tap codes.
int s_TapProgress = 0;

// The glyph table: x, y, width and height of characters 32 to 136 on the sheet (16-pixel cells, 16 a row).
uint8_t s_Glyphs[(LAST_GLYPH - FIRST_GLYPH + 1) * 4];

// The hidden access codes: {column, row, tolerance} on a 10 x 10 grid of the screen.
constexpr uint32_t Step(int column, int row, int tolerance) { return uint32_t(column) | uint32_t(row) << 8 | uint32_t(tolerance) << 16; }
// The four corners in a set order, then the centre. With tolerance 1, column 0 accepts columns 0
// and 1, and column 5 accepts 4 to 6.
const uint32_t BANNER_SEQUENCE[7] = {Step(0, 0, 1), Step(9, 0, 1), Step(0, 0, 1), Step(9, 9, 1),
                                     Step(0, 9, 1), Step(9, 9, 1), Step(5, 5, 1)};
// Middle of the top, bottom, left and right edges, the whole round done twice.
const uint32_t MENU_SEQUENCE[8] = {Step(5, 0, 1), Step(5, 9, 1), Step(0, 5, 1), Step(9, 5, 1),
                                   Step(5, 0, 1), Step(5, 9, 1), Step(0, 5, 1), Step(9, 5, 1)};

// What Overlay_BeginDraw changed, for Overlay_EndDraw.
struct SOverlaySaved {
    int cullMode, depthTest, lighting, fog;
    float view[16];
    float projection[16];
};
// There is one saved set, so Overlay_BeginDraw and Overlay_EndDraw must be paired and cannot be
// nested.
SOverlaySaved s_Saved;

// Lays the characters out left to right and top to bottom. With 16-pixel cells, 'A' (65) has index
// 33, which gives column 1 and row 2, so x 16 and y 32.
void BuildGlyphTable()
{
    const int columns = 256 / EMBEDDED_FONT_CELL;
    for (int c = FIRST_GLYPH; c <= LAST_GLYPH; ++c) {
        int i = c - FIRST_GLYPH;
        s_Glyphs[i * 4 + 0] = uint8_t(i % columns * EMBEDDED_FONT_CELL);
        s_Glyphs[i * 4 + 1] = uint8_t(i / columns * EMBEDDED_FONT_CELL);
        // The extra pixel of width is the gap between letters, since the pen advances by this
        // value.
        s_Glyphs[i * 4 + 2] = uint8_t(c == ' ' ? SPACE_WIDTH : EMBEDDED_FONT_GLYPH_WIDTH + 1);
        s_Glyphs[i * 4 + 3] = uint8_t(EMBEDDED_FONT_GLYPH_HEIGHT);
    }
    // "@" is drawn in four rows of dots and two pixels shorter, so that the line height comes to 15.
    s_Glyphs[('@' - FIRST_GLYPH) * 4 + 3] = uint8_t(EMBEDDED_FONT_GLYPH_HEIGHT - 2);
}

// The two triangles of a quad from (x0, y0) to (x1, y1), laid like the timing bars.
void Quad(SVertex* v, float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0, float v0, float u1,
          float v1)
{
    // The triangles share the diagonal from the top left to the bottom right corner, so those two
    // corners appear twice.
    v[0] = SVertex{u0, v0, colour, x0, y0, z};
    v[1] = SVertex{u1, v0, colour, x1, y0, z};
    v[2] = SVertex{u1, v1, colour, x1, y1, z};
    v[3] = SVertex{u1, v1, colour, x1, y1, z};
    v[4] = SVertex{u0, v1, colour, x0, y1, z};
    v[5] = SVertex{u0, v0, colour, x0, y0, z};
}

// The edges themselves do not count: a box at x 10 with width 64 accepts 11 to 73.
bool TapInBox(int px, int py, int x, int y, int width, int height)
{
    return px > x && px < x + width && py > y && py < y + height;
}

void DrawFrameRateLine()
{
    // The bars are left out while the debugger holds the game paused; the text line is still
    // drawn.
    if (!Debug_GetPaused()) DebugOverlay_DrawTimingBars(GR_Window_GetScreenWidth());
    // The rate is cut, not rounded, so 59.9 prints as 59. The flush count is read before
    // Overlay_EndDraw flushes, so that flush is not in the number.
    DebugOverlay_PrintOutlined(0, 0, 0xFF000000u, WHITE, "%dfps\t\t(%d)(%d)", int(DebugOverlay_FrameRate),
                               DebugOverlay_TextureChanges, Graphics::FlushCount());
}

void DrawBanner()
{
    uint32_t& flags = DebugOverlay_Flags();
    float width = float(GR_Window_GetScreenWidth());
    DebugOverlay_FillRect(0, 0, width, 100, 0xC0000000u);
    DebugOverlay_PrintCentred(40, width, WHITE, "Brommet Games Runner v%d.%d(%d)[%s]%c", 99999, 99998, 99997,
                              "r99996", Object_SpriteMarker ? '*' : ' ');
    // Without a loaded data file there is no game to name, and a missing name prints as an empty
    // one.
    if (g_LoadedGame.header != nullptr)
        DebugOverlay_PrintCentred(54, width, WHITE, "Game : %s v%d.%d",
                                  g_LoadedGame.gameName != nullptr ? g_LoadedGame.gameName : "",
                                  g_GameOptions.versionMajor, g_GameOptions.versionMinor);
    // The positions of this label and the two menu labels are repeated as tap boxes in
    // DebugOverlay_HandleTaps; move both together.
    DebugOverlay_Print(width - 80, 80, WHITE, "CLOSE");
    // The menu is drawn as part of the banner, so bit 8 shows nothing unless bit 1 is set too.
    if (flags & 8) {
        DebugOverlay_Print(10, 10, WHITE, (flags & 2) ? "FPS : ON" : "FPS : OFF");
        DebugOverlay_Print(10, 30, WHITE, (flags & 16) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

// The canvas the audio debug displays draw on: the overlay's outlined text, rectangles and font.
float CanvasPrint(float x, float y, uint32_t outline, uint32_t colour, const char* text)
{
    // The text goes in as an argument of "%s", so a percent sign in it is printed and not read as
    // a format.
    return float(DebugOverlay_PrintOutlined(x, y, outline, colour, "%s", text));
}

float CanvasTextWidth(const char* text, int maxChars)
{
    return float(DebugOverlay_TextWidth(text, maxChars));
}

// The line height here is only a starting value; DebugOverlay_Init replaces it with the one taken
// from the glyph table.
SAudioDebugCanvas s_AudioCanvas = {CanvasPrint, DebugOverlay_FillRect, CanvasTextWidth, 15.0f};

}  // namespace

uint32_t& DebugOverlay_Flags()
{
    return g_CommandLine.debugFlags;
}

// ---------------------------------------------------------------------------------------------------
// The timing stack
// ---------------------------------------------------------------------------------------------------

void DebugOverlay_Init()
{
    s_Depth = 0;
    // The sheet is kept once loaded, so a second call does not load it again.
    if (Overlay_FontTexture == nullptr) Overlay_FontTexture = EmbeddedImage_LoadTexture(EMBEDDED_IMAGE_FONT);
    BuildGlyphTable();
    s_Started = false;
    // Must follow BuildGlyphTable, because the height of "@" is read from the table.
    DebugOverlay_LineHeight = float(s_Glyphs[('@' - FIRST_GLYPH) * 4 + 3] + 2);
    s_AudioCanvas.lineHeight = DebugOverlay_LineHeight;
    // The canvas is handed over by address; it has static storage, so the pointer stays valid.
    Audio_SetDebugCanvas(&s_AudioCanvas);
}

void TimingStack_BeginFrame()
{
    s_Depth = 0;
    s_Count = 0;
    // Must be set before the push below: TimingStack_Push calls this function while the flag is
    // false, and the two would call each other without end.
    s_Started = true;
    s_FrameStart = Clock_GetMicroseconds();
    DebugOverlay_TextureChanges = 0;
    Graphics::ResetFlushCount();
    TimingStack_Push(0xFF000080u, "Total");
    // The frame's total starts where the bars are measured from, not at a second reading of the clock (a
    // thread held between the two readings would shift every bar against its record).
    if (s_Count > 0) s_Records[0].start = s_FrameStart;
}

void TimingStack_Push(uint32_t colour, const char* name)
{
    if (!s_Started) TimingStack_BeginFrame();
    // With the pool full, a new section is not recorded.
    if (s_Count >= RECORDS) return;
    STimingRecord* record = &s_Records[s_Count++];
    s_Open[s_Depth++] = record;
    record->start = Clock_GetMicroseconds();
    // A section left open until the frame ends is closed there.
    record->end = record->start;
    record->colour = colour;
    // Only the pointer is kept, so the name must live as long as the record is read; string
    // literals do.
    record->name = name;
}

void TimingStack_Pop()
{
    // A pop with nothing open is ignored.
    if (s_Depth <= 0) return;
    s_Open[--s_Depth]->end = Clock_GetMicroseconds();
}

int TimingStack_Count()
{
    return s_Count;
}

// The pointer leads into the shared pool, whose records are overwritten from the next frame's
// first push on. An index out of range gives null.
const STimingRecord* TimingStack_Record(int index)
{
    return index >= 0 && index < s_Count ? &s_Records[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The frame end
// ---------------------------------------------------------------------------------------------------

void DebugOverlay_EndFrame()
{
    // A frame without any push is started here, so that record 0 exists for the calculation below.
    if (!s_Started) TimingStack_BeginFrame();
    // Sections close from the innermost outwards, so "Total" gets the latest end time.
    TimingStack_Pop();
    while (s_Depth > 0) TimingStack_Pop();
    // The present time is kept apart from the records and added here. A total of 15000 plus 1667
    // for presenting makes 16667 microseconds, a rate just under 60 that counts as 59 in the
    // whole-number statistics.
    int64_t frameTime = s_Records[0].end - s_Records[0].start + g_GraphicsDisplay.presentTime;
    // A duration of zero would divide by zero, so the previous rate is kept.
    if (frameTime > 0) {
        float rate = 1000000.0f / float(frameTime);
        int32_t whole = int32_t(rate);
        if (s_FrameCounter > 100) {
            if (whole < DebugOverlay_MinFPS) DebugOverlay_MinFPS = whole;
            if (whole > DebugOverlay_MaxFPS) DebugOverlay_MaxFPS = whole;
            // A running average in which the newest frame weighs half: 30 followed by a frame at
            // 60 gives 45, and another at 60 gives 52.
            DebugOverlay_AvgFPS = (DebugOverlay_AvgFPS + whole) / 2;
        }
        DebugOverlay_FrameRate = rate;
    }
    s_FrameCounter++;
    // The taps come before the flags are read, so a switch made by a tap shows in this same frame.
    DebugOverlay_HandleTaps();
    uint32_t flags = DebugOverlay_Flags();
    // The drawing mode is entered every frame, with or without anything to draw: leaving it turns alpha
    // blending on and leaves the world matrix at identity for the next frame.
    if (Overlay_FontTexture != nullptr) {
        Overlay_BeginDraw();
        if (flags & 2) DrawFrameRateLine();
        if (flags & 1) DrawBanner();
        if (flags & AUDIO_DEBUG_SOURCES) DebugOverlay_DrawAudioSources();
        if (flags & AUDIO_DEBUG_SYNC_GROUP) Audio_DrawSyncGroupDebug();
        Overlay_EndDraw();
    }
    // From here the next push or frame end begins a new frame if TimingStack_BeginFrame is not
    // called first.
    s_Started = false;
}

void DebugOverlay_PrintFPSStats()
{
    char line[64];
    std::memset(line, '-', 63);
    line[63] = '\0';
    g_Console.Output("%s\n", line);
    g_Console.Output("minFPS, maxFPS, avgFPS\n");
    g_Console.Output("%d, %d, %d\n", DebugOverlay_MinFPS, DebugOverlay_MaxFPS, DebugOverlay_AvgFPS);
    g_Console.Output("%s\n", line);
}

void DebugOverlay_DrawTimingBars(int width)
{
    if (s_Count > 0) {
        // 24 is the size of a vertex in bytes: two texture coordinates, a colour and three
        // position coordinates of four bytes each. Each bar takes six vertices.
        auto* v = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 24, s_Count * 6));
        if (v != nullptr) {
            for (int i = 0; i < s_Count; ++i) {
                const STimingRecord& r = s_Records[i];
                float x0 = float(r.start - s_FrameStart) / TIME_SCALE * float(width);
                float x1 = float(r.end - s_FrameStart) / TIME_SCALE * float(width);
                // All bars share the strip from y 10 to 20. With the depth test off, later records
                // cover earlier ones, so nested sections show on top of "Total".
                Quad(v + i * 6, x0, 10, x1, 20, 0.5f, r.colour, 0, 0, 0, 0);
            }
        }
    }
    auto* ticks = static_cast<SVertex*>(Graphics::ReserveVertices(PR_LINELIST, nullptr, 24, 10));
    if (ticks == nullptr) return;
    for (int i = 0; i < 5; ++i) {
        // Five marks a quarter of the width apart. As the full width stands for a fifteenth of a
        // second, each gap is a sixtieth: at 1280 wide the marks are at 0, 320, 640, 960 and 1280.
        float x = float(i * (width / 4));
        ticks[i * 2] = SVertex{0, 0, WHITE, x, 8, 0.4f};
        ticks[i * 2 + 1] = SVertex{0, 0, WHITE, x, 20, 0.4f};
    }
}

// ---------------------------------------------------------------------------------------------------
// Taps
// ---------------------------------------------------------------------------------------------------

bool DebugOverlay_MatchTap(int px, int py, const uint32_t* sequence, int length)
{
    int width = GR_Window_GetScreenWidth(), height = GR_Window_GetScreenHeight();
    if (width <= 0 || height <= 0) return false;
    // Turns the position into a tenth of the screen: x 1250 of 1280 is 9.77, so column 9.
    int column = int(float(px) / float(width) * 10.0f);
    int row = int(float(py) / float(height) * 10.0f);
    // A tap beyond the grid is ignored and leaves the progress as it was.
    if (column < 0 || column > 9 || row < 0 || row > 9) return false;
    // The codes differ in length but share the counter, so progress left by the 8-step code could
    // lie past the end of the 7-step one.
    if (s_TapProgress >= length) s_TapProgress = 0;
    uint32_t step = sequence[s_TapProgress];
    int wantColumn = int(step & 0xFF), wantRow = int((step >> 8) & 0xFF), tolerance = int((step >> 16) & 0xFF);
    int dc = column - wantColumn, dr = row - wantRow;
    if (dc < 0) dc = -dc;
    if (dr < 0) dr = -dr;
    // A wrong tap starts the code over and is not itself tried as the first step.
    if (dc > tolerance || dr > tolerance) {
        s_TapProgress = 0;
        return false;
    }
    if (++s_TapProgress < length) return false;
    s_TapProgress = 0;
    return true;
}

void DebugOverlay_HandleTaps()
{
    // Mouse positions are in window pixels and are scaled to the size of view 0's port when views
    // are on and it is visible, else to the room's size, else left at the window's.
    int windowWidth = GR_Window_GetWidth(), windowHeight = GR_Window_GetHeight();
    int regionWidth = windowWidth, regionHeight = windowHeight;
    if (Run_Room != nullptr) {
        regionWidth = Run_Room->GetWidth();
        regionHeight = Run_Room->GetHeight();
        SRoomView* view = Run_Room->GetView(0);
        if (Run_Room->GetViewsEnabled() && view != nullptr && view->visible) {
            regionWidth = view->wport;
            regionHeight = view->hport;
        }
    }
    if (windowWidth <= 0 || windowHeight <= 0) return;
    // The product is formed in 64 bits so it cannot overflow. Mouse x 600 in a window 1920 wide
    // with a region 960 wide gives 300.
    int px = int(int64_t(regionWidth) * IO_MousePosition.x / windowWidth);
    int py = int(int64_t(regionHeight) * IO_MousePosition.y / windowHeight);
    // Only the release of the button counts as a tap, so holding it down does not repeat a step.
    if (!IO_ButtonReleased(1, 0)) return;
    uint32_t& flags = DebugOverlay_Flags();
    // While the banner is hidden just its own code is listened for. The return keeps the tap that
    // opens it from also acting on the banner.
    if ((flags & 1) == 0) {
        if (DebugOverlay_MatchTap(px, py, BANNER_SEQUENCE, 7)) flags |= 1;
        return;
    }
    int width = GR_Window_GetScreenWidth();
    // Closing clears the banner and the menu bits only, so the frame-rate line and the audio
    // display stay as they were switched.
    if (TapInBox(px, py, width - 80, 80, 64, 16)) flags &= ~uint32_t(1 | 8);
    if ((flags & 8) == 0) {
        if (DebugOverlay_MatchTap(px, py, MENU_SEQUENCE, 8)) flags |= 8;
    } else if (TapInBox(px, py, 10, 10, 64, 16)) {
        flags ^= 2;
    } else if (TapInBox(px, py, 10, 30, 64, 16)) {
        flags ^= 16;
    }
}

// ---------------------------------------------------------------------------------------------------
// Text and rectangles
// ---------------------------------------------------------------------------------------------------

int DebugOverlay_DrawText(float x, float y, float xScale, float yScale, uint32_t colour, const char* text, int maxChars)
{
    if (text == nullptr || Overlay_FontTexture == nullptr) return 0;
    int n = int(std::strlen(text));
    if (n > maxChars) n = maxChars;
    if (n <= 0) return 0;
    auto* v = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLELIST, Overlay_FontTexture, 24, n * 6));
    if (v == nullptr) return 0;
    // Starting on whole pixels keeps the texels of the sheet lined up with the pixels of the
    // window.
    float pen = float(int(x));
    float top = float(int(y));
    int used = 0;
    for (int i = 0; i < n; ++i) {
        // Read as unsigned, so bytes from 128 up to the last glyph index the table instead of
        // turning negative.
        int c = static_cast<unsigned char>(text[i]);
        // A tab moves the pen to the next multiple of 64: from 70 to 128. A pen already on such a
        // multiple stays there.
        if (c == '\t') {
            int whole = int(pen);
            if (whole % 64 != 0) pen = float((whole / 64 + 1) * 64);
            continue;
        }
        // Characters without a glyph draw nothing and advance like the blank.
        if (c < FIRST_GLYPH || c > LAST_GLYPH) {
            pen += SPACE_WIDTH * xScale;
            continue;
        }
        const uint8_t* g = &s_Glyphs[(c - FIRST_GLYPH) * 4];
        float w = float(g[2]), h = float(g[3]);
        if (c != ' ') {
            // The divisors are the width and height of the glyph sheet, which turn table pixels
            // into texture coordinates from 0 to 1.
            Quad(v + used * 6, pen, top, pen + w * xScale, top + h * yScale, 0.7f, colour, g[0] / 256.0f, g[1] / 128.0f,
                 (g[0] + w) / 256.0f, (g[1] + h) / 128.0f);
            used++;
        }
        pen += w * xScale;
    }
    // "a b" reserves 18 vertices but the blank draws none, so 6 go back. Left in the batch, they
    // would be drawn with whatever they contain.
    if (used < n) Graphics::ReleaseVertices((n - used) * 6);
    return int(pen - x);
}

// The unscaled width. Characters outside the table, tabs and line feeds among them, count as a
// blank. The text need not end within maxChars, which lets DebugOverlay_WrapLine measure single
// characters in place.
int DebugOverlay_TextWidth(const char* text, int maxChars)
{
    if (text == nullptr) return 0;
    int width = 0;
    for (int i = 0; i < maxChars && text[i] != '\0'; ++i) {
        int c = static_cast<unsigned char>(text[i]);
        width += c >= FIRST_GLYPH && c <= LAST_GLYPH ? s_Glyphs[(c - FIRST_GLYPH) * 4 + 2] : SPACE_WIDTH;
    }
    return width;
}

namespace {

// The size of the buffer that the print services format their text into (longer text is cut).
constexpr int PRINT_TEXT_SIZE = 2048;

// Formats the arguments into text, cut to the buffer's size and always ended.
__attribute__((format(printf, 2, 0))) void FormatPrintText(char (&text)[PRINT_TEXT_SIZE], const char* format,
                                                             va_list args)
{
    // The size is known here because the buffer is passed as a reference to an array; through a
    // plain pointer sizeof would give the pointer's size.
    std::vsnprintf(text, sizeof text, format, args);
}

}  // namespace

int DebugOverlay_PrintOutlined(float x, float y, uint32_t outlineColour, uint32_t colour, const char* format, ...)
{
    if (format == nullptr) return 0;
    char text[PRINT_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    FormatPrintText(text, format, args);
    va_end(args);
    // The outline is the same text drawn at the four diagonal offsets, before the coloured text so
    // that this ends up on top.
    for (float dy : {-1.0f, 1.0f})
        for (float dx : {-1.0f, 1.0f})
            DebugOverlay_DrawText(x + dx, y + dy, 1, 1, outlineColour, text, PRINT_TEXT_SIZE);
    DebugOverlay_DrawText(x, y, 1, 1, colour, text, PRINT_TEXT_SIZE);
    // The 2 added are the outline's pixel on the left and on the right.
    return DebugOverlay_TextWidth(text, PRINT_TEXT_SIZE) + 2;
}

void DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
{
    char text[PRINT_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    FormatPrintText(text, format, args);
    va_end(args);
    DebugOverlay_DrawText(x, y, 1, 1, colour, text, PRINT_TEXT_SIZE);
}

void DebugOverlay_PrintCentred(float y, float width, uint32_t colour, const char* format, ...)
{
    char text[PRINT_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    FormatPrintText(text, format, args);
    va_end(args);
    // Text 100 wide in a width of 1280 gives 590.5, which DebugOverlay_DrawText cuts to 590.
    float x = (width + 1 - float(DebugOverlay_TextWidth(text, PRINT_TEXT_SIZE))) / 2;
    DebugOverlay_DrawText(x, y, 1, 1, colour, text, PRINT_TEXT_SIZE);
}

void DebugOverlay_FillRect(float x, float y, float width, float height, uint32_t colour)
{
    auto* v = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLESTRIP, nullptr, 24, 4));
    if (v == nullptr) return;
    // Strip order: bottom left, top left, bottom right, top right. The middle two corners are
    // shared by both triangles.
    v[0] = SVertex{0, 0, colour, x, y + height, 0};
    v[1] = SVertex{0, 0, colour, x, y, 0};
    v[2] = SVertex{0, 0, colour, x + width, y + height, 0};
    v[3] = SVertex{0, 0, colour, x + width, y, 0};
}

// ---------------------------------------------------------------------------------------------------
// The less used services: centred and wrapped text, the memory bars
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr int64_t MEMORY_BAR_FIRST_SCALE = 24 * 1024 * 1024;
constexpr int MEMORY_BAR_TOP = 30, MEMORY_BAR_HEIGHT = 10;

// Draws text in lines (see DebugOverlay_PrintWrapped); the number of lines, the last one's width in *width.
int DrawWrapped(int x, int y, uint32_t outlineColour, uint32_t colour, const char* text, int* width)
{
    int maxWidth = GR_Window_GetWidth() - 4;
    int lines = 0;
    *width = 0;
    // Holds the longest line possible, because both callers pass text from a buffer of
    // PRINT_TEXT_SIZE bytes. If that size grows, this one must grow with it.
    char line[2048];
    for (const char* at = text; *at != '\0'; lines++) {
        int next = 0;
        int n = DebugOverlay_WrapLine(at, maxWidth, &next);
        std::memcpy(line, at, size_t(n));
        line[n] = '\0';
        *width = DebugOverlay_TextWidth(line, n);
        float lx = float(x == OVERLAY_CENTRED ? (maxWidth - *width) / 2 : x), ly = float(y);
        if (outlineColour != 0) {
            DebugOverlay_DrawText(lx - 1, ly, 1, 1, outlineColour, line, n);
            DebugOverlay_DrawText(lx + 1, ly, 1, 1, outlineColour, line, n);
            DebugOverlay_DrawText(lx, ly - 1, 1, 1, outlineColour, line, n);
            DebugOverlay_DrawText(lx, ly + 2, 1, 1, outlineColour, line, n);
        }
        DebugOverlay_DrawText(lx, ly, 1, 1, colour, line, n);
        // An empty line between two line feeds draws nothing but still moves down and counts as a
        // line.
        y += int(DebugOverlay_LineHeight);
        // This is at least 1 for text that is not empty, since a line feed is skipped and a cut
        // line has a character or a blank to pass, so the loop ends.
        at += next;
    }
    return lines;
}

}  // namespace

void DebugOverlay_PrintOutlinedCentred(float y, uint32_t outlineColour, uint32_t colour, const char* text)
{
    if (text == nullptr) return;
    int x = (GR_Window_GetWidth() + 1 - DebugOverlay_TextWidth(text, 2048)) / 2;
    DebugOverlay_PrintOutlined(float(x), y, outlineColour, colour, "%s", text);
}

// Adds up character widths until the line ends or overflows. With letters 8 wide and blanks 7, "ab
// cd ef" at a width of 45 overflows on the second blank and gives length 5, next 6; at 35 it
// overflows on "d", goes back to the first blank and gives length 2, next 3.
int DebugOverlay_WrapLine(const char* text, int maxWidth, int* next)
{
    int width = 0, lastBlank = -1;
    for (int i = 0;; i++) {
        char c = text[i];
        if (c == '\0' || c == '\n') {
            *next = c == '\0' ? i : i + 1;
            return i;
        }
        int w = DebugOverlay_TextWidth(&text[i], 1);
        // The first character is accepted even if it is wider than the line; otherwise a very
        // narrow window would give lines of no length and the caller would never advance.
        if (i > 0 && width + w > maxWidth) {
            // Break at the blank that overflows, else at the last blank, else inside the word.
            int at = c == ' ' ? i : lastBlank >= 0 ? lastBlank : -1;
            *next = at >= 0 ? at + 1 : i;
            return at >= 0 ? at : i;
        }
        // Noted only after the width check, so this is the last blank that still fits.
        if (c == ' ') lastBlank = i;
        width += w;
    }
}

int DebugOverlay_PrintWrapped(int x, int y, uint32_t outlineColour, uint32_t colour, const char* format, ...)
{
    if (format == nullptr) return 0;
    char text[PRINT_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    FormatPrintText(text, format, args);
    va_end(args);
    int width = 0;
    // The line count is dropped here; callers get the last line's width, which is 0 for empty
    // text.
    DrawWrapped(x, y, outlineColour, colour, text, &width);
    return width;
}

int DebugOverlay_PrintWrappedScrambled(int x, int y, uint32_t outlineColour, uint32_t colour,
                                       const char* scrambledFormat, ...)
{
    if (scrambledFormat == nullptr) return 0;
    char format[2048];
    size_t n = 0;
    // Copying stops at the zero byte or when the buffer is full. A format text cannot contain the
    // key's own byte value, as that scrambles to zero and would end the text early.
    for (; n + 1 < sizeof format && scrambledFormat[n] != '\0'; n++)
        format[n] = char(uint8_t(scrambledFormat[n]) ^ OVERLAY_SCRAMBLE_KEY);
    format[n] = '\0';
    char text[PRINT_TEXT_SIZE];
    va_list args;
    // va_start has to name the last declared parameter, although the formatting below uses the
    // unscrambled copy.
    va_start(args, scrambledFormat);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    FormatPrintText(text, format, args);
#pragma GCC diagnostic pop
    va_end(args);
    int width = 0;
    return DrawWrapped(x, y, outlineColour, colour, text, &width);
}

// For 100 MiB the scale goes from 24 to 72 to 216 MiB; a total of exactly 24 MiB keeps the first
// scale.
int64_t DebugOverlay_MemoryBarScale(int64_t total)
{
    int64_t scale = MEMORY_BAR_FIRST_SCALE;
    while (scale < total) scale *= 3;
    return scale;
}

void DebugOverlay_DrawMemoryBars()
{
    int64_t inUse = MemoryManager::BytesInUse(), second = MemoryManager::SecondTotal();
    int64_t third = MemoryManager::ThirdTotal();
    // The differences are held at 0, so a total smaller than the one before it cannot give a
    // segment of negative width.
    const int64_t segments[4] = {int64_t(g_LoadedGame.size), inUse, std::max<int64_t>(0, second - inUse),
                                 std::max<int64_t>(0, third - second)};
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u, 0xFF808080u};
    int64_t total = 0;
    for (int64_t s : segments) total += s;
    // The scale is never below the total, so the four segments together fit the screen width: 36
    // MiB against a scale of 72 fills half of it.
    double scale = double(DebugOverlay_MemoryBarScale(total));
    double width = double(GR_Window_GetScreenWidth());
    double x = 0;
    for (int i = 0; i < 4; i++) {
        double w = double(segments[i]) / scale * width;
        DebugOverlay_FillRect(float(x), float(MEMORY_BAR_TOP), float(w), float(MEMORY_BAR_HEIGHT), colours[i]);
        x += w;
    }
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
    // At least 1, because both are divisors below and a window may report no size.
    float w = float(width > 0 ? width : 1);
    float h = float(height > 0 ? height : 1);
    // The halves are whole pixels; the small fractions put pixel centres on texel centres.
    float view[16];
    Matrix_Identity(view);
    // Moves the origin from the centre to the top left corner: in a window of 1280 by 720, by 640
    // and 360 plus the fractions.
    view[12] = float(-(width / 2)) - 1.0f / w;
    view[13] = float(-(height / 2)) + 1.0f / h;
    // Puts the overlay's plane about halfway between the near plane at 1 and the far plane at
    // 32000, so the small z values of the overlay are not clipped.
    view[14] = 16000.0f;
    GR_SetMatrix(MATRIX_VIEW, view);

    // Keeps the recorded projection settings in step with the matrix set below.
    g_GraphicsDisplay.projectionOrtho = true;
    g_GraphicsDisplay.projectionNear = 1.0f;
    g_GraphicsDisplay.projectionFar = 32000.0f;
    float projection[16];
    // The negative height turns the y axis over, so y grows downwards.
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
    Graphics::SetTexture(0, Overlay_FontTexture);
}

void Overlay_EndDraw()
{
    // The matrix setters draw what the batch holds first, so the overlay's vertices keep its states.
    Graphics::Flush();
    Graphics::SetTexture(0, nullptr);
    CRenderStateManager& rs = g_RenderStateManager;
    rs.SetRenderState(RS_CULLMODE, s_Saved.cullMode);
    rs.SetRenderState(RS_ZENABLE, s_Saved.depthTest);
    rs.SetRenderState(RS_LIGHTING, s_Saved.lighting);
    rs.SetRenderState(RS_FOGENABLE, s_Saved.fog);
    // Overlay_BeginDraw does not save the blending state, so it is set to on here whatever it was
    // before.
    rs.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetMatrix(MATRIX_PROJECTION, s_Saved.projection);
    GR_SetMatrix(MATRIX_VIEW, s_Saved.view);
}
