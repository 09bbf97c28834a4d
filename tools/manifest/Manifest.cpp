// Manifest: the reader of the game's content in gamedata/ (the format is described in Manifest.h).
#include "manifest/Manifest.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>

namespace Manifest {

namespace {

// ---------------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------------

const char* const EVENT_TYPES[] = {"Create",    "Destroy", "Alarm", "Step",     "Collision",  "Keyboard",
                                   "Mouse",     "Other",   "Draw",  "KeyPress", "KeyRelease", "Trigger"};
// Taken from the table, so a new name is accepted by the parser at once. A name's position is its
// type number: Create is 0, Trigger is 11.
constexpr uint32_t EVENT_TYPE_COUNT = sizeof EVENT_TYPES / sizeof EVENT_TYPES[0];

// One source line after splitting. The words are read by position, while the fields are removed as
// they are read, so that whatever remains can be reported.
struct Line {
    std::string file;
    int number = 0;
    bool continued = false;  // opened with blanks
    std::vector<std::string> words;
    std::map<std::string, std::string> fields;
};

// Splits a line into words and key=value fields. False on an unclosed quote or a word after the fields.
bool Split(const std::string& text, Line& line, std::string& error)
{
    size_t at = 0;
    line.continued = !text.empty() && (text[0] == ' ' || text[0] == '\t');
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
        // A # starts a comment only where a word would start; in a#b it is an ordinary character.
        if (at >= text.size() || text[at] == '#') break;
        std::string word;
        // It decides whether an equals sign was quoted. In name="a=b" the first equals is at 4 and
        // the quote at 5, so this is a field; in "a=b" the quote is at 0 and the whole is a plain
        // word.
        size_t quoteAt = std::string::npos;  // where the first quoted part starts inside the word
        while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '\r') {
            if (text[at] != '"') {
                word += text[at++];
                continue;
            }
            if (quoteAt == std::string::npos) quoteAt = word.size();
            ++at;
            while (at < text.size() && text[at] != '"') {
                // A backslash inside quotes takes the next character as it is, which is how a
                // quote gets into a value; \n gives the letter n.
                if (text[at] == '\\' && at + 1 < text.size()) ++at;
                word += text[at++];
            }
            if (at >= text.size()) {
                error = "unclosed quote";
                return false;
            }
            ++at;
        }
        size_t equals = word.find('=');
        // With no quotes quoteAt is npos, larger than any position, so the last test passes. A
        // leading equals sign makes a plain word, and a key given twice keeps its last value.
        if (equals != std::string::npos && equals > 0 && equals < quoteAt) {
            line.fields[word.substr(0, equals)] = word.substr(equals + 1);
        } else if (!line.fields.empty()) {
            error = "a word after the key=value fields: " + word;
            return false;
        } else {
            line.words.push_back(word);
        }
    }
    return true;
}

