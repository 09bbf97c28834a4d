// obj_player: the pony the user steers: its movement state, the key sampling, walking with acceleration
// and friction, stepping up and falling onto the solid pieces, head bobbing, falling out of the world,
// the scripted walk of cutscenes, and its collisions and key actions (walls, room exits, speaking,
// restarting the room, full screen).
#include <cmath>

#include "lib/FillyModel.h"

using namespace Game;

namespace {

constexpr int TALL_ROOM = 42;  // the room whose player stands 120 high
constexpr double HEIGHT = 30;
constexpr double TALL_HEIGHT = 120;
constexpr double EYE_RATIO = 0.8;
constexpr double GRAVITY = 0.25;
constexpr double MOVE_SPEED_MAX = 4;
// Gravity takes 0.25 from zspeed per airborne step, so a fall from rest needs 32 steps, and 124
// units of drop, to reach -8.
constexpr double TERMINAL_VELOCITY = 8;
constexpr double ACCEL = 0.24;
constexpr double FRICTION = 0.92;
constexpr double STEP_UP = 8;
constexpr double WORLD_BOTTOM = -1000;
constexpr double SCRIPTED_WALK_SPEED = 3;
constexpr double STICK_TURN = -4;
constexpr double TALK_RANGE = 48;
constexpr double GUIDE_RANGE = 128;
constexpr int SOUND_LANDING = 0;
constexpr int SOUND_FALL_OUT = 2;
constexpr int SOUND_PRIORITY = 10;
constexpr int PLAYER_SPRITE = 12;

constexpr int KEY_E = 69;

constexpr double MODEL_TURN = 270;  // the model's head lies towards -y; direction 0 points along +x

// median(-movespeedmax, speed, movespeedmax)
double Clamp(CInstance* self, CInstance* other, double speed)
{
    // The middle one of three values: with a limit of 4, a speed of 5 gives 4, -5 gives -4 and 3
    // stays 3.
    double limit = Slot(self, SLOT_movespeedmax);
    return Call(self, other, BI_median, {-limit, speed, limit});
}

// Adds sign × lengthdir(accel, angle) to both speeds, each clamped on its own.
void Accelerate(CInstance* self, CInstance* other, double angle, double sign)
{
    // Room y grows downward, so an angle of 90 gives a negative dy. Since each axis has its own
    // clamp, a diagonal can reach about 5.66 with a limit of 4.
    float accel = static_cast<float>(Slot(self, SLOT_accel));
    double dx = Math_LengthdirX(accel, static_cast<float>(angle));
    double dy = Math_LengthdirY(accel, static_cast<float>(angle));
    SetSlot(self, SLOT_xspeed, Clamp(self, other, Slot(self, SLOT_xspeed) + sign * dx));
    SetSlot(self, SLOT_yspeed, Clamp(self, other, Slot(self, SLOT_yspeed) + sign * dy));
}

// px, py and the band are a place to try, not necessarily where the pony is. Callers take a result
// above 0.5 as a hit and MoveAxis uses it as the id of the piece touched.
double CollideCheck(CInstance* self, CInstance* other, double px, double py, double zlow, double zhigh)
{
    return CallScript(self, other, SCRIPT_collidecheck, {px, py, zlow, zhigh});
}

// Moves feet and head together, so a later CollideCheck in the same step reads the new height.
// zheight must be set first.
void SetBand(CInstance* self, double z)
{
    SetSlot(self, SLOT_z, z);
    SetSlot(self, SLOT_zbottom, z);
    SetSlot(self, SLOT_ztop, z + Slot(self, SLOT_zheight));
}

// One axis of the walk: move by the speed, step up onto a piece within reach of the feet, or stop.
void MoveAxis(CInstance* self, CInstance* other, int posVar, int prevVar, int speedSlot)
{
    double speed = Slot(self, speedSlot);
    if (!Greater(std::fabs(speed), 0)) return;
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    if (posVar == VAR_x) x += speed;
    else y += speed;
    // Looks before moving, with this axis advanced and the other as it stands. x goes first, so
    // the y pass already starts from the new x.
    double touch = CollideCheck(self, other, x, y, Slot(self, SLOT_zbottom), Slot(self, SLOT_ztop));
    SetSlot(self, SLOT_touch, touch);
    if (!Greater(touch, 0.5)) {
        SetVar(self, posVar, Var(self, posVar) + speed);
        return;
    }
    double top = Slot(First(static_cast<int>(touch)), SLOT_ztop);
    // The gap counts both ways and must stay under 8: from feet at 0, a top at 6 is stepped onto,
    // a top at -6 is stepped down to, and a top at 8 blocks.
    if (Less(std::fabs(Slot(self, SLOT_zbottom) - top), STEP_UP)) {
        SetBand(self, top);
        SetVar(self, posVar, Var(self, posVar) + speed);
    } else {
        // Only the blocked axis goes back and loses its speed, which lets the pony slide along a
        // wall with the other one.
        SetVar(self, posVar, Var(self, prevVar));
        SetSlot(self, speedSlot, 0);
    }
}

void MouseLook(CInstance* self, CInstance* other)
{
    // Half the window is cut to a whole pixel so that the point measured against is the very point
    // the mouse is set back to; with a fraction left in, an odd window size could turn the view by
    // itself.
    double w = std::trunc(Call(self, other, BI_window_get_width) / 2);
    double h = std::trunc(Call(self, other, BI_window_get_height) / 2);
    // A cursor 30 pixels right of the centre gives -30 / 3 * 0.8 * 1.3 = -10.4 degrees, a
    // clockwise turn. One 50 pixels below it adds 12 to ztilt, which stays within -90 to 90.
    double turn = ((w - Call(self, other, BI_window_mouse_get_x)) / 3) * 0.8 * 1.3;
    SetVar(self, VAR_direction, Var(self, VAR_direction) + turn);
    double tilt = Slot(self, SLOT_ztilt) + (h - Call(self, other, BI_window_mouse_get_y)) * (-0.24);
    SetSlot(self, SLOT_ztilt, Call(self, other, BI_median, {-90, 90, tilt}));
    // Without this return to the centre the same offset would be applied again in the next step
    // and the view would keep turning.
    Call(self, other, BI_window_mouse_set, {w, h});
}

void Walk(CInstance* self, CInstance* other)
{
    double direction = Var(self, VAR_direction);
    bool forwardKey = Equal(Slot(self, SLOT_k_u), 1);
    bool forwardPad = Less(Gamepad(self, other, BI_gamepad_axis_value, gp_axislv), 0);
    if (forwardKey != forwardPad) Accelerate(self, other, direction, 1);
    bool backKey = Equal(Slot(self, SLOT_k_d), 1);
    bool backPad = Greater(Gamepad(self, other, BI_gamepad_axis_value, gp_axislv), 0);
    if (backKey != backPad) Accelerate(self, other, direction, -1);
    // Directions grow anticlockwise, so +90 is the pony's left and -90 its right. These pushes add
    // to the forward or backward one.
    if (Greater(Slot(self, SLOT_k_l), 0.5)) Accelerate(self, other, direction + 90, 1);
    if (Greater(Slot(self, SLOT_k_r), 0.5)) Accelerate(self, other, direction - 90, 1);
}

bool AnyWalkKey(CInstance* self)
{
    for (int key : {SLOT_k_u, SLOT_k_l, SLOT_k_r, SLOT_k_d}) {
        if (Equal(Slot(self, key), 1)) return true;
    }
    return false;
}

void Fall(CInstance* self, CInstance* other)
{
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    double zspeed = Slot(self, SLOT_zspeed);
    // Probes the band one unit lower than the coming move. At rest zspeed is 0, so this asks
    // whether something lies within a unit under the feet.
    double below = CollideCheck(self, other, x, y, Slot(self, SLOT_zbottom) - 1 + zspeed,
                                Slot(self, SLOT_ztop) - 1 + zspeed);
    if (!Greater(below, 0.5)) {
        // The old zspeed moves the pony before gravity changes it, so the first step off a ledge
        // drops nothing. Just z moves here; Step_2 brings zbottom and ztop after it.
        SetSlot(self, SLOT_z, Slot(self, SLOT_z) + zspeed);
        double terminal = Slot(self, SLOT_terminalvelocity);
        zspeed = std::max(-terminal, zspeed - Slot(self, SLOT_zgravity));
        SetSlot(self, SLOT_zspeed, zspeed);
        // Falling lifts the eye slightly: at height 30 it rests at 24, and at zspeed -8 it is at 2
        // + 24 = 26.
        SetSlot(self, SLOT_zdelta, zspeed * (-0.25) + Slot(self, SLOT_zheight) * EYE_RATIO);
        return;
    }
    if (Less(zspeed, 0)) {
        // Settle onto the piece one unit at a time; it lies within |zspeed| + 1 units, so the bound
        // only guards against a piece that moved away between the two searches.
        int limit = static_cast<int>(std::fabs(zspeed)) + 2;
        // At zspeed -3.5 the limit is 5 passes. Each one lowers the whole band, since the next
        // probe reads it, and the loop ends with the piece within a unit of the feet.
        while (limit-- > 0 && !Greater(CollideCheck(self, other, x, y, Slot(self, SLOT_zbottom) - 1,
                                                    Slot(self, SLOT_ztop) - 1),
                                       0.5)) {
            SetBand(self, Slot(self, SLOT_z) - 1);
        }
        // The landing sound is kept for falls that reached full speed. The test can meet the value
        // because std::max stops zspeed exactly at -terminal.
        if (Equal(zspeed, -Slot(self, SLOT_terminalvelocity))) {
            Call(self, other, BI_audio_play_sound, {SOUND_LANDING, SOUND_PRIORITY, 0});
        }
        if (!AnyWalkKey(self)) {
            SetSlot(self, SLOT_xspeed, 0);
            SetSlot(self, SLOT_yspeed, 0);
        }
    }
    // On the ground: bob the eye while moving.
    SetSlot(self, SLOT_zspeed, 0);
    double xspeed = Slot(self, SLOT_xspeed), yspeed = Slot(self, SLOT_yspeed);
    if (Greater(std::fabs(xspeed), 0) || Greater(std::fabs(yspeed), 0)) {
        // bobstep is an angle in degrees: walking along x at 3 adds 12 per step, so one bob takes
        // 30 steps and swings the eye 2 units either side of its resting height.
        double bobstep = Slot(self, SLOT_bobstep) + 4 * (xspeed + yspeed);
        SetSlot(self, SLOT_bobstep, bobstep);
        SetSlot(self, SLOT_zdelta,
                Math_LengthdirY(2, static_cast<float>(bobstep)) + Slot(self, SLOT_zheight) * EYE_RATIO);
    }
}

void FallOutOfWorld(CInstance* self, CInstance* other)
{
    if (!Less(Slot(self, SLOT_z), WORLD_BOTTOM)) return;
    Call(self, other, BI_audio_play_sound, {SOUND_FALL_OUT, SOUND_PRIORITY, 0});
    // An alarm set to 1 runs out in the next step.
    With(self, other, OBJ_Persistant_Object, [](CInstance* keeper, CInstance*) { SetVar(keeper, VAR_alarm, 1, 1); });
    Call(self, other, BI_room_restart);
}

// Each coordinate walks 3 units per step toward its target.
void ScriptedWalk(CInstance* self)
{
    // This moves the coordinates directly, with no collision check, and works while canmove is 0.
    // Both tests run in one step, so an overshoot is taken back at once: from 10 toward 12 goes to
    // 13 and back to 10. A coordinate meets its goal exactly when the distance is a multiple of 3,
    // and otherwise rests less than 3 away.
    if (!Equal(Slot(self, SLOT_movetopos), 1)) return;
    for (auto [var, target] : {std::pair{VAR_x, SLOT_postomovex}, std::pair{VAR_y, SLOT_postomovey}}) {
        double goal = Slot(self, target);
        if (Less(Var(self, var), goal)) SetVar(self, var, Var(self, var) + SCRIPTED_WALK_SPEED);
        if (Greater(Var(self, var), goal)) SetVar(self, var, Var(self, var) - SCRIPTED_WALK_SPEED);
    }
}

// The face buttons stand for keys; key presses by code do nothing in this runner.
void PadButtonsAsKeys(CInstance* self, CInstance* other)
{
    // One button stands for both Enter and Space. The calls go out when a button goes down or up,
    // not on each step it is held.
    if (Gamepad(self, other, BI_gamepad_button_check_pressed, gp_face1) > 0.5) {
        Call(self, other, BI_keyboard_key_press, {vk_enter});
        Call(self, other, BI_keyboard_key_press, {vk_space});
    }
    if (Gamepad(self, other, BI_gamepad_button_check_released, gp_face1) > 0.5) {
        Call(self, other, BI_keyboard_key_release, {vk_enter});
        Call(self, other, BI_keyboard_key_release, {vk_space});
    }
    if (Gamepad(self, other, BI_gamepad_button_check_pressed, gp_face3) > 0.5) {
        Call(self, other, BI_keyboard_key_press, {KEY_E});
    }
    if (Gamepad(self, other, BI_gamepad_button_check_released, gp_face3) > 0.5) {
        Call(self, other, BI_keyboard_key_release, {KEY_E});
    }
}

// with (nearest instance of family within reach) event_user(n)
void Speak(CInstance* self, CInstance* other, int family, int userEvent)
{
    // The family is checked first because the nearest of none is no instance. The distance runs
    // from the pony's bounding box to the talker's origin and must be under 48. The event then
    // runs with the talker as self and the pony as other, for that single instance.
    if (!Instance_Exists(self, other, family)) return;
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    int nearest = static_cast<int>(Call(self, other, BI_instance_nearest, {x, y, family}));
    CInstance* n = First(nearest);
    if (n == nullptr) return;
    double distance = Call(self, other, BI_distance_to_point, {Var(n, VAR_x), Var(n, VAR_y)});
    if (!Less(distance, TALK_RANGE)) return;
    With(self, other, nearest, [userEvent](CInstance* talker, CInstance* player) {
        Call(talker, player, BI_event_user, {userEvent});
    });
}

}  // namespace

