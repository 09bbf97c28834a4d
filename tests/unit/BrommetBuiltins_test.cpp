// The maker-platform group: its registered names and argument counts, the achievement cache file, virtual
// keys, URL checks, the stubs of absent services, the pause event and the script-callback queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Brommet_Functions.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/IO_Main.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/AchievementCache.h"
#include "Files/Run/PauseEvent.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/ScriptCallback.h"
#include "Files/Support/Support_Data_Structures.h"
#include "TempSaveArea.h"

namespace {

// The builtin table and the achievement queue are global, so this fixture empties both around a
// test. The save area comes up first because registering the group reads the achievement cache
// file from it, and it goes down last.
class BrommetBuiltins : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        // Ids are handed out from the table's current end. Without this call, entries left by
        // another test would shift the ids and the total that the registration test compares.
        Builtin_FreeAll();
        InitBrommetFunctions();
    }
    void TearDown() override
    {
        AchievementCache_Clear();
        Builtin_FreeAll();
        TempSaveArea::TearDown();
    }

    // What a call prints on the console (reports included).
    static std::string Output(const char* name, std::initializer_list<OwnedValue> args, OwnedValue* result = nullptr)
    {
        // The capture covers just the one call, so reports of neighbouring calls cannot slip into
        // the text. The result is copied out because r ends with this function.
        testing::internal::CaptureStdout();
        OwnedValue r = CallBuiltin(name, args);
        std::string out = testing::internal::GetCapturedStdout();
        if (result != nullptr) Value_Copy(&result->v, &r.v);
        return out;
    }

    // Builds the bytes of a cache file from (kind, (name, value)) records. A record is the kind in
    // four bytes, the name, a zero byte and the value in four bytes. {1, {"score", 100}} becomes
    // 01 00 00 00, "score", 00, 64 00 00 00, which is 14 bytes.
    static std::string CacheBytes(const std::vector<std::pair<uint32_t, std::pair<std::string, uint32_t>>>& records)
    {
        std::string bytes;
        auto u32 = [&](uint32_t v) {
            // The lowest byte goes first whatever the host's byte order, so 0x3f800000 is stored
            // as 00 00 80 3f.
            for (int i = 0; i < 4; ++i) bytes += char(v >> (8 * i));
        };
        for (const auto& r : records) {
            u32(r.first);
            bytes += r.second.first;
            bytes += '\0';
            u32(r.second.second);
        }
        return bytes;
    }
};

// Both halves count: the value must be of the string kind and its character pointer must be null.
// An allocated empty string does not pass.
bool HasNoText(const OwnedValue& v)
{
    return Value_IsString(&v.v) && v.v.str == nullptr;
}

// Checks the table by lookup alone, without running a routine. A changed argument count, a lost
// alias or an entry added anywhere in the table shows up here, and the totals and ids below then
// have to be updated with it.
TEST_F(BrommetBuiltins, RegisteredNamesAndCountsFollowTheTable)
{
    // A sample along the whole table: aliases share the routine of their modern names.
    const std::pair<const char*, int> expected[] = {
        {"Brommet_AddVirtualKey", 5}, {"virtual_key_add", 5}, {"achievement_post", 2},
        {"achievement_load_leaderboard", 4}, {"cloud_synchronise", 0}, {"url_open_full", 3},
        {"ads_enable", 3}, {"Brommet_EnableAds", 5}, {"clickable_add_ext", 8}, {"os_get_info", 0},
        {"facebook_post_message", 7}, {"md5_string_utf8", 1}, {"sha1_file", 1}, {"analytics_event_ext", -1},
        {"winphone_tile_cycle_images", -1}, {"redidodavoLoad", 1}, {"extension_stubfunc_string", 0},
        {"xboxone_chat_set_muted", 1}, {"xboxone_fire_event", -1}, {"device_mouse_raw_x", 1},
    };
    for (const auto& [name, count] : expected) {
        int id = -1;
        // An assertion that stops the test, because id stays -1 when the name is not found and the
        // count lookup would then be asked about that.
        ASSERT_TRUE(Function_FindId(name, &id)) << name;
        EXPECT_EQ(Function_GetArgCount(id), count) << name;
    }
    // Equal routine pointers prove that two names are aliases without calling either, so no
    // address is opened and no achievement is posted.
    EXPECT_EQ(RoutineOf("url_open"), RoutineOf("Brommet_OpenURL"));
    EXPECT_EQ(RoutineOf("achievement_post"), RoutineOf("Brommet_PostAchievement"));
    EXPECT_EQ(RoutineOf("virtual_key_hide"), RoutineOf("Brommet_HideVirtualKey"));
    EXPECT_EQ(RoutineOf("device_mouse_x"), RoutineOf("Brommet_MouseX"));
    EXPECT_EQ(RoutineOf("device_mouse_check_button_released"), RoutineOf("Brommet_MouseCheckButtonReleased"));
    // The fourteen purchase builtins come first, then the group's table of 249 entries.
    EXPECT_EQ(Builtin_Count(), 14 + 249);
    // Ids follow the order of registration: the purchase builtins take 0 to 13, so the group's
    // first entry gets 14 and its last 14 + 248 = 262. Looking up both ends of both ranges catches
    // an entry that was inserted, removed or moved across a boundary.
    int id = -1;
    ASSERT_TRUE(Function_FindId("iap_activate", &id));
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(Function_FindId("iap_files_purchased", &id));
    EXPECT_EQ(id, 13);
    ASSERT_TRUE(Function_FindId("Brommet_AddVirtualKey", &id));
    EXPECT_EQ(id, 14);
    ASSERT_TRUE(Function_FindId("xboxone_chat_set_muted", &id));
    EXPECT_EQ(id, 14 + 248);
}

