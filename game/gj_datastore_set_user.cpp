// gj_datastore_set_user(key, data): stores data under key for the logged-in user; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_datastore_set_user(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    auto arg = [&](int i) { return Gj::ArgText(self, other, argc, args, i); };
    Gj::Address body("game_id=");
    body.Game().User()
        .Fixed("&key=").Encoded(arg(0))
        .Fixed("&data=").Encoded(arg(1));
    Value_SetReal(result, Gj::Post(self, other, Gj::CODE_ACKNOWLEDGE, "/api/game/v1/data-store/set/", body));
}
