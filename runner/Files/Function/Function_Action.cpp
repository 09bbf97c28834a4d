// Function_Action: the action builtins (the library behind the drag-and-drop actions), their relative
// flag, their particle system and slots, and the direct entries that compiled game code calls.
#include "Files/Function/Function_Action.h"

#include <cmath>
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

bool Action_RelativeFlag = false;
int Action_ParticleSystem = -1;
int Action_ParticleTypes[ACTION_PARTICLE_SLOTS];
int Action_Emitters[ACTION_PARTICLE_SLOTS];

// The background reload belongs to the resource builtins; until they are part of the runner it reloads
// nothing.
bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload);
__attribute__((weak)) bool Background_Replace(int, const char*, bool, bool, bool)
{
    return false;
}

namespace {

// ---------------------------------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------------------------------

double Num(const Value* args, int i)
{
    return Value_NumberOrZero(&args[i]);
}

float Quantity(const Value* args, int i)
{
    return float(Num(args, i));
}

// Whole numbers: rounded to nearest, halves to even.
int Whole(const Value* args, int i)
{
    return Real_ToInt32(std::nearbyint(Num(args, i)));
}

// Object indices are truncated toward zero.
int ObjectIndex(const Value* args, int i)
{
    return Real_ToInt32(Num(args, i));
}

bool Yes(const Value* args, int i)
{
    return Num(args, i) >= 0.5;
}

const char* Text(const Value* args, int i)
{
    return Value_GetText(&args[i]);
}

void SetResult(Value* result, double d)
{
    Value_Free(result);
    Value_SetReal(result, d);
}

// A point argument pair, made relative to the instance when the flag is set.
float PointX(CInstance* self, const Value* args, int i)
{
    float x = Quantity(args, i);
    return Action_RelativeFlag && self != nullptr ? x + self->i_x : x;
}

float PointY(CInstance* self, const Value* args, int i)
{
    float y = Quantity(args, i);
    return Action_RelativeFlag && self != nullptr ? y + self->i_y : y;
}

// The property's new value: the argument, or the sum with the current value when relative.
float Property(float current, const Value* args, int i)
{
    return Action_RelativeFlag ? current + Quantity(args, i) : Quantity(args, i);
}

// Calls another builtin routine by its registered name (nothing when it is not registered).
void CallBuiltin(const char* name, Value* result, CInstance* self, CInstance* other, int argc, Value* args)
{
    int id = -1;
    if (!Function_FindId(name, &id)) return;
    SBuiltinFunction* entry = Builtin_GetFunction(id);
    if (entry != nullptr && entry->routine != nullptr) entry->routine(result, self, other, argc, args);
}

#define ACTION(NAME) void NAME(Value* result, CInstance* self, CInstance* other, int argc, Value* args)
#define UNUSED_ARGS (void)result, (void)self, (void)other, (void)argc, (void)args

// ---------------------------------------------------------------------------------------------------
// Motion
// ---------------------------------------------------------------------------------------------------

// Direction of each cell of the keypad grid, bottom row first; the centre cell stops.
constexpr float MOVE_DIRECTIONS[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

ACTION(F_ActionMove)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    Action_Move(self, Text(args, 0), Quantity(args, 1));
}

ACTION(F_ActionSetMotion)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    if (Action_RelativeFlag) {
        self->MotionAdd(Quantity(args, 0), Quantity(args, 1));
    } else {
        self->SetDirection(Quantity(args, 0));
        self->SetSpeed(Quantity(args, 1));
    }
}

ACTION(F_ActionSetHSpeed)
{
    UNUSED_ARGS;
    if (self != nullptr) self->SetHSpeed(Property(self->i_hspeed, args, 0));
}

ACTION(F_ActionSetVSpeed)
{
    UNUSED_ARGS;
    if (self != nullptr) self->SetVSpeed(Property(self->i_vspeed, args, 0));
}

ACTION(F_ActionSetGravity)
{
    UNUSED_ARGS;
    if (self != nullptr) Action_SetGravity(self, Quantity(args, 0), Quantity(args, 1));
}

ACTION(F_ActionSetFriction)
{
    UNUSED_ARGS;
    if (self != nullptr) self->i_friction = Property(self->i_friction, args, 0);
}

ACTION(F_ActionMovePoint)
{
    UNUSED_ARGS;
    if (self != nullptr) Action_MovePoint(self, Quantity(args, 0), Quantity(args, 1), Quantity(args, 2));
}

ACTION(F_ActionMoveTo)
{
    UNUSED_ARGS;
    if (self != nullptr) self->SetPosition(PointX(self, args, 0), PointY(self, args, 1));
}

ACTION(F_ActionMoveStart)
{
    UNUSED_ARGS;
    if (self != nullptr) self->SetPosition(self->i_xstart, self->i_ystart);
}

// A random whole number in [low, high); low when the range is empty.
int RandomIn(int low, int high)
{
    return high > low ? low + int(Random_Int(high - low)) : low;
}

