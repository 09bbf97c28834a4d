// Program entry of the runner.
#include <cstdio>

#include "Files/Base/Common.h"
#include "Platform/MemoryManager.h"

int main(int, char**)
{
    g_Console.Output("Runner for Linux\n");
    MemoryManager::Init();
    g_Console.Output("MemoryManager allocated: %d\n", MemoryManager::BytesInUse());
    return 0;
}
