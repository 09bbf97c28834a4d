// gj_trophy_get([achieved]): the game's trophies with the logged-in user's progress; called with exactly
// one argument, only the achieved (greater than 0.5) or the unachieved ones. Answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_trophy_get(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    Gj::Address address("/api/game/v1/trophies/?game_id=");
    address.Game().User();
    if (argc == 1) address.Fixed(Game::Greater(Value_NumberOrZero(args[0]), 0.5) ? "&achieved=true" : "&achieved=false");
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_RECORDS, address));
}
