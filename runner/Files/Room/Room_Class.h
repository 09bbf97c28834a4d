// Room_Class: the room, one type for a room resource and for the live room made from it: its settings,
// background layers, views, stored instance and tile records, live instances and live tiles.
#pragma once

#include <cstdint>

#include "Files/Room/Instance_Class.h"

class CCode;
class CPhysicsWorld;
class IBuffer;

// One background layer.
struct SRoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0.0f, y = 0.0f;
    bool htiled = true, vtiled = true;
    float hspeed = 0.0f, vspeed = 0.0f;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

// One view; surface_id is kept by Clear (only construction sets it to -1).
struct SRoomView {
    bool visible = false;
    float xview = 0.0f, yview = 0.0f, wview = 640.0f, hview = 480.0f;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0.0f;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;  // -1: no limit
    int32_t object = -1;               // an object index, or an instance id from 100000
    int32_t surface_id = -1;
};

// One live tile.
struct STile {
    float x, y;
    int32_t background;
    int32_t left, top, width, height;  // the source rectangle in the background
    float depth;
    int32_t id;
    float xscale, yscale;
    uint32_t blend;  // 0xBBGGRR
    float alpha;     // 0..1
    bool visible;
};

// Sizes of the stored records (little-endian words, the data file's layout).
constexpr uint32_t ROOM_RECORD_SIZE = 88;
constexpr uint32_t ROOM_INSTANCE_RECORD_SIZE = 36;
constexpr uint32_t ROOM_TILE_RECORD_SIZE = 48;
constexpr int ROOM_LAYERS = 8;

// A block of stored records: a count and one pointer per record (null for an empty slot). Blocks built
// at run time hold their records after the pointers; the tile block of a room read from the data file
// points into the file's image. A block always belongs to the room that holds it.
struct SRoomRecordBlock {
    uint32_t count;
    const uint8_t** entries;
};

// Accessors of the stored records' fields.
int32_t RoomRecord_I32(const uint8_t* record, uint32_t at);
float RoomRecord_F32(const uint8_t* record, uint32_t at);
uint32_t RoomRecord_U32(const uint8_t* record, uint32_t at);

class CRoom {
public:
    CRoom();
    ~CRoom();

    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Back to the defaults; deletes every live instance (leaving the id registry first) and tile.
    void Clear();
    // Fills a resource room from its 88-byte record in the data file; false with a recorded data-file
    // fault when the record or one of its lists lies outside the file.
    bool LoadFromChunk(const uint8_t* record, const uint8_t* fileBase);
    // A fresh empty definition (room_add).
    void CreateRecord();
    // This room becomes a copy of source; with createInstances its stored instances and tiles become
    // live ones (their create events are left to room entry, in GetPendingIds order).
    void CreateFromRoom(const CRoom* source, bool createInstances);

    // A new instance with the next instance id, in its object's lists, the room and the id registry.
    // No event runs.
    CInstance* CreateInstance(float x, float y, int objectIndex);
    // Deletes the instances marked as destroyed.
    void RemoveMarked();
    // Takes the instance out of the id registry and its list, and deletes it.
    void DeleteInstance(CInstance* inst);
    // Moves instances between the active and the deactivated list by their flags.
    void UpdateActivation();
    void ClearActiveInstances();
    void ClearDeactivatedInstances();
    // Every layer moves by its speeds, visible or not.
    void ScrollBackgrounds();

