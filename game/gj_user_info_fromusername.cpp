// gj_user_info_fromusername(user name): a user's record by name; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_user_info_fromusername(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    auto arg = [&](int i) { return Gj::ArgText(self, other, argc, args, i); };
    Gj::Address address("/api/game/v1/users/?game_id=");
    address.Game()
        .Fixed("&username=").Encoded(arg(0));
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_RECORDS, address));
}
