// gj_init(game id, private key): the client's globals: nobody logged in, the game's id and key, and the
// two maps of the request record and of the reply being read.
#include "lib/gj_Client.h"

using namespace Game;

void qvl_Script_gj_init(CInstance* self, CInstance* other, Value*, int argc, Value** args)
{
    Value* globals = GameLink_GlobalSlots();
    if (globals == nullptr) return;
    // The key and the session tokens are secrets: never printed, never written into a saved game.
    for (int slot : {GLOBAL_gj_privatekey, GLOBAL_gj_token, GLOBAL_gj_temptoken})
        Variable_MarkSecret(GameLink_GlobalVariableId(slot));
    Gj::SetGlobalText(GLOBAL_gj_user, "");
    Gj::SetGlobalText(GLOBAL_gj_token, "");
    for (int i = 0; i < 2; ++i) {
        Value* target = &globals[i == 0 ? GLOBAL_gj_gameid : GLOBAL_gj_privatekey];
        if (i < argc) Value_Copy(target, args[i]);
        else Value_SetString(target, "");
    }
    SetGlobal(GLOBAL_gj_handletypemap, Call(self, other, BI_ds_map_create));
    SetGlobal(GLOBAL_gj_infomap, Call(self, other, BI_ds_map_create));
    Gj::SetGlobalText(GLOBAL_gj_tempuser, "");
    Gj::SetGlobalText(GLOBAL_gj_temptoken, "");
}
