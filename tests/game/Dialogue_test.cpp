// The conversations: every page in order with its length, portrait and voice, what each closing block
// leaves behind, space and Q handling, the typewriter, the draw looks, the triggers that start a
// conversation once, and the third character's circling scene.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Text.h"
#include "GameHarness.h"

namespace {

// A page as the conversation tables give it: the portrait shown with it, the voice it starts (-1:
// none), the voice it stops first (-1: none) and its length in characters.
struct PageRow {
    int portrait, voice, stop, length;
};

struct Conversation {
    const char* name;
    int object;
    std::vector<PageRow> pages;
};

const std::vector<Conversation>& Conversations()
{
    static const std::vector<Conversation> table = {
    {"Orsolin_1_Chat", OBJ_Orsolin_1_Chat, {{66, 66, -1, 73}, {63, 13, 66, 59}, {63, 14, 13, 18}, {67, 67, 14, 35}, {63, 15, 67, 51}, {67, 68, 15, 20}, {63, 16, 68, 57}, {68, 69, 16, 56}, {63, 17, 69, 22}, {63, 18, 17, 25}, {67, 70, 18, 56}, {68, 71, 70, 55}, {63, 19, 71, 36}, {68, 72, 19, 84}, {63, 20, 72, 38}, {68, 73, 20, 66}, {63, 21, 73, 24}, {68, 74, 21, 17}, {63, 22, 74, 85}, {63, 23, 22, 27}, {68, 75, 23, 22}, {62, 24, 75, 61}, {69, 76, 24, 55}, {63, 25, 76, 25}, {67, 77, 25, 29}, {63, 26, 77, 16}, {59, -1, 26, 126}}},
    {"Orsolin_2_Chat", OBJ_Orsolin_2_Chat, {{67, 81, -1, 33}, {61, 28, 81, 26}, {66, 82, 28, 43}, {67, 83, 82, 25}, {59, 84, 83, 7}}},
    {"Orsolin_2_2_Chat", OBJ_Orsolin_2_2_Chat, {{66, 85, -1, 15}}},
    {"Orsolin_2_3_Chat", OBJ_Orsolin_2_3_Chat, {{69, 86, -1, 13}, {68, 87, 86, 33}}},
    {"Orsolin_After_Mirrathe_Chat", OBJ_Orsolin_After_Mirrathe_Chat, {{61, 27, -1, 25}, {67, 80, 27, 75}}},
    {"Orsolin_3_Chat", OBJ_Orsolin_3_Chat, {{70, 88, -1, 56}, {65, 50, 88, 5}, {70, 89, 50, 67}}},
    {"Murkwell_1_Chat", OBJ_Murkwell_1_Chat, {{85, -1, -1, 20}, {85, -1, -1, 22}, {85, -1, -1, 41}, {85, -1, -1, 107}, {85, -1, -1, 24}, {85, -1, -1, 51}, {85, -1, -1, 137}, {85, -1, -1, 85}, {85, -1, -1, 95}, {85, -1, -1, 55}, {85, -1, -1, 94}, {85, -1, -1, 68}, {85, -1, -1, 77}, {85, -1, -1, 88}, {85, -1, -1, 151}, {85, -1, -1, 51}, {85, -1, -1, 115}, {85, -1, -1, 134}, {85, -1, -1, 70}, {85, -1, -1, 108}, {85, -1, -1, 32}}},
    {"Tobrin_1_Chat", OBJ_Tobrin_1_Chat, {{61, 33, -1, 49}, {77, 9, 33, 13}, {77, 10, 9, 65}}},
    {"Ashfeld_1_Chat", OBJ_Ashfeld_1_Chat, {{73, 5, -1, 60}, {61, 31, 5, 36}, {73, 6, 31, 62}, {73, 7, 6, 64}}},
    {"Lesk_1_Chat", OBJ_Lesk_1_Chat, {{79, 97, -1, 77}}},
    {"Barrok_1_Chat", OBJ_Barrok_1_Chat, {{75, -1, -1, 3}, {75, 55, -1, 6}, {61, 32, 55, 13}, {75, 56, 32, 13}, {76, 57, 56, 20}, {76, 58, 57, 71}, {76, 59, 58, 35}, {75, 60, 59, 21}}},
    {"Barrok_2_Chat", OBJ_Barrok_2_Chat, {{76, 61, -1, 13}, {61, 40, 61, 44}, {76, 62, 40, 31}}},
    {"Nivella_1_Chat", OBJ_Nivella_1_Chat, {{74, 53, -1, 44}}},
    {"Nivella_2_Chat", OBJ_Nivella_2_Chat, {{74, 54, -1, 50}, {76, 63, 54, 16}}},
    {"Wickfern_1_Chat", OBJ_Wickfern_1_Chat, {{61, 34, -1, 61}, {78, 93, 34, 42}, {78, 94, 93, 68}}},
    {"Death_Chat", OBJ_Death_Chat, {{26, -1, -1, 65}, {26, -1, -1, 7}, {26, -1, -1, 0}, {26, -1, -1, 10}}},
    {"Nightmare_Tobrin_Chat", OBJ_Nightmare_Tobrin_Chat, {{82, 11, -1, 25}, {82, 12, 11, 47}}},
    {"Nightmare_Ashfeld_Chat", OBJ_Nightmare_Ashfeld_Chat, {{26, 8, -1, 57}}},
    {"Nightmare_Lesk_Chat", OBJ_Nightmare_Lesk_Chat, {{80, 98, -1, 44}, {80, 99, 98, 50}, {80, 100, 99, 52}, {80, 101, 100, 22}}},
    {"Nightmare_Barrok_Chat", OBJ_Nightmare_Barrok_Chat, {{82, 64, -1, 26}, {82, 65, 64, 44}}},
    {"Nightmare_Wickfern_Chat", OBJ_Nightmare_Wickfern_Chat, {{81, 95, -1, 43}, {81, 96, 95, 38}}},
    {"Mirrathe_1_Chat", OBJ_Mirrathe_1_Chat, {{66, 78, -1, 43}, {71, 90, 78, 50}, {66, 79, 90, 13}, {72, 91, 79, 62}, {72, 92, 91, 77}}},
    {"Pellidew_Access_Denied", OBJ_Pellidew_Access_Denied, {{62, 52, -1, 50}}},
    {"Dunhollow_1_Chat", OBJ_Dunhollow_1_Chat, {{61, 29, -1, 19}}},
    {"Dunhollow_2_Chat", OBJ_Dunhollow_2_Chat, {{61, 30, -1, 19}}},
    {"Pellidew_Orsolin_Ignore", OBJ_Pellidew_Orsolin_Ignore, {{59, -1, -1, 58}}},
    {"Discovery_Chat", OBJ_Discovery_Chat, {{61, 41, -1, 28}, {61, 42, 41, 21}, {61, 43, 42, 10}, {61, 44, 43, 18}, {61, 45, 44, 24}, {58, -1, 109, 0}, {62, 46, 45, 16}, {58, -1, 46, 0}, {62, 47, 46, 30}}},
    {"Door_Locked_Chat", OBJ_Door_Locked_Chat, {{62, 35, -1, 27}}},
    {"Find_Gem", OBJ_Find_Gem, {{61, 38, -1, 43}, {61, 39, 38, 20}}},
    {"Find_CRANK", OBJ_Find_CRANK, {{61, 51, -1, 49}}},
    {"Well_NoCRANK", OBJ_Well_NoCRANK, {{61, 36, -1, 38}, {61, 37, 36, 58}}},
    {"Well_CRANK", OBJ_Well_CRANK, {{61, 36, -1, 38}, {59, -1, 36, 35}, {60, -1, -1, 21}}},
    {"Quilla_1_Chat", OBJ_Quilla_1_Chat, {{83, 102, -1, 69}, {61, 48, 102, 32}}},
    {"Quilla_2_Chat", OBJ_Quilla_2_Chat, {{61, 49, -1, 38}, {83, 103, 49, 44}, {83, 104, 103, 35}, {84, -1, -1, 0}, {84, 105, 104, 38}}},
    {"Quilla_3_Chat", OBJ_Quilla_3_Chat, {{84, 106, -1, 22}}},    };
    return table;
}

// Pages drawn in red, in font 1.
bool RedLook(int object)
{
    return (object >= OBJ_Nightmare_Ashfeld_Chat && object <= OBJ_Nightmare_Lesk_Chat) || object == OBJ_Death_Chat;
}

// What the player hears: the page with its line breaks as blanks.
std::string Spoken(std::string text)
{
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    std::replace(text.begin(), text.end(), '#', ' ');
    return text;
}

int Utf8Length(const std::string& text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

class Dialogues : public GameHarness {
public:
    using GameHarness::First;
    using GameHarness::GlobalReal;
    using GameHarness::InstancesOf;
    using GameHarness::Real;
    using GameHarness::RoomIndex;
    using GameHarness::SetGlobal;
    using GameHarness::SetReal;

    void StartIn(int room = ROOM_Test_Level)
    {
        ASSERT_TRUE(Load()) << Console();
        ASSERT_TRUE(Start(room)) << Console();
        player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
        SetReal(player, "canmove", 0);  // the creators hold the pony
        SetStandInResult("audio_is_playing", 1);  // every voice still plays when the next page comes
        Step();
    }

    // An instance of another object, far from the pony so that it does nothing of its own accord.
    CInstance* Place(int object, double x, double y)
    {
        return Variable_FindReadTarget(Instance_Create(static_cast<float>(x), static_cast<float>(y), object));
    }

    // Creates a conversation; the calls of its create event are returned.
    CInstance* Open(int object, std::vector<BuiltinCall>* calls = nullptr)
    {
        size_t before = Calls().size();
        CInstance* chat = Place(object, 0, 0);
        if (calls != nullptr) calls->assign(Calls().begin() + static_cast<long>(before), Calls().end());
        return chat;
    }

    void Space() { Tap(XK_space, ' '); }
    void Destroy(CInstance* inst) { Instance_Destroy(inst); }

    std::string Text(CInstance* chat)
    {
        Value v = Get(chat, "text");
        std::string text = Value_GetText(&v) != nullptr ? Value_GetText(&v) : "";
        Value_Free(&v);
        return text;
    }

    // The calls of a builtin among calls, as reals.
    static std::vector<std::vector<double>> Of(const std::vector<BuiltinCall>& calls, const std::string& name)
    {
        std::vector<std::vector<double>> out;
        for (const BuiltinCall& call : calls) {
            if (call.name != name) continue;
            std::vector<double> args;
            for (const std::string& a : call.args) args.push_back(std::atof(a.c_str()));
            out.push_back(args);
        }
        return out;
    }

    // The voice a page starts and the one it stops, as the calls show them.
    static void ExpectVoices(const std::vector<BuiltinCall>& calls, const PageRow& row, const std::string& where)
    {
        auto played = Of(calls, "audio_play_sound");
        if (row.voice < 0) {
            EXPECT_TRUE(played.empty()) << where;
        } else {
            ASSERT_EQ(played.size(), 1u) << where;
            EXPECT_EQ(played[0], (std::vector<double>{double(row.voice), 10, 0})) << where;
        }
        auto stopped = Of(calls, "audio_stop_sound");
        if (row.stop < 0) {
            EXPECT_TRUE(stopped.empty()) << where;
        } else {
            ASSERT_EQ(stopped.size(), 1u) << where;
            EXPECT_EQ(stopped[0][0], row.stop) << where;
        }
    }

    bool Exists(CInstance* inst) const
    {
        for (CInstance* i : InstancesOf(ObjectOf(inst)))
            if (i == inst) return true;
        return false;
    }
    int ObjectOf(CInstance* inst) const
    {
        for (int o = 0; o < static_cast<int>(Data().objects.size()); o++)
            for (CInstance* i : InstancesOf(o))
                if (i == inst) return o;
        return -1;
    }

    CInstance* player = nullptr;
};

// Every conversation shows its pages in order: page k after two presses of space on page k - 1 (one to
// finish the typing, one to move on), with the length, portrait and voice of its table row, a text that
// fits the box, and the same words in its voice line's recipe.
TEST_F(Dialogues, EveryConversationShowsItsPagesInOrderWithTheirVoices)
{
    for (const Conversation& c : Conversations()) {
        SCOPED_TRACE(c.name);
        StartIn(c.object == OBJ_Orsolin_2_Chat || c.object == OBJ_Orsolin_2_3_Chat ? ROOM_Dunhollow_Forest : ROOM_Test_Level);
        // What the closing blocks touch, as the story has it when they run.
        for (int object : {OBJ_Orsolin_1, OBJ_Orsolin_4, OBJ_Barrok_1_Object, OBJ_Nightmare_Tobrin, OBJ_Mirrathe_1,
                           OBJ_Quilla_3, OBJ_Orsolin_Guidance})
            Place(object, 900, 3000);
        std::vector<BuiltinCall> calls;
        CInstance* chat = Open(c.object, &calls);
        ASSERT_NE(chat, nullptr);
        for (size_t k = 0; k < c.pages.size(); k++) {
            const PageRow& row = c.pages[k];
            std::string where = std::string(c.name) + " page " + std::to_string(k);
            if (k > 0) {
                // An empty page is complete at once; any other takes a press to finish its typing.
                if (c.pages[k - 1].length > 0) {
                    Space();
                    EXPECT_EQ(Real(chat, "part"), k - 1) << where << ": a press while typing only finishes the page";
                    EXPECT_GE(Real(chat, "count"), c.pages[k - 1].length) << where;
                }
                Space();
                calls = Calls();
            }
            std::string text = Text(chat);
            EXPECT_EQ(Real(chat, "part"), k) << where;
            EXPECT_EQ(Utf8Length(text), row.length) << where << ": " << text;
            EXPECT_EQ(Real(chat, "totallength"), row.length) << where;
            EXPECT_EQ(Real(chat, "avatar"), row.portrait) << where;
            ExpectVoices(calls, row, where);
            if (row.voice >= 0) EXPECT_EQ(Data().sounds[row.voice].Field("text"), Spoken(text)) << where;
            // Inside the box: no wider than the screen right of the portrait, no taller than the box.
            GR_Text_SetFont(RedLook(c.object) ? 1 : 0);
            EXPECT_LE(36 + GR_Text_StringWidth(text.c_str(), -1, -1), 480) << where << ": " << text;
            EXPECT_LE(4 + GR_Text_StringHeight(text.c_str(), -1, -1), 36) << where << ": " << text;
        }
    }
}

// The closing block of each conversation: what it leaves in the globals and instances.
TEST_F(Dialogues, ClosingBlocksLeaveTheStoryAsTheirConversationSays)
{
    struct Case {
        int object;
        int room;
        std::function<void(Dialogues&)> setup;
        std::function<void(Dialogues&, CInstance* chat)> check;
    };
    auto destroyed = [](Dialogues& t, CInstance* chat) { EXPECT_FALSE(t.Exists(chat)); };
    auto controlBack = [destroyed](Dialogues& t, CInstance* chat) {
        destroyed(t, chat);
        EXPECT_EQ(t.Real(t.player, "canmove"), 1);
    };
    auto stillHeld = [](Dialogues& t) { EXPECT_EQ(t.Real(t.player, "canmove"), 0); };
    std::vector<Case> cases = {
        {OBJ_Orsolin_1_Chat, ROOM_Test_Level,
         [](Dialogues& t) {
             t.Place(OBJ_Orsolin_1, 900, 3000);
             t.SetReal(t.player, "movetopos", 1);
             t.SetReal(t.First(OBJ_obj_camera), "watch", 1);
         },
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             CInstance* guide = t.First(OBJ_Orsolin_1);
             EXPECT_EQ(t.Real(guide, "pellitalk"), 1);
             EXPECT_EQ(t.Real(guide, "move"), 1);
             EXPECT_EQ(t.Real(guide, "direction"), 0);
             EXPECT_EQ(t.Real(t.First(OBJ_obj_camera), "watch"), 0);
             EXPECT_EQ(t.Real(t.player, "movetopos"), 0);
         }},
        {OBJ_Orsolin_2_Chat, ROOM_Dunhollow_Forest, nullptr,
         [stillHeld](Dialogues& t, CInstance* chat) {
             ASSERT_TRUE(t.Exists(chat));
             EXPECT_EQ(t.Real(chat, "visible"), 0);
             EXPECT_EQ(t.Real(Variable_FindReadTarget(100837), "hspeed"), 2);
             stillHeld(t);
         }},
        {OBJ_Orsolin_2_3_Chat, ROOM_Dunhollow_Forest, 
         [](Dialogues& t) {
             CInstance* guide = t.First(OBJ_Orsolin_Guidance);  // the room's own
             ASSERT_NE(guide, nullptr);
             t.SetReal(guide, "x", 500);
             t.SetReal(guide, "y", 600);
         },
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             ASSERT_EQ(t.InstancesOf(OBJ_Orsolin_Idle).size(), 1u);
             EXPECT_EQ(t.Real(t.First(OBJ_Orsolin_Idle), "x"), 500);
             EXPECT_EQ(t.Real(t.First(OBJ_Orsolin_Idle), "y"), 600);
             EXPECT_TRUE(t.InstancesOf(OBJ_Orsolin_Guidance).empty());
             ASSERT_EQ(t.InstancesOf(OBJ_Quilla_1).size(), 1u);
             EXPECT_EQ(t.Real(t.First(OBJ_Quilla_1), "x"), 352);
             EXPECT_EQ(t.Real(t.First(OBJ_Quilla_1), "y"), 1568);
             EXPECT_EQ(Variable_FindReadTarget(100857), nullptr);
             EXPECT_EQ(t.Real(t.First(OBJ_obj_camera), "watch"), 0);
         }},
        {OBJ_Orsolin_After_Mirrathe_Chat, ROOM_Test_Level, nullptr,
         [](Dialogues& t, CInstance*) {
             EXPECT_EQ(t.GlobalReal("spawnx"), 576);
             EXPECT_EQ(t.GlobalReal("spawny"), 32);
             EXPECT_EQ(t.RoomIndex(), ROOM_Dunhollow_Forest_Post_Mirrathe);
         }},
        {OBJ_Orsolin_3_Chat, ROOM_Test_Level, [](Dialogues& t) { t.Place(OBJ_Orsolin_4, 900, 3000); },
         [destroyed, stillHeld](Dialogues& t, CInstance* chat) {
             destroyed(t, chat);
             stillHeld(t);
             EXPECT_EQ(t.Real(t.player, "speed"), 2);
             EXPECT_EQ(t.Real(t.First(OBJ_Orsolin_4), "moddir"), 270);
             EXPECT_EQ(t.Real(t.First(OBJ_Orsolin_4), "hspeed"), 2);
         }},
        {OBJ_Murkwell_1_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Tobrin_1_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Ashfeld_1_Chat, ROOM_Test_Level, nullptr,
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             EXPECT_EQ(t.GlobalReal("enteredbright"), 1);
         }},
        {OBJ_Lesk_1_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Barrok_1_Chat, ROOM_Test_Level, nullptr,
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             EXPECT_EQ(t.GlobalReal("gavegem"), 0);
         }},
        {OBJ_Barrok_2_Chat, ROOM_Test_Level, [](Dialogues& t) { t.Place(OBJ_Barrok_1_Object, 900, 3000); },
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             EXPECT_EQ(t.GlobalReal("gavegem"), 1);
             EXPECT_EQ(t.Real(t.First(OBJ_Barrok_1_Object), "sprite_index"), 13);
             EXPECT_EQ(t.Real(t.First(OBJ_Barrok_1_Object), "vspeed"), 3);
         }},
        {OBJ_Nivella_1_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Nivella_2_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Wickfern_1_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Death_Chat, ROOM_Test_Level, [](Dialogues& t) { t.SetGlobal("checkpointroom", ROOM_Road_To_Dunhollow); },
         [](Dialogues& t, CInstance*) {
             EXPECT_EQ(t.RoomIndex(), ROOM_Road_To_Dunhollow);
             EXPECT_EQ(t.GlobalReal("youdied"), 1);
         }},
        // The creature's own step is held still (as after a catch: talk 0), so that what the conversation's end
        // wrote is what is seen; a following Tobrin's step would set its own pace in the same frame.
        {OBJ_Nightmare_Tobrin_Chat, ROOM_Test_Level,
         [](Dialogues& t) { t.SetReal(t.Place(OBJ_Nightmare_Tobrin, 900, 3000), "talk", 0); },
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             CInstance* creature = t.First(OBJ_Nightmare_Tobrin);
             EXPECT_EQ(t.Real(creature, "active"), 1);
             EXPECT_EQ(t.Real(creature, "follow"), 1);
             EXPECT_EQ(t.Real(creature, "speed"), 4);
         }},
        {OBJ_Nightmare_Ashfeld_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Nightmare_Lesk_Chat, ROOM_Test_Level, [](Dialogues& t) { t.SetReal(t.First(OBJ_obj_camera), "watch", 1); },
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             EXPECT_EQ(t.Real(t.First(OBJ_obj_camera), "watch"), 0);
         }},
        {OBJ_Nightmare_Barrok_Chat, ROOM_Test_Level, [](Dialogues& t) { t.SetReal(t.First(OBJ_obj_camera), "watch", 1); },
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             EXPECT_EQ(t.Real(t.First(OBJ_obj_camera), "watch"), 0);
         }},
        {OBJ_Nightmare_Wickfern_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Mirrathe_1_Chat, ROOM_Test_Level,
         [](Dialogues& t) {
             t.SetReal(t.Place(OBJ_Orsolin_2, 700, 1300), "spawnedchat", 1);  // its own chat is behind it
             t.Place(OBJ_Mirrathe_1, 700, 1200);
         },
         [destroyed, stillHeld](Dialogues& t, CInstance* chat) {
             destroyed(t, chat);
             stillHeld(t);
             EXPECT_TRUE(t.InstancesOf(OBJ_Orsolin_2).empty());
             ASSERT_EQ(t.InstancesOf(OBJ_Orsolin_3).size(), 1u);
             EXPECT_EQ(t.Real(t.First(OBJ_obj_camera), "watchobj"), OBJ_Orsolin_3);
             EXPECT_EQ(t.Real(t.First(OBJ_Mirrathe_1), "vspeed"), -3);
             EXPECT_EQ(t.Real(t.First(OBJ_Mirrathe_1), "moddir"), 0);
         }},
        {OBJ_Pellidew_Access_Denied, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Dunhollow_1_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Dunhollow_2_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Pellidew_Orsolin_Ignore, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Discovery_Chat, ROOM_Test_Level, nullptr,
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             EXPECT_EQ(t.GlobalReal("horsebones"), 1);
             EXPECT_EQ(t.InstancesOf(OBJ_Ach_Horse_Bones_Object).size(), 1u);
         }},
        {OBJ_Door_Locked_Chat, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Find_Gem, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Find_CRANK, ROOM_Test_Level, nullptr, controlBack},
        {OBJ_Well_NoCRANK, ROOM_Test_Level, nullptr,
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             EXPECT_EQ(t.GlobalReal("havekey"), 0);
         }},
        {OBJ_Well_CRANK, ROOM_Test_Level, nullptr,
         [controlBack](Dialogues& t, CInstance* chat) {
             controlBack(t, chat);
             EXPECT_EQ(t.GlobalReal("havekey"), 1);
         }},
        {OBJ_Quilla_1_Chat, ROOM_Test_Level, [](Dialogues& t) { t.Place(OBJ_Quilla_3, 600, 700); },
         [destroyed, stillHeld](Dialogues& t, CInstance* chat) {
             destroyed(t, chat);
             stillHeld(t);
             EXPECT_EQ(t.Real(t.First(OBJ_obj_camera), "watch"), 1);
             EXPECT_EQ(t.Real(t.First(OBJ_obj_camera), "watchobj"), OBJ_Quilla_1_Afterchat);
             ASSERT_EQ(t.InstancesOf(OBJ_Quilla_1_Afterchat).size(), 1u);
             ASSERT_EQ(t.InstancesOf(OBJ_Quilla_1_Afterchat_Collision_Object).size(), 1u);
             EXPECT_EQ(t.Real(t.First(OBJ_Quilla_1_Afterchat_Collision_Object), "x"), 608);
         }},
        {OBJ_Quilla_2_Chat, ROOM_Test_Level, [](Dialogues& t) { t.Place(OBJ_Quilla_3, 600, 700); },
         [destroyed, stillHeld](Dialogues& t, CInstance* chat) {
             destroyed(t, chat);
             stillHeld(t);
             ASSERT_EQ(t.InstancesOf(OBJ_Orsolin_Lightbringer).size(), 1u);
             // Created at 5824 in the key stage, it has glided 4 units in the same step's step stage.
             EXPECT_EQ(t.Real(t.First(OBJ_Orsolin_Lightbringer), "x"), 5820);
             EXPECT_EQ(t.Real(t.First(OBJ_Orsolin_Lightbringer), "y"), 700);
         }},
        {OBJ_Quilla_3_Chat, ROOM_Test_Level, nullptr,
         [stillHeld](Dialogues& t, CInstance* chat) {
             ASSERT_TRUE(t.Exists(chat));
             EXPECT_EQ(t.Real(chat, "visible"), 0);
             EXPECT_EQ(t.InstancesOf(OBJ_Black_Fadeout_Nextroom).size(), 1u);
             stillHeld(t);
         }},
    };
    for (const Case& c : cases) {
        const Conversation& conv = *std::find_if(Conversations().begin(), Conversations().end(),
                                                 [&](const Conversation& x) { return x.object == c.object; });
        SCOPED_TRACE(conv.name);
        StartIn(c.room);
        if (c.setup) c.setup(*this);
        CInstance* chat = Open(c.object);
        for (size_t k = 0; k < conv.pages.size(); k++) {
            if (conv.pages[k].length > 0) Space();
            Space();
        }
        c.check(*this, chat);
    }
}