// Accepts the whole text or nothing, and leaves out alone on failure. Base 0 means 0x10 reads as
// 16 and 010 as 8.
bool ParseInt(const std::string& text, long long low, long long high, long long& out)
{
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

// Unlike ParseInt, this writes out even when it returns false, so the value counts only after a
// true result.
bool ParseFloat(const std::string& text, float& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end != nullptr && *end == '\0';
}

// ---------------------------------------------------------------------------------------------------
// The reader: one record per line, each field checked and consumed
// ---------------------------------------------------------------------------------------------------

class Reader {
public:
    // Keeps references to both arguments, which must outlive the reader. Records are appended
    // straight to the game, file after file.
    Reader(Game& game, std::string& error) : m_game(game), m_error(error) {}

    bool Read(const std::string& name, const std::string& text)
    {
        std::istringstream in(text);
        std::string raw;
        int number = 0;
        // Closes the room left open by the previous file, so an indented line at the top of this
        // one is refused instead of joining it.
        m_room = -1;
        while (std::getline(in, raw)) {
            ++number;
            Line line;
            line.file = name;
            line.number = number;
            std::string message;
            if (!Split(raw, line, message)) return Fail(line, message);
            // Blank and comment lines leave the open room as it is, so they may stand between a
            // room and its indented lines.
            if (line.words.empty()) {
                if (!line.fields.empty()) return Fail(line, "a line of fields without a keyword");
                continue;
            }
            if (!Record(line)) return false;
        }
        return true;
    }

private:
    // Returns false in every case, so a caller can report and leave in one statement.
    bool Fail(const Line& line, const std::string& message)
    {
        m_error = line.file + ":" + std::to_string(line.number) + ": " + message;
        return false;
    }

    // Takes a field out of the line: present gives true and the value.
    bool Take(Line& line, const char* key, std::string& value)
    {
        auto it = line.fields.find(key);
        if (it == line.fields.end()) return false;
        value = it->second;
        // Done treats whatever is still in the map as unknown, so a field that was read has to go.
        line.fields.erase(it);
        return true;
    }

    // A missing field is no error: out keeps the default the caller put there. The default limits
    // are those of a 32-bit integer, so the cast loses nothing.
    bool Int(Line& line, const char* key, int& out, long long low = INT32_MIN, long long high = INT32_MAX)
    {
        std::string text;
        if (!Take(line, key, text)) return true;
        long long value = 0;
        if (!ParseInt(text, low, high, value)) return Fail(line, std::string("bad number for ") + key + ": " + text);
        out = static_cast<int>(value);
        return true;
    }

    bool Bool(Line& line, const char* key, bool& out)
    {
        // Starting from the current value lets a missing field keep its default. Only 0 and 1
        // pass; the word true is refused.
        int value = out ? 1 : 0;
        if (!Int(line, key, value, 0, 1)) return false;
        out = value != 0;
        return true;
    }

    bool Float(Line& line, const char* key, float& out)
    {
        std::string text;
        if (!Take(line, key, text)) return true;
        if (!ParseFloat(text, out)) return Fail(line, std::string("bad number for ") + key + ": " + text);
        return true;
    }

    // Has to run after the last field of a record is taken, since earlier it would refuse valid
    // ones. The map is sorted, so the first leftover by key is the one named.
    bool Done(const Line& line)
    {
        if (line.fields.empty()) return true;
        return Fail(line, "unknown field " + line.fields.begin()->first);
    }

    // The count includes the keyword, hence one less in the message. Callers run this before they
    // index into words.
    bool Positional(const Line& line, size_t count)
    {
        if (line.words.size() == count) return true;
        return Fail(line, line.words[0] + ": " + std::to_string(count - 1) + " words expected");
    }

    bool Index(Line& line, const std::string& text, int& out)
    {
        long long value = 0;
        if (!ParseInt(text, 0, 99999, value)) return Fail(line, "bad index " + text);
        out = static_cast<int>(value);
        return true;
    }

    bool Record(Line& line)
    {
        const std::string& keyword = line.words[0];
        if (line.continued) {
            if (m_room < 0) return Fail(line, "an indented line outside a room");
            return RoomPart(line);
        }
        // Every unindented record ends the open room; RoomRecord opens a new one once its line has
        // been accepted.
        m_room = -1;
        if (keyword == "object") return ObjectRecord(line);
        if (keyword == "script") return ScriptRecord(line);
        if (keyword == "room") return RoomRecord(line);
        if (keyword == "background") return ResourceRecord(line, m_game.backgrounds);
        if (keyword == "sprite") return ResourceRecord(line, m_game.sprites);
        if (keyword == "sound") return ResourceRecord(line, m_game.sounds);
        if (keyword == "font") return ResourceRecord(line, m_game.fonts);
        if (keyword == "builtinvar") return NameRecord(line, m_game.builtinVariables);
        if (keyword == "instance") return NameRecord(line, m_game.instanceVariables);
        if (keyword == "global") return NameRecord(line, m_game.globals);
        if (keyword == "builtin") return NameRecord(line, m_game.builtins);
        if (keyword == "option") {
            if (!Positional(line, 3) || !Done(line)) return false;
            m_game.options[line.words[1]] = line.words[2];
            return true;
        }
        return Fail(line, "unknown keyword " + keyword);
    }

    bool NameRecord(Line& line, std::vector<std::string>& list)
    {
        if (!Positional(line, 2) || !Done(line)) return false;
        // The order of the lines is kept, because Variables turns it into positions. Repeats are
        // found later by Check.
        list.push_back(line.words[1]);
        return true;
    }

    bool ObjectRecord(Line& line)
    {
        if (!Positional(line, 3)) return false;
        Object object;
        object.line = line.number;
        if (!Index(line, line.words[1], object.index)) return false;
        object.name = line.words[2];
        std::string events;
        // Kept as text, since the parent may be declared further on or in a later file; ResolveAll
        // turns it into an index.
        Take(line, "parent", object.parentName);
        if (!Int(line, "sprite", object.sprite, -1, 99999) || !Int(line, "mask", object.mask, -1, 99999) ||
            !Int(line, "depth", object.depth) || !Bool(line, "visible", object.visible) ||
            !Bool(line, "solid", object.solid) || !Bool(line, "persistent", object.persistent)) {
            return false;
        }
        if (Take(line, "events", events)) {
            std::stringstream list(events);
            std::string token;
            // An empty token between two commas fails in EventToken, while an empty events value
            // adds no event.
            while (std::getline(list, token, ',')) {
                EventRef ref;
                if (!EventToken(line, token, ref)) return false;
                object.events.push_back(ref);
            }
        }
        if (!Done(line)) return false;
        m_game.objects.push_back(object);
        return true;
    }

    // Type_number, or Collision_<object name>; the function is named once every object is known.
    bool EventToken(Line& line, const std::string& token, EventRef& ref)
    {
        // Only the first underscore splits, so object names may contain more: Collision_obj_wall
        // gives Collision and obj_wall. Without an underscore the rest is empty and the token is
        // refused.
        size_t underscore = token.find('_');
        std::string type = token.substr(0, underscore);
        std::string rest = underscore == std::string::npos ? "" : token.substr(underscore + 1);
        long long subtype = 0;
        bool numbered = ParseInt(rest, 0, 99999, subtype);
        if (rest.empty() || (!numbered && type != "Collision")) {
            return Fail(line, "bad event " + token + " (Type_number expected)");
        }
        for (uint32_t t = 0; t < EVENT_TYPE_COUNT; ++t) {
            if (type == EVENT_TYPES[t]) {
                ref.type = t;
                // A named collision holds 0 here only until ResolveAll puts in the index of the
                // other object.
                ref.subtype = numbered ? static_cast<uint32_t>(subtype) : 0;
                if (!numbered) ref.otherName = rest;
                return true;
            }
        }
        return Fail(line, "unknown event type " + type);
    }

    bool ScriptRecord(Line& line)
    {
        if (!Positional(line, 3) || !Done(line)) return false;
        Script script;
        if (!Index(line, line.words[1], script.index)) return false;
        script.name = line.words[2];
        // The name is composed here but its uniqueness is judged in Check, together with the
        // functions of objects and rooms.
        script.function = "qvl_Script_" + script.name;
        m_game.scripts.push_back(script);
        return true;
    }

    bool RoomRecord(Line& line)
    {
        if (!Positional(line, 3)) return false;
        Room room;
        if (!Index(line, line.words[1], room.index)) return false;
        room.name = line.words[2];
        int colour = 0;
        bool code = false;
        if (!Int(line, "width", room.width, 1, 1 << 20) || !Int(line, "height", room.height, 1, 1 << 20) ||
            !Int(line, "speed", room.speed, 1, 10000) || !Int(line, "colour", colour, 0, 0xFFFFFF) ||
            !Bool(line, "persistent", room.persistent) || !Bool(line, "views", room.views) ||
            !Bool(line, "code", code) || !Done(line)) {
            return false;
        }
        room.colour = static_cast<uint32_t>(colour);
        // Left empty when the room has no code, which is the test Functions uses to skip it.
        if (code) room.creationFunction = "qvl_Room_" + room.name + "_Create";
        m_game.rooms.push_back(room);
        // A position is kept instead of a pointer, because adding another room can move the whole
        // list.
        m_room = static_cast<int>(m_game.rooms.size()) - 1;
        return true;
    }

    // Relies on Record having checked that a room is open; a negative m_room would index outside
    // the list.
    bool RoomPart(Line& line)
    {
        Room& room = m_game.rooms[static_cast<size_t>(m_room)];
        const std::string& keyword = line.words[0];
        if (keyword == "view") {
            if (!Positional(line, 2)) return false;
            View view;
            long long value = 0;
            if (!ParseInt(line.words[1], 0, 7, value)) return Fail(line, "view number 0 to 7 expected");
            view.number = static_cast<int>(value);
            Take(line, "follow", view.followName);
            if (!Bool(line, "visible", view.visible) || !Int(line, "xview", view.xview) ||
                !Int(line, "yview", view.yview) || !Int(line, "wview", view.wview, 1) ||
                !Int(line, "hview", view.hview, 1) || !Int(line, "xport", view.xport) ||
                !Int(line, "yport", view.yport) || !Int(line, "wport", view.wport, 1) ||
                !Int(line, "hport", view.hport, 1) || !Done(line)) {
                return false;
            }
            // View numbers are unique within a room; another room may use the same ones.
            for (const View& seen : room.viewList) {
                if (seen.number == view.number) return Fail(line, "view given twice");
            }
            room.viewList.push_back(view);
            return true;
        }
        if (keyword == "background") {
            if (!Positional(line, 3)) return false;
            Background bg;
            long long value = 0;
            if (!ParseInt(line.words[1], 0, 7, value)) return Fail(line, "background number 0 to 7 expected");
            bg.number = static_cast<int>(value);
            if (!Index(line, line.words[2], bg.index)) return false;
            if (!Bool(line, "visible", bg.visible) || !Bool(line, "foreground", bg.foreground) ||
                !Int(line, "x", bg.x) || !Int(line, "y", bg.y) || !Bool(line, "htiled", bg.htiled) ||
                !Bool(line, "vtiled", bg.vtiled) || !Bool(line, "stretch", bg.stretch) || !Done(line)) {
                return false;
            }
            room.backgrounds.push_back(bg);
            return true;
        }
        if (keyword == "instance") {
            if (!Positional(line, 5)) return false;
            Instance inst;
            // The object stays a name until ResolveAll, so rooms may be read before the objects
            // they place.
            inst.objectName = line.words[2];
            long long value = 0;
            if (!ParseInt(line.words[1], 100001, 9999999, value)) return Fail(line, "instance id 100001 or more expected");
            inst.id = static_cast<int>(value);
            if (!ParseInt(line.words[3], INT32_MIN, INT32_MAX, value)) return Fail(line, "bad x");
            inst.x = static_cast<int>(value);
            if (!ParseInt(line.words[4], INT32_MIN, INT32_MAX, value)) return Fail(line, "bad y");
            inst.y = static_cast<int>(value);
            if (!Int(line, "cc", inst.creationNumber, 0, 99999) || !Float(line, "xscale", inst.xscale) ||
                !Float(line, "yscale", inst.yscale) || !Float(line, "rotation", inst.rotation) || !Done(line)) {
                return false;
            }
            // Room Hall with cc=3 gives qvl_RoomCC_Hall_3_Create. Two instances of one room with
            // the same number would get the same name, which Check refuses.
            if (inst.creationNumber >= 0) {
                inst.creationFunction =
                    "qvl_RoomCC_" + room.name + "_" + std::to_string(inst.creationNumber) + "_Create";
            }
            room.instances.push_back(inst);
            return true;
        }
        return Fail(line, "unknown room line " + keyword);
    }

    bool ResourceRecord(Line& line, std::vector<Resource>& list)
    {
        if (!Positional(line, 3)) return false;
        Resource resource;
        if (!Index(line, line.words[1], resource.index)) return false;
        resource.name = line.words[2];
        // Done is not called here: the fields are kept as text for Field and IntField, so a
        // misspelt key is not reported when the line is read.
        resource.fields = line.fields;
        list.push_back(resource);
        return true;
    }

private:
    Game& m_game;
    std::string& m_error;
    int m_room = -1;
};

// Sorts the caller's list as well as checking it. After sorting, equal indices are neighbours and
// one comparison finds them; equal names can be anywhere, hence the set.
template <typename T>
bool SortUnique(std::vector<T>& list, const char* what, std::string& error)
{
    std::sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.index < b.index; });
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0 && list[i].index == list[i - 1].index) {
            error = std::string(what) + " index " + std::to_string(list[i].index) + " given twice";
            return false;
        }
        if (!names.insert(list[i].name).second) {
            error = std::string(what) + " name " + list[i].name + " given twice";
            return false;
        }
    }
    return true;
}

