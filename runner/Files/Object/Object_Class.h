// Object_Class: the object template from which instances are made: its settings, its event tables, the
// lookup of events through its parents, and the lists of its instances.
#pragma once

#include <cstdint>

#include "Platform/List.h"

class CEvent;
class CInstance;

// The data file image as object and event records see it: every read is checked against its size.
struct SDataFileView {
    const uint8_t* base = nullptr;
    uint32_t size = 0;

    // False when the word does not lie wholly inside the image.
    bool U32(uint32_t offset, uint32_t* out) const;
    bool I32(uint32_t offset, int32_t* out) const;
    bool F32(uint32_t offset, float* out) const;
    // The NUL-terminated text at the offset; null for offset 0, an offset outside the image or a text
    // that runs off its end.
    const char* Text(uint32_t offset) const;
};

// The physics settings of an object; nobody reads the others while usesPhysics is false.
struct SObjectPhysics {
    bool usesPhysics;
    bool sensor;
    int32_t shape;  // 0 circle, 1 box, 2 polygon
    int32_t group;
    float density;
    float restitution;
    float linearDamping;
    float angularDamping;
    float friction;
    bool awake;
    bool kinematic;
    int32_t pointCount;
    float* points;  // pointCount pairs {x, y}, owned
};

constexpr uint32_t OBJECT_FLAG_SOLID = 1u << 0;
constexpr uint32_t OBJECT_FLAG_VISIBLE = 1u << 1;
constexpr uint32_t OBJECT_FLAG_PERSISTENT = 1u << 2;

// Only parent indices in 0..99999 are followed when parents are linked.
constexpr int32_t OBJECT_PARENT_LIMIT = 99999;

class CObject {
public:
    explicit CObject(int index);
    ~CObject();

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Back to the fresh state: visible only, no sprite, mask, parent or name, no events, empty lists.
    void Clear();

    // Reads one OBJT record at recordOffset of the file. formatVersion gates the physics block (6 or
    // more) and its last three fields (9 or more). False, with a console message, when the record
    // reaches outside the file or its event table is not valid.
    bool Load(const SDataFileView& file, uint32_t recordOffset, int formatVersion);
    // Compiles every event's code; false at the first failure.
    bool Compile();

    // Keeps a copy of the name (none for a null or empty name).
    void SetName(const char* name);
    // Takes ownership of a memory-manager block as the name.
    void AssignName(char* block);
    const char* GetName() const { return m_name; }

    int GetIndex() const { return m_index; }
    int GetParentIndex() const { return m_parentIndex; }
    void SetParentIndex(int index) { m_parentIndex = index; }
    CObject* GetParent() const { return m_parent; }
    // Stores the parent object and its index (none for null); the chain must stay acyclic.
    void SetParent(CObject* parent);
    // Only the pointer, as the parent linking pass sets it.
    void SetParentObject(CObject* parent) { m_parent = parent; }

    uint32_t GetFlags() const { return m_flags; }
    bool GetSolid() const { return (m_flags & OBJECT_FLAG_SOLID) != 0; }
    bool GetVisible() const { return (m_flags & OBJECT_FLAG_VISIBLE) != 0; }
    bool GetPersistent() const { return (m_flags & OBJECT_FLAG_PERSISTENT) != 0; }
    void SetSolid(bool on) { SetFlag(OBJECT_FLAG_SOLID, on); }
    void SetVisible(bool on) { SetFlag(OBJECT_FLAG_VISIBLE, on); }
    void SetPersistent(bool on) { SetFlag(OBJECT_FLAG_PERSISTENT, on); }
    int GetSpriteIndex() const { return m_sprite; }
    void SetSpriteIndex(int sprite) { m_sprite = sprite; }
    int GetMaskIndex() const { return m_mask; }
    void SetMaskIndex(int mask) { m_mask = mask; }
    int GetDepth() const { return m_depth; }
    void SetDepth(int depth) { m_depth = depth; }
    const SObjectPhysics* GetPhysicsData() const { return &m_physics; }

