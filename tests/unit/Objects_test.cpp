// Objects: object templates, the lookup of events through parents, instance lists, per-event object
// lists, collision pairs and the OBJT loader against files written by the data-file writer.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "DeathTest.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Object/Event_Names.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "ObjectWorld.h"
#include "datafile/DataFile.h"

namespace {

using Objects = ObjectWorld;

// ---------------------------------------------------------------------------------------------------
// Event lookup through parents
// ---------------------------------------------------------------------------------------------------

TEST_F(Objects, EventsAreFoundInTheNearestAncestorThatDefinesThem)
{
    // Declarators run left to right, so each parent exists before its child names it: g is the
    // root, p its child and k its grandchild.
    int g = AddObject(), p = AddObject(g), k = AddObject(p);
    Define(g, EVENT_STEP, 0, Nothing);
    Define(p, EVENT_ALARM, 0, Nothing);
    CObject* child = Object_FindByIndex(k);

    int foundIn = -1;
    // Comparing pointers shows that the lookup hands back g's own event and not a copy made for
    // the child. The third argument receives the index of the object that holds it.
    EXPECT_EQ(child->FindEvent(EVENT_STEP, 0, &foundIn), Object_FindByIndex(g)->GetEvent(EVENT_STEP, 0));
    EXPECT_EQ(foundIn, g);
    EXPECT_EQ(child->GetEvent(EVENT_STEP, 0), nullptr) << "GetEvent looks at the object alone";
    EXPECT_TRUE(child->HasEvent(EVENT_STEP, 0));
    EXPECT_TRUE(child->HasEvent(EVENT_ALARM, 0));
    EXPECT_FALSE(child->HasEvent(EVENT_ALARM, 1));
    EXPECT_EQ(child->FindEvent(EVENT_DRAW, 0), nullptr);

    // The child's own event wins over the ancestors'.
    Define(k, EVENT_STEP, 0, Nothing);
    // foundIn still holds g from the first lookup, so the next check also proves that it is
    // written again.
    EXPECT_EQ(child->FindEvent(EVENT_STEP, 0, &foundIn), child->GetEvent(EVENT_STEP, 0));
    EXPECT_EQ(foundIn, k);

    EXPECT_TRUE(child->IsChildOf(p));
    EXPECT_TRUE(child->IsChildOf(g));
    // The relation is strict and runs upwards only: an object is not its own child, and a root is
    // not the child of its descendants.
    EXPECT_FALSE(child->IsChildOf(k));
    EXPECT_FALSE(Object_FindByIndex(g)->IsChildOf(k));
}

TEST_F(Objects, CollisionEventsApplyToDescendantsOfTheOtherObject)
{
    // For a collision event the subtype is the index of the other object, so a's event names p
    // while b is only a child of p.
    int a = AddObject(), p = AddObject(), b = AddObject(p);
    Define(a, EVENT_COLLISION, p, Nothing);
    CObject* objectA = Object_FindByIndex(a);

    int foundIn = -1;
    // There is no event for b itself, so the lookup climbs b's parents and matches at p. foundIn
    // names the object that holds the event, a, and not the ancestor of b that matched.
    EXPECT_EQ(objectA->FindEvent(EVENT_COLLISION, b, &foundIn), objectA->GetEvent(EVENT_COLLISION, p));
    EXPECT_EQ(foundIn, a);
    EXPECT_FALSE(objectA->HasEvent(EVENT_COLLISION, b)) << "HasEvent does not follow the other object";

    // Now a has events for both p and b. The exact subtype wins over the one reached through b's
    // parent.
    Define(a, EVENT_COLLISION, b, Nothing);
    EXPECT_EQ(objectA->FindEvent(EVENT_COLLISION, b), objectA->GetEvent(EVENT_COLLISION, b));
}

TEST_F(Objects, UndefinedEventsAreNotFound)
{
    int o = AddObject();
    Object_FindByIndex(o)->AddEvent(EVENT_STEP, 3);  // a slot without source text
    // The event count is the highest subtype plus one, 3 + 1 = 4, and not the number of events
    // defined.
    EXPECT_EQ(Object_FindByIndex(o)->GetEventCount(EVENT_STEP), 4);
    EXPECT_EQ(Object_FindByIndex(o)->GetEvent(EVENT_STEP, 3), nullptr);
    EXPECT_FALSE(Object_FindByIndex(o)->HasEvent(EVENT_STEP, 3));
}

TEST_F(Objects, InvalidEventArgumentsAreFatal)
{
    int o = AddObject();
    CObject* object = Object_FindByIndex(o);
    // An argument out of range ends the process, unlike an absent event, which gives null. Event
    // type 12 is already past the last type.
    RUNNER_EXPECT_EXIT(object->GetEvent(12, 0), 1, "Invalid event argument");
    RUNNER_EXPECT_EXIT(object->GetEvent(EVENT_STEP, -1), 1, "Invalid event argument");
}

// ---------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------

TEST_F(Objects, RegistryAddsNamesFindsAndDeletes)
{
    // These take indices 0 to 9, so the next object is number 10, and its default name carries
    // that number.
    for (int i = 0; i < 10; ++i) AddObject();
    EXPECT_EQ(Object_Add(), 10);
    EXPECT_STREQ(Object_GetName(10), "__newobject10");
    EXPECT_EQ(Object_Add(), 11);
    EXPECT_EQ(Object_Find("__newobject11"), 11);
    EXPECT_EQ(Object_Find("nothing"), -1);
    EXPECT_STREQ(Object_GetName(99), "<undefined>");

    EXPECT_TRUE(Object_Delete(11));
    EXPECT_FALSE(Object_Exists(11));
    // Deleting an index that is already gone still reports success.
    EXPECT_TRUE(Object_Delete(11));
    EXPECT_EQ(Object_Add(), 12) << "indices are never reused";
    // The count is one past the highest index handed out, 12 + 1, so the deleted object 11 still
    // counts.
    EXPECT_EQ(Object_GetCount(), 13);
}

// Past 512 objects the registry is walked bucket by bucket (index modulo 512), so a name shared by
// objects 4 and 515 is found at 515, whose bucket 3 comes first.
TEST_F(Objects, FindByNameWalksTheRegistryInBucketOrder)
{
    while (Object_GetCount() < 516) Object_Add();
    Object_FindByIndex(4)->SetName("obj_twin");
    Object_FindByIndex(515)->SetName("obj_twin");
    Object_FindByIndex(2)->SetName("obj_pair");  // 2 and 514 share bucket 2, where 2 came first
    Object_FindByIndex(514)->SetName("obj_pair");
    EXPECT_EQ(Object_Find("obj_twin"), 515);
    EXPECT_EQ(Object_Find("obj_pair"), 2);
}

TEST_F(Objects, DeletingAParentCutsItsSubtreeOffTheAncestorsLists)
{
    int g = AddObject(), p = AddObject(g), k = AddObject(p);
    CInstance* inst = AddInstance(k);
    Object_Delete(p);
    // k is left without a parent and is not handed on to its grandparent g. That is why its
    // instance drops off g's recursive list.
    EXPECT_EQ(Object_FindByIndex(k)->GetParent(), nullptr);
    EXPECT_EQ(Object_FindByIndex(g)->GetRecursiveInstances().GetCount(), 0);
    // Only the links between objects are cut: k lives on and the instance still belongs to it.
    EXPECT_EQ(inst->GetObject(), Object_FindByIndex(k));
}

// ---------------------------------------------------------------------------------------------------
// Instance lists of objects
// ---------------------------------------------------------------------------------------------------

TEST_F(Objects, InstancesAreOnTheirOwnAndTheirAncestorsLists)
{
    int g = AddObject(), p = AddObject(g), k = AddObject(p);
    CInstance* inst = AddInstance(k);
    CInstance* parentInst = AddInstance(p);
    for (int o : {g, p, k}) {
        // The iterator is checked apart from the counts below, because it must both reach the
        // instance and end with null.
        SLinkedListIterator<CInstance> walk = Object_FindByIndex(o)->GetRecursiveInstanceIterator();
        bool found = false;
        for (CInstance* i = walk.Current(); i != nullptr; i = walk.Next()) found |= i == inst;
        EXPECT_TRUE(found) << "object " << o;
    }
    EXPECT_EQ(Object_FindByIndex(k)->GetInstances().GetCount(), 1);
    EXPECT_EQ(Object_FindByIndex(p)->GetInstances().GetCount(), 1);
    // g has no instance of its own; the two come from k and p.
    EXPECT_EQ(Object_FindByIndex(g)->GetRecursiveInstances().GetCount(), 2);

    // Removal from k has to take the instance off the recursive lists of p and g as well, or they
    // would keep an entry for an instance their descendant no longer has.
    Object_FindByIndex(k)->RemoveInstance(inst);
    EXPECT_EQ(Object_FindByIndex(k)->GetInstances().GetCount(), 0);
    EXPECT_EQ(Object_FindByIndex(k)->GetRecursiveInstances().GetCount(), 0);
    EXPECT_EQ(Object_FindByIndex(p)->GetRecursiveInstances().GetCount(), 1);
    EXPECT_EQ(Object_FindByIndex(g)->GetRecursiveInstances().GetCount(), 1);
    EXPECT_EQ(Object_FindByIndex(g)->GetRecursiveInstances().GetHead()->item, parentInst);
}

TEST_F(Objects, DeletedInstancesLeaveEveryObjectList)
{
    int p = AddObject(), k = AddObject(p);
    // The instance is made with new so that the test itself can delete it. The constructor alone
    // puts it on the lists of k and its ancestors.
    CInstance* inst = new CInstance(0, 0, 100500, k, true);
    EXPECT_EQ(Object_FindByIndex(p)->GetRecursiveInstances().GetCount(), 1);
    // The destructor does the unlinking; nobody calls RemoveInstance here.
    delete inst;
    EXPECT_EQ(Object_FindByIndex(p)->GetRecursiveInstances().GetCount(), 0);
    EXPECT_EQ(Object_FindByIndex(k)->GetInstances().GetCount(), 0);
}

// ---------------------------------------------------------------------------------------------------
// Per-event lists and collision pairs
// ---------------------------------------------------------------------------------------------------

std::vector<int> Listed(int type, int subtype)
{
    // With a count of 0 both ends of the range are equal, so the result is empty and no item is
    // read.
    return std::vector<int>(Object_EventLists[type][subtype].items,
                            Object_EventLists[type][subtype].items + Object_EventListCounts[type][subtype]);
}

std::vector<std::pair<int, int>> Pairs()
{
    std::vector<std::pair<int, int>> pairs;
    // Pairs keep their stored order, so comparing with a literal vector checks the order as well
    // as the content.
    for (int i = 0; i < Object_CollisionPairCount; ++i) {
        pairs.emplace_back(Object_CollisionPairs[i].a, Object_CollisionPairs[i].b);
    }
    return pairs;
}

TEST_F(Objects, EventListsHoldObjectsWithOwnOrInheritedEventsInAscendingOrder)
{
    // The indices matter: other lies between p and k, so that the order of the lists can be
    // checked against inheritance in both directions.
    int p = AddObject(), other = AddObject(), k = AddObject(p);
    Define(p, EVENT_ALARM, 0, Nothing);
    Define(other, EVENT_KEYBOARD, 90, Nothing);
    Define(other, EVENT_KEYBOARD, 200, Nothing);
    Define(k, EVENT_STEP, 0, Nothing);
    Object_BuildEventLists();

    // k has no alarm event of its own and is listed because it inherits p's.
    EXPECT_EQ(Listed(EVENT_ALARM, 0), (std::vector<int>{p, k}));
    EXPECT_EQ(Listed(EVENT_STEP, 0), (std::vector<int>{k}));
    EXPECT_EQ(Listed(EVENT_KEYBOARD, 90), (std::vector<int>{other}));
    EXPECT_TRUE(Listed(EVENT_KEYBOARD, 200).empty()) << "keyboard lists end at key code 128";

    // A new parent with a step event lists the object after a rebuild.
    Object_FindByIndex(other)->SetParent(Object_FindByIndex(k));
    Object_BuildEventLists();
    // Here the child has a lower index than the parent it inherits from. The list still comes out
    // by index and not by the order of inheritance.
    EXPECT_EQ(Listed(EVENT_STEP, 0), (std::vector<int>{other, k}));
}

TEST_F(Objects, ADrawEventThatNoObjectAnswersIsKnownOnlyFromABuild)
{
    int p = AddObject(), k = AddObject(p), plain = AddObject();
    Define(p, EVENT_DRAW, EVENT_DRAW_GUI, Nothing);
    Define(k, EVENT_DRAW, EVENT_DRAW_NORMAL, Nothing);
    // Before the lists are built nothing is known, and the room's walks must look at every instance.
    EXPECT_FALSE(Object_NoneAnswers(EVENT_DRAW, EVENT_DRAW_PRE));
    Object_BuildEventLists();
    // Of the draw events only the plain one has a list; the others are only noted as answered or not.
    EXPECT_EQ(Listed(EVENT_DRAW, EVENT_DRAW_NORMAL), (std::vector<int>{k}));
    for (int subtype : {EVENT_DRAW_GUI, EVENT_DRAW_BEGIN, EVENT_DRAW_PRE, EVENT_DRAW_POST})
        EXPECT_TRUE(Listed(EVENT_DRAW, subtype).empty()) << "draw subtype " << subtype;
    // p holds this event and k inherits it, so at least one object answers.
    EXPECT_FALSE(Object_NoneAnswers(EVENT_DRAW, EVENT_DRAW_GUI)) << "own and inherited";
    EXPECT_TRUE(Object_NoneAnswers(EVENT_DRAW, EVENT_DRAW_PRE));
    EXPECT_TRUE(Object_NoneAnswers(EVENT_DRAW, EVENT_DRAW_POST));
    // False means only "not known to be unanswered". Subtypes outside the noted range get the same
    // careful answer as a time before the build, so a caller that skips work on true loses no
    // event.
    EXPECT_FALSE(Object_NoneAnswers(EVENT_DRAW, EVENT_DRAW_POST + 1)) << "past the listed subtypes";
    EXPECT_FALSE(Object_NoneAnswers(EVENT_KEYBOARD, 200)) << "past the listed key codes";
    // A new parent brings its events once the lists are built again (object_set_parent rebuilds them).
    Define(plain, EVENT_DRAW, EVENT_DRAW_PRE, Nothing);
    // SetParent leaves the lists and notes alone, so the answer stays stale until
    // Object_BuildEventLists runs again.
    Object_FindByIndex(p)->SetParent(Object_FindByIndex(plain));
    EXPECT_TRUE(Object_NoneAnswers(EVENT_DRAW, EVENT_DRAW_PRE)) << "until the next build";
    Object_BuildEventLists();
    EXPECT_TRUE(Listed(EVENT_DRAW, EVENT_DRAW_PRE).empty());
    EXPECT_FALSE(Object_NoneAnswers(EVENT_DRAW, EVENT_DRAW_PRE));
    // Freeing also forgets the notes: no object answers the post-draw event, yet the answer falls
    // back from true to false.
    Object_FreeEventLists();
    EXPECT_FALSE(Object_NoneAnswers(EVENT_DRAW, EVENT_DRAW_POST));
}

TEST_F(Objects, CollisionPairsAreStoredOncePerUnorderedPair)
{
    std::vector<int> o;
    // The registry starts empty, so these objects are 0 to 7 and the plain numbers below are their
    // indices.
    for (int i = 0; i < 8; ++i) o.push_back(AddObject());
    Define(3, EVENT_COLLISION, 7, Nothing);
    Define(7, EVENT_COLLISION, 3, Nothing);
    Define(6, EVENT_COLLISION, 2, Nothing);
    Object_BuildEventLists();
    // Object 3 is visited before 7, so {3, 7} is kept and 7's event against 3 adds nothing. {6, 2}
    // shows that a pair is not sorted: the object with the event comes first.
    EXPECT_EQ(Pairs(), (std::vector<std::pair<int, int>>{{3, 7}, {6, 2}}));
    // Each pair carries the object pointers beside the indices, and the two must agree.
    EXPECT_EQ(Object_CollisionPairs[0].objectA, Object_FindByIndex(3));
    EXPECT_EQ(Object_CollisionPairs[0].objectB, Object_FindByIndex(7));
}

TEST_F(Objects, CollisionWithAParentPairsWithEveryDescendantAndItself)
{
    int p = AddObject(), k = AddObject(p), sibling = AddObject(p), stranger = AddObject();
    (void)stranger;
    // The event is on the child and names its own parent, so k is itself among the descendants it
    // collides with.
    Define(k, EVENT_COLLISION, p, Nothing);
    Object_BuildCollisionList();
    // Partners come in ascending index: p is 0, k is 1 and sibling is 2. The stranger, 3, is not
    // below p and is left out.
    EXPECT_EQ(Pairs(), (std::vector<std::pair<int, int>>{{k, p}, {k, k}, {k, sibling}}));
    // A rebuild starts afresh.
    Object_BuildCollisionList();
    EXPECT_EQ(Pairs().size(), 3u);
}

TEST_F(Objects, CollisionPairsInAParentCycleAreListedOnceAndTheWalkEnds)
{
    // p and q are each other's parent (neither the loader nor object_set_parent lets this through, but
    // the pair walk must still end). r's partners are the subtree of p: the cycle and lone below it.
    int p = AddObject(), q = AddObject(p), r = AddObject(), lone = AddObject(q);
    // q was created below p, so this call closes the loop. SetParent itself accepts it.
    Object_FindByIndex(p)->SetParent(Object_FindByIndex(q));
    Define(p, EVENT_COLLISION, r, Nothing);
    Define(r, EVENT_COLLISION, p, Nothing);
    Define(lone, EVENT_COLLISION, lone, Nothing);
    Object_BuildCollisionList();
    // p, q, r and lone are 0 to 3. q and lone inherit p's event against r, while r's event reaches
    // p, q and lone. Visiting a in ascending order gives {p, r} and {q, r} first, so r adds only
    // {r, lone}, and lone then adds only itself.
    EXPECT_EQ(Pairs(), (std::vector<std::pair<int, int>>{{p, r}, {q, r}, {r, lone}, {lone, lone}}));
}

TEST_F(Objects, ListsOfThousandsOfGeneratedObjectsMatchTheEventLookup)
{
    // A few thousand objects in parent chains with random events, checked against the event lookup
    // itself: every list must hold exactly the objects whose lookup finds the event, in ascending order,
    // and the pairs must be every (a, b) whose lookup finds a collision event, each unordered pair once in
    // the order a ascending, b ascending.
    constexpr int OBJECTS = 2500;
    // One function is bound once and shared by every event. Define would bind a new one for each,
    // and m_functions has room for 32.
    int code = Bind(Nothing);
    auto define = [&](int object, int type, int subtype) {
        Object_FindByIndex(object)->AddEvent(type, subtype)->SetCode(CCode::CCodeFromIndex(code, false), "");
    };
    // The fixed seed makes every run build the same objects, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return (seed >> 8) % range;
    };
    // A parent is drawn from the indices below i, so no cycle can arise. About two objects in
    // three get one. The test i > 0 comes first because next(0) would divide by zero.
    for (int i = 0; i < OBJECTS; ++i) AddObject(i > 0 && next(3) != 0 ? int(next(uint32_t(i))) : -1);
    for (int i = 0; i < OBJECTS; ++i) {
        // The ranges match the cases checked below: step subtypes 0 to 2, alarms 0 to 11 and key
        // codes 0 to 128.
        if (next(4) == 0) define(i, EVENT_STEP, int(next(3)));
        if (next(8) == 0) define(i, EVENT_ALARM, int(next(12)));
        if (next(8) == 0) define(i, EVENT_KEYPRESS, int(next(129)));
        // The other object may be any of them, including i itself or one of its relatives.
        if (next(6) == 0) define(i, EVENT_COLLISION, int(next(OBJECTS)));
    }
    Object_FindByIndex(7)->AddEvent(EVENT_STEP, 1);  // an empty slot is no event
    Object_BuildEventLists();