// Leaves the order alone, unlike SortUnique, because these lists have no index besides their
// position.
bool UniqueNames(const std::vector<std::string>& list, const char* what, std::string& error)
{
    std::set<std::string> names;
    for (const std::string& name : list) {
        if (!names.insert(name).second) {
            error = std::string(what) + " " + name + " given twice";
            return false;
        }
    }
    return true;
}

// An object given by name or by number (empty: none); false with a message when it names nothing.
bool Resolve(const Game& game, const std::string& where, const std::string& name, int& out, std::string& error)
{
    long long value = 0;
    out = -1;
    if (name.empty()) return true;
    // A number is tried before a name, so an object whose name reads as a number up to 99999
    // cannot be reached by that name. A larger number, such as 100000, is looked up as a name.
    if (ParseInt(name, -1, 99999, value)) {
        out = static_cast<int>(value);
        // An explicit -1 means none, just as an empty name does; callers that need an object must
        // test for it.
        if (out == -1) return true;
        for (const Object& object : game.objects) {
            if (object.index == out) return true;
        }
    } else if (const Object* object = game.FindObject(name)) {
        out = object->index;
        return true;
    }
    error = where + ": no object " + name;
    return false;
}

// Expects object names to be unique already, since FindObject returns the first match.
bool ResolveAll(Game& game, std::string& error)
{
    for (Object& object : game.objects) {
        if (!Resolve(game, "object " + object.name + " parent", object.parentName, object.parent, error)) return false;
        for (size_t i = 0; i < object.events.size(); ++i) {
            EventRef& event = object.events[i];
            if (!event.otherName.empty()) {
                int other = -1;
                std::string where = "object " + object.name + " collision";
                if (!Resolve(game, where, event.otherName, other, error)) return false;
                event.subtype = static_cast<uint32_t>(other);
            }
            // The number is used even when the manifest gave a name. If wall has index 7,
            // Collision_wall of object ball becomes qvl_Object_ball_Collision_7.
            std::string token = std::string(EventTypeName(event.type)) + "_" + std::to_string(event.subtype);
            event.function = "qvl_Object_" + object.name + "_" + token;
            // Looks only at earlier events, whose subtypes are final by now. Comparing numbers
            // also catches one collision written once by name and once by index.
            for (size_t j = 0; j < i; ++j) {
                if (object.events[j].type == event.type && object.events[j].subtype == event.subtype) {
                    error = "object " + object.name + ": event twice: " + token;
                    return false;
                }
            }
        }
    }
    for (Room& room : game.rooms) {
        for (View& view : room.viewList) {
            if (!Resolve(game, "room " + room.name + " view", view.followName, view.follow, error)) return false;
        }
        for (Instance& inst : room.instances) {
            std::string where = "room " + room.name + " instance " + std::to_string(inst.id);
            if (!Resolve(game, where, inst.objectName, inst.object, error)) return false;
            // Resolve accepts an empty name or -1 as none, which suits a parent or a followed
            // object, but an instance has to have one.
            if (inst.object < 0) {
                error = where + ": no object " + inst.objectName;
                return false;
            }
        }
    }
    return true;
}

