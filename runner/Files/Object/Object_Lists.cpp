// Object_Lists: for every event type and subtype the ascending list of objects that answer it (own or
// inherited events), and the list of object pairs with a collision event between them.
#include "Files/Object/Object_Lists.h"

#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Platform/List.h"
#include "Platform/MemoryManager.h"

SEventObjectList Object_EventLists[12][EVENT_LIST_SUBTYPES];
int32_t Object_EventListCounts[12][EVENT_LIST_SUBTYPES];
SCollisionPair* Object_CollisionPairs = nullptr;
int32_t Object_CollisionPairCount = 0;

namespace {

constexpr int32_t kGrowth = 5;

int32_t s_PairCapacity = 0;
// Pair arrays replaced by a rebuild: a collision stage may still be walking one, so they are kept until
// shut-down instead of being freed under it.
List<SCollisionPair>* s_RetiredPairs = nullptr;

void Append(int type, int subtype, int32_t objectIndex)
{
    SEventObjectList& list = Object_EventLists[type][subtype];
    int32_t& count = Object_EventListCounts[type][subtype];
    if (count == list.capacity) {
        list.capacity = count + kGrowth;
        MemoryManager::ReAllocTyped(&list.items, uint32_t(list.capacity) * sizeof(int32_t), __FILE__, __LINE__);
    }
    list.items[count++] = objectIndex;
}

bool PairExists(int32_t i, int32_t j)
{
    for (int32_t k = 0; k < Object_CollisionPairCount; ++k) {
        const SCollisionPair& pair = Object_CollisionPairs[k];
        if ((pair.a == i && pair.b == j) || (pair.a == j && pair.b == i)) return true;
    }
    return false;
}

void AppendPair(int32_t i, int32_t j, CObject* a, CObject* b)
{
    if (Object_CollisionPairCount == s_PairCapacity) {
        s_PairCapacity = Object_CollisionPairCount + kGrowth;
        MemoryManager::ReAllocTyped(&Object_CollisionPairs, uint32_t(s_PairCapacity) * sizeof(SCollisionPair),
                                    __FILE__, __LINE__);
    }
    Object_CollisionPairs[Object_CollisionPairCount++] = SCollisionPair{i, j, a, b};
}

}  // namespace

void Object_BuildEventList(int type, int lastSubtype)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT) return;
    for (int subtype = 0; subtype < EVENT_LIST_SUBTYPES; ++subtype) Object_EventListCounts[type][subtype] = 0;
    if (lastSubtype >= EVENT_LIST_SUBTYPES) lastSubtype = EVENT_LIST_SUBTYPES - 1;
    int count = Object_GetCount();
    for (int subtype = 0; subtype <= lastSubtype; ++subtype) {
        for (int index = 0; index < count; ++index) {
            const CObject* object = Object_FindByIndex(index);
            if (object != nullptr && object->FindEvent(type, subtype) != nullptr) Append(type, subtype, index);
        }
    }
}

void Object_BuildCollisionList()
{
    if (Object_CollisionPairs != nullptr) {
        if (s_RetiredPairs == nullptr) s_RetiredPairs = new List<SCollisionPair>();
        s_RetiredPairs->AddUnique(Object_CollisionPairs);
    }
    Object_CollisionPairs = nullptr;
    Object_CollisionPairCount = 0;
    s_PairCapacity = 0;
    int count = Object_GetCount();
    for (int i = 0; i < count; ++i) {
        CObject* a = Object_FindByIndex(i);
        if (a == nullptr) continue;
        for (int j = 0; j < count; ++j) {
            // A pair whose second object is missing could not be walked by the collision stage.
            CObject* b = Object_FindByIndex(j);
            if (b == nullptr || a->FindEvent(EVENT_COLLISION, j) == nullptr) continue;
            if (!PairExists(i, j)) AppendPair(i, j, a, b);
        }
    }
}

void Object_BuildEventLists()
{
    Object_BuildEventList(EVENT_CREATE, 0);
    Object_BuildEventList(EVENT_DESTROY, 0);
    Object_BuildEventList(EVENT_ALARM, 12);
    Object_BuildEventList(EVENT_STEP, 16);
    Object_BuildEventList(EVENT_KEYBOARD, 128);
    Object_BuildEventList(EVENT_MOUSE, 128);
    Object_BuildEventList(EVENT_OTHER, 128);
    Object_BuildEventList(EVENT_DRAW, 0);
    Object_BuildEventList(EVENT_KEYPRESS, 128);
    Object_BuildEventList(EVENT_KEYRELEASE, 128);
    Object_BuildCollisionList();
}

void Object_FreeEventLists()
{
    for (int type = 0; type < EVENT_TYPE_COUNT; ++type) {
        for (int subtype = 0; subtype < EVENT_LIST_SUBTYPES; ++subtype) {
            SEventObjectList& list = Object_EventLists[type][subtype];
            if (list.capacity != 0) MemoryManager::Free(list.items);
            list.capacity = 0;
            list.items = nullptr;
            Object_EventListCounts[type][subtype] = 0;
        }
    }
    MemoryManager::Free(Object_CollisionPairs);
    Object_CollisionPairs = nullptr;
    Object_CollisionPairCount = 0;
    s_PairCapacity = 0;
    if (s_RetiredPairs != nullptr) {
        for (int32_t k = 0; k < s_RetiredPairs->GetCount(); ++k) MemoryManager::Free(s_RetiredPairs->Get(k));
        delete s_RetiredPairs;
        s_RetiredPairs = nullptr;
    }
}
