// The store platform: the runner without its library, and with the test tree's stand-in library loaded
// through the real loader: start-up, the pump, statistics, leaderboards, cloud files, overlay, persona
// names, screenshots and workshop items through the real builtins, and the async maps they deliver.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Steam.h"
#include "Files/IO/Whitelist.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "StoreStandIn.h"
#include "TempSaveArea.h"

namespace {

// One delivered async map: its kind and its entries as texts (reals "%g", 64-bit integers "i:%lld").
struct SEvent {
    // The event kind exactly as the observer got it; a leaderboard upload, for example, is
    // expected to arrive as 69.
    int type;
    std::map<std::string, std::string> fields;
    // Unlike the map's own operator, this works on a const event and adds nothing. An absent key
    // gives "<missing>", so a test can tell an entry that was never written from one that holds an
    // empty text.
    std::string operator[](const std::string& key) const
    {
        auto it = fields.find(key);
        return it != fields.end() ? it->second : "<missing>";
    }
};

// Grows in delivery order for the length of one test and is emptied by SetUp. Tests that deliver
// several events of a kind therefore index further along: the second download is at 1, the third
// at 2.
std::vector<SEvent> s_Events;

// The kind is tested before the number is read, so a 64-bit integer keeps its "i:" mark and does
// not pass for a real. "%g" keeps six significant digits: 1001 reads as "1001", but 1048577 would
// read as "1.04858e+06", so large counts have to be compared as numbers.
std::string Describe(const Value* v)
{
    char text[64];
    // A string value may hold a null pointer, and building a std::string from null is undefined.
    // It gets its own text, which keeps it apart from an empty string.
    if (Value_IsString(v)) return v->str != nullptr ? v->str : "<no text>";
    if (Value_IsInt64(v)) {
        snprintf(text, sizeof(text), "i:%lld", static_cast<long long>(v->i64));
        return text;
    }
    snprintf(text, sizeof(text), "%g", Value_ToReal(v));
    return text;
}

// Walks the map from key to key and turns both sides into text. The result is a copy: later
// changes to the map do not show in it, so it has to be taken again after a call that fills the
// map. An unknown id gives an empty result.
std::map<std::string, std::string> Snapshot(int id)
{
    std::map<std::string, std::string> fields;
    CDS_Map* map = g_DsMaps.Get(id);
    if (map == nullptr) return fields;
    for (SMapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(&e->key)) fields[Describe(&e->key)] = Describe(&e->value);
    return fields;
}

// Runs inside the async stage, while Async_LoadMap names the map being delivered. Copying the
// entries here lets the tests examine an event after the stage has returned.
void OnAsyncEvent(int type)
{
    s_Events.push_back({type, Snapshot(Async_LoadMap)});
}

// Takes a plain function pointer, which a lambda without captures converts to. GoogleTest allows
// one stdout capture at a time, so the action must not start another, and this must not be called
// from inside one.
std::string Console(void (*action)())
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// Item ids, user ids and query handles have to be passed as this kind: a Real with the same number
// is refused by the argument check, as steam_ugc_subscribe_item shows with Real(5).
OwnedValue Int64(int64_t n)
{
    OwnedValue o;
    o.v = Value_MakeInt64(n);
    return o;
}

// Drops every request still waiting, so that no test leaves one behind.
void DropRequests()
{
    while (Async_RequestList != nullptr) {
        // The link is read before the delete, because the request that holds it is gone
        // afterwards.
        HTTP_REQ_CONTEXT* next = Async_RequestList->next;
        delete Async_RequestList;
        Async_RequestList = next;
    }
}

// The store, the builtin table, the request list and the command line are globals of the process.
// The fixture puts them back both before and after each test, so that neither an earlier test nor
// one that stopped half-way can influence the next.
class StoreTest : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        // Empties the builtin table, so that Start registers the store's names afresh and the ids
        // looked up belong to this test's registration.
        Builtin_FreeAll();
        Steam_ResetForTest();
        DropRequests();
        s_Events.clear();
        // Installed after the list is cleared, so the list holds just what this test's async
        // stages deliver.
        Async_EventObserver = OnAsyncEvent;
    }
    void TearDown() override
    {
        // Shut-down comes before DropRequests because it can itself add requests: a download still
        // queued at that point becomes a failure waiting for delivery. In the other order such a
        // request would reach the next test. Its console text is captured and discarded.
        Console(Steam_Shutdown);
        DropRequests();
        Async_EventObserver = nullptr;
        // With the flag or the app id left over, the next test's start-up would try to load the
        // library, and the test that expects a silent start would fail.
        g_CommandLine.steam = false;
        Steam_AppId = 0;
        Steam_ResetForTest();
        Builtin_FreeAll();
        TempSaveArea::TearDown();
    }
    // Registers the builtins (which starts the store) and returns what the start-up printed.
    static std::string Start()
    {
        return Console(InitSteamFunctions);
    }
    // One frame's store stage and async stage.
    static std::string Frame()
    {
        // The tick runs first, so a library answer taken in by the tick can reach the script in
        // the async stage of the same frame. The download test depends on this: entries that
        // arrive in a frame are already in s_Events when Frame returns.
        return Console([] {
            Steam_Tick();
            HandleAsyncEvents();
        });
    }
    // For builtins whose console text matters. The answer is copied out only when the caller
    // passes a place for it. Tests that do not look at the text use CallBuiltin directly.
    static std::string Call(const char* name, std::initializer_list<OwnedValue> args, OwnedValue* result = nullptr)
    {
        testing::internal::CaptureStdout();
        OwnedValue r = CallBuiltin(name, args);
        std::string out = testing::internal::GetCapturedStdout();
        if (result != nullptr) Value_Copy(&result->v, &r.v);
        return out;
    }
    // Returns copies, so a test has to ask again after each further Frame to see newer events. The
    // order is that of delivery.
    static std::vector<SEvent> Events(const std::string& eventType)
    {
        std::vector<SEvent> found;
        for (const SEvent& e : s_Events)
            if (e["event_type"] == eventType) found.push_back(e);
        return found;
    }
};

// ---------------------------------------------------------------------------------------------------
// Without the library
// ---------------------------------------------------------------------------------------------------