ACTION(F_ActionMoveRandom)
{
    UNUSED_ARGS;
    if (self == nullptr || Run_Room == nullptr) return;
    int xlow = 0, xhigh = Run_Room->GetWidth(), ylow = 0, yhigh = Run_Room->GetHeight();
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        const int32_t* box = self->GetBBox();
        xlow = Real_ToInt32(std::nearbyint(self->i_x - float(box[0])));
        xhigh = Real_ToInt32(std::nearbyint(float(Run_Room->GetWidth()) + self->i_x - float(box[2])));
        ylow = Real_ToInt32(std::nearbyint(self->i_y - float(box[1])));
        yhigh = Real_ToInt32(std::nearbyint(float(Run_Room->GetHeight()) + self->i_y - float(box[3])));
    }
    int hsnap = Whole(args, 0), vsnap = Whole(args, 1);
    for (int attempt = 1; attempt < 100; attempt++) {
        double x = RandomIn(xlow, xhigh), y = RandomIn(ylow, yhigh);
        if (hsnap > 0) x = hsnap * std::floor(x / hsnap);
        if (vsnap > 0) y = vsnap * std::floor(y / vsnap);
        if (Command_PlaceFree(self, float(x), float(y))) {
            self->SetPosition(float(x), float(y));
            return;
        }
    }
}

ACTION(F_ActionSnap)
{
    UNUSED_ARGS;
    if (self != nullptr) Command_MoveSnap(self, Quantity(args, 0), Quantity(args, 1));
}

ACTION(F_ActionWrap)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    int direction = Whole(args, 0);
    Command_MoveWrap(self, direction == 0 || direction == 2, direction == 1 || direction == 2);
}

ACTION(F_ActionReverseXDir)
{
    UNUSED_ARGS;
    if (self != nullptr) Action_ReverseXDir(self);
}

ACTION(F_ActionReverseYDir)
{
    UNUSED_ARGS;
    if (self != nullptr) Action_ReverseYDir(self);
}

ACTION(F_ActionMoveContact)
{
    UNUSED_ARGS;
    if (self != nullptr) Command_MoveContact(self, Quantity(args, 0), Quantity(args, 1), Yes(args, 2));
}

ACTION(F_ActionBounce)
{
    UNUSED_ARGS;
    if (self != nullptr) Command_MoveBounce(self, Yes(args, 0), Num(args, 1) == 1.0);
}

ACTION(F_ActionPath)
{
    UNUSED_ARGS;
    if (self != nullptr) Action_Path(self, Whole(args, 0), Quantity(args, 1), Whole(args, 2), Yes(args, 3));
}

ACTION(F_ActionPathEnd)
{
    UNUSED_ARGS;
    if (self != nullptr) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

ACTION(F_ActionPathPosition)
{
    UNUSED_ARGS;
    if (self != nullptr) self->SetPathPosition(Property(self->i_pathposition, args, 0));
}

ACTION(F_ActionPathSpeed)
{
    UNUSED_ARGS;
    if (self != nullptr) self->SetPathSpeed(Property(self->i_pathspeed, args, 0));
}

ACTION(F_ActionLinearStep)
{
    UNUSED_ARGS;
    if (self != nullptr)
        MP_LinearStep(self, PointX(self, args, 0), PointY(self, args, 1), Quantity(args, 2), -3, Yes(args, 3));
}

ACTION(F_ActionPotentialStep)
{
    UNUSED_ARGS;
    if (self != nullptr)
        MP_PotentialStep(self, PointX(self, args, 0), PointY(self, args, 1), Quantity(args, 2), -3, Yes(args, 3));
}

// ---------------------------------------------------------------------------------------------------
// Instances and sprites
// ---------------------------------------------------------------------------------------------------

// A new instance of the object in the current room with speed and direction set before its create
// event, or the non-fatal report when the object does not exist.
void CreateInstance(int object, float x, float y, bool motion, float speed, float direction)
{
    if (!Object_Exists(object)) {
        char message[256];
        std::snprintf(message, sizeof message, "Creating instance for non-existing object: %d", object);
        ShowErrorReport(message, false);
        return;
    }
    if (Run_Room == nullptr) return;
    CInstance* inst = Run_Room->CreateInstance(x, y, object);
    if (inst == nullptr) return;
    if (motion) {
        inst->SetSpeed(speed);
        inst->SetDirection(direction);
    }
    PerformInstanceEvent(inst, inst, EVENT_CREATE, 0);
    inst->i_created = true;
}

ACTION(F_ActionKillObject)
{
    UNUSED_ARGS;
    SetResult(result, 0.0);
    if (self != nullptr) Action_KillObject(self);
}

ACTION(F_ActionCreateObject)
{
    UNUSED_ARGS;
    CreateInstance(ObjectIndex(args, 0), PointX(self, args, 1), PointY(self, args, 2), false, 0, 0);
}

ACTION(F_ActionCreateObjectMotion)
{
    UNUSED_ARGS;
    CreateInstance(ObjectIndex(args, 0), PointX(self, args, 1), PointY(self, args, 2), true, Quantity(args, 3),
                   Quantity(args, 4));
}

ACTION(F_ActionCreateObjectRandom)
{
    UNUSED_ARGS;
    bool any = false;
    for (int i = 0; i < 4; i++) any = any || Object_Exists(ObjectIndex(args, i));
    if (!any) return;
    int pick;
    do {
        pick = int(Random_Int(4));
    } while (!Object_Exists(ObjectIndex(args, pick)));
    CreateInstance(ObjectIndex(args, pick), PointX(self, args, 4), PointY(self, args, 5), false, 0, 0);
}

ACTION(F_ActionChangeObject)
{
    UNUSED_ARGS;
    if (self != nullptr) Command_InstanceChange(self, ObjectIndex(args, 0), Quantity(args, 1) >= 0.5f);
}

ACTION(F_ActionKillPosition)
{
    UNUSED_ARGS;
    Command_PositionDestroy(PointX(self, args, 0), PointY(self, args, 1));
}

ACTION(F_ActionSetSprite)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    Command_SetSprite(self, Whole(args, 0));
    float scale = Quantity(args, 1);
    if (scale > 0) {
        self->SetImageScaleX(scale);
        self->SetImageScaleY(scale);
    }
}