// The typewriter shows the nearest whole number of characters of count, which the draw event raises by
// 0.5 a frame; the box and the portrait are drawn first, in the 480 x 272 overlay space.
TEST_F(Dialogues, TheTypewriterRevealsOneCharacterEveryTwoFrames)
{
    StartIn();
    CInstance* chat = Open(OBJ_Tobrin_1_Chat);
    std::string line = Text(chat);
    std::vector<std::string> shown;
    for (int frame = 0; frame < 6; frame++) {
        Step();
        for (const BuiltinCall& call : Calls())
            if (call.name == "draw_text" && call.args.size() == 3 && std::atof(call.args[0].c_str()) == 36)
                shown.push_back(call.args[2]);
        if (frame == 0) {
            EXPECT_EQ(Of(Calls(), "d3d_set_projection_ortho").at(0), (std::vector<double>{0, 0, 480, 272, 0}));
            auto sprites = Of(Calls(), "draw_sprite");
            ASSERT_EQ(sprites.size(), 2u);
            EXPECT_EQ(sprites[0], (std::vector<double>{SPR_spr_dialogue_box, 0, 0, 0}));
            EXPECT_EQ(sprites[1], (std::vector<double>{61, 0, 2, 2}));
        }
    }
    auto quoted = [&](size_t n) { return "\"" + line.substr(0, n) + "\""; };
    EXPECT_EQ(shown, (std::vector<std::string>{quoted(0), quoted(1), quoted(2), quoted(2), quoted(2), quoted(3)}));
    // A line of length L is complete after 2L drawn frames.
    Step(2 * static_cast<int>(line.size()) - 6);
    EXPECT_EQ(Real(chat, "count"), Real(chat, "totallength"));
}

