// CONTROL: switches its room to 3-D, creates the player and the title overlay when the room has no
// player, and sets the 3-D projection from the player's view every frame.
#include "GameSupport.h"

using namespace Game;

namespace {
constexpr double LookAhead = 10;
constexpr double FieldOfView = 75;
constexpr double Aspect = 1.76;
constexpr double NearPlane = 1;
constexpr double FarPlane = 1000;
}  // namespace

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
        CInstance* camera = First(OBJ_obj_camera);
        double x = Var(viewer, VAR_x), y = Var(viewer, VAR_y), direction = Var(viewer, VAR_direction);
        double z = Slot(viewer, SLOT_z), zdelta = Slot(viewer, SLOT_zdelta), ztilt = Slot(viewer, SLOT_ztilt);
        double lookX = x + Math_LengthdirX(LookAhead, static_cast<float>(direction));
        double lookY = y + Math_LengthdirY(LookAhead, static_cast<float>(direction));
        double lookZ = z + Math_LengthdirY(LookAhead, static_cast<float>(ztilt)) + zdelta;
        Call(viewer, control, BI_d3d_set_projection_ext,
             {Var(camera, VAR_x), Var(camera, VAR_y), z + zdelta, lookX, lookY, lookZ, 0, 0, 1, FieldOfView,
              Aspect, NearPlane, FarPlane});
        Call(viewer, control, BI_d3d_set_hidden, {1});
        SetGlobal(GLOBAL_cameradirection, direction - 90);
    });
}
