// Object_Lists: for every event type and subtype the ascending list of objects that answer it (own or
// inherited events), and the list of object pairs with a collision event between them.
#include "Files/Object/Object_Lists.h"

#include "Files/Base/Common.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Arena.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Platform/List.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <vector>

SEventObjectList Object_EventLists[12][EVENT_LIST_SUBTYPES];
int32_t Object_EventListCounts[12][EVENT_LIST_SUBTYPES];
SCollisionPair* Object_CollisionPairs = nullptr;
int32_t Object_CollisionPairCount = 0;

namespace {

// Short lists grow by a few entries; long ones double, so that thousands of objects append in linear time.
constexpr int32_t GROWTH = 5;

int32_t s_PairCapacity = 0;
// How many subtypes of each type (0, 1, ...) have a current list; none while the type's lists are not built.
int s_ListedSubtypes[EVENT_TYPE_COUNT] = {};
// Which draw subtypes some object answers (own or inherited), noted by the last full build beside the
// lists, which hold the plain draw event only; unknown (false) while no full build has run.
bool s_DrawNoted = false;
bool s_DrawAnswered[EVENT_DRAW_POST + 1] = {};
// The most pairs one allocation holds.
constexpr int32_t MAX_PAIRS = int32_t(0x7FFFFFFFu / sizeof(SCollisionPair));
// Pair arrays replaced by a rebuild: a collision stage may still be walking one, so they are kept until
// shut-down instead of being freed under it.
List<SCollisionPair>* s_RetiredPairs = nullptr;

void Append(int type, int subtype, int32_t objectIndex)
{
    SEventObjectList& list = Object_EventLists[type][subtype];
    int32_t& count = Object_EventListCounts[type][subtype];
    if (count == list.capacity) {
        list.capacity = count < 64 ? count + GROWTH : count * 2;
        MemoryManager::ReAllocTyped(&list.items, uint32_t(list.capacity) * sizeof(int32_t), __FILE__, __LINE__);
    }
    list.items[count++] = objectIndex;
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
        if ((o->GetSlotTypes() & (1u << type)) == 0) continue;
        int slots = o->GetSlotCount(type);
        for (int slot = 0; slot < slots; ++slot) {
            int subtype = o->GetSlotSubtype(type, slot);
            if (subtype > lastSubtype) break;
            if (o->GetEvent(type, subtype) != nullptr) visit(subtype);
        }
    }
}

// Builds the lists of several types (bit k of types for type k) for subtypes 0..lastSubtype[type], in
// one walk of each object's parent chain for all of them: objects are taken in ascending order, so
// every list comes out ascending. seen[] keeps a subtype met twice in one chain from being listed
// twice.
void BuildChainLists(uint32_t types, const int* lastSubtype)
{
    int count = Object_GetCount();
    std::vector<int32_t> seen(size_t(EVENT_TYPE_COUNT) * EVENT_LIST_SUBTYPES, -1);
    for (int index = 0; index < count; ++index) {
        const CObject* object = Object_FindByIndex(index);
        if (object == nullptr) continue;
        int steps = 0;
        for (const CObject* o = object; o != nullptr && steps <= count; o = ParentOf(o), ++steps) {
            for (uint32_t held = o->GetSlotTypes() & types; held != 0; held &= held - 1) {
                int type = std::countr_zero(held);
                int slots = o->GetSlotCount(type);
                for (int slot = 0; slot < slots; ++slot) {
                    int subtype = o->GetSlotSubtype(type, slot);
                    if (subtype > lastSubtype[type]) break;
                    int32_t& last = seen[size_t(type) * EVENT_LIST_SUBTYPES + size_t(subtype)];
                    if (last == index || o->GetEvent(type, subtype) == nullptr) continue;
                    last = index;
                    Append(type, subtype, index);
                }
            }
        }
    }
}

