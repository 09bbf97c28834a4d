// Run_SaveGame: saved games: the whole run state written into a buffer or a file of the save area, and a
// load that is queued and applied at the start of the next step, only once the whole saved game has been
// read and found sound.
#include "Files/Run/Run_SaveGame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------

// The pool id of the queued buffer, -1 when none. The id, not the buffer, is kept: the script may delete
// its buffer before the step that applies it, which then finds nothing to load.
int32_t s_QueuedBuffer = -1;
// The pool id of the buffer that a load from a file made; -1 when none is pending.
int32_t s_FileLoadBuffer = -1;

constexpr int SAVE_BUFFER_SIZE = 131072;

// ---------------------------------------------------------------------------------------------------
// A saved game read aside
// ---------------------------------------------------------------------------------------------------

// Section 1: the run header.
struct SSavedHeader {
    int32_t gameId = 0;
    int32_t roomIndex = 0;
    int32_t newRoom = -1;
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = false;
    bool captionSet = false;
    char* captionScore = nullptr;
    int32_t lives = 0;
    bool showLives = false;
    char* captionLives = nullptr;
    double health = 0.0;
    bool showHealth = false;
    char* captionHealth = nullptr;
    int32_t cursorSprite = -1;
    int32_t stepCounter = 0;
    bool drawEvents = true;
};

struct SSavedGame {
    SSavedHeader header;
    SLoadedGlobals globals;
    CRoom** rooms = nullptr;  // one slot per room index, null where no live room was saved
    int32_t roomCount = 0;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    bool haveKeys = false;  // false when the key section is of another version: the keys stay as they are
    int32_t keyCount = 0;
    SVirtualKey keys[IO_VIRTUAL_KEY_SLOTS];
};

void FreeSaved(SSavedGame* saved)
{
    MemoryManager::Free(saved->header.captionScore);
    MemoryManager::Free(saved->header.captionLives);
    MemoryManager::Free(saved->header.captionHealth);
    saved->header = SSavedHeader{};
    Variable_FreeLoadedGlobals(&saved->globals);
    for (int32_t i = 0; i < saved->roomCount; ++i) {
        if (saved->rooms[i] == nullptr) continue;
        // These instances never entered the id registry: deleting the room the usual way would take the
        // running game's instances of the same ids out of it.
        saved->rooms[i]->DiscardInstances();
        delete saved->rooms[i];
    }
    MemoryManager::Free(saved->rooms);
    saved->rooms = nullptr;
    saved->roomCount = 0;
}

int BytesLeft(const IBuffer* b)
{
    return b->GetSize() - b->GetPosition();
}

// True while every read so far found its bytes. A damaged saved game is refused without a line: the load
// changes nothing, as for one of another version.
bool ReadWhole(IBuffer* b)
{
    return !b->GetReadShort();
}

// A pending-room code that the frame can act on: nothing pending, end, restart, leave, or a room to enter
// (a room the game has no resource for is entered as an empty room, as a room change does). An index far
// past the room table names no room a game could have gone to: the change would end the game.
bool KnownRoomCode(int32_t code)
{
    return code == -1 || code == -100 || code == -200 || code == -400 || Run_RoomIndexEnterable(code);
}

bool ReadHeader(IBuffer* b, SSavedHeader* h)
{
    int32_t version = b->ReadS32();
    if (!ReadWhole(b)) return false;
    // Another version is not damage: the load changes nothing, and says nothing.
    if (version != SAVEGAME_VERSION) return false;
    h->gameId = b->ReadS32();
    h->roomIndex = b->ReadS32();
    h->newRoom = b->ReadS32();
    h->transitionKind = b->ReadS32();
    h->score = b->ReadS32();
    h->showScore = b->ReadBool();
    h->captionSet = b->ReadBool();
    h->captionScore = b->ReadString();
    h->lives = b->ReadS32();
    h->showLives = b->ReadBool();
    h->captionLives = b->ReadString();
    h->health = b->ReadF64();
    h->showHealth = b->ReadBool();
    h->captionHealth = b->ReadString();
    h->cursorSprite = b->ReadS32();
    h->stepCounter = b->ReadS32();
    h->drawEvents = b->ReadBool();
    return ReadWhole(b);
}

int CompareIds(const void* a, const void* b)
{
    int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
    return x < y ? -1 : x > y;
}

