// gj_result_id(): the request id of the running async HTTP event ("id" of async_load); undefined when
// the event's map has none. Outside an async event async_load names no map: the map builtin's report,
// and undefined.
#include "lib/gj_Client.h"

using namespace Game;

void qvl_Script_gj_result_id(CInstance* self, CInstance* other, Value* result, int, Value**)
{
    double event = Var(self, VAR_async_load);
    Value id = Gj::MapFind(self, other, event, std::string("id"));
    Value_Free(result);
    *result = id;
}
