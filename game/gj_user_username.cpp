// gj_user_username(): a copy of gj_user.
#include "lib/gj_Client.h"

void qvl_Script_gj_user_username(CInstance*, CInstance*, Value* result, int, Value**)
{
    if (Value* globals = GameLink_GlobalSlots()) Value_Copy(result, &globals[GLOBAL_gj_user]);
}
