// gj_trophy_get_id(trophy_id): one trophy with the logged-in user's progress; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_trophy_get_id(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    auto arg = [&](int i) { return Gj::ArgText(self, other, argc, args, i); };
    Gj::Address address("/api/game/v1/trophies/?game_id=");
    address.Game().User()
        .Fixed("&trophy_id=").Encoded(arg(0));
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_RECORDS, address));
}
