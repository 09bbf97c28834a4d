// obj_camera: the chase camera. Its draw event puts it on the player and points it away from the player
// (or from a watched object); the motion stage then carries it zoom units along that heading, where the
// projection of CONTROL takes it as the eye point. Zoom, tilt and the right stick act while the player
// has control.
#include <cmath>

#include "lib/GameSupport.h"

using namespace Game;

namespace {

constexpr double ZOOM_STEP = 2;
constexpr double ZOOM_MIN = 8;
constexpr double ZOOM_MAX = 40;
constexpr double TILT_STEP = 2.5;
constexpr double TILT_LIMIT = 90;
constexpr double STICK_SWING = -5;

bool PlayerHasControl()
{
    CInstance* player = First(OBJ_obj_player);
    return player != nullptr && Equal(Slot(player, SLOT_canmove), 1);
}

// zoom moves by step while the player has control and zoom stays within its limits.
void Zoom(double step)
{
    double zoom = Global(GLOBAL_zoom);
    bool room = step < 0 ? Greater(zoom, ZOOM_MIN) : Less(zoom, ZOOM_MAX);
    if (PlayerHasControl() && room) SetGlobal(GLOBAL_zoom, zoom + step);
}

// The first player's ztilt moved by step, written to every player.
void Tilt(CInstance* self, CInstance* other, double step)
{
    double tilt = Slot(First(OBJ_obj_player), SLOT_ztilt) + step;
    With(self, other, OBJ_obj_player, [tilt](CInstance* player, CInstance*) { SetSlot(player, SLOT_ztilt, tilt); });
}

double Bearing(double x1, double y1, double x2, double y2)
{
    return Math_PointDirection(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                               static_cast<float>(y2));
}

}  // namespace

void qvl_Object_obj_camera_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_speed, Global(GLOBAL_zoom));
    SetSlot(self, SLOT_watch, 0);
    SetSlot(self, SLOT_watchobj, -1);
}

void qvl_Object_obj_camera_Step_1(CInstance* self, CInstance* other)
{
    SetVar(self, VAR_speed, Global(GLOBAL_zoom));
    if (PlayerHasControl()) {
        double stick = Gamepad(self, other, BI_gamepad_axis_value, gp_axisrh);
        if (Greater(std::fabs(stick), 0)) SetVar(self, VAR_direction, Var(self, VAR_direction) - std::fabs(stick));
    }
}

void qvl_Object_obj_camera_Step_0(CInstance* self, CInstance* other)
{
    if (Gamepad(self, other, BI_gamepad_button_value, gp_shoulderrb) > 0.5) Zoom(-ZOOM_STEP);
    if (Gamepad(self, other, BI_gamepad_button_value, gp_shoulderlb) > 0.5) Zoom(ZOOM_STEP);
    CInstance* player = First(OBJ_obj_player);
    if (player == nullptr) return;
    if (Less(Gamepad(self, other, BI_gamepad_axis_value, gp_axisrv), 0) && PlayerHasControl() &&
        Greater(Slot(player, SLOT_ztilt), -TILT_LIMIT)) {
        Tilt(self, other, -TILT_STEP);
    }
    if (Greater(Gamepad(self, other, BI_gamepad_axis_value, gp_axisrv), 0) && PlayerHasControl() &&
        Less(Slot(player, SLOT_ztilt), TILT_LIMIT)) {
        Tilt(self, other, TILT_STEP);
    }
}

void qvl_Object_obj_camera_Mouse_60(CInstance*, CInstance*)
{
    Zoom(-ZOOM_STEP);
}

void qvl_Object_obj_camera_Mouse_61(CInstance*, CInstance*)
{
    Zoom(ZOOM_STEP);
}

void qvl_Object_obj_camera_Draw_0(CInstance* self, CInstance* other)
{
    CInstance* player = First(OBJ_obj_player);
    if (player == nullptr) return;  // nothing to follow
    double px = Var(player, VAR_x), py = Var(player, VAR_y);
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    double g = Slot(self, SLOT_g);
    if (Equal(Slot(self, SLOT_watch), 0)) {
        bool control = IO_KeyboardCheck(vk_control);
        bool stickPressed = Gamepad(self, other, BI_gamepad_button_check, gp_stickr) > 0.5;
        if (control != stickPressed) g = Var(player, VAR_direction);
        else if (PlayerHasControl()) g = Bearing(x, y, px, py) + Gamepad(self, other, BI_gamepad_axis_value, gp_axisrh) * STICK_SWING;
        else g = Bearing(x, y, px, py);
    } else if (CInstance* watched = First(static_cast<int>(std::trunc(Slot(self, SLOT_watchobj))))) {
        g = Bearing(px, py, Var(watched, VAR_x), Var(watched, VAR_y));
    }
    // Watching something that does not exist keeps the last heading.
    SetSlot(self, SLOT_g, g);
    SetVar(self, VAR_direction, g + 180);
    SetVar(self, VAR_x, px);
    SetVar(self, VAR_y, py);
}
