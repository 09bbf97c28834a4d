// collidecheck(px, py, zlow, zhigh): the game's 3-D collision search. The caller's mask is tried at
// (px, py) against every solid piece whose vertical band overlaps zlow..zhigh with a positive depth; the
// result is the first such piece's id, or 0.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Script_collidecheck(CInstance* self, CInstance* other, Value* result, int argc, Value** args)
{
    double a[4] = {0, 0, 0, 0};
    for (int i = 0; i < argc && i < 4; ++i) a[i] = Value_IsReal(args[i]) ? args[i]->real : 0.0;
    const double px = a[0], py = a[1], zlow = a[2], zhigh = a[3];
    double found = 0;
    With(self, other, OBJ_Solid_Parent, [&](CInstance* piece, CInstance* caller) {
        if (found > 0) return;
        // A band that never got a real (no zbottom or ztop) is left to the mask test alone.
        Value* slots = GameLink_InstanceSlots(piece);
        bool bottomSet = slots != nullptr && Value_IsReal(&slots[SLOT_zbottom]);
        bool topSet = slots != nullptr && Value_IsReal(&slots[SLOT_ztop]);
        if (bottomSet && !Less(Slot(piece, SLOT_zbottom), zhigh)) return;
        if (topSet && !Greater(Slot(piece, SLOT_ztop), zlow)) return;
        double id = Var(piece, VAR_id);
        if (Call(caller, piece, BI_place_meeting, {px, py, id}) > 0.5) found = id;
    });
    Value_SetReal(result, found);
}
