// Object_Class: the object template from which instances are made: its settings, its event tables, the
// lookup of events through its parents, and the lists of its instances.
#include "Files/Object/Object_Class.h"

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Arena.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// SDataFileView
// ---------------------------------------------------------------------------------------------------

bool SDataFileView::U32(uint32_t offset, uint32_t* out) const
{
    // Comparing against size - 4 rather than adding 4 to offset keeps the test from wrapping for
    // huge offsets, and size < 4 is ruled out first so the subtraction cannot wrap either. With
    // size 100, offset 96 passes and 97 fails.
    if (base == nullptr || size < 4 || offset > size - 4) return false;
    // The word is put together byte by byte, lowest byte first, so the offset needs no alignment
    // and the result does not depend on the machine's byte order.
    const uint8_t* p = base + offset;
    *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
}

bool SDataFileView::I32(uint32_t offset, int32_t* out) const
{
    uint32_t word;
    if (!U32(offset, &word)) return false;
    *out = static_cast<int32_t>(word);
    return true;
}

bool SDataFileView::F32(uint32_t offset, float* out) const
{
    uint32_t word;
    if (!U32(offset, &word)) return false;
    // The bits are copied, not converted: the word 0x3F800000 becomes 1.0f, where a cast would
    // give 1065353216.0f.
    std::memcpy(out, &word, sizeof word);
    return true;
}

