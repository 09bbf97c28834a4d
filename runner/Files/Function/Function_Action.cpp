// Function_Action: the action builtins (the library behind the drag-and-drop actions), their relative
// flag, their particle system and slots, and the direct entries that compiled game code calls.
#include "Files/Function/Function_Action.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Platform/Linux/InputQuery.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/Run_Score.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Linux/Support_StubsM.h"
#include "Platform/MemoryManager.h"

// Script calls arrive here through ACTION_BUILTINS, whose routines unpack the argument array, fill
// in the result and pass the work on to the motion, room, drawing, sound and particle code.
// Several routines go through the typed Action_ functions at the end, so a compiled call and a
// script call behave alike. Points and many properties depend on Action_RelativeFlag, which stays
// as Action_SetRelative left it until the next call. Score, lives, health and captions live in
// Run_ globals, while the particle actions share the system handle and the two slot tables below.
// InitActionFunctions must run first: it registers the names and marks every slot empty.
int Action_ParticleSystem = -1;
// Both tables hold handles, with -1 for an empty slot. Static storage starts them at 0, which the
// "below 0" tests would take for an existing type or emitter, so they are usable only once
// InitActionFunctions has filled them with -1.
int Action_ParticleTypes[ACTION_PARTICLE_SLOTS];
int Action_Emitters[ACTION_PARTICLE_SLOTS];

// The background reload belongs to the resource builtins; until they are part of the runner it reloads
// nothing.
bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload);
// Being weak, this body gives way at link time to an ordinary definition with the same signature
// elsewhere, without a duplicate symbol error. F_ActionReplaceBackground ignores the answer, so a
// false from here is not reported to the game.
__attribute__((weak)) bool Background_Replace(int, const char*, bool, bool, bool)
{
    return false;
}

