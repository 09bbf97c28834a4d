// LeakCheckM: what the sanitizer build does so that its leak check at exit sees only the runner's own leaks.
//
// The GL driver (and LLVM under a software one) is loaded when the X display's GLX connection starts and
// unloaded when the display closes. Whatever it made once per process and keeps in its globals (on some
// processors a cache-topology table) then looks leaked to the check at exit, and its allocation stack ends in a
// module that is no longer there. Keeping every library loaded until exit leaves such memory reachable, as it
// is in a plain build; the suppressions below cover memory that a driver drops on its own. They name only
// modules that the runner never calls directly (it reaches the driver through libGL and libGLX, which are not
// named), and no driver calls back into the runner, so no allocation of the runner's own has one of them on
// its stack: a leak of the runner's, the game's or the tools' code still fails the check.
#include "Files/Platform/Linux/LeakCheckM.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUNNER_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RUNNER_LEAK_CHECKED 1
#endif

#if defined(RUNNER_LEAK_CHECKED)

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

void LeakCheck_KeepLoadedLibraries()
{
    // The names are gathered first: dlopen is not called while the loader's list is being walked.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // A handle that is never closed, of a library marked to stay: later closes leave it in memory.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// Read by the leak check of every sanitized program that links this unit, whatever its environment.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libglapi.so\n";
}

#else

void LeakCheck_KeepLoadedLibraries() {}

#endif
