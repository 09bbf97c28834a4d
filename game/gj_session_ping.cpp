// gj_session_ping(active): keeps the logged-in user's session open, as active (greater than 0.5) or
// idle; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_session_ping(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    bool active = argc > 0 && Game::Greater(Value_NumberOrZero(args[0]), 0.5);
    Gj::Address address("/api/game/v1/sessions/ping/?game_id=");
    address.Game().User().Fixed(active ? "&status=active" : "&status=idle");
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_ACKNOWLEDGE, address));
}