namespace {

// ---------------------------------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------------------------------

void SetResult(Value* result, double d)
{
    // The old content is released before the number replaces it, so a routine can first store a
    // default of 0 and later set its real answer through the same function.
    Value_Free(result);
    Value_SetReal(result, d);
}

// A point argument pair, made relative to the instance when the flag is set.
float PointX(CInstance* self, const Value* args, int i)
{
    float x = Arg_NumberSingle(args, i);
    // Without an instance the argument is taken as an absolute coordinate even when the flag is
    // set. With i_x at 100 and an argument of -20 the result is 80 when relative and -20
    // otherwise.
    return Action_RelativeFlag && self != nullptr ? x + self->i_x : x;
}

// The vertical counterpart of PointX, with the same treatment of a null instance. Both only read
// the position, so a caller can work out several points before it moves anything.
float PointY(CInstance* self, const Value* args, int i)
{
    float y = Arg_NumberSingle(args, i);
    return Action_RelativeFlag && self != nullptr ? y + self->i_y : y;
}

// The property's new value: the argument, or the sum with the current value when relative.
float Property(float current, const Value* args, int i)
{
    // With a current value of 3 and an argument of -1 this gives 2 when relative and -1 when not.
    // The caller stores the result, through a setter where the property has one.
    return Action_RelativeFlag ? current + Arg_NumberSingle(args, i) : Arg_NumberSingle(args, i);
}

// Calls another builtin routine by its registered name (nothing when it is not registered); a script or
// extension function of the same name does not stand in for it.
void CallBuiltin(const char* name, Value* result, CInstance* self, CInstance* other, int argc, Value* args)
{
    // The search walks the builtin table from the start on each call and ends at the first entry
    // with the name, even if that entry has no routine. When nothing is called, result stays as
    // the caller left it.
    for (int id = 0; id < Builtin_Count(); ++id) {
        SBuiltinFunction* entry = Builtin_GetFunction(id);
        if (std::strcmp(entry->name, name) != 0) continue;
        if (entry->routine != nullptr) Builtin_Call(entry, result, self, other, argc, args);
        return;
    }
}


// ---------------------------------------------------------------------------------------------------
// Motion
// ---------------------------------------------------------------------------------------------------

// Direction of each cell of the keypad grid, bottom row first; the centre cell stops.
constexpr float MOVE_DIRECTIONS[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

BUILTIN(F_ActionMove)
{
    // The text and the speed are checked and made relative in Action_Move; this wrapper keeps a
    // null instance away from it, because the direct entry uses self without a test.
    if (self == nullptr) return;
    Action_Move(self, Arg_Text(args, 0), Arg_NumberSingle(args, 1));
}

BUILTIN(F_ActionSetMotion)
{
    if (self == nullptr) return;
    // Under the flag the pair goes to MotionAdd as one motion on top of the current one. Otherwise
    // direction and speed are replaced one after the other.
    if (Action_RelativeFlag) {
        self->MotionAdd(Arg_NumberSingle(args, 0), Arg_NumberSingle(args, 1));
    } else {
        self->SetDirection(Arg_NumberSingle(args, 0));
        self->SetSpeed(Arg_NumberSingle(args, 1));
    }
}

BUILTIN(F_ActionSetHSpeed)
{
    // Property reads the current i_hspeed before the setter runs, so a relative change builds on
    // the speed held at the time of the call.
    if (self != nullptr) self->SetHSpeed(Property(self->i_hspeed, args, 0));
}

BUILTIN(F_ActionSetVSpeed)
{
    if (self != nullptr) self->SetVSpeed(Property(self->i_vspeed, args, 0));
}

BUILTIN(F_ActionSetGravity)
{
    if (self != nullptr) Action_SetGravity(self, Arg_NumberSingle(args, 0), Arg_NumberSingle(args, 1));
}

BUILTIN(F_ActionSetFriction)
{
    if (self != nullptr) self->i_friction = Property(self->i_friction, args, 0);
}

BUILTIN(F_ActionMovePoint)
{
    // The point is passed on as it came, because Action_MovePoint adds the instance's position
    // itself. Using PointX and PointY here would add it twice under the relative flag.
    if (self != nullptr) Action_MovePoint(self, Arg_NumberSingle(args, 0), Arg_NumberSingle(args, 1), Arg_NumberSingle(args, 2));
}

BUILTIN(F_ActionMoveTo)
{
    // Both coordinates are worked out before SetPosition is entered, so a relative move takes x
    // and y from the same old position.
    if (self != nullptr) self->SetPosition(PointX(self, args, 0), PointY(self, args, 1));
}

BUILTIN(F_ActionMoveStart)
{
    if (self != nullptr) self->SetPosition(self->i_xstart, self->i_ystart);
}

// low + Random_Int(high - low). Random_Int draws below the range's size, so a range that runs backwards (a
// bounding box larger than the room) still draws from low upwards; an empty range draws nothing and gives low.
double RandomIn(int low, int high)
{
    // The difference is taken in 64 bits because it may not fit an int: from -2000000000 to
    // 2000000000 it is 4000000000, which is cut to 2147483647. The lower limit is -INT32_MAX, so
    // the magnitude also fits an int.
    const int64_t range = std::clamp<int64_t>(int64_t(high) - low, -INT32_MAX, INT32_MAX);
    // With low 10 and high 50 the range is 40 and the answer lies from 10 to 49; high itself is
    // not drawn. The sum is formed in 64 bits before it becomes a double.
    return range != 0 ? double(low + int64_t(Random_Int(int(range)))) : double(low);
}

BUILTIN(F_ActionMoveRandom)
{
    // The method draws a place, snaps it to the grid and asks Command_PlaceFree about it, and
    // takes the first place that is free. It needs a current room for the limits of the draw.
    if (self == nullptr || Run_Room == nullptr) return;
    int xlow = 0, xhigh = Run_Room->GetWidth(), ylow = 0, yhigh = Run_Room->GetHeight();
    // With a sprite or a mask the limits are moved so that the bounding box, not the origin, fits
    // the room. In a room 640 wide, with x at 100 and a box from 84 to 116, x is drawn between 16
    // and 624.
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        const int32_t* box = self->GetBBox();
        xlow = Real_ToInt32(std::nearbyint(self->i_x - float(box[0])));
        xhigh = Real_ToInt32(std::nearbyint(float(Run_Room->GetWidth()) + self->i_x - float(box[2])));
        ylow = Real_ToInt32(std::nearbyint(self->i_y - float(box[1])));
        yhigh = Real_ToInt32(std::nearbyint(float(Run_Room->GetHeight()) + self->i_y - float(box[3])));
    }
    int hsnap = Arg_NumberNearest(args, 0), vsnap = Arg_NumberNearest(args, 1);
    // At most 99 places are tried, so a crowded room cannot hold up the game. If none is free, the
    // instance stays where it is.
    for (int attempt = 1; attempt < 100; attempt++) {
        double x = RandomIn(xlow, xhigh), y = RandomIn(ylow, yhigh);
        // Snapping comes before the test, so the place tested is the one the instance will take. A
        // draw of 75 with a snap of 32 becomes 64; a snap of 0 or less leaves the draw as it is
        // and avoids a division by zero.
        if (hsnap > 0) x = hsnap * std::floor(x / hsnap);
        if (vsnap > 0) y = vsnap * std::floor(y / vsnap);
        if (Command_PlaceFree(self, float(x), float(y))) {
            self->SetPosition(float(x), float(y));
            return;
        }
    }
}

BUILTIN(F_ActionSnap)
{
    if (self != nullptr) Command_MoveSnap(self, Arg_NumberSingle(args, 0), Arg_NumberSingle(args, 1));
}

BUILTIN(F_ActionWrap)
{
    if (self == nullptr) return;
    int direction = Arg_NumberNearest(args, 0);
    // Value 0 sets the first flag, 1 the second and 2 both. Any other value leaves both off.
    Command_MoveWrap(self, direction == 0 || direction == 2, direction == 1 || direction == 2);
}

BUILTIN(F_ActionReverseXDir)
{
    if (self != nullptr) Action_ReverseXDir(self);
}

BUILTIN(F_ActionReverseYDir)
{
    if (self != nullptr) Action_ReverseYDir(self);
}

BUILTIN(F_ActionMoveContact)
{
    if (self != nullptr) Command_MoveContact(self, Arg_NumberSingle(args, 0), Arg_NumberSingle(args, 1), Arg_NumberBool(args, 2));
}

BUILTIN(F_ActionBounce)
{
    // The second flag needs exactly 1, unlike the first one, which goes through Arg_NumberBool. A
    // value of 2 therefore counts as off.
    if (self != nullptr) Command_MoveBounce(self, Arg_NumberBool(args, 0), Arg_Number(args, 1) == 1.0);
}

BUILTIN(F_ActionPath)
{
    if (self != nullptr) Action_Path(self, Arg_NumberNearest(args, 0), Arg_NumberSingle(args, 1), Arg_NumberNearest(args, 2), Arg_NumberBool(args, 3));
}

BUILTIN(F_ActionPathEnd)
{
    // Ending a path goes through the same StartPath call that Action_Path uses, with path index -1
    // and a speed of 0.
    if (self != nullptr) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

BUILTIN(F_ActionPathPosition)
{
    if (self != nullptr) self->SetPathPosition(Property(self->i_pathposition, args, 0));
}

BUILTIN(F_ActionPathSpeed)
{
    if (self != nullptr) self->SetPathSpeed(Property(self->i_pathspeed, args, 0));
}

BUILTIN(F_ActionLinearStep)
{
    // The reached flag is not the action's result.
    if (self != nullptr) Action_LinearStep(self, Arg_NumberSingle(args, 0), Arg_NumberSingle(args, 1), Arg_NumberSingle(args, 2), Arg_NumberBool(args, 3));
}

BUILTIN(F_ActionPotentialStep)
{
    // The point is made relative here because MP_PotentialStep is called directly. The linear step
    // differs: its point goes on unchanged and Action_LinearStep adds the offset.
    if (self != nullptr)
        MP_PotentialStep(self, PointX(self, args, 0), PointY(self, args, 1), Arg_NumberSingle(args, 2), -3, Arg_NumberBool(args, 3));
}

// ---------------------------------------------------------------------------------------------------
// Instances and sprites
// ---------------------------------------------------------------------------------------------------

// A new instance of the object in the current room with speed and direction set before its create
// event, or the non-fatal report when the object does not exist.
void CreateInstance(int object, float x, float y, bool motion, float speed, float direction)
{
    // A missing object is reported and the game goes on, whereas a missing room ends the call
    // silently. The object is tested first, so the report appears even when no room is loaded.
    if (!Object_Exists(object)) {
        char message[256];
        std::snprintf(message, sizeof message, "Creating instance for non-existing object: %d", object);
        ShowErrorReport(message, false);
        return;
    }
    if (Run_Room == nullptr) return;
    CInstance* inst = Run_Room->CreateInstance(x, y, object);
    if (inst == nullptr) return;
    // Speed and direction are in place before the create event, so its code can read them or
    // replace them. Without motion the instance keeps what the room gave it.
    if (motion) {
        inst->SetSpeed(speed);
        inst->SetDirection(direction);
    }
    PerformInstanceEvent(inst, inst, EVENT_CREATE, 0);
    // The flag is set after the create event has returned, so this function has not yet marked the
    // instance while that event's code runs.
    inst->i_created = true;
}

BUILTIN(F_ActionKillObject)
{
    // The result is written before the instance is destroyed, so it is 0 whether or not there is
    // an instance and whatever the destroy event does.
    SetResult(result, 0.0);
    if (self != nullptr) Action_KillObject(self);
}

BUILTIN(F_ActionCreateObject)
{
    // The raw coordinates are handed on, since Action_CreateObject applies the relative flag
    // itself. It also accepts a null instance, which is why no test is needed here.
    Action_CreateObject(self, Arg_NumberTrunc(args, 0), Arg_NumberSingle(args, 1), Arg_NumberSingle(args, 2));
}

BUILTIN(F_ActionCreateObjectMotion)
{
    Action_CreateObjectMotion(self, Arg_NumberTrunc(args, 0), Arg_NumberSingle(args, 1), Arg_NumberSingle(args, 2),
                              Arg_NumberSingle(args, 3), Arg_NumberSingle(args, 4));
}

BUILTIN(F_ActionCreateObjectRandom)
{
    // At least one of the four objects must exist before the draw starts; otherwise the loop below
    // would never end.
    bool any = false;
    for (int i = 0; i < 4; i++) any = any || Object_Exists(Arg_NumberTrunc(args, i));
    if (!any) return;
    int pick;
    // Drawing again until an existing object comes up gives each valid position the same chance if
    // the draw is even. With objects 5, 5, 7 and one that does not exist, object 5 is picked two
    // times in three.
    do {
        pick = int(Random_Int(4));
    } while (!Object_Exists(Arg_NumberTrunc(args, pick)));
    CreateInstance(Arg_NumberTrunc(args, pick), PointX(self, args, 4), PointY(self, args, 5), false, 0, 0);
}

BUILTIN(F_ActionChangeObject)
{
    // The events are performed from 0.5 upwards, so a value of 0.4 changes the object without
    // them.
    if (self != nullptr) Action_ChangeObject(self, Arg_NumberTrunc(args, 0), Arg_NumberSingle(args, 1) >= 0.5f);
}

BUILTIN(F_ActionKillPosition)
{
    // This acts on a place in the room, so it works without an instance; the point is then
    // absolute.
    Command_PositionDestroy(PointX(self, args, 0), PointY(self, args, 1));
}

BUILTIN(F_ActionSetSprite)
{
    if (self == nullptr) return;
    Command_SetSprite(self, Arg_NumberNearest(args, 0));
    float scale = Arg_NumberSingle(args, 1);
    // A scale of 0 or less leaves the present scaling alone, so a caller can change the sprite
    // without resizing it.
    if (scale > 0) {
        self->SetImageScaleX(scale);
        self->SetImageScaleY(scale);
    }
}

BUILTIN(F_ActionSpriteSet)
{
    if (self == nullptr) return;
    Command_SetSprite(self, Arg_NumberNearest(args, 0));
    // A negative subimage keeps the current frame. The animation speed is set in either case.
    if (Arg_Number(args, 1) >= 0) self->i_imageindex = Arg_NumberSingle(args, 1);
    self->i_imagespeed = Arg_NumberSingle(args, 2);
}

BUILTIN(F_ActionSpriteTransform)
{
    if (self == nullptr) return;
    float xscale = Arg_NumberSingle(args, 0), yscale = Arg_NumberSingle(args, 1);
    double mirror = Arg_Number(args, 3);
    // Mirroring is applied by turning the sign: 1 flips x, 2 flips y and 3 flips both, so scales
    // of 2 and 1 with mirror 3 become -2 and -1. Other values leave the signs alone. The mirror is
    // argument 3, after the angle in argument 2.
    if (mirror == 1.0 || mirror == 3.0) xscale = -xscale;
    if (mirror == 2.0 || mirror == 3.0) yscale = -yscale;
    self->SetImageScaleX(xscale);
    self->SetImageScaleY(yscale);
    self->SetImageAngle(Arg_NumberSingle(args, 2));
}

BUILTIN(F_ActionSpriteColour)
{
    if (self == nullptr) return;
    self->i_imageblend = uint32_t(Arg_NumberNearest(args, 0));
    self->i_imagealpha = Arg_NumberSingle(args, 1);
}

// ---------------------------------------------------------------------------------------------------
// Alarms and timelines
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_ActionSetAlarm)
{
    if (self != nullptr) Action_SetAlarm(self, Arg_NumberNearest(args, 0), Arg_NumberNearest(args, 1));
}

// Choosing a timeline also starts it, while its speed and looping stay as they were.
// F_ActionTimelineSet is the form that decides about running and looping as well.
BUILTIN(F_ActionSetTimeline)
{
    if (self == nullptr) return;
    self->i_timelineindex = Arg_NumberNearest(args, 0);
    self->i_timelineposition = float(Arg_NumberNearest(args, 1));
    self->i_timelinerunning = true;
}

BUILTIN(F_ActionSetTimelinePosition)
{
    if (self == nullptr) return;
    // The argument is rounded to a whole number before the flag is applied, so a relative step
    // moves the position by a whole amount: 10.5 with an argument of 2.2 becomes 12.5.
    float position = float(Arg_NumberNearest(args, 0));
    self->i_timelineposition = Action_RelativeFlag ? self->i_timelineposition + position : position;
}

BUILTIN(F_ActionSetTimelineSpeed)
{
    if (self == nullptr) return;
    double speed = Arg_Number(args, 0);
    // Unlike the position, the speed keeps its fraction. The sum is formed in double and narrowed
    // to float once, at the end.
    self->i_timelinespeed = float(Action_RelativeFlag ? double(self->i_timelinespeed) + speed : speed);
}

BUILTIN(F_ActionTimelineSet)
{
    if (self == nullptr) return;
    self->i_timelineindex = Arg_NumberNearest(args, 0);
    self->i_timelineposition = float(Arg_NumberNearest(args, 1));
    // The sense is reversed here: 0 starts the timeline and any other value leaves it paused. The
    // loop argument on the next line needs a 1 to switch looping on.
    self->i_timelinerunning = Arg_NumberNearest(args, 2) == 0;
    self->i_timelineloop = Arg_NumberNearest(args, 3) == 1;
}

BUILTIN(F_ActionTimelineStart)
{
    if (self != nullptr) self->i_timelinerunning = true;
}

BUILTIN(F_ActionTimelinePause)
{
    if (self != nullptr) self->i_timelinerunning = false;
}

BUILTIN(F_ActionTimelineStop)
{
    if (self == nullptr) return;
    // Stopping also rewinds, so a later start begins at position 0. F_ActionTimelinePause keeps
    // the position, and a start after it carries on from there.
    self->i_timelineposition = 0.0f;
    self->i_timelinerunning = false;
}

// ---------------------------------------------------------------------------------------------------
// Rooms and the game
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_ActionAnotherRoom)
{
    Command_RoomGoto(Arg_NumberNearest(args, 0), 0);
}