    struct Case {
        int type, lastSubtype;
    };
    for (Case c : {Case{EVENT_STEP, 2}, Case{EVENT_ALARM, 11}, Case{EVENT_KEYPRESS, 128}}) {
        for (int subtype = 0; subtype <= c.lastSubtype; ++subtype) {
            std::vector<int> expected;
            for (int i = 0; i < OBJECTS; ++i) {
                if (Object_FindByIndex(i)->FindEvent(c.type, subtype) != nullptr) expected.push_back(i);
            }
            // ASSERT stops at the first list that differs, as later ones would most likely fail
            // for the same reason and bury it.
            ASSERT_EQ(Listed(c.type, subtype), expected) << "type " << c.type << " subtype " << subtype;
        }
    }

    std::vector<std::pair<int, int>> expected;
    std::set<std::pair<int, int>> seen;
    for (int a = 0; a < OBJECTS; ++a) {
        for (int b = 0; b < OBJECTS; ++b) {
            // This asks about all 6.25 million ordered pairs. FindEvent follows the parents of
            // both a and b, so the plain double loop needs no knowledge of the hierarchy.
            if (Object_FindByIndex(a)->FindEvent(EVENT_COLLISION, b) == nullptr) continue;
            // The set's key is sorted but the pair is stored as met: (6, 2) is remembered as {2,
            // 6}, so a later (2, 6) would be dropped, while the expected list keeps the order in
            // which the event was found.
            if (seen.insert({std::min(a, b), std::max(a, b)}).second) expected.emplace_back(a, b);
        }
    }
    // Guards the test itself: with few or no pairs the comparison below would prove little.
    EXPECT_GT(expected.size(), size_t(OBJECTS));
    EXPECT_EQ(Pairs(), expected);
    for (int k = 0; k < Object_CollisionPairCount; ++k) {
        ASSERT_EQ(Object_CollisionPairs[k].objectA, Object_FindByIndex(Object_CollisionPairs[k].a));
        ASSERT_EQ(Object_CollisionPairs[k].objectB, Object_FindByIndex(Object_CollisionPairs[k].b));
    }
}