ACTION(F_ActionSpriteSet)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    Command_SetSprite(self, Whole(args, 0));
    if (Num(args, 1) >= 0) self->i_imageindex = Quantity(args, 1);
    self->i_imagespeed = Quantity(args, 2);
}

ACTION(F_ActionSpriteTransform)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    float xscale = Quantity(args, 0), yscale = Quantity(args, 1);
    double mirror = Num(args, 3);
    if (mirror == 1.0 || mirror == 3.0) xscale = -xscale;
    if (mirror == 2.0 || mirror == 3.0) yscale = -yscale;
    self->SetImageScaleX(xscale);
    self->SetImageScaleY(yscale);
    self->SetImageAngle(Quantity(args, 2));
}

ACTION(F_ActionSpriteColour)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    self->i_imageblend = uint32_t(Whole(args, 0)) & 0xFFFFFFu;
    self->i_imagealpha = Quantity(args, 1);
}

// ---------------------------------------------------------------------------------------------------
// Alarms and timelines
// ---------------------------------------------------------------------------------------------------

ACTION(F_ActionSetAlarm)
{
    UNUSED_ARGS;
    if (self != nullptr) Action_SetAlarm(self, Whole(args, 0), Whole(args, 1));
}

ACTION(F_ActionSetTimeline)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    self->i_timelineindex = Whole(args, 0);
    self->i_timelineposition = float(Whole(args, 1));
    self->i_timelinerunning = true;
}

ACTION(F_ActionSetTimelinePosition)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    float position = float(Whole(args, 0));
    self->i_timelineposition = Action_RelativeFlag ? self->i_timelineposition + position : position;
}

ACTION(F_ActionSetTimelineSpeed)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    double speed = Num(args, 0);
    self->i_timelinespeed = float(Action_RelativeFlag ? double(self->i_timelinespeed) + speed : speed);
}

ACTION(F_ActionTimelineSet)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    self->i_timelineindex = Whole(args, 0);
    self->i_timelineposition = float(Whole(args, 1));
    self->i_timelinerunning = Whole(args, 2) == 0;
    self->i_timelineloop = Whole(args, 3) == 1;
}

ACTION(F_ActionTimelineStart)
{
    UNUSED_ARGS;
    if (self != nullptr) self->i_timelinerunning = true;
}

ACTION(F_ActionTimelinePause)
{
    UNUSED_ARGS;
    if (self != nullptr) self->i_timelinerunning = false;
}

ACTION(F_ActionTimelineStop)
{
    UNUSED_ARGS;
    if (self == nullptr) return;
    self->i_timelineposition = 0.0f;
    self->i_timelinerunning = false;
}

// ---------------------------------------------------------------------------------------------------
// Rooms and the game
// ---------------------------------------------------------------------------------------------------

ACTION(F_ActionAnotherRoom)
{
    UNUSED_ARGS;
    Command_RoomGoto(Whole(args, 0), 0);
}

ACTION(F_ActionCurrentRoom)
{
    UNUSED_ARGS;
    Command_RoomRestart(0);
}

ACTION(F_ActionPreviousRoom)
{
    UNUSED_ARGS;
    Command_RoomPrevious(0);
}

ACTION(F_ActionNextRoom)
{
    UNUSED_ARGS;
    Action_NextRoom();
}

ACTION(F_ActionEndGame)
{
    UNUSED_ARGS;
    Action_EndGame();
}

ACTION(F_ActionRestartGame)
{
    UNUSED_ARGS;
    Action_RestartGame();
}

ACTION(F_ActionSaveGame)
{
    UNUSED_ARGS;
    GameSave_ToFile(Text(args, 0));
}

ACTION(F_ActionLoadGame)
{
    UNUSED_ARGS;
    GameLoad_FromFile(Text(args, 0));
}

ACTION(F_ActionSleep)
{
    UNUSED_ARGS;
    if (Yes(args, 1)) {
        DrawRoom();
        GR_D3D_EndFrame(true);
        GR_D3D_StartFrame();
    }
    Clock_SleepMicroseconds(int64_t(std::nearbyint(Num(args, 0) * 1000.0)));
}

// ---------------------------------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------------------------------

bool Compare(double value, double against, int operation)
{
    if (operation == 1) return value < against;
    if (operation == 2) return value > against;
    return value == against;
}

void TestResult(Value* result, bool test)
{
    SetResult(result, test ? 1.0 : 0.0);
}

ACTION(F_ActionIf)
{
    UNUSED_ARGS;
    Value copy;
    Value_Copy(&copy, &args[0]);
    Value_Free(result);
    *result = copy;
}

ACTION(F_ActionIfEmpty)
{
    UNUSED_ARGS;
    SetResult(result, 0.0);
    if (self == nullptr) return;
    float x = PointX(self, args, 0), y = PointY(self, args, 1);
    TestResult(result, Whole(args, 2) == 0 ? Command_PlaceFree(self, x, y) : Command_PlaceEmpty(self, x, y));
}

