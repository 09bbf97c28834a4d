// The X11/GLX game window: no display gives one clear line; on a display the window gets its title, size,
// size hints, dialog window, icon and a current context that the back end draws into; the asynchronous
// dialogs shown in its dialog window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/Graphics_ScreenM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Platform/Linux/InputQuery.h"
#include "Files/Run/Run_Global.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Platform/Linux/XDialog.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

#include <GL/glx.h>

namespace {

int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

TEST(GLWindow, NoDisplayGivesOneClearLine)
{
    const char* saved = std::getenv("DISPLAY");
    std::string previous = saved != nullptr ? saved : "";
    setenv("DISPLAY", ":987", 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(openGLDisplay(320, 200));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOccurrences(out, "\n"), 1) << out;
    EXPECT_EQ(out.rfind("Cannot open the X display \":987\"", 0), 0u) << out;
    EXPECT_EQ(g_XDisplay, nullptr);
    if (saved != nullptr)
        setenv("DISPLAY", previous.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST(GLWindow, IconPropertyIsOneARGBCardinalPerPixel)
{
    const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    int count = 0;
    unsigned long* property = GLWindow_MakeIconProperty(red, 2, 2, &count);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(property[0], 2u);
    EXPECT_EQ(property[1], 2u);
    for (int i = 2; i < 6; i++) EXPECT_EQ(property[i], 0xFFFF0000u);
    MemoryManager::Free(property);
    EXPECT_EQ(GLWindow_MakeIconProperty(nullptr, 2, 2, &count), nullptr);
}

TEST(GLWindow, OpensATitledWindowThatTheBackEndDrawsInto)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    GLFunctions_UseSystem();
    GameOptions_SetIniDisplayName("Window Title");
    g_GameOptions.flags = 2;
    g_GameOptions.windowWidth = 320;
    g_GameOptions.windowHeight = 200;
    testing::internal::CaptureStdout();
    bool opened = openGLDisplay(320, 200);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened) << out;
    EXPECT_NE(out.find("GameDisplayName=Window Title\n"), std::string::npos);
    EXPECT_NE(out.find("XF86VidModeExtension-Version "), std::string::npos);
    EXPECT_NE(out.find("glX-Version "), std::string::npos);
    EXPECT_STREQ(GR_Window_GetCaption(), "Window Title");

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(g_XDisplay, g_XWindow, &name));
    EXPECT_STREQ(name, "Window Title");
    XFree(name);
    XWindowAttributes attributes;
    XGetWindowAttributes(g_XDisplay, g_XWindow, &attributes);
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.height, 200);
    EXPECT_EQ(GLWindow.width, 320);
    EXPECT_EQ(GLWindow.height, 200);
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(g_XDisplay, g_XWindow, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 320);
    EXPECT_EQ(hints.max_height, 200);
    XGetWindowAttributes(g_XDisplay, g_DialogWindow, &attributes);
    EXPECT_EQ(attributes.width, 480);
    EXPECT_EQ(attributes.height, 240);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_GT(Display_GetWidth(), 0);

    // The back end draws into the window's back buffer.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Graphics::InitDisplay(nullptr, 320, 200, 0));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("OpenGL: version string "), std::string::npos);
    g_RenderStateManager.FlushAll();
    Graphics::BeginFrame();
    Graphics::ClearAll(static_cast<int>(0xFF0000FFu));
    uint8_t pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    Graphics::EndFrame();
    EXPECT_TRUE(Graphics::SwapFlag());
    if (GLWindow.doubleBuffered) glXSwapBuffers(g_XDisplay, g_XWindow);

    // The screen texture is made at start-up: a render target of the screen size with its GL storage.
    SGLTexture* screen = Display_GetScreenTexture();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GLTexture_GetWidth(screen), 320);
    EXPECT_EQ(GLTexture_GetHeight(screen), 200);
    EXPECT_NE(screen->texture, GL_NAME_NONE);
    EXPECT_NE(screen->framebuffer, 0u);

    // A warp inside the window moves the game's pointer at once; one outside the window leaves it where it
    // was, as the window gets no motion from it.
    Window root = DefaultRootWindow(g_XDisplay), child;
    int windowX = 0, windowY = 0;
    ASSERT_TRUE(XTranslateCoordinates(g_XDisplay, g_XWindow, root, 0, 0, &windowX, &windowY, &child));
    Window_HasFocus = true;
    Display_SetMouse(windowX + 20, windowY + 30);
    EXPECT_EQ(IO_RawState.pointerX, 20);
    EXPECT_EQ(IO_RawState.pointerY, 30);
    for (const auto& outside : {std::pair{-1, 10}, std::pair{320, 10}, std::pair{10, 200}}) {
        Display_SetMouse(windowX + outside.first, windowY + outside.second);
        EXPECT_EQ(IO_RawState.pointerX, 20) << outside.first << "," << outside.second;
        EXPECT_EQ(IO_RawState.pointerY, 30) << outside.first << "," << outside.second;
    }

    // Cursors: values outside 0 .. -22 are ignored.
    GR_Window_SetCursor(-1);
    GR_Window_SetCursor(-23);
    EXPECT_EQ(GR_Window_GetCursor(), -1);
    GR_Window_SetCursor(0);

    // Asking for full screen twice asks the window manager once.
    testing::internal::CaptureStdout();
    GR_Window_SetFullscreen(true);
    GR_Window_SetFullscreen(true);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOccurrences(out, "Set Fullscreen 1\n"), 1);
    GR_Window_SetSize(640, 480);  // ignored while full screen
    EXPECT_FALSE(g_WindowSize.pending);
    GR_Window_SetFullscreen(false);

    Graphics::Shutdown();
    destroyGLWindow();
    EXPECT_EQ(g_XDisplay, nullptr);
    EXPECT_EQ(g_XWindow, 0u);
    EXPECT_FALSE(GR_Window_GetFullscreen());
    GameOptions_SetIniDisplayName(nullptr);
}