TEST_F(Objects, AnEmptyGameBuildsEmptyLists)
{
    // Building with no objects must work and leave zero counts behind.
    Object_BuildEventLists();
    EXPECT_EQ(Object_EventListCounts[EVENT_STEP][0], 0);
    EXPECT_EQ(Object_CollisionPairCount, 0);
}

// ---------------------------------------------------------------------------------------------------
// The OBJT loader
// ---------------------------------------------------------------------------------------------------

DataFile::Object MakeObject(const char* name)
{
    // All else stays at the writer's defaults. The loading test counts on them for the parent
    // object, which comes back visible and with sprite -1.
    DataFile::Object object;
    object.name = name;
    return object;
}

DataFile::Event MakeEvent(uint32_t type, uint32_t subtype, int32_t code)
{
    DataFile::Event event;
    event.type = type;
    event.subtype = subtype;
    // code is an index into the four code entries that Game() adds, so 0 to 3 are valid.
    event.actions.push_back(DataFile::Action{code, std::nullopt});
    return event;
}

class ObjectLoad : public ObjectWorld {
protected:
    // Writes the game and hands its OBJT chunk to the loader, as the data-file loader does.
    bool Load(const DataFile::Game& game)
    {
        std::string error;
        EXPECT_TRUE(DataFile::Write(game, m_file, error)) << error;
        // Chunks start at 8, behind the outer chunk's own tag and length. Each has a 4-byte tag, a
        // 4-byte length and its body, so a chunk at 8 with length 20 is followed by one at 36. The
        // loop condition keeps the header read inside the file.
        for (size_t at = 8; at + 8 <= m_file.size();) {
            uint32_t length;
            // Copied out byte by byte because the position need not be aligned for a 32-bit read.
            std::memcpy(&length, &m_file[at + 4], 4);
            if (std::memcmp(&m_file[at], "OBJT", 4) == 0) return LoadChunk(at + 8, length);
            at += 8 + length;
        }
        ADD_FAILURE() << "no OBJT chunk";
        return false;
    }