ACTION(F_ActionIfCollision)
{
    UNUSED_ARGS;
    SetResult(result, 0.0);
    if (self == nullptr) return;
    float x = PointX(self, args, 0), y = PointY(self, args, 1);
    TestResult(result, !(Whole(args, 2) == 0 ? Command_PlaceFree(self, x, y) : Command_PlaceEmpty(self, x, y)));
}

ACTION(F_ActionIfNumber)
{
    UNUSED_ARGS;
    TestResult(result, Action_IfNumber(Whole(args, 0), Num(args, 1), Whole(args, 2)));
}

ACTION(F_ActionIfObject)
{
    UNUSED_ARGS;
    SetResult(result, 0.0);
    if (self == nullptr) return;
    TestResult(result, Command_PlaceMeeting(self, Whole(args, 0), PointX(self, args, 1), PointY(self, args, 2)));
}

ACTION(F_ActionIfQuestion)
{
    UNUSED_ARGS;
    char* question = String_Duplicate(Text(args, 0) != nullptr ? Text(args, 0) : "");
    String_HashToNewline(question);
    bool yes = ShowQuestion("", question);
    MemoryManager::Free(question);
    TestResult(result, yes);
    IO_Clear();
}

ACTION(F_ActionIfDice)
{
    UNUSED_ARGS;
    double sides = Num(args, 0);
    if (sides <= 1.0) {
        TestResult(result, true);
        return;
    }
    int range = Real_ToInt32(std::nearbyint(sides * 1000.0));
    TestResult(result, range <= 0 || Random_Int(range) < 1001);
}

ACTION(F_ActionIfMouse)
{
    UNUSED_ARGS;
    int button = Whole(args, 0);
    if (button >= 1 && button <= 3)
        TestResult(result, IO_ButtonDown(button, 0) || IO_ButtonReleased(button, 0));
    else
        TestResult(result, IO_GetCurrentButton(0) == 0);
}

ACTION(F_ActionIfAligned)
{
    UNUSED_ARGS;
    SetResult(result, 0.0);
    if (self == nullptr) return;
    auto aligned = [](double position, double snap) {
        return snap <= 0 || std::fabs(position - snap * std::nearbyint(position / snap)) < 0.001;
    };
    TestResult(result, aligned(self->i_x, Num(args, 0)) && aligned(self->i_y, Num(args, 1)));
}

ACTION(F_ActionIfVariable)
{
    UNUSED_ARGS;
    SetResult(result, 0.0);
    const Value* a = &args[0];
    const Value* b = &args[1];
    if (Value_GetKind(a) != Value_GetKind(b)) {
        ShowErrorReport("Cannot compare arguments.", false);
        return;
    }
    double d;
    if (Value_IsString(a)) {
        d = std::strcmp(a->str != nullptr ? a->str : "", b->str != nullptr ? b->str : "");
    } else {
        d = Value_NumberOrZero(a) - Value_NumberOrZero(b);
    }
    switch (Whole(args, 2)) {
    case 1: TestResult(result, d < 0); break;
    case 2: TestResult(result, d > 0); break;
    case 3: TestResult(result, d <= 0); break;
    case 4: TestResult(result, d >= 0); break;
    default: TestResult(result, d == 0); break;
    }
}

ACTION(F_ActionIfScore)
{
    UNUSED_ARGS;
    TestResult(result, Compare(Run_Score, Num(args, 0), Whole(args, 1)));
}

ACTION(F_ActionIfLife)
{
    UNUSED_ARGS;
    TestResult(result, Compare(Run_Lives, Num(args, 0), Whole(args, 1)));
}

ACTION(F_ActionIfHealth)
{
    UNUSED_ARGS;
    TestResult(result, Compare(Run_Health, Num(args, 0), Whole(args, 1)));
}

ACTION(F_ActionIfPreviousRoom)
{
    UNUSED_ARGS;
    TestResult(result, Run_RoomIndex != Room_First());
}

ACTION(F_ActionIfNextRoom)
{
    UNUSED_ARGS;
    TestResult(result, Run_RoomIndex != Room_Last());
}

// ---------------------------------------------------------------------------------------------------
// Control and dialogs
// ---------------------------------------------------------------------------------------------------

ACTION(F_ActionExecuteScript)
{
    UNUSED_ARGS;
    Value copies[5];
    for (int i = 0; i < 5; i++) Value_Copy(&copies[i], &args[1 + i]);
    Code_ErrorHappened = false;
    Script_Execute(Whole(args, 0), self, other, 5, result, copies);
    if (Code_ErrorHappened && Code_ErrorText != nullptr) ShowErrorReport(Code_ErrorText, false);
    for (Value& v : copies) Value_Free(&v);
}

ACTION(F_ActionInherited)
{
    UNUSED_ARGS;
    CObject* object = Object_FindByIndex(Event_CurrentObject);
    if (object == nullptr || !Object_Exists(object->GetParentIndex())) return;
    PerformEventChecked(self, other, object->GetParentIndex(), Event_CurrentType, Event_CurrentNumber);
}