// The 3-D view comes back after the overlay: the eye at the camera, 25 higher in Barrok's house except
// for the looks that have no such case.
TEST_F(Dialogues, TheViewIsRestoredWithTheHouseRaiseWhereTheLookHasIt)
{
    for (int object : {OBJ_Tobrin_1_Chat, OBJ_Lesk_1_Chat, OBJ_Find_Gem}) {
        StartIn(ROOM_Barrok_House);
        Open(object);
        Step();
        double z = Real(player, "z") + Real(player, "zdelta");
        auto projections = Of(Calls(), "d3d_set_projection_ext");
        ASSERT_FALSE(projections.empty());
        EXPECT_EQ(projections.back()[2], z + (object == OBJ_Tobrin_1_Chat ? 25 : 0)) << object;
        EXPECT_EQ(projections.back()[9], 75);
        EXPECT_EQ(GlobalReal("cameradirection"), Real(player, "direction") - 90);
    }
}

// The credit look writes its two lines and the frame rate above the conversation.
TEST_F(Dialogues, TheCreditLookShowsTheFrameRate)
{
    StartIn();
    Open(OBJ_Find_CRANK);
    Step();
    bool credit = false;
    for (const BuiltinCall& call : Calls())
        if (call.name == "draw_text" && call.args.size() == 3 && call.args[0] == "16" && call.args[2].find("#FRAME:") != std::string::npos)
            credit = true;
    EXPECT_TRUE(credit);
}