void qvl_Object_obj_player_Create_0(CInstance* self, CInstance* other)
{
    double height = Equal(Var(self, VAR_room), TALL_ROOM) ? TALL_HEIGHT : HEIGHT;
    // zheight comes before SetBand, which adds it to z to get ztop.
    SetSlot(self, SLOT_zheight, height);
    SetBand(self, 0);
    SetSlot(self, SLOT_zdelta, height * EYE_RATIO);
    SetSlot(self, SLOT_bobstep, 0);
    SetVar(self, VAR_direction, 0);
    SetSlot(self, SLOT_moddir, 270);
    SetSlot(self, SLOT_ztilt, 0);
    SetSlot(self, SLOT_mouse, 1);
    CallScript(self, other, SCRIPT_get_keys);
    SetSlot(self, SLOT_xspeed, 0);
    SetSlot(self, SLOT_yspeed, 0);
    SetSlot(self, SLOT_zspeed, 0);
    SetSlot(self, SLOT_zgravity, GRAVITY);
    SetSlot(self, SLOT_movespeedmax, MOVE_SPEED_MAX);
    SetSlot(self, SLOT_terminalvelocity, TERMINAL_VELOCITY);
    SetSlot(self, SLOT_accel, ACCEL);
    ShapeModel_Write(self, FILLY_MODEL);
    // A camera already in the room is kept, so there is no second one. A new one starts at the
    // placed position, and its draw event moves it to the pony.
    if (!Instance_Exists(self, other, OBJ_obj_camera)) {
        Instance_Create(static_cast<float>(Var(self, VAR_x)), static_cast<float>(Var(self, VAR_y)), OBJ_obj_camera);
    }
    SetSlot(self, SLOT_canmove, 1);
    SetSlot(self, SLOT_movetopos, 0);
    SetSlot(self, SLOT_postomovex, 0);
    SetSlot(self, SLOT_postomovey, 0);
    // The spawn point overrides the place the room gave the pony. A room exit writes it, so a
    // restart of the room returns here as well.
    SetVar(self, VAR_x, Global(GLOBAL_spawnx));
    SetVar(self, VAR_y, Global(GLOBAL_spawny));
}

