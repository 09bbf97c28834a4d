// Function_Game: the game group of builtins (motion, collisions, instances, motion planning, rooms and
// the game, activation, geometry tests) and the direct entries that compiled game code calls.
#include "Files/Function/Function_Game.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cmath>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_SaveGame.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Event_Names.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Linux/Support_FileM.h"

namespace {

// The id that queries answer when they find no instance. SetInstance writes it for a null pointer.
constexpr double NOONE = -4.0;
// The distance answered when there is nothing to measure. F_DistanceToObject also starts its
// search from it, so a gap larger than this is reported as 1000000 too.
constexpr double FAR_AWAY = 1000000.0;

void SetBool(Value* result, bool value)
{
    Value_SetReal(result, value ? 1.0 : 0.0);
}

// Takes the result of a search as it is: a null pointer becomes NOONE, so the query builtins below
// need no test of their own.
void SetInstance(Value* result, const CInstance* inst)
{
    Value_SetReal(result, inst != nullptr ? inst->i_id : NOONE);
}

// -1 names self and -2 other, when that instance exists.
int ResolveSelfOther(int target, const CInstance* self, const CInstance* other)
{
    // When the named instance is missing, -1 or -2 is passed on unchanged and the called routine
    // gets the raw number.
    if (target == -1 && self != nullptr) return self->i_id;
    if (target == -2 && other != nullptr) return other->i_id;
    return target;
}

// Null counts as not live, so the result of CInstance::FindByID can be tested directly.
bool Live(const CInstance* inst)
{
    return inst != nullptr && inst->IsLive();
}

// The path that a planner writes into, or null after the message.
CPath* PathForBuilder(int index)
{
    // Callers must test for null. They then leave their result unwritten, since the message has
    // already been shown.
    if (!Path_Exists(index)) {
        ShowErrorReport("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Get(index);
}


// ---------------------------------------------------------------------------------------------------
// Motion
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_MoveRandom)
{
    // With no instance or no room there is nothing to place, and the instance keeps its position.
    if (self == nullptr || Run_Room == nullptr) return;
    const int hsnap = Arg_NearestClamped(args, 0), vsnap = Arg_NearestClamped(args, 1);
    int xlow = 0, xhigh = Run_Room->GetWidth(), ylow = 0, yhigh = Run_Room->GetHeight();
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        // Shifts the range by the offsets between the position and the box edges, so that the
        // whole box stays in the room. In a room 640 wide with x 100 and a box from 90 to 110,
        // xlow is 100 - 90 = 10 and xhigh is 640 + 100 - 110 = 630. At x 10 the left edge of the
        // box is at 0.
        const int32_t* box = self->GetBBox();
        // A position past the int range (or not a number) gives a bound at the range's end (0).
        xlow = Real_NearestClamped(self->i_x - static_cast<float>(box[0]));
        xhigh = Real_NearestClamped(static_cast<float>(Run_Room->GetWidth()) + self->i_x - static_cast<float>(box[2]));
        ylow = Real_NearestClamped(self->i_y - static_cast<float>(box[1]));
        yhigh = Real_NearestClamped(static_cast<float>(Run_Room->GetHeight()) + self->i_y - static_cast<float>(box[3]));
    }
    // The width of a range and a point in it as far as the int range reaches.
    auto draw = [](int low, int high) {
        // The subtraction is done in 64 bits because two clamped bounds can lie further apart than
        // an int can hold. The sum in the next line is widened for the same reason.
        const int64_t span = std::clamp<int64_t>(int64_t(high) - low, INT32_MIN, INT32_MAX);
        return static_cast<int>(std::clamp<int64_t>(low + int64_t(Random_Int(static_cast<int>(span))), INT32_MIN, INT32_MAX));
    };
    // Tries at most 100 random points and takes the first free one. If all of them are blocked,
    // the instance stays where it was.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // An empty range draws 0 (Random_Int of 0).
        int x = draw(xlow, xhigh);
        int y = draw(ylow, yhigh);
        // Snapping rounds down to a multiple, below zero as well: with a snap of 16, 37 becomes 32
        // and -5 becomes -16. It has to come before the free test, so that the tested point is the
        // one the instance is moved to. A snap of 0 or less leaves the axis alone.
        if (hsnap > 0) x = Real_NearestClamped(hsnap * std::floor(static_cast<double>(x) / hsnap));
        if (vsnap > 0) y = Real_NearestClamped(vsnap * std::floor(static_cast<double>(y) / vsnap));
        if (Command_PlaceFree(self, static_cast<float>(x), static_cast<float>(y))) {
            self->SetPosition(static_cast<float>(x), static_cast<float>(y));
            return;
        }
    }
}

BUILTIN(F_PlaceFree)
{
    SetBool(result, Command_PlaceFree(self, Arg_Single(args, 0), Arg_Single(args, 1)));
}

BUILTIN(F_PlaceEmpty)
{
    SetBool(result, Command_PlaceEmpty(self, Arg_Single(args, 0), Arg_Single(args, 1)));
}

// Self and other are turned into their instance ids first, so the query deals with them like any
// other id.
BUILTIN(F_PlaceMeeting)
{
    int target = ResolveSelfOther(Arg_NearestClamped(args, 2), self, other);
    SetBool(result, Command_PlaceMeeting(self, target, Arg_Single(args, 0), Arg_Single(args, 1)));
}

// Compares each coordinate with its nearest multiple of the snap size and allows for float error
// below 0.001. With a snap of 16, an x of 31.9995 has the nearest multiple 32 and counts as
// snapped, while 31.9 does not. An axis whose snap size is 0 or less is not tested, so two such
// sizes give true.
BUILTIN(F_PlaceSnapped)
{
    if (self == nullptr) return;
    const float hsnap = Arg_Single(args, 0), vsnap = Arg_Single(args, 1);
    bool snapped = true;
    if (hsnap > 0.0f) {
        float k = std::nearbyint(self->i_x / hsnap);
        if (std::fabs(self->i_x - hsnap * k) >= 0.001f) snapped = false;
    }
    if (vsnap > 0.0f) {
        float k = std::nearbyint(self->i_y / vsnap);
        if (std::fabs(self->i_y - vsnap * k) >= 0.001f) snapped = false;
    }
    SetBool(result, snapped);
}