// A 2 x 2 PNG: each row an opaque red pixel, then a blue one of alpha 128.
const uint8_t ICON_PNG[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00,
    0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x42, 0x0D, 0x0C,
    0x30, 0x06, 0x00, 0x3E, 0x59, 0x06, 0xFB, 0xC0, 0xE4, 0xFE, 0x7B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Opens the window from a folder whose bundle holds the given "icon.png" (none when bytes is null) and
// returns its "_NET_WM_ICON" property and the console output.
std::vector<unsigned long> WindowIconFrom(const uint8_t* bytes, size_t size, std::string* out)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("glwindow_icon_" + std::to_string(getpid()));
    fs::create_directories(folder / "assets");
    if (bytes != nullptr) {
        FILE* file = std::fopen((folder / "assets" / "icon.png").c_str(), "wb");
        std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    }
    fs::path previous = fs::current_path();
    fs::current_path(folder);
    GLFunctions_UseSystem();
    g_GameOptions.flags = 0;
    testing::internal::CaptureStdout();
    bool opened = openGLDisplay(64, 48);
    *out = testing::internal::GetCapturedStdout();
    fs::current_path(previous);
    fs::remove_all(folder);
    std::vector<unsigned long> property;
    if (!opened) return property;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Atom iconAtom = XInternAtom(g_XDisplay, "_NET_WM_ICON", False);
    if (XGetWindowProperty(g_XDisplay, g_XWindow, iconAtom, 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success && data != nullptr) {
        EXPECT_EQ(type, XInternAtom(g_XDisplay, "CARDINAL", False));
        EXPECT_EQ(format, 32);
        // Xlib hands format-32 data back as longs, sign-extended: the low 32 bits are the cardinal.
        const unsigned long* words = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; i++) property.push_back(words[i] & 0xFFFFFFFFul);
    }
    if (data != nullptr) XFree(data);
    destroyGLWindow();
    return property;
}

