// Function_Display: the display, window and screen builtins of the graphics group: display size, mode and
// mouse; window caption, cursor, colour, size, position, full-screen state and mouse, also through views;
// screenshots as PNG files; and the draw-event and vector anti-aliasing switches.
#include "Files/Function/Function_Display.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_GraphicsArgs.h"
#include "Files/Function/Function_Texture.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/Graphics_ScreenM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MemoryManager.h"

// Stands outside the unnamed namespace so that other files can set the caption too. The builtin
// below also goes through it and never passes null.
void Window_SetCaption(const char* caption)
{
    GR_Window_SetCaption(caption);
}

namespace {


// The window is always shown on this platform; no builtin hides it.
constexpr bool WINDOW_VISIBLE = true;

void SetReal(Value* result, double d) { Value_SetReal(result, d); }

// ---------------------------------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------------------------------

void F_DisplayGetWidth(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, Display_GetWidth()); }
void F_DisplayGetHeight(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, Display_GetHeight()); }
void F_DisplayGetColourDepth(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, Display_GetColourDepth()); }
void F_DisplayGetFrequency(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, Display_GetFrequency()); }
void F_DisplayGetOrientation(Value* r, CInstance*, CInstance*, int, Value*)
{
    SetReal(r, Platform_GetDisplayOrientation());
}

// Mode changes do nothing on this platform, but the graphics state is reset at once all the same.
void F_DisplaySetSize(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Display_SetSize(Arg_Nearest(a, 0), Arg_Nearest(a, 1));
    GR_D3D_Reset();
    // Answers 1 whatever the mode call did, so a script cannot tell from it whether the display
    // changed.
    SetReal(r, 1.0);
}

// Follows the same order as display_set_size: first the mode call, then the reset, then the fixed
// answer 1.
void F_DisplaySetColourDepth(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Display_SetColourDepth(Arg_Nearest(a, 0));
    GR_D3D_Reset();
    SetReal(r, 1.0);
}

void F_DisplaySetFrequency(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Display_SetFrequency(Arg_Nearest(a, 0));
    GR_D3D_Reset();
    SetReal(r, 1.0);
}

// Hands over all four values in one call, so the graphics state is reset once and not once per
// setting.
void F_DisplaySetAll(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Display_SetMode(Arg_Nearest(a, 0), Arg_Nearest(a, 1), Arg_Nearest(a, 2), Arg_Nearest(a, 3));
    GR_D3D_Reset();
    SetReal(r, 1.0);
}

// Alone among the mode builtins, this one answers with the outcome of its call, and no graphics
// reset follows.
void F_DisplayTestAll(Value* r, CInstance*, CInstance*, int, Value* a)
{
    SetReal(r, Display_TestMode(Arg_Nearest(a, 0), Arg_Nearest(a, 1), Arg_Nearest(a, 2), Arg_Nearest(a, 3)) ? 1.0 : 0.0);
}

// The reset itself happens at the start of the next frame.
void F_DisplayReset(Value* r, CInstance*, CInstance*, int, Value* a)
{
    SetReal(r, 0.0);
    // Only the low 8 bits are kept: 260 becomes 4 and -1 becomes 255.
    Display_SetAntialias(Arg_Trunc(a, 0) & 0xFF);
    // Truncated before the test, so 0.5 leaves vertical sync off, as do negative numbers.
    Display_SetVSync(Arg_Trunc(a, 1) > 0);
    // Raised after both settings are stored, so they are in place when the request is served. It
    // is a flag and not a count: several calls within a frame ask for a single reset.
    Run_DisplayResetRequest = 1;
}

void F_DisplayMouseGetX(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, Display_GetMouseX()); }
void F_DisplayMouseGetY(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, Display_GetMouseY()); }
// Writes no result: r keeps what the caller put there. The same holds for the other builtins here
// that leave r unnamed.
void F_DisplayMouseSet(Value*, CInstance*, CInstance*, int, Value* a) { Display_SetMouse(Arg_Nearest(a, 0), Arg_Nearest(a, 1)); }

// ---------------------------------------------------------------------------------------------------
// Drawing switches: each checks its call itself and changes nothing after a report.
// ---------------------------------------------------------------------------------------------------

