// gj_result_data_count(): the number of records of the last reply read ("fieldnum" of gj_infomap plus
// 1; 1 when there is no "fieldnum").
#include "lib/gj_Client.h"

using namespace Game;

void qvl_Script_gj_result_data_count(CInstance* self, CInstance* other, Value* result, int, Value**)
{
    Value found = Gj::MapFind(self, other, Global(GLOBAL_gj_infomap), std::string("fieldnum"));
    Value_SetReal(result, Value_NumberOrZero(&found) + 1);
    Value_Free(&found);
}