BUILTIN(F_MoveSnap)
{
    if (self != nullptr) Command_MoveSnap(self, Arg_Single(args, 0), Arg_Single(args, 1));
}

BUILTIN(F_MoveTowardsPoint)
{
    if (self != nullptr) Command_MoveTowardsPoint(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2));
}

// Chooses by the present position: from a free place the instance moves until contact, from a
// blocked one it is moved out instead. Both calls pass the same last flag (false) as the solid
// variants below.
BUILTIN(F_MoveContact)
{
    if (self == nullptr) return;
    if (Command_PlaceFree(self, self->i_x, self->i_y)) {
        Command_MoveContact(self, Arg_Single(args, 0), -1.0f, false);
    } else {
        Command_MoveOutside(self, Arg_Single(args, 0), -1.0f, false);
    }
}

BUILTIN(F_MoveContactSolid)
{
    if (self != nullptr) Command_MoveContact(self, Arg_Single(args, 0), Arg_Single(args, 1), false);
}

BUILTIN(F_MoveContactAll)
{
    if (self != nullptr) Command_MoveContact(self, Arg_Single(args, 0), Arg_Single(args, 1), true);
}

BUILTIN(F_MoveOutsideSolid)
{
    if (self != nullptr) Command_MoveOutside(self, Arg_Single(args, 0), Arg_Single(args, 1), false);
}

BUILTIN(F_MoveOutsideAll)
{
    if (self != nullptr) Command_MoveOutside(self, Arg_Single(args, 0), Arg_Single(args, 1), true);
}

// The bounce pair differs only in the last flag, false here and true in F_MoveBounceAll, as in the
// contact and outside pairs above.
BUILTIN(F_MoveBounceSolid)
{
    if (self != nullptr) Command_MoveBounce(self, Arg_Bool(args, 0), false);
}

BUILTIN(F_MoveBounceAll)
{
    if (self != nullptr) Command_MoveBounce(self, Arg_Bool(args, 0), true);
}

// Moves an instance that has left the room by more than the margin to the opposite side. The jump
// is the room size plus two margins: with width 640 and margin 10, an x of -11 becomes 649. That
// is still within 650, so the second test does not send it back. A position exactly on the margin
// stays, and one call jumps at most once per axis.
BUILTIN(F_MoveWrap)
{
    if (self == nullptr || Run_Room == nullptr) return;
    const float margin = Arg_Single(args, 2);
    const float w = static_cast<float>(Run_Room->GetWidth()), h = static_cast<float>(Run_Room->GetHeight());
    float x = self->i_x, y = self->i_y;
    if (Arg_Bool(args, 0)) {
        if (x < -margin) x = x + w + 2.0f * margin;
        if (x > w + margin) x = x - w - 2.0f * margin;
    }
    if (Arg_Bool(args, 1)) {
        if (y < -margin) y = y + h + 2.0f * margin;
        if (y > h + margin) y = y - h - 2.0f * margin;
    }
    // The position is written even when neither axis wrapped, with the values read above.
    self->SetPosition(x, y);
}

BUILTIN(F_MotionSet)
{
    if (self == nullptr) return;
    self->SetDirection(Arg_Single(args, 0));
    self->SetSpeed(Arg_Single(args, 1));
}

BUILTIN(F_MotionAdd)
{
    if (self != nullptr) self->MotionAdd(Arg_Single(args, 0), Arg_Single(args, 1));
}

// Measures from the point to the nearest part of self's bounding box, whose entries are left, top,
// right and bottom. An axis on which the point lies within the box adds nothing, so a point inside
// gives 0. For a box from 10 to 20 on both axes and the point (23, 24), dx is 3, dy is 4 and the
// answer is 5.
BUILTIN(F_DistanceToPoint)
{
    if (self == nullptr) return;
    const int32_t* box = self->GetBBox();
    const float x = Arg_Single(args, 0), y = Arg_Single(args, 1);
    double dx = 0.0, dy = 0.0;
    if (x > static_cast<float>(box[2])) dx = x - static_cast<float>(box[2]);
    else if (x < static_cast<float>(box[0])) dx = x - static_cast<float>(box[0]);
    if (y > static_cast<float>(box[3])) dy = y - static_cast<float>(box[3]);
    else if (y < static_cast<float>(box[1])) dy = y - static_cast<float>(box[1]);
    Value_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

}  // namespace

// The gap between two instances' bounding boxes; 1000000 for a missing, equal, marked or deactivated a.
static float Instance_BoxDistance(CInstance* inst, CInstance* self)
{
    if (inst == nullptr || self == nullptr || inst == self || !inst->IsLive()) return static_cast<float>(FAR_AWAY);
    const int32_t* p = inst->GetBBox();
    const int32_t* q = self->GetBBox();
    // An axis on which the boxes overlap or touch stays 0; otherwise it holds the signed gap,
    // whose sign is lost in the square. The edges are subtracted in 64 bits because their
    // difference may not fit an int.
    int64_t dx = 0, dy = 0;
    if (p[0] > q[2]) dx = int64_t(p[0]) - q[2];
    else if (p[2] < q[0]) dx = int64_t(p[2]) - q[0];
    if (p[1] > q[3]) dy = int64_t(p[1]) - q[3];
    else if (p[3] < q[1]) dy = int64_t(p[3]) - q[1];
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

namespace {

BUILTIN(F_DistanceToObject)
{
    // The answer is the smallest gap to the target's instances. It stays 1000000 for target -1,
    // for a missing self and when the search meets no instance.
    const int target = Arg_TruncClamped(args, 0);
    double best = FAR_AWAY;
    // Answers false each time so that Command_FindInTarget does not stop at the first instance but
    // offers the next one as well.
    auto consider = [&](CInstance* inst) {
        double d = Instance_BoxDistance(inst, self);
        if (d <= best) best = d;
        return false;
    };
    if (target == -2) {
        // Needs no null test, as Instance_BoxDistance gives 1000000 for a missing instance and
        // best then keeps its value.
        consider(other);
    } else if (target != -1 && self != nullptr) {
        Command_FindInTarget(target, consider);
    }
    Value_SetReal(result, best);
}

BUILTIN(F_PathStart)
{
    // The arguments do not go over in script order: the third one comes last in the call. The
    // fourth is inverted, so a value below 0.5 passes true and 1 passes false.
    if (self != nullptr) self->StartPath(Arg_NearestClamped(args, 0), Arg_Single(args, 1), 1.0f, 0.0f, args[3].real < 0.5, Arg_NearestClamped(args, 2));
}

BUILTIN(F_PathEnd)
{
    // Ending a path uses the same entry as starting one, with path index -1 and speed 0.
    if (self != nullptr) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// ---------------------------------------------------------------------------------------------------
// Motion planning
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_MpLinearStep)
{
    // The plain planners fix the target at -3, which in this group stands for all instances, and
    // pass on the script's flag. The object variants take the target from the script instead and
    // fix the flag to true.
    if (self != nullptr) SetBool(result, MP_LinearStep(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), -3, Arg_Bool(args, 3)));
}

BUILTIN(F_MpLinearPath)
{
    // The path is looked up before any planning. When it does not exist, the message has been
    // shown and the result stays unwritten. The other path planners and F_MpGridPath follow the
    // same pattern.
    CPath* path = PathForBuilder(Arg_NearestClamped(args, 0));
    if (path != nullptr) SetBool(result, MP_LinearPath(self, path, Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), -3, Arg_Bool(args, 4)));
}

