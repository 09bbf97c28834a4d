// gj_result_error(): the failure message of the last reply read ("error" of gj_infomap), undefined
// when there is none.
#include "lib/gj_Client.h"

using namespace Game;

void qvl_Script_gj_result_error(CInstance* self, CInstance* other, Value* result, int, Value**)
{
    Value found = Gj::MapFind(self, other, Global(GLOBAL_gj_infomap), std::string("error"));
    Value_Free(result);
    *result = found;
}
