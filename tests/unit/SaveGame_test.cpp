// SaveGame: saved games of a small game run in-process with a compiled-mode link block (instance and
// global slots): a round trip of rooms, instances, values of every kind, views, backgrounds, tiles and
// virtual keys that saves the same bytes again; the buffer and file forms and their queue; the load applied
// at the start of the next step; damaged and foreign saves refused with the running game unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TempSaveArea.h"
#include "datafile/DataFile.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_SaveGame.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

namespace {

using namespace DataFile;

constexpr int SLOTS = 2;

SGameLinkVariable s_Story{"sg_story", 0};
SGameLinkVariable s_Secret{"sg_token", 0};
SGameLinkVariable* s_Variables[] = {&s_Story, &s_Secret, nullptr};

RoomInstance Placed(int32_t object, int32_t id, int32_t x)
{
    RoomInstance inst;
    inst.object = object;
    inst.id = id;
    inst.x = x;
    return inst;
}

// Two objects; room 0 with two instances, room 1 (persistent) with one.
Game TwoRooms()
{
    Game game;
    game.header.roomOrder = {0, 1};
    Object a;
    a.name = "a";
    Object b;
    b.name = "b";
    game.objects = {a, b};
    Room first;
    first.name = "first";
    first.instances = {Placed(0, 100001, 10), Placed(1, 100002, 20)};
    Room second;
    second.name = "second";
    second.persistent = true;
    second.instances = {Placed(0, 100003, 30)};
    game.rooms = {first, second};
    return game;
}

Value Array2(std::initializer_list<Value> row0, std::initializer_list<Value> row1)
{
    Value v;
    int32_t column = 0;
    for (const Value& e : row0) Value_SetArrayElement(&v, &e, column++);
    column = 0;
    for (const Value& e : row1) Value_SetArrayElement(&v, &e, 32000 + column++);
    return v;
}

class SaveGame : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        std::memset(&m_link, 0, sizeof m_link);
        m_link.instanceVariableCount = SLOTS;
        m_link.globalCount = 2;
        m_link.variables = s_Variables;
        m_savedLink = Code_GameLink;
        Code_GameLink = &m_link;
        Code_FreeEntries();
        New_Room = -1;
        IO_Init();
        GameLoad_Reset();
        Variable_Init();
        ASSERT_TRUE(Load(TwoRooms()));
        // The data file names its own save area; the tests keep the private one.
        Runner_SetProjectName("testgame");
        Platform_FreeSavePrePend();
        testing::internal::CaptureStdout();
        StartGame();
        testing::internal::GetCapturedStdout();
    }

    void TearDown() override
    {
        testing::internal::CaptureStdout();
        GameLoad_Reset();
        EndGame();
        Run_FreePersistentCarry();
        FreeGameData();
        Object_FreeEventLists();
        Object_FreeAll();
        Room_FreeAll();
        Script_FreeAll();
        TimeLine_FreeAll();
        Code_FreeEntries();
        Code_FreeTables();
        Builtin_FreeAll();
        BufferPool_FreeAll();
        Variable_Shutdown();
        IO_End();
        testing::internal::GetCapturedStdout();
        Code_GameLink = m_savedLink;
        New_Room = -1;
        Run_RoomIndex = 0;
        TempSaveArea::TearDown();
    }

    bool Load(const Game& game)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(Write(game, bytes, error)) << error;
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        testing::internal::CaptureStdout();
        bool ok = ProcessHeaderChunks(data, uint32_t(bytes.size())) && ProcessChunks(data, uint32_t(bytes.size()));
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok) << console;
        return ok;
    }

    // Fills the running game with state of every kind the saved game holds: room 1 kept live, values of
    // every kind in slots and globals, a deactivated instance, views, backgrounds, tiles, virtual keys
    // and the header globals.
    void MakeRichState()
    {
        Run_ChangeRoom(1);
        Run_ChangeRoom(0);
        ASSERT_NE(Run_GetLiveRoom(1), nullptr);
        CInstance* a = CInstance::FindByID(100001);
        CInstance* b = CInstance::FindByID(100002);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        Value text = Value_MakeString("hello"), real = Value_MakeReal(2.5);
        Value_Copy(&a->GetSlots()[0], &real);
        Value_Copy(&a->GetSlots()[1], &text);
        Value nested = Array2({Value_MakeReal(1.0), Value_MakeString("x")}, {Value_MakeInt64(7)});
        Value outer = Array2({nested, Value_MakeUndefined(), Value_MakePointer(reinterpret_cast<void*>(intptr_t(42)))},
                             {Value_MakeInt32(3), Value_MakeString("y")});
        Value_Copy(&b->GetSlots()[0], &outer);
        b->GetSlots()[1] = Value_MakeInt64(1234567890123LL);
        b->SetAlarm(3, 17);
        b->i_direction = 45.5f;
        b->i_imageblend = 0x00FF8040;
        b->i_deactivated = true;
        Run_Room->UpdateActivation();

        Value* globals = GameLink_GlobalSlots();
        ASSERT_NE(globals, nullptr);
        Value story = Array2({Value_MakeReal(1.0), Value_MakeReal(0.0)}, {});
        Value_Copy(&globals[0], &story);
        // Declared as code compiled at run time declares it ("globalvar"): the value stays in its slot.
        Variable_DeclareGlobal(GameLink_GlobalVariableId(0));
        globals[1] = Value_MakeString("secret-token");
        Variable_MarkSecret(GameLink_GlobalVariableId(1));
        int user = Code_Variable_FindOrAdd("sg_userglobal");
        Variable_SetGlobal(user, ARRAY_INDEX_NONE, &text);
        Variable_DeclareGlobal(user);

        Run_Room->enableviews = true;
        Run_Room->GetView(0)->visible = true;
        Run_Room->GetView(0)->xview = 10.75f;
        Run_Room->GetView(0)->object = 100001;
        Run_Room->GetBackground(1)->visible = true;
        Run_Room->GetBackground(1)->x = 3.5f;
        Run_Room->GetBackground(1)->blend = 0x123456;
        STile tile{4.0f, 5.0f, 0, 1, 2, 16, 16, 1000.0f, 0, 1.0f, 2.0f, 0xFFFFFF, 0.5f, true};
        Run_Room->AddTile(&tile);
        Run_Room->AddTile(&tile);

        SVirtualKey* key = IO_FindFreeVirtualKey();
        ASSERT_NE(key, nullptr);
        key->x = 7;
        key->w = 30;
        key->key = 65;

        Run_Score = 42;
        Run_ShowScoreSet = true;
        Run_SetCaptionText(&Run_CaptionScore, "Points: ");
        Run_Health = 66.25;
        New_Room = -1;
        for (Value* v : {&text, &real, &nested, &outer, &story}) Value_Free(v);
    }

    static void Run_SetCaptionText(char** target, const char* text)
    {
        MemoryManager::Free(*target);
        *target = String_Duplicate(text);
    }

    // The whole run state as a saved game.
    static std::vector<uint8_t> Snapshot()
    {
        int id = BufferPool_Create(1024, BUFFER_GROW, 1);
        EXPECT_TRUE(GameSave_ToBuffer(id));
        IBuffer* b = BufferPool_Get(id);
        std::vector<uint8_t> bytes(b->GetData(), b->GetData() + b->GetPosition());
        BufferPool_Delete(id);
        return bytes;
    }

    // A pool buffer holding the bytes, alignment 1.
    static int BufferOf(const std::vector<uint8_t>& bytes)
    {
        int id = BufferPool_Create(int(bytes.size()), BUFFER_FIXED, 1);
        if (!bytes.empty()) std::memcpy(BufferPool_Get(id)->GetData(), bytes.data(), bytes.size());
        return id;
    }

    // Queues and applies the bytes; the console of the load.
    static std::string ApplyBytes(const std::vector<uint8_t>& bytes, bool* applied)
    {
        int id = BufferOf(bytes);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(GameLoad_QueueBuffer(id));
        *applied = GameLoad_ApplyQueued();
        std::string console = testing::internal::GetCapturedStdout();
        BufferPool_Delete(id);
        return console;
    }

    SGameLink m_link;
    SGameLink* m_savedLink = nullptr;
};

