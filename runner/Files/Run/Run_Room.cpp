// Run_Room: the game's start and end, and the change from one room to the next with the persistent
// instances and persistent rooms.
#include "Files/Run/Run_Room.h"

#include <cstdlib>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Value.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sound/Audio_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// Room indices above the room table by more than this are refused: only a damaged room order names them.
constexpr int ROOM_INDEX_SLACK = 0x10000;

// The live rooms by room index; a slot is empty unless the room is current or a kept persistent room.
CRoom** s_LiveRooms = nullptr;
// Number of slots in s_LiveRooms, empty ones included, so a slot still has to be checked for null.
int32_t s_LiveCount = 0;

// The copies of the persistent instances between leaving one room and entering the next.
CInstance** s_PersistentCarry = nullptr;
int32_t s_CarryCount = 0;
int32_t s_CarryCapacity = 0;

// Both callers only grow the table: StartGame from an emptied one, Run_EnterRoom to roomIndex + 1.
// A smaller count would lose the rooms past the new end without deleting them.
void ResizeLiveRooms(int32_t count)
{
    // A count of 0 still asks for one slot, so the block never has zero bytes.
    uint32_t bytes = uint32_t(count > 0 ? count : 1) * uint32_t(sizeof(CRoom*));
    s_LiveRooms = static_cast<CRoom**>(MemoryManager::ReAlloc(s_LiveRooms, bytes, __FILE__, __LINE__));
    for (int32_t i = s_LiveCount; i < count; ++i) s_LiveRooms[i] = nullptr;
    s_LiveCount = count;
}

void DeleteLiveRooms()
{
    for (int32_t i = 0; i < s_LiveCount; ++i) {
        // The current room sits in this table too, so Run_Room is cleared before it would point at
        // a deleted room.
        if (s_LiveRooms[i] == Run_Room) Run_SetRoom(nullptr);
        delete s_LiveRooms[i];
    }
    MemoryManager::Free(s_LiveRooms);
    s_LiveRooms = nullptr;
    s_LiveCount = 0;
}

// Hands the copy to the list, which owns it until CarryIn or ResetCarry deletes it. A full list
// grows by five: after ResetCarry(10) the eleventh copy raises the capacity to 15.
void CarryAppend(CInstance* copy)
{
    if (s_CarryCount == s_CarryCapacity) {
        s_CarryCapacity = s_CarryCount + 5;
        s_PersistentCarry = static_cast<CInstance**>(MemoryManager::ReAlloc(
            s_PersistentCarry, uint32_t(s_CarryCapacity) * uint32_t(sizeof(CInstance*)), __FILE__, __LINE__));
    }
    s_PersistentCarry[s_CarryCount++] = copy;
}

// Empties the carry list (deleting what it still holds) and gives it room for capacity copies.
void ResetCarry(int32_t capacity)
{
    for (int32_t i = 0; i < s_CarryCount; ++i) delete s_PersistentCarry[i];
    s_CarryCount = 0;
    MemoryManager::Free(s_PersistentCarry);
    s_PersistentCarry = nullptr;
    s_CarryCapacity = 0;
    if (capacity > 0) {
        s_PersistentCarry = static_cast<CInstance**>(
            MemoryManager::Alloc(uint32_t(capacity) * uint32_t(sizeof(CInstance*)), __FILE__, __LINE__, true));
        s_CarryCapacity = capacity;
    }
}

// Runs the code with the instance passed for both instance arguments; the return value is not
// used, only freed.
void RunCode(CInstance* self, CCode* code)
{
    Value result;
    Code_Execute(self, self, code, &result);
    Value_Free(&result);
}

void RemoveMarked()
{
    if (Run_Room != nullptr) Run_Room->RemoveMarked();
}