    bool LoadChunk(size_t body, uint32_t length)
    {
        // Set on every call, because the tests assign to m_file between calls and its storage may
        // move.
        Data_FileBase = m_file.data();
        Data_FileSize = uint32_t(m_file.size());
        // A fault left by an earlier refused chunk must not colour this load; several tests load
        // more than once.
        DataFile_ClearFault();
        // Empties the registry, so indices start at 0 again however many objects were loaded or
        // added before.
        Object_Init();
        return Object_Load(m_file.data() + body, length, m_file.data());
    }

    void TearDown() override
    {
        // These globals point into m_file, which goes away with the fixture, so they must not
        // outlive the test.
        Data_FileBase = nullptr;
        Data_FileSize = 0;
        Data_FormatVersion = 0;
        DataFile_ClearFault();
        ObjectWorld::TearDown();
    }

    DataFile::Game Game(uint8_t version)
    {
        DataFile::Game game;
        game.header.bytecodeVersion = version;
        // The version is needed twice: the header tells the writer which layout to produce, and
        // this global tells the loader, which is handed only the OBJT chunk and does not see the
        // header.
        Data_FormatVersion = version;
        for (int i = 0; i < 4; ++i) {
            game.code.emplace_back(DataFile::CodeEntry{"code" + std::to_string(i), {}});
            // Binds one function per code entry, so that code i resolves to m_functions[i]. This
            // holds for the first call in a test; a second call binds further entries behind them.
            Bind(Nothing);
        }
        return game;
    }

