// gj_trophy_add(trophy_id): marks a trophy achieved for the logged-in user; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_trophy_add(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    auto arg = [&](int i) { return Gj::ArgText(self, other, argc, args, i); };
    Gj::Address address("/api/game/v1/trophies/add-achieved/?game_id=");
    address.Game().User()
        .Fixed("&trophy_id=").Encoded(arg(0));
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_ACKNOWLEDGE, address));
}