TEST_F(StoreTest, WithoutAnAppIdTheStoreStaysOffSilently)
{
    std::string out = Start();
    // Checks for the start-up line alone, since registering the builtins may print other things.
    EXPECT_EQ(out.find("Steam_Init"), std::string::npos) << out;
    EXPECT_FALSE(Steam_IsInitialised());

    // The eighty names are one run of ids, in the registrar's order.
    int first = -1;
    int last = -1;
    ASSERT_TRUE(Function_FindId("steam_activate_overlay", &first));
    ASSERT_TRUE(Function_FindId("steam_ugc_send_query", &last));
    // Both ends are included: a distance of 79 means eighty ids, provided the names in between
    // were registered without a gap.
    EXPECT_EQ(last - first, 79);
    int id = -1;
    ASSERT_TRUE(Function_FindId("steam_get_user_account_id", &id));
    // Counted from zero, so this is the forty-eighth name of the run. Inserting or moving a name
    // in the registrar would shift it.
    EXPECT_EQ(id - first, 47);

    // The answers of a store that is off differ by builtin: 0 for yes-or-no questions, -1 for the
    // app id, a string without text for names and file contents. Scripts can see these
    // differences.
    EXPECT_EQ(CallBuiltin("steam_initialised", {}).Real(), 0);
    EXPECT_EQ(CallBuiltin("steam_get_app_id", {}).Real(), -1);
    EXPECT_EQ(CallBuiltin("steam_activate_overlay_store", {Real(10)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("steam_get_persona_name", {}).Text(), "<no text>");
    OwnedValue steamId = CallBuiltin("steam_get_user_steam_id", {});
    // The kind is checked apart from the number, because a real -1 would compare equal as a number
    // while a script that expects a 64-bit id would get the wrong kind.
    EXPECT_TRUE(Value_IsInt64(&steamId.v));
    EXPECT_EQ(steamId.v.i64, -1);
    EXPECT_EQ(CallBuiltin("steam_file_read", {Text("a")}).Text(), "<no text>");
    OwnedValue query = CallBuiltin("steam_ugc_create_query_all", {Real(0), Real(0), Real(1)});
    EXPECT_TRUE(Value_IsInt64(&query.v));

    // The argument checks come first, whether the store runs or not.
    OwnedValue r;
    EXPECT_NE(Call("steam_set_achievement", {Real(1)}, &r).find("Illegal argument type"), std::string::npos);
    EXPECT_EQ(r.Real(), -1);
    EXPECT_NE(Call("steam_ugc_subscribe_item", {Real(5)}).find("Illegal argument type"), std::string::npos);
    // The language queries check nothing: their one argument is only counted by the caller.
    SBuiltinFunction* language = Builtin_GetFunction(first + 22);
    // The name is compared first to prove that offset 22 really is this builtin; otherwise the
    // argument count below would be that of some other entry.
    EXPECT_STREQ(language->name, "steam_current_game_language");
    EXPECT_EQ(language->argCount, 1);

    // Tick and shut-down do nothing.
    testing::internal::CaptureStdout();
    Steam_Tick();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // With nothing started there is not even the "Steam_Shutdown" line that a running store
    // prints.
    EXPECT_EQ(Console(Steam_Shutdown), "");
}

TEST_F(StoreTest, AMissingLibraryIsReportedOnceAndTheGameRunsOn)
{
    // The flag alone is enough to make start-up try the library, even though the game has no app
    // id.
    g_CommandLine.steam = true;
    std::string out = Start();
    EXPECT_NE(out.find("Steam_Init\n"), std::string::npos) << out;
    // The match stops at the colon, because the rest of the line depends on the system's loader.
    EXPECT_NE(out.find("Error: Failed to load libsteam_api.so: "), std::string::npos) << out;
    EXPECT_NE(out.find("SteamInit failed: Error loading libsteam_api.so\n"), std::string::npos) << out;
    EXPECT_FALSE(Steam_IsInitialised());
    // This message means that start-up has been attempted, not that it succeeded: a failed attempt
    // is remembered and the library is not tried a second time.
    EXPECT_EQ(Console(Steam_Init), "Steam already initialised\n");
    // A store that is off answers -1 here. A running store whose statistics have not arrived yet
    // answers 0, so the two cases can be told apart.
    EXPECT_EQ(CallBuiltin("steam_set_achievement", {Text("ACH_WIN")}).Real(), -1);
}

TEST_F(StoreTest, APositiveAppIdIsWrittenBesideTheExecutable)
{
    g_LoadedGame.steamAppId = 12345;
    std::string out = Start();
    // Put back at once, as TearDown resets Steam_AppId but not this field; a later test would
    // otherwise start with an app id.
    g_LoadedGame.steamAppId = 0;
    // The directory comes from the running executable and not from the working directory, so the
    // check holds wherever the tests are started from.
    std::string path = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/steam_appid.txt";
    EXPECT_NE(out.find("steamfile:" + path + "\n"), std::string::npos) << out;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration. The text is read whole, so a line end after the number would fail the
    // comparison.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "12345");
    // Removed so that the file does not stay beside the test executable for later runs.
    std::filesystem::remove(path);
}

// ---------------------------------------------------------------------------------------------------
// With the stand-in library
// ---------------------------------------------------------------------------------------------------

class StoreStandInTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_library = dlopen(STORE_STANDIN_LIBRARY, RTLD_NOW);
        // A failure here ends SetUp and skips the test body, but TearDown still runs, which is why
        // it checks the handle for null.
        ASSERT_NE(m_library, nullptr) << dlerror();
        reinterpret_cast<StandIn_Reset_t>(dlsym(m_library, "StandIn_Reset"))();
        state = reinterpret_cast<StandIn_State_t>(dlsym(m_library, "StandIn_State"))();
        post = reinterpret_cast<StandIn_Post_t>(dlsym(m_library, "StandIn_Post"));
        registered = reinterpret_cast<StandIn_Registered_t>(dlsym(m_library, "StandIn_Registered"));
        g_CommandLine.steam = true;
    }
    void TearDown() override
    {
        // The base tear-down comes first because it shuts the store down, which calls into the
        // library; closing the library before that could unmap code still to be called.
        StoreTest::TearDown();
        if (m_library != nullptr) dlclose(m_library);
    }
    // Starts the store with the stand-in and lets its statistics arrive.
    std::string StartReady()
    {
        // Start-up asks for the statistics, and the answer waits in the library until a tick
        // fetches it. That is why one frame follows before the store counts as ready.
        std::string out = Start();
        // An EXPECT and not an ASSERT, since ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(Steam_IsInitialised()) << out;
        out += Frame();
        return out;
    }
    // Compares the start of each logged line, so a bare function name counts its calls whatever
    // their arguments, and a name with leading arguments narrows the count. "FindLeaderboard" does
    // not count "FindOrCreateLeaderboard" lines.
    int CallCount(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : state->calls)
            if (line.rfind(prefix, 0) == 0) n++;
        return n;
    }
    // The whole line has to match, arguments included. The log covers the test so far, so this
    // shows that a call was made, not when or in what order.
    bool Called(const std::string& line) const
    {
        for (const std::string& l : state->calls)
            if (l == line) return true;
        return false;
    }

    SStandInState* state = nullptr;
    StandIn_Post_t post = nullptr;
    StandIn_Registered_t registered = nullptr;

