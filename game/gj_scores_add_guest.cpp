// gj_scores_add_guest(table_id, score, sort, extra_data, guest): adds a score under a guest name; answers
// the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_scores_add_guest(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    auto arg = [&](int i) { return Gj::ArgText(self, other, argc, args, i); };
    Gj::Address address("/api/game/v1/scores/add/?game_id=");
    address.Game()
        .Fixed("&guest=").Encoded(arg(4))
        .Fixed("&table_id=").Encoded(arg(0))
        .Fixed("&score=").Encoded(arg(1))
        .Fixed("&sort=").Encoded(arg(2))
        .Fixed("&extra_data=").Encoded(arg(3));
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_ACKNOWLEDGE, address));
}