BUILTIN(F_MpLinearStepObject)
{
    if (self != nullptr) SetBool(result, MP_LinearStep(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), Arg_NearestClamped(args, 3), true));
}

BUILTIN(F_MpLinearPathObject)
{
    CPath* path = PathForBuilder(Arg_NearestClamped(args, 0));
    if (path != nullptr) SetBool(result, MP_LinearPath(self, path, Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_NearestClamped(args, 4), true));
}

BUILTIN(F_MpPotentialSettings)
{
    MP_PotentialSettings(Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), Arg_Bool(args, 3));
}

BUILTIN(F_MpPotentialStep)
{
    if (self != nullptr) SetBool(result, MP_PotentialStep(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), -3, Arg_Bool(args, 3)));
}

BUILTIN(F_MpPotentialPath)
{
    CPath* path = PathForBuilder(Arg_NearestClamped(args, 0));
    if (path != nullptr)
        SetBool(result, MP_PotentialPath(self, path, Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_Single(args, 4), -3, Arg_Bool(args, 5)));
}

BUILTIN(F_MpPotentialStepObject)
{
    if (self != nullptr) SetBool(result, MP_PotentialStep(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), Arg_NearestClamped(args, 3), true));
}

BUILTIN(F_MpPotentialPathObject)
{
    CPath* path = PathForBuilder(Arg_NearestClamped(args, 0));
    if (path != nullptr)
        SetBool(result, MP_PotentialPath(self, path, Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_Single(args, 4), Arg_NearestClamped(args, 5), true));
}

BUILTIN(F_MpGridCreate)
{
    Value_SetReal(result, MPGrid_Create(Arg_NearestClamped(args, 0), Arg_NearestClamped(args, 1), Arg_NearestClamped(args, 2), Arg_NearestClamped(args, 3), Arg_NearestClamped(args, 4), Arg_NearestClamped(args, 5)));
}

BUILTIN(F_MpGridDestroy)
{
    MPGrid_Destroy(Arg_NearestClamped(args, 0));
}

BUILTIN(F_MpGridClearAll)
{
    MPGrid_ClearAll(Arg_NearestClamped(args, 0));
}

BUILTIN(F_MpGridClearCell)
{
    MPGrid_ClearCell(Arg_NearestClamped(args, 0), Arg_NearestClamped(args, 1), Arg_NearestClamped(args, 2));
}

BUILTIN(F_MpGridClearRectangle)
{
    MPGrid_ClearRectangle(Arg_NearestClamped(args, 0), Arg_NearestClamped(args, 1), Arg_NearestClamped(args, 2), Arg_NearestClamped(args, 3), Arg_NearestClamped(args, 4));
}

BUILTIN(F_MpGridAddCell)
{
    MPGrid_AddCell(Arg_NearestClamped(args, 0), Arg_NearestClamped(args, 1), Arg_NearestClamped(args, 2));
}

BUILTIN(F_MpGridGetCell)
{
    Value_SetReal(result, MPGrid_GetCell(Arg_NearestClamped(args, 0), Arg_NearestClamped(args, 1), Arg_NearestClamped(args, 2)));
}

BUILTIN(F_MpGridAddRectangle)
{
    MPGrid_AddRectangle(Arg_NearestClamped(args, 0), Arg_NearestClamped(args, 1), Arg_NearestClamped(args, 2), Arg_NearestClamped(args, 3), Arg_NearestClamped(args, 4));
}

BUILTIN(F_MpGridAddInstances)
{
    const int target = Arg_NearestClamped(args, 1);
    const bool precise = Arg_Bool(args, 2);
    // Self and other are at hand as pointers, so each is added directly. Other targets can stand
    // for several instances and need the walk below.
    if (target == -1) {
        MPGrid_AddInstance(Arg_NearestClamped(args, 0), self, precise);
    } else if (target == -2) {
        MPGrid_AddInstance(Arg_NearestClamped(args, 0), other, precise);
    } else {
        // Every listed instance that is not marked, one deactivated during this stage too.
        const int id = Arg_TruncClamped(args, 0);
        // The callback answers false so that the walk goes on to the next instance instead of
        // ending at the first.
        Command_WalkTarget(target, true, [&](CInstance* inst) {
            MPGrid_AddInstance(id, inst, precise);
            return false;
        });
    }
}

BUILTIN(F_MpGridPath)
{
    // The script gives the grid first and the path second, and the path is checked first.
    CPath* path = PathForBuilder(Arg_NearestClamped(args, 1));
    if (path != nullptr)
        SetBool(result, MPGrid_Path(Arg_NearestClamped(args, 0), path, Arg_NearestClamped(args, 2), Arg_NearestClamped(args, 3), Arg_NearestClamped(args, 4), Arg_NearestClamped(args, 5), Arg_Bool(args, 6)));
}

BUILTIN(F_MpGridDraw)
{
    MPGrid_Draw(Arg_NearestClamped(args, 0));
}

BUILTIN(F_MpGridToDsGrid)
{
    MPGrid_ToDsGrid(Arg_NearestClamped(args, 0), Arg_NearestClamped(args, 1));
}

