// gj_session_open(): opens a session for the logged-in user; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_session_open(CInstance* self, CInstance* other, Value* result, int, Value**)
{
    Gj::Address address("/api/game/v1/sessions/open/?game_id=");
    address.Game().User();
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_ACKNOWLEDGE, address));
}
