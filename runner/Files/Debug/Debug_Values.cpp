// Debug_Values: how the debugger's replies carry values, variable lists, instances, the instance list and
// windows of ds containers and arrays, and the change of one ds entry on the client's behalf.
#include "Files/Debug/Debug_Values.h"

#include <cstring>
#include <initializer_list>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

namespace {

// The most entries one reply carries from a list, map, stack, queue or priority queue; GetDSRange
// applies it, so larger containers are read with several requests.
constexpr int WINDOW = 50;
// The same limit for arrays, counted in rows. The length of each row is not limited.
constexpr int ARRAY_ROWS = 10;
// Limits only a request for a whole grid. A request for one column sends that column at its full
// height.
constexpr int GRID_CELLS = 400;
// Sent in place of the total (for a grid, the width) when the id names no container. Nothing else
// follows it, so a reader has to test the first word before reading on.
constexpr uint32_t MISSING = 0xFFFFFFFFu;

// Ring of references shared by HoldArray, Debug_FindHeldArray and Debug_ReleaseHeldArrays. A
// handle can be looked up only while its array sits in one of these slots.
Value s_Held[DEBUG_HELD_ARRAYS];
int s_HeldNext = 0;

// Keeps a reference to an array sent to the client, so that its handle names a live array later.
void HoldArray(const Value* value)
{
    ValueArray* array = Value_GetArray(value);
    if (array == nullptr) return;
    // An array already in the ring takes no second slot, so showing the same array again and again
    // does not push the others out.
    for (const Value& held : s_Held)
        if (Value_GetArray(&held) == array) return;
    // Once the ring is full, this replaces the entry that was put in longest ago, and the handle
    // of that array then stops being found.
    Value_Copy(&s_Held[s_HeldNext], value);
    s_HeldNext = (s_HeldNext + 1) % DEBUG_HELD_ARRAYS;
}

// Patches a count written as 0 at a remembered position.
void PatchU32(IBuffer* reply, int at, uint32_t value)
{
    // The write position is saved and restored because later fields must go on after the last
    // entry, not after the patched count.
    int end = reply->GetPosition();
    reply->Seek(0, at);
    reply->WriteU32(value);
    reply->Seek(0, end);
}

// Flags take four bytes on the wire, as 1 or 0, like the other 32-bit fields around them.
inline void WriteBool(IBuffer* reply, bool b) { reply->WriteU32(b ? 1u : 0u); }

// The value of a phy_* builtin variable of the instance, narrowed to single precision; 0 when the getter
// gives none (no physics world in the room).
float PhysicsVariable(CInstance* inst, const char* name)
{
    const SBuiltinVariable* variable = Variable_GetBuiltin(Variable_FindBuiltin(name));
    Value out = Value_MakeReal(0.0);
    // A name that is not found and a builtin without a getter also give 0, so the field is still
    // written and the block keeps its length.
    if (variable == nullptr || variable->getter == nullptr || !variable->getter(inst, 0, &out)) return 0.0f;
    float f = Value_IsReal(&out) ? float(out.real) : 0.0f;
    Value_Free(&out);
    return f;
}

// The eighteen physics fields of an instance block: zeros for an instance without a body. Angles are
// sent in degrees, not negated.
void WritePhysicsFields(IBuffer* reply, CInstance* inst)
{
    b2Body* body = inst->i_physicsobject != nullptr ? inst->i_physicsobject->GetBody() : nullptr;
    if (body == nullptr) {
        // Each of the eighteen fields is four bytes wide, and an integer 0 has the same bits as
        // 0.0f, so one loop stands in for flags and floats alike. A field added below needs this
        // count raised too, or the fields after the block shift for the reader.
        for (int k = 0; k < 18; ++k) reply->WriteU32(0);
        return;
    }
    // Times 180, then divided by pi, in single precision (a premultiplied factor differs in the last bit).
    auto degrees = [](float radians) { return radians * 180.0f / 3.1415927f; };
    WriteBool(reply, body->IsEnabled());
    WriteBool(reply, body->IsFixedRotation());
    reply->WriteF32(degrees(body->GetAngularVelocity()));
    for (const char* name : {"phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",
                             "phy_position_x", "phy_position_y"})
        reply->WriteF32(PhysicsVariable(inst, name));
    reply->WriteF32(degrees(body->GetAngle()));
    WriteBool(reply, body->IsBullet());
    reply->WriteF32(PhysicsVariable(inst, "phy_com_x"));
    reply->WriteF32(PhysicsVariable(inst, "phy_com_y"));
    // Two flags carry three body types: dynamic is 1,0, kinematic is 0,1 and static is 0,0.
    WriteBool(reply, body->GetType() == b2_dynamicBody);
    WriteBool(reply, body->GetType() == b2_kinematicBody);
    reply->WriteF32(body->GetInertia());
    reply->WriteF32(body->GetMass());
    // Inverted on purpose: the field is 1 while the body sleeps.
    WriteBool(reply, !body->IsAwake());
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Values and variable lists
// ---------------------------------------------------------------------------------------------------

void GetDebugValue(const Value* value, IBuffer* reply)
{
    // The whole kind goes out, including the top four bits, while the switch looks only at the
    // lower 28 bits. The reader must apply the same mask to know which payload follows.
    reply->WriteU32(value->kind);
    switch (value->kind & 0x0FFFFFFFu) {
    case VALUE_REAL: reply->WriteF64(value->real); break;
    case VALUE_STRING: Debug_WriteString(reply, value->str); break;
    case VALUE_ARRAY:
        HoldArray(value);
        // Only the address is sent, as a 64-bit handle; the contents are fetched later through
        // Debug_WriteArrayWindow. HoldArray runs first so that the handle can be found then.
        reply->WriteU64(uint64_t(reinterpret_cast<uintptr_t>(value->arr)));
        break;
    case VALUE_INT64: reply->WriteU64(uint64_t(value->i64)); break;
    case VALUE_INT32: reply->WriteS32(value->i32); break;
    case VALUE_PTR: reply->WriteU64(uint64_t(reinterpret_cast<uintptr_t>(value->ptr))); break;
    // Kinds without a case send no payload: the kind word is the whole value.
    default: break;
    }
}

// Writes a count, then an id and a value for each variable. The count is unknown until the list
// has been walked, so a 0 is written first and patched at the end. With a null list or include
// false that 0 stays, which the client reads as an empty list.
void GetDebugVariables(IBuffer* reply, const CVariableList* list, bool include)
{
    int at = reply->GetPosition();
    reply->WriteU32(0);
    if (list == nullptr || !include) return;
    uint32_t count = 0;
    list->ForEach([&](const SVariableSlot* slot) {
        reply->WriteU32(uint32_t(slot->id));
        if (Variable_IsSecret(slot->id)) {
            // A secret held by the runner is not handed out, not even to a debugger.
            Value hidden = Value_MakeString("<hidden>");
            GetDebugValue(&hidden, reply);
            Value_Free(&hidden);
        } else {
            GetDebugValue(&slot->value, reply);
        }
        count++;
    });
    PatchU32(reply, at, count);
}

// ---------------------------------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------------------------------

void GetDebugInstance(IBuffer* reply, CInstance* inst)
{
    // The block has no field names or tags, so the client knows a field only by its place. Adding,
    // dropping or moving a write here means changing the reader in the same way.
    reply->WriteU32(uint32_t(inst->i_id));
    reply->WriteU32(uint32_t(inst->i_objindex));
    for (float f : {inst->i_x, inst->i_y, inst->i_direction, inst->i_friction, inst->i_gravity, inst->i_gravitydir,
                    inst->i_hspeed, inst->i_vspeed, inst->i_speed, inst->i_xprevious, inst->i_yprevious})
        reply->WriteF32(f);
    reply->WriteU32(uint32_t(inst->i_spriteindex));
    reply->WriteF32(inst->i_imagealpha);
    reply->WriteF32(inst->i_imageangle);
    reply->WriteU32(inst->i_imageblend);
    reply->WriteF32(inst->i_imageindex);
    reply->WriteU32(uint32_t(inst->GetImageNumber()));
    reply->WriteF32(inst->i_imagespeed);
    reply->WriteF32(inst->i_imagescalex);
    reply->WriteF32(inst->i_imagescaley);
    for (int k = 0; k < 12; ++k) reply->WriteU32(uint32_t(inst->GetAlarm(k)));
    reply->WriteU32(uint32_t(inst->i_pathindex));
    reply->WriteF32(inst->i_pathposition);
    reply->WriteF32(inst->i_pathpositionprevious);
    reply->WriteU32(uint32_t(inst->i_pathend));
    reply->WriteF32(inst->i_pathscale);
    reply->WriteF32(inst->i_pathspeed);
    reply->WriteF32(inst->i_pathorientation);
    reply->WriteF32(inst->i_xstart);
    reply->WriteF32(inst->i_ystart);
    WriteBool(reply, inst->i_persistent);
    reply->WriteF32(inst->i_depth);
    WriteBool(reply, inst->i_visible);
    reply->WriteS32(inst->i_maskindex);
    WriteBool(reply, inst->i_solid);
    const int32_t* box = inst->GetBBox();
    // The box is sent in the order 1, 3, 0, 2, not in the order it is stored.
    reply->WriteS32(box[1]);
    reply->WriteS32(box[3]);
    reply->WriteS32(box[0]);
    reply->WriteS32(box[2]);
    CSprite* sprite = Sprite_Get(inst->i_spriteindex);
    if (sprite != nullptr) {
        // Size and origin are sent as drawn with the instance's scale: a sprite 32 wide at scale
        // 1.5 gives 48, and a negative scale gives a negative number. Without a sprite four zeros
        // keep the layout.
        reply->WriteF32(float(sprite->GetWidth()) * inst->i_imagescalex);
        reply->WriteF32(float(sprite->GetHeight()) * inst->i_imagescaley);
        reply->WriteF32(float(sprite->GetXOrigin()) * inst->i_imagescalex);
        reply->WriteF32(float(sprite->GetYOrigin()) * inst->i_imagescaley);
    } else {
        for (int k = 0; k < 4; ++k) reply->WriteF32(0.0f);
    }
    WritePhysicsFields(reply, inst);
    reply->WriteU32(uint32_t(inst->i_timelineindex));
    WriteBool(reply, inst->i_timelinerunning);
    reply->WriteF32(inst->i_timelinespeed);
    reply->WriteF32(inst->i_timelineposition);
    WriteBool(reply, inst->i_timelineloop);
    GetDebugVariables(reply, inst->i_variables, true);
}

// Sends the id and object index of each instance on the active list of the current room, behind a
// count patched in afterwards. Without a room, or with include false, the count stays 0.
void GetDebugInstanceList(IBuffer* reply, bool include)
{
    int at = reply->GetPosition();
    reply->WriteU32(0);
    if (!include || Run_Room == nullptr) return;
    uint32_t count = 0;
    for (InstanceListIterator it{Run_Room->GetActiveList()->GetHead()}; it.Current() != nullptr; it.Next()) {
        reply->WriteU32(uint32_t(it.Current()->i_id));
        reply->WriteU32(uint32_t(it.Current()->i_objindex));
        count++;
    }
    PatchU32(reply, at, count);
}

// ---------------------------------------------------------------------------------------------------
// ds containers
// ---------------------------------------------------------------------------------------------------

void GetDSCounts(IBuffer* reply)
{
    // Six bare numbers, told apart only by this order: lists, stacks, maps, queues, priorities,
    // grids.
    for (int count : {g_DsLists.count, g_DsStacks.count, g_DsMaps.count, g_DsQueues.count, g_DsPriorities.count,
                      g_DsGrids.count})
        reply->WriteU32(uint32_t(count));
}

// Writes the total and the number of entries that follow, and returns that number. A negative
// start asks for everything: it becomes 0, and a container of up to 50 entries is sent whole,
// while a larger one sends 0 entries, leaving the client to ask by position. Otherwise the window
// is cut at the end: total 120 with start 100 gives 20.
int GetDSRange(IBuffer* reply, int total, int* start)
{
    reply->WriteU32(uint32_t(total));
    int count;
    if (*start < 0) {
        *start = 0;
        count = total <= WINDOW ? total : 0;
    } else {
        count = total - *start < WINDOW ? total - *start : WINDOW;
        // A start past the end gives a negative rest, such as 120 - 130 = -10, and is sent as an
        // empty window.
        if (count < 0) count = 0;
    }
    reply->WriteU32(uint32_t(count));
    return count;
}

void GetDSList(IBuffer* reply, int id, int start)
{
    CDS_List* list = g_DsLists.Get(id);
    if (list == nullptr) {
        reply->WriteU32(MISSING);
        return;
    }
    int count = GetDSRange(reply, list->Size(), &start);
    for (int k = 0; k < count; ++k) GetDebugValue(list->Get(start + k), reply);
}

void GetDSMap(IBuffer* reply, int id, int start)
{
    CDS_Map* map = g_DsMaps.Get(id);
    if (map == nullptr) {
        reply->WriteU32(MISSING);
        return;
    }
    int count = GetDSRange(reply, map->Size(), &start);
    if (count <= 0) return;
    CDS_MapIterator it;
    SMapEntry* entry = it.First(map);
    // A map has no access by position, so the walk starts at the first entry and skips start of
    // them. Positions are therefore iteration order, the same order SetDSMap counts in.
    for (int k = 0; k < start && entry != nullptr; ++k) entry = it.Next();
    for (int k = 0; k < count; ++k) {
        if (entry == nullptr) {
            g_Console.Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), start, count);
            continue;
        }
        GetDebugValue(&entry->key, reply);
        GetDebugValue(&entry->value, reply);
        entry = it.Next();
    }
}