// Q ends the conversation with the hidden character at once, typing or not; nothing is played.
TEST_F(Dialogues, QEndsMurkwellsConversationAtAnyMoment)
{
    StartIn();
    CInstance* chat = Open(OBJ_Murkwell_1_Chat);
    Space();
    Space();
    ASSERT_EQ(Real(chat, "part"), 1);
    Tap(XK_q, 'q');
    EXPECT_FALSE(Exists(chat));
    EXPECT_EQ(Real(player, "canmove"), 1);
    EXPECT_TRUE(Of(Calls(), "audio_play_sound").empty());
    EXPECT_TRUE(Of(Calls(), "audio_stop_sound").empty());
    // Q means nothing to the other conversations.
    CInstance* other = Open(OBJ_Tobrin_1_Chat);
    Tap(XK_q, 'q');
    EXPECT_TRUE(Exists(other));
    EXPECT_EQ(Real(other, "part"), 0);
}

// The fallen-log chain: the first conversation hides itself for good, the second waits 60 steps hidden
// (presses then start nothing) and hands over to the third; the hidden ones answer presses with nothing.
TEST_F(Dialogues, TheFallenLogChainHandsOverAfterItsWait)
{
    StartIn(ROOM_Dunhollow_Forest);
    CInstance* first = Open(OBJ_Orsolin_2_Chat);
    for (int k = 0; k < 5; k++) {
        Space();
        Space();
    }
    ASSERT_TRUE(Exists(first));
    ASSERT_EQ(Real(first, "visible"), 0);
    CInstance* second = Open(OBJ_Orsolin_2_2_Chat);
    Space();
    Space();
    ASSERT_EQ(Real(second, "visible"), 0);
    ASSERT_EQ(Real(second, "alarm", 0), 60);
    for (int press = 0; press < 3; press++) {
        Space();
        EXPECT_TRUE(Of(Calls(), "audio_play_sound").empty());
        EXPECT_TRUE(InstancesOf(OBJ_Orsolin_2_3_Chat).empty());
    }
    Step(56);
    EXPECT_TRUE(InstancesOf(OBJ_Orsolin_2_3_Chat).empty()) << "60 steps after the hiding press";
    Step();
    ASSERT_EQ(InstancesOf(OBJ_Orsolin_2_3_Chat).size(), 1u);
    EXPECT_FALSE(Exists(second));
    EXPECT_EQ(Of(Calls(), "audio_play_sound").at(0)[0], 86);
    EXPECT_TRUE(Exists(first));
    EXPECT_EQ(Real(player, "canmove"), 0);
}