// Reads files into one reader so that references between files resolve at the end.
bool ReadAll(const std::vector<std::pair<std::string, std::string>>& files, Game& game, std::string& error)
{
    // Drops whatever the caller's game held. A failure later on leaves it partly filled, so it is
    // usable only after a true result.
    game = Game{};
    Reader reader(game, error);
    for (const auto& [name, text] : files) {
        if (!reader.Read(name, text)) return false;
    }
    return Check(game, error);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Public
// ---------------------------------------------------------------------------------------------------

const char* EventTypeName(uint32_t type)
{
    // Null for a number outside the table. ResolveAll builds a string from the result, so the
    // types of its events must be within range.
    return type < EVENT_TYPE_COUNT ? EVENT_TYPES[type] : nullptr;
}

std::string Resource::Field(const std::string& key, const std::string& fallback) const
{
    auto it = fields.find(key);
    return it == fields.end() ? fallback : it->second;
}

// Falls back both when the key is missing and when the value is no 32-bit integer: 12px gives the
// fallback, with no message.
int Resource::IntField(const std::string& key, int fallback) const
{
    long long value = 0;
    auto it = fields.find(key);
    if (it == fields.end() || !ParseInt(it->second, INT32_MIN, INT32_MAX, value)) return fallback;
    return static_cast<int>(value);
}

std::string Game::Option(const std::string& key, const std::string& fallback) const
{
    auto it = options.find(key);
    return it == options.end() ? fallback : it->second;
}

// The pointer leads into the objects list and is lost once that list grows or is sorted.
const Object* Game::FindObject(const std::string& name) const
{
    for (const Object& object : objects) {
        if (object.name == name) return &object;
    }
    return nullptr;
}

bool Check(Game& game, std::string& error)
{
    // Sorting comes first because the later steps use it: the test for gaps compares positions
    // with indices, and Functions lists entries in index order. References are resolved last, as
    // they need unique names and supply the names of event functions.
    if (!SortUnique(game.objects, "object", error) || !SortUnique(game.scripts, "script", error) ||
        !SortUnique(game.rooms, "room", error) || !SortUnique(game.backgrounds, "background", error) ||
        !SortUnique(game.sprites, "sprite", error) || !SortUnique(game.sounds, "sound", error) ||
        !SortUnique(game.fonts, "font", error) || !ResolveAll(game, error)) {
        return false;
    }
    for (size_t i = 0; i < game.rooms.size(); ++i) {
        // The list is sorted and free of repeats, so the first mismatch is the gap: rooms 0, 1 and
        // 3 report room 2 as missing.
        if (game.rooms[i].index != static_cast<int>(i)) {
            error = "room " + std::to_string(i) + " is missing: rooms are numbered from 0 without gaps";
            return false;
        }
    }
    // One set for all rooms, so an instance id is unique in the whole game and not just in its
    // room.
    std::set<int> ids;
    for (const Room& room : game.rooms) {
        for (const Instance& inst : room.instances) {
            if (!ids.insert(inst.id).second) {
                error = "room " + room.name + ": instance id " + std::to_string(inst.id) + " placed twice";
                return false;
            }
        }
    }
    // The three kinds of variable are checked as one list, so a global may not share its name with
    // an instance variable.
    std::vector<std::string> variables = Variables(game);
    if (!UniqueNames(variables, "variable", error) || !UniqueNames(game.builtins, "builtin", error)) return false;
    std::set<std::string> functions;
    for (const Function& function : Functions(game)) {
        if (!functions.insert(function.name).second) {
            error = "function " + function.name + " named twice";
            return false;
        }
    }
    return true;
}

// The name serves only as the file part of messages; nothing is opened.
bool LoadText(const std::string& name, const std::string& text, Game& game, std::string& error)
{
    return ReadAll({{name, text}}, game, error);
}

bool Load(const std::string& dir, Game& game, std::string& error)
{
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) {
        error = dir + ": cannot open the folder";
        return false;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        // The length test leaves out a file called just .txt.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) names.push_back(name);
    }
    closedir(folder);
    // readdir gives no fixed order. Name lists are numbered in reading order, so without the sort
    // the same folder could give different variable positions on another machine.
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names) {
        // Binary mode keeps carriage returns, which Split skips as blanks, so both kinds of line
        // ending read alike.
        std::ifstream in(dir + "/" + name, std::ios::binary);
        if (!in) {
            error = dir + "/" + name + ": cannot read";
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back({dir + "/" + name, text.str()});
    }
    if (files.empty()) {
        error = dir + ": no .txt files";
        return false;
    }
    return ReadAll(files, game, error);
}