BUILTIN(F_ActionCurrentRoom)
{
    Command_RoomRestart(0);
}

BUILTIN(F_ActionPreviousRoom)
{
    Command_RoomPrevious(0);
}

BUILTIN(F_ActionNextRoom)
{
    Action_NextRoom();
}

BUILTIN(F_ActionEndGame)
{
    Action_EndGame();
}

BUILTIN(F_ActionRestartGame)
{
    Action_RestartGame();
}

BUILTIN(F_ActionSaveGame)
{
    GameSave_ToFile(Arg_Text(args, 0));
}

BUILTIN(F_ActionLoadGame)
{
    GameLoad_FromFile(Arg_Text(args, 0));
}

BUILTIN(F_ActionSleep)
{
    // The optional redraw shows the present state before the wait. A new frame is opened straight
    // after the old one has ended, so drawing later in the same step still has a frame to go to.
    if (Arg_NumberBool(args, 1)) {
        DrawRoom();
        GR_D3D_EndFrame(true);
        GR_D3D_StartFrame();
    }
    // A wait with no 64-bit count of microseconds (NaN, or past the range) is not converted: NaN waits not
    // at all, as a wait of 0 or less does, and a longer one waits as long as the range allows.
    double microseconds = std::nearbyint(Arg_Number(args, 0) * 1000.0);
    // The test is written as "not greater than 0" because any comparison with NaN is false, which
    // sends NaN to 0. The limit 9.2e18 lies just below the largest 64-bit value, so the cast stays
    // in range. The argument is in milliseconds: 16.5 gives 16500 microseconds.
    int64_t wait = !(microseconds > 0) ? 0 : microseconds >= 9.2e18 ? INT64_MAX : int64_t(microseconds);
    Clock_SleepMicroseconds(wait);
}

// ---------------------------------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------------------------------

bool Compare(double value, double against, int operation)
{
    // Operation 1 is less than, 2 is greater than and any other number means equal. Equality is
    // exact, with no tolerance for fractions. The score, life, health and instance count tests
    // share this function.
    if (operation == 1) return value < against;
    if (operation == 2) return value > against;
    return value == against;
}

void TestResult(Value* result, bool test)
{
    SetResult(result, test ? 1.0 : 0.0);
}

BUILTIN(F_ActionIf)
{
    // The argument is copied before the result is freed, which keeps the value intact even if both
    // are the same object. The plain assignment then hands the copy's content to result, so copy
    // must not be freed afterwards. The answer keeps the argument's own value and is not reduced
    // to 0 or 1.
    Value copy;
    Value_Copy(&copy, &args[0]);
    Value_Free(result);
    *result = copy;
}

BUILTIN(F_ActionIfEmpty)
{
    // The 0 stored first is the answer when there is no instance to test with.
    SetResult(result, 0.0);
    if (self == nullptr) return;
    float x = PointX(self, args, 0), y = PointY(self, args, 1);
    // A third argument of 0 asks Command_PlaceFree and any other value asks Command_PlaceEmpty.
    // F_ActionIfCollision makes the same choice, so the two must be changed together.
    TestResult(result, Arg_NumberNearest(args, 2) == 0 ? Command_PlaceFree(self, x, y) : Command_PlaceEmpty(self, x, y));
}

BUILTIN(F_ActionIfCollision)
{
    SetResult(result, 0.0);
    if (self == nullptr) return;
    float x = PointX(self, args, 0), y = PointY(self, args, 1);
    // With an instance this is the exact opposite of F_ActionIfEmpty. Without one both answer 0,
    // so neither may be replaced by the negation of the other.
    TestResult(result, !(Arg_NumberNearest(args, 2) == 0 ? Command_PlaceFree(self, x, y) : Command_PlaceEmpty(self, x, y)));
}

BUILTIN(F_ActionIfNumber)
{
    TestResult(result, Action_IfNumber(Arg_NumberNearest(args, 0), Arg_Number(args, 1), Arg_NumberNearest(args, 2)));
}

BUILTIN(F_ActionIfObject)
{
    SetResult(result, 0.0);
    if (self == nullptr) return;
    // The object comes first in this action, so the point sits in arguments 1 and 2 instead of 0
    // and 1 as in the place tests above.
    TestResult(result, Command_PlaceMeeting(self, Arg_NumberNearest(args, 0), PointX(self, args, 1), PointY(self, args, 2)));
}

BUILTIN(F_ActionIfQuestion)
{
    // String_HashToNewline rewrites the text where it stands, so it works on a copy and leaves the
    // caller's argument as it was. Missing text becomes an empty question. The copy belongs to
    // this routine and is freed once the dialog has closed.
    char* question = String_Duplicate(Arg_Text(args, 0) != nullptr ? Arg_Text(args, 0) : "");
    String_HashToNewline(question);
    bool yes = ShowQuestion("", question);
    MemoryManager::Free(question);
    TestResult(result, yes);
    // The input state is cleared after the dialog, as F_ActionMessage and F_ActionShowVideo also
    // do, so that the key or click that closed it is not taken for game input.
    IO_Clear();
}

BUILTIN(F_ActionIfDice)
{
    double sides = Arg_Number(args, 0);
    // One side or fewer counts as certain, without a draw. It also keeps zero and negative sizes
    // away from Random_Int.
    if (sides <= 1.0) {
        TestResult(result, true);
        return;
    }
    // The draw's range stops at the int range's end: past about 2.1 million sides the chance stays near 0.
    const double scaled = std::nearbyint(sides * 1000.0);
    // Scaling by 1000 lets the number of sides have a fraction. With 6 sides the draw runs from 0
    // to 5999 and the 1001 values from 0 to 1000 pass, just over one in six; with 2.5 sides it is
    // 1001 out of 2500.
    TestResult(result, Random_Int(scaled < double(INT32_MAX) ? int(scaled) : INT32_MAX) < 1001);
}

BUILTIN(F_ActionIfMouse)
{
    int button = Arg_NumberNearest(args, 0);
    // For buttons 1 to 3 a release counts as well as a held button, so the test also succeeds at
    // the moment the button comes up. Any other number asks the reverse: whether no button is
    // down.
    if (button >= 1 && button <= 3)
        TestResult(result, IO_ButtonDown(button, 0) || IO_ButtonReleased(button, 0));
    else
        TestResult(result, IO_GetCurrentButton(0) == 0);
}

BUILTIN(F_ActionIfAligned)
{
    SetResult(result, 0.0);
    if (self == nullptr) return;
    // A snap of 0 or less, or NaN, counts as aligned and so never reaches the division. Otherwise
    // the distance to the nearest multiple must be below 0.001, which absorbs float rounding: with
    // a snap of 32, 96.0004 is aligned and 100 is not, being 4 away from 96.
    auto aligned = [](double position, double snap) {
        return !(snap > 0) || std::fabs(position - snap * std::nearbyint(position / snap)) < 0.001;
    };
    TestResult(result, aligned(self->i_x, Arg_Number(args, 0)) && aligned(self->i_y, Arg_Number(args, 1)));
}

