// EventStages: the step's event stages over objects with native events (keyboard, mouse, step, other),
// the async queue's delivery of posted ds maps, and the live tiles of a room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/IAP/IAP_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Events.h"
#include "Files/Room/Room_Main.h"
#include "Files/Function/Function_IAP.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"
#include "ObjectWorld.h"

namespace {

// Event handlers are plain function pointers with no access to the fixture, so they report through
// this file-wide log. SetUp and TakeLog empty it.
std::vector<std::string> s_Log;
class EventStages;
// The way from a handler back to the running fixture. It is valid between SetUp and TearDown and
// null outside them, so a handler that uses it must run inside a test.
EventStages* s_World = nullptr;

// Writes an entry of the form "type.number" from the current event context, so the keyboard event
// for key 32 reads "5.32".
void Log(CInstance*, CInstance*)
{
    s_Log.push_back(std::to_string(Event_CurrentType) + "." + std::to_string(Event_CurrentNumber));
}

// The async event: its subtype, the map installed as async_load and whether that map exists.
void LogAsync(CInstance*, CInstance*)
{
    s_Log.push_back(std::to_string(Event_CurrentNumber) + " map " + std::to_string(Async_LoadMap) +
                    (DsMapGet(Async_LoadMap) != nullptr ? " live" : " gone"));
}

class EventStages : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        s_Log.clear();
        s_World = this;
        IO_Clear();
    }

    void TearDown() override
    {
        IO_Clear();
        // The tests write key and button state straight into this global, so it is zeroed here; a
        // key left down would raise events in the next test.
        std::memset(&IO_KeyState, 0, sizeof IO_KeyState);
        s_World = nullptr;
        ObjectWorld::TearDown();
    }

    // Hands over the entries and empties the log, so an expectation sees just the events raised
    // since the previous call.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log = s_Log;
        s_Log.clear();
        return log;
    }

public:
    int m_spawnObject = -1;
    // Public because SpawnOnce, a free function, calls it; m_spawnObject must be set first.
    CInstance* Spawn() { return AddInstance(m_spawnObject); }
};

// Step handler that adds an instance while the step pass is running. The static flag keeps it to
// one spawn in total, although the new instance carries the same handler.
void SpawnOnce(CInstance* self, CInstance* other)
{
    Log(self, other);
    static bool spawned = false;
    if (!spawned) {
        spawned = true;
        s_World->Spawn();
    }
}

}  // namespace

TEST_F(EventStages, KeyboardEventsComeInKeyThenAnyKeyOrder)
{
    int object = AddObject();
    // Types 5, 9 and 10 are keyboard, key press and key release. Subtype 0 stands for no key, 1
    // for any key and 32 for Space.
    for (int type : {5, 9, 10}) {
        for (int subtype : {0, 1, 32}) Define(object, type, subtype, Log);
    }
    AddInstance(object);
    Object_BuildEventLists();

    // Space is both held and newly pressed: the events of the key itself come first, then the
    // any-key ones. No release is recorded, so the release type reports 10.0.
    IO_KeyState.keyDown[32] = 1;
    IO_KeyState.keyPressed[32] = 1;
    HandleKeyboard();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"5.32", "9.32", "5.1", "9.1", "10.0"}));
    // Space is still held but no longer newly pressed, so the press type falls back to its no-key
    // event 9.0 while 5.32 and 5.1 go on.
    IO_KeyState.keyPressed[32] = 0;
    HandleKeyboard();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"5.32", "5.1", "9.0", "10.0"}));
    IO_KeyState.keyDown[32] = 0;
    HandleKeyboard();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"5.0", "9.0", "10.0"}));
}