void qvl_Object_obj_player_Alarm_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_sprite_index, PLAYER_SPRITE);
}

// Begin step runs before the step event, so Walk and Fall see keys sampled in this same step.
void qvl_Object_obj_player_Step_1(CInstance* self, CInstance* other)
{
    CallScript(self, other, SCRIPT_get_keys);
}

void qvl_Object_obj_player_Step_0(CInstance* self, CInstance* other)
{
    SetSlot(self, SLOT_moddir, Var(self, VAR_direction) + MODEL_TURN);
    if (Equal(Slot(self, SLOT_canmove), 1)) {
        if (Greater(Slot(self, SLOT_mouse), 0.5)) MouseLook(self, other);
        // Friction comes before the push. Held forward along one axis, speed goes 0.24, 0.46 and
        // on toward 3, where 3 * 0.92 + 0.24 = 3 again; the clamp at 4 matters when pushes add up.
        SetSlot(self, SLOT_xspeed, Slot(self, SLOT_xspeed) * FRICTION);
        SetSlot(self, SLOT_yspeed, Slot(self, SLOT_yspeed) * FRICTION);
        Walk(self, other);
        MoveAxis(self, other, VAR_x, VAR_xprevious, SLOT_xspeed);
        MoveAxis(self, other, VAR_y, VAR_yprevious, SLOT_yspeed);
        Fall(self, other);
    }
    // From here the calls stand outside the canmove test, so a cutscene that takes control away
    // can still walk the pony or lose it below the world.
    FallOutOfWorld(self, other);
    ScriptedWalk(self);
    PadButtonsAsKeys(self, other);
    if (Equal(Slot(self, SLOT_canmove), 1) && Greater(std::fabs(Gamepad(self, other, BI_gamepad_axis_value, gp_axislh)), 0)) {
        // A stick pushed halfway right, 0.5, turns by -2 degrees. It comes after Walk, so the new
        // heading steers the next step's push.
        double turn = Gamepad(self, other, BI_gamepad_axis_value, gp_axislh) * STICK_TURN;
        SetVar(self, VAR_direction, Var(self, VAR_direction) + turn);
    }
}