bool SwitchCall(int argc, int expected, const Value* a)
{
    // The count is tested before the type, because a[0] exists only when an argument was passed.
    if (argc != expected) {
        ShowErrorReport("Illegal argument count", false);
        return false;
    }
    // Applies to the setters alone; the getter expects 0 arguments and has none to look at.
    if (expected == 1 && !Value_IsReal(&a[0])) {
        ShowErrorReport("Illegal argument type", false);
        return false;
    }
    return true;
}

// After a wrong count or type the switch keeps its previous value, since the assignment depends on
// the check.
void F_DrawEnableDrawEvent(Value*, CInstance*, CInstance*, int argc, Value* a)
{
    if (SwitchCall(argc, 1, a)) Run_DrawEvents = Arg_Bool(a, 0);
}

void F_DrawEnableSwfAA(Value*, CInstance*, CInstance*, int argc, Value* a)
{
    if (SwitchCall(argc, 1, a)) Draw_SwfAAEnabled = Arg_Bool(a, 0);
}

// Levels outside 0 to 1 are held at the nearer end: 1.7 becomes 1 and -0.2 becomes 0. The level is
// stored in single precision, so 0.3 reads back as roughly 0.30000001.
void F_DrawSetSwfAALevel(Value*, CInstance*, CInstance*, int argc, Value* a)
{
    if (SwitchCall(argc, 1, a)) Draw_SwfAALevel = std::clamp(Arg_Single(a, 0), 0.0f, 1.0f);
}

// With a wrong argument count r is left untouched and only the report is made.
void F_DrawGetSwfAALevel(Value* r, CInstance*, CInstance*, int argc, Value* a)
{
    if (SwitchCall(argc, 0, a)) SetReal(r, Draw_SwfAALevel);
}

// ---------------------------------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------------------------------

void F_Ignored(Value*, CInstance*, CInstance*, int, Value*) {}
// The reading side of window settings whose setters are F_Ignored: after window_set_showborder(1),
// window_get_showborder still gives 0.
void F_Zero(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, 0.0); }

// window_set_visible is ignored, so this gives 1 even after a script has asked to hide the window.
void F_WindowGetVisible(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, WINDOW_VISIBLE ? 1.0 : 0.0); }
void F_WindowSetFullscreen(Value*, CInstance*, CInstance*, int, Value* a) { GR_Window_SetFullscreen(Arg_Bool(a, 0)); }
void F_WindowGetFullscreen(Value* r, CInstance*, CInstance*, int, Value*)
{
    SetReal(r, GR_Window_GetFullscreen() ? 1.0 : 0.0);
}

void F_WindowSetCaption(Value*, CInstance*, CInstance*, int, Value* a)
{
    // A number is not turned into text: it is reported and the caption stays as it was.
    if (a[0].kind != VALUE_STRING) {
        ShowErrorReport("Illegal argument type, expected a string", false);
        return;
    }
    // A string value may carry a null pointer, which stands for the empty text.
    Window_SetCaption(a[0].str != nullptr ? a[0].str : "");
}

// A window without a caption gives the empty string, so scripts always receive a string here.
void F_WindowGetCaption(Value* r, CInstance*, CInstance*, int, Value*)
{
    const char* caption = GR_Window_GetCaption();
    Value_SetString(r, caption != nullptr ? caption : "");
}