TEST_F(EventStages, PressedButtonRaisesGlobalEventsInOrder)
{
    int object = AddObject();
    // Subtypes 13 and 56 are defined as well, so the expected list also proves that they stay
    // silent on a press. Note that 12 comes between 50 and 53.
    for (int subtype : {3, 12, 13, 50, 53, 56}) Define(object, 6, subtype, Log);
    AddInstance(object);
    Object_BuildEventLists();
    IO_KeyState.buttonDown[0][0] = 1;
    IO_KeyState.buttonPressed[0][0] = 1;
    HandleMouse();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"6.50", "6.12", "6.53"}));
    IO_KeyState.buttonDown[0][0] = 0;
    IO_KeyState.buttonPressed[0][0] = 0;
    HandleMouse();
    EXPECT_TRUE(TakeLog().empty());  // "No Button" is local: it needs the mouse over the instance
}

TEST_F(EventStages, InstanceMadeDuringTheStepWaitsForTheNextStep)
{
    int object = AddObject();
    Define(object, 3, 0, SpawnOnce);
    m_spawnObject = object;
    AddInstance(object);
    Object_BuildEventLists();
    // The handler adds a second instance during this pass, yet one entry is logged. The second
    // pass reaches both instances, which gives two.
    HandleStep(0);
    EXPECT_EQ(TakeLog().size(), 1u);
    HandleStep(0);
    EXPECT_EQ(TakeLog().size(), 2u);
}

TEST_F(EventStages, OutsideRoomOnceAndBoundaryEveryStep)
{
    int object = AddObject();
    Define(object, 7, 0, Log);
    Define(object, 7, 1, Log);
    CInstance* inst = AddInstance(object);
    // Left of the room. The first pass logs 7.0 and 7.1; the second logs just 7.1, because Outside
    // Room is raised on the change from inside to outside and Boundary for as long as the state
    // lasts.
    inst->i_x = -1.0f;
    inst->i_y = 10.0f;
    Object_BuildEventLists();
    HandleOther();
    HandleOther();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"7.0", "7.1", "7.1"}));
    inst->i_x = 10.0f;  // back inside: the next exit raises Outside Room again
    HandleOther();
    // Past the right edge. The pass made while the instance was inside added nothing to the log,
    // so both entries below come from this exit.
    inst->i_x = 700.0f;
    HandleOther();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"7.0", "7.1"}));
}

TEST_F(EventStages, AlarmCountsDownOnlyForListedObjects)
{
    int listed = AddObject();
    int unlisted = AddObject();
    Define(listed, 2, 0, Log);
    CInstance* a = AddInstance(listed);
    CInstance* b = AddInstance(unlisted);
    Object_BuildEventLists();
    // Traced for the listed object: 2 becomes 1 without an event, 1 becomes 0 and raises 2.0, and
    // the third pass takes 0 to -1 silently. The other object defines no alarm event, so its alarm
    // stays at 2.
    a->SetAlarm(0, 2);
    b->SetAlarm(0, 2);
    HandleAlarm();
    EXPECT_TRUE(TakeLog().empty());
    HandleAlarm();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"2.0"});
    EXPECT_EQ(a->GetAlarm(0), 0);
    EXPECT_EQ(b->GetAlarm(0), 2);
    HandleAlarm();
    EXPECT_EQ(a->GetAlarm(0), -1);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EventStages, PostedMapsAreDeliveredNewestFirstAndThenDeleted)
{
    int object = AddObject();
    Define(object, 7, 69, LogAsync);
    Define(object, 7, 66, LogAsync);
    AddInstance(object);
    Object_BuildEventLists();
    // Two separate maps posted with the same subtype, so the order of the log can be told from the
    // map ids alone.
    int first = BuildDsMap(1, "n", 1.0, nullptr);
    int second = BuildDsMap(1, "n", 2.0, nullptr);
    Async_PostDsMapEvent(first, 69);
    Async_PostDsMapEvent(second, 69);
    HandleAsyncEvents();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"69 map " + std::to_string(second) + " live",
                                                   "69 map " + std::to_string(first) + " live"}));
    // The handlers saw both maps live, so the deletion happens after their events. async_load is
    // back at -1 and the request list is empty.
    EXPECT_EQ(DsMapGet(first), nullptr);
    EXPECT_EQ(DsMapGet(second), nullptr);
    EXPECT_EQ(Async_LoadMap, -1);
    EXPECT_EQ(Async_RequestList, nullptr);

    PerformAsyncEvent(66);  // purchases raise their own events
    EXPECT_TRUE(TakeLog().empty());
}