// The death message: the first capture raises the trophy pop-up and re-textures the pony's body; the
// threat types five times slower, the empty page passes with one press, and a later capture raises no
// second pop-up.
TEST_F(Dialogues, TheDeathMessageRaisesItsTrophyOnceAndTypesTheThreatSlowly)
{
    StartIn();
    SetReal(player, "tex_pony_hair_1", 7);
    CInstance* chat = Open(OBJ_Death_Chat);
    EXPECT_EQ(InstancesOf(OBJ_Ach_You_Died_Object).size(), 1u);
    EXPECT_EQ(GlobalReal("youdied"), 1);
    for (const char* body : {"tex_pony_neck", "tex_pony_head", "tex_pony_head_hide_other_faces", "tex_pony_front_right_leg",
                             "tex_pony_front_left_leg", "tex_pony_back_left_leg", "tex_pony_back_right_leg", "tex_pony_body"})
        EXPECT_EQ(Real(player, body), 95) << body;
    EXPECT_EQ(Real(player, "tex_pony_hair_1"), 7) << "the mane keeps its texture";
    Space();
    Space();
    ASSERT_EQ(Real(chat, "part"), 1);
    Step(10);
    EXPECT_NEAR(Real(chat, "count"), 1.1, 1e-9) << "0.1 a frame (the advancing step drew once)";
    Space();
    Space();
    ASSERT_EQ(Real(chat, "part"), 2);
    Space();
    EXPECT_EQ(Real(chat, "part"), 3) << "the empty page is complete at once";
    Destroy(chat);
    Open(OBJ_Death_Chat);
    EXPECT_EQ(InstancesOf(OBJ_Ach_You_Died_Object).size(), 1u);
}

