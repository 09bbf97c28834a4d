// Manifest: the reader of the game's content in gamedata/, shared by the link-table generator (mklink),
// the data-file builder (mkgame) and the game tests.
//
// Every file of gamedata/ is read line by line. A line is a keyword, then positional words, then
// key=value fields; "#" starts a comment outside quotes and a value with blanks is written in double
// quotes ("\"" and "\\" escape inside them). A line that opens with blanks continues the record above it
// (a room's views, backgrounds and placed instances). The keywords:
//
//   object <index> <name> [parent=<object>] [sprite=<i>] [mask=<i>] [depth=<n>] [visible=0|1]
//          [solid=0|1] [persistent=0|1] [events=<Event>_<n>,...]
//          (a collision event may name the other object: Collision_obj_player)
//   script <index> <name>
//   room <index> <name> [width= height= speed= colour=0xBBGGRR persistent=0|1 code=0|1 views=0|1]
//     view <n> [visible= xview= yview= wview= hview= xport= yport= wport= hport= follow=<object>]
//     background <n> <background> [visible= foreground= x= y= htiled= vtiled= stretch=]
//     instance <id> <object> <x> <y> [cc=<n>] [xscale= yscale= rotation=]
//   background|sprite|sound|font <index> <name> [recipe fields...]
//   builtinvar <name>     instance <name>     global <name>     builtin <name>
//   option <key> <value>
//
// Objects are named by name or by index wherever another record refers to them. An object's function
// for an event is qvl_Object_<name>_<Event>_<n>; a script's qvl_Script_<name>; a room's creation code
// qvl_Room_<room>_Create (code=1); a placed instance's creation code qvl_RoomCC_<room>_<cc>_Create.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Manifest {

// The event types by number, as their names appear in function names ("Create", "Alarm", ...).
const char* EventTypeName(uint32_t type);

struct EventRef {
    uint32_t type = 0;
    uint32_t subtype = 0;      // for a collision: the other object's index
    std::string otherName;     // a collision written with the other object's name (Collision_obj_player)
    std::string function;      // qvl_Object_<object>_<Type>_<subtype>
};

struct Object {
    int index = 0;
    std::string name;
    std::string parentName;  // as written: a name, a number or empty
    int parent = -1;
    int sprite = -1;
    int mask = -1;
    int depth = 0;
    bool visible = true;
    bool solid = false;
    bool persistent = false;
    std::vector<EventRef> events;
    int line = 0;
};

struct Script {
    int index = 0;
    std::string name;
    std::string function;
};

struct View {
    int number = 0;
    bool visible = true;
    int xview = 0, yview = 0, wview = 480, hview = 272;
    int xport = 0, yport = 0, wport = 960, hport = 544;
    std::string followName;
    int follow = -1;
};

struct Background {
    int number = 0;
    int index = -1;
    bool visible = true, foreground = false;
    int x = 0, y = 0;
    bool htiled = true, vtiled = true, stretch = false;
};

struct Instance {
    int id = 0;
    std::string objectName;
    int object = 0;
    int x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f, rotation = 0.0f;
    int creationNumber = -1;       // the n of qvl_RoomCC_<room>_<n>_Create; -1 none
    std::string creationFunction;  // empty when none
};

struct Room {
    int index = 0;
    std::string name;
    int width = 1024, height = 768;
    int speed = 60;
    uint32_t colour = 0;
    bool persistent = false;
    bool views = true;
    std::string creationFunction;  // empty when the room has no creation code
    std::vector<View> viewList;
    std::vector<Background> backgrounds;
    std::vector<Instance> instances;
};

// A background, sprite, sound or font with the fields of the recipe its asset is made from.
struct Resource {
    int index = 0;
    std::string name;
    std::map<std::string, std::string> fields;
    std::string Field(const std::string& key, const std::string& fallback = "") const;
    int IntField(const std::string& key, int fallback) const;
};

// One row of the compiled game's function table.
enum class FunctionKind { EVENT, SCRIPT, ROOM_CODE, INSTANCE_CODE };
struct Function {
    std::string name;
    FunctionKind kind = FunctionKind::EVENT;
};

struct Game {
    std::map<std::string, std::string> options;
    std::vector<Object> objects;      // by index
    std::vector<Script> scripts;      // by index
    std::vector<Room> rooms;          // by index
    std::vector<Resource> backgrounds, sprites, sounds, fonts;  // each by index
    std::vector<std::string> builtinVariables;  // the variable table's first rows, in their order
    std::vector<std::string> instanceVariables; // instance slot k is row k
    std::vector<std::string> globals;           // global slot k is row k
    std::vector<std::string> builtins;          // the builtin table, by slot row

    std::string Option(const std::string& key, const std::string& fallback = "") const;
    const Object* FindObject(const std::string& name) const;
};

// Reads every *.txt file of dir in name order. False with a message in error on the first fault, with
// "file:line: " for a fault of one line: an unknown keyword or field, a bad number, a duplicate index,
// name or instance id, a reference to an object that does not exist, a gap in the room numbers.
// Objects and resources may leave indices unused.
bool Load(const std::string& dir, Game& game, std::string& error);

// Reads one text as if it were a file called name (the tests use it).
bool LoadText(const std::string& name, const std::string& text, Game& game, std::string& error);

// Checks the whole game after every file is read (references, gaps); Load calls it.
bool Check(Game& game, std::string& error);

// The function table in code-index order: object events (objects by index, each in its listed order),
// scripts by index, then for each room by index its creation code and its instances' creation codes in
// placing order.
std::vector<Function> Functions(const Game& game);

// Code index of every function by name.
std::map<std::string, int> FunctionIndices(const Game& game);

// The variable table: builtin variables, instance variables, globals.
std::vector<std::string> Variables(const Game& game);

}  // namespace Manifest
