// gj_user_logout(): forgets the logged-in user and token; the service is not told.
#include "lib/gj_Client.h"

void qvl_Script_gj_user_logout(CInstance*, CInstance*, Value*, int, Value**)
{
    Gj::SetGlobalText(GLOBAL_gj_user, "");
    Gj::SetGlobalText(GLOBAL_gj_token, "");
}
