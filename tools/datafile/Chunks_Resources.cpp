// Chunks_Resources: scripts (SCPT), timelines (TMLN), objects (OBJT) with their event action lists, and
// rooms (ROOM) with their backgrounds, views, placed instances and tiles.
#include "datafile/Chunks.h"

#include <initializer_list>

namespace DataFile {

namespace {

// Turns a game's scripts, timelines, objects, rooms and shaders into the bodies of their chunks.
// Each chunk writer walks one list of the Game and appends records word by word to the
// ChunkBuilder, in exactly the order the runner reads them. Where a record points at data that
// comes later, its offset word is reserved first and filled once the place is known. Timelines and
// objects share the action list helpers, and code indexes go through one check. A failed check is
// noted in the builder and writing goes on; Build looks at it when the writer has returned.
constexpr uint32_t EVENT_TYPE_COUNT = 12;
constexpr uint32_t ACTION_CODE_INDEX_AT = 32;
constexpr uint32_t ACTION_SOURCE_AT = 60;

// Code given by index must name a code entry when the file carries bytecode; without bytecode the
// index is a row of the compiled game's function table, which is not known here.
void CheckCodeIndex(const Game& game, int32_t index, const std::string& where, ChunkBuilder& chunk)
{
    // A negative index fails in both kinds of game. With bytecode, the index must also lie inside
    // game.code and its slot must be filled: with three entries of which the second is empty, 0
    // and 2 pass, while 1 and 3 fail. Without bytecode, 0 and above pass unchecked.
    bool named = index >= 0;
    if (named && !game.code.empty()) named = size_t(index) < game.code.size() && game.code[size_t(index)];
    if (!named) chunk.Fail(where + " names no code entry (" + std::to_string(index) + ")");
}

// An action record is 64 bytes: the code index at +32 and the offset of the script text at +60; the
// runner reads nothing else of it.
void WriteAction(const Game& game, const Action& action, const std::string& where, ChunkBuilder& chunk)
{
    // An action with script text may keep its default index of -1, which is still written at +32
    // but not checked.
    if (!action.source) CheckCodeIndex(game, action.codeIndex, where, chunk);
    uint32_t start = chunk.Here();
    chunk.Zeros(ACTION_CODE_INDEX_AT);
    chunk.I32(action.codeIndex);
    // Counted from the start of the record, so the gap follows the two constants: after the index
    // the position is +36, which gives 60 - 36 = 24 zero bytes.
    chunk.Zeros(start + ACTION_SOURCE_AT - chunk.Here());
    chunk.TextOrNone(action.source);
}

// {u32 action count, count offsets}, followed by the action records. The runner reads the first
// record of every list, so a list must not be empty.
void WriteActionList(const Game& game, const std::vector<Action>& actions, const std::string& where,
                     ChunkBuilder& chunk)
{
    if (actions.empty()) chunk.Fail(where + " has no action");
    uint32_t list = chunk.OffsetList(uint32_t(actions.size()));
    for (uint32_t i = 0; i < actions.size(); i++) {
        chunk.PointEntryHere(list, i);
        WriteAction(game, actions[i], where, chunk);
    }
}

void WritePhysics(const Physics& physics, uint8_t version, ChunkBuilder& chunk)
{
    chunk.Bool(physics.enabled);
    chunk.Bool(physics.sensor);
    chunk.I32(physics.shape);
    chunk.F32(physics.density);
    chunk.F32(physics.restitution);
    chunk.I32(physics.group);
    chunk.F32(physics.linearDamping);
    chunk.F32(physics.angularDamping);
    // The point count comes before the version 9 fields and the points themselves after them, so
    // the two can't be written together.
    chunk.U32(uint32_t(physics.points.size()));
    if (version >= 9) {
        chunk.F32(physics.friction);
        chunk.Bool(physics.awake);
        chunk.Bool(physics.kinematic);
    }
    for (const Point& point : physics.points) {
        chunk.F32(point.x);
        chunk.F32(point.y);
    }
}

// The event table: one list per event type 0..11, each {u32 count, offsets of entries}; an entry is
// the subtype followed by its action list.
void WriteEvents(const Game& game, const Object& object, ChunkBuilder& chunk)
{
    // Types are checked before anything is grouped, because the loop below gathers just the types
    // under EVENT_TYPE_COUNT and would drop a higher one without a word.
    for (const Event& event : object.events) {
        if (event.type >= EVENT_TYPE_COUNT) chunk.Fail(object.name + ": event type " + std::to_string(event.type));
    }
    uint32_t table = chunk.OffsetList(EVENT_TYPE_COUNT);
    for (uint32_t type = 0; type < EVENT_TYPE_COUNT; type++) {
        // Filtering keeps the object's own order within a type. Events (3,0), (0,0), (3,1) give
        // type 0 one entry and type 3 the subtypes 0 and 1; the other ten types still get a list,
        // with a count of 0.
        std::vector<const Event*> ofType;
        for (const Event& event : object.events) {
            if (event.type == type) ofType.push_back(&event);
        }
        chunk.PointEntryHere(table, type);
        uint32_t list = chunk.OffsetList(uint32_t(ofType.size()));
        for (uint32_t i = 0; i < ofType.size(); i++) {
            chunk.PointEntryHere(list, i);
            chunk.U32(ofType[i]->subtype);
            std::string where = object.name + " event " + std::to_string(type) + "," + std::to_string(ofType[i]->subtype);
            WriteActionList(game, ofType[i]->actions, where, chunk);
        }
    }
}

}  // namespace

bool WriteSCPT(const Game& game, ChunkBuilder& chunk)
{
    chunk.RecordList(game.scripts, [&](const Script& script, uint32_t) {
        chunk.Text(script.name);
        // Either branch fills the same second field of the record: the offset of the text, or the
        // code index.
        if (script.source) {
            chunk.Text(*script.source);
        } else {
            CheckCodeIndex(game, script.codeIndex, "script " + script.name, chunk);
            chunk.I32(script.codeIndex);
        }
    });
    return true;
}

bool WriteTMLN(const Game& game, ChunkBuilder& chunk)
{
    chunk.RecordList(game.timelines, [&](const Timeline& timeline, uint32_t) {
        chunk.Text(timeline.name);
        chunk.U32(uint32_t(timeline.moments.size()));
        // {step, offset of the moment's action list}, the lists after all moments.
        std::vector<uint32_t> slots;
        for (size_t k = 0; k < timeline.moments.size(); k++) {
            // Equal steps fail as well as falling ones, so two moments at step 5 must be merged
            // into one by the caller.
            if (k > 0 && timeline.moments[k].step <= timeline.moments[k - 1].step) {
                chunk.Fail("timeline " + timeline.name + ": moments not in ascending step order");
            }
            chunk.U32(timeline.moments[k].step);
            // Remembers where this moment's offset word lies, since its list can't be placed until
            // all moments are written. With three moments the pairs take bytes 8 to 31 of the
            // record, so the first list starts at +32.
            slots.push_back(chunk.Here());
            chunk.U32(0);
        }
        for (size_t k = 0; k < timeline.moments.size(); k++) {
            chunk.LocalAt(slots[k], chunk.Here());
            std::string where = "timeline " + timeline.name + " step " + std::to_string(timeline.moments[k].step);
            WriteActionList(game, timeline.moments[k].actions, where, chunk);
        }
    });
    return true;
}

bool WriteOBJT(const Game& game, ChunkBuilder& chunk)
{
    uint8_t version = game.header.bytecodeVersion;
    chunk.RecordList(game.objects, [&](const Object& object, uint32_t) {
        chunk.Text(object.name);
        chunk.I32(object.sprite);
        chunk.Bool(object.visible);
        chunk.Bool(object.solid);
        chunk.I32(object.depth);
        chunk.Bool(object.persistent);
        chunk.I32(object.parent);
        chunk.I32(object.mask);
        // Below version 6 the event table follows the mask directly.
        if (version >= 6) WritePhysics(object.physics, version, chunk);
        WriteEvents(game, object, chunk);
    });
    return true;
}

namespace {

constexpr size_t ROOM_LAYERS = 8;

// A creation code: script text for a game without bytecode, else a code index (-1 none).
void WriteCreationCode(const Game& game, int32_t codeIndex, const std::optional<std::string>& source,
                       const std::string& where, ChunkBuilder& chunk)
{
    if (source) {
        chunk.Text(*source);
        return;
    }
    // Here -1 is a valid "none", unlike in scripts and actions, where it fails. Any other negative
    // index still fails.
    if (codeIndex != -1) CheckCodeIndex(game, codeIndex, where, chunk);
    chunk.I32(codeIndex);
}

// A list {count, offsets} whose entries follow it, each written by writeEntry.
template <typename Entry, typename WriteEntry>
void WriteEntryList(const std::vector<Entry>& entries, ChunkBuilder& chunk, WriteEntry writeEntry)
{
    uint32_t list = chunk.OffsetList(uint32_t(entries.size()));
    for (uint32_t i = 0; i < entries.size(); i++) {
        chunk.PointEntryHere(list, i);
        writeEntry(entries[i]);
    }
}

}  // namespace

bool WriteROOM(const Game& game, ChunkBuilder& chunk)
{
    if (game.rooms.empty()) return false;
    chunk.RecordList(game.rooms, [&](const Room& room, uint32_t) {
        // Fewer than eight are accepted and written with their real count; nothing is padded.
        if (room.backgrounds.size() > ROOM_LAYERS || room.views.size() > ROOM_LAYERS) {
            chunk.Fail("room " + room.name + ": more than eight backgrounds or views");
        }
        uint32_t start = chunk.Here();
        chunk.Text(room.name);
        chunk.TextOrNone(room.caption);
        chunk.I32(room.width);
        chunk.I32(room.height);
        chunk.I32(room.speed);
        chunk.Bool(room.persistent);
        chunk.U32(room.colour);
        chunk.Bool(room.showColour);
        WriteCreationCode(game, room.codeIndex, room.source, "room " + room.name, chunk);
        chunk.U32(room.flags);
        // Position of the four list offsets, +40 in the record; the lists follow the fixed part in
        // the same order.
        uint32_t lists = chunk.Here();
        chunk.Zeros(16);  // backgrounds, views, instances, tiles: filled below
        chunk.Bool(room.physics);
        chunk.Zeros(16);
        chunk.F32(room.gravityX);
        chunk.F32(room.gravityY);
        chunk.F32(room.pixelToMetre);
        // Catches a field added, dropped or changed in width above. It also relies on
        // WriteCreationCode writing one word in both of its branches.
        if (chunk.Here() - start != 88) chunk.Fail("room record size");

        chunk.LocalAt(lists, chunk.Here());
        WriteEntryList(room.backgrounds, chunk, [&](const RoomBackground& b) {
            chunk.Bool(b.visible);
            chunk.Bool(b.foreground);
            chunk.I32(b.index);
            chunk.I32(b.x);
            chunk.I32(b.y);
            chunk.Bool(b.htiled);
            chunk.Bool(b.vtiled);
            chunk.I32(b.hspeed);
            chunk.I32(b.vspeed);
            chunk.Bool(b.stretch);
        });
        chunk.LocalAt(lists + 4, chunk.Here());
        WriteEntryList(room.views, chunk, [&](const RoomView& v) {
            chunk.Bool(v.visible);
            // The order of this list is the order in the file: 13 words after the visible flag
            // make the 56-byte entry.
            for (int32_t word : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport, v.hborder,
                                 v.vborder, v.hspeed, v.vspeed, v.object}) {
                chunk.I32(word);
            }
        });
        chunk.LocalAt(lists + 8, chunk.Here());
        WriteEntryList(room.instances, chunk, [&](const RoomInstance& inst) {
            chunk.I32(inst.x);
            chunk.I32(inst.y);
            chunk.I32(inst.object);
            chunk.I32(inst.id);
            WriteCreationCode(game, inst.codeIndex, inst.source,
                              "room " + room.name + " instance " + std::to_string(inst.id), chunk);
            chunk.F32(inst.xscale);
            chunk.F32(inst.yscale);
            chunk.U32(inst.colour);
            chunk.F32(inst.rotation);
        });
        chunk.LocalAt(lists + 12, chunk.Here());
        WriteEntryList(room.tiles, chunk, [&](const RoomTile& t) {
            // Nine words here and three below make the 48-byte entry.
            for (int32_t word : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) chunk.I32(word);
            chunk.F32(t.xscale);
            chunk.F32(t.yscale);
            chunk.U32(t.colour);
        });
    });
    return true;
}