// The instances of the room that becomes current enter the id registry: no two may share an id.
bool UniqueIds(CRoom* room)
{
    int count = room->GetActiveList()->GetCount() + room->GetDeactivatedList()->GetCount();
    if (count < 2) return true;
    auto* ids = static_cast<int32_t*>(MemoryManager::Alloc(uint32_t(count) * sizeof(int32_t), __FILE__, __LINE__, true));
    int n = 0;
    for (InstanceList* list : {room->GetActiveList(), room->GetDeactivatedList()}) {
        for (CInstance* inst = list->GetHead(); inst != nullptr && n < count; inst = inst->GetListNext())
            ids[n++] = inst->GetID();
    }
    qsort(ids, size_t(n), sizeof(int32_t), CompareIds);
    bool unique = true;
    for (int i = 1; i < n && unique; ++i) unique = ids[i] != ids[i - 1];
    MemoryManager::Free(ids);
    return unique;
}

bool ReadRooms(IBuffer* b, SSavedGame* saved)
{
    int32_t count = b->ReadS32();
    saved->lastInstanceId = b->ReadS32();
    saved->lastTileId = b->ReadS32();
    if (!ReadWhole(b)) return false;
    // Each slot takes at least its presence word.
    if (count < 0 || count > BytesLeft(b) / 4) return false;
    saved->rooms = static_cast<CRoom**>(
        MemoryManager::Alloc(uint32_t(count > 0 ? count : 1) * sizeof(CRoom*), __FILE__, __LINE__, true));
    saved->roomCount = count;
    for (int32_t i = 0; i < count; ++i) {
        bool present = b->ReadBool();
        if (!ReadWhole(b)) return false;
        if (!present) continue;
        // Settings that the record does not hold (the clear flags, the creation code) come from the room;
        // a room this game does not have is its record alone.
        CRoom* room = new CRoom();
        saved->rooms[i] = room;
        room->CreateFromRoom(Room_Get(i), false);
        bool ok = room->Deserialise(b);
        if (!ReadWhole(b)) return false;
        if (!ok) return false;
    }
    int32_t current = saved->header.roomIndex;
    if (current < 0 || current >= count || saved->rooms[current] == nullptr) return false;
    return KnownRoomCode(saved->header.newRoom) && UniqueIds(saved->rooms[current]);
}

bool ReadKeys(IBuffer* b, SSavedGame* saved)
{
    int result = IO_ReadVirtualKeys(b, saved->keys, &saved->keyCount);
    if (result < 0) return false;
    // A section of another version is not damage: the load goes on and the keys stay as they are.
    saved->haveKeys = result == 1;
    return true;
}

// Reads every section aside; false when anything is missing or damaged.
bool ReadSavedGame(IBuffer* b, SSavedGame* saved)
{
    b->ClearReadShort();
    if (!ReadHeader(b, &saved->header)) return false;
    if (!Variable_ReadGlobals(b, &saved->globals)) return false;
    return ReadRooms(b, saved) && ReadKeys(b, saved);
}

void TakeText(char** target, char** text)
{
    MemoryManager::Free(*target);
    *target = *text;
    *text = nullptr;
}

// Nothing below can fail: the saved game was read whole and checked.
void ApplySavedGame(SSavedGame* saved)
{
    SSavedHeader& h = saved->header;
    Run_GameId = h.gameId;
    New_Room = h.newRoom;
    Run_TransitionKind = h.transitionKind;
    Run_Score = h.score;
    Run_ShowScore = h.showScore;
    Run_ShowScoreSet = h.captionSet;
    TakeText(&Run_CaptionScore, &h.captionScore);
    Run_Lives = h.lives;
    Run_ShowLives = h.showLives;
    TakeText(&Run_CaptionLives, &h.captionLives);
    Run_Health = h.health;
    Run_ShowHealth = h.showHealth;
    TakeText(&Run_CaptionHealth, &h.captionHealth);
    Run_CursorSprite = h.cursorSprite;
    Run_StepCounter = h.stepCounter;
    Run_DrawEvents = h.drawEvents;

    Variable_ApplyGlobals(&saved->globals);

    // Every instance of the running game goes, with its place in the object lists and the registry.
    if (Run_Room != nullptr) {
        Run_Room->ClearActiveInstances();
        Run_Room->ClearDeactivatedInstances();
    }
    Run_ChangedObjectList.Clear();
    Run_DepthChangedList.Clear();
    Run_ActivationList.Clear();
    Object_ClearInstanceLists();
    CInstance::ClearIDRegistry();
    Run_ReplaceLiveRooms(saved->rooms, saved->roomCount);
    saved->rooms = nullptr;
    saved->roomCount = 0;
    Room_SetLastInstanceID(saved->lastInstanceId);
    Room_SetLastTileID(saved->lastTileId);

    Run_RoomIndex = h.roomIndex;
    CRoom* room = Run_GetLiveRoom(h.roomIndex);
    Run_SetRoom(room);
    Room_UpdateWindowSize();
    room->LinkLoadedInstances();

    if (saved->haveKeys) IO_SetVirtualKeys(saved->keys, saved->keyCount);
}