// The order is part of the result, because FunctionIndices numbers by position: events object by
// object, then scripts, then each room's own code followed by that of its instances. Event names
// are filled in by ResolveAll, so the game must have been resolved first.
std::vector<Function> Functions(const Game& game)
{
    std::vector<Function> table;
    for (const Object& object : game.objects) {
        for (const EventRef& event : object.events) table.push_back({event.function, FunctionKind::EVENT});
    }
    for (const Script& script : game.scripts) table.push_back({script.function, FunctionKind::SCRIPT});
    for (const Room& room : game.rooms) {
        if (!room.creationFunction.empty()) table.push_back({room.creationFunction, FunctionKind::ROOM_CODE});
        for (const Instance& inst : room.instances) {
            if (!inst.creationFunction.empty()) table.push_back({inst.creationFunction, FunctionKind::INSTANCE_CODE});
        }
    }
    return table;
}

std::map<std::string, int> FunctionIndices(const Game& game)
{
    std::map<std::string, int> indices;
    std::vector<Function> table = Functions(game);
    // With a repeated name the last position would win; a game that passed Check has none.
    for (size_t i = 0; i < table.size(); ++i) indices[table[i].name] = static_cast<int>(i);
    return indices;
}

// A variable's position depends on all lists before its own: with 3 built-in and 2 instance
// variables, the first global is at 5. A new built-in therefore moves every later entry up by one.
std::vector<std::string> Variables(const Game& game)
{
    std::vector<std::string> table = game.builtinVariables;
    table.insert(table.end(), game.instanceVariables.begin(), game.instanceVariables.end());
    table.insert(table.end(), game.globals.begin(), game.globals.end());
    return table;
}

}  // namespace Manifest