ACTION(F_ActionMessage)
{
    UNUSED_ARGS;
    SetResult(result, 1.0);
    char number[64];
    const char* text = nullptr;
    if (Value_IsString(&args[0])) {
        if (args[0].str == nullptr) return;
        String_HashToNewline(args[0].str);
        text = args[0].str;
    } else {
        std::snprintf(number, sizeof number, "%e", Num(args, 0));
        text = number;
    }
    ShowMessage(text);
    IO_Clear();
}

ACTION(F_ActionShowInfo)
{
    UNUSED_ARGS;
    IO_Clear();
}

ACTION(F_ActionShowVideo)
{
    UNUSED_ARGS;
    bool fullscreen = Whole(args, 1) > 0;
    Value flag = Value_MakeReal(fullscreen ? 1.0 : 0.0);
    Value ignored = Value_MakeReal(0);
    CallBuiltin("splash_set_fullscreen", &ignored, self, other, 1, &flag);
    flag = Value_MakeReal(fullscreen ? 0.0 : 1.0);
    CallBuiltin("splash_set_main", &ignored, self, other, 1, &flag);
    Value_Free(&ignored);
    if (!Video_Play(Text(args, 0), Whole(args, 2) > 0))
        ShowErrorReport("Video file not found (or name too long).", false);
    IO_Clear();
}

// ---------------------------------------------------------------------------------------------------
// Score, lives and health
// ---------------------------------------------------------------------------------------------------

ACTION(F_ActionSetScore)
{
    UNUSED_ARGS;
    int value = Whole(args, 0);
    Run_Score = Action_RelativeFlag ? Run_Score + value : value;
}

ACTION(F_ActionSetLife)
{
    UNUSED_ARGS;
    int before = Run_Lives;
    int value = Whole(args, 0);
    Run_Lives = Action_RelativeFlag ? Run_Lives + value : value;
    if (before >= 1 && Run_Lives < 1) PerformEventAll(EVENT_OTHER, 6);
}

ACTION(F_ActionSetHealth)
{
    UNUSED_ARGS;
    double before = Run_Health;
    Run_Health = Action_RelativeFlag ? Run_Health + Num(args, 0) : Num(args, 0);
    if (before > 0 && Run_Health <= 0) PerformEventAll(EVENT_OTHER, 9);
}

void DrawCaptionNumber(CInstance* self, const Value* args, int number)
{
    char text[1024];
    std::snprintf(text, sizeof text, "%s%d", Text(args, 2) != nullptr ? Text(args, 2) : "", number);
    GR_Text_Draw(PointX(self, args, 0), PointY(self, args, 1), text, -1, -1);
}

ACTION(F_ActionDrawScore)
{
    UNUSED_ARGS;
    DrawCaptionNumber(self, args, Run_Score);
}

ACTION(F_ActionDrawLife)
{
    UNUSED_ARGS;
    DrawCaptionNumber(self, args, Run_Lives);
}

