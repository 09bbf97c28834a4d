// SharedLibrary: see the header.
#include "Platform/SharedLibrary.h"

#include <dlfcn.h>

#include "Files/Base/Common.h"

bool SharedLibrary_Load(const char* name, const char* feature, const SLibrarySymbol* symbols, size_t count)
{
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        if (feature != nullptr) g_Console.Output("%s unavailable: %s\n", feature, why != nullptr ? why : name);
        return false;
    }
    void* found[64];
    if (count > sizeof found / sizeof found[0]) {
        if (feature != nullptr) g_Console.Output("%s unavailable: too many functions asked of %s\n", feature, name);
        dlclose(library);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        found[i] = dlsym(library, symbols[i].name);
        if (found[i] == nullptr) {
            if (feature != nullptr) g_Console.Output("%s unavailable: %s has no %s\n", feature, name, symbols[i].name);
            dlclose(library);
            return false;
        }
    }
    for (size_t i = 0; i < count; ++i) *symbols[i].slot = found[i];
    return true;
}
