// gj_datastore_get_user(key): the logged-in user's stored data under key, in the dump format; answers the
// request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_datastore_get_user(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    auto arg = [&](int i) { return Gj::ArgText(self, other, argc, args, i); };
    Gj::Address address("/api/game/v1/data-store/?format=dump&game_id=");
    address.Game().User()
        .Fixed("&key=").Encoded(arg(0));
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_DUMP, address));
}
