// PlatformM: the Linux side of the platform operations (see the header).
#include "Files/Platform/Linux/PlatformM.h"

#include <GL/gl.h>
#include <glob.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Support/Support_Data_Structures.h"

#include "Files/Platform/Linux/TFormM.h"
#include "Platform/MemoryManager.h"

namespace {

std::string GLText(GLenum name)
{
    // Without the loaded entry points (no display yet) the strings are empty.
    const GLubyte* text = g_GL.GetString != nullptr ? g_GL.GetString(name) : nullptr;
    char buffer[2048 + 1];
    std::snprintf(buffer, sizeof buffer, "%.*s", 2047, text != nullptr ? reinterpret_cast<const char*>(text) : "");
    return buffer;
}

void AddMatches(iconv_t converter, const char* pattern, void (*add)(const char* name))
{
    if (pattern == nullptr) return;
    glob_t found = {};
    if (glob(pattern, 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            const char* path = found.gl_pathv[i];
            const char* slash = std::strrchr(path, '/');
            const char* name = slash != nullptr ? slash + 1 : path;
            size_t length = std::strlen(name) + 1;
            std::vector<char> converted(length * 3 + 1, '\0');
            char* in = const_cast<char*>(name);
            char* out = converted.data();
            size_t inLeft = length, outLeft = converted.size() - 1;
            if (converter == iconv_t(-1) || iconv(converter, &in, &inLeft, &out, &outLeft) == size_t(-1))
                add(name);  // a name that cannot be converted is listed as its bytes stand
            else
                add(converted.data());
        }
    }
    globfree(&found);
}

}  // namespace

double Platform_GetOSType()
{
    return 6.0;
}

double Platform_GetWindowWidth()
{
    return static_cast<double>(g_WindowSize.width);
}

double Platform_GetWindowHeight()
{
    return static_cast<double>(g_WindowSize.height);
}

double Platform_GetOSVersion()
{
    FILE* pipe = popen("lsb_release -r", "r");
    if (pipe == nullptr) return -1.0;
    char line[256] = {};
    char last[256] = {};
    while (fgets(line, sizeof line, pipe) != nullptr) memcpy(last, line, sizeof last);
    pclose(pipe);
    // Skip the label and its colon: every character after "9" in code order.
    const char* number = last;
    while (*number != '\0' && *number > '9') ++number;
    return atof(number);
}

namespace {

void (*s_UrlOpener)(const char* url) = nullptr;

}  // namespace

void Platform_SetUrlOpener(void (*opener)(const char* url))
{
    s_UrlOpener = opener;
}

double Platform_OpenURL(const char* url)
{
    if (url == nullptr) return 0.0;
    if (s_UrlOpener != nullptr) {
        s_UrlOpener(url);
        return 0.0;
    }
    // The opener runs in a grandchild, so no child is left for the runner to wait for.
    pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            execl("/usr/bin/xdg-open", url, url, static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0) waitpid(child, nullptr, 0);
    return 0.0;
}

void Platform_CloudStringSave(const char*, const char*, TAsyncCompletion) {}

void Platform_CloudSynchronise(TAsyncCompletion) {}

// The name that setlocale(LC_ALL, "") gives for the locale: the categories' one name, or, when they differ,
// the composite "LC_CTYPE=...;LC_NUMERIC=...;..." of which only the start matters here.
static const char* LocaleName(locale_t locale)
{
    static const int CATEGORIES[] = {LC_CTYPE,   LC_NUMERIC, LC_TIME,    LC_COLLATE,   LC_MONETARY,   LC_MESSAGES,
                                     LC_PAPER,   LC_NAME,    LC_ADDRESS, LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION};
    const char* first = nl_langinfo_l(_NL_LOCALE_NAME(LC_CTYPE), locale);
    for (int category : CATEGORIES) {
        if (std::strcmp(nl_langinfo_l(_NL_LOCALE_NAME(category), locale), first) != 0) return "LC_CTYPE=";
    }
    return first;
}

const char* Platform_GetLanguage()
{
    static char language[3] = "en";
    // The locale the environment names, loaded on its own without making it the process's locale (that
    // would change how numbers are written and read everywhere). One the system cannot load leaves the
    // previous answer.
    locale_t locale = newlocale(LC_ALL_MASK, "", locale_t(0));
    if (locale == locale_t(0)) return language;
    const char* name = LocaleName(locale);
    language[0] = name[0];
    language[1] = name[0] != '\0' ? name[1] : '\0';
    language[2] = '\0';
    freelocale(locale);
    return language;
}

const char* Platform_GetRegion() { return "us"; }

float Platform_GetDisplayDPIX() { return g_DisplayDpiX; }
float Platform_GetDisplayDPIY() { return g_DisplayDpiY; }

int Platform_GetOSInfo()
{
    int map = DsMapCreate();
    DsMapAddStringDirect(map, "gl_vendor_string", GLText(GL_VENDOR).c_str());
    DsMapAddStringDirect(map, "gl_renderer_string", GLText(GL_RENDERER).c_str());
    DsMapAddStringDirect(map, "gl_version_string", GLText(GL_VERSION).c_str());
    return map;
}

void Platform_FindFiles(void (*add)(const char* name), const char* firstPattern, const char* secondPattern, double)
{
    if (add == nullptr) return;
    std::string encoding = "UTF-8";
    const char* lang = std::getenv("LANG");
    const char* dot = lang != nullptr ? std::strchr(lang, '.') : nullptr;
    if (dot != nullptr && dot[1] != '\0') encoding = dot + 1;
    iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    AddMatches(converter, firstPattern, add);
    AddMatches(converter, secondPattern, add);
    if (converter != iconv_t(-1)) iconv_close(converter);
}

const char* Platform_GetPlayerName() { return "player"; }

int Platform_GetDevice() { return -1; }

int Platform_GetDisplayOrientation() { return 0; }

void Platform_GetDeviceID(char** text)
{
    static const char ID[] = "no-device-ident00";  // the 17-character placeholder
    if (text == nullptr) return;
    MemoryManager::Free(*text);
    *text = static_cast<char*>(MemoryManager::Alloc(sizeof ID, __FILE__, __LINE__, false));
    std::memcpy(*text, ID, sizeof ID);
}

char* Platform_GetExtraReportInfo() { return nullptr; }

const char* Platform_GetOpenFileName(const char*, const char*, const char*, const char*) { return nullptr; }

const char* Platform_GetSaveFileName(const char*, const char*, const char*, const char*) { return nullptr; }
