// gj_datastore_update_user(key, value, operation): changes the logged-in user's stored data under key;
// answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_datastore_update_user(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    auto arg = [&](int i) { return Gj::ArgText(self, other, argc, args, i); };
    Gj::Address body("game_id=");
    body.Game().User()
        .Fixed("&key=").Encoded(arg(0))
        .Fixed("&value=").Encoded(arg(1))
        .Fixed("&operation=").Encoded(arg(2));
    Value_SetReal(result, Gj::Post(self, other, Gj::CODE_RECORDS, "/api/game/v1/data-store/update/", body));
}
