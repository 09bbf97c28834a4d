// gj_user_login(user name, user token): asks the service to confirm a user; answers the request id. The
// name and token wait in gj_tempuser and gj_temptoken until the reply confirms them.
#include "lib/gj_Client.h"

void qvl_Script_gj_user_login(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    std::string user = Gj::ArgText(self, other, argc, args, 0);
    std::string token = Gj::ArgText(self, other, argc, args, 1);
    Gj::Address address("/api/game/v1/users/auth/?game_id=");
    address.Game().Fixed("&username=").Encoded(user).Fixed("&user_token=").Encoded(token);
    double id = Gj::StartGet(self, other, address);
    Gj::SetGlobalText(GLOBAL_gj_tempuser, user);
    Gj::SetGlobalText(GLOBAL_gj_temptoken, token);
    Gj::Record(self, other, id, Gj::CODE_LOGIN);
    Value_SetReal(result, id);
}