void F_WindowSetCursor(Value*, CInstance*, CInstance*, int, Value* a) { GR_Window_SetCursor(Arg_Nearest(a, 0)); }
void F_WindowGetCursor(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, GR_Window_GetCursor()); }
void F_WindowSetColour(Value*, CInstance*, CInstance*, int, Value* a) { GR_Window_SetColour(Arg_Nearest(a, 0)); }
void F_WindowGetColour(Value* r, CInstance*, CInstance*, int, Value*)
{
    // Unsigned before it becomes a double, so a colour with its top bit set reads as a positive
    // number: 0xFF0000FF gives 4278190335, not a negative value.
    SetReal(r, static_cast<uint32_t>(GR_Window_GetColour()));
}
// The four size limits truncate, while position and size round to nearest: 640.7 is 640 as a
// minimum width but 641 as a width.
void F_WindowSetMinWidth(Value*, CInstance*, CInstance*, int, Value* a) { GR_Window_SetMinWidth(Arg_Trunc(a, 0)); }
void F_WindowSetMaxWidth(Value*, CInstance*, CInstance*, int, Value* a) { GR_Window_SetMaxWidth(Arg_Trunc(a, 0)); }
void F_WindowSetMinHeight(Value*, CInstance*, CInstance*, int, Value* a) { GR_Window_SetMinHeight(Arg_Trunc(a, 0)); }
void F_WindowSetMaxHeight(Value*, CInstance*, CInstance*, int, Value* a) { GR_Window_SetMaxHeight(Arg_Trunc(a, 0)); }
void F_WindowSetPosition(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_Window_SetPosition(Arg_Nearest(a, 0), Arg_Nearest(a, 1));
}
void F_WindowSetSize(Value*, CInstance*, CInstance*, int, Value* a) { GR_Window_SetSize(Arg_Nearest(a, 0), Arg_Nearest(a, 1)); }
// Moves and resizes in one call, with the four values in the order the script gives them.
void F_WindowSetRectangle(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_Window_SetRectangle(Arg_Nearest(a, 0), Arg_Nearest(a, 1), Arg_Nearest(a, 2), Arg_Nearest(a, 3));
}
void F_WindowCentre(Value*, CInstance*, CInstance*, int, Value*) { WindowCentre(); }
void F_WindowGetX(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, GR_Window_GetX()); }
void F_WindowGetY(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, GR_Window_GetY()); }
void F_WindowGetWidth(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, GR_Window_GetWidth()); }
void F_WindowGetHeight(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, GR_Window_GetHeight()); }

// No rectangle is ever reported visible here: an array of one empty row.
void F_WindowGetVisibleRects(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // Nothing from this call reaches the script: the array below is built with length 0 whatever
    // rectangle was asked for.
    GR_Window_GetVisibleRects(Arg_Real(a, 0), Arg_Real(a, 1), Arg_Real(a, 2), Arg_Real(a, 3), 0);
    Value_CreateRealArray(r, 0);
}

void F_WindowMouseGetX(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, GR_Window_GetMouseX()); }
void F_WindowMouseGetY(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, GR_Window_GetMouseY()); }
void F_WindowMouseSet(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_Window_SetMousePosition(Arg_Nearest(a, 0), Arg_Nearest(a, 1));
}
// The view number is rounded to nearest and passed on without a range check here.
void F_WindowViewMouseGetX(Value* r, CInstance*, CInstance*, int, Value* a)
{
    SetReal(r, GR_Window_GetViewMouseX(Arg_Nearest(a, 0)));
}
void F_WindowViewMouseGetY(Value* r, CInstance*, CInstance*, int, Value* a)
{
    SetReal(r, GR_Window_GetViewMouseY(Arg_Nearest(a, 0)));
}
// Scripts pass no view to the window_views_* builtins, so the room position is asked for with a
// fixed 0.
void F_WindowViewsMouseGetX(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, GR_Window_GetMouseRoomX(0)); }
void F_WindowViewsMouseGetY(Value* r, CInstance*, CInstance*, int, Value*) { SetReal(r, GR_Window_GetMouseRoomY(0)); }

// ---------------------------------------------------------------------------------------------------
// Screenshots
// ---------------------------------------------------------------------------------------------------

// The file name of a screenshot; null after the report for a missing or empty name (a value that is not
// a string counts as no name).
const char* ScreenFileName(const Value* a)
{
    // The pointer returned still belongs to the argument value: callers must not free it or keep
    // it after the builtin returns.
    const char* name = Value_IsString(&a[0]) ? a[0].str : nullptr;
    if (name == nullptr || name[0] == '\0') {
        ShowErrorReport("Trying to save screen to empty image file name.", false);
        return nullptr;
    }
    return name;
}

