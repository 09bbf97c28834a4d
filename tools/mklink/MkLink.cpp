// mklink: writes the compiled game's link tables, its header of named constants and the empty stand-ins
// of game functions not written yet, all from the manifest in gamedata/.
//
//   mklink <gamedata folder> <output folder>
//
// Output (each file rewritten only when its text changes, so the build recompiles only what changed):
//   GameConstants.h   indices of objects, rooms and resources, instance and global slots, builtin and
//                     variable table rows, script indices; the tables and every game function declared
//   GameLinkTables.cpp the function table in code-index order, the variable and builtin tables
//   GameStubs.cpp     a weak empty body for every function, replaced by the one written in game/
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "manifest/Manifest.h"

namespace {

using namespace Manifest;

// Accepts letters, digits and underscores with no digit in front, so "door_2" passes while
// "2door", "my-door" and an empty name are refused. The empty test comes first because name[0] is
// read right after it. The casts to unsigned char matter: a negative char passed to isdigit or
// isalnum is undefined behaviour.
bool IsIdentifier(const std::string& name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// Compares the whole old text with the new one and returns true without touching the file when
// they are equal, so its modification time stays as it was. Otherwise the text goes to path +
// ".tmp", which is then renamed over the target. A failure to write the temporary file leaves the
// old output in place.
bool WriteIfChanged(const std::string& path, const std::string& text, std::string& error)
{
    // A missing file is no error here: the stream tests false and the text is written as new. Both
    // streams are binary, so the comparison sees exactly the bytes written, with no line-end
    // translation.
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == text) return true;
    }
    std::string temp = path + ".tmp";
    {
        // The inner block ends the stream's life before the rename, so the buffered text is
        // flushed and the file closed by then.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            error = temp + ": cannot write";
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot replace";
        return false;
    }
    return true;
}

const char* BANNER = "// Generated from gamedata/ by tools/mklink: edit the manifest, not this file.\n";

// Shared by the declarations in Header and the bodies in Stubs, which keeps their signatures the
// same. Stubs removes the parameter names by searching for their text, so a parameter renamed or
// added here must be changed in its list too.
std::string Prototype(const Function& function)
{
    if (function.kind == FunctionKind::SCRIPT) {
        return "void " + function.name + "(CInstance* self, CInstance* other, Value* result, int argc, Value** args)";
    }
    return "void " + function.name + "(CInstance* self, CInstance* other)";
}

template <typename T>
void Indices(std::ostringstream& out, const char* comment, const char* prefix, const std::vector<T>& list)
{
    out << "\n// " << comment << "\n";
    // The value is the item's own index and not its place in the list, so gaps survive: items with
    // indices 0 and 5 give constants 0 and 5.
    for (const T& item : list) out << "constexpr int " << prefix << item.name << " = " << item.index << ";\n";
}

// Unlike Indices, this numbers names by position: the third name gets first + 2. The order of the
// list is therefore the numbering, and Tables must write its rows in that same order.
void Rows(std::ostringstream& out, const char* comment, const char* prefix, const std::vector<std::string>& list,
          size_t first = 0)
{
    out << "\n// " << comment << "\n";
    for (size_t i = 0; i < list.size(); ++i) {
        out << "constexpr int " << prefix << list[i] << " = " << first + i << ";\n";
    }
}