// The first half compares plain results, the second half goes through a table of calls whose
// reports matter. A script that asks for an absent service gets a fixed answer or a console line
// and carries on.
TEST_F(BrommetBuiltins, StubsAnswerAsTheirServicesAreAbsent)
{
    EXPECT_EQ(CallBuiltin("xboxone_get_user_count", {}).Real(), -1);
    EXPECT_EQ(CallBuiltin("clickable_exists", {Real(1)}).Real(), 0);
    EXPECT_TRUE(HasNoText(CallBuiltin("redidodavoIsLoaded", {})));
    EXPECT_EQ(CallBuiltin("facebook_status", {}).Text(), "IDLE");
    EXPECT_EQ(CallBuiltin("facebook_request_read_permissions", {Real(1)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("url_get_domain", {Real(0)}).Text(), "localhost");
    EXPECT_EQ(CallBuiltin("achievement_available", {}).Real(), 0);
    EXPECT_EQ(CallBuiltin("os_get_region", {}).Text(), "us");
    EXPECT_EQ(CallBuiltin("window_has_focus", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("Brommet_GetPlatform", {}).Real(), 6);
    EXPECT_EQ(CallBuiltin("device_mouse_raw_x", {Real(10)}).Real(), 0);
    // The comparison below is "not smaller" and not "greater", since two calls in a row may fall
    // on the same timer value.
    double before = CallBuiltin("get_timer", {}).Real();
    EXPECT_GE(CallBuiltin("get_timer", {}).Real(), before);

    // The cloud builtins answer the request counter without advancing it.
    double first = CallBuiltin("cloud_string_save", {Text("data"), Text("desc")}).Real();
    EXPECT_EQ(first, Async_NextRequestId);
    EXPECT_EQ(CallBuiltin("cloud_string_save", {Text("data"), Text("desc")}).Real(), first);

    struct SCase {
        const char* name;
        std::vector<const char*> args;  // "#n" is the real n
        const char* printed;
    };
    // The two file addresses differ in the letter case of the scheme and are both refused, so the
    // check ignores case. "nowhere.txt" has no scheme and names no file in the save area or the
    // bundle, so it ends at the missing-protocol report, unlike "manual.html" in the opener test.
    const SCase cases[] = {
        {"winphone_tile_count", {"five"}, "incorrect arguments to winphone_tile_count( count )\n"},
        {"winphone_tile_title", {"hello"}, "Windows Phone functionality not supported on this platform\n"},
        {"winphone_tile_background_colour", {"x"}, "incorrect arguments to winphone_tile_background_color( color )\n"},
        {"ads_move", {"#1", "#2", "#5"}, "Illegal advertising slot number"},
        {"achievement_post", {"#1", "#2"}, "Illegal argument type"},
        {"cloud_file_save", {"#1", "x"}, "Illegal argument type"},
        {"analytics_event_ext", {"ev", "key", "str"}, "malformed analytics parameter must be string, number pair"},
        {"url_open", {"file:/etc/passwd"}, "file URI protocol not support."},
        {"url_open", {"FILE:/x"}, "file URI protocol not support."},
        {"url_open", {"nowhere.txt"}, "Protocol missing from URL."},
        {"achievement_event", {"x"}, "Calling F_Brommet_AchievementEvent\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OwnedValue> values;
        testing::internal::CaptureStdout();
        std::vector<Value> args;
        // Turns the table's text into values: "#5" becomes the real 5, read from the character
        // after the mark, while "x" stays a string. This lets one list of C strings mix both
        // kinds.
        for (const char* a : c.args) args.push_back(a[0] == '#' ? Value_MakeReal(std::stod(a + 1)) : Value_MakeString(a));
        Value result = Value_MakeReal(0);
        CallBuiltinOn(c.name, &result, int(args.size()), args.data());
        std::string out = testing::internal::GetCapturedStdout();
        // Searches for a fragment, because several of the expected texts are given without their
        // line end or whatever surrounds them.
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        // These are plain values without an owner, so the string arguments and the result have to
        // be released by hand in each round.
        for (Value& a : args) Value_Free(&a);
        Value_Free(&result);
    }
}

TEST_F(BrommetBuiltins, VirtualKeysTakeAndFreeSlots)
{
    // The key slots are global. They are emptied before the first add so that it takes slot 0 and
    // answers handle 1.
    IO_Init();
    IO_DeleteAllVirtualKeys();
    // Each number is cut to a whole one before the edges are computed: x 10.9 and width 30.7
    // become 10 and 30, so right is 40, while adding first would give 41.6 and so 41. Bottom is 20
    // + 40 = 60.
    EXPECT_EQ(CallBuiltin("virtual_key_add", {Real(10.9), Real(20.2), Real(30.7), Real(40.1), Real(65)}).Real(), 1);
    // A handle is the slot number plus one, so handle 1 is slot 0. The reference stays on that
    // slot, and the later show and delete calls are seen through it.
    const SVirtualKey& key = IO_VirtualKeys[0];
    EXPECT_EQ(key.x, 10);
    EXPECT_EQ(key.right, 40);
    EXPECT_EQ(key.bottom, 60);
    EXPECT_EQ(key.key, 65);
    EXPECT_EQ(key.flags, IO_VIRTUAL_KEY_IN_USE);
    CallBuiltin("virtual_key_show", {Real(1)});
    EXPECT_EQ(key.flags, IO_VIRTUAL_KEY_IN_USE | IO_VIRTUAL_KEY_SHOWN);
    CallBuiltin("virtual_key_delete", {Real(1)});
    EXPECT_EQ(key.flags, 0);
    // The slot deleted above is free again, so the handles run from 1 up to the number of slots
    // with no gap. One more add finds nothing free and answers 0, which is therefore not a handle.
    for (int i = 1; i <= IO_VirtualKeyCount; ++i)
        EXPECT_EQ(CallBuiltin("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(65)}).Real(), i);
    EXPECT_EQ(CallBuiltin("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(65)}).Real(), 0);
    // 0 and the slot count plus one are the nearest handles outside the valid range on either
    // side. Both must be reported, not used as an index.
    EXPECT_NE(Output("virtual_key_show", {Real(0)}).find("Illegal virtual key handle"), std::string::npos);
    EXPECT_NE(Output("virtual_key_show", {Real(IO_VirtualKeyCount + 1)}).find("Illegal virtual key handle"),
              std::string::npos);
    // The fixture does not touch the key slots, so the full set made here is removed by the test
    // itself.
    IO_DeleteAllVirtualKeys();
}

// The opener is a lambda without captures, so what it receives has to be recorded in a variable
// outside the test.
std::vector<std::string> s_Opened;

// Any address with a scheme goes to the opener unchanged; a game file's name opens it as a file
// address, from the save area before the bundle.
TEST_F(BrommetBuiltins, UrlOpenHandsAddressesAndGameFilesToTheOpener)
{
    s_Opened.clear();
    Platform_SetUrlOpener([](const char* url) { s_Opened.push_back(url); });
    // "manual.html" exists in the bundle alone and "both.txt" in both places, so the resulting
    // address tells which folder was searched first.
    WriteRaw(root + "/assets/manual.html", "m");
    WriteRaw(root + "/assets/both.txt", "b");
    WriteRaw(SaveDir() + "both.txt", "s");
    const std::pair<const char*, std::string> cases[] = {
        {"mailto:support@example.org", "mailto:support@example.org"},
        {"https://example.org/a b?c=d", "https://example.org/a b?c=d"},
        {"steam://run/480", "steam://run/480"},
        {"manual.html", "file://" + root + "/assets/manual.html"},
        {"both.txt", "file://" + SaveDir() + "both.txt"},
    };
    for (const auto& [address, url] : cases) {
        SCOPED_TRACE(address);
        // An empty console output shows that the address was accepted without a report.
        EXPECT_EQ(Output("url_open", {Text(address)}), "");
        // Stops the test when nothing was opened, since back() on an empty vector is undefined.
        ASSERT_FALSE(s_Opened.empty());
        EXPECT_EQ(s_Opened.back(), url);
    }
    // Looking at the last entry alone would miss an address handed over twice. Five cases must
    // leave exactly five entries.
    EXPECT_EQ(s_Opened.size(), std::size(cases));
    // The opener is global. Left in place, it would go on recording the addresses of later tests.
    Platform_SetUrlOpener(nullptr);
}

// cloud_file_save hands out the request id for a file it reads whole; a name found nowhere, or whose path
// does not fit the cloud's 1024 bytes, prints the failure with the name.
TEST_F(BrommetBuiltins, CloudFileSaveOpensTheFileFirst)
{
    WriteRaw(SaveDir() + "cloud.txt", "text");
    OwnedValue result;
    EXPECT_EQ(Output("cloud_file_save", {Text("cloud.txt"), Text("d")}, &result), "");
    EXPECT_EQ(result.Real(), Async_NextRequestId);
    // A name found nowhere is printed as the script gave it, whereas the folder below is found
    // first and so appears with its full path. In both cases the result is 0 and no request id is
    // handed out.
    EXPECT_EQ(Output("cloud_file_save", {Text("none.txt"), Text("d")}, &result), "ERROR!!! :: Failed to open file: none.txt\n");
    EXPECT_EQ(result.Real(), 0);
    // A folder opens but cannot be read: it fails with its path, and nothing is saved.
    std::filesystem::create_directory(SaveDir() + "folder");
    EXPECT_EQ(Output("cloud_file_save", {Text("folder"), Text("d")}, &result),
              "ERROR!!! :: Failed to open file: " + SaveDir() + "folder\n");
    EXPECT_EQ(result.Real(), 0);

    std::string name;
    // Five folders of 200 letters and a slash make 1005 characters, and "deep.txt" brings the name
    // to 1013. Each part stays below the usual Linux limit of 255 bytes, so the file can really
    // exist and just the length of the whole path is at fault.
    for (int i = 0; i < 5; ++i) name += std::string(200, char('a' + i)) + "/";
    name += "deep.txt";
    WriteRaw(SaveDir() + name, "deep");
    // Guards the premise: if the save directory's path were too short, the whole path would fit in
    // 1024 bytes and the failure expected below would not come.
    ASSERT_GE(SaveDir().size() + name.size(), 1024u);
    EXPECT_EQ(Output("cloud_file_save", {Text(name.c_str()), Text("d")}, &result),
              "ERROR!!! :: Failed to open file: " + name + "\n");
    EXPECT_EQ(result.Real(), 0);
}

// A finished cloud request raises the cloud event (67); its map holds the request's data by its status, read
// to the request's data length and not to the end of its block.
std::vector<std::pair<int, std::map<std::string, std::string>>> s_CloudEvents;

// Strings come out in quotes and numbers bare, so the number 0 reads 0 and the text "0" reads '0'.
// The expected tables depend on this to check a field's kind along with its value. A string
// without characters reads ''.
std::string Shown(const Value* v)
{
    if (Value_IsString(v)) return "'" + std::string(v->str != nullptr ? v->str : "") + "'";
    char number[32];
    std::snprintf(number, sizeof number, "%g", v->real);
    return number;
}

// Copies the event's map into ordinary strings while the observer runs. The test compares after
// HandleAsyncEvents has returned and so does not depend on how long the map lives.
void OnCloudEvent(int type)
{
    std::map<std::string, std::string> fields;
    CDS_MapIterator walk;
    for (SMapEntry* e = walk.First(DsMapGet(Async_LoadMap)); e != nullptr; e = walk.Next()) fields[Shown(&e->key)] = Shown(&e->value);
    s_CloudEvents.emplace_back(type, fields);
}

// For a positive status the data up to its first zero byte is the result. For 0 the first part is
// the description and the part after the zero byte the result, so "local\0remote" gives both and
// "conflict" leaves the result empty. For -1 the data is the error text. Fields that do not apply
// hold the number 0, not an empty string.
TEST_F(BrommetBuiltins, CloudCompletionMapFollowsTheStatus)
{
    struct Case {
        int status;
        std::string data;
        const char* error;
        const char* result;
        const char* description;
    } const cases[] = {
        {200, "saved", "0", "'saved'", "0"},
        {1, std::string("one\0two", 7), "0", "'one'", "0"},
        {0, std::string("local\0remote", 12), "0", "'remote'", "'local'"},
        {0, "conflict", "0", "''", "'conflict'"},
        {0, "", "0", "''", "''"},
        {-1, "offline", "'offline'", "0", "0"},
    };
    HandleAsyncEvents();  // what earlier work left queued
    Async_EventObserver = OnCloudEvent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        s_CloudEvents.clear();
        auto* request = new HTTP_REQ_CONTEXT(nullptr, 32, CloudRequest_Complete, nullptr, nullptr);
        // The cases are at most 12 bytes long and fit the 32 asked for. The explicit length
        // carries zero bytes inside the data across, and no zero byte is added after it.
        std::memcpy(request->data, c.data.data(), c.data.size());
        request->dataLength = int32_t(c.data.size());
        request->httpStatus = c.status;
        // Marking the request finished by hand takes the place of a transfer, so the next
        // HandleAsyncEvents goes straight to its completion.
        request->state = ASYNC_STATE_FINISHED;
        // The id is read now because HandleAsyncEvents takes the finished request off the list,
        // and the pointer is not used after that.
        int id = request->id;
        HandleAsyncEvents();
        ASSERT_EQ(s_CloudEvents.size(), 1u);
        EXPECT_EQ(s_CloudEvents[0].first, 67);
        const std::map<std::string, std::string> expected = {
            {"'id'", std::to_string(id)},          {"'errorString'", c.error},        {"'resultString'", c.result},
            {"'status'", std::to_string(c.status)}, {"'description'", c.description},
        };
        EXPECT_EQ(s_CloudEvents[0].second, expected);
    }
    // The observer is global. Left set, it would collect the events of later tests too.
    Async_EventObserver = nullptr;
    EXPECT_EQ(Async_RequestList, nullptr);
}

// Goes through the life of the cache file: a complete file, two damaged ones, delivery entry by
// entry, and the upper limit of the queue.
TEST_F(BrommetBuiltins, AchievementCacheFileIsReadBoundedAndRewritten)
{
    AchievementCache_Clear();
    std::string good = CacheBytes({{1, {"score", 100}}, {2, {"ach", 0x3f800000}}, {7, {"odd", 3}}});
    EXPECT_STREQ(AchievementCache_FileName(), "playerachievementcache.dat");
    WriteRaw(SaveDir() + AchievementCache_FileName(), good);
    AchievementCache_Read();
    // The record of kind 7 counts as well. Reading does not judge the kind; that happens when the
    // entry's turn comes in AchievementCache_Process.
    EXPECT_EQ(AchievementCache_Count(), 3);
    EXPECT_EQ(ReadRaw(SaveDir() + AchievementCache_FileName()), good);
    // Besides its name a record takes 9 bytes: 4 for the kind, 1 for the zero byte and 4 for the
    // value. The three names of 5, 3 and 3 letters give 14 + 12 + 12 = 38.
    EXPECT_EQ(good.size(), size_t((5 + 9) + (3 + 9) + (3 + 9)));

    // A record cut short (no zero byte, or no room for its value) ends the reading, without a word.
    AchievementCache_Clear();
    // Adds eight bytes, a kind and "name" without its zero byte. The three complete records in
    // front must survive.
    WriteRaw(SaveDir() + AchievementCache_FileName(), good + std::string("\x01\0\0\0name", 8));
    testing::internal::CaptureStdout();
    AchievementCache_Read();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(AchievementCache_Count(), 3);
    AchievementCache_Clear();
    // Here the name is complete but just one of the value's four bytes follows, so the record is
    // not taken and the count stays 0.
    WriteRaw(SaveDir() + AchievementCache_FileName(), std::string("\x01\0\0\0a\0\x05", 7));
    testing::internal::CaptureStdout();
    AchievementCache_Read();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(AchievementCache_Count(), 0);

    // With a service: sent in order, a delivered entry leaves the file; an unknown kind is dropped with a pause.
    AchievementCache_Clear();
    WriteRaw(SaveDir() + AchievementCache_FileName(), good);
    AchievementCache_Read();
    AchievementCache_SetAvailable(true);
    testing::internal::CaptureStdout();
    // The first call posts the entry at the head and moves the state to 1, waiting. SetState(2)
    // plays the service's answer that it was delivered, and the next call removes the entry, so 3
    // becomes 2. The same pair of steps then clears "ach".
    AchievementCache_Process();
    EXPECT_EQ(AchievementCache_GetState(), 1);
    AchievementCache_SetState(2);
    AchievementCache_Process();
    EXPECT_EQ(AchievementCache_Count(), 2);
    AchievementCache_Process();  // the progress posting
    AchievementCache_SetState(2);
    AchievementCache_Process();
    AchievementCache_Process();  // kind 7: dropped
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Post High Score score"), std::string::npos);
    EXPECT_NE(out.find("Post Achievement ach"), std::string::npos);
    EXPECT_EQ(AchievementCache_Count(), 0);
    EXPECT_EQ(AchievementCache_GetState(), 4);
    // The file is emptied and not removed: this form of file_size throws when there is no file.
    EXPECT_EQ(std::filesystem::file_size(SaveDir() + AchievementCache_FileName()), 0u);
    // Availability is global and must not stay on for the tests that follow.
    AchievementCache_SetAvailable(false);

    // Tries to add five entries more than the queue holds. The count stops at the limit.
    for (int i = 0; i < ACHIEVEMENT_CACHE_MAX + 5; ++i) AchievementCache_Add(1, "s", uint32_t(i));
    EXPECT_EQ(AchievementCache_Count(), ACHIEVEMENT_CACHE_MAX);
}

// The registration reads the file, before any frame; the shut-down writes the queue back over whatever the
// game left in the file.
TEST_F(BrommetBuiltins, AchievementCacheIsReadAtRegistrationAndWrittenAtShutDown)
{
    AchievementCache_Clear();
    std::string cache = CacheBytes({{1, {"score", 100}}, {2, {"ach", 7}}});
    WriteRaw(SaveDir() + AchievementCache_FileName(), cache);
    // SetUp has already registered the group, but before this file was written. Registering again
    // makes the read happen with the file in place.
    Builtin_FreeAll();
    InitBrommetFunctions();
    EXPECT_EQ(AchievementCache_Count(), 2);
    // Different bytes go into the file first, so finding the records again proves that the
    // shut-down wrote them from memory.
    WriteRaw(SaveDir() + AchievementCache_FileName(), "game bytes");
    BrommetFunctions_Shutdown();
    EXPECT_EQ(ReadRaw(SaveDir() + AchievementCache_FileName()), cache);
}

// A request alone changes nothing a script can see. The next update turns the pause on and prints
// it, and the update after that turns it off again, so a script sees os_is_paused answer 1 between
// exactly two updates.
TEST_F(BrommetBuiltins, PauseEventLastsOneFrame)
{
    testing::internal::CaptureStdout();
    PauseEvent_Request();
    BrommetFunctions_Update();
    EXPECT_EQ(CallBuiltin("os_is_paused", {}).Real(), 1);
    BrommetFunctions_Update();
    EXPECT_EQ(CallBuiltin("os_is_paused", {}).Real(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Pause event has been registered for this frame\n"), std::string::npos);
    EXPECT_NE(out.find("Pause event has been unregistered\n"), std::string::npos);
}

TEST_F(BrommetBuiltins, MalformedCallbackPostingsAreDropped)
{
    // Postings whose script index is not a real of at least 0 are dropped; nothing runs and the queue ends empty.
    Value args[2] = {Value_MakeString("a"), Value_MakeReal(2)};
    ScriptCallback_Post(-1, 2, args);
    ScriptCallback_Dispatch();
    // The text is released after the dispatch, so a posting that still referred to it could not
    // reach freed memory while the queue was worked off.
    Value_Free(&args[0]);
    // There is no value to compare. The test passes by coming this far without a crash.
    SUCCEED();
}

}  // namespace

// The GUI layer's size, pointer positions in GUI units, the application surface switches and the player.
class BrommetPresentation : public BrommetBuiltins {
protected:
    void SetUp() override
    {
        BrommetBuiltins::SetUp();
        // The window size is global. It is kept here and put back in TearDown, and the 640 by 480
        // set below is the base of the expected numbers in the tests.
        m_SavedWindow = g_WindowSize;
        g_WindowSize.width = 640;
        g_WindowSize.height = 480;
        Room_ResetDrawState();
        Run_InitGlobals();
    }
    void TearDown() override
    {
        g_WindowSize = m_SavedWindow;
        Room_ResetDrawState();
        Run_InitGlobals();
        IO_PointerPositions[0] = SIOPoint{};
        BrommetBuiltins::TearDown();
    }
    SWindowSizeState m_SavedWindow;
};

TEST_F(BrommetPresentation, GUISizeAndPointerInGUIUnits)
{
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).Real(), 640);
    // Sizes are cut to whole numbers, so 768.9 becomes 768.
    EXPECT_EQ(CallBuiltin("display_set_gui_size", {Real(1024), Real(768.9)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).Real(), 1024);
    EXPECT_EQ(CallBuiltin("display_get_gui_height", {}).Real(), 768);
    // After maximising, the width follows the window again (640) and the two arguments are kept as
    // scales. No offsets were passed, so they hold the unset mark and not 0.
    CallBuiltin("display_set_gui_maximise", {Real(2), Real(3)});
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).Real(), 640);
    EXPECT_TRUE(Room_GUI.maximise);
    EXPECT_EQ(Room_GUI.scaleX, 2.0f);
    EXPECT_EQ(Room_GUI.scaleY, 3.0f);
    EXPECT_EQ(Room_GUI.offsetX, GUI_OFFSET_UNSET);

    IO_PointerPositions[0].x = 101;
    IO_PointerPositions[0].y = 51;
    // Negative sizes drop the explicit GUI size, so GUI units equal window pixels and 101 stays
    // 101.
    CallBuiltin("display_set_gui_size", {Real(-1), Real(-1)});
    EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {Real(0)}).Real(), 101);
    // Positions scale by GUI size over window size: x is 101 * 1280 / 640 = 202, and y is 51 * 240
    // / 480 = 25.5, cut to 25.
    CallBuiltin("display_set_gui_size", {Real(1280), Real(240)});
    EXPECT_EQ(CallBuiltin("device_mouse_x_to_gui", {Real(0)}).Real(), 202);
    EXPECT_EQ(CallBuiltin("device_mouse_y_to_gui", {Real(0)}).Real(), 25);
    // A device outside 0..9 leaves the result alone.
    Value result = Value_MakeReal(-7);
    Value device = Value_MakeReal(10);
    CallBuiltinOn("device_mouse_x_to_gui", &result, 1, &device);
    EXPECT_EQ(result.real, -7);
    testing::internal::CaptureStdout();
    CallBuiltinOn("device_mouse_y_to_gui", &result, 0, &device);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Too few arguments to device_mouse_y_to_gui()"),
              std::string::npos);

    int gx = 0, gy = 0;
    // The same scaling through the window function: 320 * 1280 / 640 = 640 and 240 * 240 / 480 =
    // 120.
    GR_Window_WindowToGUI(320, 240, &gx, &gy);
    EXPECT_EQ(gx, 640);
    EXPECT_EQ(gy, 120);
}

TEST_F(BrommetPresentation, ApplicationSurfaceSwitchesAndPosition)
{
    EXPECT_EQ(CallBuiltin("application_surface_is_enabled", {}).Real(), 1);
    // Gives the surface a size that differs from the window's. Disabling it must then keep exactly
    // these numbers as the saved size.
    Run_ApplicationSurface.width = 300;
    Run_ApplicationSurface.height = 200;
    CallBuiltin("application_surface_enable", {Real(0)});
    EXPECT_EQ(CallBuiltin("application_surface_is_enabled", {}).Real(), 0);
    EXPECT_EQ(Run_ApplicationSurface.savedWidth, 300);
    EXPECT_EQ(Run_ApplicationSurface.savedHeight, 200);
    // 0.4 counts as off and 0.6 below as on, so the switch is not decided by cutting to a whole
    // number, which would make both 0.
    CallBuiltin("application_surface_draw_enable", {Real(0.4)});
    EXPECT_FALSE(Run_ApplicationSurface.autoDraw);
    // The result is 0 also for a caller whose result starts undefined, as compiled code's does.
    Value result = Value_MakeUndefined();
    Value on = Value_MakeReal(0.6);
    CallBuiltinOn("application_surface_draw_enable", &result, 1, &on);
    EXPECT_TRUE(Run_ApplicationSurface.autoDraw);
    EXPECT_TRUE(Value_IsReal(&result));
    EXPECT_EQ(result.real, 0);

    OwnedValue position = CallBuiltin("application_get_position", {});
    // The kind and the shape of the array are asserted before its values are read, because a wrong
    // kind or a shorter row would make the loop below read past what is there.
    ASSERT_EQ(Value_GetKind(&position.v), VALUE_ARRAY);
    const ValueArray* array = Value_GetArray(&position.v);
    ASSERT_EQ(array->rowCount, 1);
    ASSERT_EQ(array->rows[0].length, 4);
    const double expected[] = {0, 0, 640, 480};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(array->rows[0].values[i].real, expected[i]) << i;
}

TEST_F(BrommetPresentation, ReleaseModeAndPlayer)
{
    // The fixture registers just its own group, so the grid builtins are added here to give the
    // mode switch something to act on.
    InitDsFunctions();
    TRoutine checked = RoutineOf("ds_grid_set");
    CallBuiltin("qvl_release_mode", {Real(1)});
    // Release mode exchanges the routine behind an unchanged name, and switching back must restore
    // the very same pointer.
    EXPECT_NE(RoutineOf("ds_grid_set"), checked);
    CallBuiltin("qvl_release_mode", {Real(0)});
    EXPECT_EQ(RoutineOf("ds_grid_set"), checked);

    EXPECT_EQ(CallBuiltin("kjg_player_restarted", {}).Real(), 0);
    EXPECT_TRUE(HasNoText(CallBuiltin("kjg_player_launch_args", {})));
    // Three arguments where the call in the next test passes four. The builtin reports this and
    // leaves no game waiting.
    Value args[3] = {Value_MakeString("other.unx"), Value_MakeReal(0), Value_MakeReal(0)};
    Value result = Value_MakeReal(0);
    testing::internal::CaptureStdout();
    CallBuiltinOn("kjg_player_run", &result, 3, args);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Incorrect arguments to player_run()"), std::string::npos);
    EXPECT_EQ(Run_NextGame, nullptr);
    Value_Free(&args[0]);
}

// The game to start is looked for in the save area under its own name, then in the bundle: without HOME the
// save area's path is the bare name, and a game that only the bundle holds is still started from the bundle.
TEST_F(BrommetPresentation, PlayerRunTakesTheBundlesGameWhenTheSaveAreaLacksIt)
{
    // HOME is removed before the stored save path is freed, so a path built after this cannot
    // contain it.
    unsetenv("HOME");
    Platform_FreeSavePrePend();
    WriteRaw(root + "/assets/second.unx", "x");
    char bundle[1024];
    ASSERT_TRUE(LoadSave_BundleFileName(bundle, sizeof bundle, "second.unx"));
    CallBuiltin("kjg_player_run", {Text("second.unx"), Text(""), Real(0), Real(0)});
    // Checked before the text comparison so that a refused start is reported as a missing game.
    ASSERT_NE(Run_NextGame, nullptr);
    EXPECT_STREQ(Run_NextGame, bundle);
    CommandLine_BuildRestart();
    CommandLine_Parse("");
    // The restart flag is global and is lowered so that it does not reach later tests.
    Run_RestartFlag = false;
}