// The byte offset of an instance record in a snapshot: the id, the deactivated flag (0 or 1) and the
// object index in a row.
size_t InstanceRecordAt(const std::vector<uint8_t>& bytes, int32_t id, int32_t object)
{
    for (size_t at = 0; at + 12 <= bytes.size(); ++at) {
        int32_t words[3];
        std::memcpy(words, &bytes[at], 12);
        if (words[0] == id && (words[1] == 0 || words[1] == 1) && words[2] == object) return at;
    }
    return 0;
}

void PutS32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

}  // namespace

TEST_F(SaveGame, RoundTripRestoresTheGameAndSavesTheSameBytes)
{
    MakeRichState();
    std::vector<uint8_t> saved = Snapshot();
    CRoom* keptBefore = Run_GetLiveRoom(1);

    // Change everything, then load.
    Run_Score = 0;
    Value_SetReal(&GameLink_GlobalSlots()[0], 99.0);
    Value_SetString(&GameLink_GlobalSlots()[1], "newer-token");
    Run_Room->GetView(0)->xview = 0.0f;
    Run_ChangeRoom(1);
    bool applied = false;
    std::string console = ApplyBytes(saved, &applied);
    ASSERT_TRUE(applied) << console;
    EXPECT_EQ(console, "");

    // Saved twice, the same bytes.
    EXPECT_EQ(Snapshot(), saved);

    EXPECT_EQ(Run_RoomIndex, 0);
    ASSERT_EQ(Run_Room, Run_GetLiveRoom(0));
    ASSERT_NE(Run_GetLiveRoom(1), nullptr);
    EXPECT_NE(Run_GetLiveRoom(1), keptBefore);  // a new kept room, waiting for a later visit
    EXPECT_EQ(Run_GetLiveRoom(1)->GetInstanceCount(), 1);
    EXPECT_EQ(Run_Score, 42);
    EXPECT_STREQ(Run_CaptionScore, "Points: ");
    EXPECT_EQ(Run_CaptionLives, nullptr);
    EXPECT_EQ(Run_Health, 66.25);
    EXPECT_EQ(Run_Room->GetView(0)->xview, 10.0f);  // whole numbers only
    EXPECT_EQ(Run_Room->GetBackground(1)->blend, 0x123456u);
    ASSERT_EQ(Run_Room->GetTileCount(), 2);
    EXPECT_EQ(Run_Room->GetTile(1)->id, Run_Room->GetTile(0)->id + 1);
    EXPECT_EQ(IO_VirtualKeys[0].key, 65);

    // The compiled globals came back by name; the secret was never written and keeps its value.
    const Value* globals = GameLink_GlobalSlots();
    ASSERT_TRUE(Value_IsArray(&globals[0]));
    EXPECT_EQ(Value_ArrayPeek(&globals[0], 0)->real, 1.0);
    EXPECT_STREQ(globals[1].str, "newer-token");
    std::string bytes(saved.begin(), saved.end());
    EXPECT_EQ(bytes.find("secret-token"), std::string::npos);
    EXPECT_EQ(bytes.find("sg_token"), std::string::npos);
    Value user;
    Variable_GetGlobal(Code_Variable_Find("sg_userglobal"), ARRAY_INDEX_NONE, &user);
    EXPECT_STREQ(user.str, "hello");
    Value_Free(&user);
    EXPECT_TRUE(Variable_IsGlobal(Code_Variable_Find("sg_userglobal")));

    // Instances: registered, in their objects' lists when active, with their values.
    CInstance* a = CInstance::FindByID(100001);
    CInstance* b = CInstance::FindByID(100002);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetSlots()[0].real, 2.5);
    EXPECT_STREQ(a->GetSlots()[1].str, "hello");
    EXPECT_EQ(Value_ArrayPeek(Value_ArrayPeek(&b->GetSlots()[0], 0), 1)->str, std::string("x"));
    // The integer and pointer kinds keep their payload (a texture handle is such a pointer).
    EXPECT_EQ(Value_GetKind(&b->GetSlots()[1]), VALUE_INT64);
    EXPECT_EQ(b->GetSlots()[1].i64, 1234567890123LL);
    EXPECT_EQ(Value_ArrayPeek(&b->GetSlots()[0], 2)->ptr, reinterpret_cast<void*>(intptr_t(42)));
    EXPECT_EQ(Value_ArrayPeek(&b->GetSlots()[0], 32000)->i32, 3);
    EXPECT_TRUE(b->i_deactivated);
    EXPECT_EQ(b->GetAlarm(3), 17);
    EXPECT_EQ(b->i_direction, 45.5f);
    EXPECT_EQ(Run_Room->GetDeactivatedList()->GetHead(), b);
    EXPECT_EQ(Object_FindByIndex(0)->GetInstances().GetCount(), 1);
    EXPECT_EQ(Object_FindByIndex(1)->GetInstances().GetCount(), 0);
    EXPECT_EQ(CInstance::FindByID(100003), nullptr);  // in the kept room, out of the registry
}