private:
    void* m_library = nullptr;
};

TEST_F(StoreStandInTest, StartUpLoadsTheLibraryCreatesTheModulesAndShutsThemDown)
{
    std::string out = Start();
    EXPECT_NE(out.find("Steam_Init\n"), std::string::npos);
    EXPECT_NE(out.find("Found 0 subscribed items\n"), std::string::npos) << out;
    EXPECT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(CallBuiltin("steam_initialised", {}).Real(), 1);
    EXPECT_TRUE(Called("SetWarningMessageHook"));
    EXPECT_TRUE(Called("RequestCurrentStats"));
    EXPECT_TRUE(Called("HookScreenshots 1"));
    // Three statistics callbacks, the overlay, the screenshot key and three workshop callbacks.
    EXPECT_EQ(registered(), 8);
    EXPECT_EQ(CallBuiltin("steam_get_app_id", {}).Real(), 480);
    EXPECT_EQ(CallBuiltin("steam_is_user_logged_on", {}).Real(), 1);
    OwnedValue id = CallBuiltin("steam_get_user_steam_id", {});
    // An id of this size needs the 64-bit kind. Reals between 2^56 and 2^57 are 16 apart, so the
    // last digits 0x42 would be rounded to 0x40 on the way through a real.
    EXPECT_EQ(id.v.i64, int64_t(0x0110000100000042ll));
    // The account id is the low 32 bits of the id above: 0x42, which is 66. The workshop test
    // meets the same 66 again as the owner of an item and in a user query.
    EXPECT_EQ(CallBuiltin("steam_get_user_account_id", {}).Real(), 0x42);
    EXPECT_EQ(CallBuiltin("steam_current_game_language", {Real(0)}).Text(), "english");
    EXPECT_EQ(CallBuiltin("steam_available_languages", {Text("ignored")}).Text(), "english,german");

    out = Console(Steam_Shutdown);
    EXPECT_EQ(out, "Steam_Shutdown\n");
    EXPECT_TRUE(Called("SteamAPI_Shutdown"));
    // Callbacks must be gone by now: one left registered would let the library call into an object
    // that no longer exists.
    EXPECT_EQ(registered(), 0);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(g_SteamFunctions.library, nullptr);
}

TEST_F(StoreStandInTest, AStartUpTheLibraryRefusesClosesItForTheRun)
{
    // The library loads, but its own start-up call answers no. This is a different path from a
    // missing library, with the same result for scripts.
    state->initAnswer = false;
    std::string out = Start();
    EXPECT_NE(out.find("SteamInit failed: "), std::string::npos) << out;
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(Console(Steam_Init), "Steam already initialised\n");
}

