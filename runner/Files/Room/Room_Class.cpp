// Room_Class: the room, one type for a room resource and for the live room made from it: its settings,
// background layers, views, stored instance and tile records, live instances and live tiles.
#include "Files/Room/Room_Class.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Value.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Stored records
// ---------------------------------------------------------------------------------------------------

int32_t RoomRecord_I32(const uint8_t* record, uint32_t at)
{
    return static_cast<int32_t>(RoomRecord_U32(record, at));
}

// The offset counts bytes and is not checked here, so the caller must hold a pointer to a whole
// record.
uint32_t RoomRecord_U32(const uint8_t* record, uint32_t at)
{
    return DataFile_U32(record + at);
}

float RoomRecord_F32(const uint8_t* record, uint32_t at)
{
    // The bits are copied rather than read through a float pointer, which would break the aliasing
    // rules.
    uint32_t bits = RoomRecord_U32(record, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace {

// Instance record fields.
constexpr uint32_t INST_X = 0, INST_Y = 4, INST_OBJECT = 8, INST_ID = 12, INST_CODE = 16, INST_XSCALE = 20,
                   INST_YSCALE = 24, INST_COLOUR = 28, INST_ROTATION = 32;
// Tile record fields.
constexpr uint32_t TILE_X = 0, TILE_Y = 4, TILE_BACKGROUND = 8, TILE_LEFT = 12, TILE_TOP = 16, TILE_WIDTH = 20,
                   TILE_HEIGHT = 24, TILE_DEPTH = 28, TILE_ID = 32, TILE_XSCALE = 36, TILE_YSCALE = 40,
                   TILE_COLOUR = 44;
// Room record fields.
constexpr uint32_t ROOM_NAME = 0, ROOM_CAPTION = 4, ROOM_WIDTH = 8, ROOM_HEIGHT = 12, ROOM_SPEED = 16,
                   ROOM_PERSISTENT = 20, ROOM_COLOUR = 24, ROOM_SHOWCOLOUR = 28, ROOM_CODE = 32, ROOM_FLAGS = 36,
                   ROOM_BACKGROUNDS = 40, ROOM_VIEWS = 44, ROOM_INSTANCES = 48, ROOM_TILES = 52, ROOM_PHYSICS = 56,
                   ROOM_GRAVITY_X = 76, ROOM_GRAVITY_Y = 80, ROOM_PIXEL_TO_METRE = 84;
constexpr uint32_t ROOM_OWN_RECORD_SIZE = 96;
// Ten 32-bit fields, the last at offset 36, as LoadFromChunk reads them.
constexpr uint32_t BACKGROUND_ENTRY_SIZE = 40;
// Fourteen 32-bit fields, the last at offset 52.
constexpr uint32_t VIEW_ENTRY_SIZE = 56;
// Marks a room without creation code when the code field is an index, where 0 is a valid index.
constexpr uint32_t NO_CODE = 0xFFFFFFFFu;

// memcpy lets the field lie at any alignment. Callers pass only records the room owns, never the
// data file's image.
void PutU32(uint8_t* record, uint32_t at, uint32_t value)
{
    std::memcpy(record + at, &value, sizeof value);
}

void PutF32(uint8_t* record, uint32_t at, float value)
{
    std::memcpy(record + at, &value, sizeof value);
}

// Null stays null. A copy belongs to the room, which releases it with MemoryManager::Free.
char* CopyText(const char* text)
{
    return text != nullptr ? String_Duplicate(text) : nullptr;
}

// A block of count entries; with recordSize above 0 the records follow the pointers, each entry pointing
// at its own (zeroed) record.
SRoomRecordBlock* NewBlock(uint32_t count, uint32_t recordSize)
{
    // Header, pointers and records share one allocation, so a single Free releases them all. With
    // 8-byte pointers, 2 entries of 56 bytes take 16 + 112 = 128 bytes after the header.
    size_t bytes = sizeof(SRoomRecordBlock) + size_t(count) * (sizeof(const uint8_t*) + recordSize);
    auto* block = static_cast<SRoomRecordBlock*>(MemoryManager::Alloc(uint32_t(bytes), __FILE__, __LINE__, true));
    block->count = count;
    block->entries = reinterpret_cast<const uint8_t**>(block + 1);
    // With recordSize 0 the entries are left for the caller to point elsewhere, as LoadFromChunk
    // does for tiles.
    if (recordSize > 0) {
        uint8_t* records = reinterpret_cast<uint8_t*>(block->entries + count);
        for (uint32_t i = 0; i < count; ++i) block->entries[i] = records + size_t(i) * recordSize;
    }
    return block;
}

// A block of count + 1 records holding copies of the old block's records (empty slots stay empty) and a
// zeroed last record, which is returned through last.
SRoomRecordBlock* GrowBlock(const SRoomRecordBlock* old, uint32_t recordSize, uint8_t** last)
{
    // A null old block counts as empty, so the first record added gives a block of one. The old
    // block is not freed here; the caller does that after the copy.
    uint32_t n = old != nullptr ? old->count : 0;
    SRoomRecordBlock* block = NewBlock(n + 1, recordSize);
    for (uint32_t i = 0; i < n; ++i) {
        if (old->entries[i] == nullptr) {
            // NewBlock pointed this slot at storage of its own, so it must be set back to null to
            // stay empty.
            block->entries[i] = nullptr;
        } else {
            // The copy follows the old entry wherever it points, so a record that lay in the data
            // file's image becomes part of the new block and may then be written.
            std::memcpy(const_cast<uint8_t*>(block->entries[i]), old->entries[i], recordSize);
        }
    }
    *last = const_cast<uint8_t*>(block->entries[n]);
    return block;
}

// A copy of every record of the source block (its own records after the pointers).
SRoomRecordBlock* CopyBlock(const SRoomRecordBlock* source, uint32_t recordSize)
{
    // A null source gives an empty block, not null.
    uint32_t n = source != nullptr ? source->count : 0;
    SRoomRecordBlock* block = NewBlock(n, recordSize);
    for (uint32_t i = 0; i < n; ++i) {
        if (source->entries[i] == nullptr) {
            block->entries[i] = nullptr;
        } else {
            std::memcpy(const_cast<uint8_t*>(block->entries[i]), source->entries[i], recordSize);
        }
    }
    return block;
}

// A 96-byte definition of the room's own: the record zeroed except the speed and two list marks.
uint8_t* NewOwnRecord(int32_t speed)
{
    auto* record = static_cast<uint8_t*>(MemoryManager::Alloc(ROOM_OWN_RECORD_SIZE, __FILE__, __LINE__, true));
    PutU32(record, ROOM_SPEED, static_cast<uint32_t>(speed));
    PutU32(record, ROOM_INSTANCES, ROOM_RECORD_SIZE);
    PutU32(record, ROOM_TILES, ROOM_RECORD_SIZE + 4);
    return record;
}

// A counted list {u32 count, count u32 entry offsets} of the data file: false (with a recorded fault)
// when it does not lie inside the file; offset 0 is an empty list.
bool ReadList(uint32_t offset, const char* what, uint32_t* count, const uint8_t** entries)
{
    *count = 0;
    *entries = nullptr;
    if (offset == 0) return true;
    const uint8_t* head = DataFile_At(offset, 4, what);
    if (head == nullptr) return false;
    uint32_t n = DataFile_U32(head);
    // Each entry takes 4 bytes, so a file of 1000 bytes can list 250 at most. The bound also keeps
    // n * 4 below from overflowing.
    if (n > Data_FileSize / 4) return DataFile_Damaged("%s at offset %u counts %u entries", what, offset, n);
    if (n == 0) return true;
    const uint8_t* list = DataFile_At(offset + 4, n * 4, what);
    if (list == nullptr) return false;
    *count = n;
    *entries = list;
    return true;
}

bool TileContains(const STile& tile, float x, float y)
{
    // The right and bottom edges are left out: a tile at x 32, 16 wide at scale 2, covers 32 up to
    // but not including 64, so neighbouring tiles do not both claim their shared edge.
    return tile.x <= x && x < tile.x + static_cast<float>(tile.width) * tile.xscale && tile.y <= y &&
           y < tile.y + static_cast<float>(tile.height) * tile.yscale;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and the definition
// ---------------------------------------------------------------------------------------------------

CRoom::CRoom()
{
    // The layers must exist before Clear, which writes through these pointers.
    for (int i = 0; i < ROOM_LAYERS; ++i) {
        backgrounds[i] = new SRoomBackground();
        views[i] = new SRoomView();
    }
    Clear();
}

CRoom::~CRoom()
{
    // The world goes first: it takes the bodies from the instances that Clear deletes below.
    delete physicsworld;
    physicsworld = nullptr;
    FreeRecords();
    MemoryManager::Free(caption);
    caption = nullptr;
    MemoryManager::Free(codetext);
    codetext = nullptr;
    // A room made by CreateFromRoom shares the code object of its source and must not delete it.
    if (ownscode) delete code;
    code = nullptr;
    // The pointers released above are null by now, so Clear does not release them twice. It still
    // writes into the layer objects, which is why they are deleted after it.
    Clear();
    for (int i = 0; i < ROOM_LAYERS; ++i) {
        delete backgrounds[i];
        delete views[i];
    }
    MemoryManager::Free(name);
}

// The record may point into the data file's image, at another room's definition or at ownedrecord;
// only the last is released, and the pointer is dropped in each case.
void CRoom::FreeRecords()
{
    MemoryManager::Free(ownedrecord);
    ownedrecord = nullptr;
    record = nullptr;
    MemoryManager::Free(instancerecords);
    instancerecords = nullptr;
    MemoryManager::Free(tilerecords);
    tilerecords = nullptr;
}

// Returns the settings to an empty 640 by 480 room and deletes its live instances and tiles. The
// name, the code object and the physics world are left alone, so a caller that replaces them must
// deal with the old ones itself.
void CRoom::Clear()
{
    FreeRecords();
    MemoryManager::Free(caption);
    caption = nullptr;
    MemoryManager::Free(codetext);
    codetext = nullptr;
    width = 640;
    height = 480;
    speed = 30;
    persistent = false;
    colour = 0xC0C0C0;
    showcolour = true;
    physics = false;
    for (int i = 0; i < ROOM_LAYERS; ++i) {
        *backgrounds[i] = SRoomBackground();
        // The surface id is carried over the reset, since assigning a fresh view would lose it.
        int32_t surface = views[i]->surface_id;
        *views[i] = SRoomView();
        views[i]->surface_id = surface;
    }
    enableviews = clearviews = clearwindow = false;
    ClearActiveInstances();
    ClearDeactivatedInstances();
    MemoryManager::Free(pendingids);
    pendingids = nullptr;
    pendingcount = 0;
    MemoryManager::Free(tiles);
    tiles = nullptr;
    tilecount = tilecapacity = 0;
    // No tile is remembered for FindTile.
    lasttile = -1;
}

// Fills a resource room from its record in the data file. The record and the tile entries keep
// pointing into the file's image, which must therefore stay loaded as long as the room uses them.
// On false the room is left partly filled.
bool CRoom::LoadFromChunk(const uint8_t* rec, const uint8_t*)
{
    Clear();
    record = rec;
    SetName(DataFile_Text(RoomRecord_U32(rec, ROOM_NAME), "room name"));
    caption = CopyText(DataFile_Text(RoomRecord_U32(rec, ROOM_CAPTION), "room caption"));
    if (DataFile_HasFault()) return false;
    width = RoomRecord_I32(rec, ROOM_WIDTH);
    height = RoomRecord_I32(rec, ROOM_HEIGHT);
    speed = RoomRecord_I32(rec, ROOM_SPEED);
    persistent = RoomRecord_U32(rec, ROOM_PERSISTENT) != 0;
    colour = RoomRecord_U32(rec, ROOM_COLOUR);
    showcolour = RoomRecord_U32(rec, ROOM_SHOWCOLOUR) != 0;

    // Clear does not touch the code, so the old object goes here, if owned. What is made below
    // belongs to this room.
    if (ownscode) delete code;
    code = nullptr;
    ownscode = true;
    uint32_t codeWord = RoomRecord_U32(rec, ROOM_CODE);
    // The code field has two meanings: the offset of source text when the game has neither
    // bytecode nor compiled code, otherwise an index, with NO_CODE for none.
    if (!Code_HasBytecode && !Code_CompiledGameMode) {
        const char* text = DataFile_Text(codeWord, "room creation code");
        if (DataFile_HasFault()) return false;
        codetext = CopyText(text);
        code = CCode::CCodeFromText(codetext != nullptr ? codetext : "", false);
    } else {
        codetext = CopyText("");
        if (codeWord != NO_CODE) code = CCode::CCodeFromIndex(static_cast<int>(codeWord), false);
    }

    // The third bit is inverted: flags 0 turns clearwindow on, while flags 5 turns enableviews on
    // and clearwindow off.
    uint32_t flags = RoomRecord_U32(rec, ROOM_FLAGS);
    enableviews = (flags & 1) != 0;
    clearviews = (flags & 2) != 0;
    clearwindow = (flags & 4) == 0;

    physics = false;
    // Records before format 6 are not read for physics; such a room has physics off and keeps its
    // gravity and scale fields as they were.
    if (Data_FormatVersion >= 6) {
        physics = RoomRecord_U32(rec, ROOM_PHYSICS) != 0;
        gravityx = Real_ToInt32(RoomRecord_F32(rec, ROOM_GRAVITY_X));
        gravityy = Real_ToInt32(RoomRecord_F32(rec, ROOM_GRAVITY_Y));
        pixeltometre = RoomRecord_F32(rec, ROOM_PIXEL_TO_METRE);
    }
    if (physics) {
        // Lengths go into the world multiplied by the scale and come back divided by it: 0, an infinite scale
        // or one that is not a number would put every body at an infinite or undefined place.
        if (!std::isfinite(pixeltometre) || pixeltometre == 0.0f)
            return DataFile_Damaged("a physics room has a pixel-to-metre scale of %g", double(pixeltometre));
        // The world takes its scale and step rate from the room, so the speed must already be
        // read. SetPhysicsWorld makes the room its owner.
        auto* world = new CPhysicsWorld(pixeltometre, speed);
        world->SetGravity(static_cast<float>(gravityx), static_cast<float>(gravityy));
        SetPhysicsWorld(world);
    }

    // Backgrounds: one entry per layer; entries beyond the eighth have no layer and are not read.
    uint32_t count;
    const uint8_t* list;
    if (!ReadList(RoomRecord_U32(rec, ROOM_BACKGROUNDS), "room background list", &count, &list)) return false;
    for (uint32_t i = 0; i < count && i < ROOM_LAYERS; ++i) {
        const uint8_t* e = DataFile_At(DataFile_U32(list + 4 * i), BACKGROUND_ENTRY_SIZE, "room background");
        if (DataFile_HasFault()) return false;
        // An entry that is absent without a fault leaves its layer at the defaults set by Clear.
        if (e == nullptr) continue;
        SRoomBackground* b = backgrounds[i];
        b->visible = RoomRecord_U32(e, 0) != 0;
        b->foreground = RoomRecord_U32(e, 4) != 0;
        b->index = RoomRecord_I32(e, 8);
        b->x = static_cast<float>(RoomRecord_I32(e, 12));
        b->y = static_cast<float>(RoomRecord_I32(e, 16));
        b->htiled = RoomRecord_U32(e, 20) != 0;
        b->vtiled = RoomRecord_U32(e, 24) != 0;
        b->hspeed = static_cast<float>(RoomRecord_I32(e, 28));
        b->vspeed = static_cast<float>(RoomRecord_I32(e, 32));
        // Blend and alpha have no field in the entry, so each image starts untinted and opaque.
        b->blend = 0xFFFFFF;
        b->alpha = 1.0f;
        const CBackground* image = Background_Get(b->index);
        // A nonzero last field stretches the image over the room: a room 640 wide with an image
        // 320 wide gives xscale 2. This needs the room size read above and the background already
        // loaded; without an image, or along a side of size 0, the scale keeps its default.
        if (RoomRecord_U32(e, 36) != 0 && image != nullptr) {
            if (image->GetWidth() > 0) b->xscale = static_cast<float>(width) / static_cast<float>(image->GetWidth());
            if (image->GetHeight() > 0)
                b->yscale = static_cast<float>(height) / static_cast<float>(image->GetHeight());
        }
    }

    if (!ReadList(RoomRecord_U32(rec, ROOM_VIEWS), "room view list", &count, &list)) return false;
    for (uint32_t i = 0; i < count && i < ROOM_LAYERS; ++i) {
        const uint8_t* e = DataFile_At(DataFile_U32(list + 4 * i), VIEW_ENTRY_SIZE, "room view");
        if (DataFile_HasFault()) return false;
        if (e == nullptr) continue;
        SRoomView* v = views[i];
        v->visible = RoomRecord_U32(e, 0) != 0;
        // The view's region is stored as whole numbers but kept as floats. The angle has no field
        // and starts at 0.
        v->xview = static_cast<float>(RoomRecord_I32(e, 4));
        v->yview = static_cast<float>(RoomRecord_I32(e, 8));
        v->wview = static_cast<float>(RoomRecord_I32(e, 12));
        v->hview = static_cast<float>(RoomRecord_I32(e, 16));
        v->xport = RoomRecord_I32(e, 20);
        v->yport = RoomRecord_I32(e, 24);
        v->wport = RoomRecord_I32(e, 28);
        v->hport = RoomRecord_I32(e, 32);
        v->angle = 0.0f;
        v->hborder = RoomRecord_I32(e, 36);
        v->vborder = RoomRecord_I32(e, 40);
        v->hspeed = RoomRecord_I32(e, 44);
        v->vspeed = RoomRecord_I32(e, 48);
        v->object = RoomRecord_I32(e, 52);
    }

    // Instances: the room keeps copies of its records, each creation code turned into a code-entry id
    // once here, so that the data file's image is only read.
    if (!ReadList(RoomRecord_U32(rec, ROOM_INSTANCES), "room instance list", &count, &list)) return false;
    // The copies are one block, whose size must fit the allocator's.
    if (count > (UINT32_MAX - sizeof(SRoomRecordBlock)) / (sizeof(const uint8_t*) + ROOM_INSTANCE_RECORD_SIZE))
        return DataFile_Damaged("a room lists %u instances, more than one block can copy", count);
    // With no instances the block stays null, which GrowBlock, CopyBlock and CreateFromRoom accept
    // as empty.
    if (count > 0) {
        instancerecords = NewBlock(count, ROOM_INSTANCE_RECORD_SIZE);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = DataFile_At(DataFile_U32(list + 4 * i), ROOM_INSTANCE_RECORD_SIZE, "room instance");
            if (DataFile_HasFault()) return false;
            // The slot is kept empty rather than closed up, so the later records keep their
            // places; CreateFromRoom skips it.
            if (e == nullptr) {
                instancerecords->entries[i] = nullptr;
                continue;
            }
            auto* copy = const_cast<uint8_t*>(instancerecords->entries[i]);
            std::memcpy(copy, e, ROOM_INSTANCE_RECORD_SIZE);
            // The field in the copy changes its meaning from the file's code value to an entry id.
            // CreateFromRoom looks that id up with Code_GetEntry and takes 0 as no code.
            PutU32(copy, INST_CODE, static_cast<uint32_t>(Code_AddEntry(RoomRecord_I32(e, INST_CODE), false)));
        }
    }

    // Tiles: pointers into the image.
    if (!ReadList(RoomRecord_U32(rec, ROOM_TILES), "room tile list", &count, &list)) return false;
    // Only the pointer table is allocated, also for a count of 0. An absent tile leaves a null
    // entry, which later becomes a blank live tile.
    tilerecords = NewBlock(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        tilerecords->entries[i] = DataFile_At(DataFile_U32(list + 4 * i), ROOM_TILE_RECORD_SIZE, "room tile");
        if (DataFile_HasFault()) return false;
    }
    return true;
}

// Gives the room a blank definition that does not come from the data file, with speed 30 and no
// tiles. The instance block stays null until AddInstanceRecord makes one. The live state is not
// touched.
void CRoom::CreateRecord()
{
    FreeRecords();
    ownedrecord = NewOwnRecord(30);
    record = ownedrecord;
    tilerecords = NewBlock(0, 0);
}

// Reads the name through the definition's offset, so a name set by SetName does not show here.
const char* CRoom::GetRecordName() const
{
    return record != nullptr ? DataFile_Text(RoomRecord_U32(record, ROOM_NAME), "room name") : nullptr;
}

// Copies only the name's offset; the text itself stays in the data file. Nothing happens unless
// this room has a record of its own and the source has a record.
void CRoom::TakeRecordName(const CRoom* source)
{
    if (ownedrecord != nullptr && source->record != nullptr)
        PutU32(ownedrecord, ROOM_NAME, RoomRecord_U32(source->record, ROOM_NAME));
}

// Overwrites the block pointers without freeing them, so the old ones must be gone already, as
// they are after Clear in CreateFromRoom. The new record takes only the speed from the source's
// record.
void CRoom::CopyRecordsFrom(const CRoom* source)
{
    ownedrecord = NewOwnRecord(source->record != nullptr ? RoomRecord_I32(source->record, ROOM_SPEED) : 30);
    record = ownedrecord;
    instancerecords = CopyBlock(source->instancerecords, ROOM_INSTANCE_RECORD_SIZE);
    tilerecords = CopyBlock(source->tilerecords, ROOM_TILE_RECORD_SIZE);
}

// Makes this room a copy of another. With createInstances the stored records become live instances
// and tiles; without it the source's live tiles are copied. The source's live instances are copied
// either way. The source must be a different room, because Clear empties this one before anything
// is read.
void CRoom::CreateFromRoom(const CRoom* source, bool createInstances)
{
    Clear();
    if (source == nullptr) return;
    caption = CopyText(source->caption);
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    colour = source->colour;
    showcolour = source->showcolour;
    codetext = CopyText(source->codetext);
    if (ownscode) delete code;
    // The code is shared, not copied, so the source must keep it for as long as this room uses it.
    code = source->code;
    ownscode = false;
    physics = source->physics;
    gravityx = source->gravityx;
    gravityy = source->gravityy;
    pixeltometre = source->pixeltometre;
    // The world is set before any instance is made, because Physics_CreateInstanceBody below is
    // given it. If the source has none, the present world stays.
    if (source->physicsworld != nullptr) SetPhysicsWorld(new CPhysicsWorld(*source->physicsworld));
    for (int i = 0; i < ROOM_LAYERS; ++i) {
        *backgrounds[i] = *source->backgrounds[i];
        // As in Clear, each view keeps this room's own surface id, not the source's.
        int32_t surface = views[i]->surface_id;
        *views[i] = *source->views[i];
        views[i]->surface_id = surface;
    }
    enableviews = source->enableviews;
    clearviews = source->clearviews;
    clearwindow = source->clearwindow;

    if (ownsrecords) {
        CopyRecordsFrom(source);
    } else {
        // A live room reaches the definition through its resource room; it keeps no blocks of its own.
        record = source->record;
    }

    if (createInstances && source->record != nullptr) {
        const SRoomRecordBlock* tileBlock = source->tilerecords;
        tilecount = tileBlock != nullptr ? static_cast<int32_t>(tileBlock->count) : 0;
        const SRoomRecordBlock* instBlock = source->instancerecords;
        if (instBlock != nullptr && instBlock->count > 0) {
            // Sized for every record, though skipped ones add no id, so pendingcount may end below
            // the allocated length.
            pendingids = static_cast<int32_t*>(
                MemoryManager::Alloc(instBlock->count * sizeof(int32_t), __FILE__, __LINE__, true));
            for (uint32_t i = 0; i < instBlock->count; ++i) {
                const uint8_t* r = instBlock->entries[i];
                // Empty slots and records with a negative object index make no instance.
                if (r == nullptr || RoomRecord_I32(r, INST_OBJECT) < 0) continue;
                CInstance* inst = new CInstance(static_cast<float>(RoomRecord_I32(r, INST_X)),
                                                static_cast<float>(RoomRecord_I32(r, INST_Y)),
                                                RoomRecord_I32(r, INST_ID), RoomRecord_I32(r, INST_OBJECT), true);
                int32_t codeId = RoomRecord_I32(r, INST_CODE);
                inst->i_creationcode = codeId != 0 ? Code_GetEntry(codeId) : nullptr;
                inst->SetImageScaleX(RoomRecord_F32(r, INST_XSCALE));
                inst->SetImageScaleY(RoomRecord_F32(r, INST_YSCALE));
                uint32_t c = RoomRecord_U32(r, INST_COLOUR);
                inst->i_imageblend = c & 0xFFFFFF;
                // The colour word holds alpha in its top byte: 0x80FF0000 gives blend 0xFF0000 and
                // alpha 128 / 255, about 0.5.
                inst->i_imagealpha = static_cast<float>(c >> 24) / 255.0f;
                inst->SetImageAngle(RoomRecord_F32(r, INST_ROTATION));
                Physics_CreateInstanceBody(inst, physicsworld);
                active.InsertByDepth(inst);
                inst->AddToIDRegistry();
                // The ids are kept in record order, while the active list is ordered by depth.
                // TakePendingIds hands them out.
                pendingids[pendingcount++] = inst->GetID();
            }
        }
        if (tileBlock != nullptr && tilecount > 0) {
            // No spare room is left, so the first AddTile enlarges the array.
            tilecapacity = tilecount;
            tiles = static_cast<STile*>(
                MemoryManager::Alloc(uint32_t(tilecount) * sizeof(STile), __FILE__, __LINE__, true));
            for (int32_t i = 0; i < tilecount; ++i) {
                const uint8_t* r = tileBlock->entries[i];
                STile& t = tiles[i];
                // A blank tile takes the place of an empty slot, so live tile i still matches
                // record i.
                if (r == nullptr) {
                    t = STile{};
                    continue;
                }
                t.x = static_cast<float>(RoomRecord_I32(r, TILE_X));
                t.y = static_cast<float>(RoomRecord_I32(r, TILE_Y));
                t.background = RoomRecord_I32(r, TILE_BACKGROUND);
                t.left = RoomRecord_I32(r, TILE_LEFT);
                t.top = RoomRecord_I32(r, TILE_TOP);
                t.width = RoomRecord_I32(r, TILE_WIDTH);
                t.height = RoomRecord_I32(r, TILE_HEIGHT);
                t.depth = static_cast<float>(RoomRecord_I32(r, TILE_DEPTH));
                t.id = RoomRecord_I32(r, TILE_ID);
                t.xscale = RoomRecord_F32(r, TILE_XSCALE);
                t.yscale = RoomRecord_F32(r, TILE_YSCALE);
                uint32_t c = RoomRecord_U32(r, TILE_COLOUR);
                t.blend = c & 0xFFFFFF;
                t.alpha = static_cast<float>(c >> 24) / 255.0f;
                t.visible = true;
            }
        }
    } else if (!ownsrecords && source->tilecount > 0) {
        // Tiles are plain data and can be copied as bytes. The memory needs no zeroing, as the
        // copy fills it whole.
        tilecount = tilecapacity = source->tilecount;
        tiles = static_cast<STile*>(
            MemoryManager::Alloc(uint32_t(tilecount) * sizeof(STile), __FILE__, __LINE__, false));
        std::memcpy(tiles, source->tiles, size_t(tilecount) * sizeof(STile));
    }

    // The copies take the ids of the originals and are registered under them. Active ones are
    // placed by depth, deactivated ones appended in the source's order.
    for (CInstance* s = source->active.GetHead(); s != nullptr; s = s->GetListNext()) {
        CInstance* inst = new CInstance(s->i_x, s->i_y, s->i_id, s->i_objindex, false);
        inst->Assign(s, true);
        active.InsertByDepth(inst);
        inst->AddToIDRegistry();
    }
    for (CInstance* s = source->deactivated.GetHead(); s != nullptr; s = s->GetListNext()) {
        CInstance* inst = new CInstance(s->i_x, s->i_y, s->i_id, s->i_objindex, false);
        inst->Assign(s, false);
        deactivated.Append(inst);
        inst->AddToIDRegistry();
    }
}

// The array passes to the caller, who must release it. A second call gives null and a count of 0.
int32_t* CRoom::TakePendingIds(int* count)
{
    int32_t* ids = pendingids;
    *count = pendingcount;
    pendingids = nullptr;
    pendingcount = 0;
    return ids;
}

// The old name is released before the text is copied, so the text must not be the room's own name.
// The same holds for SetCaption and SetCodeText with their fields.
void CRoom::SetName(const char* text)
{
    MemoryManager::Free(name);
    name = CopyText(text);
}

void CRoom::SetCaption(const char* text)
{
    MemoryManager::Free(caption);
    caption = CopyText(text);
}

void CRoom::SetCodeText(const char* text)
{
    MemoryManager::Free(codetext);
    codetext = CopyText(text);
}

// The room owns the world it is given and deletes the one it replaces. Setting the same world
// again keeps it.
void CRoom::SetPhysicsWorld(CPhysicsWorld* world)
{
    if (physicsworld != nullptr && physicsworld != world) delete physicsworld;
    physicsworld = world;
}

// ---------------------------------------------------------------------------------------------------
// Live instances
// ---------------------------------------------------------------------------------------------------

CInstance* CRoom::CreateInstance(float x, float y, int objectIndex)
{
    // The id comes from the counter shared by all rooms, which is moved on before the instance is
    // built; after 100004 the next is 100005. AddInstanceRecord draws from the same counter.
    int id = Room_GetLastInstanceID() + 1;
    Room_SetLastInstanceID(id);
    CInstance* inst = new CInstance(x, y, id, objectIndex, true);
    Physics_CreateInstanceBody(inst, physicsworld);
    active.InsertByDepth(inst);
    inst->AddToIDRegistry();
    return inst;
}

// Takes the id out of the registry while the instance still exists, then deletes it through its
// list. The list is chosen by i_deactivated, so the flag must agree with the list the instance is
// really in; UpdateActivation brings the two together.
void CRoom::DeleteInstance(CInstance* inst)
{
    inst->RemoveFromIDRegistry();
    if (inst->i_deactivated) {
        deactivated.Remove(inst, 1);
    } else {
        active.Remove(inst, 1);
    }
}

void CRoom::RemoveMarked()
{
    for (CInstance* inst = active.GetHead(); inst != nullptr;) {
        // The next link is read first, because deletion ends the instance that holds it.
        CInstance* next = inst->GetListNext();
        if (inst->i_marked) {
            // These lists outside the room may still hold the instance and must let go of it
            // before it is deleted. Only the active list is searched, so a marked instance in the
            // deactivated list stays there.
            Run_DepthChangedList.Remove(inst);
            Run_ChangedObjectList.Remove(inst);
            Run_ActivationList.Remove(inst);
            DeleteInstance(inst);
        }
        inst = next;
    }
}

// Moves each instance to the list its flag asks for. An object's own instance list follows along,
// so that it holds only active instances.
void CRoom::UpdateActivation()
{
    for (CInstance* inst = deactivated.GetHead(); inst != nullptr;) {
        CInstance* next = inst->GetListNext();
        if (!inst->i_deactivated) {
            // A last argument of 0 unlinks without deleting, where 1 deletes as well. The next
            // link was read before this, since the move changes it.
            deactivated.Remove(inst, 0);
            active.InsertByDepth(inst);
            if (inst->GetObject() != nullptr) inst->GetObject()->AddInstance(inst);
        }
        inst = next;
    }
    // Instances moved in by the first loop have the flag clear, so this loop leaves them in place.
    for (CInstance* inst = active.GetHead(); inst != nullptr;) {
        CInstance* next = inst->GetListNext();
        if (inst->i_deactivated) {
            active.Remove(inst, 0);
            deactivated.Append(inst);
            if (inst->GetObject() != nullptr) inst->GetObject()->RemoveInstance(inst);
        }
        inst = next;
    }
}

void CRoom::ClearActiveInstances()
{
    // The head is taken anew each time, as each removal deletes it, until the list is empty.
    while (CInstance* inst = active.GetHead()) {
        inst->RemoveFromIDRegistry();
        active.Remove(inst, 1);
    }
}

void CRoom::ClearDeactivatedInstances()
{
    while (CInstance* inst = deactivated.GetHead()) {
        inst->RemoveFromIDRegistry();
        deactivated.Remove(inst, 1);
    }
}

void CRoom::ScrollBackgrounds()
{
    // Positions just accumulate and are not wrapped to the image size here.
    for (SRoomBackground* b : backgrounds) {
        b->x += b->hspeed;
        b->y += b->vspeed;
    }
}

// Adds to the room's definition, not to its live instances: the new record takes effect when a
// room is made from this one with createInstances. Returns the new instance id.
int CRoom::AddInstanceRecord(float x, float y, int objectIndex)
{
    uint8_t* r;
    SRoomRecordBlock* block = GrowBlock(instancerecords, ROOM_INSTANCE_RECORD_SIZE, &r);
    // Only now may the old block go, because GrowBlock copied its records from it.
    MemoryManager::Free(instancerecords);
    instancerecords = block;
    int id = Room_GetLastInstanceID() + 1;
    Room_SetLastInstanceID(id);
    // Records hold whole-number positions, so any fraction of x and y is lost.
    PutU32(r, INST_X, static_cast<uint32_t>(Real_ToInt32(x)));
    PutU32(r, INST_Y, static_cast<uint32_t>(Real_ToInt32(y)));
    PutU32(r, INST_OBJECT, static_cast<uint32_t>(objectIndex));
    PutU32(r, INST_ID, static_cast<uint32_t>(id));
    PutU32(r, INST_CODE, 0);
    PutF32(r, INST_XSCALE, 1.0f);
    PutF32(r, INST_YSCALE, 1.0f);
    // White with a top byte of 255, which CreateFromRoom reads as alpha 1. The code id of 0 above
    // means no creation code.
    PutU32(r, INST_COLOUR, 0xFFFFFFFFu);
    PutF32(r, INST_ROTATION, 0.0f);
    return id;
}

// ---------------------------------------------------------------------------------------------------
// Live tiles
// ---------------------------------------------------------------------------------------------------

int CRoom::AddTile(const STile* tile)
{
    // Grows by ten places at a time: at 20 tiles with capacity 20 the capacity becomes 30. This
    // may move the array, so pointers to tiles do not outlast the call.
    if (tilecount >= tilecapacity) {
        tilecapacity = tilecount + 10;
        tiles = static_cast<STile*>(
            MemoryManager::ReAlloc(tiles, uint32_t(tilecapacity) * sizeof(STile), __FILE__, __LINE__));
    }
    tiles[tilecount] = *tile;
    // The new id replaces whatever id the given tile carries. The value returned is the index, not
    // the id, and it holds only until tiles are deleted or sorted.
    int id = Room_GetLastTileID() + 1;
    Room_SetLastTileID(id);
    tiles[tilecount].id = id;
    lasttile = tilecount++;
    return lasttile;
}

int CRoom::FindTile(int id)
{
    // Tries the last tile found or added first. Both the range and the id are checked, so an index
    // left stale by a deletion or a sort only leads to the full search.
    if (lasttile >= 0 && lasttile < tilecount && tiles[lasttile].id == id) return lasttile;
    for (int i = 0; i < tilecount; ++i) {
        if (tiles[i].id == id) {
            lasttile = i;
            return i;
        }
    }
    return -1;
}

void CRoom::DeleteTile(int index)
{
    if (index < 0 || index >= tilecount) return;
    // Closes the gap and keeps the order of the rest; for the last tile nothing moves.
    std::memmove(&tiles[index], &tiles[index + 1], size_t(tilecount - index - 1) * sizeof(STile));
    if (--tilecount == 0) {
        MemoryManager::Free(tiles);
        tiles = nullptr;
        tilecapacity = 0;
    }
}

// Orders the tiles by falling depth: 10, 5, 20 becomes 20, 10, 5. Tiles of equal depth keep their
// order, because only a strictly greater depth moves forward.
void CRoom::SortTiles()
{
    bool sorted = true;
    // A single pass finds out whether the order already holds, so that a sorted array is not
    // written at all.
    for (int i = 1; i < tilecount && sorted; ++i) sorted = !(tiles[i].depth > tiles[i - 1].depth);
    if (sorted) return;
    for (int i = 1; i < tilecount; ++i) {
        STile moving = tiles[i];
        int j = i;
        while (j > 0 && moving.depth > tiles[j - 1].depth) {
            tiles[j] = tiles[j - 1];
            --j;
        }
        tiles[j] = moving;
    }
}

void CRoom::HideTileLayer(float depth)
{
    for (int i = 0; i < tilecount; ++i)
        if (tiles[i].depth == depth) tiles[i].visible = false;
}

void CRoom::ShowTileLayer(float depth)
{
    for (int i = 0; i < tilecount; ++i)
        if (tiles[i].depth == depth) tiles[i].visible = true;
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy)
{
    for (int i = 0; i < tilecount; ++i) {
        if (tiles[i].depth != depth) continue;
        tiles[i].x += dx;
        tiles[i].y += dy;
    }
}

// Changes the depths but not the array order; SortTiles restores that.
void CRoom::SetTileLayerDepth(float depth, float newDepth)
{
    for (int i = 0; i < tilecount; ++i)
        if (tiles[i].depth == depth) tiles[i].depth = newDepth;
}

void CRoom::DeleteTileLayer(float depth)
{
    DeleteTilesAt(depth, NAN, NAN);
}

void CRoom::DeleteTilesAt(float depth, float x, float y)
{
    // A NaN point stands for the whole layer.
    bool wholeLayer = std::isnan(x);
    // Kept tiles are moved down in place. Since kept never passes i, no tile is overwritten before
    // it is examined, and the order stays: removing B from A, B, C puts C at index 1.
    int kept = 0;
    for (int i = 0; i < tilecount; ++i) {
        bool remove = tiles[i].depth == depth && (wholeLayer || TileContains(tiles[i], x, y));
        if (!remove) tiles[kept++] = tiles[i];
    }
    tilecount = kept;
    if (tilecount == 0) {
        MemoryManager::Free(tiles);
        tiles = nullptr;
        tilecapacity = 0;
    }
}

// Of the overlapping tiles at this depth, picks the one whose centre is nearest to the point, or
// -1 when none contains it.
int CRoom::FindTileAt(float depth, float x, float y) const
{
    int best = -1;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < tilecount; ++i) {
        const STile& t = tiles[i];
        if (t.depth != depth || !TileContains(t, x, y)) continue;
        float cx = t.x + static_cast<float>(t.width) * t.xscale / 2.0f - x;
        float cy = t.y + static_cast<float>(t.height) * t.yscale / 2.0f - y;
        // The squared distance is enough for comparing. For the point (10, 10), a 16 by 16 tile at
        // the origin has its centre at (8, 8) and scores 4 + 4 = 8. On a tie the earlier tile
        // stays.
        float distance = cx * cx + cy * cy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Adds a tile to the definition only; the live tiles do not change. GrowBlock also brings the
// existing records into the room's own memory if they lay in the data file. Returns the tile id,
// not an index.
int CRoom::AddTileRecord(int background, int left, int top, int tileWidth, int tileHeight, int x, int y,
                         int depth, float xscale, float yscale, uint32_t tileColour)
{
    uint8_t* r;
    SRoomRecordBlock* block = GrowBlock(tilerecords, ROOM_TILE_RECORD_SIZE, &r);
    MemoryManager::Free(tilerecords);
    tilerecords = block;
    int id = Room_GetLastTileID() + 1;
    Room_SetLastTileID(id);
    PutU32(r, TILE_X, static_cast<uint32_t>(x));
    PutU32(r, TILE_Y, static_cast<uint32_t>(y));
    PutU32(r, TILE_BACKGROUND, static_cast<uint32_t>(background));
    PutU32(r, TILE_LEFT, static_cast<uint32_t>(left));
    PutU32(r, TILE_TOP, static_cast<uint32_t>(top));
    PutU32(r, TILE_WIDTH, static_cast<uint32_t>(tileWidth));
    PutU32(r, TILE_HEIGHT, static_cast<uint32_t>(tileHeight));
    PutU32(r, TILE_DEPTH, static_cast<uint32_t>(depth));
    PutU32(r, TILE_ID, static_cast<uint32_t>(id));
    PutF32(r, TILE_XSCALE, xscale);
    PutF32(r, TILE_YSCALE, yscale);
    PutU32(r, TILE_COLOUR, tileColour);
    return id;
}

void CRoom::ClearTileRecords()
{
    MemoryManager::Free(tilerecords);
    // The room keeps an empty block here, not a null pointer.
    tilerecords = NewBlock(0, 0);
}

// ---------------------------------------------------------------------------------------------------
// The saved-game record
// ---------------------------------------------------------------------------------------------------

namespace {

// The smallest stored tile and instance records (a variable or slot count closes an instance record).
constexpr int TILE_RECORD_BYTES = 56;
// Used by CountFits to bound a stored count before instances are made from it.
constexpr int INSTANCE_RECORD_BYTES = 256;

int BytesLeft(const IBuffer* b)
{
    return b->GetSize() - b->GetPosition();
}

// ReadBackground must read the same fields in the same order and types, since the buffer carries
// no field marks. This holds for each pair of write and read functions here.
void WriteBackground(IBuffer* b, const SRoomBackground& g)
{
    b->WriteBool(g.visible);
    b->WriteBool(g.foreground);
    b->WriteS32(g.index);
    b->WriteF32(g.x);
    b->WriteF32(g.y);
    b->WriteBool(g.htiled);
    b->WriteBool(g.vtiled);
    for (float f : {g.hspeed, g.vspeed, g.xscale, g.yscale}) b->WriteF32(f);
    b->WriteS32(int32_t(g.blend));
    b->WriteF32(g.alpha);
}

void ReadBackground(IBuffer* b, SRoomBackground* g)
{
    g->visible = b->ReadBool();
    g->foreground = b->ReadBool();
    g->index = b->ReadS32();
    g->x = b->ReadF32();
    g->y = b->ReadF32();
    g->htiled = b->ReadBool();
    g->vtiled = b->ReadBool();
    for (float* f : {&g->hspeed, &g->vspeed, &g->xscale, &g->yscale}) *f = b->ReadF32();
    g->blend = uint32_t(b->ReadS32());
    g->alpha = b->ReadF32();
}

// The view's region is stored as whole numbers, truncated toward zero.
void WriteView(IBuffer* b, const SRoomView& v)
{
    b->WriteBool(v.visible);
    for (float f : {v.xview, v.yview, v.wview, v.hview}) b->WriteS32(Real_ToInt32(f));
    for (int32_t n : {v.xport, v.yport, v.wport, v.hport}) b->WriteS32(n);
    b->WriteF32(v.angle);
    for (int32_t n : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surface_id}) b->WriteS32(n);
}

void ReadView(IBuffer* b, SRoomView* v)
{
    v->visible = b->ReadBool();
    // The fraction dropped on writing does not come back: a view at 10.7 is restored at 10.
    for (float* f : {&v->xview, &v->yview, &v->wview, &v->hview}) *f = float(b->ReadS32());
    for (int32_t* n : {&v->xport, &v->yport, &v->wport, &v->hport}) *n = b->ReadS32();
    v->angle = b->ReadF32();
    for (int32_t* n : {&v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->object, &v->surface_id})
        *n = b->ReadS32();
}

// Thirteen 4-byte fields make 52 bytes and the final flag completes the 56 of TILE_RECORD_BYTES,
// which must follow when a field is added or removed.
void WriteTile(IBuffer* b, const STile& t)
{
    b->WriteF32(t.x);
    b->WriteF32(t.y);
    for (int32_t n : {t.background, t.left, t.top, t.width, t.height}) b->WriteS32(n);
    b->WriteF32(t.depth);
    b->WriteS32(t.id);
    b->WriteF32(t.xscale);
    b->WriteF32(t.yscale);
    b->WriteS32(int32_t(t.blend));
    b->WriteF32(t.alpha);
    b->WriteBool(t.visible);
}

void ReadTile(IBuffer* b, STile* t)
{
    t->x = b->ReadF32();
    t->y = b->ReadF32();
    for (int32_t* n : {&t->background, &t->left, &t->top, &t->width, &t->height}) *n = b->ReadS32();
    t->depth = b->ReadF32();
    t->id = b->ReadS32();
    t->xscale = b->ReadF32();
    t->yscale = b->ReadF32();
    t->blend = uint32_t(b->ReadS32());
    t->alpha = b->ReadF32();
    t->visible = b->ReadBool();
}

// A stored count is damage when it is negative or its records could not fit in the bytes left.
bool CountFits(IBuffer* b, int32_t count, int recordBytes)
{
    // Dividing the bytes left avoids the overflow that multiplying the count could cause: with 168
    // bytes left, at most 3 records of 56 fit. A count read past the end of the buffer is refused
    // too.
    return !b->GetReadShort() && count >= 0 && count <= BytesLeft(b) / recordBytes;
}

// Reads count instance records into new instances of the list: by depth into the active list, appended in
// order to the deactivated one.
bool ReadInstances(IBuffer* b, InstanceList* list, bool byDepth)
{
    int32_t count = b->ReadS32();
    if (!CountFits(b, count, INSTANCE_RECORD_BYTES)) return false;
    for (int32_t i = 0; i < count; ++i) {
        // A blank instance without id or place, whose real values come from Deserialise.
        CInstance* inst = new CInstance(0.0f, 0.0f, 0, 0, false);
        bool ok = inst->Deserialise(b);
        // Inserted only after reading, because the depth order needs the stored depth. A failed
        // instance goes into the list as well, so that the list owns it and it is deleted with the
        // others.
        if (byDepth) {
            list->InsertByDepth(inst);
        } else {
            list->Append(inst);
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Writes the live room in the exact order Deserialise reads it. The values clearviews and
// clearwindow are not stored, so loading leaves them as they are in the room.
void CRoom::Serialise(IBuffer* b)
{
    if (physics) ShowErrorReport("ERROR: game_save unavailable for rooms using physics", true);
    b->WriteString(caption);
    b->WriteS32(width);
    b->WriteS32(height);
    b->WriteS32(speed);
    b->WriteBool(persistent);
    b->WriteU32(colour);
    b->WriteBool(showcolour);
    b->WriteString(codetext);
    for (const SRoomBackground* g : backgrounds) WriteBackground(b, *g);
    b->WriteBool(enableviews);
    for (const SRoomView* v : views) WriteView(b, *v);
    b->WriteS32(tilecount);
    for (int32_t i = 0; i < tilecount; ++i) WriteTile(b, tiles[i]);
    // Each list is its count followed by its instances, the active list first.
    for (InstanceList* list : {&active, &deactivated}) {
        b->WriteS32(list->GetCount());
        for (CInstance* inst = list->GetHead(); inst != nullptr; inst = inst->GetListNext()) inst->Serialise(b);
    }
}

// Restores the live room over the present one. New instances join whatever the lists already hold
// and are not yet known to the id registry or to their objects; LinkLoadedInstances does that. On
// false the room is partly read, and DiscardInstances can drop what was made.
bool CRoom::Deserialise(IBuffer* b)
{
    // Releases the old caption; the string read next becomes the room's own.
    SetCaption(nullptr);
    caption = b->ReadString();
    width = b->ReadS32();
    height = b->ReadS32();
    speed = b->ReadS32();
    persistent = b->ReadBool();
    colour = b->ReadU32();
    showcolour = b->ReadBool();
    SetCodeText(nullptr);
    codetext = b->ReadString();
    for (SRoomBackground* g : backgrounds) ReadBackground(b, g);
    enableviews = b->ReadBool();
    for (SRoomView* v : views) ReadView(b, v);

    int32_t count = b->ReadS32();
    if (!CountFits(b, count, TILE_RECORD_BYTES)) return false;
    MemoryManager::Free(tiles);
    tiles = count > 0 ? static_cast<STile*>(MemoryManager::Alloc(uint32_t(count) * sizeof(STile), __FILE__, __LINE__, true))
                      : nullptr;
    // The array starts empty with room for all the stored tiles, so AddTile fills it in order
    // without enlarging it.
    tilecount = 0;
    tilecapacity = count;
    for (int32_t i = 0; i < count; ++i) {
        STile tile;
        ReadTile(b, &tile);
        // The tile keeps its stored id, and the id counter keeps the value the saved game gave it.
        int index = AddTile(&tile);
        tiles[index].id = tile.id;
        Room_SetLastTileID(Room_GetLastTileID() - 1);
    }
    // One check after the loop covers all tile reads, before the instances are begun.
    if (b->GetReadShort()) return false;
    // If the active list fails, the deactivated one is not read, as the buffer position no longer
    // means anything.
    return ReadInstances(b, &active, true) && ReadInstances(b, &deactivated, false);
}

void CRoom::LinkLoadedInstances()
{
    for (CInstance* inst = active.GetHead(); inst != nullptr; inst = inst->GetListNext()) {
        // Only active instances enter their object's list, as in UpdateActivation, while both
        // kinds are registered by id.
        if (inst->GetObject() != nullptr && !inst->i_deactivated) inst->GetObject()->AddInstance(inst);
        inst->AddToIDRegistry();
    }
    for (CInstance* inst = deactivated.GetHead(); inst != nullptr; inst = inst->GetListNext()) inst->AddToIDRegistry();
}

// Deletes the instances without touching the id registry, unlike ClearActiveInstances, so it suits
// those that LinkLoadedInstances has not registered yet.
void CRoom::DiscardInstances()
{
    for (InstanceList* list : {&active, &deactivated}) {
        while (CInstance* inst = list->GetHead()) list->Remove(inst, 1);
    }
}
