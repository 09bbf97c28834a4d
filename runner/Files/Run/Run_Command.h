// Run_Command: the instance and collision commands, the requests to change the room or to end or restart
// the game, saving the window's picture, and extracting a zip archive into the save area.
#pragma once

#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"

// Each request is acted on by the frame after the current stage; the transition argument has no effect.
void Command_RoomGoto(int room, int transition);
void Command_RoomPrevious(int transition);
void Command_RoomNext(int transition);
void Command_RoomRestart(int transition);
void Command_GameEnd();
void Command_GameRestart();

// Writes the window's picture as a PNG file of that name in the save area.
void Command_ScreenSave(const char* fileName);

// Extracts every entry of the archive to "<destDir>/<entry name>" in the save area and returns the number
// of entries (0 when the archive cannot be opened). The first maxNames entries' target names are written
// into names, slots of nameSize bytes. An entry whose name would leave the target folder is not written.
int Command_Unzip(const char* archive, const char* destDir, int maxNames, int nameSize, char* names);

// The empty stage the step runs between the keyboard and the mouse stages.
void Run_InputStub();

// ---------------------------------------------------------------------------------------------------
// Instance and collision commands. A target is -3 (every instance of the current room's active list), an
// instance id (100000 or more) or an object index (the object's instances and its descendants'); marked
// and deactivated instances are passed over, and any other negative value finds nothing.
// ---------------------------------------------------------------------------------------------------


// Visits the instances of a target in walking order until visit returns true, and returns that instance
// (null when none did). An id names its instance only while it is live. On the lists marked instances are
// passed over, and so are deactivated ones unless listedDeactivated: an instance deactivated during the
// current stage stays on the lists until the stage ends. Each instance is read and the walk advanced before
// visit runs, so visit may destroy or create instances.
template <typename Visit>
CInstance* Command_WalkTarget(int target, bool listedDeactivated, Visit visit)
{
    auto passes = [listedDeactivated](const CInstance* inst) {
        return !inst->GetMarked() && (listedDeactivated || !inst->i_deactivated);
    };
    if (target == -3) {
        if (Run_Room == nullptr) return nullptr;
        for (CInstance* inst = Run_Room->GetActiveList()->GetHead(); inst != nullptr;) {
            CInstance* current = inst;
            inst = inst->GetListNext();
            if (passes(current) && visit(current)) return current;
        }
        return nullptr;
    }
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* inst = CInstance::FindByID(target);
        return inst != nullptr && inst->IsLive() && visit(inst) ? inst : nullptr;
    }
    if (target < 0) return nullptr;
    CObject* object = Object_FindByIndex(target);
    if (object == nullptr) return nullptr;
    for (SLinkedListIterator<CInstance> it = object->GetRecursiveInstanceIterator(); it.Current() != nullptr;) {
        CInstance* current = it.Current();
        it.Next();
        if (passes(current) && visit(current)) return current;
    }
    return nullptr;
}

// Visits the live instances of a target (Command_WalkTarget without the listed deactivated instances).
template <typename Visit>
CInstance* Command_FindInTarget(int target, Visit visit)
{
    return Command_WalkTarget(target, false, visit);
}

// Copies the text and the number in decimal into one buffer and shows it as a non-fatal error.
void Command_ErrorWithNumber(const char* text, int number);

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int target, bool precise, bool notme);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                      bool precise, bool notme);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                    bool precise, bool notme);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise,
                                 bool notme);
int Command_InstanceNumber(int target);
// The first instance of the target whose precise point test at (x, y) succeeds.
CInstance* Command_InstancePosition(float x, float y, int target);
bool Command_PositionMeeting(float x, float y, int target);
// Nearest and furthest by the instances' positions; ties go to the instance met first.
CInstance* Command_InstanceNearest(float x, float y, int target);
CInstance* Command_InstanceFurthest(float x, float y, int target);
// The instance that self would meet at (x, y); self stays where it is.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int target);
bool Command_PlaceMeeting(CInstance* self, int target, float x, float y);
// Empty: self at (x, y) meets no instance; free: no solid instance.
bool Command_PlaceEmpty(CInstance* self, float x, float y);
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PlaceFreeTest(CInstance* self, float x, float y, bool all);
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
void Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
void Command_MoveBounce(CInstance* self, bool advanced, bool all);
// A new instance in the current room whose create event has run; null (with a message) for a missing object.
CInstance* Command_InstanceCreate(int objectIndex, float x, float y);
// Runs the destroy event once and marks the instance for removal.
void Command_InstanceDestroy(CInstance* inst);
void Command_InstanceChange(CInstance* inst, int objectIndex, bool performEvents);
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int objectIndex, bool performEvents);
void Command_SetSprite(CInstance* inst, int sprite);