BUILTIN(F_ActionIfVariable)
{
    SetResult(result, 0.0);
    const Value* a = &args[0];
    const Value* b = &args[1];
    // Values of different kinds are not converted to each other; the result stays at the 0 set
    // above and the game goes on after the report. Past this point both values have the same kind,
    // so testing one of them for a string is enough.
    if (Value_GetKind(a) != Value_GetKind(b)) {
        ShowErrorReport("Cannot compare arguments.", false);
        return;
    }
    double d;
    if (Value_IsString(a)) {
        // Strings are ordered byte by byte, with null treated as empty. The text "10" therefore
        // comes before "9", although the number 10 is larger.
        d = std::strcmp(a->str != nullptr ? a->str : "", b->str != nullptr ? b->str : "");
    } else {
        d = Value_NumberOrZero(a) - Value_NumberOrZero(b);
    }
    // Both branches reduce the comparison to the sign of d, so the five operations serve strings
    // and numbers alike. Compare knows only the first two and equality.
    switch (Arg_NumberNearest(args, 2)) {
    case 1: TestResult(result, d < 0); break;
    case 2: TestResult(result, d > 0); break;
    case 3: TestResult(result, d <= 0); break;
    case 4: TestResult(result, d >= 0); break;
    default: TestResult(result, d == 0); break;
    }
}

BUILTIN(F_ActionIfScore)
{
    TestResult(result, Compare(Run_Score, Arg_Number(args, 0), Arg_NumberNearest(args, 1)));
}

BUILTIN(F_ActionIfLife)
{
    TestResult(result, Compare(Run_Lives, Arg_Number(args, 0), Arg_NumberNearest(args, 1)));
}

BUILTIN(F_ActionIfHealth)
{
    TestResult(result, Compare(Run_Health, Arg_Number(args, 0), Arg_NumberNearest(args, 1)));
}

BUILTIN(F_ActionIfPreviousRoom)
{
    // The test compares with the first room that Room_First gives, not with index 0, since rooms
    // need not be ordered by their index.
    TestResult(result, Run_RoomIndex != Room_First());
}

BUILTIN(F_ActionIfNextRoom)
{
    TestResult(result, Run_RoomIndex != Room_Last());
}

// ---------------------------------------------------------------------------------------------------
// Control and dialogs
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_ActionExecuteScript)
{
    // The script works on copies, so whatever it does to its arguments does not reach the caller's
    // array. The copies are released after the call, also when the script failed. Argument 0 is
    // the script, which is why they start at argument 1.
    Value copies[5];
    for (int i = 0; i < 5; i++) Value_Copy(&copies[i], &args[1 + i]);
    // The error flag is cleared first, so that an error left from earlier code is not reported as
    // one of this script.
    Code_ErrorHappened = false;
    Script_Execute(Arg_NumberNearest(args, 0), self, other, 5, result, copies);
    if (Code_ErrorHappened && Code_ErrorText != nullptr) ShowErrorReport(Code_ErrorText, false);
    for (Value& v : copies) Value_Free(&v);
}

BUILTIN(F_ActionInherited)
{
    // The parent is sought from Event_CurrentObject and not from the instance's own object. Take C
    // with parent B and grandparent A: if B's code runs for an instance of C and asks for the
    // inherited event, starting from C would lead to B again, while starting from B leads to A.
    // Without an existing parent nothing happens.
    CObject* object = Object_FindByIndex(Event_CurrentObject);
    if (object == nullptr || !Object_Exists(object->GetParentIndex())) return;
    PerformEventChecked(self, other, object->GetParentIndex(), Event_CurrentType, Event_CurrentNumber);
}

BUILTIN(F_ActionMessage)
{
    // The result is 1 in every case, also when a null string makes the routine return without
    // showing anything.
    SetResult(result, 1.0);
    char number[64];
    const char* text = nullptr;
    if (Value_IsString(&args[0])) {
        if (args[0].str == nullptr) return;
        String_HashToNewline(args[0].str);
        text = args[0].str;
    } else {
        // Numbers are shown in scientific form, so 12 appears as 1.200000e+01. The text lies in
        // the local buffer, which lasts until ShowMessage has returned.
        std::snprintf(number, sizeof number, "%e", Arg_Number(args, 0));
        text = number;
    }
    ShowMessage(text);
    IO_Clear();
}

BUILTIN(F_ActionShowInfo)
{
    IO_Clear();
}

BUILTIN(F_ActionShowVideo)
{
    bool fullscreen = Arg_NumberNearest(args, 1) > 0;
    // The two splash settings are opposites: a full screen video sets the first to 1 and the
    // second to 0. CallBuiltin skips names that are not registered, so the video is still tried
    // without them.
    Value flag = Value_MakeReal(fullscreen ? 1.0 : 0.0);
    Value ignored = Value_MakeReal(0);
    CallBuiltin("splash_set_fullscreen", &ignored, self, other, 1, &flag);
    flag = Value_MakeReal(fullscreen ? 0.0 : 1.0);
    CallBuiltin("splash_set_main", &ignored, self, other, 1, &flag);
    Value_Free(&ignored);
    if (!Video_Play(Arg_Text(args, 0), Arg_NumberNearest(args, 2) > 0))
        ShowErrorReport("Video file not found (or name too long).", false);
    IO_Clear();
}

// ---------------------------------------------------------------------------------------------------
// Score, lives and health
// ---------------------------------------------------------------------------------------------------

// The value, or with the relative flag the current one plus it, converted as an assignment in script code
// converts it: a sum past the int range gives its lowest value.
int RelativeWhole(int current, int value)
{
    if (!Action_RelativeFlag) return value;
    // The sum is formed in double, where two ints cannot overflow, and only then converted back.
    return Real_ToInt32(double(current) + double(value));
}

BUILTIN(F_ActionSetScore)
{
    Run_Score = RelativeWhole(Run_Score, Arg_NumberNearest(args, 0));
}

BUILTIN(F_ActionSetLife)
{
    // The event is fired on the way from 1 or more to below 1, and not again while the count stays
    // there: 1 to 0 fires it, 0 to -1 does not. The old count has to be read before the assignment
    // for this.
    int before = Run_Lives;
    Run_Lives = RelativeWhole(Run_Lives, Arg_NumberNearest(args, 0));
    if (before >= 1 && Run_Lives < 1) PerformEventAll(EVENT_OTHER, 6);
}

BUILTIN(F_ActionSetHealth)
{
    // The same crossing rule as for lives, but on fractions: from 0.5 to 0 the event fires, from 0
    // to -10 it does not. Health is not limited to any range here.
    double before = Run_Health;
    Run_Health = Action_RelativeFlag ? Run_Health + Arg_Number(args, 0) : Arg_Number(args, 0);
    if (before > 0 && Run_Health <= 0) PerformEventAll(EVENT_OTHER, 9);
}

void DrawCaptionNumber(CInstance* self, const Value* args, int number)
{
    // Caption and number are joined in a fixed buffer; snprintf cuts a longer text at 1023 bytes
    // and still ends it with a zero. A missing caption leaves the bare number.
    char text[1024];
    std::snprintf(text, sizeof text, "%s%d", Arg_Text(args, 2) != nullptr ? Arg_Text(args, 2) : "", number);
    GR_Text_Draw(PointX(self, args, 0), PointY(self, args, 1), text, -1, -1);
}

BUILTIN(F_ActionDrawScore)
{
    DrawCaptionNumber(self, args, Run_Score);
}

BUILTIN(F_ActionDrawLife)
{
    DrawCaptionNumber(self, args, Run_Lives);
}

