// Function_SaveGame: the saved-game builtins of the game group (game_load, game_save, game_save_buffer,
// game_load_buffer); the game group's table lists them in its own order.
#include "Files/Function/Function_SaveGame.h"

#include <cmath>

#include "Files/Code/Value.h"
#include "Files/Run/Run_SaveGame.h"

namespace {

// Each answers -1 whatever it did; it acts only on exactly one argument of the kind it takes.
bool OneString(int argc, const Value* args)
{
    return argc == 1 && Value_IsString(&args[0]) && args[0].str != nullptr;
}

bool OneReal(int argc, const Value* args)
{
    return argc == 1 && Value_IsReal(&args[0]);
}

int BufferId(const Value* args)
{
    return Real_ToInt32(std::nearbyint(args[0].real));
}

}  // namespace

BUILTIN(F_GameLoad)
{
    (void)self, (void)other;
    Value_SetReal(result, -1.0);
    if (OneString(argc, args)) GameLoad_FromFile(args[0].str);
}

BUILTIN(F_GameSave)
{
    (void)self, (void)other;
    Value_SetReal(result, -1.0);
    if (OneString(argc, args)) GameSave_ToFile(args[0].str);
}

BUILTIN(F_GameSaveBuffer)
{
    (void)self, (void)other;
    Value_SetReal(result, -1.0);
    if (OneReal(argc, args)) GameSave_ToBuffer(BufferId(args));
}

BUILTIN(F_GameLoadBuffer)
{
    (void)self, (void)other;
    Value_SetReal(result, -1.0);
    if (OneReal(argc, args)) GameLoad_QueueBuffer(BufferId(args));
}
