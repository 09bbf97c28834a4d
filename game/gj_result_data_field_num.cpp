// gj_result_data_field_num(field, num): the field of record num of the last reply read; undefined when
// absent. The key is the record number as the builtin string writes it, so 1.5 finds nothing.
#include "lib/gj_Client.h"

using namespace Game;

void qvl_Script_gj_result_data_field_num(CInstance* self, CInstance* other, Value* result, int argc,
                                         Value** args)
{
    std::string key = Gj::ArgText(self, other, argc, args, 1) + Gj::ArgText(self, other, argc, args, 0);
    Value found = Gj::MapFind(self, other, Global(GLOBAL_gj_infomap), key);
    Value_Free(result);
    *result = found;
}