TEST_F(SaveGame, LoadIsAppliedAtTheStartOfTheNextStep)
{
    std::vector<uint8_t> saved = Snapshot();
    Run_Score = 5;
    int id = BufferOf(saved);
    Value result, arg = Value_MakeReal(id);
    F_GameLoadBuffer(&result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(result.real, -1.0);
    EXPECT_EQ(Run_Score, 5);  // nothing yet
    testing::internal::CaptureStdout();
    DoAStep();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Run_Score, 0);
    EXPECT_NE(BufferPool_Get(id), nullptr);  // the script's buffer stays the script's

    // A buffer deleted before the step loads nothing, and says nothing.
    Run_Score = 6;
    GameLoad_QueueBuffer(id);
    BufferPool_Delete(id);
    testing::internal::CaptureStdout();
    DoAStep();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Run_Score, 6);

    // A room change pending at the save is pending again after the load.
    New_Room = 1;
    saved = Snapshot();
    New_Room = -1;
    bool applied = false;
    ApplyBytes(saved, &applied);
    EXPECT_TRUE(applied);
    EXPECT_EQ(New_Room, 1);
    New_Room = -1;
}

// Rooms a script added exist in the saved game only as records once the runner is started again: a live
// room is restored from its record, and a pending change into one is acted on.
TEST_F(SaveGame, RoomsAddedInAnEarlierRunComeBackFromTheirRecords)
{
    int kept = Room_Add();
    Room_Get(kept)->width = 321;
    Room_Get(kept)->SetPersistent(true);
    int plain = Room_Add();
    Run_ChangeRoom(kept);
    std::vector<uint8_t> inKept = Snapshot();
    Run_ChangeRoom(0);
    New_Room = kept;
    std::vector<uint8_t> goingToKept = Snapshot();
    Run_ChangeRoom(plain);
    New_Room = plain;
    std::vector<uint8_t> restartingPlain = Snapshot();
    New_Room = -1;

    // The runner is started again: the game has its own two rooms only.
    TearDown();
    SetUp();
    ASSERT_FALSE(Room_Exists(kept));

    bool applied = false;
    std::string console = ApplyBytes(inKept, &applied);
    ASSERT_TRUE(applied) << console;
    EXPECT_EQ(console, "");
    EXPECT_EQ(Run_RoomIndex, kept);
    ASSERT_EQ(Run_Room, Run_GetLiveRoom(kept));
    EXPECT_EQ(Run_Room->GetWidth(), 321);

    console = ApplyBytes(goingToKept, &applied);
    ASSERT_TRUE(applied) << console;
    EXPECT_EQ(Run_RoomIndex, 0);
    EXPECT_EQ(New_Room, kept);
    testing::internal::CaptureStdout();
    Run_ChangeRoom(New_Room);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(Run_Room, Run_GetLiveRoom(kept));
    EXPECT_EQ(Run_Room->GetWidth(), 321);

    // A change into a room that the save does not keep and the game has no resource for enters it as an
    // empty room, as any change into such a room does.
    console = ApplyBytes(restartingPlain, &applied);
    ASSERT_TRUE(applied) << console;
    EXPECT_EQ(console, "");
    EXPECT_EQ(New_Room, plain);
    testing::internal::CaptureStdout();
    Run_ChangeRoom(New_Room);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Run_RoomIndex, plain);
    ASSERT_EQ(Run_Room, Run_GetLiveRoom(plain));
    EXPECT_EQ(Run_Room->GetInstanceCount(), 0);
}