void qvl_Object_obj_player_Step_2(CInstance* self, CInstance*)
{
    // Fall can change z alone; rebuilding the band at the end of the step lets the next collision
    // checks start from the true feet and head.
    SetSlot(self, SLOT_ztop, Slot(self, SLOT_z) + Slot(self, SLOT_zheight));
    SetSlot(self, SLOT_zbottom, Slot(self, SLOT_z));
}

void qvl_Object_obj_player_Draw_0(CInstance* self, CInstance* other)
{
    // Mouse and stick may have turned the pony since Step_0 set moddir, so it is worked out again
    // or the model would lag behind.
    SetSlot(self, SLOT_moddir, Var(self, VAR_direction) + MODEL_TURN);
    // The player's model takes a key when `frame` lies within the epsilon of it, the bound included.
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir), {.keyBoundIncluded = true});
}

void qvl_Object_obj_player_Collision_44(CInstance* self, CInstance*)
{
    // Just x goes back, so movement along y survives the contact; Collision_45 does the same for
    // the other axis.
    SetVar(self, VAR_x, Var(self, VAR_xprevious));
}

void qvl_Object_obj_player_Collision_45(CInstance* self, CInstance*)
{
    SetVar(self, VAR_y, Var(self, VAR_yprevious));
}

void qvl_Object_obj_player_Collision_79(CInstance* self, CInstance*)
{
    // The pony has no sprite from here until alarm 0 puts PLAYER_SPRITE back; each new contact
    // starts the alarm again.
    SetVar(self, VAR_sprite_index, -1);
    SetVar(self, VAR_alarm, 1, 0);
}