    // The room record of a saved game. Serialise reports a room with physics as a fatal error first and
    // then writes it without any physics state. Deserialise fills this new live room with the stored
    // fields, tiles and instances (in its lists, but outside the objects' lists and the id registry); false
    // when the record ends early or holds a damaged instance, and the room then holds what was read until
    // DiscardInstances.
    void Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer);
    // The instances of a loaded room enter the id registry, and the active ones their objects' lists.
    void LinkLoadedInstances();
    // Deletes every instance without touching the id registry or the objects' lists (a loaded room whose
    // load was refused).
    void DiscardInstances();

    // Stored instance records: a new record with the next instance id (returned); the live room is not
    // touched. Clearing does nothing (the stored instances stay).
    int AddInstanceRecord(float x, float y, int objectIndex);
    void ClearInstanceRecords() {}

    // Live tiles.
    int AddTile(const STile* tile);
    int FindTile(int id);
    void DeleteTile(int index);
    void SortTiles();
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void DeleteTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    int FindTileAt(float depth, float x, float y) const;
    void DeleteTilesAt(float depth, float x, float y);
    void SetTileLayerDepth(float depth, float newDepth);
    STile* GetTile(int index) { return index >= 0 && index < tilecount ? &tiles[index] : nullptr; }
    // Copies the record into the live tile at index; nothing for an index out of range.
    void SetTile(int index, const STile& tile)
    {
        if (STile* t = GetTile(index)) *t = tile;
    }
    int GetTileCount() const { return tilecount; }
    // Stored tile records.
    int AddTileRecord(int background, int left, int top, int width, int height, int x, int y, int depth,
                      float xscale, float yscale, uint32_t colour);
    void ClearTileRecords();

    void SetName(const char* name);
    const char* GetName() const { return name; }
    // The name that the room's record carries: the data file's text for a room read from it, null for a
    // record made at run time (room_add, room_duplicate).
    const char* GetRecordName() const;
    // An assigned room's own copy of the definition names what the source's record names.
    void TakeRecordName(const CRoom* source);
    const char* GetCaption() const { return caption; }
    // A copy; null frees the caption.
    void SetCaption(const char* text);
    // The creation-code text, a copy; null clears it. The compiled code is left as it is.
    void SetCodeText(const char* text);
    void SetPhysicsWorld(CPhysicsWorld* world);
    CPhysicsWorld* GetPhysicsWorld() const { return physicsworld; }

    InstanceList* GetActiveList() { return &active; }
    InstanceList* GetDeactivatedList() { return &deactivated; }
    int GetInstanceCount() const { return active.GetCount(); }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetSpeed() const { return speed; }
    void SetSpeed(int value) { speed = value; }
    bool GetPersistent() const { return persistent; }
    void SetPersistent(bool value) { persistent = value; }
    bool GetViewsEnabled() const { return enableviews; }
    uint32_t GetColour() const { return colour; }
    bool GetShowColour() const { return showcolour; }
    CCode* GetCode() const { return code; }
    SRoomView* GetView(int index) { return index >= 0 && index < ROOM_LAYERS ? views[index] : nullptr; }
    SRoomBackground* GetBackground(int index)
    {
        return index >= 0 && index < ROOM_LAYERS ? backgrounds[index] : nullptr;
    }
    const SRoomRecordBlock* GetInstanceRecords() const { return instancerecords; }
    const SRoomRecordBlock* GetTileRecords() const { return tilerecords; }
    // The ids of the instances made from stored records whose create events have not run; room entry
    // takes them over (and frees them) with TakePendingIds.
    const int32_t* GetPendingIds() const { return pendingids; }
    int GetPendingCount() const { return pendingcount; }
    int32_t* TakePendingIds(int* count);
    void SetOwnsRecords(bool owns) { ownsrecords = owns; }

    int32_t lasttile = -1;
    char* caption = nullptr;
    int32_t speed = 30;
    int32_t width = 640;
    int32_t height = 480;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showcolour = true;
    SRoomBackground* backgrounds[ROOM_LAYERS] = {};
    bool enableviews = false;
    bool clearviews = false;
    bool clearwindow = false;
    SRoomView* views[ROOM_LAYERS] = {};
    char* codetext = nullptr;
    CCode* code = nullptr;  // the resource room's own (ownscode); a live room shares it
    bool physics = false;
    int32_t gravityx = 0, gravityy = 0;
    float pixeltometre = 0.0f;

private:
    void FreeRecords();
    void CopyRecordsFrom(const CRoom* source);

    InstanceList active;
    InstanceList deactivated;
    int32_t* pendingids = nullptr;
    int32_t pendingcount = 0;
    const uint8_t* record = nullptr;  // the 88-byte room record
    uint8_t* ownedrecord = nullptr;   // set when record is this room's own block
    CPhysicsWorld* physicsworld = nullptr;
    int32_t tilecount = 0;
    int32_t tilecapacity = 0;
    STile* tiles = nullptr;
    SRoomRecordBlock* tilerecords = nullptr;
    SRoomRecordBlock* instancerecords = nullptr;
    char* name = nullptr;
    bool ownsrecords = false;
    bool ownscode = false;
};