    // The object's own defined event (an event with source text), no parents. A type outside 0..11 or a
    // negative subtype is the fatal "Invalid event argument" error.
    CEvent* GetEvent(int type, int subtype) const;
    // The lookup through parents; for collisions also through the other object's ancestors. foundIn,
    // when given, receives the index of the object whose table held the event.
    CEvent* FindEvent(int type, int subtype, int* foundIn = nullptr) const;
    // True when this object or an ancestor defines the event (no other-object walk for collisions).
    bool HasEvent(int type, int subtype) const;
    // True when objectIndex is the parent or an ancestor.
    bool IsChildOf(int objectIndex) const;

    // The event slot of (type, subtype), made when empty; the table grows to the subtype. Null for a type
    // outside 0..11 or a negative subtype.
    CEvent* AddEvent(int type, int subtype);
    // The table size of one event type: one more than its highest subtype with a slot.
    int GetEventCount(int type) const;
    // The slots of one type in ascending subtype order: how many there are, and slot k's subtype. Walking
    // them costs the events an object has, not the table size (a collision table reaches the highest
    // object index it names).
    int GetSlotCount(int type) const;
    int GetSlotSubtype(int type, int slot) const;
    // The types with at least one slot: bit k for type k. One word to test before the tables.
    uint32_t GetSlotTypes() const { return m_slotTypes; }

    // Own list, and the with-descendants lists of this object and every ancestor (parent pointers).
    void AddInstance(CInstance* inst);
    void RemoveInstance(CInstance* inst);
    void ClearInstanceLists();
    // Takes the instance off this object's with-descendants list only.
    void RemoveRecursiveInstance(CInstance* inst);

    const SLinkedList<CInstance>& GetInstances() const { return m_instances; }
    // The instances of this object and of all its descendants.
    const SLinkedList<CInstance>& GetRecursiveInstances() const { return m_recursiveInstances; }
    SLinkedListIterator<CInstance> GetInstanceIterator() const { return SLinkedListIterator<CInstance>(m_instances); }
    SLinkedListIterator<CInstance> GetRecursiveInstanceIterator() const
    {
        return SLinkedListIterator<CInstance>(m_recursiveInstances);
    }

private:
    // Only the slots made are stored, in ascending subtype order, so that a collision event against a
    // high object index costs one slot rather than a table of that length.
    struct SEventTable {
        int32_t count;      // one more than the highest subtype with a slot; 0 when none
        int32_t used;       // slots held
        int32_t capacity;
        int32_t* subtypes;  // ascending
        CEvent** events;    // the slot of subtypes[k]
    };

    // The slot index of the subtype in the table, -1 when it has none.
    static int FindSlot(const SEventTable& table, int subtype);

    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void ClearEvents();
    // Room for the event slots of one type that the loader is about to make, when its table is empty.
    void ReserveSlots(int type, uint32_t slots);
    bool LoadPhysics(const SDataFileView& file, uint32_t* at, int formatVersion);
    bool LoadEvents(const SDataFileView& file, uint32_t at);

    uint32_t m_flags = OBJECT_FLAG_VISIBLE;
    int32_t m_sprite = -1;
    int32_t m_depth = 0;
    int32_t m_parentIndex = -1;
    int32_t m_mask = -1;
    uint32_t m_slotTypes = 0;
    char* m_name = nullptr;
    int32_t m_index;
    SObjectPhysics m_physics{};
    CObject* m_parent = nullptr;
    SEventTable m_events[12] = {};
    SLinkedList<CInstance> m_instances;
    SLinkedList<CInstance> m_recursiveInstances;
};

// Positions an iterator at the first instance of the object and its descendants.
SLinkedListIterator<CInstance> CObject_GetRecursiveInstanceIterator(const CObject* object);