// The store's answers are delivered by the async stage as the purchase event, with their map in iap_data
// (async_load stays unset) and deleted afterwards.
TEST_F(EventStages, PurchaseAnswersRaiseTheirOwnEventWithIapData)
{
    int object = AddObject();
    // A lambda without captures converts to the plain function pointer that Define takes. This one
    // looks up the map in IAP_Data and logs Async_LoadMap beside it.
    Define(object, 7, 66, [](CInstance*, CInstance*) {
        s_Log.push_back(std::to_string(Event_CurrentNumber) + " iap " + (DsMapGet(IAP_Data) != nullptr ? "live" : "gone") +
                        " async " + std::to_string(Async_LoadMap));
    });
    AddInstance(object);
    // A second instance of the object shows that the map outlives the first handler: both must log
    // it as live before it is deleted.
    AddInstance(object);
    Object_BuildEventLists();
    // The store state is global, so it is reset before the test and again at its end.
    IAP_Reset();
    InitIAPFunctions();
    IAP_OnStoreStatus(-1);
    HandleAsyncEvents();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"66 iap live async -1", "66 iap live async -1"}));
    EXPECT_EQ(DsMapGet(IAP_Data), nullptr);
    // A second pass finds nothing to deliver, so one answer raises the event in one pass.
    HandleAsyncEvents();
    EXPECT_TRUE(TakeLog().empty());
    IAP_Reset();
}

