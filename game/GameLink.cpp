// GameLink: the compiled game's link block (for now a game with no compiled functions, variables or
// builtin calls; the generated link tables replace this).
#include "Files/Code/Code_GameLink.h"

void GameLink_Fill(SGameLink* link)
{
    link->data = nullptr;
    link->dataSize = 0;
    link->globalCount = 0;
    link->instanceVariableCount = 0;
    link->functionCount = 0;
    link->variables = nullptr;
    link->builtins = nullptr;
    link->functions = nullptr;
}
