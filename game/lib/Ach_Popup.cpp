// Ach_Popup: the shared events of the trophy pop-ups (see the header).
#include "Ach_Popup.h"

using namespace Game;

namespace Ach {

namespace {

// The rise lasts 32 steps (33 - 1) and so does the fall (187 - 155). At SLIDE_STEP 2 that is 64
// pixels each way, so the sprite ends at the y it started from. Moving one bound alone would leave
// it off that line.
constexpr double RISE_STEPS = 33;     // steps 1 to 32 move up
constexpr double FALL_AFTER = 155;    // steps 156 to 187 move down
constexpr double LIFE_STEPS = 187;
constexpr double SLIDE_STEP = 2;
constexpr double OVERLAY_WIDTH = 480;
constexpr double OVERLAY_HEIGHT = 272;
constexpr double LOOK_DISTANCE = 10;
constexpr double RAISED_ROOM = 6;     // the room whose eye stands higher
constexpr double RAISED_EYE = 25;

double LengthdirX(double length, double direction)
{
    return Math_LengthdirX(static_cast<float>(length), static_cast<float>(direction));
}

double LengthdirY(double length, double direction)
{
    return Math_LengthdirY(static_cast<float>(length), static_cast<float>(direction));
}

}  // namespace

// The timer starts whether or not anyone is logged in, so the slide still plays without a user.
// The request id that gj_trophy_add answers is dropped.
void Create(CInstance* self, CInstance* other, const char* trophyId)
{
    SetSlot(self, SLOT_timer, 0);
    if (CallScript(self, other, SCRIPT_gj_user_isloggedin) > 0.5) CallScript(self, other, SCRIPT_gj_trophy_add, {trophyId});
}

// The timer grows before the tests, so the first step sees 1. LIFE_STEPS is matched by equality,
// so the timer has to pass through 187 exactly for the pop-up to go.
void Step(CInstance* self, CInstance*)
{
    double timer = Slot(self, SLOT_timer) + 1;
    SetSlot(self, SLOT_timer, timer);
    if (Less(timer, RISE_STEPS)) SetVar(self, VAR_y, Var(self, VAR_y) - SLIDE_STEP);
    if (Greater(timer, FALL_AFTER)) SetVar(self, VAR_y, Var(self, VAR_y) + SLIDE_STEP);
    if (Equal(timer, LIFE_STEPS)) Instance_Destroy(self);
}

void Draw(CInstance* self, CInstance* other)
{
    Call(self, other, BI_d3d_set_projection_ortho, {0, 0, OVERLAY_WIDTH, OVERLAY_HEIGHT, 0});
    Call(self, other, BI_draw_sprite, {Var(self, VAR_sprite_index), 0, Var(self, VAR_x), Var(self, VAR_y)});
    if (!Instance_Exists(self, other, OBJ_Player_Parent)) return;
    // The room is read once from the pop-up, then captured by value for the viewers.
    bool raised = Equal(Var(self, VAR_room), RAISED_ROOM);
    With(self, other, OBJ_Player_Parent, [raised](CInstance* viewer, CInstance* caller) {
        // The eye stands where the camera is; without a camera, at the viewer itself.
        CInstance* camera = First(OBJ_obj_camera);
        CInstance* eye = camera != nullptr ? camera : viewer;
        double x = Var(viewer, VAR_x), y = Var(viewer, VAR_y), direction = Var(viewer, VAR_direction);
        double z = Slot(viewer, SLOT_z), zdelta = Slot(viewer, SLOT_zdelta);
        double height = z + (raised ? RAISED_EYE : 0) + zdelta;
        // The raise lifts the eye but not the point looked at. With z, zdelta and ztilt at 0 in
        // room 6, the eye is at 25 and the target at 0, so the view tips downwards.
        Call(viewer, caller, BI_d3d_set_projection_ext,
             {Var(eye, VAR_x), Var(eye, VAR_y), height, x + LengthdirX(LOOK_DISTANCE, direction),
              y + LengthdirY(LOOK_DISTANCE, direction),
              z + LengthdirY(LOOK_DISTANCE, Slot(viewer, SLOT_ztilt)) + zdelta, 0, 0, 1, 75, 1.76, 1, 1000});
        SetGlobal(GLOBAL_cameradirection, direction - 90);
    });
}

}  // namespace Ach