// Reads width x height pixels of the back buffer from (x, y), within the screen's size, makes them opaque
// and writes them as a PNG file.
void SaveScreen(const char* name, int x, int y, int width, int height)
{
    // width and height go in by address and may come back changed. The loop and the PNG writer
    // below therefore use the values after the call, which must match the buffer.
    uint8_t* pixels = Graphics::ReadScreenPixels(GR_Window_GetScreenWidth(), GR_Window_GetScreenHeight(), x, y,
                                                 &width, &height);
    // With no pixels, no file is written and nothing is reported.
    if (pixels == nullptr) return;
    // Four bytes per pixel with alpha last: pixel 2 has its alpha at byte 11. What drawing left in
    // the alpha channel would otherwise show as transparent areas in the PNG.
    for (int i = 0; i < width * height; i++) pixels[i * 4 + 3] = 0xFF;
    write_png_file(name, pixels, width, height);
    // The buffer belongs to this function once read, and it goes back to the memory manager only
    // after the file has been written.
    MemoryManager::Free(pixels);
}

// Starts at the origin and takes the full screen size, so it needs none of the clipping that
// screen_save_part does.
void F_ScreenSave(Value*, CInstance*, CInstance*, int, Value* a)
{
    const char* name = ScreenFileName(a);
    if (name != nullptr) SaveScreen(name, 0, 0, GR_Window_GetScreenWidth(), GR_Window_GetScreenHeight());
}

// The rectangle is clipped to the screen; nothing left of it saves nothing.
void F_ScreenSavePart(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The name is checked before the rectangle, so a missing name is reported even when the
    // rectangle would save nothing.
    const char* name = ScreenFileName(a);
    if (name == nullptr) return;
    int screenWidth = GR_Window_GetScreenWidth(), screenHeight = GR_Window_GetScreenHeight();
    // Held in 64 bits because x + width can exceed an int when a script passes very large numbers.
    int64_t x = Arg_Nearest(a, 1), y = Arg_Nearest(a, 2), width = Arg_Nearest(a, 3), height = Arg_Nearest(a, 4);
    // The part left of the screen comes off the width before x is moved to 0: x -10 with width 50
    // becomes x 0 with width 40. Resetting x first would lose the amount to take off.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    // Relies on x being at least 0 by now. On a screen 640 wide, x 600 with width 100 leaves 40,
    // while x 700 leaves -60, which the next test stops.
    if (x + width > screenWidth) width = screenWidth - x;
    if (y + height > screenHeight) height = screenHeight - y;
    // Also catches zero or negative sizes passed by the script. Past this point the whole
    // rectangle lies on the screen, so the narrowing casts below lose nothing.
    if (width < 1 || height < 1) return;
    SaveScreen(name, static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
}

// Each row holds the script name, the routine and the argument count. Settings this platform lacks
// keep their rows with F_Ignored or F_Zero, so scripts that use those names still find them. Both
// spellings of colour share one routine.
const SBuiltinRecord DISPLAY_BUILTINS[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_colordepth", F_DisplayGetColourDepth, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_set_size", F_DisplaySetSize, 2},
    {"display_set_colordepth", F_DisplaySetColourDepth, 1},
    {"display_set_frequency", F_DisplaySetFrequency, 1},
    {"display_set_all", F_DisplaySetAll, 4},
    {"display_test_all", F_DisplayTestAll, 4},
    {"display_reset", F_DisplayReset, 2},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
    {"window_set_visible", F_Ignored, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showborder", F_Ignored, 1},
    {"window_get_showborder", F_Zero, 0},
    {"window_set_showicons", F_Ignored, 1},
    {"window_get_showicons", F_Zero, 0},
    {"window_set_stayontop", F_Ignored, 1},
    {"window_get_stayontop", F_Zero, 0},
    {"window_set_sizeable", F_Ignored, 1},
    {"window_get_sizeable", F_Zero, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCentre, 0},
    {"window_default", F_Ignored, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_Ignored, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_Ignored, 2},
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
};

// Kept apart from the display table so that the two can be registered at different points. The
// counts must agree with those the routines pass to SwitchCall.
const SBuiltinRecord SWF_BUILTINS[] = {
    {"draw_enable_swf_aa", F_DrawEnableSwfAA, 1},
    {"draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0},
};

}  // namespace

// Outside the unnamed namespace, as the table itself is not visible to other files; this call is
// how they register it.
void GraphicsFamily_AddDisplay()
{
    Builtin_AddTable(DISPLAY_BUILTINS);
}

// Registers the vector anti-aliasing rows alone; draw_enable_drawevent, though it shares
// SwitchCall with them, comes with the display table.
void GraphicsFamily_AddSwf()
{
    Builtin_AddTable(SWF_BUILTINS);
}