BUILTIN(F_ActionDrawLifeImages)
{
    CSprite* sprite = Sprite_Get(Arg_NumberNearest(args, 2));
    if (sprite == nullptr) return;
    float x = PointX(self, args, 0), y = PointY(self, args, 1);
    // The images stand side by side, one sprite width apart: 3 lives with a width of 16 from x 10
    // are drawn at 10, 26 and 42. With no lives left the loop draws nothing.
    for (int i = 0; i < Run_Lives; i++)
        sprite->Draw(0, x + float(i * sprite->GetWidth()), y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

// Back colours and bar colours (minimum, middle, maximum) of the health bar by index.
constexpr int HEALTH_BACK[18] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000000};
// The colours from index 2 on are those of HEALTH_BACK one place later: 0x000080 is index 5 there
// and 6 here, so one table cannot serve for both. The entries for 0 and 1 are placeholders,
// because F_ActionDrawHealth handles those two indexes as gradients before it looks here.
constexpr int HEALTH_BAR[18] = {-1,       -1,       0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF,
                                0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

BUILTIN(F_ActionDrawHealth)
{
    // Argument 4 is used twice: as the index of the back colour and, further down, as a flag for
    // Draw_HealthBar, which is false for index 0. Indexes outside the tables fall back to colour 0
    // for the back and for the bar.
    int back = Arg_NumberNearest(args, 4), bar = Arg_NumberNearest(args, 5);
    int cBack = back >= 0 && back < 18 ? HEALTH_BACK[back] : 0;
    int cMin = 0, cMid = 0, cMax = 0;
    // Bars 0 and 1 blend between three colours according to the health. From index 2 on all three
    // are equal, which gives a bar of one colour at any value.
    if (bar == 0) {
        cMin = 0x0000FF, cMid = 0x00FFFF, cMax = 0x00FF00;
    } else if (bar == 1) {
        cMin = 0x000000, cMid = 0x808080, cMax = 0xFFFFFF;
    } else if (bar >= 2 && bar < 18) {
        cMin = cMid = cMax = HEALTH_BAR[bar];
    }
    Draw_HealthBar(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
                   float(Run_Health), cBack, cMin, cMid, cMax, 0, Arg_NumberBool(args, 4), true);
}

void SetCaption(char** caption, const Value* args, int i)
{
    // Each caption global owns its text. The old one is freed before the pointer is replaced, and
    // the new one is a duplicate, so it does not depend on the argument's lifetime. Without text
    // the caption becomes null.
    MemoryManager::Free(*caption);
    *caption = Arg_Text(args, i) != nullptr ? String_Duplicate(Arg_Text(args, i)) : nullptr;
}

BUILTIN(F_ActionSetCaption)
{
    // This marks that the game has made its own choice, whatever the three values turn out to be.
    // Each display is switched on by a value that rounds to 1; others switch it off.
    Run_ShowScoreSet = true;
    Run_ShowScore = Arg_NumberNearest(args, 0) == 1;
    SetCaption(&Run_CaptionScore, args, 1);
    Run_ShowLives = Arg_NumberNearest(args, 2) == 1;
    SetCaption(&Run_CaptionLives, args, 3);
    Run_ShowHealth = Arg_NumberNearest(args, 4) == 1;
    SetCaption(&Run_CaptionHealth, args, 5);
}

BUILTIN(F_ActionHighscoreShow)
{
    // The list gets a box of 200 by 200 in the middle of the room: in a room of 640 by 480 it runs
    // from 220, 140 to 420, 340. The action's own arguments are not read. Without a room the box
    // is centred on 0, 0.
    int width = Run_Room != nullptr ? Run_Room->GetWidth() : 0;
    int height = Run_Room != nullptr ? Run_Room->GetHeight() : 0;
    int left = (width >> 1) - 100, top = (height >> 1) - 100;
    Value box[4] = {Value_MakeReal(left), Value_MakeReal(top), Value_MakeReal(left + 200), Value_MakeReal(top + 200)};
    CallBuiltin("draw_highscore", result, self, other, 4, box);
}

BUILTIN(F_ActionHighscoreClear)
{
    HighScore_Clear();
}

// ---------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_ActionDrawVariable)
{
    // Value_AppendText allocates and grows the buffer through these three variables, which start
    // empty. base stays the start of the text and must be freed here; it is tested for null in
    // case nothing was allocated.
    char* base = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    Value_AppendText(&cursor, &base, &capacity, &args[0]);
    GR_Text_Draw(PointX(self, args, 1), PointY(self, args, 2), base != nullptr ? base : "", -1, -1);
    MemoryManager::Free(base);
}

BUILTIN(F_ActionDrawSprite)
{
    CSprite* sprite = Sprite_Get(Arg_NumberNearest(args, 0));
    if (sprite == nullptr) {
        ShowErrorReport("Trying to draw a non-existing sprite.", false);
        return;
    }
    double subimage = Arg_Number(args, 3);
    // A negative subimage means the frame the instance is showing now. Without an instance the
    // negative number goes on to the drawing as it is.
    if (subimage < 0 && self != nullptr) subimage = self->i_imageindex;
    // The fraction is dropped downwards, so 2.7 draws frame 2. A value that an int cannot hold
    // would make the cast undefined, so it becomes frame 0, and so does NaN, because its
    // comparison is false.
    double frame = std::floor(subimage);
    sprite->Draw(std::fabs(frame) < 2147483648.0 ? int(frame) : 0, PointX(self, args, 1), PointY(self, args, 2), 1.0f,
                 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

BUILTIN(F_ActionDrawBackground)
{
    CBackground* background = Background_Get(Arg_NumberNearest(args, 0));
    if (background == nullptr) {
        ShowErrorReport("Trying to draw a non-existing background.", false);
        return;
    }
    // One argument switches tiling on for both directions. The area passed along is the size of
    // the room, or 0 by 0 when there is none.
    bool tiled = Arg_NumberBool(args, 3);
    float width = Run_Room != nullptr ? float(Run_Room->GetWidth()) : 0.0f;
    float height = Run_Room != nullptr ? float(Run_Room->GetHeight()) : 0.0f;
    background->DrawTiled(PointX(self, args, 1), PointY(self, args, 2), 1.0f, 1.0f, tiled, tiled, 0.0f, 0.0f, width,
                          height, 0xFFFFFF, 1.0f);
}

BUILTIN(F_ActionDrawText)
{
    GR_Text_Draw(PointX(self, args, 1), PointY(self, args, 2), Arg_Text(args, 0) != nullptr ? Arg_Text(args, 0) : "", -1, -1);
}

BUILTIN(F_ActionDrawTextTransformed)
{
    GR_Text_DrawTransformed(PointX(self, args, 1), PointY(self, args, 2), Arg_Text(args, 0) != nullptr ? Arg_Text(args, 0) : "",
                            -1, -1, Arg_NumberSingle(args, 3), Arg_NumberSingle(args, 4), Arg_NumberSingle(args, 5));
}

BUILTIN(F_ActionDrawRectangle)
{
    Draw_Rectangle(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
                   Arg_NumberBool(args, 4));
}

BUILTIN(F_ActionDrawGradientHor)
{
    int c1 = Arg_NumberNearest(args, 4), c2 = Arg_NumberNearest(args, 5);
    // The four colours go round the corners, so c1, c2, c2, c1 gives the left side the first
    // colour and the right side the second. The vertical version below passes c1, c1, c2, c2,
    // which puts the first colour along the top.
    Draw_RectangleColour(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3), c1,
                         c2, c2, c1, false);
}

BUILTIN(F_ActionDrawGradientVert)
{
    int c1 = Arg_NumberNearest(args, 4), c2 = Arg_NumberNearest(args, 5);
    Draw_RectangleColour(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3), c1,
                         c1, c2, c2, false);
}

BUILTIN(F_ActionDrawEllipse)
{
    Draw_Ellipse(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
                 Arg_NumberSingle(args, 4) >= 0.5f);
}

BUILTIN(F_ActionDrawEllipseGradient)
{
    // Both colours go through as given. Each of the two corner points gets the relative offset, so
    // under the flag the whole shape moves with the instance and keeps its size.
    Draw_EllipseColour(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
                       Arg_NumberNearest(args, 4), Arg_NumberNearest(args, 5), false);
}

BUILTIN(F_ActionDrawLine)
{
    Draw_Line(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3));
}

BUILTIN(F_ActionDrawArrow)
{
    // The two end points follow the relative flag, but the last argument is a plain size and is
    // not offset.
    Draw_Arrow(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
               Arg_NumberSingle(args, 4));
}

// ---------------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_ActionColour)
{
    Draw_SetColour(Arg_NumberNearest(args, 0));
}

BUILTIN(F_ActionFont)
{
    GR_Text_SetFont(Arg_NumberNearest(args, 0));
    int align = Arg_NumberNearest(args, 1);
    // Alignments other than 1 and 2 fall back to 0, so an unexpected number cannot reach the text
    // code.
    GR_Text_SetHAlign(align == 1 || align == 2 ? align : 0);
}

BUILTIN(F_ActionSetCursor)
{
    Run_CursorSprite = Arg_NumberNearest(args, 0);
    // The choice is stored in the options as well as applied to the window, so code that reads the
    // option later agrees with what is on the screen.
    g_GameOptions.showCursor = Arg_NumberBool(args, 1);
    GR_Window_SetCursor(g_GameOptions.showCursor ? 0 : -1);
}

BUILTIN(F_ActionFullscreen)
{
    Action_Fullscreen(Arg_NumberNearest(args, 0));
}

BUILTIN(F_ActionWebpage)
{
    const char* address = Arg_Text(args, 0);
    char* directory = File_GetCurrentDirectory();
    // A missing address ends in the same report as a failed start, and is tested first so that
    // null is not passed on. The directory text belongs to this routine and is freed on both ways
    // out.
    if (address == nullptr || !Support_ShellExecute(address, "", directory))
        ShowErrorReport("Failed to open the webpage.", false);
    MemoryManager::Free(directory);
}

BUILTIN(F_ActionSnapshot)
{
    Command_ScreenSave(Arg_Text(args, 0));
}

BUILTIN(F_ActionEffect)
{
    // The effect starts at the whole pixel nearest the point (after the relative offset).
    Effect_Create(!Arg_NumberBool(args, 5), Arg_NumberNearest(args, 0), std::nearbyint(PointX(self, args, 1)),
                  std::nearbyint(PointY(self, args, 2)), Arg_NumberNearest(args, 3), Arg_NumberNearest(args, 4));
}

// ---------------------------------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------------------------------

// Slot numbers outside 0..15 name no slot: the action does nothing with them.
bool SlotOk(int slot)
{
    return slot >= 0 && slot < ACTION_PARTICLE_SLOTS;
}

void EnsureSystem()
{
    // The system is made at the first need, so a game can define types and emitters without
    // creating it first. A handle of 0 or more counts as existing.
    if (Action_ParticleSystem < 0) Action_ParticleSystem = ParticleSystem_Create();
}

// The type of the slot, made on demand; -1 for a slot outside the table.
int EnsureType(int slot)
{
    // The system is created even if the slot number turns out to be outside the table. A slot that
    // already has a type keeps it, so later type actions add to the same definition.
    EnsureSystem();
    if (!SlotOk(slot)) return -1;
    if (Action_ParticleTypes[slot] < 0) Action_ParticleTypes[slot] = ParticleType_Create();
    return Action_ParticleTypes[slot];
}

int SlotType(int slot)
{
    // Unlike EnsureType this only looks: a slot without a type gives -1 and stays empty. It serves
    // where a type is referred to and not defined.
    return SlotOk(slot) ? Action_ParticleTypes[slot] : -1;
}

BUILTIN(F_ActionPartSystCreate)
{
    // A system that already exists is emptied and reused, not replaced. Both tables then go back
    // to -1, so the next action on a slot makes a new type or emitter instead of using a handle
    // from before.
    EnsureSystem();
    ParticleSystem_Clear(Action_ParticleSystem);
    ParticleSystem_Depth(Action_ParticleSystem, float(Arg_NumberNearest(args, 0)));
    for (int i = 0; i < ACTION_PARTICLE_SLOTS; i++) Action_ParticleTypes[i] = Action_Emitters[i] = -1;
}

BUILTIN(F_ActionPartSystDestroy)
{
    if (Action_ParticleSystem < 0) return;
    ParticleSystem_Destroy(Action_ParticleSystem);
    // Resetting the handle lets the next EnsureSystem build a new system; otherwise later actions
    // would go on using the destroyed one.
    Action_ParticleSystem = -1;
}

BUILTIN(F_ActionPartSystClear)
{
    // Only the particles are removed; the system and the slot tables stay, so the defined types
    // and emitters can be used again at once.
    if (Action_ParticleSystem >= 0) ParticleSystem_ClearParticles(Action_ParticleSystem);
}

BUILTIN(F_ActionPartTypeCreateOld)
{
    int type = EnsureType(Arg_NumberNearest(args, 0));
    ParticleType_Shape(type, Arg_NumberNearest(args, 1));
    // The older form has no argument for the change of size and passes 0 where
    // F_ActionPartTypeCreate passes its argument 5.
    ParticleType_Size(type, Arg_NumberSingle(args, 2), Arg_NumberSingle(args, 3), 0.0f, 0.0f);
    ParticleType_Colour2(type, Arg_NumberNearest(args, 4), Arg_NumberNearest(args, 5));
}

BUILTIN(F_ActionPartTypeCreate)
{
    int type = EnsureType(Arg_NumberNearest(args, 0));
    ParticleType_Shape(type, Arg_NumberNearest(args, 1));
    ParticleType_Sprite(type, Arg_NumberNearest(args, 2), true, false, false);
    ParticleType_Size(type, Arg_NumberSingle(args, 3), Arg_NumberSingle(args, 4), Arg_NumberSingle(args, 5), 0.0f);
}

BUILTIN(F_ActionPartTypeColour)
{
    int type = EnsureType(Arg_NumberNearest(args, 0));
    // A first value other than 0 takes the two colours as a pair for ParticleType_Colour2; 0 hands
    // them to ParticleType_ColourMix. The two alpha values are set in both cases.
    if (Arg_NumberNearest(args, 1) != 0)
        ParticleType_Colour2(type, Arg_NumberNearest(args, 2), Arg_NumberNearest(args, 3));
    else
        ParticleType_ColourMix(type, Arg_NumberNearest(args, 2), Arg_NumberNearest(args, 3));
    ParticleType_Alpha2(type, Arg_NumberSingle(args, 4), Arg_NumberSingle(args, 5));
}

BUILTIN(F_ActionPartTypeLife)
{
    ParticleType_Life(EnsureType(Arg_NumberNearest(args, 0)), Arg_NumberNearest(args, 1), Arg_NumberNearest(args, 2));
}

BUILTIN(F_ActionPartTypeSpeed)
{
    int type = EnsureType(Arg_NumberNearest(args, 0));
    // The last argument is a friction, while the particle type expects a change of speed, so the
    // sign is turned: a friction of 0.1 becomes -0.1.
    ParticleType_Speed(type, Arg_NumberSingle(args, 1), Arg_NumberSingle(args, 2), -Arg_NumberSingle(args, 5), 0.0f);
    ParticleType_Direction(type, Arg_NumberSingle(args, 3), Arg_NumberSingle(args, 4), 0.0f, 0.0f);
}

BUILTIN(F_ActionPartTypeGravity)
{
    ParticleType_Gravity(EnsureType(Arg_NumberNearest(args, 0)), Arg_NumberSingle(args, 1), Arg_NumberSingle(args, 2));
}

BUILTIN(F_ActionPartTypeSecondary)
{
    int type = EnsureType(Arg_NumberNearest(args, 0));
    // The type being changed is made on demand, but the two it gives rise to are only looked up,
    // so their slots must be filled beforehand. Each pair of arguments is slot and then number,
    // and is passed on the other way round.
    ParticleType_Step(type, Arg_NumberNearest(args, 2), SlotType(Arg_NumberNearest(args, 1)));
    ParticleType_Death(type, Arg_NumberNearest(args, 4), SlotType(Arg_NumberNearest(args, 3)));
}

BUILTIN(F_ActionPartEmitCreate)
{
    EnsureSystem();
    int slot = Arg_NumberNearest(args, 0);
    if (!SlotOk(slot)) return;
    // A second call for the same slot keeps the emitter and gives it a new region. The shape is
    // argument 1, ahead of the four bounds, but is passed after them.
    if (Action_Emitters[slot] < 0) Action_Emitters[slot] = ParticleSystem_EmitterCreate(Action_ParticleSystem);
    ParticleSystem_EmitterRegion(Action_ParticleSystem, Action_Emitters[slot], Arg_NumberSingle(args, 2), Arg_NumberSingle(args, 3),
                                 Arg_NumberSingle(args, 4), Arg_NumberSingle(args, 5), Arg_NumberNearest(args, 1), 0);
}

BUILTIN(F_ActionPartEmitDestroy)
{
    EnsureSystem();
    int slot = Arg_NumberNearest(args, 0);
    if (SlotOk(slot) && Action_Emitters[slot] >= 0)
        ParticleSystem_EmitterDestroy(Action_ParticleSystem, Action_Emitters[slot]);
}

// The emitter of the slot, or the report that it has none.
bool Emitter(int slot, int* emitter)
{
    // The output is written only when the answer is true, so callers must not read it after a
    // false. A slot number outside the table gets the same report as an empty slot.
    if (!SlotOk(slot) || Action_Emitters[slot] < 0) {
        ShowErrorReport("The particle emitter must first be created.", false);
        return false;
    }
    *emitter = Action_Emitters[slot];
    return true;
}

BUILTIN(F_ActionPartEmitBurst)
{
    EnsureSystem();
    int emitter;
    // The type is looked up without being made, so its slot should have been defined before the
    // burst; the same holds for the stream below.
    if (Emitter(Arg_NumberNearest(args, 0), &emitter))
        ParticleSystem_EmitterBurst(Action_ParticleSystem, emitter, SlotType(Arg_NumberNearest(args, 1)), Arg_NumberNearest(args, 2));
}

BUILTIN(F_ActionPartEmitStream)
{
    EnsureSystem();
    int emitter;
    if (Emitter(Arg_NumberNearest(args, 0), &emitter))
        ParticleSystem_EmitterStream(Action_ParticleSystem, emitter, SlotType(Arg_NumberNearest(args, 1)),
                                     Arg_NumberNearest(args, 2));
}

// ---------------------------------------------------------------------------------------------------
// Sounds, resources and CD audio
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_ActionSound)
{
    Action_Sound(Arg_NumberNearest(args, 0), Arg_NumberBool(args, 1));
}

