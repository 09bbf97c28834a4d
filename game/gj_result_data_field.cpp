// gj_result_data_field(field): the field of the first record of the last reply read; undefined when
// absent.
#include "lib/gj_Client.h"

using namespace Game;

void qvl_Script_gj_result_data_field(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    std::string key = "0" + Gj::ArgText(self, other, argc, args, 0);
    Value found = Gj::MapFind(self, other, Global(GLOBAL_gj_infomap), key);
    Value_Free(result);
    *result = found;
}