TEST_F(SaveGame, FilesAreWrittenWholeAndQueuedOneAtATime)
{
    Run_Score = 7;
    Value result, name = Value_MakeString("slot1.sav");
    F_GameSave(&result, nullptr, nullptr, 1, &name);
    EXPECT_EQ(result.real, -1.0);
    ASSERT_TRUE(std::filesystem::exists(SaveDir() + "slot1.sav"));
    for (const auto& entry : std::filesystem::directory_iterator(SaveDir()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(SaveDir() + "slot1.sav"), Snapshot().size());

    // Load and save again in one event: the state changes only at the next step.
    Run_Score = 8;
    testing::internal::CaptureStdout();
    F_GameLoad(&result, nullptr, nullptr, 1, &name);
    F_GameLoad(&result, nullptr, nullptr, 1, &name);  // refused: a file load is pending
    int other = BufferOf(Snapshot());
    EXPECT_FALSE(GameLoad_QueueBuffer(other));
    std::string queued = testing::internal::GetCapturedStdout();
    EXPECT_EQ(queued, "WARNING: Load game being ignored due to load game already queued\n"
                       "WARNING: Load game being ignored due to load game already queued\n");
    EXPECT_EQ(Run_Score, 8);
    EXPECT_TRUE(GameLoad_ApplyQueued());
    EXPECT_EQ(Run_Score, 7);
    EXPECT_FALSE(GameLoad_ApplyQueued());  // nothing queued any more
    // Only the script's buffer is left in the pool: the file load's buffer is gone.
    int buffers = 0;
    for (int i = 0; i < BufferPool_GetCapacity(); ++i) buffers += BufferPool_Get(i) != nullptr;
    EXPECT_EQ(buffers, 1);

    // A buffer queued later in a step replaces the earlier one; a file load then replaces it too.
    Run_Score = 9;
    EXPECT_TRUE(GameLoad_QueueBuffer(other));
    GameLoad_FromFile("slot1.sav");
    Run_Score = 1;
    EXPECT_TRUE(GameLoad_ApplyQueued());
    EXPECT_EQ(Run_Score, 7);

    // From the bundle when not in the save area; absent and escaping names are not found.
    std::filesystem::rename(SaveDir() + "slot1.sav", root + "/assets/bundled.sav");
    Run_Score = 2;
    GameLoad_FromFile("bundled.sav");
    EXPECT_TRUE(GameLoad_ApplyQueued());
    EXPECT_EQ(Run_Score, 7);
    testing::internal::CaptureStdout();
    GameLoad_FromFile("missing.sav");
    GameLoad_FromFile("../assets/bundled.sav");
    GameLoad_FromFile(nullptr);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "WARNING: Game load failed, missing.sav not found\n"
                       "WARNING: Game load failed, ../assets/bundled.sav not found\n"
                       "WARNING: Game load failed, null filename passed\n");
    EXPECT_FALSE(GameLoad_ApplyQueued());
    Value_Free(&name);
}