void GetDSStack(IBuffer* reply, int id, int start)
{
    CDS_Stack* stack = g_DsStacks.Get(id);
    if (stack == nullptr) {
        reply->WriteU32(MISSING);
        return;
    }
    int count = GetDSRange(reply, stack->Size(), &start);
    // Position 0 is the last element of the stack: with 5 elements, start 0 reads At(4) first.
    // SetDSStack turns its index round in the same way, and the two must stay in step.
    for (int k = 0; k < count; ++k) GetDebugValue(stack->At(stack->Size() - 1 - (start + k)), reply);
}

void GetDSQueue(IBuffer* reply, int id, int start)
{
    CDS_Queue* queue = g_DsQueues.Get(id);
    if (queue == nullptr) {
        reply->WriteU32(MISSING);
        return;
    }
    int count = GetDSRange(reply, queue->Size(), &start);
    for (int k = 0; k < count; ++k) GetDebugValue(queue->At(start + k), reply);
}

void GetDSPriority(IBuffer* reply, int id, int start)
{
    CDS_Priority* priority = g_DsPriorities.Get(id);
    if (priority == nullptr) {
        reply->WriteU32(MISSING);
        return;
    }
    int count = GetDSRange(reply, priority->Size(), &start);
    for (int k = 0; k < count; ++k) {
        // Each entry is two parts, the value and then its priority. Unlike the value, the priority
        // has no kind word in front of it.
        GetDebugValue(priority->ValueAt(start + k), reply);
        // The priority's 8 payload bytes, as a double.
        double bits;
        std::memcpy(&bits, priority->PriorityAt(start + k), sizeof bits);
        reply->WriteF64(bits);
    }
}