// The collision pairs in list order. Object a collides with b when a's chain holds a collision event
// against b or one of b's ancestors, so the partners of a are the subtrees (b and its descendants) of
// the subtypes in a's chain. Each unordered pair is listed once, at the first (a, b) met with a
// ascending and b ascending within each a.
class SPairWalk {
public:
    explicit SPairWalk(int count)
        : m_count(count), m_parent(size_t(count), -1), m_firstChild(size_t(count), -1),
          m_nextSibling(size_t(count), -1), m_reached(size_t(count), -1), m_above(size_t(count), -1)
    {
        for (int index = count - 1; index >= 0; --index) {
            const CObject* object = Object_FindByIndex(index);
            if (object == nullptr) continue;
            const CObject* parent = ParentOf(object);
            if (parent == nullptr || parent->GetIndex() >= count || parent == object) continue;
            int32_t p = parent->GetIndex();
            m_parent[size_t(index)] = p;
            m_nextSibling[size_t(index)] = m_firstChild[size_t(p)];
            m_firstChild[size_t(p)] = index;
        }
        // The collision subtypes naming an object in every object's chain, each once, walked once here
        // rather than once for every pair. m_reached[] marks those taken for the object.
        m_chainStart.assign(size_t(count) + 1, 0);
        for (int index = 0; index < count; ++index) {
            m_chainStart[size_t(index)] = int32_t(m_chainSubtypes.size());
            const CObject* object = Object_FindByIndex(index);
            if (object == nullptr) continue;
            ForEachChainSubtype(object, EVENT_COLLISION, count - 1, count, [&](int subtype) {
                if (m_reached[size_t(subtype)] == index || Object_FindByIndex(subtype) == nullptr) return;
                m_reached[size_t(subtype)] = index;
                m_chainSubtypes.push_back(subtype);
            });
        }
        m_chainStart[size_t(count)] = int32_t(m_chainSubtypes.size());
    }

    // Calls visit(a, b, objectA) for every pair in list order.
    template <typename Visit>
    void ForEachPair(Visit visit)
    {
        std::fill(m_reached.begin(), m_reached.end(), -1);
        std::fill(m_above.begin(), m_above.end(), -1);
        for (int32_t i = 0; i < m_count; ++i) {
            CObject* a = Object_FindByIndex(i);
            if (a == nullptr) continue;
            CollectPartners(i);
            if (m_partners.empty()) continue;
            MarkAbove(i);
            for (int32_t j : m_partners) {
                if (j >= i || !PartnerOf(j, i)) visit(i, j, a);
            }
        }
    }

private:
    // m_partners: the partners of object i, ascending. m_reached[j] == i marks j as one of them.
    void CollectPartners(int32_t i)
    {
        m_partners.clear();
        for (int32_t k = m_chainStart[size_t(i)]; k < m_chainStart[size_t(i) + 1]; ++k) {
            int32_t subtype = m_chainSubtypes[size_t(k)];
            if (m_reached[size_t(subtype)] == i) continue;
            m_stack.assign(1, subtype);
            while (!m_stack.empty()) {
                int32_t j = m_stack.back();
                m_stack.pop_back();
                if (m_reached[size_t(j)] == i) continue;
                m_reached[size_t(j)] = i;
                m_partners.push_back(j);
                for (int32_t c = m_firstChild[size_t(j)]; c >= 0; c = m_nextSibling[size_t(c)]) m_stack.push_back(c);
            }
        }
        std::sort(m_partners.begin(), m_partners.end());
    }

    // m_above[k] == i for i and its ancestors: the objects whose subtrees hold i. A parent cycle ends
    // the walk where it comes back.
    void MarkAbove(int32_t i)
    {
        for (int32_t k = i; k >= 0 && m_above[size_t(k)] != i; k = m_parent[size_t(k)]) m_above[size_t(k)] = i;
    }

    // True when i is a partner of j, i.e. the pair was listed already when j came first; MarkAbove(i)
    // must have run.
    bool PartnerOf(int32_t j, int32_t i) const
    {
        for (int32_t k = m_chainStart[size_t(j)]; k < m_chainStart[size_t(j) + 1]; ++k) {
            if (m_above[size_t(m_chainSubtypes[size_t(k)])] == i) return true;
        }
        return false;
    }

    int32_t m_count;
    std::vector<int32_t> m_parent, m_firstChild, m_nextSibling, m_reached, m_above, m_partners, m_stack;
    // Object k's chain subtypes are m_chainSubtypes[m_chainStart[k] .. m_chainStart[k + 1] - 1].
    std::vector<int32_t> m_chainStart, m_chainSubtypes;
};

}  // namespace