    std::vector<uint8_t> m_file;
};

TEST_F(ObjectLoad, RecordsOfTheWriterLoadWithEventsParentsAndPhysics)
{
    DataFile::Game game = Game(14);
    DataFile::Object parent = MakeObject("obj_parent");
    parent.events.push_back(MakeEvent(EVENT_STEP, 0, 1));
    parent.depth = -5;
    parent.solid = true;
    parent.persistent = true;
    DataFile::Object child = MakeObject("obj_child");
    child.parent = 0;
    child.sprite = int32_t(0x80000005u);
    child.mask = 3;
    child.visible = false;
    child.events.push_back(MakeEvent(EVENT_ALARM, 3, 2));
    child.events.push_back(MakeEvent(EVENT_ALARM, 1, 3));
    child.physics.enabled = true;
    child.physics.friction = 0.7f;
    child.physics.kinematic = true;
    child.physics.group = 4;
    child.physics.points = {{1, 2}, {3, 4}};
    // The gap in the middle must keep its index, so that the child is object 2 and not 1.
    game.objects = {parent, std::nullopt, child};

    // Cleared first, so that finding it true afterwards proves that the load set it.
    Object_SpriteMarker = false;
    ASSERT_TRUE(Load(game));
    EXPECT_TRUE(Object_SpriteMarker) << "the banner's marker";
    EXPECT_EQ(Object_GetCount(), 3);
    EXPECT_FALSE(Object_Exists(1));
    CObject* p = Object_FindByIndex(0);
    CObject* k = Object_FindByIndex(2);
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(p->GetName(), "obj_parent");
    EXPECT_EQ(Object_Find("obj_child"), 2);
    EXPECT_EQ(p->GetDepth(), -5);
    EXPECT_TRUE(p->GetSolid());
    EXPECT_TRUE(p->GetPersistent());
    EXPECT_TRUE(p->GetVisible());
    EXPECT_EQ(p->GetSpriteIndex(), -1);
    EXPECT_FALSE(k->GetVisible());
    EXPECT_EQ(k->GetSpriteIndex(), 5) << "bit 31 without bits 28 to 30 is not part of the index";
    EXPECT_EQ(k->GetMaskIndex(), 3);
    EXPECT_EQ(k->GetParent(), p);

    // Subtypes 3 then 1: a table of 4 with slots 0 and 2 empty.
    EXPECT_EQ(k->GetEventCount(EVENT_ALARM), 4);
    EXPECT_EQ(k->GetEvent(EVENT_ALARM, 0), nullptr);
    EXPECT_EQ(k->GetEvent(EVENT_ALARM, 2), nullptr);
    ASSERT_NE(k->GetEvent(EVENT_ALARM, 1), nullptr);
    // All entries hold the same function, so only the address of the table entry tells which code
    // was linked. Subtype 3 was written with code 2.
    EXPECT_EQ(k->GetEvent(EVENT_ALARM, 3)->GetCode()->GetCompiledEntry(), &m_functions[2]);
    // The child has no step event; this is the parent's, with code 1.
    EXPECT_EQ(k->FindEvent(EVENT_STEP, 0)->GetCode()->GetCompiledEntry(), &m_functions[1]);

    const SObjectPhysics* physics = k->GetPhysicsData();
    EXPECT_TRUE(physics->usesPhysics);
    EXPECT_EQ(physics->group, 4);
    EXPECT_FLOAT_EQ(physics->friction, 0.7f);
    EXPECT_TRUE(physics->kinematic);
    // pointCount counts points, but the coordinates lie flat as x, y pairs: points[3] is the y of
    // the second point.
    ASSERT_EQ(physics->pointCount, 2);
    EXPECT_FLOAT_EQ(physics->points[3], 4.0f);
}

