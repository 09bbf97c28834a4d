// gj_datastore_remove_global(key): removes the game's stored data under key; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_datastore_remove_global(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    auto arg = [&](int i) { return Gj::ArgText(self, other, argc, args, i); };
    Gj::Address address("/api/game/v1/data-store/remove/?game_id=");
    address.Game()
        .Fixed("&key=").Encoded(arg(0));
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_ACKNOWLEDGE, address));
}
