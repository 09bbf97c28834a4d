// GameLink: hands the compiled game's generated link tables (from gamedata/) to the runner.
#include "GameConstants.h"

void GameLink_Fill(SGameLink* link)
{
    link->data = nullptr;
    link->dataSize = 0;
    link->globalCount = GAME_GLOBAL_COUNT;
    link->instanceVariableCount = GAME_INSTANCE_VARIABLE_COUNT;
    link->functionCount = GAME_FUNCTION_COUNT;
    link->variables = GameLink_VariableList;
    link->builtins = GameLink_BuiltinList;
    link->functions = GameLink_Functions;
    link->spriteCount = GAME_SPRITE_COUNT;
    link->backgroundCount = GAME_BACKGROUND_COUNT;
    link->fontCount = GAME_FONT_COUNT;
}