TEST_F(ObjectLoad, OlderFormatsLackThePhysicsBlockOrItsLastFields)
{
    // Format 5 has no physics block at all. Format 7 has one, but without friction, awake and
    // kinematic, which then take the loader's defaults.
    for (uint8_t version : {uint8_t(5), uint8_t(7)}) {
        DataFile::Game game = Game(version);
        DataFile::Object object = MakeObject("obj");
        object.physics.enabled = true;
        // The values differ from the defaults on purpose, so that a field the format cannot carry
        // is told apart from one that was read.
        object.physics.friction = 0.9f;
        object.physics.awake = false;
        object.physics.kinematic = true;
        object.physics.points = {{1, 2}};
        object.events.push_back(MakeEvent(EVENT_CREATE, 0, 0));
        game.objects = {object};
        ASSERT_TRUE(Load(game)) << int(version);
        const CObject* loaded = Object_FindByIndex(0);
        const SObjectPhysics* physics = loaded->GetPhysicsData();
        // The event table lies behind the physics block, so it is found only if the loader steps
        // over the right size for the version.
        ASSERT_NE(loaded->GetEvent(EVENT_CREATE, 0), nullptr) << int(version);
        if (version == 5) {
            EXPECT_FALSE(physics->usesPhysics);
            EXPECT_EQ(physics->pointCount, 0);
        } else {
            EXPECT_TRUE(physics->usesPhysics);
            EXPECT_FLOAT_EQ(physics->friction, 0.2f);
            EXPECT_TRUE(physics->awake);
            EXPECT_FALSE(physics->kinematic);
            ASSERT_EQ(physics->pointCount, 1);
            EXPECT_FLOAT_EQ(physics->points[1], 2.0f);
        }
    }
}

