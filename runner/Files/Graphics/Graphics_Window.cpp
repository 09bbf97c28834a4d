// Graphics_Window: the window properties of the graphics layer (caption, screen size, rectangle).
// View mapping, colour and size limits arrive with the rest of the window layer.
#include "Files/Graphics/Graphics_Window.h"

#include <cstring>

#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Platform/MemoryManager.h"

namespace {

char* s_Caption = nullptr;
int s_ScreenWidth = 640;
int s_ScreenHeight = 480;

}  // namespace

bool GR_Window_SetCaption(const char* text)
{
    if (text == nullptr) text = "";
    MemoryManager::Free(s_Caption);
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    s_Caption = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(s_Caption, text, length + 1);
    return GR_Window_ApplyCaption();
}

const char* GR_Window_GetCaption()
{
    return s_Caption;
}

int GR_Window_GetScreenWidth()
{
    return s_ScreenWidth;
}

int GR_Window_GetScreenHeight()
{
    return s_ScreenHeight;
}

void GR_Window_SetScreenSize(int width, int height)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
}

void GR_Window_SetRectangle(int x, int y, int width, int height)
{
    GR_Window_SetPosition(x, y);
    GR_Window_SetSize(width, height);
}

// The window colour of the game options: stored until the drawing layer clears with it.
static unsigned int s_WindowColour = 0xFFFFFF;

void GR_Window_SetColour(unsigned int colour)
{
    s_WindowColour = colour;
}

unsigned int GR_Window_GetColour()
{
    return s_WindowColour;
}

// ---- Seam until views map the mouse.
int GR_Window_GetMouseRoomX(int device)
{
    return device >= 0 && device < IO_DEVICE_COUNT ? IO_PointerPositions[device].x : 0;
}

int GR_Window_GetMouseRoomY(int device)
{
    return device >= 0 && device < IO_DEVICE_COUNT ? IO_PointerPositions[device].y : 0;
}
// ---- end of seam
