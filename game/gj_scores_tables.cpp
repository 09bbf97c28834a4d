// gj_scores_tables(): the game's score tables; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_scores_tables(CInstance* self, CInstance* other, Value* result, int, Value**)
{
    Gj::Address address("/api/game/v1/scores/tables/?game_id=");
    address.Game();
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_RECORDS, address));
}
