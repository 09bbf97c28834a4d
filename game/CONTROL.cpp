// CONTROL: switches its room to 3-D, creates the player and the title overlay when the room has no
// player, and sets the 3-D projection from the player's view every frame.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_CONTROL_Create_0(CInstance*, CInstance*)
{
    SetGlobal(GLOBAL_cameradirection, 0);
}

void qvl_Object_CONTROL_Other_4(CInstance* self, CInstance* other)
{
    Call(self, other, BI_d3d_start);
    if (!Instance_Exists(self, other, OBJ_obj_player)) {
        Instance_Create(static_cast<float>(Var(self, VAR_x)), static_cast<float>(Var(self, VAR_y)), OBJ_obj_player);
        Instance_Create(0, 0, OBJ_obj_overlay);
    }
}

void qvl_Object_CONTROL_Draw_0(CInstance* self, CInstance* other)
{
    Draw_SetColour(c_white);
    if (!Instance_Exists(self, other, OBJ_Player_Parent)) return;
    With(self, other, OBJ_Player_Parent, [](CInstance* viewer, CInstance* control) {
        ViewpointProjection(viewer, control);
        Call(viewer, control, BI_d3d_set_hidden, {1});
        SetGlobal(GLOBAL_cameradirection, Var(viewer, VAR_direction) - 90);
    });
}
