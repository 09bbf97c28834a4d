// CommandLine_fuzz: libFuzzer target over the command line: the input's zero-separated pieces are the
// program arguments; the first pass's line is built from them and applied, then a chained game named by
// the first two pieces is queued and its restart line built and applied, as a game_change does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The restart line is echoed on the console; nobody reads it here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size > 0x4000) return 0;
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    std::vector<std::string> pieces(1, "runner");
    pieces.emplace_back();
    for (size_t i = 0; i < size; i++) {
        if (input[i] == 0) pieces.emplace_back();
        else pieces.back() += char(input[i]);
    }
    std::vector<char*> argv;
    for (std::string& piece : pieces) argv.push_back(piece.data());
    argv.push_back(nullptr);

    char* line = CommandLine_Build(int(pieces.size()), argv.data());
    CommandLine_Parse(line);
    MemoryManager::Free(line);

    CommandLine_QueueGame(pieces[1].c_str(), pieces.size() > 2 && !pieces[2].empty() ? pieces[2].c_str() : nullptr);
    CommandLine_BuildRestart();
    CommandLine_Parse(Run_CommandLine);

    CommandLine_FreeAll();
    Run_ChainedGame = false;
    Run_RestartFlag = false;
    return 0;
}