// ---------------------------------------------------------------------------------------------------
// Collisions and instance queries
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_CollisionPoint)
{
    SetInstance(result, Command_CollisionPoint(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_NearestClamped(args, 2), Arg_Bool(args, 3), Arg_Bool(args, 4)));
}

BUILTIN(F_CollisionRectangle)
{
    SetInstance(result, Command_CollisionRectangle(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_NearestClamped(args, 4), Arg_Bool(args, 5),
                                                   Arg_Bool(args, 6)));
}

BUILTIN(F_CollisionCircle)
{
    // A circle is tested as the ellipse that fills the square around it: centre (50, 60) with
    // radius 10 gives the corners (40, 50) and (60, 70).
    const float xc = Arg_Single(args, 0), yc = Arg_Single(args, 1), r = Arg_Single(args, 2);
    SetInstance(result,
                Command_CollisionEllipse(self, xc - r, yc - r, xc + r, yc + r, Arg_NearestClamped(args, 3), Arg_Bool(args, 4), Arg_Bool(args, 5)));
}

BUILTIN(F_CollisionEllipse)
{
    SetInstance(result, Command_CollisionEllipse(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_NearestClamped(args, 4), Arg_Bool(args, 5),
                                                 Arg_Bool(args, 6)));
}

BUILTIN(F_CollisionLine)
{
    SetInstance(result,
                Command_CollisionLine(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_NearestClamped(args, 4), Arg_Bool(args, 5), Arg_Bool(args, 6)));
}

BUILTIN(F_InstanceFind)
{
    // Gives the id of the n-th instance of the target, counted from 0 in the order in which
    // Command_FindInTarget visits them.
    const int target = Arg_TruncClamped(args, 0), n = Arg_TruncClamped(args, 1);
    // The answer is set to NOONE beforehand, so the early returns below need not write it.
    Value_SetReal(result, NOONE);
    // A negative n finds nothing.
    if (n < 0 || target == -1 || target == -2) return;
    // A number from INSTANCE_ID_FIRST on names one single instance, so only n = 0 can find it, and
    // only while it is live.
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* inst = CInstance::FindByID(target);
        if (n == 0 && Live(inst)) Value_SetReal(result, inst->i_id);
        return;
    }
    int count = 0;
    // The callback accepts the instance that has n others before it. For n = 2 the count is 0, 1
    // and then 2, so the third visited instance ends the search. If the target has fewer
    // instances, the search gives null and the answer is NOONE.
    SetInstance(result, Command_FindInTarget(target, [&](CInstance*) { return count++ == n; }));
}

BUILTIN(F_InstanceExists)
{
    SetBool(result, Instance_Exists(self, other, Arg_TruncClamped(args, 0)));
}

BUILTIN(F_InstanceNumber)
{
    // Self and other are single instances, so their number is 1 when live and otherwise 0. Other
    // targets are counted by Command_InstanceNumber.
    const int target = Arg_NearestClamped(args, 0);
    if (target == -1) SetBool(result, Live(self));
    else if (target == -2) SetBool(result, Live(other));
    else Value_SetReal(result, Command_InstanceNumber(target));
}

BUILTIN(F_InstancePosition)
{
    SetInstance(result, Command_InstancePosition(Arg_Single(args, 0), Arg_Single(args, 1), Arg_TruncClamped(args, 2)));
}

BUILTIN(F_InstanceNearest)
{
    SetInstance(result, Command_InstanceNearest(Arg_Single(args, 0), Arg_Single(args, 1), Arg_TruncClamped(args, 2)));
}

BUILTIN(F_InstanceFurthest)
{
    SetInstance(result, Command_InstanceFurthest(Arg_Single(args, 0), Arg_Single(args, 1), Arg_TruncClamped(args, 2)));
}

BUILTIN(F_InstancePlace)
{
    SetInstance(result, Command_InstancePlace(self, Arg_Single(args, 0), Arg_Single(args, 1), Arg_TruncClamped(args, 2)));
}

// ---------------------------------------------------------------------------------------------------
// Creating, changing and destroying instances
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_InstanceCreate)
{
    // A string in any of the three arguments is refused before it is converted to a number. The
    // answer is then -1, the same value Instance_Create gives when no instance is made, and not
    // NOONE.
    if (Value_IsString(&args[0]) || Value_IsString(&args[1]) || Value_IsString(&args[2])) {
        ShowErrorReport("instance_create( ) error: Illegal type", false);
        Value_SetReal(result, -1.0);
        return;
    }
    Value_SetReal(result, Instance_Create(Arg_Single(args, 0), Arg_Single(args, 1), Arg_TruncClamped(args, 2)));
}

// Creates a new instance at self's position with self's object, then copies self's state over it.
// The answer is the id of the copy.
BUILTIN(F_InstanceCopy)
{
    if (self == nullptr || Run_Room == nullptr) return;
    CInstance* copy = Run_Room->CreateInstance(self->i_x, self->i_y, self->i_objindex);
    // The new id is kept aside and written back after Assign, so the copy keeps its own id
    // whatever Assign takes over from self. Two instances with one id could not be told apart by
    // an id lookup.
    const int id = copy->i_id;
    copy->Assign(self, true);
    copy->i_id = id;
    // Queued once however often it is added, as the list refuses duplicates.
    Run_DepthChangedList.AddUnique(copy);
    if (Arg_Bool(args, 0)) {
        // The create event runs only on request and only after the id is restored, so its code
        // already sees the copy's own id and state. The copy acts as both self and other.
        // i_created is set once the event has run.
        PerformInstanceEvent(copy, copy, EVENT_CREATE, 0);
        copy->i_created = true;
    }
    Value_SetReal(result, id);
}

BUILTIN(F_InstanceChange)
{
    if (self != nullptr) Command_InstanceChange(self, Arg_TruncClamped(args, 0), Arg_Bool(args, 1));
}

BUILTIN(F_InstanceDestroy)
{
    Instance_Destroy(self);
}

BUILTIN(F_InstanceSprite)
{
    if (self != nullptr) Command_SetSprite(self, Arg_TruncClamped(args, 0));
}

BUILTIN(F_PositionEmpty)
{
    // Empty is the opposite of meeting anything, hence the target -3 and the negation.
    SetBool(result, !Command_PositionMeeting(Arg_Single(args, 0), Arg_Single(args, 1), -3));
}

