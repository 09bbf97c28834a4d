// gj_result_clear(): empties gj_infomap, the fields of the last reply read.
#include "lib/gj_Client.h"

using namespace Game;

void qvl_Script_gj_result_clear(CInstance* self, CInstance* other, Value*, int, Value**)
{
    Call(self, other, BI_ds_map_clear, {Global(GLOBAL_gj_infomap)});
}