BUILTIN(F_ActionEndSound)
{
    Action_EndSound(Arg_NumberNearest(args, 0));
}

BUILTIN(F_ActionIfSound)
{
    int sound = Arg_NumberNearest(args, 0);
    // The option chooses between two separate sound systems, as in Action_Sound and
    // Action_EndSound; all three must ask the same one. On the older route an unknown sound simply
    // answers 0, while playing or stopping it gives a report.
    if (g_GameOptions.newAudio) {
        TestResult(result, Audio_IsPlaying(sound));
        return;
    }
    CSound* s = Sound_Get(sound);
    TestResult(result, s != nullptr && Sound_IsSamplePlaying(s->GetFileName(), s->GetSampleId()));
}

// The file to replace a resource from, or the report why there is none.
bool ReplacementFile(bool exists, const char* name)
{
    // The resource is tested before the file, so when both are missing only the first report
    // appears. Callers may use the resource pointer and the name after a true answer, as neither
    // is null then.
    if (!exists) {
        ShowErrorReport("Trying to replace non-existing resource.", false);
        return false;
    }
    if (name == nullptr || !File_Exists(name)) {
        ShowErrorReport("File does not exist.", false);
        return false;
    }
    return true;
}

BUILTIN(F_ActionReplaceSprite)
{
    int index = Arg_NumberNearest(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (!ReplacementFile(sprite != nullptr, Arg_Text(args, 1))) return;
    // The settings of the present sprite are read and handed back, so the replacement changes the
    // picture and the number of frames but keeps precision, smoothing and origin. The arguments
    // are evaluated before the call, while the old sprite is still in place.
    Sprite_Replace(index, Arg_Text(args, 1), Arg_NumberNearest(args, 2), sprite->GetPrecise(), sprite->GetTransparent(),
                   sprite->GetSmooth(), sprite->GetPreload(), sprite->GetXOrigin(), sprite->GetYOrigin());
}

BUILTIN(F_ActionReplaceSound)
{
    int index = Arg_NumberNearest(args, 0);
    CSound* sound = Sound_Get(index);
    if (!ReplacementFile(sound != nullptr, Arg_Text(args, 1))) return;
    // Kind and preload setting are carried over from the present sound, so the game supplies just
    // the file.
    Sound_Replace(index, Arg_Text(args, 1), sound->GetKind(), sound->GetPreload());
}

BUILTIN(F_ActionReplaceBackground)
{
    int index = Arg_NumberNearest(args, 0);
    CBackground* background = Background_Get(index);
    if (!ReplacementFile(background != nullptr, Arg_Text(args, 1))) return;
    Background_Replace(index, Arg_Text(args, 1), background->GetTransparent(), background->GetSmooth(),
                       background->GetPreload());
}

BUILTIN(F_ActionCDPlay)
{
    CD_Play(Arg_NumberNearest(args, 0), Arg_NumberNearest(args, 1));
}

BUILTIN(F_ActionCDStop)
{
    CD_Stop();
}

BUILTIN(F_ActionCDPause)
{
    CD_Pause();
}

BUILTIN(F_ActionCDResume)
{
    CD_Resume();
}

BUILTIN(F_ActionCDPresent)
{
    SetResult(result, CD_Present() ? 1.0 : 0.0);
}

BUILTIN(F_ActionCDPlaying)
{
    SetResult(result, CD_Playing() ? 1.0 : 0.0);
}

BUILTIN(F_ActionSetRelative)
{
    Action_SetRelative(Arg_NumberBool(args, 0));
}

// Stands behind action names that have no effect here. They stay registered so that a game using
// them still finds them. The result is left untouched.
BUILTIN(Action_DoNothing)
{
}

// Each record gives the script name, the routine and its number of arguments. The routines read
// fixed positions without looking at the count, so it must cover the highest one used:
// action_execute_script reads arguments 0 to 5 and has 6. The color and colour spellings share one
// routine, so a change to one record must be made to both.
const SBuiltinRecord ACTION_BUILTINS[] = {
    {"action_path_old", Action_DoNothing, 3},
    {"action_set_sprite", F_ActionSetSprite, 2},
    {"action_draw_font", Action_DoNothing, 1},
    {"action_draw_font_old", Action_DoNothing, 6},
    {"action_fill_color", Action_DoNothing, 1},
    {"action_fill_colour", Action_DoNothing, 1},
    {"action_line_color", Action_DoNothing, 1},
    {"action_line_colour", Action_DoNothing, 1},
    {"action_highscore", Action_DoNothing, 0},
    {"action_set_relative", F_ActionSetRelative, 1},
    {"action_move", F_ActionMove, 2},
    {"action_set_motion", F_ActionSetMotion, 2},
    {"action_set_hspeed", F_ActionSetHSpeed, 1},
    {"action_set_vspeed", F_ActionSetVSpeed, 1},
    {"action_set_gravity", F_ActionSetGravity, 2},
    {"action_set_friction", F_ActionSetFriction, 1},
    {"action_move_point", F_ActionMovePoint, 3},
    {"action_move_to", F_ActionMoveTo, 2},
    {"action_move_start", F_ActionMoveStart, 0},
    {"action_move_random", F_ActionMoveRandom, 2},
    {"action_snap", F_ActionSnap, 2},
    {"action_wrap", F_ActionWrap, 1},
    {"action_reverse_xdir", F_ActionReverseXDir, 0},
    {"action_reverse_ydir", F_ActionReverseYDir, 0},
    {"action_move_contact", F_ActionMoveContact, 3},
    {"action_bounce", F_ActionBounce, 2},
    {"action_path", F_ActionPath, 4},
    {"action_path_end", F_ActionPathEnd, 0},
    {"action_path_position", F_ActionPathPosition, 1},
    {"action_path_speed", F_ActionPathSpeed, 1},
    {"action_linear_step", F_ActionLinearStep, 4},
    {"action_potential_step", F_ActionPotentialStep, 4},
    {"action_kill_object", F_ActionKillObject, 0},
    {"action_create_object", F_ActionCreateObject, 3},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6},
    {"action_change_object", F_ActionChangeObject, 2},
    {"action_kill_position", F_ActionKillPosition, 2},
    {"action_sprite_set", F_ActionSpriteSet, 3},
    {"action_sprite_transform", F_ActionSpriteTransform, 4},
    {"action_sprite_color", F_ActionSpriteColour, 2},
    {"action_sprite_colour", F_ActionSpriteColour, 2},
    {"action_sound", F_ActionSound, 2},
    {"action_end_sound", F_ActionEndSound, 1},
    {"action_if_sound", F_ActionIfSound, 1},
    {"action_another_room", F_ActionAnotherRoom, 1},
    {"action_current_room", F_ActionCurrentRoom, 0},
    {"action_previous_room", F_ActionPreviousRoom, 0},
    {"action_next_room", F_ActionNextRoom, 0},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
    {"action_if_next_room", F_ActionIfNextRoom, 0},
    {"action_set_alarm", F_ActionSetAlarm, 2},
    {"action_sleep", F_ActionSleep, 2},
    {"action_set_timeline", F_ActionSetTimeline, 2},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
    {"action_timeline_set", F_ActionTimelineSet, 4},
    {"action_timeline_start", F_ActionTimelineStart, 0},
    {"action_timeline_pause", F_ActionTimelinePause, 0},
    {"action_timeline_stop", F_ActionTimelineStop, 0},
    {"action_message", F_ActionMessage, 1},
    {"action_show_info", F_ActionShowInfo, 0},
    {"action_show_video", F_ActionShowVideo, 3},
    {"action_end_game", F_ActionEndGame, 0},
    {"action_restart_game", F_ActionRestartGame, 0},
    {"action_save_game", F_ActionSaveGame, 1},
    {"action_load_game", F_ActionLoadGame, 1},
    {"action_replace_sprite", F_ActionReplaceSprite, 3},
    {"action_replace_sound", F_ActionReplaceSound, 2},
    {"action_replace_background", F_ActionReplaceBackground, 2},
    {"action_if_empty", F_ActionIfEmpty, 3},
    {"action_if_collision", F_ActionIfCollision, 3},
    {"action_if", F_ActionIf, 1},
    {"action_if_number", F_ActionIfNumber, 3},
    {"action_if_object", F_ActionIfObject, 3},
    {"action_if_question", F_ActionIfQuestion, 1},
    {"action_if_dice", F_ActionIfDice, 1},
    {"action_if_mouse", F_ActionIfMouse, 1},
    {"action_if_aligned", F_ActionIfAligned, 2},
    {"action_execute_script", F_ActionExecuteScript, 6},
    {"action_inherited", F_ActionInherited, 0},
    {"action_if_variable", F_ActionIfVariable, 3},
    {"action_draw_variable", F_ActionDrawVariable, 3},
    {"action_set_score", F_ActionSetScore, 1},
    {"action_if_score", F_ActionIfScore, 2},
    {"action_draw_score", F_ActionDrawScore, 3},
    {"action_highscore_show", F_ActionHighscoreShow, 11},
    {"action_highscore_clear", F_ActionHighscoreClear, 0},
    {"action_set_life", F_ActionSetLife, 1},
    {"action_if_life", F_ActionIfLife, 2},
    {"action_draw_life", F_ActionDrawLife, 3},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3},
    {"action_set_health", F_ActionSetHealth, 1},
    {"action_if_health", F_ActionIfHealth, 2},
    {"action_draw_health", F_ActionDrawHealth, 6},
    {"action_set_caption", F_ActionSetCaption, 6},
    {"action_partsyst_create", F_ActionPartSystCreate, 1},
    {"action_partsyst_destroy", F_ActionPartSystDestroy, 0},
    {"action_partsyst_clear", F_ActionPartSystClear, 0},
    {"action_parttype_create_old", F_ActionPartTypeCreateOld, 6},
    {"action_parttype_create", F_ActionPartTypeCreate, 6},
    {"action_parttype_color", F_ActionPartTypeColour, 6},
    {"action_parttype_colour", F_ActionPartTypeColour, 6},
    {"action_parttype_life", F_ActionPartTypeLife, 3},
    {"action_parttype_speed", F_ActionPartTypeSpeed, 6},
    {"action_parttype_gravity", F_ActionPartTypeGravity, 3},
    {"action_parttype_secondary", F_ActionPartTypeSecondary, 5},
    {"action_partemit_create", F_ActionPartEmitCreate, 6},
    {"action_partemit_destroy", F_ActionPartEmitDestroy, 1},
    {"action_partemit_burst", F_ActionPartEmitBurst, 3},
    {"action_partemit_stream", F_ActionPartEmitStream, 3},
    {"action_cd_play", F_ActionCDPlay, 2},
    {"action_cd_stop", F_ActionCDStop, 0},
    {"action_cd_pause", F_ActionCDPause, 0},
    {"action_cd_resume", F_ActionCDResume, 0},
    {"action_cd_present", F_ActionCDPresent, 0},
    {"action_cd_playing", F_ActionCDPlaying, 0},
    {"action_set_cursor", F_ActionSetCursor, 2},
    {"action_webpage", F_ActionWebpage, 1},
    {"action_draw_sprite", F_ActionDrawSprite, 4},
    {"action_draw_background", F_ActionDrawBackground, 4},
    {"action_draw_text", F_ActionDrawText, 3},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
    {"action_draw_line", F_ActionDrawLine, 4},
    {"action_draw_arrow", F_ActionDrawArrow, 5},
    {"action_color", F_ActionColour, 1},
    {"action_colour", F_ActionColour, 1},
    {"action_font", F_ActionFont, 2},
    {"action_fullscreen", F_ActionFullscreen, 1},
    {"action_snapshot", F_ActionSnapshot, 1},
    {"action_effect", F_ActionEffect, 6},
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------

