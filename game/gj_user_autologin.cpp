// gj_user_autologin(): takes the user name and token from the launch parameters "gjapi_username=..." and
// "gjapi_token=..." (parameter 0 is not examined; a later one wins). Answers 1, or 0 when there are
// fewer than two parameters. The service is not asked, so a name found logs the user in at once.
#include "lib/gj_Client.h"

using namespace Game;

void qvl_Script_gj_user_autologin(CInstance* self, CInstance* other, Value* result, int, Value**)
{
    Value_SetReal(result, 0);
    if (Call(self, other, BI_parameter_count) < 2) return;
    for (int i = 1; i < Call(self, other, BI_parameter_count); ++i) {
        Value parameter = CallValue(self, other, BI_parameter_string, {i});
        std::string p = Gj::Text(self, other, &parameter);
        Value_Free(&parameter);
        size_t equals = p.find('=');
        std::string key = equals == std::string::npos ? "" : p.substr(0, equals);
        std::string value = equals == std::string::npos ? p : p.substr(equals + 1);
        if (key == "gjapi_username") Gj::SetGlobalText(GLOBAL_gj_user, value);
        else if (key == "gjapi_token") Gj::SetGlobalText(GLOBAL_gj_token, value);
    }
    Value_SetReal(result, 1);
}