TEST(GLWindow, IconComesFromTheBundlesIconPng)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    std::string out;
    std::vector<unsigned long> icon = WindowIconFrom(ICON_PNG, sizeof ICON_PNG, &out);
    EXPECT_NE(out.find("Icon: w=2 h=2\n"), std::string::npos) << out;
    // The line that follows the icon's.
    auto lineAfter = [](const std::string& text, const std::string& line) {
        size_t at = text.find(line);
        if (at == std::string::npos) return std::string("<no line>");
        at += line.size();
        return text.substr(at, text.find('\n', at) - at);
    };
    std::string afterIcon = lineAfter(out, "Icon: w=2 h=2\n");
    EXPECT_EQ(icon, (std::vector<unsigned long>{2, 2, 0xFFFF0000u, 0x800000FFu, 0xFFFF0000u, 0x800000FFu}));

    // A missing icon, and one that does not decode, leave the window without the property.
    const uint8_t damaged[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49};
    const struct {
        const uint8_t* bytes;
        size_t size;
    } noIcon[] = {{nullptr, 0}, {damaged, sizeof damaged}};
    for (const auto& c : noIcon) {
        icon = WindowIconFrom(c.bytes, c.size, &out);
        EXPECT_TRUE(icon.empty()) << c.size;
        EXPECT_EQ(out.find("Icon: "), std::string::npos) << out;
        EXPECT_NE(out.find("DOUBLE BUFFERED"), std::string::npos) << out;
    }

    // An icon larger than one request of the X server is decoded but not given, without a word.
    const int side = 2048;
    std::vector<uint8_t> pixels(size_t(side) * side * 4, 0xFF);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr));
    icon = WindowIconFrom(png.data(), size, &out);
    EXPECT_TRUE(icon.empty());
    EXPECT_EQ(lineAfter(out, "Icon: w=2048 h=2048\n"), afterIcon) << out;
}

// The answer of a finished asynchronous dialog request, as its async event's map: "key=value " for each
// key asked for. The request is taken off the list.
std::string TakeDialogAnswer(int id, std::initializer_list<const char*> keys)
{
    HTTP_REQ_CONTEXT** link = &Async_RequestList;
    while (*link != nullptr && (*link)->id != id) link = &(*link)->next;
    HTTP_REQ_CONTEXT* request = *link;
    if (request == nullptr || request->state != ASYNC_STATE_FINISHED) return "<not finished>";
    int map = -1;
    EXPECT_EQ(request->completion(request, nullptr, &map), ASYNC_DIALOG_EVENT);
    *link = request->next;
    delete request;
    std::string answer;
    CDS_Map* m = DsMapGet(map);
    for (const char* key : keys) {
        Value name = Value_MakeString(key);
        SMapEntry* entry = m != nullptr ? m->Find(&name) : nullptr;
        Value_Free(&name);
        if (entry == nullptr) continue;
        answer += std::string(key) + "=";
        if (Value_IsString(&entry->value))
            answer += std::to_string(std::strlen(Value_GetText(&entry->value))) + " chars ";
        else
            answer += std::to_string(int(entry->value.real)) + " ";
    }
    DestroyDsMap(map);
    return answer;
}

TEST(GLWindow, AsynchronousDialogsShowInTheDialogWindow)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    GLFunctions_UseSystem();
    g_GameOptions.flags = 0;
    testing::internal::CaptureStdout();
    bool opened = openGLDisplay(64, 48);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened) << out;

    // "-noerrors" only keeps runtime errors out of dialogs: a request still shows its dialog.
    g_CommandLine.showErrors = false;
    int input = InputQuery_GetStringAsync("Name?", "", "abc");
    EXPECT_TRUE(g_Dialog->shown);
    InputQuery_AnswerOnScreen(1);
    g_CommandLine.showErrors = true;
    EXPECT_EQ(TakeDialogAnswer(input, {"result", "status"}), "result=3 chars status=1 ");

    // A confirmed login whose user name fills the whole 1024 characters keeps it whole, with no password.
    std::string name(1024, 'n');
    int login = InputQuery_GetLoginAsync(name.c_str(), "pw");
    EXPECT_TRUE(g_Dialog->shown);
    InputQuery_AnswerOnScreen(1);
    EXPECT_EQ(TakeDialogAnswer(login, {"username", "password", "status"}),
              "username=1024 chars password=0 chars status=1025 ");
    EXPECT_EQ(InputQuery_QueueLength(), 0);
    destroyGLWindow();
}

}  // namespace