void InitActionFunctions()
{
    Action_ParticleSystem = -1;
    // Every slot is marked empty before a script can reach the particle actions; left at 0, the
    // slots would pass for existing handles and nothing would be created.
    for (int i = 0; i < ACTION_PARTICLE_SLOTS; i++) Action_ParticleTypes[i] = Action_Emitters[i] = -1;
    Builtin_AddTable(ACTION_BUILTINS);
}

int Action_BuiltinCount()
{
    // The count is worked out from the table itself, so it follows when a record is added or
    // removed.
    return int(sizeof ACTION_BUILTINS / sizeof ACTION_BUILTINS[0]);
}

// ---------------------------------------------------------------------------------------------------
// Direct entries
// ---------------------------------------------------------------------------------------------------

void Action_Move(CInstance* self, const char* directions, float speed)
{
    // The text must have one character for each of the nine cells, because the draw below reads
    // any position from 0 to 8.
    if (directions == nullptr || std::strlen(directions) != 9) {
        ShowErrorReport("Wrong argument to action_move().", false);
        return;
    }
    // With no cell chosen the motion stays as it is. The return also protects the loop below,
    // which would otherwise never find a cell.
    if (std::strchr(directions, '1') == nullptr) return;
    self->SetSpeed(Action_RelativeFlag ? self->i_speed + speed : speed);
    int cell;
    // Cells are drawn until a chosen one comes up. In "000000101" those are cells 6 and 8, so the
    // direction becomes 135 or 45.
    do {
        cell = int(Random_Int(9));
    } while (directions[cell] != '1');
    self->SetDirection(MOVE_DIRECTIONS[cell]);
    // The centre cell means standing still, so it undoes the speed set above, also when that was
    // relative.
    if (cell == 4) self->SetSpeed(0.0f);
}