std::string Header(const Game& game, const std::vector<Function>& functions)
{
    std::ostringstream out;
    out << BANNER << "#pragma once\n\n#include \"Files/Code/Code_GameLink.h\"\n";
    out << "\nconstexpr int GAME_FUNCTION_COUNT = " << functions.size() << ";\n";
    out << "constexpr int GAME_INSTANCE_VARIABLE_COUNT = " << game.instanceVariables.size() << ";\n";
    out << "constexpr int GAME_GLOBAL_COUNT = " << game.globals.size() << ";\n";
    out << "constexpr int GAME_BUILTIN_COUNT = " << game.builtins.size() << ";\n";
    out << "constexpr int GAME_VARIABLE_COUNT = " << Variables(game).size() << ";\n";
    // The resource slots the code's indices need: one past the highest of each kind.
    auto slots = [](const std::vector<Resource>& list) { return list.empty() ? 0 : list.back().index + 1; };
    // The slots helper looks only at the last entry, so each list must be in ascending index
    // order. Indices 0, 1 and 5 give 6 slots, although there are three resources; an empty list
    // gives 0.
    out << "constexpr int GAME_SPRITE_COUNT = " << slots(game.sprites) << ";\n";
    out << "constexpr int GAME_BACKGROUND_COUNT = " << slots(game.backgrounds) << ";\n";
    out << "constexpr int GAME_FONT_COUNT = " << slots(game.fonts) << ";\n";
    Indices(out, "Objects", "OBJ_", game.objects);
    Indices(out, "Rooms", "ROOM_", game.rooms);
    Indices(out, "Backgrounds", "BACK_", game.backgrounds);
    Indices(out, "Sprites", "SPR_", game.sprites);
    Indices(out, "Sounds", "SND_", game.sounds);
    Indices(out, "Fonts", "FONT_", game.fonts);
    Indices(out, "Scripts (script index, for Script_CallByIndex)", "SCRIPT_", game.scripts);
    Rows(out, "Instance slots: self->slots[SLOT_x]", "SLOT_", game.instanceVariables);
    Rows(out, "Global slots", "GLOBAL_", game.globals);
    Rows(out, "Rows of the builtin table: GameLink_Builtins[BI_x].slot", "BI_", game.builtins);
    // These constants count from 0, but they index the table filled from Variables(game). They fit
    // only while that function puts the builtin variables first, in this order.
    Rows(out, "Rows of the variable table for builtin variables: GameLink_Variables[VAR_x].id", "VAR_",
         game.builtinVariables);
    out << "\n// The link tables\n";
    out << "extern SGameLinkFunction GameLink_Functions[GAME_FUNCTION_COUNT];\n";
    out << "extern SGameLinkVariable GameLink_Variables[GAME_VARIABLE_COUNT];\n";
    out << "extern SGameLinkVariable* GameLink_VariableList[GAME_VARIABLE_COUNT + 1];\n";
    out << "extern SGameLinkBuiltin GameLink_Builtins[GAME_BUILTIN_COUNT];\n";
    out << "extern SGameLinkBuiltin* GameLink_BuiltinList[GAME_BUILTIN_COUNT + 1];\n";
    out << "\n// Every index constant above with its kind and name, for the tests that check them against the data.\n";
    out << "struct SGameNamedIndex {\n    const char* kind;\n    const char* name;\n    int index;\n};\n";
    // The extern declarations also matter for the definitions in GameLinkTables.cpp: a const at
    // namespace scope would otherwise be private to that file, and other files could not link to
    // it.
    out << "extern const SGameNamedIndex GameLink_NamedIndices[];\nextern const int GameLink_NamedIndexCount;\n";
    out << "\n// The game's functions, in code-index order\n";
    for (const Function& function : functions) out << Prototype(function) << ";\n";
    return out.str();
}

// A table whose size is 0 still needs one element in C++: the lists always end with a null.
std::string Tables(const Game& game, const std::vector<Function>& functions)
{
    std::ostringstream out;
    out << BANNER << "#include \"GameConstants.h\"\n\n";
    // A row's position is the function's code index, so rows must follow the order of the
    // functions list without skipping any.
    out << "SGameLinkFunction GameLink_Functions[GAME_FUNCTION_COUNT] = {\n";
    for (const Function& function : functions) {
        if (function.kind == FunctionKind::SCRIPT) {
            // A script takes five parameters and does not match TCompiledEvent, so its address is
            // cast, by way of the neutral type void (*)(). The caller must cast it back to the
            // five-parameter type before calling it.
            out << "    {\"" << function.name << "\", reinterpret_cast<TCompiledEvent>(reinterpret_cast<void (*)()>("
                << function.name << "))},\n";
        } else {
            // No cast here, so the compiler still checks that the function has the event
            // signature.
            out << "    {\"" << function.name << "\", " << function.name << "},\n";
        }
    }
    out << "};\n\n";
    std::vector<std::string> variables = Variables(game);
    out << "SGameLinkVariable GameLink_Variables[GAME_VARIABLE_COUNT] = {\n";
    for (const std::string& name : variables) out << "    {\"" << name << "\", 0},\n";
    out << "};\n\nSGameLinkVariable* GameLink_VariableList[GAME_VARIABLE_COUNT + 1] = {\n";
    // Entry i points at row i, and the null after the last one lets a reader walk the list without
    // knowing its length. Two variables give two pointers and a null, which is the + 1 in the
    // array's size.
    for (size_t i = 0; i < variables.size(); ++i) out << "    &GameLink_Variables[" << i << "],\n";
    out << "    nullptr,\n};\n\n";
    out << "SGameLinkBuiltin GameLink_Builtins[GAME_BUILTIN_COUNT] = {\n";
    for (const std::string& name : game.builtins) out << "    {\"" << name << "\", 0},\n";
    out << "};\n\nSGameLinkBuiltin* GameLink_BuiltinList[GAME_BUILTIN_COUNT + 1] = {\n";
    for (size_t i = 0; i < game.builtins.size(); ++i) out << "    &GameLink_Builtins[" << i << "],\n";
    out << "    nullptr,\n};\n";
    out << "\nconst SGameNamedIndex GameLink_NamedIndices[] = {\n";
    size_t count = 0;
    // Writes the constant's name instead of its number, so the compiler fills in the value from
    // GameConstants.h. An object called Door becomes {"object", "Door", OBJ_Door}.
    auto named = [&](const char* kind, const char* prefix, const std::string& name) {
        out << "    {\"" << kind << "\", \"" << name << "\", " << prefix << name << "},\n";
        ++count;
    };
    for (const Object& o : game.objects) named("object", "OBJ_", o.name);
    for (const Room& r : game.rooms) named("room", "ROOM_", r.name);
    for (const Script& s : game.scripts) named("script", "SCRIPT_", s.name);
    for (const Resource& r : game.backgrounds) named("background", "BACK_", r.name);
    for (const Resource& r : game.sprites) named("sprite", "SPR_", r.name);
    for (const Resource& r : game.sounds) named("sound", "SND_", r.name);
    for (const Resource& r : game.fonts) named("font", "FONT_", r.name);
    // The closing row keeps the array from being empty and is left out of the count: three names
    // give four rows and a count of 3.
    out << "    {nullptr, nullptr, -1},\n};\nconst int GameLink_NamedIndexCount = " << count << ";\n";
    return out.str();
}

