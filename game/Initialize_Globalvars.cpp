// Initialize_Globalvars: a new game's story flags, spawn point, camera distance, display and gamepad
// options and achievement flags.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Initialize_Globalvars_Create_0(CInstance* self, CInstance* other)
{
    SetGlobal(GLOBAL_pastaon, 0);
    SetGlobal(GLOBAL_checkpointroom, 1);
    SetGlobal(GLOBAL_mirrathetalked, 0);
    SetGlobal(GLOBAL_adandondoorlock, 1);
    SetGlobal(GLOBAL_havegem, 0);
    SetGlobal(GLOBAL_haveCRANK, 0);
    SetGlobal(GLOBAL_spawnx, 64);
    SetGlobal(GLOBAL_spawny, 1408);
    SetGlobal(GLOBAL_enteredbright, 0);
    SetGlobal(GLOBAL_havekey, 0);
    SetGlobal(GLOBAL_gavegem, 0);
    SetGlobal(GLOBAL_zoom, 24);
    // No anti-aliasing, vertical sync on.
    Call(self, other, BI_display_reset, {0, 1});
    Call(self, other, BI_gamepad_set_axis_deadzone, {0, 0.4});
    for (int flag : {GLOBAL_dontfollowme, GLOBAL_youdied, GLOBAL_youdiedother, GLOBAL_townofhumbleorigins,
                     GLOBAL_lapiggie, GLOBAL_imfireproof, GLOBAL_horsebones, GLOBAL_thefillyfromhome,
                     GLOBAL_thelightfromheaven}) {
        SetGlobal(flag, 0);
    }
    Call(self, other, BI_display_reset, {0, 1});
}
