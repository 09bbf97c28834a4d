// The game manifest reader: records, references by name, the function table's order, and a clear
// "file:line: message" for every kind of bad line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manifest/Manifest.h"

namespace {

// Loads small manifest texts and checks the game they produce, the function and variable lists
// derived from it, and the exact message for each bad text. This sample lists object 1 before
// object 0 and names base before it is declared, so references can't be resolved while reading
// line by line. Manifest::Functions and Manifest::Variables work on a game that LoadText has
// already filled.
const char* GAME = R"(# a small game
option caption "Two words"
object 1 child parent=base events=Create_0,Collision_base,Draw_0,Collision_1
object 0 base visible=0 depth=-5
script 0 helper
builtinvar x
instance speedup
global flag
builtin sin
room 0 first width=320 height=200 code=1
    view 0 wview=160 hview=100 follow=child
    instance 100001 base 0 0
    instance 100002 child 16 32 cc=7
room 1 second
    instance 100003 1 8 8 cc=9
sound 3 hello kind=voice text="Hello, \"you\"."
)";

}  // namespace

TEST(Manifest, ReadsRecordsResolvesNamesAndOrdersTheFunctionTable)
{
    Manifest::Game game;
    std::string error;
    // A failed load has to stop the test, because the checks below index into the game's vectors.
    ASSERT_TRUE(Manifest::LoadText("game.txt", GAME, game, error)) << error;
    EXPECT_EQ(game.Option("caption"), "Two words");
    ASSERT_EQ(game.objects.size(), 2u);
    // Objects are stored by index and not in text order, so base comes first although child is
    // declared before it.
    EXPECT_EQ(game.objects[0].name, "base");
    EXPECT_FALSE(game.objects[0].visible);
    EXPECT_EQ(game.objects[0].depth, -5);
    EXPECT_EQ(game.objects[1].parent, 0);
    // Collision_base is split into the event type and the index of the named object, here 0.
    EXPECT_EQ(game.objects[1].events[1].type, 4u);
    EXPECT_EQ(game.objects[1].events[1].subtype, 0u);
    EXPECT_EQ(game.rooms[0].viewList[0].follow, 1);
    EXPECT_EQ(game.rooms[0].instances[1].object, 1);
    // This instance gives its object as the number 1, the one in the first room as the name child;
    // both end as the same index.
    EXPECT_EQ(game.rooms[1].instances[0].object, 1);
    EXPECT_EQ(game.sounds[0].Field("text"), "Hello, \"you\".");

    std::vector<std::string> names;
    for (const Manifest::Function& f : Manifest::Functions(game)) names.push_back(f.name);
    // Events keep the order of their object's line, with Collision_base renamed to its index form.
    // Scripts follow, then room code. The second room has no code=1 and so gets no Create function
    // of its own, only the one for cc=9.
    EXPECT_EQ(names, (std::vector<std::string>{"qvl_Object_child_Create_0", "qvl_Object_child_Collision_0",
                                               "qvl_Object_child_Draw_0", "qvl_Object_child_Collision_1",
                                               "qvl_Script_helper",
                                               "qvl_Room_first_Create", "qvl_RoomCC_first_7_Create",
                                               "qvl_RoomCC_second_9_Create"}));
    // The three kinds of variable share one list in text order; the builtin sin is not part of it.
    EXPECT_EQ(Manifest::Variables(game), (std::vector<std::string>{"x", "speedup", "flag"}));
}

TEST(Manifest, BadLinesAreNamedWithTheirPlace)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Messages starting with t.txt:N point at a line; others, such as duplicates and unknown
    // objects, name the record or value instead. Collision_a and Collision_0 count as the same
    // event because a is object 0. Two instances with cc=3 in one room clash because both would
    // yield qvl_RoomCC_r_3_Create.
    const Case cases[] = {
        {"objekt 0 a\n", "t.txt:1: unknown keyword objekt"},
        {"object x a\n", "t.txt:1: bad index x"},
        {"object 0 a depth=deep\n", "t.txt:1: bad number for depth: deep"},
        {"object 0 a colour=1\n", "t.txt:1: unknown field colour"},
        {"object 0 a events=Create\n", "t.txt:1: bad event Create (Type_number expected)"},
        {"object 0 a events=Jump_0\n", "t.txt:1: unknown event type Jump"},
        {"object 0 a events=Step_0,Step_0\n", "object a: event twice: Step_0"},
        {"object 0 a events=Collision_a,Collision_0\n", "object a: event twice: Collision_0"},
        {"object 0 a events=Collision_b\n", "object a collision: no object b"},
        {"object 0 a events=Step_b\n", "t.txt:1: bad event Step_b (Type_number expected)"},
        {"object 0 a\nobject 0 b\n", "object index 0 given twice"},
        {"object 0 a\nobject 1 a\n", "object name a given twice"},
        {"object 0 a parent=nobody\n", "object a parent: no object nobody"},
        {"room 1 late\n", "room 0 is missing: rooms are numbered from 0 without gaps"},
        {"room 0 r\n    instance 100001 ghost 0 0\n", "room r instance 100001: no object ghost"},
        {"object 0 a\nroom 0 r\n    instance 100001 a 0 0\n    instance 100001 a 0 0\n",
         "room r: instance id 100001 placed twice"},
        {"object 0 a\nroom 0 r\n    instance 100001 a 0 0 cc=3\n    instance 100002 a 0 0 cc=3\n",
         "function qvl_RoomCC_r_3_Create named twice"},
        {"room 0 r\n    instance 99 a 0 0\n", "t.txt:2: instance id 100001 or more expected"},
        {"room 0 r\n    instance 100001 -1 0 0\n", "room r instance 100001: no object -1"},
        {"    view 0\n", "t.txt:1: an indented line outside a room"},
        {"option caption \"open\n", "t.txt:1: unclosed quote"},
        {"object 0 a sprite=1 extra\n", "t.txt:1: a word after the key=value fields: extra"},
        {"global g\nglobal g\n", "variable g given twice"},
        {"script 0\n", "t.txt:1: script: 2 words expected"},
    };
    for (const Case& c : cases) {
        // A fresh game and error for each case keep records of one bad text from causing a
        // duplicate in the next.
        Manifest::Game game;
        std::string error;
        EXPECT_FALSE(Manifest::LoadText("t.txt", c.text, game, error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

TEST(Manifest, MissingFolderIsAnError)
{
    Manifest::Game game;
    std::string error;
    // Load takes a folder, so its message names the path without a line number.
    EXPECT_FALSE(Manifest::Load("/nonexistent/gamedata", game, error));
    EXPECT_EQ(error, "/nonexistent/gamedata: cannot open the folder");
}
