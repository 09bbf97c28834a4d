// gj_session_close(): closes the logged-in user's session; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_session_close(CInstance* self, CInstance* other, Value* result, int, Value**)
{
    Gj::Address address("/api/game/v1/sessions/close/?game_id=");
    address.Game().User();
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_ACKNOWLEDGE, address));
}