ACTION(F_ActionDrawLifeImages)
{
    UNUSED_ARGS;
    CSprite* sprite = Sprite_Get(Whole(args, 2));
    if (sprite == nullptr) return;
    float x = PointX(self, args, 0), y = PointY(self, args, 1);
    for (int i = 0; i < Run_Lives; i++)
        sprite->Draw(0, x + float(i * sprite->GetWidth()), y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

// Back colours and bar colours (minimum, middle, maximum) of the health bar by index.
constexpr int HEALTH_BACK[18] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000000};
constexpr int HEALTH_BAR[18] = {-1,       -1,       0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF,
                                0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

ACTION(F_ActionDrawHealth)
{
    UNUSED_ARGS;
    int back = Whole(args, 4), bar = Whole(args, 5);
    int cBack = back >= 0 && back < 18 ? HEALTH_BACK[back] : 0;
    int cMin = 0, cMid = 0, cMax = 0;
    if (bar == 0) {
        cMin = 0x0000FF, cMid = 0x00FFFF, cMax = 0x00FF00;
    } else if (bar == 1) {
        cMin = 0x000000, cMid = 0x808080, cMax = 0xFFFFFF;
    } else if (bar >= 2 && bar < 18) {
        cMin = cMid = cMax = HEALTH_BAR[bar];
    }
    Draw_HealthBar(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
                   float(Run_Health), cBack, cMin, cMid, cMax, 0, Yes(args, 4), true);
}

void SetCaption(char** caption, const Value* args, int i)
{
    MemoryManager::Free(*caption);
    *caption = Text(args, i) != nullptr ? String_Duplicate(Text(args, i)) : nullptr;
}

ACTION(F_ActionSetCaption)
{
    UNUSED_ARGS;
    Run_ShowScoreSet = true;
    Run_ShowScore = Whole(args, 0) == 1;
    SetCaption(&Run_CaptionScore, args, 1);
    Run_ShowLives = Whole(args, 2) == 1;
    SetCaption(&Run_CaptionLives, args, 3);
    Run_ShowHealth = Whole(args, 4) == 1;
    SetCaption(&Run_CaptionHealth, args, 5);
}

ACTION(F_ActionHighscoreShow)
{
    UNUSED_ARGS;
    int width = Run_Room != nullptr ? Run_Room->GetWidth() : 0;
    int height = Run_Room != nullptr ? Run_Room->GetHeight() : 0;
    int left = (width >> 1) - 100, top = (height >> 1) - 100;
    Value box[4] = {Value_MakeReal(left), Value_MakeReal(top), Value_MakeReal(left + 200), Value_MakeReal(top + 200)};
    CallBuiltin("draw_highscore", result, self, other, 4, box);
}

ACTION(F_ActionHighscoreClear)
{
    UNUSED_ARGS;
    HighScore_Clear();
}

// ---------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------

ACTION(F_ActionDrawVariable)
{
    UNUSED_ARGS;
    char* base = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    Value_AppendText(&cursor, &base, &capacity, &args[0]);
    GR_Text_Draw(PointX(self, args, 1), PointY(self, args, 2), base != nullptr ? base : "", -1, -1);
    MemoryManager::Free(base);
}

ACTION(F_ActionDrawSprite)
{
    UNUSED_ARGS;
    CSprite* sprite = Sprite_Get(Whole(args, 0));
    if (sprite == nullptr) {
        ShowErrorReport("Trying to draw a non-existing sprite.", false);
        return;
    }
    double subimage = Num(args, 3);
    if (subimage < 0 && self != nullptr) subimage = self->i_imageindex;
    double frame = std::floor(subimage);
    sprite->Draw(std::fabs(frame) < 2147483648.0 ? int(frame) : 0, PointX(self, args, 1), PointY(self, args, 2), 1.0f,
                 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

ACTION(F_ActionDrawBackground)
{
    UNUSED_ARGS;
    CBackground* background = Background_Get(Whole(args, 0));
    if (background == nullptr) {
        ShowErrorReport("Trying to draw a non-existing background.", false);
        return;
    }
    bool tiled = Yes(args, 3);
    float width = Run_Room != nullptr ? float(Run_Room->GetWidth()) : 0.0f;
    float height = Run_Room != nullptr ? float(Run_Room->GetHeight()) : 0.0f;
    background->DrawTiled(PointX(self, args, 1), PointY(self, args, 2), 1.0f, 1.0f, tiled, tiled, 0.0f, 0.0f, width,
                          height, 0xFFFFFF, 1.0f);
}

ACTION(F_ActionDrawText)
{
    UNUSED_ARGS;
    GR_Text_Draw(PointX(self, args, 1), PointY(self, args, 2), Text(args, 0) != nullptr ? Text(args, 0) : "", -1, -1);
}

ACTION(F_ActionDrawTextTransformed)
{
    UNUSED_ARGS;
    GR_Text_DrawTransformed(PointX(self, args, 1), PointY(self, args, 2), Text(args, 0) != nullptr ? Text(args, 0) : "",
                            -1, -1, Quantity(args, 3), Quantity(args, 4), Quantity(args, 5));
}

ACTION(F_ActionDrawRectangle)
{
    UNUSED_ARGS;
    Draw_Rectangle(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
                   Yes(args, 4));
}

ACTION(F_ActionDrawGradientHor)
{
    UNUSED_ARGS;
    int c1 = Whole(args, 4), c2 = Whole(args, 5);
    Draw_RectangleColour(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3), c1,
                         c2, c2, c1, false);
}

ACTION(F_ActionDrawGradientVert)
{
    UNUSED_ARGS;
    int c1 = Whole(args, 4), c2 = Whole(args, 5);
    Draw_RectangleColour(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3), c1,
                         c1, c2, c2, false);
}

ACTION(F_ActionDrawEllipse)
{
    UNUSED_ARGS;
    Draw_Ellipse(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
                 Quantity(args, 4) >= 0.5f);
}

ACTION(F_ActionDrawEllipseGradient)
{
    UNUSED_ARGS;
    Draw_EllipseColour(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
                       Whole(args, 4), Whole(args, 5), false);
}

ACTION(F_ActionDrawLine)
{
    UNUSED_ARGS;
    Draw_Line(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3));
}

ACTION(F_ActionDrawArrow)
{
    UNUSED_ARGS;
    Draw_Arrow(PointX(self, args, 0), PointY(self, args, 1), PointX(self, args, 2), PointY(self, args, 3),
               Quantity(args, 4));
}

// ---------------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------------

ACTION(F_ActionColour)
{
    UNUSED_ARGS;
    Draw_SetColour(Whole(args, 0));
}

ACTION(F_ActionFont)
{
    UNUSED_ARGS;
    GR_Text_SetFont(Whole(args, 0));
    int align = Whole(args, 1);
    GR_Text_SetHAlign(align == 1 || align == 2 ? align : 0);
}

ACTION(F_ActionSetCursor)
{
    UNUSED_ARGS;
    Run_CursorSprite = Whole(args, 0);
    g_GameOptions.showCursor = Yes(args, 1);
    GR_Window_SetCursor(g_GameOptions.showCursor ? 0 : -1);
}

ACTION(F_ActionFullscreen)
{
    UNUSED_ARGS;
    Action_Fullscreen(Whole(args, 0));
}

ACTION(F_ActionWebpage)
{
    UNUSED_ARGS;
    const char* address = Text(args, 0);
    char* directory = File_GetCurrentDirectory();
    if (address == nullptr || !Support_ShellExecute(address, "", directory))
        ShowErrorReport("Failed to open the webpage.", false);
    MemoryManager::Free(directory);
}

ACTION(F_ActionSnapshot)
{
    UNUSED_ARGS;
    Command_ScreenSave(Text(args, 0));
}

ACTION(F_ActionEffect)
{
    UNUSED_ARGS;
    Effect_Create(!Yes(args, 5), Whole(args, 0), PointX(self, args, 1), PointY(self, args, 2), Whole(args, 3),
                  Whole(args, 4));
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
    if (Action_ParticleSystem < 0) Action_ParticleSystem = ParticleSystem_Create();
}

// The type of the slot, made on demand; -1 for a slot outside the table.
int EnsureType(int slot)
{
    EnsureSystem();
    if (!SlotOk(slot)) return -1;
    if (Action_ParticleTypes[slot] < 0) Action_ParticleTypes[slot] = ParticleType_Create();
    return Action_ParticleTypes[slot];
}

int SlotType(int slot)
{
    return SlotOk(slot) ? Action_ParticleTypes[slot] : -1;
}

ACTION(F_ActionPartSystCreate)
{
    UNUSED_ARGS;
    EnsureSystem();
    ParticleSystem_Clear(Action_ParticleSystem);
    ParticleSystem_Depth(Action_ParticleSystem, float(Whole(args, 0)));
    for (int i = 0; i < ACTION_PARTICLE_SLOTS; i++) Action_ParticleTypes[i] = Action_Emitters[i] = -1;
}

ACTION(F_ActionPartSystDestroy)
{
    UNUSED_ARGS;
    if (Action_ParticleSystem < 0) return;
    ParticleSystem_Destroy(Action_ParticleSystem);
    Action_ParticleSystem = -1;
}

ACTION(F_ActionPartSystClear)
{
    UNUSED_ARGS;
    if (Action_ParticleSystem >= 0) ParticleSystem_ClearParticles(Action_ParticleSystem);
}

ACTION(F_ActionPartTypeCreateOld)
{
    UNUSED_ARGS;
    int type = EnsureType(Whole(args, 0));
    ParticleType_Shape(type, Whole(args, 1));
    ParticleType_Size(type, Quantity(args, 2), Quantity(args, 3), 0.0f, 0.0f);
    ParticleType_Colour2(type, Whole(args, 4), Whole(args, 5));
}

ACTION(F_ActionPartTypeCreate)
{
    UNUSED_ARGS;
    int type = EnsureType(Whole(args, 0));
    ParticleType_Shape(type, Whole(args, 1));
    ParticleType_Sprite(type, Whole(args, 2), true, false, false);
    ParticleType_Size(type, Quantity(args, 3), Quantity(args, 4), Quantity(args, 5), 0.0f);
}

ACTION(F_ActionPartTypeColour)
{
    UNUSED_ARGS;
    int type = EnsureType(Whole(args, 0));
    if (Whole(args, 1) != 0)
        ParticleType_Colour2(type, Whole(args, 2), Whole(args, 3));
    else
        ParticleType_ColourMix(type, Whole(args, 2), Whole(args, 3));
    ParticleType_Alpha2(type, Quantity(args, 4), Quantity(args, 5));
}

ACTION(F_ActionPartTypeLife)
{
    UNUSED_ARGS;
    ParticleType_Life(EnsureType(Whole(args, 0)), Whole(args, 1), Whole(args, 2));
}

ACTION(F_ActionPartTypeSpeed)
{
    UNUSED_ARGS;
    int type = EnsureType(Whole(args, 0));
    ParticleType_Speed(type, Quantity(args, 1), Quantity(args, 2), -Quantity(args, 5), 0.0f);
    ParticleType_Direction(type, Quantity(args, 3), Quantity(args, 4), 0.0f, 0.0f);
}

ACTION(F_ActionPartTypeGravity)
{
    UNUSED_ARGS;
    ParticleType_Gravity(EnsureType(Whole(args, 0)), Quantity(args, 1), Quantity(args, 2));
}

ACTION(F_ActionPartTypeSecondary)
{
    UNUSED_ARGS;
    int type = EnsureType(Whole(args, 0));
    ParticleType_Step(type, Whole(args, 2), SlotType(Whole(args, 1)));
    ParticleType_Death(type, Whole(args, 4), SlotType(Whole(args, 3)));
}

ACTION(F_ActionPartEmitCreate)
{
    UNUSED_ARGS;
    EnsureSystem();
    int slot = Whole(args, 0);
    if (!SlotOk(slot)) return;
    if (Action_Emitters[slot] < 0) Action_Emitters[slot] = ParticleSystem_EmitterCreate(Action_ParticleSystem);
    ParticleSystem_EmitterRegion(Action_ParticleSystem, Action_Emitters[slot], Quantity(args, 2), Quantity(args, 3),
                                 Quantity(args, 4), Quantity(args, 5), Whole(args, 1), 0);
}

ACTION(F_ActionPartEmitDestroy)
{
    UNUSED_ARGS;
    EnsureSystem();
    int slot = Whole(args, 0);
    if (SlotOk(slot) && Action_Emitters[slot] >= 0)
        ParticleSystem_EmitterDestroy(Action_ParticleSystem, Action_Emitters[slot]);
}

// The emitter of the slot, or the report that it has none.
bool Emitter(int slot, int* emitter)
{
    if (!SlotOk(slot) || Action_Emitters[slot] < 0) {
        ShowErrorReport("The particle emitter must first be created.", false);
        return false;
    }
    *emitter = Action_Emitters[slot];
    return true;
}

ACTION(F_ActionPartEmitBurst)
{
    UNUSED_ARGS;
    EnsureSystem();
    int emitter;
    if (Emitter(Whole(args, 0), &emitter))
        ParticleSystem_EmitterBurst(Action_ParticleSystem, emitter, SlotType(Whole(args, 1)), Whole(args, 2));
}

ACTION(F_ActionPartEmitStream)
{
    UNUSED_ARGS;
    EnsureSystem();
    int emitter;
    if (Emitter(Whole(args, 0), &emitter))
        ParticleSystem_EmitterStream(Action_ParticleSystem, emitter, SlotType(Whole(args, 1)), Whole(args, 2));
}

// ---------------------------------------------------------------------------------------------------
// Sounds, resources and CD audio
// ---------------------------------------------------------------------------------------------------

ACTION(F_ActionSound)
{
    UNUSED_ARGS;
    Action_Sound(Whole(args, 0), Yes(args, 1));
}

ACTION(F_ActionEndSound)
{
    UNUSED_ARGS;
    Action_EndSound(Whole(args, 0));
}

ACTION(F_ActionIfSound)
{
    UNUSED_ARGS;
    int sound = Whole(args, 0);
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

ACTION(F_ActionReplaceSprite)
{
    UNUSED_ARGS;
    int index = Whole(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (!ReplacementFile(sprite != nullptr, Text(args, 1))) return;
    Sprite_Replace(index, Text(args, 1), Whole(args, 2), sprite->GetPrecise(), sprite->GetTransparent(),
                   sprite->GetSmooth(), sprite->GetPreload(), sprite->GetXOrigin(), sprite->GetYOrigin());
}

ACTION(F_ActionReplaceSound)
{
    UNUSED_ARGS;
    int index = Whole(args, 0);
    CSound* sound = Sound_Get(index);
    if (!ReplacementFile(sound != nullptr, Text(args, 1))) return;
    Sound_Replace(index, Text(args, 1), sound->GetKind(), sound->GetPreload());
}

ACTION(F_ActionReplaceBackground)
{
    UNUSED_ARGS;
    int index = Whole(args, 0);
    CBackground* background = Background_Get(index);
    if (!ReplacementFile(background != nullptr, Text(args, 1))) return;
    Background_Replace(index, Text(args, 1), background->GetTransparent(), background->GetSmooth(),
                       background->GetPreload());
}

ACTION(F_ActionCDPlay)
{
    UNUSED_ARGS;
    CD_Play(Whole(args, 0), Whole(args, 1));
}

ACTION(F_ActionCDStop)
{
    UNUSED_ARGS;
    CD_Stop();
}

ACTION(F_ActionCDPause)
{
    UNUSED_ARGS;
    CD_Pause();
}

ACTION(F_ActionCDResume)
{
    UNUSED_ARGS;
    CD_Resume();
}

ACTION(F_ActionCDPresent)
{
    UNUSED_ARGS;
    SetResult(result, CD_Present() ? 1.0 : 0.0);
}

ACTION(F_ActionCDPlaying)
{
    UNUSED_ARGS;
    SetResult(result, CD_Playing() ? 1.0 : 0.0);
}

ACTION(F_ActionSetRelative)
{
    UNUSED_ARGS;
    Action_SetRelative(Yes(args, 0));
}

ACTION(Action_DoNothing)
{
    UNUSED_ARGS;
}

struct SActionBuiltin {
    const char* name;
    TRoutine routine;
    int argCount;
};

const SActionBuiltin ACTION_BUILTINS[] = {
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
    for (int i = 0; i < ACTION_PARTICLE_SLOTS; i++) Action_ParticleTypes[i] = Action_Emitters[i] = -1;
    for (const SActionBuiltin& b : ACTION_BUILTINS) Builtin_Add(b.name, b.routine, b.argCount);
}

int Action_BuiltinCount()
{
    return int(sizeof ACTION_BUILTINS / sizeof ACTION_BUILTINS[0]);
}

// ---------------------------------------------------------------------------------------------------
// Direct entries
// ---------------------------------------------------------------------------------------------------

void Action_Move(CInstance* self, const char* directions, float speed)
{
    if (directions == nullptr || std::strlen(directions) != 9) {
        ShowErrorReport("Wrong argument to action_move().", false);
        return;
    }
    if (std::strchr(directions, '1') == nullptr) return;
    self->SetSpeed(Action_RelativeFlag ? self->i_speed + speed : speed);
    int cell;
    do {
        cell = int(Random_Int(9));
    } while (directions[cell] != '1');
    self->SetDirection(MOVE_DIRECTIONS[cell]);
    if (cell == 4) self->SetSpeed(0.0f);
}

void Action_SetGravity(CInstance* self, float direction, float gravity)
{
    self->i_gravitydir = Action_RelativeFlag ? self->i_gravitydir + direction : direction;
    self->i_gravity = Action_RelativeFlag ? self->i_gravity + gravity : gravity;
}

void Action_MovePoint(CInstance* self, float x, float y, float speed)
{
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
    self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

bool Action_LinearStep(CInstance* self, float x, float y, float stepSize, bool checkAll)
{
    if (Action_RelativeFlag) {
        x += self->i_x;
        y += self->i_y;
    }
    return MP_LinearStep(self, x, y, stepSize, -3, checkAll);
}

void Action_CreateObject(CInstance* self, int object, float x, float y)
{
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
    Action_RelativeFlag = relative;
}

void Action_Sound(int sound, bool loop)
{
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