// The discovery: the trophy only while horsebones is 0, and the cold grey box from the first picture on.
TEST_F(Dialogues, TheDiscoveryRaisesNoSecondTrophyAndChangesTheBox)
{
    StartIn();
    SetGlobal("horsebones", 1);
    CInstance* chat = Open(OBJ_Discovery_Chat);
    for (int k = 0; k < 5; k++) {
        Space();
        Space();
    }
    ASSERT_EQ(Real(chat, "part"), 5);
    EXPECT_TRUE(InstancesOf(OBJ_Ach_Horse_Bones_Object).empty());
    EXPECT_EQ(Real(chat, "sprite_index"), 57);
    EXPECT_EQ(Of(Calls(), "draw_sprite").at(0)[0], 57);
    EXPECT_EQ(Of(Calls(), "audio_stop_sound").at(0)[0], 109);
}

// Every box picture a conversation draws (its object's sprite, and the discovery's second box) reads with
// every text colour the conversations draw on it: black, dark red and red (as RGB here), at a contrast of
// 3 to 1 or more.
TEST_F(Dialogues, EveryTextColourReadsOnEveryBoxPicture)
{
    ASSERT_TRUE(Load());
    std::vector<int> boxes = {57};
    for (const auto& object : Data().objects) {
        bool talks = object.name.size() > 5 && object.name.compare(object.name.size() - 5, 5, "_Chat") == 0;
        if (talks && object.sprite >= 0 && std::find(boxes.begin(), boxes.end(), object.sprite) == boxes.end())
            boxes.push_back(object.sprite);
    }
    auto luminance = [](uint32_t rgb) {
        double sum = 0;
        const double weights[] = {0.2126, 0.7152, 0.0722};
        for (int k = 0; k < 3; ++k) {
            double c = double((rgb >> (16 - 8 * k)) & 0xFF) / 255;
            sum += weights[k] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    for (int box : boxes) {
        ASSERT_LT(size_t(box), Data().sprites.size());
        uint32_t fill = uint32_t(std::strtoul(Data().sprites[box].Field("colour").c_str(), nullptr, 16));
        for (uint32_t text : {0x000000u, 0x800000u, 0xFF0000u}) {
            double a = luminance(fill), b = luminance(text);
            double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            EXPECT_GE(contrast, 3.0) << "sprite " << box << " under text colour " << std::hex << text;
        }
    }
}

// The town gate zone: the pony turns west and the welcome opens, once; the zone is gone afterwards.
TEST_F(Dialogues, TriggerZonesOpenTheirConversationOnce)
{
    StartIn();
    for (int trigger : {OBJ_Trigger_Ashfeld_Chat, OBJ_Trigger_Nightmare_Ashfeld_Chat}) {
        int chat = trigger == OBJ_Trigger_Ashfeld_Chat ? OBJ_Ashfeld_1_Chat : OBJ_Nightmare_Ashfeld_Chat;
        SetReal(player, "canmove", 1);
        SetReal(player, "movetopos", 1);
        CInstance* zone = Place(trigger, Real(player, "x"), Real(player, "y"));
        SetReal(zone, "sprite_index", 12);  // a 32 x 32 box mask
        Step();
        EXPECT_TRUE(InstancesOf(trigger).empty());
        ASSERT_EQ(InstancesOf(chat).size(), 1u);
        if (trigger == OBJ_Trigger_Ashfeld_Chat) {
            EXPECT_EQ(Real(player, "direction"), 180);
            EXPECT_EQ(Real(player, "movetopos"), 0);
            EXPECT_EQ(Real(player, "canmove"), 1) << "the welcome zone leaves control alone";
        } else {
            EXPECT_EQ(Real(player, "canmove"), 0);
        }
        Step(5);
        EXPECT_EQ(InstancesOf(chat).size(), 1u);
    }
}

// The delayer creates the conversation its chat names when its alarm fires; an empty chat names none.
TEST_F(Dialogues, TheDelayerCreatesTheConversationItsChatNames)
{
    StartIn();
    CInstance* idle = Place(OBJ_Chat_Delayer, 0, 0);
    SetReal(idle, "alarm", 1);
    CInstance* delayer = Place(OBJ_Chat_Delayer, 0, 0);
    SetReal(delayer, "chat", OBJ_Tobrin_1_Chat);
    SetReal(delayer, "alarm", 2);
    Step();
    EXPECT_TRUE(InstancesOf(OBJ_Tobrin_1_Chat).empty());
    EXPECT_EQ(InstancesOf(OBJ_Chat_Delayer).size(), 1u);
    Step();
    EXPECT_EQ(InstancesOf(OBJ_Tobrin_1_Chat).size(), 1u);
    EXPECT_TRUE(InstancesOf(OBJ_Chat_Delayer).empty());
    // A negative chat, cut towards zero, is handed to the creation, which reports the missing object.
    CInstance* negative = Place(OBJ_Chat_Delayer, 0, 0);
    SetReal(negative, "chat", -3.7);
    SetReal(negative, "alarm", 1);
    Step();
    EXPECT_NE(Console().find("Creating instance for non-existing object: -3"), std::string::npos) << Console();
    EXPECT_TRUE(InstancesOf(OBJ_Chat_Delayer).empty());
}

// Between the third character's first two conversations the camera target circles the pony and opens
// the second conversation 260 steps after it appeared, once.
TEST_F(Dialogues, TheCirclingTargetOpensTheSecondConversationOnce)
{
    StartIn();
    Place(OBJ_Quilla_3, 600, 700);
    Open(OBJ_Quilla_1_Chat);
    for (int k = 0; k < 2; k++) {
        Space();
        Space();
    }
    CInstance* target = First(OBJ_Quilla_1_Afterchat);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(Real(target, "speed"), 2);
    EXPECT_NEAR(Real(target, "x"), 560, 2) << "40 left of the third character, one step on";
    auto distance = [&] { return std::hypot(Real(target, "x") - Real(player, "x"), Real(target, "y") - Real(player, "y")); };
    double start = distance();
    Step(259);
    EXPECT_TRUE(InstancesOf(OBJ_Quilla_2_Chat).empty());
    EXPECT_GT(distance(), start) << "each step runs along the tangent";
    Step();
    EXPECT_EQ(InstancesOf(OBJ_Quilla_2_Chat).size(), 1u);
    Step(300);
    EXPECT_EQ(InstancesOf(OBJ_Quilla_2_Chat).size(), 1u);
    EXPECT_EQ(Real(player, "canmove"), 0);
}