TEST_F(EventStages, RequestsHoldTheirDataAndHeaders)
{
    // Never deleted by the test: the request joins Async_RequestList and the async stage frees it.
    // Its four data bytes start as 0xFF, and its id is taken from a counter that then moves on by
    // one.
    HTTP_REQ_CONTEXT* request = new HTTP_REQ_CONTEXT("http://x/", 4, nullptr, nullptr, nullptr);
    EXPECT_EQ(request->data[3], 0xFF);
    EXPECT_EQ(request->contentLength, -1);
    EXPECT_EQ(request->id + 1, Async_NextRequestId);
    // A writable array, not a pointer to a literal. It mixes a repeated name, an empty value and a
    // line without a colon; the check is that parsing still leaves a header map.
    char headers[] = "HTTP/1.1 200 OK\r\nA: one\r\nA: two\r\nEmpty: \r\nnocolon\r\n";
    Async_ParseResponseHeaders(request, headers);
    ASSERT_NE(DsMapGet(request->headerMap), nullptr);
    // The map id is saved now because the request is freed by HandleAsyncEvents, and reading it
    // afterwards would touch freed memory.
    int map = request->headerMap;
    // A finished request without completion raises nothing and is deleted with its header map.
    request->state = ASYNC_STATE_FINISHED;
    HandleAsyncEvents();
    EXPECT_EQ(Async_RequestList, nullptr);
    EXPECT_EQ(DsMapGet(map), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Live tiles
// ---------------------------------------------------------------------------------------------------

TEST(Tiles, IdsOrderLookupAndLayers)
{
    // Tile ids come from a global counter; starting it at 500 makes the first tile added 501.
    Room_SetLastTileID(500);
    CRoom room;
    STile tile{};
    tile.width = tile.height = 10;
    tile.xscale = tile.yscale = 1.0f;
    const float depths[] = {100.0f, 200.0f, 100.0f};
    // One struct serves for all three tiles, so AddTile must keep its own copy. Ids 501, 502 and
    // 503 get x 0, 1 and 2, and the index returned is the count before the call.
    for (int i = 0; i < 3; ++i) {
        tile.depth = depths[i];
        tile.x = static_cast<float>(i);
        EXPECT_EQ(room.AddTile(&tile), i);
    }
    EXPECT_EQ(room.GetTile(0)->id, 501);
    EXPECT_EQ(room.GetTile(2)->id, 503);
    EXPECT_EQ(room.FindTile(502), 1);
    EXPECT_EQ(room.FindTile(9), -1);
    room.SortTiles();  // stable: 200, then the two of depth 100 in the order they were added
    EXPECT_EQ(room.GetTile(0)->id, 502);
    EXPECT_EQ(room.GetTile(1)->id, 501);
    EXPECT_EQ(room.GetTile(2)->id, 503);

    // Containment: the left and top edges are inside, the right and bottom ones outside; at equal
    // distance from two centres the lower index wins.
    EXPECT_EQ(room.FindTileAt(100.0f, 0.0f, 0.0f), 1);
    EXPECT_EQ(room.FindTileAt(100.0f, 1.5f, 5.0f), 1);
    // Tile 503 spans x from 2 to 12, so 12 is already outside it, and tile 501 ends at 10.
    EXPECT_EQ(room.FindTileAt(100.0f, 12.0f, 5.0f), -1);
    EXPECT_EQ(room.FindTileAt(100.0f, 2.0f, 10.0f), -1);
    room.GetTile(1)->xscale = -1.0f;
    EXPECT_EQ(room.FindTileAt(100.0f, 0.5f, 1.0f), -1);  // a negative scale contains no point
    EXPECT_EQ(room.FindTileAt(100.0f, 3.0f, 1.0f), 2);

    // Moves tiles 501 and 503 to depth 50 together, leaving 502 alone at 200.
    room.SetTileLayerDepth(100.0f, 50.0f);
    room.HideTileLayer(50.0f);
    EXPECT_FALSE(room.GetTile(2)->visible);
    // The point lies in 503, which goes although it is hidden. Tile 501 has a negative scale,
    // contains no point and therefore stays.
    room.DeleteTilesAt(50.0f, 3.0f, 3.0f);
    EXPECT_EQ(room.GetTileCount(), 2);
    room.DeleteTileLayer(200.0f);
    ASSERT_EQ(room.GetTileCount(), 1);
    room.DeleteTile(0);
    EXPECT_EQ(room.GetTileCount(), 0);
    room.DeleteTile(0);  // outside the live range: nothing
    // The emptied list starts again at index 0, but the id counter is not wound back: the new tile
    // is 504.
    EXPECT_EQ(room.AddTile(&tile), 0);
    EXPECT_EQ(room.GetTile(0)->id, 504);

    // Stored records take ids from the same counter; clearing leaves an empty block.
    EXPECT_EQ(room.AddTileRecord(0, 0, 0, 8, 8, 1, 2, 3, 1.0f, 1.0f, 0xFFFFFFFFu), 505);
    room.ClearTileRecords();
    room.AddTileRecord(0, 0, 0, 8, 8, 1, 2, 3, 1.0f, 1.0f, 0xFFFFFFFFu);
    EXPECT_EQ(room.GetTileRecords()->count, 1u);
}

TEST(Tiles, NewRoomDefaultsAndScroll)
{
    CRoom room;
    EXPECT_EQ(room.GetWidth(), 640);
    EXPECT_EQ(room.GetSpeed(), 30);
    EXPECT_EQ(room.GetColour(), 0xC0C0C0u);
    EXPECT_TRUE(room.GetShowColour());
    const SRoomView* view = room.GetView(7);
    EXPECT_EQ(view->hborder, 32);
    EXPECT_EQ(view->hspeed, -1);
    EXPECT_EQ(view->surface_id, -1);
    SRoomBackground* b = room.GetBackground(0);
    EXPECT_EQ(b->index, -1);
    EXPECT_TRUE(b->htiled);
    b->hspeed = 2.5f;
    // Two scrolls add hspeed to x twice: 0 + 2.5 + 2.5 = 5.
    room.ScrollBackgrounds();
    room.ScrollBackgrounds();
    EXPECT_FLOAT_EQ(b->x, 5.0f);  // invisible layers move too
}