void GetDSGrid(IBuffer* reply, int id, int start)
{
    CDS_Grid* grid = g_DsGrids.Get(id);
    if (grid == nullptr) {
        reply->WriteU32(MISSING);
        return;
    }
    int width = grid->Width(), height = grid->Height();
    reply->WriteU32(uint32_t(width));
    reply->WriteU32(uint32_t(height));
    int columns;
    if (start < 0) {
        start = 0;
        // The product is taken in 64 bits because two large int sizes could overflow. A grid of 20
        // by 20 is exactly 400 cells and goes out whole; 21 by 20 is 420 and sends 0 columns,
        // after which the client can ask for them one at a time.
        columns = int64_t(width) * height <= GRID_CELLS ? width : 0;
    } else {
        // A column outside the grid is sent empty rather than read.
        columns = start < width ? 1 : 0;
    }
    reply->WriteU32(uint32_t(columns));
    // Cells go out column by column, so the reader takes height values for x before moving to x +
    // 1.
    for (int x = start; x < start + columns; ++x)
        for (int y = 0; y < height; ++y) GetDebugValue(grid->GetCell(x, y), reply);
}

// Like the other setters below, returns false and changes nothing when the id names no container
// or the position lies outside it. The index counts from the start of the container, not from the
// window last sent.
bool SetDSList(int id, int index, const Value* value)
{
    CDS_List* list = g_DsLists.Get(id);
    if (list == nullptr || index < 0 || index >= list->Size()) return false;
    Value_Copy(list->Get(index), value);
    return true;
}