bool WriteSHDR(const Game& game, ChunkBuilder& chunk)
{
    // Returning false leaves the chunk out of the file, as for rooms; scripts, timelines and
    // objects return true even when their lists are empty.
    if (game.shaders.empty()) return false;
    chunk.RecordList(game.shaders, [&](const Shader& shader, uint32_t) {
        chunk.Text(shader.name);
        // The top bit tells that the version word and data blocks follow the attributes: type 1
        // with version 0 gives 0x80000001, with version -1 plain 1.
        chunk.U32(shader.type | (shader.version >= 0 ? 0x80000000u : 0u));
        const std::optional<std::string> none;
        // Eight source slots are always written, and their position decides the target; the vertex
        // and fragment texts belong in the third and fourth.
        const std::optional<std::string>* sources[8] = {&none, &none, &shader.vertex, &shader.fragment,
                                                         &none, &none, &none, &none};
        for (const std::optional<std::string>* source : sources) chunk.TextOrNone(*source);
        chunk.U32(uint32_t(shader.attributes.size()));
        for (const std::string& attribute : shader.attributes) chunk.Text(attribute);
        // Leaves the lambda for this shader alone; the next shaders are still written.
        if (shader.version < 0) return;
        chunk.I32(shader.version);
        // Empty data blocks: four with version 1, two more with version 2.
        int blocks = (shader.version >= 1 ? 4 : 0) + (shader.version >= 2 ? 2 : 0);
        // Two zero words stand for each block: version 0 writes none, version 1 writes 8 and
        // version 2 or more writes 12.
        for (int i = 0; i < 2 * blocks; i++) chunk.U32(0);
    });
    return true;
}

}  // namespace DataFile