void qvl_Object_obj_player_Collision_103(CInstance* self, CInstance* other)
{
    double room = Var(self, VAR_room);
    // Two rooms tie their exit to a guide; -1 leaves the exit open everywhere else.
    int guide = Equal(room, ROOM_Road_To_Dunhollow) ? OBJ_Orsolin_1
                : Equal(room, ROOM_Dunhollow_Forest) ? OBJ_Orsolin_Guidance
                                                     : -1;
    // The fallen log's scene in the forest removes the guide for good: from then on the forest's way out is
    // free, where a missing guide would read as far away and hold the pony in the forest.
    bool guidanceOver = guide == OBJ_Orsolin_Guidance && !Instance_Exists(self, other, guide);
    // The exit works with the guide nearer than 128; at exactly 128 the pony stays.
    if (guide >= 0 && !guidanceOver && !Less(Call(self, other, BI_distance_to_object, {guide}), GUIDE_RANGE)) {
        return;
    }
    // The room changes after the running event ends, so the exit's slots can still be read and the
    // spawn point is set before the next room's player is created.
    Call(self, other, BI_room_goto, {Slot(other, SLOT_roomto)});
    SetGlobal(GLOBAL_spawnx, Slot(other, SLOT_sx));
    SetGlobal(GLOBAL_spawny, Slot(other, SLOT_sy));
}

void qvl_Object_obj_player_KeyPress_69(CInstance* self, CInstance* other)
{
    // The two families are searched separately, so one key press can address a talker of each.
    Speak(self, other, OBJ_Talker_NPC_Parent, 0);
    Speak(self, other, OBJ_Talker_NPC_Event1_Parent, 1);
}

void qvl_Object_obj_player_KeyPress_82(CInstance* self, CInstance* other)
{
    Call(self, other, BI_action_current_room);
}

void qvl_Object_obj_player_KeyPress_122(CInstance*, CInstance*)
{
    Action_Fullscreen(0);
}
