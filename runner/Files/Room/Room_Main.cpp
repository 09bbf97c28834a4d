// Room_Main: the room table (one resource room and its name per room index), the ROOM chunk, the room
// order of the general header, and the lookups and run-time additions.
#include "Files/Room/Room_Main.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// Rooms live in a table by index, with a parallel table of names, while a separate list of room
// indices says which room follows which. Room_Init empties all three; Room_Load fills the first
// two from the data file and Room_ReadOrder the third. Room_CheckOrder needs both done, since it
// tests each order entry against the table. Room_Prepare then compiles code held as text. Lookups
// by index go through Room_Get, and rooms made at run time are appended, so existing indices keep
// their meaning.
int s_LastInstanceId = 100000;
int s_LastTileId = 10000000;

// The three tables: rooms and names by room index, and the room order.
CRoom** s_Rooms = nullptr;
// Each name is this table's own copy, freed with its slot; it can be null even where a room
// exists.
char** s_Names = nullptr;
int32_t s_RoomCount = 0;
int32_t* s_Order = nullptr;
int32_t s_OrderCount = 0;

// Grows (or shrinks) the room and name tables to count slots; new slots are empty.
void ResizeTables(int32_t count)
{
    // A count of 0 still asks for one slot, so ReAlloc is never given a size of zero.
    uint32_t bytes = uint32_t(count > 0 ? count : 1);
    s_Rooms = static_cast<CRoom**>(
        MemoryManager::ReAlloc(s_Rooms, bytes * uint32_t(sizeof(CRoom*)), __FILE__, __LINE__));
    s_Names = static_cast<char**>(MemoryManager::ReAlloc(s_Names, bytes * uint32_t(sizeof(char*)), __FILE__, __LINE__));
    // s_RoomCount still holds the old count here, so only the added slots are cleared. When
    // shrinking, the loop does nothing; the dropped slots must have been released beforehand.
    for (int32_t i = s_RoomCount; i < count; ++i) {
        s_Rooms[i] = nullptr;
        s_Names[i] = nullptr;
    }
    s_RoomCount = count;
}

// Leaves the slot null, so it reads as a room that does not exist and may be released again.
void ReleaseSlot(int32_t i)
{
    delete s_Rooms[i];
    s_Rooms[i] = nullptr;
    MemoryManager::Free(s_Names[i]);
    s_Names[i] = nullptr;
}

// Appends a slot holding the room, named "__newroom<index>"; returns the index.
int AppendRoom(CRoom* room)
{
    // The old count is the new index: with 5 rooms the new one gets index 5 and the name
    // "__newroom5". The table owns the room from then on.
    int index = s_RoomCount;
    ResizeTables(s_RoomCount + 1);
    char name[128];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    s_Names[index] = String_Duplicate(name);
    room->SetName(name);
    s_Rooms[index] = room;
    return index;
}

// Compiles one code object from text; a failure is the non-fatal compile report.
bool CompileRoomCode(CCode* code, const char* name)
{
    if (code->Compile(name)) return true;
    const char* error = code->GetCompileError();
    char message[1024];
    std::snprintf(message, sizeof message, "COMPILATION ERROR in room script\n%s", error != nullptr ? error : "");
    ShowErrorReport(message, false);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------------

void Room_Init()
{
    Room_FreeAll();
    Room_ResetDrawState();
}

bool Room_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    uint32_t count;
    const uint8_t* list;
    if (!Chunk_OffsetList(body, length, &count, &list, "ROOM")) return false;
    // Every old slot is released before the resize, because a smaller table would lose the
    // pointers past its end, and a larger one clears only its new slots.
    for (int32_t i = 0; i < s_RoomCount; ++i) ReleaseSlot(i);
    ResizeTables(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        // A zero offset marks a missing room. Its slot stays empty, so the rooms after it keep
        // their indices.
        if (offset == 0) continue;
        const uint8_t* record = DataFile_At(offset, ROOM_RECORD_SIZE, "room record");
        if (record == nullptr) return false;
        CRoom* room = new CRoom();
        // The room enters the table only once it has loaded, so a failed one is deleted here.
        // Rooms stored before the failure stay in the table.
        if (!room->LoadFromChunk(record, fileBase)) {
            delete room;
            return false;
        }
        s_Rooms[i] = room;
        s_Names[i] = room->GetName() != nullptr ? String_Duplicate(room->GetName()) : nullptr;
    }
    return true;
}

bool Room_Prepare()
{
    // With bytecode or a compiled game there is no text to compile.
    if (Code_HasBytecode || Code_CompiledGameMode) return true;
    bool result = true;
    for (int32_t i = 0; i < s_RoomCount; ++i) {
        CRoom* room = s_Rooms[i];
        if (room == nullptr) continue;
        const char* roomName = room->GetName() != nullptr ? room->GetName() : "";
        char name[256];
        if (room->codetext != nullptr && room->codetext[0] != '\0' && room->GetCode() != nullptr) {
            std::snprintf(name, sizeof name, "Room.%s", roomName);
            result = CompileRoomCode(room->GetCode(), name);
            if (!result) return false;
        }
        const SRoomRecordBlock* block = room->GetInstanceRecords();
        for (uint32_t j = 0; block != nullptr && j < block->count; ++j) {
            if (block->entries[j] == nullptr) continue;
            CCode* code = Code_GetEntry(RoomRecord_I32(block->entries[j], 16));
            // The field at byte 16 of an instance record is the index of its code entry; 0 means
            // that the instance has none.
            if (RoomRecord_I32(block->entries[j], 16) == 0 || code == nullptr) continue;
            std::snprintf(name, sizeof name, "Instance.%s.%u", roomName, j);
            result = CompileRoomCode(code, name);
            if (!result) break;
        }
    }
    return result;
}