BUILTIN(F_PositionMeeting)
{
    SetBool(result, Command_PositionMeeting(Arg_Single(args, 0), Arg_Single(args, 1), ResolveSelfOther(Arg_TruncClamped(args, 2), self, other)));
}

BUILTIN(F_PositionDestroy)
{
    Command_PositionDestroy(Arg_Single(args, 0), Arg_Single(args, 1));
}

BUILTIN(F_PositionChange)
{
    Command_PositionChange(Arg_Single(args, 0), Arg_Single(args, 1), Arg_TruncClamped(args, 2), Arg_Bool(args, 3));
}

// ---------------------------------------------------------------------------------------------------
// Deactivation and activation. The flag changes at once; the room's lists follow after the stage, so
// the collectors walk both lists and go by the flag.
// ---------------------------------------------------------------------------------------------------

struct SRegion {
    // The edges of the region in room coordinates. The script gives a width and a height, which
    // StoreRegion turns into right and bottom.
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    // True selects the instances that touch the region, false those wholly outside it.
    bool inside = false;
};
// The region routines receive only an instance, so the region reaches them through this variable.
// StoreRegion must therefore run before the collector is called.
SRegion s_Region;
// Shared by the collectors: each collection clears it, so a returned list holds only until the
// next collection.
List<CInstance> s_Candidates;

// Changes the flag at once and queues the instance for the later move between the room's lists. An
// instance switched off and on again in one stage is queued only once.
void SetActivation(CInstance* inst, bool deactivated)
{
    Run_ActivationList.AddUnique(inst);
    inst->i_deactivated = deactivated;
}

// Gives every instance of the room's two lists with the wanted deactivated flag (never a marked one) to the
// routine, or collects them when there is none.
List<CInstance>* Instance_Collect(bool deactivated, void (*routine)(CInstance*))
{
    // Cleared before the room test, so without a room the caller gets an empty list and not the
    // candidates of an earlier call.
    s_Candidates.Clear();
    if (Run_Room == nullptr) return &s_Candidates;
    for (InstanceList* list : {Run_Room->GetActiveList(), Run_Room->GetDeactivatedList()}) {
        for (CInstance* inst = list->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
            if (inst->i_marked || inst->i_deactivated != deactivated) continue;
            // The routine may change activation during the walk: SetActivation touches only the
            // flag and the queue, not the list being walked, so the next pointer stays valid.
            if (routine != nullptr) routine(inst);
            else s_Candidates.AddUnique(inst);
        }
    }
    return &s_Candidates;
}

List<CInstance>* Instance_CollectActive(void (*routine)(CInstance*))
{
    return Instance_Collect(false, routine);
}

List<CInstance>* Instance_CollectDeactivated(void (*routine)(CInstance*))
{
    return Instance_Collect(true, routine);
}

// Deactivates (or activates) each candidate that still has the opposite flag and passes the filter.
template <typename Filter>
void ChangeCandidates(List<CInstance>* candidates, bool deactivate, Filter filter)
{
    for (int32_t i = 0; i < candidates->GetCount(); ++i) {
        CInstance* inst = candidates->Get(i);
        // The flag is tested again at the time of the change, so an instance that already has the
        // wanted state is not queued. The filter runs last and sees only unmarked instances that
        // would really change.
        if (inst->i_marked || inst->i_deactivated == deactivate || !filter(inst)) continue;
        SetActivation(inst, deactivate);
    }
}

// Tells whether an instance lies wholly beyond the stored region. The comparisons are strict, so
// touching an edge does not count as outside: with a region from 0 to 100, a box whose left edge
// is 100 still belongs to it.
bool Outside(CInstance* inst)
{
    const SRegion& r = s_Region;
    // Without an existing sprite or mask the position alone is tested instead of a bounding box.
    if (!Sprite_Exists(inst->i_spriteindex) && !Sprite_Exists(inst->i_maskindex))
        return inst->i_x < r.left || inst->i_x > r.right || inst->i_y < r.top || inst->i_y > r.bottom;
    const int32_t* box = inst->GetBBox();
    return static_cast<float>(box[2]) < r.left || static_cast<float>(box[0]) > r.right ||
           static_cast<float>(box[3]) < r.top || static_cast<float>(box[1]) > r.bottom;
}

void Instance_DeactivateIfInRegion(CInstance* inst)
{
    // The comparison works as an exclusive or. With inside true, an instance that is not outside
    // is changed (false != true); with inside false, one that is outside is changed (true !=
    // false).
    if (Outside(inst) != s_Region.inside) SetActivation(inst, true);
}

void Instance_ActivateIfInRegion(CInstance* inst)
{
    if (Outside(inst) != s_Region.inside) SetActivation(inst, false);
}

// Reads the first four arguments of both region builtins. Left 10 with width 50 gives a right edge
// of 60.
void StoreRegion(const Value* a, bool inside)
{
    s_Region.left = Arg_Single(a, 0);
    s_Region.top = Arg_Single(a, 1);
    s_Region.right = s_Region.left + Arg_Single(a, 2);
    s_Region.bottom = s_Region.top + Arg_Single(a, 3);
    s_Region.inside = inside;
}

// Accepts every instance. As a filter it lets all candidates through, and as a search callback it
// ends the search at the first one.
bool Any(CInstance*)
{
    return true;
}

BUILTIN(F_InstanceDeactivateAll)
{
    ChangeCandidates(Instance_CollectActive(nullptr), true, Any);
    // Self is deactivated along with the rest and then switched back on, which puts its flag right
    // before any list has moved. A marked self is left as it is.
    if (Arg_Bool(args, 0) && self != nullptr && !self->i_marked) SetActivation(self, false);
}

// Deactivates or activates by the object argument of the two object builtins.
void ChangeByObject(int target, CInstance* self, CInstance* other, bool deactivate)
{
    if (target == -1 || target == -2) {
        CInstance* inst = target == -1 ? self : other;
        // Marked instances are not activated, but the deactivated flag can still be set on them.
        // No test of the present flag is made here.
        if (inst != nullptr && (deactivate || !inst->i_marked)) SetActivation(inst, deactivate);
        return;
    }
    List<CInstance>* candidates = deactivate ? Instance_CollectActive(nullptr) : Instance_CollectDeactivated(nullptr);
    if (target == -3) {
        ChangeCandidates(candidates, deactivate, Any);
    } else if (target >= INSTANCE_ID_FIRST) {
        // An id is looked up directly. The instance is queued only when its flag really changes.
        CInstance* inst = CInstance::FindByID(target);
        if (inst != nullptr && !inst->i_marked && inst->i_deactivated != deactivate) SetActivation(inst, deactivate);
    } else if (Object_Exists(target)) {
        // Takes the instances of the object itself and those of its descendants. The object
        // pointer is tested because an instance may have none.
        ChangeCandidates(candidates, deactivate, [&](CInstance* inst) {
            return inst->i_objindex == target || (inst->i_object != nullptr && inst->i_object->IsChildOf(target));
        });
    }
}

