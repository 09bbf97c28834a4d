// Brommet_FunctionsM: the Linux platform builtins and the platform queries behind them.
// The builtins arrive with the builtin registry; the window queries are here already.
#include "Files/Function/Linux/Brommet_FunctionsM.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include "Files/Platform/Linux/TFormM.h"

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

double Platform_OpenURL(const char* url)
{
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

const char* Platform_GetLanguage()
{
    static char language[3] = "en";
    // The locale the environment names, read without making it the process's locale (that would change
    // how numbers are written and read everywhere).
    const char* name = std::getenv("LC_ALL");
    if (name == nullptr || name[0] == '\0') name = std::getenv("LANG");
    if (name == nullptr || name[0] == '\0') name = "C";
    {
        language[0] = name[0];
        language[1] = name[0] != '\0' ? name[1] : '\0';
        language[2] = '\0';
    }
    return language;
}

double Platform_GetDisplayDPIX()
{
    return g_DisplayDpiX;
}

double Platform_GetDisplayDPIY()
{
    return g_DisplayDpiY;
}
