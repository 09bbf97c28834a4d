// gj_scores_get(table_id, limit): the best scores of a table; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_scores_get(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    auto arg = [&](int i) { return Gj::ArgText(self, other, argc, args, i); };
    Gj::Address address("/api/game/v1/scores/?game_id=");
    address.Game()
        .Fixed("&table_id=").Encoded(arg(0))
        .Fixed("&limit=").Encoded(arg(1));
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_SCORES, address));
}