BUILTIN(F_InstanceDeactivateObject)
{
    ChangeByObject(Arg_NearestClamped(args, 0), self, other, true);
}

BUILTIN(F_InstanceDeactivateRegion)
{
    // Must come before the collection, whose routine reads the stored region.
    StoreRegion(args, Arg_Bool(args, 4));
    Instance_CollectActive(Instance_DeactivateIfInRegion);
    // Self may have been among those switched off. It is switched back on only when its flag is
    // set, so an untouched self is not queued.
    if (Arg_Bool(args, 5) && self != nullptr && !self->i_marked && self->i_deactivated) SetActivation(self, false);
}

BUILTIN(F_InstanceActivateAll)
{
    ChangeCandidates(Instance_CollectDeactivated(nullptr), false, Any);
}

BUILTIN(F_InstanceActivateObject)
{
    ChangeByObject(Arg_NearestClamped(args, 0), self, other, false);
}

BUILTIN(F_InstanceActivateRegion)
{
    // The same order as in deactivation: the region is stored first, then the routine tests each
    // deactivated instance against it.
    StoreRegion(args, Arg_Bool(args, 4));
    Instance_CollectDeactivated(Instance_ActivateIfInRegion);
}

// ---------------------------------------------------------------------------------------------------
// Rooms and the game
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_RoomGoto)
{
    Command_RoomGoto(Arg_NearestClamped(args, 0), Run_TransitionKind);
}

BUILTIN(F_RoomGotoPrevious)
{
    Command_RoomPrevious(Run_TransitionKind);
}

BUILTIN(F_RoomGotoNext)
{
    Room_GotoNext();
}

BUILTIN(F_RoomPrevious)
{
    const int room = Arg_NearestClamped(args, 0);
    // Answers -1 for an unknown room and for the first one, which has no predecessor.
    // Room_Previous is then not called.
    Value_SetReal(result, !Room_Exists(room) || room == Room_First() ? -1 : Room_Previous(room));
}

BUILTIN(F_RoomNext)
{
    const int room = Arg_NearestClamped(args, 0);
    // The counterpart at the other end: the last room has no successor and gives -1.
    Value_SetReal(result, !Room_Exists(room) || room == Room_Last() ? -1 : Room_Next(room));
}

BUILTIN(F_RoomRestart)
{
    Command_RoomRestart(Run_TransitionKind);
}

BUILTIN(F_GameEnd)
{
    Command_GameEnd();
}

BUILTIN(F_GameRestart)
{
    Command_GameRestart();
}

// Room transitions are not drawn: both transition builtins answer -1 and do nothing else.
BUILTIN(F_Transition)
{
    Value_SetReal(result, -1.0);
}

BUILTIN(F_Sleep)
{
    // A wait with no 64-bit count of microseconds (NaN, or past the range) is not converted: NaN and a wait
    // of 0 or less sleep not at all, a longer one as long as the range allows.
    double micro = std::nearbyint(args[0].real * 1000.0);
    // Written as a negated test because NaN fails every comparison: micro <= 0.0 would let it
    // through to the conversion.
    if (!(micro > 0.0)) return;
    // The limit lies just below the largest 64-bit integer, about 9.223e18. Converting a double
    // beyond that range is undefined in C++, so the limit is tested before the cast. A wait of
    // 16.5 milliseconds becomes 16500 microseconds.
    Clock_SleepMicroseconds(micro >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(micro));
}

// ---------------------------------------------------------------------------------------------------
// Geometry tests
// ---------------------------------------------------------------------------------------------------