void Object_BuildEventList(int type, int lastSubtype)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT) return;
    for (int subtype = 0; subtype < EVENT_LIST_SUBTYPES; ++subtype) Object_EventListCounts[type][subtype] = 0;
    if (lastSubtype >= EVENT_LIST_SUBTYPES) lastSubtype = EVENT_LIST_SUBTYPES - 1;
    s_ListedSubtypes[type] = std::max(lastSubtype + 1, 0);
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
    int last[EVENT_TYPE_COUNT] = {};
    last[type] = lastSubtype;
    BuildChainLists(1u << type, last);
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

    // The pairs are walked twice, once to count them and once to store them, so that the array is
    // allocated once at its final size and never cleared: growing it copied and cleared every byte
    // several times over, and fresh memory is dear.
    SPairWalk walk(count);
    int64_t pairs = 0;
    walk.ForEachPair([&](int32_t, int32_t, CObject*) { ++pairs; });
    if (pairs == 0) return;
    if (pairs > MAX_PAIRS) pairs = MAX_PAIRS;
    s_PairCapacity = int32_t(pairs);
    Object_CollisionPairs =
        static_cast<SCollisionPair*>(ObjectArena::AllocLarge(size_t(pairs) * sizeof(SCollisionPair)));
    walk.ForEachPair([&](int32_t i, int32_t j, CObject* a) {
        if (Object_CollisionPairCount == s_PairCapacity) return;
        Object_CollisionPairs[Object_CollisionPairCount++] = SCollisionPair{i, j, a, Object_FindByIndex(j)};
    });
}

void Object_BuildEventLists()
{
    // Every type but collisions (whose pairs follow) in one walk of the chains.
    struct SListed {
        int type, lastSubtype;
    };
    static constexpr SListed LISTED[] = {{EVENT_CREATE, 0},     {EVENT_DESTROY, 0},    {EVENT_ALARM, 12},
                                          {EVENT_STEP, 16},      {EVENT_KEYBOARD, 128}, {EVENT_MOUSE, 128},
                                          {EVENT_OTHER, 128},    {EVENT_DRAW, 0},       {EVENT_KEYPRESS, 128},
                                          {EVENT_KEYRELEASE, 128}};
    int last[EVENT_TYPE_COUNT] = {};
    uint32_t types = 0;
    for (const SListed& listed : LISTED) {
        for (int subtype = 0; subtype < EVENT_LIST_SUBTYPES; ++subtype) Object_EventListCounts[listed.type][subtype] = 0;
        last[listed.type] = listed.lastSubtype;
        s_ListedSubtypes[listed.type] = listed.lastSubtype + 1;
        types |= 1u << listed.type;
    }
    BuildChainLists(types, last);
    Object_BuildCollisionList();

    // The room's draw passes (begin, end, the GUI's, pre and post) have no lists; what they would find is
    // noted here, at the same moments as the lists are built.
    std::fill(std::begin(s_DrawAnswered), std::end(s_DrawAnswered), false);
    int count = Object_GetCount();
    for (int index = 0; index < count; ++index) {
        const CObject* object = Object_FindByIndex(index);
        if (object == nullptr) continue;
        ForEachChainSubtype(object, EVENT_DRAW, EVENT_DRAW_POST, count, [](int subtype) { s_DrawAnswered[subtype] = true; });
    }
    s_DrawNoted = true;
}

bool Object_NoneAnswers(int type, int subtype)
{
    if (type == EVENT_DRAW && subtype >= 0 && subtype <= EVENT_DRAW_POST && s_DrawNoted) return !s_DrawAnswered[subtype];
    return type >= 0 && type < EVENT_TYPE_COUNT && subtype >= 0 && subtype < s_ListedSubtypes[type] &&
           Object_EventListCounts[type][subtype] == 0;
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
        s_ListedSubtypes[type] = 0;
    }
    s_DrawNoted = false;
    ObjectArena::FreeLarge(Object_CollisionPairs);
    Object_CollisionPairs = nullptr;
    Object_CollisionPairCount = 0;
    s_PairCapacity = 0;
    if (s_RetiredPairs != nullptr) {
        for (int32_t k = 0; k < s_RetiredPairs->GetCount(); ++k) ObjectArena::FreeLarge(s_RetiredPairs->Get(k));
        delete s_RetiredPairs;
        s_RetiredPairs = nullptr;
    }
}
