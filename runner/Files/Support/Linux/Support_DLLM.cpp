// Support_DLLM: the Linux side of native library calls: the definition table, opening libraries with the
// dynamic loader, binding symbols and freeing libraries.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_DLL.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Platform/cARRAY.h"

namespace {

// The table grows by this many slots when full; records are never removed and ids never reused.
constexpr int TABLE_GROWTH = 5;

cARRAY_CLASS<SDLLDefinition> s_Definitions;
int s_Count = 0;

// The four entry points handed to a library's "RegisterCallbacks" function, in this order.
typedef void (*TRegisterCallbacks)(void*, void*, void*, void*);

void RegisterCallbacks(void* address)
{
    auto registerCallbacks = reinterpret_cast<TRegisterCallbacks>(address);
    registerCallbacks(reinterpret_cast<void*>(&Async_PostDsMapEvent), reinterpret_cast<void*>(&BuildDsMap),
                      reinterpret_cast<void*>(&DsMapAddRealDirect), reinterpret_cast<void*>(&DsMapAddStringDirect));
}

// The candidate names of a library: the name itself, then, when it has a '.', its base name (up to the
// last '.') in the four patterns. Each name is a memory-manager block the caller frees; returns their count.
int CandidateNames(const char* library, char* names[5])
{
    names[0] = String_Duplicate(library);
    const char* dot = strrchr(library, '.');
    if (dot == nullptr) return 1;
    int baseLength = int(dot - library);
    static const char* const PATTERNS[] = {"%.*s.so", "lib%.*s.so", "%.*s_linux.so", "lib%.*s_linux.so"};
    int count = 1;
    for (const char* pattern : PATTERNS) {
        size_t size = size_t(baseLength) + std::strlen(pattern) + 1;
        names[count] = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
        snprintf(names[count], size, pattern, baseLength, library);
        ++count;
    }
    return count;
}

}  // namespace

SDLLDefinition::~SDLLDefinition()
{
    DLL_FreeShape(this);
    MemoryManager::Free(libraryPath);
    MemoryManager::Free(functionName);
}

int DLL_GetCount()
{
    return s_Count;
}

const SDLLDefinition* DLL_GetDefinition(int id)
{
    if (id < 0 || id >= s_Count) return nullptr;
    return s_Definitions.Get(id);
}

void* DLL_LoadLibrary(const char* name, char* pathOut, int pathOutSize)
{
    if (pathOutSize <= 0) return nullptr;
    pathOut[0] = '\0';
    if (name == nullptr) name = "";
    // An absolute path stands for itself wherever it lies: only a relative name is looked for in the save
    // area and the bundle.
    bool relative = name[0] != '/';
    if (!(relative && LoadSave_SaveFileExists(name) && LoadSave_SaveFileName(pathOut, pathOutSize, name)) &&
        !(relative && LoadSave_BundleFileExists(name) && LoadSave_BundleFileName(pathOut, pathOutSize, name))) {
        // A name the path buffer cannot hold is not opened: its open fails as the system's would.
        if (strlen(name) >= size_t(pathOutSize)) {
            g_Console.Output("error trying to load %s - %s\n", name, strerror(ENAMETOOLONG));
            return nullptr;
        }
        snprintf(pathOut, size_t(pathOutSize), "%s", name);
    }

    // The last definition under the same path decides; a freed one gives null, so the library is opened anew.
    void* handle = nullptr;
    for (int i = 0; i < s_Count; ++i) {
        const SDLLDefinition* definition = s_Definitions.Get(i);
        if (strcmp(definition->libraryPath, pathOut) == 0) handle = definition->libraryHandle;
    }
    if (handle != nullptr) return handle;
    handle = dlopen(pathOut, RTLD_LAZY);
    if (handle == nullptr) {
        const char* error = dlerror();
        g_Console.Output("error trying to load %s - %s\n", pathOut, error != nullptr ? error : "");
    }
    return handle;
}

int DLL_Define(const char* library, const char* function, int callType, int argCount, const int* argTypes,
               int resultType)
{
    // A negative count binds, but no call passes that many arguments.
    if (library == nullptr || function == nullptr || argCount > DLL_MAX_ARGS) return -1;
    if (argCount > DLL_MAX_MIXED_ARGS) {
        for (int i = 0; i < argCount; ++i) {
            if (argTypes[i] != DLL_TYPE_REAL) return -1;
        }
    }

    char* names[5];
    int nameCount = CandidateNames(library, names);
    char path[DLL_PATH_SIZE];
    void* handle = nullptr;
    for (int i = 0; i < nameCount && handle == nullptr; ++i) handle = DLL_LoadLibrary(names[i], path, DLL_PATH_SIZE);
    for (int i = 0; i < nameCount; ++i) MemoryManager::Free(names[i]);
    if (handle == nullptr) return -1;

    dlerror();
    void* address = dlsym(handle, function);
    if (address == nullptr) {
        dlerror();
        return -1;
    }

    auto* definition = new SDLLDefinition();
    definition->libraryPath = String_Duplicate(path);
    definition->libraryHandle = handle;
    definition->functionName = String_Duplicate(function);
    definition->functionAddress = address;
    definition->callType = callType;
    definition->argCount = argCount;
    for (int i = 0; i < argCount; ++i) definition->argTypes[i] = argTypes[i] == DLL_TYPE_STRING ? 1 : 0;
    definition->resultType = resultType == DLL_TYPE_STRING ? 1 : 0;
    if (!DLL_PrepareShape(definition)) {
        delete definition;
        return -1;
    }

    if (s_Count >= s_Definitions.GetLength()) {
        int length = s_Definitions.GetLength();
        s_Definitions.SetLength(length + TABLE_GROWTH);
        for (int i = length; i < length + TABLE_GROWTH; ++i) s_Definitions.Set(i, nullptr);
    }
    s_Definitions.Set(s_Count, definition);
    int id = s_Count++;

    if (strstr(function, "RegisterCallbacks") != nullptr) RegisterCallbacks(address);
    return id;
}

void DLL_Free(const char* libraryPath)
{
    if (libraryPath == nullptr) return;
    bool closed = false;
    for (int i = 0; i < s_Count; ++i) {
        SDLLDefinition* definition = s_Definitions.Get(i);
        if (definition->libraryHandle == nullptr || strcmp(definition->libraryPath, libraryPath) != 0) continue;
        if (!closed) dlclose(definition->libraryHandle);
        closed = true;
        definition->libraryHandle = nullptr;
    }
}

void DLL_FreeAll()
{
    for (int i = 0; i < s_Count; ++i) {
        SDLLDefinition* definition = s_Definitions.Get(i);
        if (definition->libraryHandle != nullptr) DLL_Free(definition->libraryPath);
    }
}