bool InRectangle(float px, float py, float x1, float y1, float x2, float y2)
{
    // All four edges belong to the rectangle. The corners must come in ascending order, since with
    // x1 > x2 or y1 > y2 no point can pass. F_RectangleInRectangle sorts its corners for this
    // reason.
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

BUILTIN(F_PointInRectangle)
{
    SetBool(result, InRectangle(Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_Single(args, 4), Arg_Single(args, 5)));
}

BUILTIN(F_PointInTriangle)
{
    SetBool(result, PointInTriangle(Arg_Single(args, 0), Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_Single(args, 4), Arg_Single(args, 5), Arg_Single(args, 6), Arg_Single(args, 7)));
}

BUILTIN(F_PointInCircle)
{
    const float dx = Arg_Single(args, 0) - Arg_Single(args, 2), dy = Arg_Single(args, 1) - Arg_Single(args, 3);
    // A point exactly on the circle counts as inside: offsets of 3 and 4 give a distance of 5,
    // which a radius of 5 still reaches.
    const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    SetBool(result, static_cast<double>(Arg_Single(args, 4)) >= distance);
}

BUILTIN(F_RectangleInRectangle)
{
    // Answers 1 when the first (source) rectangle lies wholly in the second (destination), 2 when
    // they only overlap and 0 when they are apart.
    float sx1 = Arg_Single(args, 0), sy1 = Arg_Single(args, 1), sx2 = Arg_Single(args, 2), sy2 = Arg_Single(args, 3);
    float dx1 = Arg_Single(args, 4), dy1 = Arg_Single(args, 5), dx2 = Arg_Single(args, 6), dy2 = Arg_Single(args, 7);
    // The corners are put in ascending order because InRectangle and the range tests below rely on
    // it.
    if (sx1 > sx2) std::swap(sx1, sx2);
    if (sy1 > sy2) std::swap(sy1, sy2);
    if (dx1 > dx2) std::swap(dx1, dx2);
    if (dy1 > dy2) std::swap(dy1, dy2);
    // Counts how many source corners lie in the destination, each true adding 1. Four of them mean
    // that the whole source is inside.
    const int inside = InRectangle(sx1, sy1, dx1, dy1, dx2, dy2) + InRectangle(sx2, sy1, dx1, dy1, dx2, dy2) +
                       InRectangle(sx2, sy2, dx1, dy1, dx2, dy2) + InRectangle(sx1, sy2, dx1, dy1, dx2, dy2);
    double answer = 0.0;
    if (inside == 4) {
        answer = 1.0;
    } else if (inside > 0) {
        answer = 2.0;
    } else if (InRectangle(dx1, dy1, sx1, sy1, sx2, sy2) || InRectangle(dx2, dy1, sx1, sy1, sx2, sy2) ||
               InRectangle(dx2, dy2, sx1, sy1, sx2, sy2) || InRectangle(dx1, dy2, sx1, sy1, sx2, sy2)) {
        // No source corner is in the destination, but a destination corner is in the source. A
        // destination wholly inside the source therefore answers 2, not 1.
        answer = 2.0;
    } else {
        // Two rectangles can also cross like a plus sign, with no corner of either inside the
        // other. With the source from (0, 40) to (100, 60) and the destination from (40, 0) to
        // (60, 100), the destination's x 40 lies in 0 to 100 and the source's y 40 lies in 0 to
        // 100, so the answer is 2.
        auto within = [](float v, float lo, float hi) { return lo <= v && v <= hi; };
        const bool destXInSource = within(dx1, sx1, sx2) || within(dx2, sx1, sx2);
        const bool sourceYInDest = within(sy1, dy1, dy2) || within(sy2, dy1, dy2);
        const bool sourceXInDest = within(sx1, dx1, dx2) || within(sx2, dx1, dx2);
        const bool destYInSource = within(dy1, sy1, sy2) || within(dy2, sy1, sy2);
        if ((destXInSource && sourceYInDest) || (sourceXInDest && destYInSource)) answer = 2.0;
    }
    Value_SetReal(result, answer);
}

BUILTIN(F_RectangleInTriangle)
{
    const float sx1 = Arg_Single(args, 0), sy1 = Arg_Single(args, 1), sx2 = Arg_Single(args, 2), sy2 = Arg_Single(args, 3);
    const float t[6] = {Arg_Single(args, 4), Arg_Single(args, 5), Arg_Single(args, 6), Arg_Single(args, 7), Arg_Single(args, 8), Arg_Single(args, 9)};
    const float corners[4][2] = {{sx1, sy1}, {sx2, sy1}, {sx2, sy2}, {sx1, sy2}};
    int inside = 0;
    // The answer rests on the four corners of the rectangle: all of them in the triangle give 1,
    // some give 2, none gives 0.
    for (const auto& c : corners) inside += PointInTriangle(c[0], c[1], t[0], t[1], t[2], t[3], t[4], t[5]);
    Value_SetReal(result, inside == 4 ? 1.0 : (inside > 0 ? 2.0 : 0.0));
}

BUILTIN(F_RectangleInCircle)
{
    const float sx1 = Arg_Single(args, 0), sy1 = Arg_Single(args, 1), sx2 = Arg_Single(args, 2), sy2 = Arg_Single(args, 3);
    const float cx = Arg_Single(args, 4), cy = Arg_Single(args, 5), r = Arg_Single(args, 6);
    // Clamps the centre to the rectangle, which gives the rectangle's point nearest to it. For a
    // rectangle from 0 to 10 on both axes and the centre (15, 5), that is (10, 5). This needs sx1
    // <= sx2 and sy1 <= sy2.
    const float nx = std::min(std::max(sx1, cx), sx2), ny = std::min(std::max(sy1, cy), sy2);
    const float rr = r * r;
    // Compares squares, which saves the root. A point on the circle counts as inside.
    auto within = [&](float x, float y) { return rr >= (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    // Apart only when the nearest point is strictly outside: a NaN test goes on to the corners.
    double answer = 0.0;
    if (!(rr < (nx - cx) * (nx - cx) + (ny - cy) * (ny - cy))) {
        // A circle is convex, so four corners inside mean that the whole rectangle is inside. In
        // the example above the squared distance is 25: radius 4 gives 16 and the answer 0, while
        // radius 6 gives 36 but misses the corner (0, 0), so the answer is 2.
        answer = within(sx1, sy1) && within(sx2, sy1) && within(sx2, sy2) && within(sx1, sy2) ? 1.0 : 2.0;
    }
    Value_SetReal(result, answer);
}


}  // namespace

// Expresses the point as corner 1 plus u times the side to corner 3 plus w times the side to
// corner 2, solved with dot products. For the triangle (0, 0), (10, 0), (0, 10) and the point (2,
// 3), u is 0.3 and w is 0.2, so the point is inside. Clockwise and anticlockwise corners work
// alike.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float cxv = x3 - x1, cyv = y3 - y1, bxv = x2 - x1, byv = y2 - y1, pxv = px - x1, pyv = py - y1;
    const float cc = cxv * cxv + cyv * cyv, cb = cxv * bxv + cyv * byv, cp = cxv * pxv + cyv * pyv;
    const float bb = bxv * bxv + byv * byv, bp = bxv * pxv + byv * pyv;
    const float denominator = cc * bb - cb * cb;
    // The denominator is 0 when the corners lie on one line or coincide. Such a triangle contains
    // no point, and the division below must not be reached.
    if (denominator == 0.0f) return false;
    const float inv = 1.0f / denominator;
    const float u = (bb * cp - cb * bp) * inv, w = (cc * bp - cb * cp) * inv;
    // The two sides that meet in corner 1 belong to the triangle (u or w is 0), but the side
    // opposite to it does not, as u + w is 1 there. The order of the corners thus decides which
    // side is left out.
    return u >= 0.0f && w >= 0.0f && u + w < 1.0f;
}

// ---------------------------------------------------------------------------------------------------
// Direct entries
// ---------------------------------------------------------------------------------------------------

bool Instance_Exists(CInstance* self, CInstance* other, int target)
{
    // Here -3 asks whether the room has any instance at all; the first one found settles it.
    if (target == -3) return Run_Room != nullptr && Command_FindInTarget(-3, Any) != nullptr;
    if (target == -2) return Live(other);
    if (target == -1) return Live(self);
    // Any other negative number, NOONE among them, names no instance. The tests above must come
    // first, because -1, -2 and -3 are negative too.
    if (target < 0) return false;
    if (target >= INSTANCE_ID_FIRST) return Live(CInstance::FindByID(target));
    if (!Object_Exists(target)) return false;
    // The usual case, answered by the first instance the search meets. The walk over the queue
    // below runs only when it finds none.
    if (Command_FindInTarget(target, Any) != nullptr) return true;
    // An instance activated during this stage is still in the room's deactivated list.
    for (int32_t i = 0; i < Run_ActivationList.GetCount(); ++i) {
        CInstance* inst = Run_ActivationList.Get(i);
        // The queue also holds instances that were deactivated in this stage, so each entry must
        // pass the live test.
        if (Live(inst) && inst->i_objindex == target) return true;
    }
    return false;
}

// Shared by the instance_create builtin and compiled code. It answers the new id, or -1 when no
// instance was made.
int Instance_Create(float x, float y, int objectIndex)
{
    CInstance* inst = Command_InstanceCreate(objectIndex, x, y);
    return inst != nullptr ? inst->i_id : -1;
}

void Instance_Destroy(CInstance* self)
{
    Command_InstanceDestroy(self);
}

// The room_goto_next builtin runs through this entry too, so a change here affects scripts and
// compiled code alike.
void Room_GotoNext()
{
    Command_RoomNext(Run_TransitionKind);
}

// ---------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord GAME_BUILTINS[] = {
    {"move_random", F_MoveRandom, 2},
    {"place_free", F_PlaceFree, 2},
    {"place_empty", F_PlaceEmpty, 2},
    {"place_meeting", F_PlaceMeeting, 3},
    {"place_snapped", F_PlaceSnapped, 2},
    {"move_snap", F_MoveSnap, 2},
    {"move_towards_point", F_MoveTowardsPoint, 3},
    {"move_contact", F_MoveContact, 1},
    {"move_contact_solid", F_MoveContactSolid, 2},
    {"move_contact_all", F_MoveContactAll, 2},
    {"move_outside_solid", F_MoveOutsideSolid, 2},
    {"move_outside_all", F_MoveOutsideAll, 2},
    {"move_bounce", F_MoveBounceSolid, 1},
    {"move_bounce_solid", F_MoveBounceSolid, 1},
    {"move_bounce_all", F_MoveBounceAll, 1},
    {"move_wrap", F_MoveWrap, 3},
    {"motion_set", F_MotionSet, 2},
    {"motion_add", F_MotionAdd, 2},
    {"distance_to_point", F_DistanceToPoint, 2},
    {"distance_to_object", F_DistanceToObject, 1},
    {"path_start", F_PathStart, 4},
    {"path_end", F_PathEnd, 0},
    {"mp_linear_step", F_MpLinearStep, 4},
    {"mp_linear_path", F_MpLinearPath, 5},
    {"mp_linear_step_object", F_MpLinearStepObject, 4},
    {"mp_linear_path_object", F_MpLinearPathObject, 5},
    {"mp_potential_settings", F_MpPotentialSettings, 4},
    {"mp_potential_step", F_MpPotentialStep, 4},
    {"mp_potential_path", F_MpPotentialPath, 6},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6},
    {"mp_grid_create", F_MpGridCreate, 6},
    {"mp_grid_destroy", F_MpGridDestroy, 1},
    {"mp_grid_clear_all", F_MpGridClearAll, 1},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5},
    {"mp_grid_add_cell", F_MpGridAddCell, 3},
    {"mp_grid_get_cell", F_MpGridGetCell, 3},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3},
    {"mp_grid_path", F_MpGridPath, 7},
    {"mp_grid_draw", F_MpGridDraw, 1},
    {"mp_grid_to_ds_grid", F_MpGridToDsGrid, 2},
    {"collision_point", F_CollisionPoint, 5},
    {"collision_rectangle", F_CollisionRectangle, 7},
    {"collision_circle", F_CollisionCircle, 6},
    {"collision_ellipse", F_CollisionEllipse, 7},
    {"collision_line", F_CollisionLine, 7},
    {"instance_find", F_InstanceFind, 2},
    {"instance_exists", F_InstanceExists, 1},
    {"instance_number", F_InstanceNumber, 1},
    {"instance_position", F_InstancePosition, 3},
    {"instance_nearest", F_InstanceNearest, 3},
    {"instance_furthest", F_InstanceFurthest, 3},
    {"instance_place", F_InstancePlace, 3},
    {"instance_create", F_InstanceCreate, 3},
    {"instance_copy", F_InstanceCopy, 1},
    {"instance_change", F_InstanceChange, 2},
    {"instance_destroy", F_InstanceDestroy, 0},
    {"instance_sprite", F_InstanceSprite, 1},
    {"position_empty", F_PositionEmpty, 2},
    {"position_meeting", F_PositionMeeting, 3},
    {"position_destroy", F_PositionDestroy, 2},
    {"position_change", F_PositionChange, 4},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
    {"instance_activate_all", F_InstanceActivateAll, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1},
    {"instance_activate_region", F_InstanceActivateRegion, 5},
    {"room_goto", F_RoomGoto, 1},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_previous", F_RoomPrevious, 1},
    {"room_next", F_RoomNext, 1},
    {"room_restart", F_RoomRestart, 0},
    {"game_end", F_GameEnd, 0},
    {"game_restart", F_GameRestart, 0},
    {"game_load", F_GameLoad, 1},
    {"game_save", F_GameSave, 1},
    {"game_save_buffer", F_GameSaveBuffer, 1},
    {"game_load_buffer", F_GameLoadBuffer, 1},
    {"transition_define", F_Transition, 2},
    {"transition_exists", F_Transition, 1},
    {"sleep", F_Sleep, 1},
    {"point_in_rectangle", F_PointInRectangle, 6},
    {"point_in_triangle", F_PointInTriangle, 8},
    {"point_in_circle", F_PointInCircle, 5},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10},
    {"rectangle_in_circle", F_RectangleInCircle, 7},
};

// Hands over the whole table at once. A new row belongs at the end, since one put in between moves
// the index of each row after it. The number in a row must match the arguments its routine reads,
// as the routines do not check how many came: F_MoveWrap reads arguments 0 to 2, so its row says
// 3.
void InitGameFunctions()
{
    Builtin_AddTable(GAME_BUILTINS);
}