TEST_F(ObjectLoad, DamagedChunksAreRefused)
{
    DataFile::Game game = Game(14);
    DataFile::Object object = MakeObject("obj");
    object.events.push_back(MakeEvent(EVENT_CREATE, 0, 0));
    game.objects = {object};
    // An undamaged load comes first: it fills m_file and shows that the refusals below are due to
    // the damage alone.
    ASSERT_TRUE(Load(game));

    size_t body = 0;
    uint32_t length = 0;
    // The same walk as in Load, here to keep the chunk's position and length, so that altered
    // bytes can go to LoadChunk without being written anew.
    for (size_t at = 8; at + 8 <= m_file.size(); at += 8 + length) {
        std::memcpy(&length, &m_file[at + 4], 4);
        if (std::memcmp(&m_file[at], "OBJT", 4) == 0) {
            body = at + 8;
            break;
        }
    }
    // Restored before each new kind of damage, so that faults do not pile up.
    std::vector<uint8_t> good = m_file;
    auto put = [&](size_t at, uint32_t value) { std::memcpy(&m_file[at], &value, 4); };
    uint32_t record;
    // The body starts with the record count, followed by the records' offsets, counted from the
    // start of the file. This one is the offset of object 0.
    std::memcpy(&record, &good[body + 4], 4);

    put(body, 1000);  // more records than the chunk holds
    EXPECT_FALSE(LoadChunk(body, length));
    m_file = good;
    put(body + 4, uint32_t(m_file.size()));  // a record past the end of the file
    EXPECT_FALSE(LoadChunk(body, length));
    m_file = good;
    // In format 14 the physics block starts 32 bytes into the record and takes 48 here, so the
    // number of event types is at record + 80.
    put(record + 32 + 48, 13);  // thirteen event-type lists
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadChunk(body, length));
    // The data file's fault is the one line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Damaged data file: object 0: 13 event types in its event table\n");
    m_file = good;
    // The offset of the first type's list follows directly after the count.
    put(record + 32 + 48 + 4, 0);  // an empty offset inside the event table
    EXPECT_FALSE(LoadChunk(body, length));
    m_file = good;
    put(record + 32 + 32, 0x10000000);  // a point count far beyond the file
    EXPECT_FALSE(LoadChunk(body, length));
    m_file = good;
    // The record's first field is the offset of the name, now set to the last byte of the file.
    put(record, uint32_t(m_file.size()) - 1);  // a name that runs off the end
    // If the last byte were zero it would end an empty name inside the file; a letter leaves the
    // name without an end.
    m_file.back() = 'x';
    EXPECT_FALSE(LoadChunk(body, length));
    EXPECT_FALSE(LoadChunk(body, uint32_t(m_file.size())));  // a chunk longer than the file
    m_file = good;
    // The restored bytes load again, so the refused attempts left nothing behind that blocks a
    // later load.
    EXPECT_TRUE(LoadChunk(body, length));
}