TEST_F(StoreStandInTest, StatisticsWaitForTheirArrivalAndAreStoredOncePerFrame)
{
    // Uses Start and not StartReady, because the moment before the statistics arrive is what is
    // being tested.
    Start();
    // Before the statistics arrived every change is refused and lost.
    EXPECT_EQ(CallBuiltin("steam_set_achievement", {Text("ACH_WIN")}).Real(), 0);
    EXPECT_EQ(CallBuiltin("steam_stats_ready", {}).Real(), 0);
    // The refusal happens in the runner: the library never saw the call, so nothing is left to be
    // stored later.
    EXPECT_EQ(CallCount("SetAchievement"), 0);
    std::string out = Frame();
    EXPECT_NE(out.find("Received stats and achievements from Steam\n"), std::string::npos) << out;
    EXPECT_EQ(CallBuiltin("steam_stats_ready", {}).Real(), 1);

    EXPECT_EQ(CallBuiltin("steam_set_achievement", {Text("ACH_WIN")}).Real(), 1);
    // Halves go to the even neighbour: 2.5 becomes 2 here and 3.5 becomes 4 below. Both are
    // needed, since cutting off would give 2 and 3, and rounding halves up would give 3 and 4.
    EXPECT_EQ(CallBuiltin("steam_set_stat_int", {Text("kills"), Real(2.5)}).Real(), 1);
    EXPECT_TRUE(Called("SetStat kills 2"));
    EXPECT_EQ(CallBuiltin("steam_set_stat_int", {Text("kills"), Real(3.5)}).Real(), 1);
    EXPECT_TRUE(Called("SetStat kills 4"));
    EXPECT_EQ(CallBuiltin("steam_set_stat_float", {Text("distance"), Real(1.5)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("steam_set_stat_int", {Text("unknown"), Real(1)}).Real(), 0);
    out = Frame();
    // Four changes were accepted before this frame, yet one store call covers them: a change only
    // marks the statistics as waiting, and the tick does the storing.
    EXPECT_EQ(CallCount("StoreStats"), 1);
    EXPECT_NE(out.find("StoreStats called\n"), std::string::npos) << out;
    out = Frame();
    EXPECT_NE(out.find("StoreStats - success\n"), std::string::npos) << out;
    // The answer to the store arrives one frame later. With no new change in between, that frame
    // does not store again.
    EXPECT_EQ(CallCount("StoreStats"), 1);

    EXPECT_EQ(CallBuiltin("steam_get_achievement", {Text("ACH_WIN")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("steam_get_stat_int", {Text("kills")}).Real(), 4);
    EXPECT_EQ(CallBuiltin("steam_get_stat_float", {Text("distance")}).Real(), 1.5);
    EXPECT_EQ(CallBuiltin("steam_get_stat_avg_rate", {Text("distance")}).Real(), 1.5);
    // This also leaves a change waiting to be stored, which the frames with the refusing library
    // below depend on.
    EXPECT_EQ(CallBuiltin("steam_clear_achievement", {Text("ACH_WIN")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("steam_get_achievement", {Text("ACH_WIN")}).Real(), 0);

    // A refused store is tried again every frame.
    state->storeAnswer = false;
    Frame();
    Frame();
    // One store from before plus one in each of the two refused frames. The waiting mark is
    // dropped only when the library accepts the call.
    EXPECT_EQ(CallCount("StoreStats"), 3);
    EXPECT_EQ(CallBuiltin("steam_reset_all_stats_achievements", {}).Real(), 1);
    EXPECT_TRUE(Called("ResetAllStats 1"));
}

TEST_F(StoreStandInTest, StatisticsOfAnotherGameAreIgnored)
{
    state->appId = 480;
    Start();
    // The received record carries the game id the stand-in had when asked; another id now is ignored.
    state->appId = 481;
    Frame();
    EXPECT_EQ(CallBuiltin("steam_stats_ready", {}).Real(), 0);
}

TEST_F(StoreStandInTest, UploadsWaitForTheLookupAndArriveAsMaps)
{
    StartReady();
    state->boards["Weekly"] = 9;
    OwnedValue first = CallBuiltin("steam_upload_score", {Text("Weekly"), Real(100)});
    OwnedValue second = CallBuiltin("steam_upload_score", {Text("Weekly"), Real(250.5)});
    // A request gets its id when it is made, before anything is sent, so the script can match the
    // later event even though the upload is still queued.
    EXPECT_EQ(second.Real(), first.Real() + 1);
    EXPECT_EQ(CallCount("FindLeaderboard Weekly"), 1);
    // An upload needs the board's handle, which is unknown until the lookup answers. The second
    // upload joined the first one's lookup and did not start another.
    EXPECT_EQ(CallCount("UploadLeaderboardScore"), 0);

    std::string out = Frame();  // the lookup answers: the queued uploads go, newest first
    EXPECT_NE(out.find("found leaderboard: Weekly\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Sending queued LB post: Weekly, 250 \n"), std::string::npos) << out;
    ASSERT_EQ(CallCount("UploadLeaderboardScore"), 2);
    // The first number is the handle and the last is the count of detail words, 0 for a plain
    // upload. The score 250.5 has become 250.
    EXPECT_TRUE(Called("UploadLeaderboardScore 9 1 250 0"));
    out = Frame();  // the upload results
    EXPECT_NE(out.find("uploaded score 250 to lb Weekly - score was updated\n"), std::string::npos) << out;
    std::vector<SEvent> uploads = Events("leaderboard_upload");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].type, 69);
    // Compared as a set, so the test does not depend on the order in which the two results come
    // back.
    std::set<std::string> postIds{uploads[0]["post_id"], uploads[1]["post_id"]};
    EXPECT_EQ(postIds, (std::set<std::string>{std::to_string(int(first.Real())), std::to_string(int(second.Real()))}));
    for (const SEvent& e : uploads) {
        EXPECT_EQ(e["lb_name"], "Weekly");
        EXPECT_EQ(e["success"], "1");
        EXPECT_EQ(e["updated"], "1");
    }

    // A later upload goes at once, with its detail words from a buffer (10 bytes: three words).
    int buffer = BufferPool_Create(16, BUFFER_GROW, 1);
    IBuffer* b = BufferPool_Get(buffer);
    for (int i = 0; i < 10; i++) {
        Value byte = Value_MakeReal(double(i + 1));
        b->Write(BUFFER_U8, &byte);
    }
    CallBuiltin("steam_upload_score_buffer", {Text("Weekly"), Real(7), Real(buffer)});
    EXPECT_TRUE(Called("UploadLeaderboardScore 9 1 7 3"));
    // Bytes 1 to 10 are packed four to a word, lowest byte first. The last word has only 9 and 10
    // left and is filled up with zeros, giving 0x00000a09. Ten bytes thus make three words, not
    // two.
    EXPECT_EQ(state->entries[9].back().details, (std::vector<int32_t>{0x04030201, 0x08070605, 0x00000a09}));
    BufferPool_Delete(buffer);
    // A position seeked past the end of a small buffer takes only the buffer's own bytes.
    buffer = BufferPool_Create(4, BUFFER_FIXED, 1);
    // Taken from the position alone, 200 bytes would make 50 words and read far beyond the block.
    // The expected count is 1, the buffer's own four bytes.
    BufferPool_Get(buffer)->Seek(0, 200);
    CallBuiltin("steam_upload_score_buffer", {Text("Weekly"), Real(9), Real(buffer)});
    EXPECT_TRUE(Called("UploadLeaderboardScore 9 1 9 1"));
    BufferPool_Delete(buffer);
    // A buffer id that names nothing uploads without details.
    EXPECT_NE(Call("steam_upload_score_buffer", {Text("Weekly"), Real(8), Real(40)}).find("buffer index 40 does not exist"),
              std::string::npos);
}

TEST_F(StoreStandInTest, DownloadsDeliverTheirEntriesText)
{
    StartReady();
    // Each entry is a user, a score and the detail words. One has details and one has none, so
    // both forms of the output line are covered.
    state->entries[7] = {{11, 500, {}}, {12, 400, {0x04030201, 0x08070605, 0x00000a09}}};
    state->personas[11] = "Ann \"the\" \\Ace";
    OwnedValue id = CallBuiltin("steam_download_scores", {Text("Scores"), Real(1), Real(10)});
    Frame();  // lookup; the queued download is sent
    EXPECT_TRUE(Called("DownloadLeaderboardEntries 7 0 1 10"));
    Frame();  // the entries arrive and the same frame's async stage delivers them
    std::vector<SEvent> downloads = Events("leaderboard_download");
    ASSERT_EQ(downloads.size(), 1u);
    const SEvent& e = downloads[0];
    EXPECT_EQ(e["id"], std::to_string(int(id.Real())));
    EXPECT_EQ(e["status"], "0");
    EXPECT_EQ(e["lb_name"], "Scores");
    EXPECT_EQ(e["num_entries"], "2");
    // The entries come as one JSON text. Quotes and backslashes in a name are escaped so that it
    // stays parseable. Details are written as base64: three words are 12 bytes and give 16
    // characters without padding. An entry without details has no "data" key at all.
    EXPECT_EQ(e["entries"], "{\n\"entries\": [\n"
                            "{ \"name\":\"Ann \\\"the\\\" \\\\Ace\" , \"score\":500 , \"rank\":1 },\n"
                            "{ \"name\":\"Player12\" , \"score\":400 , \"rank\":2, \"data\":\"AQIDBAUGBwgJCgAA\" }\n"
                            "]}");

    // A download of 150 entries keeps 100.
    state->forcedEntryCount = 150;
    // The board's handle is known from the first download, so this request goes out at once and a
    // single Frame brings the result.
    CallBuiltin("steam_download_scores_around_user", {Text("Scores"), Real(-5), Real(5)});
    Frame();
    downloads = Events("leaderboard_download");
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[1]["num_entries"], "100");

    // A leaderboard that does not exist: the queued download fails with status -1.
    std::string out = Call("steam_download_friends_scores", {Text("Nothing")});
    // One frame is enough here, because the failed lookup itself produces the event and no entries
    // are ever asked for.
    out += Frame();
    EXPECT_NE(out.find("Failed to find leaderboard \"Nothing\"\n"), std::string::npos) << out;
    downloads = Events("leaderboard_download");
    ASSERT_EQ(downloads.size(), 3u);
    EXPECT_EQ(downloads[2]["status"], "-1");
    EXPECT_EQ(downloads[2]["num_entries"], "0");
    EXPECT_EQ(downloads[2]["lb_name"], "0");

    // Every entry in full, however long its persona name.
    state->forcedEntryCount = -1;
    // Starts with a quote, so that escaping and length are tested together: the expected text has
    // one backslash more than the name.
    std::string persona = "\"" + std::string(300, 'p');
    state->personas[11] = persona;
    CallBuiltin("steam_download_scores", {Text("Scores"), Real(1), Real(10)});
    Frame();
    downloads = Events("leaderboard_download");
    ASSERT_EQ(downloads.size(), 4u);
    EXPECT_NE(downloads[3]["entries"].find("{ \"name\":\"\\" + persona + "\" , \"score\":500 , \"rank\":1 },\n"),
              std::string::npos);

    // Not logged on: refused with its message.
    state->loggedOn = false;
    OwnedValue refused;
    // The login check comes before any lookup. No event follows, so the -1 is all the script gets
    // to learn of the refusal.
    EXPECT_EQ(Call("steam_download_scores", {Text("Scores"), Real(1), Real(2)}, &refused),
              "Download scores failed: must be logged on\n");
    EXPECT_EQ(refused.Real(), -1);
    EXPECT_EQ(Call("steam_create_leaderboard", {Text("X"), Real(1), Real(0)}), "Create leaderboard failed: must be logged on\n");
}

// A name longer than the 128 bytes that are kept still has one row: the second upload waits for the same
// lookup, which the library gets with the whole name.
TEST_F(StoreStandInTest, ALongLeaderboardNameHasOneRow)
{
    StartReady();
    // Two hundred characters in all, well beyond the 128 that the row keeps.
    std::string name = "Board" + std::string(195, 'b');
    state->boards[name] = 5;
    CallBuiltin("steam_upload_score", {Text(name.c_str()), Real(1)});
    CallBuiltin("steam_upload_score", {Text(name.c_str()), Real(2)});
    EXPECT_EQ(CallCount("FindLeaderboard"), 1);
    EXPECT_TRUE(Called("FindLeaderboard " + name));
    std::string out = Frame();
    EXPECT_NE(out.find("Sending queued LB post: " + name + ", 2 \n"), std::string::npos) << out;
    EXPECT_EQ(CallCount("UploadLeaderboardScore 5"), 2);
    Frame();
    std::vector<SEvent> uploads = Events("leaderboard_upload");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0]["lb_name"], name);
    // The board is found by now, so this upload goes out without waiting. The lookup count stays
    // at 1, which shows that the long name still leads to the existing row.
    CallBuiltin("steam_upload_score", {Text(name.c_str()), Real(3)});
    EXPECT_EQ(CallCount("FindLeaderboard"), 1);
    EXPECT_EQ(CallCount("UploadLeaderboardScore 5"), 3);
}

TEST_F(StoreStandInTest, ADownloadStillQueuedAtShutDownDeliversItsFailure)
{
    StartReady();
    OwnedValue id = CallBuiltin("steam_download_scores", {Text("Scores"), Real(1), Real(3)});
    // No frame has run since the request, so the lookup is unanswered and the download is still
    // queued. Shut-down has to turn it into a failure, or the script would wait for its event for
    // ever.
    Console(Steam_Shutdown);
    testing::internal::CaptureStdout();
    // Only the async stage runs, as the store is already down. Delivery of the failure must not
    // need another tick.
    HandleAsyncEvents();
    testing::internal::GetCapturedStdout();
    std::vector<SEvent> downloads = Events("leaderboard_download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0]["id"], std::to_string(int(id.Real())));
    EXPECT_EQ(downloads[0]["status"], "-1");
}

TEST_F(StoreStandInTest, CreatingALeaderboardWhileAPlainLookupRunsStartsASecondLookup)
{
    StartReady();
    CallBuiltin("steam_upload_score", {Text("Fresh"), Real(1)});
    // The plain lookup cannot create the board, so a running one does not stand in for this call.
    // A second create for the same name, however, finds one already running and starts nothing.
    EXPECT_EQ(CallBuiltin("steam_create_leaderboard", {Text("Fresh"), Real(2), Real(1)}).Real(), 1);
    EXPECT_TRUE(Called("FindLeaderboard Fresh"));
    EXPECT_TRUE(Called("FindOrCreateLeaderboard Fresh 2 1"));
    CallBuiltin("steam_create_leaderboard", {Text("Fresh"), Real(2), Real(1)});
    EXPECT_EQ(CallCount("FindOrCreateLeaderboard"), 1);
    // The plain lookup answers first that there is no such leaderboard: the queued upload is dropped
    // without an event, and the created one's answer finds no row any more.
    std::string out = Frame();
    EXPECT_NE(out.find("Failed to find leaderboard \"Fresh\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR: failed to find entry for leaderboard: Fresh\n"), std::string::npos) << out;
    Frame();
    // Dropped uploads are silent, whereas a queued download whose board is not found reports
    // status -1.
    EXPECT_EQ(Events("leaderboard_upload").size(), 0u);
    EXPECT_EQ(CallCount("UploadLeaderboardScore"), 0);
}

TEST_F(StoreStandInTest, CloudFilesAreWrittenReadSharedAndDeleted)
{
    StartReady();
    // The size limits the text: 5 of the 11 characters are written, and the file reads back as
    // "hello".
    EXPECT_EQ(CallBuiltin("steam_file_write", {Text("save.txt"), Text("hello world"), Real(5)}).Real(), 1);
    EXPECT_TRUE(Called("FileForget save.txt"));
    EXPECT_TRUE(Called("FileWrite save.txt 5"));
    EXPECT_TRUE(Called("SetSyncPlatforms save.txt -1"));
    EXPECT_EQ(CallBuiltin("steam_file_read", {Text("save.txt")}).Text(), "hello");
    EXPECT_EQ(CallBuiltin("steam_file_exists", {Text("save.txt")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("steam_file_size", {Text("save.txt")}).Real(), 5);
    EXPECT_EQ(CallBuiltin("steam_get_quota_free", {}).Real(), 999000);
    // A size beyond the text is bounded by it.
    EXPECT_EQ(CallBuiltin("steam_file_write", {Text("b.txt"), Text("abc"), Real(100000)}).Real(), 1);
    EXPECT_EQ(state->files["b.txt"], "abc");
    // A negative size is the library's to refuse: the file keeps what it held.
    EXPECT_EQ(CallBuiltin("steam_file_write", {Text("b.txt"), Text("xyz"), Real(-1)}).Real(), 0);
    EXPECT_TRUE(Called("FileWrite b.txt -1"));
    EXPECT_EQ(state->files["b.txt"], "abc");

    OwnedValue none;
    // A missing file prints a message and gives a string without text. The empty file below
    // exists, so reading it prints nothing.
    EXPECT_EQ(Call("steam_file_read", {Text("missing")}, &none), "File read failed: file does not exist\n");
    EXPECT_EQ(none.Text(), "<no text>");
    state->files["empty"] = "";
    EXPECT_EQ(Call("steam_file_read", {Text("empty")}, &none), "");

    // A local file of the save area goes into the cloud.
    std::ofstream(root + "/home/.config/testgame/local.dat") << "LOCAL";
    std::filesystem::create_directories(root + "/home/.config/testgame");
    std::ofstream(root + "/home/.config/testgame/local.dat") << "LOCAL";
    OwnedValue copied = CallBuiltin("steam_file_write_file", {Text("cloud.dat"), Text("local.dat")});
    // The right-hand side is evaluated only if the check fails. It then repeats the call to show
    // what the builtin printed.
    EXPECT_EQ(copied.Real(), 1) << Call("steam_file_write_file", {Text("cloud.dat"), Text("local.dat")});
    EXPECT_EQ(state->files["cloud.dat"], "LOCAL");
    EXPECT_EQ(Call("steam_file_write_file", {Text("c"), Text("nowhere.dat")}), "Failed to find local file nowhere.dat\n");
    // A local file larger than any block (sparse here) is not read: 0, and nothing on the console.
    std::filesystem::resize_file(root + "/home/.config/testgame/local.dat", 0x80000000u);
    OwnedValue huge;
    EXPECT_EQ(Call("steam_file_write_file", {Text("big.dat"), Text("local.dat")}, &huge), "");
    EXPECT_EQ(huge.Real(), 0);
    EXPECT_EQ(state->files.count("big.dat"), 0u);
    // Cut back to the five bytes of "LOCAL" once the large size has been tried.
    std::filesystem::resize_file(root + "/home/.config/testgame/local.dat", 5);

    std::string out = Call("steam_file_share", {Text("save.txt")});
    // The call only starts the sharing; success or failure is printed when the answer comes in
    // with the next frame.
    EXPECT_EQ(out, "Uploading save.txt to cloud...\n");
    EXPECT_NE(Frame().find("File share success\n"), std::string::npos);
    EXPECT_EQ(Call("steam_file_share", {Text("nope")}), "File share failed: \"nope\" does not exist, must write first\n");

    EXPECT_EQ(CallBuiltin("steam_file_delete", {Text("save.txt")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("steam_file_exists", {Text("save.txt")}).Real(), 0);
}

TEST_F(StoreStandInTest, PublishingSharesTheFilesFirstAndAFailedShareAbandonsIt)
{
    StartReady();
    state->files["item.dat"] = "x";
    state->files["preview.png"] = "p";
    state->shareResult = 2;
    EXPECT_EQ(CallBuiltin("steam_publish_workshop_file", {Text("item.dat"), Text("preview.png"), Text("T"), Text("D")}).Real(), 1);
    // One publish runs at a time. A second request is turned away until the first has ended, and
    // the failed share below counts as an end.
    EXPECT_EQ(Call("steam_publish_workshop_file", {Text("item.dat"), Text(""), Text("T"), Text("D")}),
              "Workshop publish already in progress...\n");
    std::string out = Frame();
    EXPECT_NE(out.find("File share failed with error: 2\n"), std::string::npos) << out;
    EXPECT_EQ(CallCount("PublishWorkshopFile"), 0);

    state->shareResult = 1;
    EXPECT_EQ(CallBuiltin("steam_publish_workshop_file", {Text("item.dat"), Text(""), Text("T"), Text("D")}).Real(), 1);
    // Two shares for the abandoned publish, the item and its preview, and one now. An empty
    // preview name is not shared, and it appears as the empty brackets in the publish call below.
    EXPECT_EQ(CallCount("FileShare"), 3);
    Frame();
    EXPECT_TRUE(Called("PublishWorkshopFile item.dat [] 480 T D 0 0"));
    // Publishing takes two frames: the first brings the share's answer and sends the publish, the
    // second brings the result of the publish.
    EXPECT_NE(Frame().find("workshop publish success\n"), std::string::npos);
    EXPECT_EQ(Call("steam_publish_workshop_file", {Text("absent"), Text(""), Text("T"), Text("D")}),
              "Write file \"absent\" to remote storage first\n");

    // An I/O failure: the plain share and the publishing share each print their own text.
    state->ioFailure = true;
    Call("steam_file_share", {Text("item.dat")});
    EXPECT_NE(Frame().find("File share failed : IO Failure\n"), std::string::npos);
    EXPECT_EQ(CallBuiltin("steam_publish_workshop_file", {Text("item.dat"), Text(""), Text("T"), Text("D")}).Real(), 1);
    out = Frame();
    EXPECT_NE(out.find("File share failed: IO Failure\n"), std::string::npos) << out;
    // The texts differ by one space before the colon, which is how the test tells which of the two
    // handlers dealt with the failure.
    EXPECT_EQ(out.find("File share failed : IO Failure\n"), std::string::npos) << out;
}

TEST_F(StoreStandInTest, OverlayPersonaNamesAndScreenshots)
{
    StartReady();
    // The index comes as a real, and 2.9 selects "Players". Index 6 lies outside the accepted
    // range and gives 0.
    EXPECT_EQ(CallBuiltin("steam_activate_overlay", {Real(2.9)}).Real(), 1);
    EXPECT_TRUE(Called("ActivateGameOverlay Players"));
    EXPECT_EQ(CallBuiltin("steam_activate_overlay", {Real(6)}).Real(), 0);
    // 3000000000 is above 2147483647, the largest signed 32-bit number, so the app id has to be
    // passed on as unsigned to keep its value.
    EXPECT_EQ(CallBuiltin("steam_activate_overlay_store", {Real(3000000000.0)}).Real(), 1);
    EXPECT_TRUE(Called("ActivateGameOverlayToStore 3000000000 0"));
    EXPECT_EQ(CallBuiltin("steam_activate_overlay_user", {Text("steamid"), Int64(77)}).Real(), 1);
    EXPECT_TRUE(Called("ActivateGameOverlayToUser steamid 77"));
    EXPECT_EQ(CallBuiltin("steam_get_persona_name", {}).Text(), "Tester");
    EXPECT_EQ(CallBuiltin("steam_is_overlay_enabled", {}).Real(), 1);

    GameOverlayActivated_t shown{1};
    post(GameOverlayActivated_t::k_iCallback, &shown, sizeof(shown));
    EXPECT_NE(Frame().find("Steam overlay now active\n"), std::string::npos);
    EXPECT_EQ(CallBuiltin("steam_is_overlay_activated", {}).Real(), 1);

    // The user's own name is known: the map comes in the next async stage with the returned id.
    OwnedValue own = CallBuiltin("steam_get_user_persona_name", {Int64(int64_t(state->userId))});
    // Another user's name is fetched: two requests, two maps when it arrives.
    OwnedValue a = CallBuiltin("steam_get_user_persona_name", {Int64(55)});
    OwnedValue b = CallBuiltin("steam_get_user_persona_name", {Int64(55)});
    Frame();
    std::vector<SEvent> names = Events("user_persona_name");
    // Only the user's own name is delivered so far; both requests for user 55 are still waiting
    // for the library.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]["id"], std::to_string(int(own.Real())));
    EXPECT_EQ(names[0]["steamid"], "i:" + std::to_string(int64_t(state->userId)));
    // The name arrives whole, however long.
    std::string bob = "Bob" + std::string(300, 'b');
    // Set before the change is posted, because the map takes the name from the library when the
    // notice arrives.
    state->personas[55] = bob;
    // A change for somebody else is posted first. It must not complete the requests that wait for
    // 55.
    PersonaStateChange_t other{56, 1};
    PersonaStateChange_t change{55, 1};
    post(PersonaStateChange_t::k_iCallback, &other, sizeof(other));
    post(PersonaStateChange_t::k_iCallback, &change, sizeof(change));
    Frame();
    names = Events("user_persona_name");
    // The earlier event plus one for each waiting request. Two requests for the same user are
    // answered separately, each with its own id.
    ASSERT_EQ(names.size(), 3u);
    std::set<std::string> ids{names[1]["id"], names[2]["id"]};
    EXPECT_EQ(ids, (std::set<std::string>{std::to_string(int(a.Real())), std::to_string(int(b.Real()))}));
    EXPECT_EQ(names[1]["persona_name"], bob);

    ScreenshotRequested_t request{};
    post(ScreenshotRequested_t::k_iCallback, &request, sizeof(request));
    post(ScreenshotRequested_t::k_iCallback, &request, sizeof(request));
    Frame();
    // The two notices set one flag, not a count. Reading the flag clears it, so the next call
    // answers 0.
    EXPECT_EQ(CallBuiltin("steam_is_screenshot_requested", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("steam_is_screenshot_requested", {}).Real(), 0);
    std::ofstream(root + "/assets/shot.png") << "png";
    EXPECT_EQ(CallBuiltin("steam_send_screenshot", {Text("shot.png"), Real(640), Real(480)}).Real(), 77);
    OwnedValue missing;
    EXPECT_EQ(Call("steam_send_screenshot", {Text("none.png"), Real(1), Real(1)}, &missing),
              "steam_send_screenshot: failed to find file none.png\n");
    EXPECT_EQ(missing.Real(), -1);
}

TEST_F(StoreStandInTest, WorkshopItemsAndQueries)
{
    // A subscribed, installed legacy item at start-up: the folder that holds its file is whitelisted once.
    std::string folder = root + "/workshop/item1";
    // Subscriptions, folders and item states are set before the store starts, since start-up scans
    // them.
    state->subscribed = {1};
    // For a legacy item the install path names a file and not a folder. The whitelist needs the
    // part before the last slash, while the install info at the end of this test returns the path
    // unchanged.
    state->installFolders[1] = folder + "/content.bin";
    state->itemStates[1] = k_EItemStateLegacyItem;
    std::string out = StartReady();
    EXPECT_NE(out.find("Found 1 subscribed items\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Adding Workshop Item to whitelist: " + folder + "\n"), std::string::npos) << out;
    EXPECT_TRUE(Whitelist_MatchesPrefix(File_Whitelist, (folder + "/x").c_str()));
    ItemInstalled_t installed{480, 1};
    post(ItemInstalled_t::k_iCallback, &installed, sizeof(installed));
    out = Frame();
    // The item was already added at start-up, so this notice adds nothing to the whitelist. The
    // script still gets its event.
    EXPECT_EQ(out.find("Adding Workshop Item"), std::string::npos) << out;
    ASSERT_EQ(Events("ugc_item_installed").size(), 1u);
    EXPECT_EQ(Events("ugc_item_installed")[0]["published_file_id"], "i:1");
    // Another app's notice is ignored.
    RemoteStoragePublishedFileSubscribed_t foreign{3, 999};
    post(RemoteStoragePublishedFileSubscribed_t::k_iCallback, &foreign, sizeof(foreign));
    EXPECT_EQ(Frame().find("Steam UGC"), std::string::npos);
    EXPECT_EQ(Events("ugc_item_subscribed").size(), 0u);

    OwnedValue sub = CallBuiltin("steam_ugc_subscribe_item", {Int64(42)});
    OwnedValue create = CallBuiltin("steam_ugc_create_item", {Real(480), Real(0)});
    OwnedValue details = CallBuiltin("steam_ugc_request_item_details", {Int64(42), Real(60)});
    OwnedValue missing = CallBuiltin("steam_ugc_request_item_details", {Int64(404), Real(0)});
    // Four requests are answered in this one frame, and events are matched to them by kind and by
    // the id each call returned.
    Frame();
    ASSERT_EQ(Events("ugc_subscribe_item").size(), 1u);
    EXPECT_EQ(Events("ugc_subscribe_item")[0]["id"], std::to_string(int(sub.Real())));
    EXPECT_EQ(Events("ugc_subscribe_item")[0]["result"], "1");
    EXPECT_EQ(Events("ugc_subscribe_item")[0]["published_file_id"], "i:42");
    ASSERT_EQ(Events("ugc_create_item").size(), 1u);
    EXPECT_EQ(Events("ugc_create_item")[0]["legal_agreement_required"], "1");
    EXPECT_EQ(Events("ugc_create_item")[0]["published_file_id"], "i:555");
    std::vector<SEvent> items = Events("ugc_item_details");
    ASSERT_EQ(items.size(), 2u);
    for (const SEvent& e : items) {
        if (e["id"] == std::to_string(int(details.Real()))) {
            EXPECT_EQ(e["title"], "Item 42");
            EXPECT_EQ(e["tags"], "maps,hard");
            EXPECT_EQ(e["account_id_owner"], "66");
            EXPECT_EQ(e["score"], "0.5");
        } else {
            // The request for the unknown item still delivers an event, so a script is not left
            // waiting. It carries the result code but none of the descriptive fields.
            EXPECT_EQ(e["id"], std::to_string(int(missing.Real())));
            EXPECT_EQ(e["result"], "9");
            EXPECT_EQ(e["title"], "<missing>");
        }
    }
    // A text field that fills its whole array, with no end byte, is read to the array's end.
    CallBuiltin("steam_ugc_request_item_details", {Int64(666), Real(0)});
    Frame();
    items = Events("ugc_item_details");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]["title"], std::string(129, 't'));

    // Queries: the all-items query gives a list of two item maps, the user query none.
    OwnedValue all = CallBuiltin("steam_ugc_create_query_all", {Real(0), Real(0), Real(1)});
    ASSERT_TRUE(Value_IsInt64(&all.v));
    EXPECT_EQ(CallBuiltin("steam_ugc_query_add_required_tag", {Int64(all.v.i64), Text("maps")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("steam_ugc_query_set_match_any_tag", {Int64(all.v.i64), Real(1)}).Real(), 1);
    OwnedValue user = CallBuiltin("steam_ugc_create_query_user", {Real(1), Real(0), Real(0), Real(1)});
    // The script passed neither 66 nor 480: the runner adds the user's account id and the app id
    // itself.
    EXPECT_TRUE(Called("CreateQueryUserUGCRequest 66 1 0 0 0 480 1"));
    CallBuiltin("steam_ugc_send_query", {Int64(all.v.i64)});
    CallBuiltin("steam_ugc_send_query", {Int64(user.v.i64)});
    Frame();
    std::vector<SEvent> queries = Events("ugc_query");
    ASSERT_EQ(queries.size(), 2u);
    int withList = 0;
    for (const SEvent& e : queries) {
        if (e["num_results"] == "2") {
            withList++;
            EXPECT_NE(e["results_list"], "<missing>");
        } else {
            EXPECT_EQ(e["results_list"], "<missing>");
        }
    }
    EXPECT_EQ(withList, 1);
    // One release for each query sent. The library keeps the results of a query until it is
    // released, so leaving this out would leak them.
    EXPECT_EQ(CallCount("ReleaseQueryUGCRequest"), 2);

    // A download keeps the script's destination and reads the library's file name, which fills its whole
    // field without an end byte, to the field's end.
    OwnedValue download = CallBuiltin("steam_ugc_download", {Int64(88), Text("sub/x.dat")});
    Frame();
    ASSERT_EQ(Events("ugc_download").size(), 1u);
    EXPECT_EQ(Events("ugc_download")[0]["dest_filename"], "sub/x.dat");
    EXPECT_EQ(Events("ugc_download")[0]["original_filename"], std::string(260, 'n'));
    EXPECT_EQ(Events("ugc_download")[0]["ugc_handle"], "i:88");
    OwnedValue outside;
    // The destination has to stay inside the save area. A path that climbs out is refused with -1
    // before any download starts, and nothing is printed.
    EXPECT_EQ(Call("steam_ugc_download", {Int64(88), Text("../escape.dat")}, &outside), "");
    EXPECT_EQ(outside.Real(), -1);

    // Update progress, tags and the install info of an item.
    OwnedValue update = CallBuiltin("steam_ugc_start_item_update", {Real(480), Int64(555)});
    ASSERT_TRUE(Value_IsInt64(&update.v));
    OwnedValue tags;
    {
        Value array = Value_MakeUndefined();
        Value t = Value_MakeString("maps");
        // A number among the tags. It is skipped and the others move up, so the library gets "maps
        // coop" and not three entries.
        Value n = Value_MakeReal(3);
        Value u = Value_MakeString("coop");
        ValueArray_SetElement(&array, &t, 0);
        ValueArray_SetElement(&array, &n, 1);
        ValueArray_SetElement(&array, &u, 2);
        Value args[2] = {Value_MakeInt64(update.v.i64), array};
        CallBuiltinOn("steam_ugc_set_item_tags", &tags.v, 2, args);
        Value_Free(&t);
        Value_Free(&u);
        // The array is released through args[1], which refers to the same storage as the local
        // array. Freeing both would release it twice.
        Value_Free(&args[1]);
    }
    EXPECT_EQ(tags.Real(), 1);
    EXPECT_TRUE(Called("SetItemTags maps coop"));
    int progress = DsMapCreate();
    // A status that has no name of its own, to show that the text falls back to "unknown".
    state->updateStatus = 7;
    EXPECT_EQ(CallBuiltin("steam_ugc_get_item_update_progress", {Int64(update.v.i64), Real(progress)}).Real(), 1);
    std::map<std::string, std::string> fields = Snapshot(progress);
    EXPECT_EQ(fields["status_string"], "unknown");
    EXPECT_EQ(fields["bytes_total"], "40");
    EXPECT_EQ(CallBuiltin("steam_ugc_get_item_install_info", {Int64(1), Real(progress)}).Real(), 1);
    fields = Snapshot(progress);
    EXPECT_EQ(fields["legacy_item"], "1");
    EXPECT_EQ(fields["folder"], folder + "/content.bin");
    int list = DsListCreate();
    // Two items: number 1 from the setup and 42, which was subscribed earlier in this test.
    EXPECT_EQ(CallBuiltin("steam_ugc_get_subscribed_items", {Real(list)}).Real(), 2);
    DestroyDsMap(progress);
}

// Every result of a query and every subscribed item the library reports is taken, however many there are.
int s_ResultsListSize = -1;

TEST_F(StoreStandInTest, QueriesAndSubscriptionsTakeEveryItemTheLibraryReports)
{
    StartReady();
    // Stays at -1 when no list was seen, which keeps that case apart from an empty list of size 0.
    s_ResultsListSize = -1;
    // The list's size is read during delivery, so the test does not depend on how long the list
    // lives afterwards. The observer is a plain function pointer and cannot capture, which is why
    // the size goes into a variable outside the test.
    Async_EventObserver = [](int type) {
        // The usual recording still has to run, or Events would find nothing for the checks below.
        OnAsyncEvent(type);
        std::map<std::string, std::string> fields = Snapshot(Async_LoadMap);
        if (fields["event_type"] != "ugc_query" || fields.count("results_list") == 0) return;
        const CDS_List* list = g_DsLists.Get(std::stoi(fields["results_list"]));
        if (list != nullptr) s_ResultsListSize = list->Size();
    };
    state->queryResults = 1001;
    OwnedValue all = CallBuiltin("steam_ugc_create_query_all", {Real(0), Real(0), Real(1)});
    CallBuiltin("steam_ugc_send_query", {Int64(all.v.i64)});
    Frame();
    ASSERT_EQ(Events("ugc_query").size(), 1u);
    EXPECT_EQ(Events("ugc_query")[0]["num_results"], "1001");
    EXPECT_EQ(s_ResultsListSize, 1001);

    // 1048577 is 2^20 + 1. Every entry is the same item, so the count also shows that repeated ids
    // are neither merged nor dropped.
    state->subscribed.assign(1048577, 5);
    int list = DsListCreate();
    // Compared as a number, because six significant digits of text could not tell 1048577 from its
    // neighbours.
    EXPECT_EQ(CallBuiltin("steam_ugc_get_subscribed_items", {Real(list)}).Real(), 1048577);
    EXPECT_EQ(g_DsLists.Get(list)->Size(), 1048577);
}

}  // namespace