uint32_t Room_OrderOffset(int version)
{
    if (version < 8) return 36;
    // Versions 8 and 9 and those above 14 carry no fields between the window flags and the order.
    switch (version) {
    case 10: return 104;
    case 11: return 112;
    case 12: return 120;
    case 13: return 124;
    case 14: return 128;
    default: return 100;
    }
}

// The version comes from the header's second byte; the second argument is not used. For version 11
// the count is at byte 112 and the entries start at 116, so entry 2 is at 116 + 8 = 124.
void Room_ReadOrder(const uint8_t* header, int)
{
    const uint8_t* at = header + Room_OrderOffset(header[1]);
    uint32_t count = DataFile_U32(at);
    MemoryManager::Free(s_Order);
    s_Order = count > 0 ? static_cast<int32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false)) : nullptr;
    for (uint32_t i = 0; i < count; ++i) s_Order[i] = int32_t(DataFile_U32(at + 4 + 4 * i));
    s_OrderCount = int32_t(count);
}

bool Room_CheckOrder()
{
    for (int32_t i = 0; i < s_OrderCount; ++i) {
        // An index out of range and an empty slot both count as missing. An empty order passes.
        if (!Room_Exists(s_Order[i])) {
            return DataFile_Damaged("entry %d of the room order names room %d, which does not exist", i, s_Order[i]);
        }
    }
    return true;
}

void Room_SetLastInstanceID(int id)
{
    s_LastInstanceId = id;
}

void Room_SetLastTileID(int id)
{
    s_LastTileId = id;
}

int Room_GetLastInstanceID()
{
    return s_LastInstanceId;
}

int Room_GetLastTileID()
{
    return s_LastTileId;
}

// Slots are released while the tables still exist. The nulled pointers and zero counts let the
// tables be built again from nothing. The last instance and tile ids are not reset.
void Room_FreeAll()
{
    for (int32_t i = 0; i < s_RoomCount; ++i) ReleaseSlot(i);
    MemoryManager::Free(s_Rooms);
    MemoryManager::Free(s_Names);
    MemoryManager::Free(s_Order);
    s_Rooms = nullptr;
    s_Names = nullptr;
    s_Order = nullptr;
    s_RoomCount = s_OrderCount = 0;
    // The rooms are deleted by now, so the run is given null in place of a room.
    Run_SetRoom(nullptr);
}

void Room_Shutdown()
{
    Room_FreeAll();
    Run_StepCounter = 0;
}

// ---------------------------------------------------------------------------------------------------
// Lookups and run-time additions
// ---------------------------------------------------------------------------------------------------

int Room_Count()
{
    return s_RoomCount;
}

CRoom* Room_Get(int index)
{
    // The range test comes first, so any integer may be passed; null means out of range or an
    // empty slot.
    return index >= 0 && index < s_RoomCount ? s_Rooms[index] : nullptr;
}

bool Room_Exists(int index)
{
    return Room_Get(index) != nullptr;
}

const char* Room_GetName(int index)
{
    if (!Room_Exists(index) || s_Names[index] == nullptr) return "<undefined>";
    return s_Names[index];
}

// Matching is case-sensitive, and the lowest index wins when names repeat.
int Room_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < s_RoomCount; ++i) {
        if (s_Rooms[i] != nullptr && s_Names[i] != nullptr && std::strcmp(s_Names[i], name) == 0) return i;
    }
    return -1;
}

int Room_Add()
{
    CRoom* room = new CRoom();
    room->CreateRecord();
    return AppendRoom(room);
}

// Returns -1 when the source does not exist. Appending may move the table but not the rooms, so
// the source pointer stays good.
int Room_Duplicate(int source)
{
    const CRoom* from = Room_Get(source);
    if (from == nullptr) return -1;
    CRoom* room = new CRoom();
    room->SetOwnsRecords(true);
    room->CreateFromRoom(from, false);
    return AppendRoom(room);
}

bool Room_Assign(int index, int source)
{
    const CRoom* from = Room_Get(source);
    // Assigning an existing room to itself succeeds and changes nothing; a missing source or
    // target gives false.
    if (from == nullptr || !Room_Exists(index) || index == source) return index == source && from != nullptr;
    // The target takes its own copy of the definition, as a duplicate does: a resource room holds no live
    // instances, and its stored instances and tiles become live ones when the room is entered.
    CRoom* room = new CRoom();
    room->SetOwnsRecords(true);
    room->CreateFromRoom(from, false);
    // The definition stays the source's, its name included; the slot keeps its own name.
    room->TakeRecordName(from);
    room->SetName(s_Names[index]);
    // The old room goes only after its replacement is complete. Pointers to it taken earlier from
    // Room_Get are no longer valid.
    delete s_Rooms[index];
    s_Rooms[index] = room;
    return true;
}

int Room_First()
{
    return s_OrderCount > 0 ? s_Order[0] : -1;
}

int Room_Last()
{
    return s_OrderCount > 0 ? s_Order[s_OrderCount - 1] : -1;
}

int Room_Previous(int room)
{
    // Starts at 1 because the first entry has nothing before it. If a room is listed twice, the
    // earliest match from there counts: in the order 4, 7, 4, 9 the room before 4 is 7.
    for (int32_t i = 1; i < s_OrderCount; ++i) {
        if (s_Order[i] == room) return s_Order[i - 1];
    }
    return -1;
}

int Room_Next(int room)
{
    // Searches backwards from the last entry but one, so the latest match counts: in 4, 7, 4, 9
    // the room after 4 is 9. With fewer than two entries, i starts negative and the result is -1.
    for (int32_t i = s_OrderCount - 2; i >= 0; --i) {
        if (s_Order[i] == room) return s_Order[i + 1];
    }
    return -1;
}

