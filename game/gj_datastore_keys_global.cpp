// gj_datastore_keys_global(): the keys of the game's stored data; answers the request id.
#include "lib/gj_Client.h"

void qvl_Script_gj_datastore_keys_global(CInstance* self, CInstance* other, Value* result, int, Value**)
{
    Gj::Address address("/api/game/v1/data-store/get-keys/?game_id=");
    address.Game();
    Value_SetReal(result, Gj::Get(self, other, Gj::CODE_RECORDS, address));
}
