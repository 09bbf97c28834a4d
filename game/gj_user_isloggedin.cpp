// gj_user_isloggedin(): 1 while gj_user holds a non-empty text, else 0.
#include "lib/gj_Client.h"

void qvl_Script_gj_user_isloggedin(CInstance*, CInstance*, Value* result, int, Value**)
{
    Value_SetReal(result, Gj::GlobalText(GLOBAL_gj_user).empty() ? 0 : 1);
}