// The copies of the carry list enter the current room: a copy overwrites the room's own instance of
// its id (made again from the room's record, or kept in a persistent room), or becomes a new one.
void CarryIn(CRoom* room)
{
    for (int32_t i = 0; i < s_CarryCount; ++i) {
        CInstance* copy = s_PersistentCarry[i];
        CInstance* target = nullptr;
        for (CInstance* inst = room->GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
            if (inst->GetID() == copy->GetID()) {
                target = inst;
                break;
            }
        }
        if (target != nullptr) {
            target->Assign(copy, true);
            target->RebuildPhysicsBody(room);
            if (!target->i_deactivated && target->i_depth != target->i_sorteddepth) {
                // The copied depth differs from the place the instance holds in the list.
                room->GetActiveList()->Remove(target, 0);
                room->GetActiveList()->InsertByDepth(target);
            }
        } else {
            target = new CInstance(copy->i_x, copy->i_y, copy->GetID(), copy->GetObjectIndex(), false);
            target->Assign(copy, true);
            target->RebuildPhysicsBody(room);
            room->GetActiveList()->InsertByDepth(target);
            // A kept room's instances were registered by Run_EnterRoom before this point; this one
            // is new and must be registered here to be found by id.
            target->AddToIDRegistry();
        }
        // Tells Run_EnterRoom to skip the create event and creation code if this id is among the
        // new room's pending ids.
        target->i_carriedover = true;
        delete copy;
        s_PersistentCarry[i] = nullptr;
    }
    // The block and its capacity stay for reuse; only the count drops, since each copy has been
    // deleted above.
    s_CarryCount = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The game
// ---------------------------------------------------------------------------------------------------

bool StartGame()
{
    g_Console.Output("StartGame()\n");
    Object_BuildEventLists();
    Run_Score = 0;
    Run_Lives = -1;
    Run_CursorSprite = -1;
    Run_StepCounter = 0;
    Run_TransitionKind = 0;
    if (!Extension_CallInitFunctions()) return false;
    GR_Window_SetCursor(g_GameOptions.showCursor ? 0 : -1);
    GR_D3D_SetTextureInterpolation(g_GraphicsDisplay.interpolationOption);

    DeleteLiveRooms();
    ResizeLiveRooms(Room_Count());
    // Copies left over from an earlier pass must not enter the first room.
    ResetCarry(0);

    int first = Room_First();
    if (first < 0) {
        // Nothing to play: the game ends in its first frame.
        New_Room = -100;
    } else {
        Run_EnterRoom(first, true);
        // Run_EnterRoom resets New_Room to -1 at its start, so 0 or above here means that code run
        // during the entry asked for another room. That change is made at once; a negative code
        // such as -100 stays pending, and so does a request made while entering the second room.
        if (New_Room >= 0) Run_ChangeRoom(New_Room);
    }
    g_Console.Output("StartGame() - DONE\n");
    MemoryManager::PrintTotal(0);
    return true;
}

void EndGame()
{
    // Comes first because the Room End and Game End events need the room and its instances.
    // Persistent instances still end up in the carry list, where Run_FreePersistentCarry or the
    // next StartGame deletes them.
    Run_LeaveRoom(true);
    DeleteLiveRooms();
    Run_SetRoom(nullptr);
    if (!Extension_CallFinalFunctions()) return;
    GR_Window_SetCursor(0);
    Audio_StopAll(true);
    GR_Text_ResetState();
    g_RenderStateManager.Reset();
    VertexFormat_Reset();
}

// ---------------------------------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------------------------------

void Run_LeaveRoom(bool gameEnd)
{
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    room->RemoveMarked();

    // The events below run although a change is pending.
    int32_t pending = New_Room;
    New_Room = -1;
    PerformEventAll(EVENT_OTHER, EVENT_OTHER_ROOM_END);
    room->RemoveMarked();
    if (gameEnd) {
        PerformEventAll(EVENT_OTHER, EVENT_OTHER_GAME_END);
        room->RemoveMarked();
    }
    // Overwrites whatever the events stored: with 3 pending and a Room End event that sets 5, the
    // value is 3 again.
    New_Room = pending;

    IO_DeleteAllVirtualKeys();
    ResetCarry(10);
    for (CInstance* inst = room->GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
        // A deactivated instance is not carried even when persistent; it stays behind with the
        // room.
        if (inst->i_marked || inst->i_deactivated || !inst->i_persistent) continue;
        CInstance* copy = new CInstance(inst->i_x, inst->i_y, inst->GetID(), inst->GetObjectIndex(), false);
        copy->Assign(inst, false);
        CarryAppend(copy);
        // Marking defers the removal to the call after the loop, so the list is not changed while
        // it is walked.
        inst->i_marked = true;
    }
    room->RemoveMarked();

    if (room->GetPersistent()) {
        // The kept room's instances leave the object lists and the id registry until the room is entered
        // again.
        for (CInstance* inst = room->GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
            if (inst->i_marked || inst->i_deactivated || inst->i_persistent) continue;
            if (inst->GetObject() != nullptr) inst->GetObject()->RemoveInstance(inst);
            inst->RemoveFromIDRegistry();
        }
    } else {
        // The slot is emptied before the delete, so that entering this index again builds a new
        // room instead of using a dead pointer.
        for (int32_t i = 0; i < s_LiveCount; ++i) {
            if (s_LiveRooms[i] == room) s_LiveRooms[i] = nullptr;
        }
        delete room;
    }
    Run_ActivationList.Clear();
    Run_SetRoom(nullptr);
}

bool Run_RoomIndexEnterable(int roomIndex)
{
    // With 10 rooms in the table, indices 0 to 65546 pass and 65547 is refused. The limit also
    // bounds how far Run_EnterRoom can grow the live-room table.
    return roomIndex >= 0 && roomIndex <= Room_Count() + ROOM_INDEX_SLACK;
}

void Run_EnterRoom(int roomIndex, bool gameStart)
{
    // Cleared before anything else, so a value found after the call was set during this entry.
    New_Room = -1;
    if (gameStart) IO_Clear();
    Effect_Clear();
    if (!Run_RoomIndexEnterable(roomIndex)) {
        New_Room = -100;
        return;
    }
    // With 10 slots, index 12 grows the table to 13 and leaves slots 10 to 12 empty until a room
    // is built.
    if (roomIndex >= s_LiveCount) ResizeLiveRooms(roomIndex + 1);
    Run_RoomIndex = roomIndex;

    CRoom* room = s_LiveRooms[roomIndex];
    bool built = room == nullptr;
    if (!built) {
        // Undoes what Run_LeaveRoom did to a kept room: its instances rejoin their objects' lists
        // and the id registry before any event runs.
        for (CInstance* inst = room->GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
            if (inst->GetObject() != nullptr) inst->GetObject()->AddInstance(inst);
            inst->AddToIDRegistry();
        }
    } else {
        room = new CRoom();
        s_LiveRooms[roomIndex] = room;
        room->CreateFromRoom(Room_Get(roomIndex), true);
    }
    Run_SetRoom(room);
    Room_UpdateWindowSize();
    // Must come before the pending ids are handled, because the flag set here keeps a carried
    // instance from being created twice.
    CarryIn(room);

    if (built) {
        int count = 0;
        int32_t* ids = room->TakePendingIds(&count);
        for (int i = 0; i < count; ++i) {
            // Looked up by id each time, since code run for an earlier instance may have removed
            // this one.
            CInstance* inst = CInstance::FindByID(ids[i]);
            if (inst == nullptr) continue;
            if (inst->i_carriedover) {
                inst->i_carriedover = false;
                continue;
            }
            // An instance already marked for removal gets no create event.
            if (inst->i_marked) continue;
            PerformEventChecked(inst, inst, inst->GetObjectIndex(), EVENT_CREATE, 0);
            if (inst->i_creationcode != nullptr) RunCode(inst, inst->i_creationcode);
            inst->i_created = true;
        }
        MemoryManager::Free(ids);
    }
    RemoveMarked();

    if (gameStart) {
        PerformEventAll(EVENT_OTHER, EVENT_OTHER_GAME_START);
        RemoveMarked();
    }
    // A kept room ran its creation code when it was built. The code belongs to no instance, so it
    // gets a temporary one.
    if (built && room->GetCode() != nullptr) {
        CInstance* scratch = new CInstance(0.0f, 0.0f, 0, 0, false);
        RunCode(scratch, room->GetCode());
        delete scratch;
        // A headless run ends the whole process here, with exit code 0, once a newly built room
        // has run its creation code.
        if (g_CommandLine.headless) exit(0);
    }
    PerformEventAll(EVENT_OTHER, EVENT_OTHER_ROOM_START);
    RemoveMarked();
}

void Run_ChangeRoom(int roomIndex)
{
    // Leaving fills the carry list and entering empties it, so the two calls must stay in this
    // order.
    Run_LeaveRoom(false);
    Run_EnterRoom(roomIndex, false);
}

void Run_FreePersistentCarry()
{
    ResetCarry(0);
}

CRoom* Run_GetLiveRoom(int roomIndex)
{
    // Null stands for both an index outside the table and an empty slot.
    return roomIndex >= 0 && roomIndex < s_LiveCount ? s_LiveRooms[roomIndex] : nullptr;
}

int Run_GetLiveRoomCount()
{
    return s_LiveCount;
}

void Run_ReplaceLiveRooms(CRoom** rooms, int count)
{
    // Leaves no room current, so the caller has to set one; ApplySavedGame does so right after.
    DeleteLiveRooms();
    // The table and its rooms now belong to this file, so the caller must drop its own pointer, as
    // ApplySavedGame does.
    s_LiveRooms = rooms;
    s_LiveCount = rooms != nullptr ? count : 0;
}