// A save that cannot be written gives false and prints nothing: a file where the save folder should be,
// and (where permissions bind, not for root) a read-only save folder.
TEST_F(SaveGame, AFailedSaveIsSilent)
{
    struct Case {
        bool readOnly;
        const char* reason;
    };
    std::vector<Case> cases = {{false, "Not a directory"}};
    if (geteuid() != 0) cases.push_back({true, "Permission denied"});
    for (const Case& c : cases) {
        std::filesystem::remove_all(SaveDir());
        if (c.readOnly) {
            std::filesystem::create_directories(SaveDir());
            std::filesystem::permissions(SaveDir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        } else {
            WriteRaw(root + "/home/.config/testgame", "a file");
        }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(GameSave_ToFile("story.sav")) << c.reason;
        // Only the save area's own line may show (its folder is made again); nothing about the save.
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(console.find("story.sav"), std::string::npos) << c.reason << ": " << console;
        EXPECT_EQ(console.find("WARNING"), std::string::npos) << c.reason << ": " << console;
        if (c.readOnly) std::filesystem::permissions(SaveDir(), std::filesystem::perms::owner_all);
    }
    std::filesystem::remove_all(root + "/home/.config");
}

TEST_F(SaveGame, DamagedSavesAreRefusedAndTheGameGoesOnUnchanged)
{
    MakeRichState();
    std::vector<uint8_t> good = Snapshot();
    size_t header = good.size();
    {
        int id = BufferPool_Create(64, BUFFER_GROW, 1);
        GameSave_WriteHeader(BufferPool_Get(id));
        header = size_t(BufferPool_Get(id)->GetPosition());
        Variable_SaveGlobals(BufferPool_Get(id));
        header = size_t(BufferPool_Get(id)->GetPosition());  // where the room section starts
        BufferPool_Delete(id);
    }
    size_t second = InstanceRecordAt(good, 100002, 1);
    ASSERT_NE(second, 0u);

    struct Case {
        const char* name;
        size_t at;
        int32_t value;
    };
    const Case cases[] = {
        {"current room", 8, 5},
        {"pending room", 12, -5},
        {"pending room past every room a change can enter", 12, 0x7FFFFFFF},
        {"room count", header, 0x7FFFFFF},
        {"flag count", header - 4 - size_t(Variable_GetGlobalFlagCount()) * 4, 100001},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        PutS32(bytes, c.at, c.value);
        bool applied = true;
        std::string console = ApplyBytes(bytes, &applied);
        EXPECT_FALSE(applied) << c.name;
        EXPECT_EQ(console, "") << c.name;
        EXPECT_EQ(Snapshot(), good) << c.name;
    }

    // An instance of an object the game does not have loads without an object.
    {
        std::vector<uint8_t> bytes = good;
        PutS32(bytes, second + 8, 99);
        bool applied = false;
        ApplyBytes(bytes, &applied);
        EXPECT_TRUE(applied);
        CInstance* objectless = CInstance::FindByID(100002);
        ASSERT_NE(objectless, nullptr);
        EXPECT_EQ(objectless->GetObject(), nullptr);
        EXPECT_EQ(objectless->i_objindex, 99);
        testing::internal::CaptureStdout();
        DoAStep();
        testing::internal::GetCapturedStdout();
        ApplyBytes(good, &applied);
        ASSERT_TRUE(applied);
    }

    // Another version changes nothing and prints nothing.
    {
        std::vector<uint8_t> bytes = good;
        PutS32(bytes, 0, 850);
        bool applied = true;
        std::string console = ApplyBytes(bytes, &applied);
        EXPECT_FALSE(applied);
        EXPECT_EQ(console, "");
        EXPECT_EQ(Snapshot(), good);
    }

    // Cut anywhere: refused in silence, unchanged. The live instance of a staged id keeps its registry entry.
    CInstance* a = CInstance::FindByID(100001);
    std::vector<size_t> cuts;
    for (size_t length = 0; length < 120; length += 3) cuts.push_back(length);
    for (size_t length = 120; length < header; length += 4001) cuts.push_back(length);
    for (size_t length = header - 20; length < good.size(); length += (length < header + 1200 ? 5 : 41))
        cuts.push_back(length);
    cuts.push_back(good.size() - 1);
    for (size_t length : cuts) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(length));
        bool applied = true;
        std::string console = ApplyBytes(cut, &applied);
        ASSERT_FALSE(applied) << length;
        ASSERT_EQ(console.find("Game load failed"), std::string::npos) << length << ": " << console;
    }
    EXPECT_EQ(CInstance::FindByID(100001), a);
    EXPECT_EQ(Snapshot(), good);

    // Virtual keys of another version: the rest loads and the keys stay as they are, without a message.
    std::vector<uint8_t> keys = good;
    size_t keySection = good.size() - 8 - size_t(IO_VirtualKeyCount) * 44;
    PutS32(keys, keySection, 852);
    IO_VirtualKeys[0].key = 66;
    Run_Score = 1;
    bool applied = false;
    std::string console = ApplyBytes(keys, &applied);
    EXPECT_TRUE(applied);
    EXPECT_EQ(console.find("virtual keys"), std::string::npos) << console;
    EXPECT_EQ(Run_Score, 42);
    EXPECT_EQ(IO_VirtualKeys[0].key, 66);

    // The game runs on.
    testing::internal::CaptureStdout();
    DoAStep();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Run_Room, Run_GetLiveRoom(0));
}
