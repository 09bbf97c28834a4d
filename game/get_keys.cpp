// get_keys(): samples the walking keys A, D, W and S into the caller's k_l, k_r, k_u and k_d.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Script_get_keys(CInstance* self, CInstance*, Value*, int, Value**)
{
    SetSlot(self, SLOT_k_l, IO_KeyboardCheck('A') ? 1 : 0);
    SetSlot(self, SLOT_k_r, IO_KeyboardCheck('D') ? 1 : 0);
    SetSlot(self, SLOT_k_u, IO_KeyboardCheck('W') ? 1 : 0);
    SetSlot(self, SLOT_k_d, IO_KeyboardCheck('S') ? 1 : 0);
}