void Action_SetGravity(CInstance* self, float direction, float gravity)
{
    // Direction and strength are added separately, not as vectors: 270 with an argument of -90
    // becomes 180, whatever the strength is.
    self->i_gravitydir = Action_RelativeFlag ? self->i_gravitydir + direction : direction;
    self->i_gravity = Action_RelativeFlag ? self->i_gravity + gravity : gravity;
}

void Action_MovePoint(CInstance* self, float x, float y, float speed)
{
    // Only the target point is shifted; the speed is taken as given even under the relative flag.
    if (Action_RelativeFlag) {
        x += self->i_x;
        y += self->i_y;
    }
    Command_MoveTowardsPoint(self, x, y, speed);
}

void Action_ReverseXDir(CInstance* self)
{
    self->SetHSpeed(-self->i_hspeed);
}

void Action_ReverseYDir(CInstance* self)
{
    self->SetVSpeed(-self->i_vspeed);
}

void Action_Path(CInstance* self, int path, float speed, int endAction, bool absolute)
{
    // StartPath takes a flag with the opposite sense, hence the negation. The end action is its
    // last parameter but comes before the flag here.
    self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

bool Action_LinearStep(CInstance* self, float x, float y, float stepSize, bool checkAll)
{
    // MP_LinearStep gets room coordinates, so the offset is added first. Callers must pass the raw
    // point, as F_ActionLinearStep does.
    if (Action_RelativeFlag) {
        x += self->i_x;
        y += self->i_y;
    }
    return MP_LinearStep(self, x, y, stepSize, -3, checkAll);
}

void Action_CreateObject(CInstance* self, int object, float x, float y)
{
    // The instance serves only for the offset. Without one the point is used as it stands and the
    // object is still created.
    if (Action_RelativeFlag && self != nullptr) {
        x += self->i_x;
        y += self->i_y;
    }
    CreateInstance(object, x, y, false, 0, 0);
}

void Action_CreateObjectMotion(CInstance* self, int object, float x, float y, float speed, float direction)
{
    if (Action_RelativeFlag && self != nullptr) {
        x += self->i_x;
        y += self->i_y;
    }
    CreateInstance(object, x, y, true, speed, direction);
}

void Action_ChangeObject(CInstance* self, int object, bool performEvents)
{
    Command_InstanceChange(self, object, performEvents);
}

void Action_KillObject(CInstance* self)
{
    // The flag goes up before the destroy event, so event code that kills the same instance again
    // returns at this test instead of starting the event without end. i_marked follows after the
    // event, whose code thus still runs on an instance not yet marked here.
    if (self->i_destroyed) return;
    self->i_destroyed = true;
    PerformInstanceEvent(self, self, EVENT_DESTROY, 0);
    self->i_marked = true;
}

void Action_NextRoom()
{
    Command_RoomNext(0);
}

void Action_SetAlarm(CInstance* self, int steps, int alarm)
{
    // Relative steps are added only to an alarm that is 0 or more. An alarm at 10 with 5 steps
    // goes to 15, but one at -1 is set to 5 and not to 4.
    int current = self->GetAlarm(alarm);
    self->SetAlarm(alarm, Action_RelativeFlag && current >= 0 ? current + steps : steps);
}

void Action_EndGame()
{
    Command_GameEnd();
}

void Action_RestartGame()
{
    Command_GameRestart();
}

bool Action_IfNumber(int object, double number, int operation)
{
    // The number of instances is compared as a double, so a fraction is allowed: "greater than
    // 2.5" holds from 3 instances on.
    return Compare(Command_InstanceNumber(object), number, operation);
}

// 1 windowed, 2 full screen, anything else toggles.
void Action_Fullscreen(int action)
{
    if (action == 1)
        GR_Window_SetFullscreen(false);
    else if (action == 2)
        GR_Window_SetFullscreen(true);
    else
        GR_Window_SetFullscreen(!GR_Window_GetFullscreen());
}

void Action_SetRelative(bool relative)
{
    // The flag is global and is not reset after an action. Code that switches it on for one action
    // has to switch it off again, or the following points, speeds and scores are treated as
    // relative too.
    Action_RelativeFlag = relative;
}

void Action_Sound(int sound, bool loop)
{
    // On the newer route the sound index is passed straight on, without a test here. The older
    // route needs the sound's file name and sample, so it has to find the resource first and
    // reports a missing one.
    if (g_GameOptions.newAudio) {
        Audio_PlaySimpleSound(sound, 1.0, loop ? 1 : 0);
        return;
    }
    CSound* s = Sound_Get(sound);
    if (s == nullptr) {
        ShowErrorReport("Trying to play non-existing sound.", false);
        return;
    }
    Sound_PlaySample(s->GetFileName(), s->GetSampleId(), loop);
}

void Action_EndSound(int sound)
{
    // The same choice of system as in Action_Sound, so a sound is stopped by the one that started
    // it.
    if (g_GameOptions.newAudio) {
        Audio_StopSound(sound);
        return;
    }
    CSound* s = Sound_Get(sound);
    if (s == nullptr) {
        ShowErrorReport("Trying to stop non-existing sound.", false);
        return;
    }
    Sound_StopSample(s->GetFileName(), s->GetSampleId());
}