std::string Stubs(const std::vector<Function>& functions)
{
    std::ostringstream out;
    out << BANNER << "// A weak empty body for each game function; the body written in game/ takes its place.\n";
    out << "#include \"GameConstants.h\"\n\n";
    for (const Function& function : functions) {
        // A body in game/ replaces the weak one only if its parameter types match exactly. In C++
        // a different parameter list makes another function, and the empty body would stay in use.
        std::string prototype = Prototype(function);
        // Unnamed parameters: the stand-in uses none of them.
        for (const char* name : {" self", " other", " result", " argc", " args"}) {
            // Each name is searched with its leading space, so "CInstance* self" shrinks to
            // "CInstance*". Functions that are not scripts lack the last three names, and those
            // searches simply find nothing.
            size_t at = prototype.find(name);
            if (at != std::string::npos) prototype.erase(at, std::string(name).size());
        }
        out << "__attribute__((weak)) " << prototype << " {}\n";
    }
    return out.str();
}

// Every name that becomes part of a C++ identifier must be one.
bool CheckIdentifiers(const Game& game, std::string& error)
{
    // Stops at the first bad name, with its kind and text in the error. Passing this check also
    // means that a name holds no quote or backslash, which is why Tables can put it in a string
    // literal unescaped.
    auto check = [&](const std::string& what, const std::string& name) {
        if (IsIdentifier(name)) return true;
        error = what + " name \"" + name + "\" is not an identifier";
        return false;
    };
    for (const Object& o : game.objects) if (!check("object", o.name)) return false;
    for (const Room& r : game.rooms) if (!check("room", r.name)) return false;
    for (const Script& s : game.scripts) if (!check("script", s.name)) return false;
    // The loop runs over pointers to the lists, so none of the vectors is copied.
    for (const auto* list : {&game.backgrounds, &game.sprites, &game.sounds, &game.fonts}) {
        for (const Resource& r : *list) if (!check("resource", r.name)) return false;
    }
    for (const auto* list : {&game.instanceVariables, &game.globals, &game.builtins, &game.builtinVariables}) {
        for (const std::string& name : *list) if (!check("variable or builtin", name)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mklink <gamedata folder> <output folder>\n");
        return 2;
    }
    Game game;
    std::string error;
    // Load must run first, since it fills the game that the check reads. Both come before any
    // writing, so a bad manifest leaves the earlier output untouched.
    if (!Load(argv[1], game, error) || !CheckIdentifiers(game, error)) {
        std::fprintf(stderr, "mklink: %s\n", error.c_str());
        return 1;
    }
    // Made once and handed to all three writers, so the declarations, the table rows and
    // GAME_FUNCTION_COUNT agree.
    std::vector<Function> functions = Functions(game);
    std::string dir = argv[2];
    // The first failure ends the chain, and files already replaced before it stay replaced. The
    // output folder must exist, as opening a stream does not create it.
    if (!WriteIfChanged(dir + "/GameConstants.h", Header(game, functions), error) ||
        !WriteIfChanged(dir + "/GameLinkTables.cpp", Tables(game, functions), error) ||
        !WriteIfChanged(dir + "/GameStubs.cpp", Stubs(functions), error)) {
        std::fprintf(stderr, "mklink: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