const char* SDataFileView::Text(uint32_t offset) const
{
    if (base == nullptr || offset == 0 || offset >= size) return nullptr;
    const char* text = reinterpret_cast<const char*>(base + offset);
    // The search stops at the end of the image, so text without a terminator is refused instead of
    // being read past the end. The result points into the image and lasts no longer than it does.
    return std::memchr(text, 0, size - offset) != nullptr ? text : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Record memory: while the OBJT loader runs, an object's events, event tables, name and physics points
// come from its arena; otherwise, and for whatever the arena does not hold, from the memory manager.
// ---------------------------------------------------------------------------------------------------

namespace {

// Take gives null when the arena is closed, on another thread or for more than 64 KB, and the
// memory manager then serves the request. Callers need not know which one did, provided they
// release the memory with FreeMemory.
void* TakeMemory(uint32_t bytes)
{
    void* p = ObjectArena::Take(bytes);
    return p != nullptr ? p : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
}

// Ownership is decided by address, so this also works after the arena has been closed. It must run
// before ObjectArena::Release, which forgets the blocks: an arena pointer would then be handed to
// the memory manager.
void FreeMemory(void* p)
{
    if (p != nullptr && !ObjectArena::Owns(p)) MemoryManager::Free(p);
}

// Grows a slot array holding used entries to capacity entries. An array in the arena cannot grow in
// place: it is copied to a memory-manager block and left where it was.
template <typename T>
void GrowSlots(T** items, int32_t used, int32_t capacity)
{
    uint32_t bytes = uint32_t(capacity) * sizeof(T);
    if (*items != nullptr && ObjectArena::Owns(*items)) {
        T* grown = static_cast<T*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        std::memcpy(grown, *items, size_t(used) * sizeof(T));
        *items = grown;
        return;
    }
    // A null array also takes this path, as on the first growth of a table that had nothing
    // reserved.
    MemoryManager::ReAllocTyped(items, bytes, __FILE__, __LINE__);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and names
// ---------------------------------------------------------------------------------------------------

CObject::CObject(int index)
{
    // The member initialisers have already nulled the name, the points and the tables, so Clear
    // finds nothing to free here. Clear leaves m_index alone.
    Clear();
    m_index = index;
}

CObject::~CObject()
{
    Clear();
}

void CObject::Clear()
{
    m_flags = OBJECT_FLAG_VISIBLE;
    m_sprite = -1;
    m_depth = 0;
    m_parentIndex = -1;
    m_mask = -1;
    FreeMemory(m_name);
    m_name = nullptr;
    m_parent = nullptr;
    // The points must be freed before the next line overwrites the struct and with it the only
    // pointer to them.
    FreeMemory(m_physics.points);
    m_physics = SObjectPhysics{};
    ClearEvents();
    ClearInstanceLists();
}

void CObject::ClearEvents()
{
    for (SEventTable& table : m_events) {
        // Events may come from the arena or from plain new, and ObjectArena::Delete tells them
        // apart. They are destroyed before the array that holds their pointers is freed.
        for (int32_t i = 0; i < table.used; ++i) ObjectArena::Delete(table.events[i]);
        FreeMemory(table.events);
        FreeMemory(table.subtypes);
        table = SEventTable{};
    }
    m_slotTypes = 0;
}

void CObject::SetName(const char* name)
{
    // The old name goes before the new one is read, so name must not point at this object's own
    // name.
    FreeMemory(m_name);
    m_name = nullptr;
    if (name == nullptr || name[0] == '\0') return;
    uint32_t size = uint32_t(std::strlen(name)) + 1;
    m_name = static_cast<char*>(TakeMemory(size));
    std::memcpy(m_name, name, size);
}

void CObject::AssignName(char* block)
{
    FreeMemory(m_name);
    m_name = block;
}

// Both links are set because they serve different walks: event lookup follows the index, the
// instance lists follow the pointer. Instances already listed are not moved to the new ancestors.
void CObject::SetParent(CObject* parent)
{
    m_parent = parent;
    m_parentIndex = parent != nullptr ? parent->GetIndex() : -1;
}

// ---------------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------------

namespace {

// The sprite word keeps bit 31 only when one of bits 28 to 30 is set too (so -1 stays -1); a word that
// loses it raises the marker that the debug overlay's banner shows.
int32_t SpriteFromWord(uint32_t word)
{
    // For example, 0xFFFFFFFF has bits 28 to 30 set and stays -1, while 0x80000005 becomes 5 and
    // raises the marker. A plain 5 passes unchanged without it.
    if ((word & 0x70000000u) == 0) {
        if (word & 0x80000000u) Object_SpriteMarker = true;
        word &= 0x7FFFFFFFu;
    }
    return static_cast<int32_t>(word);
}

}  // namespace

bool CObject::Load(const SDataFileView& file, uint32_t recordOffset, int formatVersion)
{
    // Loading starts from an empty object, so nothing of an earlier record survives. A failure
    // further on leaves what was read so far, which the next Clear or the destructor releases.
    Clear();
    uint32_t sprite, visible, solid, persistent;
    int32_t depth, parent, mask;
    // The words go into locals first, so a record cut short leaves the object in its cleared
    // state.
    if (!file.U32(recordOffset + 4, &sprite) || !file.U32(recordOffset + 8, &visible) ||
        !file.U32(recordOffset + 12, &solid) || !file.I32(recordOffset + 16, &depth) ||
        !file.U32(recordOffset + 20, &persistent) || !file.I32(recordOffset + 24, &parent) ||
        !file.I32(recordOffset + 28, &mask)) {
        return DataFile_Damaged("object %d: record outside the data file", m_index);
    }
    m_sprite = SpriteFromWord(sprite);
    m_flags = (solid != 0 ? OBJECT_FLAG_SOLID : 0) | (visible != 0 ? OBJECT_FLAG_VISIBLE : 0) |
              (persistent != 0 ? OBJECT_FLAG_PERSISTENT : 0);
    m_depth = depth;
    m_parentIndex = parent;
    m_mask = mask;

    // The fixed part is eight words, 32 bytes. LoadPhysics moves this offset past its own block,
    // or leaves it as it is for formats below 6, so that it ends up at the event table.
    uint32_t at = recordOffset + 32;
    if (!LoadPhysics(file, &at, formatVersion)) {
        return DataFile_Damaged("object %d: physics data outside the data file", m_index);
    }
    return LoadEvents(file, at);
}

bool CObject::LoadPhysics(const SDataFileView& file, uint32_t* at, int formatVersion)
{
    m_physics.usesPhysics = false;
    m_physics.pointCount = 0;
    m_physics.points = nullptr;
    if (formatVersion < 6) return true;

    // The initial values of awake, kinematic and friction stand for formats 6 to 8, whose block
    // does not hold these fields.
    uint32_t start = *at, uses, sensor, awake = 1, kinematic = 0;
    int32_t pointCount;
    float friction = 0.2f;
    if (!file.U32(start, &uses) || !file.U32(start + 4, &sensor) || !file.I32(start + 8, &m_physics.shape) ||
        !file.F32(start + 12, &m_physics.density) || !file.F32(start + 16, &m_physics.restitution) ||
        !file.I32(start + 20, &m_physics.group) || !file.F32(start + 24, &m_physics.linearDamping) ||
        !file.F32(start + 28, &m_physics.angularDamping) || !file.I32(start + 32, &pointCount)) {
        return false;
    }
    uint32_t points = start + 36;
    if (formatVersion >= 9) {
        if (!file.F32(start + 36, &friction) || !file.U32(start + 40, &awake) || !file.U32(start + 44, &kinematic)) {
            return false;
        }
        points = start + 48;
    }
    // Every point is two words that must lie inside the file.
    if (pointCount < 0 || points > file.size || uint32_t(pointCount) > (file.size - points) / 8) return false;

    // usesPhysics is set only after every check has passed, so a failed read leaves it false even
    // though some fields were already stored.
    m_physics.usesPhysics = uses != 0;
    m_physics.sensor = sensor != 0;
    m_physics.friction = friction;
    m_physics.awake = awake != 0;
    m_physics.kinematic = kinematic != 0;
    m_physics.pointCount = pointCount;
    if (pointCount > 0) {
        // The count was checked against the file, so this product cannot overflow. In format 9
        // with the block at 1000 and 4 points, the points start at 1048, take 32 bytes, and the
        // event table follows at 1080.
        uint32_t bytes = uint32_t(pointCount) * 8;
        m_physics.points = static_cast<float*>(TakeMemory(bytes));
        std::memcpy(m_physics.points, file.base + points, bytes);
    }
    *at = points + uint32_t(pointCount) * 8;
    return true;
}

// The table is a type count followed by one file offset per type. Each offset leads to a list
// holding an entry count and the offsets of its entries, and each entry is a subtype word followed
// by the event's actions. Zero offsets are rejected.
bool CObject::LoadEvents(const SDataFileView& file, uint32_t at)
{
    // An event table is grown to subtype + 1 pointers, which must fit one growing block.
    constexpr uint32_t MOST_SUBTYPE = MEMORY_MOST_BLOCK / uint32_t(sizeof(CEvent*)) - 1;
    uint32_t typeCount;
    if (!file.U32(at, &typeCount)) {
        return DataFile_Damaged("object %d: event table outside the data file", m_index);
    }
    // The type indexes m_events, so a larger count would write past that array. A smaller one is
    // accepted and leaves the remaining types empty.
    if (typeCount > EVENT_TYPE_COUNT) {
        return DataFile_Damaged("object %d: %u event types in its event table", m_index, typeCount);
    }
    for (uint32_t type = 0; type < typeCount; ++type) {
        uint32_t list, entryCount;
        // Reading the count first proves that list lies inside the file, so file.size - list
        // cannot wrap. The limit bounds a false count before memory is reserved; each entry's
        // offset is still checked when it is read.
        if (!file.U32(at + 4 + 4 * type, &list) || list == 0 || !file.U32(list, &entryCount) ||
            entryCount > (file.size - list) / 4) {
            return DataFile_Damaged("object %d: bad event list of type %u", m_index, type);
        }
        ReserveSlots(int(type), entryCount);
        for (uint32_t i = 0; i < entryCount; ++i) {
            uint32_t entry, subtype;
            if (!file.U32(list + 4 + 4 * i, &entry) || entry == 0 || !file.U32(entry, &subtype) ||
                subtype > MOST_SUBTYPE) {
                return DataFile_Damaged("object %d: bad event entry %u of type %u", m_index, i, type);
            }
            // An entry that repeats a subtype gets the event already made for it, and Load runs on
            // that event again.
            CEvent* event = AddEvent(int(type), int(subtype));
            if (event == nullptr || !event->Load(file, entry + 4)) {
                return DataFile_Damaged("object %d: bad actions of event %u,%u", m_index, type, subtype);
            }
        }
    }
    return true;
}

// A binary search for the first subtype not below the wanted one. In {0, 3, 7}, looking for 3 ends
// at slot 1; looking for 5 ends at slot 2, which holds 7, so the result is -1. An empty table
// fails low < used before its null array is read.
int CObject::FindSlot(const SEventTable& table, int subtype)
{
    int low = 0, high = table.used;
    while (low < high) {
        int mid = (low + high) / 2;
        if (table.subtypes[mid] < subtype) low = mid + 1; else high = mid;
    }
    return (low < table.used && table.subtypes[low] == subtype) ? low : -1;
}

CEvent* CObject::AddEvent(int type, int subtype)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0) return nullptr;
    SEventTable& table = m_events[type];
    int slot = FindSlot(table, subtype);
    if (slot >= 0) return table.events[slot];
    // Both arrays grow together, as they share one capacity and one slot numbering. A table
    // reserved for 3 slots grows to 4, then 8.
    if (table.used == table.capacity) {
        table.capacity = table.capacity < 4 ? 4 : table.capacity * 2;
        GrowSlots(&table.subtypes, table.used, table.capacity);
        GrowSlots(&table.events, table.used, table.capacity);
    }
    // Slots are mostly made in ascending order (as the file lists them), so the shift is usually empty.
    int at = table.used;
    // Adding 6 to {1, 4, 9} moves 9 up one slot and puts 6 in slot 2. FindSlot relies on this
    // order.
    while (at > 0 && table.subtypes[at - 1] > subtype) {
        table.subtypes[at] = table.subtypes[at - 1];
        table.events[at] = table.events[at - 1];
        --at;
    }
    table.subtypes[at] = subtype;
    table.events[at] = ObjectArena::New<CEvent>();
    ++table.used;
    m_slotTypes |= 1u << type;
    // count follows the highest subtype, not the number of slots: {1, 4, 9} has a count of 10 with
    // 3 slots used.
    if (subtype >= table.count) table.count = subtype + 1;
    return table.events[at];
}

void CObject::ReserveSlots(int type, uint32_t slots)
{
    SEventTable& table = m_events[type];
    // A table that already has arrays is left alone, since replacing them here would lose its
    // events.
    if (table.capacity != 0 || slots == 0) return;
    // A damaged list may claim far more entries than it holds distinct subtypes: past this the table
    // grows as slots are made.
    constexpr uint32_t MOST_RESERVED = 1024;
    if (slots > MOST_RESERVED) slots = MOST_RESERVED;
    table.subtypes = static_cast<int32_t*>(TakeMemory(slots * sizeof(int32_t)));
    table.events = static_cast<CEvent**>(TakeMemory(slots * sizeof(CEvent*)));
    table.capacity = int32_t(slots);
}

int CObject::GetEventCount(int type) const
{
    return (type >= 0 && type < EVENT_TYPE_COUNT) ? m_events[type].count : 0;
}

int CObject::GetSlotCount(int type) const
{
    return (type >= 0 && type < EVENT_TYPE_COUNT) ? m_events[type].used : 0;
}

int CObject::GetSlotSubtype(int type, int slot) const
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || slot < 0 || slot >= m_events[type].used) return -1;
    return m_events[type].subtypes[slot];
}