void DeleteFileLoadBuffer()
{
    if (s_FileLoadBuffer == -1) return;
    BufferPool_Delete(s_FileLoadBuffer);
    s_FileLoadBuffer = -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------------------

void GameSave_WriteHeader(IBuffer* b)
{
    b->WriteS32(SAVEGAME_VERSION);
    b->WriteS32(Run_GameId);
    b->WriteS32(Run_RoomIndex);
    b->WriteS32(New_Room);
    b->WriteS32(Run_TransitionKind);
    b->WriteS32(Run_Score);
    b->WriteBool(Run_ShowScore);
    b->WriteBool(Run_ShowScoreSet);
    b->WriteString(Run_CaptionScore);
    b->WriteS32(Run_Lives);
    b->WriteBool(Run_ShowLives);
    b->WriteString(Run_CaptionLives);
    b->WriteF64(Run_Health);
    b->WriteBool(Run_ShowHealth);
    b->WriteString(Run_CaptionHealth);
    b->WriteS32(Run_CursorSprite);
    b->WriteS32(Run_StepCounter);
    b->WriteBool(Run_DrawEvents);
}

void GameSave_WriteRooms(IBuffer* b)
{
    int count = Run_GetLiveRoomCount();
    b->WriteS32(count);
    b->WriteS32(Room_GetLastInstanceID());
    b->WriteS32(Room_GetLastTileID());
    for (int i = 0; i < count; ++i) {
        CRoom* room = Run_GetLiveRoom(i);
        b->WriteBool(room != nullptr);
        if (room != nullptr) room->Serialise(b);
    }
}

bool GameSave_ToBuffer(int bufferId)
{
    IBuffer* b = BufferPool_Get(bufferId);
    if (b == nullptr) return false;
    GameSave_WriteHeader(b);
    Variable_SaveGlobals(b);
    GameSave_WriteRooms(b);
    IO_SaveVirtualKeys(b);
    return true;
}

bool GameSave_ToFile(const char* name)
{
    if (name == nullptr) return false;
    int id = BufferPool_Create(SAVE_BUFFER_SIZE, BUFFER_GROW, 1);
    IBuffer* b = BufferPool_Get(id);
    if (b == nullptr) return false;
    GameSave_ToBuffer(id);
    // A failed write leaves the old file whole and prints nothing; the caller gets false.
    bool written = LoadSave_WriteSaveFile(name, b->GetData(), b->GetPosition());
    BufferPool_Delete(id);
    return written;
}

// ---------------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------------

bool GameLoad_QueueBuffer(int bufferId)
{
    if (s_FileLoadBuffer != -1) {
        g_Console.Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (BufferPool_Get(bufferId) == nullptr) {
        g_Console.Output("WARNING: No buffer available for %d\n", bufferId);
        return false;
    }
    s_QueuedBuffer = bufferId;
    return true;
}

void GameLoad_FromFile(const char* name)
{
    if (name == nullptr) {
        g_Console.Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[LOADSAVE_PATH_SIZE];
    bool found = (LoadSave_SaveFileExists(name) && LoadSave_SaveFileName(path, sizeof path, name)) ||
                 (LoadSave_BundleFileExists(name) && LoadSave_BundleFileName(path, sizeof path, name));
    if (!found) {
        g_Console.Output("WARNING: Game load failed, %s not found\n", name);
        return;
    }
    int size = 0;
    void* bytes = LoadSave_ReadFile(path, &size);
    if (bytes == nullptr) {
        g_Console.Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    int id = BufferPool_Create(size, BUFFER_GROW, 1);
    IBuffer* b = BufferPool_Get(id);
    if (b != nullptr && size > 0) std::memcpy(b->GetData(), bytes, size_t(size));
    MemoryManager::Free(bytes);
    if (b == nullptr) return;
    if (GameLoad_QueueBuffer(id)) {
        s_FileLoadBuffer = id;
    } else {
        BufferPool_Delete(id);
    }
}

bool GameLoad_ApplyQueued()
{
    if (s_QueuedBuffer == -1) return false;
    IBuffer* b = BufferPool_Get(s_QueuedBuffer);
    s_QueuedBuffer = -1;
    // A buffer the script deleted after queuing it is not read: it is gone.
    if (b == nullptr) {
        DeleteFileLoadBuffer();
        return false;
    }
    SSavedGame saved;
    bool ok = ReadSavedGame(b, &saved);
    if (ok) ApplySavedGame(&saved);
    FreeSaved(&saved);
    b->ClearReadShort();
    DeleteFileLoadBuffer();
    return ok;
}

void GameLoad_Reset()
{
    s_QueuedBuffer = -1;
    DeleteFileLoadBuffer();
}
