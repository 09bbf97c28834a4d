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
    // The slots are set only once every function is found: a library that lacks one leaves them all null.
    for (size_t i = 0; i < count; ++i) {
        if (dlsym(library, symbols[i].name) == nullptr) {
            if (feature != nullptr) g_Console.Output("%s unavailable: %s has no %s\n", feature, name, symbols[i].name);
            dlclose(library);
            return false;
        }
    }
    for (size_t i = 0; i < count; ++i) *symbols[i].slot = dlsym(library, symbols[i].name);
    return true;
}
