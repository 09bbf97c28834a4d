// Object_Lists: for every event type and subtype the ascending list of objects that answer it (own or
// inherited events), and the list of object pairs with a collision event between them.
#include "Files/Object/Object_Lists.h"

#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Platform/List.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

SEventObjectList Object_EventLists[12][EVENT_LIST_SUBTYPES];
int32_t Object_EventListCounts[12][EVENT_LIST_SUBTYPES];
SCollisionPair* Object_CollisionPairs = nullptr;
int32_t Object_CollisionPairCount = 0;

namespace {

// Short lists grow by a few entries; long ones double, so that thousands of objects append in linear time.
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
        list.capacity = count < 64 ? count + kGrowth : count * 2;
        MemoryManager::ReAllocTyped(&list.items, uint32_t(list.capacity) * sizeof(int32_t), __FILE__, __LINE__);
    }
    list.items[count++] = objectIndex;
}

void AppendPair(int32_t i, int32_t j, CObject* a, CObject* b)
{
    if (Object_CollisionPairCount == s_PairCapacity) {
        int32_t n = Object_CollisionPairCount;
        s_PairCapacity = n < 64 ? n + kGrowth : n * 2;
        MemoryManager::ReAllocTyped(&Object_CollisionPairs, uint32_t(s_PairCapacity) * sizeof(SCollisionPair),
                                    __FILE__, __LINE__);
    }
    Object_CollisionPairs[Object_CollisionPairCount++] = SCollisionPair{i, j, a, b};
}

// The parent by index, as the event lookup follows it; null when the index names no object.
const CObject* ParentOf(const CObject* object)
{
    int parent = object->GetParentIndex();
    return parent >= 0 ? Object_FindByIndex(parent) : nullptr;
}

// Calls visit(subtype) for every subtype 0..lastSubtype of the type that the object or an ancestor
// defines; a subtype defined more than once in the chain may be visited more than once. The walk stops
// after count steps so that a parent cycle cannot hold it.
template <typename Visit>
void ForEachChainSubtype(const CObject* object, int type, int lastSubtype, int count, Visit visit)
{
    int steps = 0;
    for (const CObject* o = object; o != nullptr && steps <= count; o = ParentOf(o), ++steps) {
        int slots = o->GetSlotCount(type);
        for (int slot = 0; slot < slots; ++slot) {
            int subtype = o->GetSlotSubtype(type, slot);
            if (subtype > lastSubtype) break;
            if (o->GetEvent(type, subtype) != nullptr) visit(subtype);
        }
    }
}

}  // namespace

void Object_BuildEventList(int type, int lastSubtype)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT) return;
    for (int subtype = 0; subtype < EVENT_LIST_SUBTYPES; ++subtype) Object_EventListCounts[type][subtype] = 0;
    if (lastSubtype >= EVENT_LIST_SUBTYPES) lastSubtype = EVENT_LIST_SUBTYPES - 1;
    if (lastSubtype < 0) return;
    int count = Object_GetCount();
    if (type == EVENT_COLLISION) {
        // Collision lookups also follow the other object's ancestors; the general lookup serves them.
        for (int subtype = 0; subtype <= lastSubtype; ++subtype) {
            for (int index = 0; index < count; ++index) {
                const CObject* object = Object_FindByIndex(index);
                if (object != nullptr && object->FindEvent(type, subtype) != nullptr) Append(type, subtype, index);
            }
        }
        return;
    }
    // One walk of each object's parent chain finds every subtype it answers; objects are taken in
    // ascending order, so every list comes out ascending. seen[] keeps a subtype met twice in one chain
    // from being listed twice.
    std::vector<int> seen(size_t(lastSubtype) + 1, -1);
    for (int index = 0; index < count; ++index) {
        const CObject* object = Object_FindByIndex(index);
        if (object == nullptr) continue;
        ForEachChainSubtype(object, type, lastSubtype, count, [&](int subtype) {
            if (seen[size_t(subtype)] == index) return;
            seen[size_t(subtype)] = index;
            Append(type, subtype, index);
        });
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
    if (count <= 0) return;

    // Object a collides with b when a's chain holds a collision event against b or one of b's ancestors,
    // so the b's of a are the subtrees (b and its descendants) of the subtypes in a's chain.
    std::vector<int32_t> firstChild(size_t(count), -1), nextSibling(size_t(count), -1);
    for (int index = count - 1; index >= 0; --index) {
        const CObject* object = Object_FindByIndex(index);
        if (object == nullptr) continue;
        const CObject* parent = ParentOf(object);
        if (parent == nullptr || parent->GetIndex() >= count || parent == object) continue;
        nextSibling[size_t(index)] = firstChild[size_t(parent->GetIndex())];
        firstChild[size_t(parent->GetIndex())] = index;
    }

    // mark[j] == i: j is already among the partners of i. Each unordered pair is listed once, at the
    // first (i, j) met with i ascending and j ascending within each i.
    std::vector<int32_t> mark(size_t(count), -1), partners, stack;
    std::unordered_set<uint64_t> listed;
    for (int i = 0; i < count; ++i) {
        CObject* a = Object_FindByIndex(i);
        if (a == nullptr) continue;
        partners.clear();
        ForEachChainSubtype(a, EVENT_COLLISION, count - 1, count, [&](int subtype) {
            if (Object_FindByIndex(subtype) == nullptr || mark[size_t(subtype)] == i) return;
            stack.assign(1, subtype);
            while (!stack.empty()) {
                int32_t j = stack.back();
                stack.pop_back();
                if (mark[size_t(j)] == i) continue;
                mark[size_t(j)] = i;
                partners.push_back(j);
                for (int32_t c = firstChild[size_t(j)]; c >= 0; c = nextSibling[size_t(c)]) stack.push_back(c);
            }
        });
        std::sort(partners.begin(), partners.end());
        for (int32_t j : partners) {
            uint64_t key = (uint64_t(uint32_t(std::min(i, int(j)))) << 32) | uint32_t(std::max(i, int(j)));
            if (!listed.insert(key).second) continue;
            AppendPair(i, j, a, Object_FindByIndex(j));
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