bool SetDSMap(int id, int index, const Value* value)
{
    CDS_Map* map = g_DsMaps.Get(id);
    if (map == nullptr || index < 0 || index >= map->Size()) return false;
    CDS_MapIterator it;
    SMapEntry* entry = it.First(map);
    for (int k = 0; k < index && entry != nullptr; ++k) entry = it.Next();
    if (entry == nullptr) return false;
    // Only the value changes; the key stays, so the entry keeps its place in the map.
    Value_Copy(&entry->value, value);
    return true;
}

bool SetDSStack(int id, int index, const Value* value)
{
    CDS_Stack* stack = g_DsStacks.Get(id);
    if (stack == nullptr || index < 0 || index >= stack->Size()) return false;
    Value_Copy(stack->At(stack->Size() - 1 - index), value);
    return true;
}

bool SetDSQueue(int id, int index, const Value* value)
{
    CDS_Queue* queue = g_DsQueues.Get(id);
    if (queue == nullptr || index < 0 || index >= queue->Size()) return false;
    Value_Copy(queue->At(index), value);
    return true;
}

bool SetDSPriority(int id, int index, const Value* value)
{
    CDS_Priority* priority = g_DsPriorities.Get(id);
    if (priority == nullptr || index < 0 || index >= priority->Size()) return false;
    // Only the value is replaced; the priority stored beside it is left as it was.
    Value_Copy(priority->ValueAt(index), value);
    return true;
}