bool CObject::Compile()
{
    for (int type = 0; type < EVENT_TYPE_COUNT; ++type) {
        const SEventTable& table = m_events[type];
        for (int slot = 0; slot < table.used; ++slot) {
            // The two globals name the event while its Compile runs. They are not reset here,
            // neither at the end nor after a failure.
            Event_CurrentType = type;
            Event_CurrentNumber = table.subtypes[slot];
            if (!table.events[slot]->Compile()) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Event lookup
// ---------------------------------------------------------------------------------------------------

CEvent* CObject::GetEvent(int type, int subtype) const
{
    // Bad arguments are an error here, whereas AddEvent and HasEvent turn them down silently.
    if (type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0) {
        RuntimeError("Invalid event argument");
        return nullptr;
    }
    const SEventTable& table = m_events[type];
    int slot = FindSlot(table, subtype);
    if (slot < 0) return nullptr;
    CEvent* event = table.events[slot];
    // A slot whose event is not defined counts as absent, so FindEvent goes on to the parent.
    return event->IsDefined() ? event : nullptr;
}

namespace {

// The parent by index; null when the index is negative or names no object.
const CObject* ParentByIndex(const CObject* object)
{
    int parent = object->GetParentIndex();
    return parent >= 0 ? Object_FindByIndex(parent) : nullptr;
}

// Step 1 of the lookup: this object, then its ancestors by index.
CEvent* FindInChain(const CObject* start, int type, int subtype, int* foundIn)
{
    // The nearest definition wins, and foundIn is written only on success. The walk ends at a
    // negative or unknown parent index, so the indices must not form a cycle.
    for (const CObject* o = start; o != nullptr; o = ParentByIndex(o)) {
        if (CEvent* event = o->GetEvent(type, subtype)) {
            if (foundIn != nullptr) *foundIn = o->GetIndex();
            return event;
        }
    }
    return nullptr;
}

}  // namespace

CEvent* CObject::FindEvent(int type, int subtype, int* foundIn) const
{
    if (foundIn != nullptr) *foundIn = m_index;
    if (CEvent* event = FindInChain(this, type, subtype, foundIn)) return event;
    // For a collision the subtype is the other object's index, which is what makes the second
    // search possible.
    if (type != EVENT_COLLISION) return nullptr;
    const CObject* other = Object_FindByIndex(subtype);
    if (other == nullptr) return nullptr;
    // A collision event written against an ancestor of the other object applies to it too.
    for (const CObject* q = ParentByIndex(other); q != nullptr; q = ParentByIndex(q)) {
        if (foundIn != nullptr) *foundIn = m_index;
        // The whole own chain is tried for each ancestor of the other object. If object 5 has
        // parent 2 and meets object 9 with parent 7, the order is 5 against 9, 2 against 9, 5
        // against 7, 2 against 7. An inherited event for the exact object thus beats an own event
        // for its ancestor.
        if (CEvent* event = FindInChain(this, type, q->GetIndex(), foundIn)) return event;
    }
    // After a failed search foundIn holds this object's index, so callers must test the returned
    // pointer, not foundIn.
    if (foundIn != nullptr) *foundIn = m_index;
    return nullptr;
}

bool CObject::HasEvent(int type, int subtype) const
{
    for (const CObject* o = this; o != nullptr; o = ParentByIndex(o)) {
        if (type >= 0 && type < EVENT_TYPE_COUNT && subtype >= 0) {
            int slot = FindSlot(o->m_events[type], subtype);
            // An undefined slot does not end the walk; an ancestor may still define the event.
            if (slot >= 0 && o->m_events[type].events[slot]->IsDefined()) return true;
        }
    }
    return false;
}

bool CObject::IsChildOf(int objectIndex) const
{
    for (const CObject* o = this; o != nullptr; o = ParentByIndex(o)) {
        int parent = o->GetParentIndex();
        if (parent < 0) return false;
        // The index is compared before the parent is looked up, so a parent index that names no
        // object still matches. The object does not count as its own child.
        if (parent == objectIndex) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Instance lists
// ---------------------------------------------------------------------------------------------------

void CObject::AddInstance(CInstance* inst)
{
    m_instances.Add(inst);
    // This walk starts at the object itself and follows the parent pointers, so parents must be
    // linked before instances are added. RemoveInstance takes the same path: if a parent pointer
    // changes in between, the old ancestors keep the entry.
    for (CObject* o = this; o != nullptr; o = o->m_parent) o->m_recursiveInstances.Add(inst);
}

void CObject::RemoveInstance(CInstance* inst)
{
    m_instances.Remove(inst, 0);
    for (CObject* o = this; o != nullptr; o = o->m_parent) o->m_recursiveInstances.Remove(inst, 0);
}

void CObject::RemoveRecursiveInstance(CInstance* inst)
{
    m_recursiveInstances.Remove(inst, 0);
}

void CObject::ClearInstanceLists()
{
    // Only this object's two lists are emptied; the with-descendants lists of its ancestors are
    // not touched.
    m_instances.Clear(0);
    m_recursiveInstances.Clear(0);
}

SLinkedListIterator<CInstance> CObject_GetRecursiveInstanceIterator(const CObject* object)
{
    // object is used without a test, so it must not be null.
    return object->GetRecursiveInstanceIterator();
}