// A parent cycle is a damaged data file: every lookup walks up the parents, and would never end.
TEST_F(ObjectLoad, AParentCycleIsADamagedDataFile)
{
    DataFile::Game game = Game(14);
    DataFile::Object a = MakeObject("a"), b = MakeObject("b");
    a.parent = 1;
    b.parent = 0;
    game.objects = {a, b};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load(game));
    // The cycle is reported once, for the first object on it, though both are part of it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Damaged data file: object 0: parent 1 makes a cycle\n");
    // A refused load must not leave the looped objects in the registry, where a lookup could walk
    // them.
    EXPECT_EQ(Object_FindByIndex(0), nullptr);
}

TEST_F(ObjectLoad, LoadedObjectsStayChangeableAndAreFreedWhole)
{
    // The loader's records share a few blocks: growing a loaded table, replacing a loaded event's code
    // or name, deleting a loaded object and loading again must neither free nor lose any of them (the
    // address checker of the test build reports either).
    DataFile::Game game = Game(14);
    DataFile::Object a = MakeObject("obj_a"), b = MakeObject("obj_b");
    a.events.push_back(MakeEvent(EVENT_STEP, 0, 1));
    b.parent = 0;
    b.events.push_back(MakeEvent(EVENT_ALARM, 3, 2));
    game.objects = {a, b};
    ASSERT_TRUE(Load(game));

    CObject* loaded = Object_FindByIndex(0);
    // The subtypes come out of order, so new slots must be inserted before, between and after the
    // existing ones.
    for (int subtype : {2, 1, 5, 4}) Define(0, EVENT_STEP, subtype, Nothing);
    // Slots count only the stored events: one loaded and four added. GetEventCount would follow
    // the highest subtype instead.
    EXPECT_EQ(loaded->GetSlotCount(EVENT_STEP), 5);
    const int subtypes[] = {0, 1, 2, 4, 5};
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(loaded->GetSlotSubtype(EVENT_STEP, slot), subtypes[slot]);
    // The loaded event must survive the growth of its table with its code still linked.
    EXPECT_EQ(loaded->GetEvent(EVENT_STEP, 0)->GetCode()->GetCompiledEntry(), &m_functions[1]);
    loaded->GetEvent(EVENT_STEP, 0)->SetCode(CCode::CCodeFromIndex(3, false), "");
    EXPECT_EQ(loaded->GetEvent(EVENT_STEP, 0)->GetCode()->GetCompiledEntry(), &m_functions[3]);
    Object_FindByIndex(1)->SetName("obj_renamed");
    EXPECT_EQ(Object_Find("obj_renamed"), 1);
    EXPECT_TRUE(Object_FindByIndex(1)->HasEvent(EVENT_STEP, 5)) << "inherited from the grown table";
    Object_Delete(0);
    // Object 0 is free, but its index is not given out again.
    EXPECT_EQ(Object_Add(), 2);

    // The second load starts from an empty registry, so the added slots and the new name are gone
    // and only what the file holds comes back.
    ASSERT_TRUE(Load(game));
    EXPECT_EQ(Object_Find("obj_b"), 1);
    EXPECT_EQ(Object_FindByIndex(0)->GetSlotCount(EVENT_STEP), 1);
}

TEST_F(ObjectLoad, ALoadBeyondTheArenasEstimateKeepsEveryRecord)
{
    // Thousands of objects with more events each than the arena allows for: the large block fills and
    // further blocks take the rest.
    constexpr int OBJECTS = 3000, EVENTS = 8;
    DataFile::Game game = Game(14);
    for (int i = 0; i < OBJECTS; ++i) {
        DataFile::Object object = MakeObject(("obj_" + std::to_string(i)).c_str());
        // Each object gets subtypes 10 to 17, with codes running 0 to 3 twice; that makes 24,000
        // events in all.
        for (int e = 0; e < EVENTS; ++e) object.events.push_back(MakeEvent(EVENT_OTHER, uint32_t(10 + e), e % 4));
        game.objects.push_back(object);
    }
    ASSERT_TRUE(Load(game));
    ASSERT_EQ(Object_GetCount(), OBJECTS);
    for (int i = 0; i < OBJECTS; ++i) {
        const CObject* object = Object_FindByIndex(i);
        // The right side is a std::string, so this compares the text and not the pointers.
        ASSERT_EQ(object->GetName(), "obj_" + std::to_string(i));
        ASSERT_EQ(object->GetSlotCount(EVENT_OTHER), EVENTS);
        for (int e = 0; e < EVENTS; ++e) {
            const CEvent* event = object->GetEvent(EVENT_OTHER, 10 + e);
            ASSERT_NE(event, nullptr);
            // The code depends on the subtype, so an event overwritten or mixed up when a new
            // block begins would show here.
            ASSERT_EQ(event->GetCode()->GetCompiledEntry(), &m_functions[e % 4]) << i << " " << e;
        }
    }
}

}  // namespace