bool SetDSGrid(int id, int x, int y, const Value* value)
{
    CDS_Grid* grid = g_DsGrids.Get(id);
    if (grid == nullptr || !grid->Inside(x, y)) return false;
    grid->SetCell(x, y, value);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------------------------------

ValueArray* Debug_FindHeldArray(uint64_t handle)
{
    // The handle comes from the client and is only compared with the addresses of held arrays,
    // never followed as a pointer. A stale or invented number therefore gives null unless it
    // equals the address of an array held now.
    if (handle == 0) return nullptr;
    for (const Value& held : s_Held) {
        ValueArray* array = Value_GetArray(&held);
        if (array != nullptr && uint64_t(reinterpret_cast<uintptr_t>(array)) == handle) return array;
    }
    return nullptr;
}

void Debug_ReleaseHeldArrays()
{
    // Gives back the references taken by HoldArray; the ring then fills again from slot 0.
    for (Value& held : s_Held) Value_Free(&held);
    s_HeldNext = 0;
}

void Debug_WriteArrayWindow(IBuffer* reply, uint64_t handle, int first)
{
    ValueArray* array = Debug_FindHeldArray(handle);
    // An unknown handle counts as an array of 0 rows, so the reply keeps its normal form: the
    // handle, 0 rows, the first row and 0 rows sent.
    int rows = array != nullptr && array->rows != nullptr ? array->rowCount : 0;
    reply->WriteU64(handle);
    reply->WriteU32(uint32_t(rows));
    int n;
    if (first < 0) {
        first = 0;
        n = rows <= ARRAY_ROWS ? rows : 0;
    } else {
        // With 25 rows, first 20 gives 5 rows and first 30 gives -5, which becomes 0. When n is 0
        // the loop below does not run, so a null array is not touched.
        n = rows - first < ARRAY_ROWS ? rows - first : ARRAY_ROWS;
        if (n < 0) n = 0;
    }
    reply->WriteU32(uint32_t(first));
    reply->WriteU32(uint32_t(n));
    for (int r = first; r < first + n; ++r) {
        const ValueArrayRow& row = array->rows[r];
        // A row without storage, or with a length of 0 or less, is sent as length 0 and still
        // takes its place, so the row numbers stay right.
        int length = row.values != nullptr && row.length > 0 ? row.length : 0;
        reply->WriteU32(uint32_t(length));
        for (int k = 0; k < length; ++k) GetDebugValue(&row.values[k], reply);
    }
}
