// DataFile: written games read back by a small independent parser (frame, chunks, offsets, texts, links).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "datafile/DataFile.h"

namespace {

using namespace DataFile;

// Reads a written file the way the runner does: walks the FORM frame and resolves absolute offsets,
// checking every read against the file size.
class Parsed {
public:
    // Every test parses through this constructor. Its checks are EXPECTs, so a bad frame is
    // reported but parsing goes on with whatever chunks were found.
    explicit Parsed(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes))
    {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_Bytes.data()), 4), "FORM");
        // The frame's length word counts what follows the 8 bytes of "FORM" and the length itself.
        EXPECT_EQ(U32(4), m_Bytes.size() - 8);
        size_t at = 8;
        while (at + 8 <= m_Bytes.size()) {
            std::string tag(reinterpret_cast<const char*>(&m_Bytes[at]), 4);
            uint32_t length = U32(at + 4);
            // The map sorts by tag, so the file's own sequence has to be kept separately for the
            // chunk order test.
            order.push_back(tag);
            bodies[tag] = {uint32_t(at + 8), length};
            // A chunk's length leaves out its 8-byte tag and length header, so both are added to
            // reach the next tag. Adding in size_t keeps a huge length from wrapping in 32 bits on
            // a 64-bit build.
            at += 8 + size_t(length);
        }
        // A length word that is too large or too small leaves the walk short of the end or beyond
        // it, so this one comparison covers all chunk lengths together.
        EXPECT_EQ(at, m_Bytes.size()) << "the chunks end exactly at the end of the file";
    }

    // Reads in the host's byte order, so the file's little-endian words need a little-endian host.
    // Past the end it records a failure and yields 0, which lets the rest of the test run.
    uint32_t U32(size_t at) const
    {
        if (at + 4 > m_Bytes.size()) {
            ADD_FAILURE() << "read past the end at " << at;
            return 0;
        }
        uint32_t value;
        std::memcpy(&value, &m_Bytes[at], 4);
        return value;
    }
    int32_t I32(size_t at) const { return int32_t(U32(at)); }
    float F32(size_t at) const
    {
        uint32_t bits = U32(at);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // Unlike U32, a read past the end gives 0 without recording a failure.
    uint8_t U8(size_t at) const { return at < m_Bytes.size() ? m_Bytes[at] : 0; }

    // The text at an absolute offset; its length word sits just before it.
    std::string Text(uint32_t offset) const
    {
        // Offsets below 4 have no room for the length word, and offset - 4 would wrap around. This
        // also catches offset 0, which the format uses for "no text".
        if (offset < 4 || offset >= m_Bytes.size()) {
            ADD_FAILURE() << "text offset " << offset << " outside the file";
            return "<bad>";
        }
        std::string text;
        for (size_t i = offset; i < m_Bytes.size() && m_Bytes[i] != 0; i++) text += char(m_Bytes[i]);
        // The length word counts the characters without the closing zero byte, so "lamp" has 4.
        EXPECT_EQ(U32(offset - 4), text.size()) << "length word of \"" << text << "\"";
        return text;
    }

    // A missing tag is a recorded failure and offset 0 here, whereas Length throws for it through
    // at().
    uint32_t Body(const std::string& tag) const
    {
        auto found = bodies.find(tag);
        if (found == bodies.end()) {
            ADD_FAILURE() << "no chunk " << tag;
            return 0;
        }
        return found->second.first;
    }
    uint32_t Length(const std::string& tag) const { return bodies.at(tag).second; }

    // Entry i of a counted offset list {count, offsets} that starts at an absolute offset.
    uint32_t Entry(uint32_t list, uint32_t i) const
    {
        // The failure does not stop the read, so tests assert the count first where a wrong one
        // would make later reads meaningless. An entry of 0 stands for an empty slot.
        EXPECT_LT(i, U32(list));
        return U32(list + 4 + 4 * i);
    }

    std::vector<std::string> order;
    // Maps a tag to the absolute offset of its body and the body's length. If a tag came twice the
    // later chunk would replace the earlier one here, while order would list both.
    std::map<std::string, std::pair<uint32_t, uint32_t>> bodies;

private:
    std::vector<uint8_t> m_Bytes;
};

// A failed write is recorded without stopping the caller, because a function that returns a value
// cannot use ASSERT.
std::vector<uint8_t> WriteOk(const Game& game)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Write(game, bytes, error)) << error;
    return bytes;
}

// Bytecode of n instruction words, each followed by an operand word: word 2i is 0x40000000 + i, word
// 2i+1 the operand preset to operandBits.
std::vector<uint8_t> Bytecode(int pairs, uint32_t operandBits)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < pairs; i++) {
        for (uint32_t word : {0x40000000u + uint32_t(i), operandBits}) {
            // Emits the low byte first. Each pair takes 8 bytes, so instruction i starts at byte
            // 8i and its operand at 8i + 4; Bytecode(3, 0) is 24 bytes.
            for (int b = 0; b < 4; b++) bytes.push_back(uint8_t(word >> (8 * b)));
        }
    }
    return bytes;
}

Action Code(int32_t index)
{
    Action action;
    action.codeIndex = index;
    return action;
}

// A small game that touches every chunk this library writes.
Game SmallGame()
{
    Game game;
    game.header.gameName = "Lanterns";
    game.header.projectName = "lanterns";
    game.header.roomOrder = {2, 0, 1};
    game.options.constants = {{"VersionMajor", "2"}, {"VersionMinor", "7"}};
    // Entry 0 holds 16 bytes and entry 2 holds 24, with an empty slot between them. Code indexes
    // count the empty slot, so the lamp's code is index 2.
    game.code = {CodeEntry{"qvl_Script_walk", Bytecode(2, 0)}, std::nullopt,
                 CodeEntry{"qvl_Object_lamp_Create_0", Bytecode(3, 0)}};
    game.scripts = {Script{"walk", 0, std::nullopt}, std::nullopt};
    Object lamp;
    lamp.name = "lamp";
    lamp.sprite = 4;
    lamp.depth = -10;
    // Listed with type 3 on both sides of type 0, so the writer must group by type while keeping
    // the order inside a type.
    lamp.events = {Event{3, 2, {Code(2)}}, Event{0, 0, {Code(2), Code(0)}}, Event{3, 0, {Code(0)}}};
    Object child;
    child.name = "lamp_small";
    // The parent is an index into game.objects, here the lamp; 0 is a real parent and -1 means
    // none.
    child.parent = 0;
    child.visible = false;
    child.solid = true;
    child.persistent = true;
    game.objects = {lamp, std::nullopt, child};
    game.timelines = {Timeline{"flicker", {Moment{0, {Code(0)}}, Moment{30, {Code(2)}}}}};
    // An occurrence is a code entry and the byte offset of the instruction, whose operand is the
    // next word. {0, 8} therefore means the operand at bytes 12 to 15 of entry 0.
    game.variables = {LinkedName{"brightness", {{2, 0}, {0, 8}}}};
    // Offset 16 puts the operand in bytes 20 to 23, the last word of entry 2. No operand may be
    // shared with a variable, or the write is refused.
    game.functions = {LinkedName{"walk", {{2, 16}}}};
    // "lamp" is also an object's name, which the string pool test relies on to see one text shared
    // by both.
    game.strings = {"lamp", "hello"};
    return game;
}

TEST(DataFile, ChunksComeInTheRunnersOrder)
{
    Parsed full(WriteOk(SmallGame()));
    EXPECT_EQ(full.order, (std::vector<std::string>{"GEN8", "OPTN", "SCPT", "TMLN", "OBJT", "CODE", "VARI", "FUNC", "STRG"}));
    for (const auto& [tag, body] : full.bodies) {
        EXPECT_EQ(body.first % 4, 0u) << tag << " starts on a word boundary";
        EXPECT_GT(body.second, 0u) << tag << " is not empty";
    }

    // Without code there is no CODE, VARI or FUNC chunk (a CODE chunk would mean the file carries bytecode).
    Parsed empty(WriteOk(Game{}));
    // OPTN stays even with no constants, and the list chunks stay with a count of 0.
    EXPECT_EQ(empty.order, (std::vector<std::string>{"GEN8", "OPTN", "SCPT", "TMLN", "OBJT", "STRG"}));
    for (const char* tag : {"SCPT", "TMLN", "OBJT", "STRG"}) {
        EXPECT_EQ(empty.U32(empty.Body(tag)), 0u) << tag;
    }
}

TEST(DataFile, HeaderFieldsSitAtTheirOffsets)
{
    Game game;
    game.header.flags = HEADER_NO_DEBUG;
    game.header.gameName = "Lanterns";
    game.header.configName = "Release";
    game.header.lastInstanceId = 100123;
    game.header.lastTileId = 10000456;
    game.header.gameId = 77;
    game.header.projectName = "lanterns";
    game.header.version = {1, 2, 3, 4};
    game.header.windowWidth = 1024;
    game.header.windowHeight = 600;
    game.header.windowFlags = WINDOW_VSYNC | WINDOW_RESIZABLE;
    game.header.caption = "Lantern Town";
    game.header.steamAppId = 4321;
    game.header.debuggerPort = 6600;
    game.header.roomOrder = {3, 1};
    Parsed file(WriteOk(game));
    uint32_t h = file.Body("GEN8");

    EXPECT_EQ(file.U8(h + 0x00), 1);
    // The test leaves the bytecode version alone, so this is the default, and the offsets below
    // hold for version 14 only.
    EXPECT_EQ(file.U8(h + 0x01), 14);
    EXPECT_EQ(file.Text(file.U32(h + 0x04)), "Lanterns");
    EXPECT_EQ(file.Text(file.U32(h + 0x08)), "Release");
    EXPECT_EQ(file.Text(file.U32(h + 0x28)), "lanterns");
    EXPECT_EQ(file.Text(file.U32(h + 0x64)), "Lantern Town");
    // The version's four parts are at 0x2C to 0x38. The room order begins at 0x80 with its count
    // 2, followed by rooms 3 and 1.
    const std::pair<uint32_t, uint32_t> words[] = {
        {0x0C, 100123}, {0x10, 10000456}, {0x14, 77}, {0x18, 0}, {0x24, 0}, {0x2C, 1}, {0x30, 2},
        {0x34, 3},      {0x38, 4},        {0x3C, 1024}, {0x40, 600}, {0x44, 0x42}, {0x48, 0}, {0x60, 0},
        {0x68, 0},      {0x74, 0},        {0x78, 4321}, {0x7C, 6600}, {0x80, 2}, {0x84, 3}, {0x88, 1},
    };
    for (const auto& [offset, value] : words) EXPECT_EQ(file.U32(h + offset), value) << "offset 0x" << std::hex << offset;
    // The room order ends the chunk: 0x80 + 4 for the count + 2 * 4 for the rooms = 0x8C.
    EXPECT_EQ(file.Length("GEN8"), 0x8Cu);
}

// Each version has a header of a different length before the room order, so a wrong version branch
// shows up both as a shifted count and as a wrong chunk length.
TEST(DataFile, HeaderVersionPlacesTheRoomOrder)
{
    struct Case {
        uint8_t version;
        uint32_t roomOrderAt;
    };
    // Versions above 14 put the order where 8 and 9 do.
    const Case cases[] = {{0, 0x24},  {5, 0x24},  {7, 0x24},  {8, 0x64},  {9, 0x64},  {10, 0x68},
                          {11, 0x70}, {12, 0x78}, {13, 0x7C}, {14, 0x80}, {15, 0x64}, {255, 0x64}};
    for (const Case& c : cases) {
        Game game;
        game.header.bytecodeVersion = c.version;
        game.header.roomOrder = {9, 8};
        game.header.caption = std::nullopt;
        Parsed file(WriteOk(game));
        uint32_t h = file.Body("GEN8");
        // The 12 bytes are the count and two room numbers. The version is cast to int because a
        // uint8_t would print as a character.
        EXPECT_EQ(file.Length("GEN8"), c.roomOrderAt + 12) << int(c.version);
        EXPECT_EQ(file.U32(h + c.roomOrderAt), 2u) << int(c.version);
        EXPECT_EQ(file.U32(h + c.roomOrderAt + 8), 8u) << int(c.version);
        // In versions 8, 9 and those above 14, 0x64 already holds the room count, and below 8 it
        // lies beyond the chunk, so the caption can be checked only for 10 to 14.
        if (c.version >= 10 && c.version <= 14) {
            EXPECT_EQ(file.U32(h + 0x64), 0u) << "no caption is offset 0";
        }
    }
}

TEST(DataFile, OptionsInBothLayouts)
{
    Game game;
    game.options.flags = OPTION_DEFAULTS | OPTION_NEW_AUDIO | OPTION_ERRORS_FATAL;
    game.options.windowColour = 0x102030;
    game.options.valuesB = {5, 6, 7};
    // The leading zero in "07" shows that constant values are kept as text and not turned into
    // numbers.
    game.options.constants = {{"VersionMajor", "2"}, {"VersionMinor", "07"}};
    Parsed modern(WriteOk(game));
    uint32_t o = modern.Body("OPTN");
    EXPECT_EQ(modern.U32(o + 0x00), 0x80000000u);
    EXPECT_EQ(modern.U32(o + 0x04), 2u);
    EXPECT_EQ(modern.U32(o + 0x08), game.options.flags);
    EXPECT_EQ(modern.U32(o + 0x10), 100u);
    EXPECT_EQ(modern.U32(o + 0x14), 0x102030u);
    EXPECT_EQ(modern.U32(o + 0x1C), 6u);
    EXPECT_EQ(modern.U32(o + 0x38), 255u);
    EXPECT_EQ(modern.U32(o + 0x3C), 2u);
    // The count at 0x3C is followed by pairs of name and value offsets, 8 bytes each. The second
    // pair is thus at 0x48, and two pairs end the chunk at 0x50.
    EXPECT_EQ(modern.Text(modern.U32(o + 0x48)), "VersionMinor");
    EXPECT_EQ(modern.Text(modern.U32(o + 0x4C)), "07");
    EXPECT_EQ(modern.Length("OPTN"), 0x50u);

    // Old layout: word n of the table below, then the constants from 0x90.
    game.options.oldLayout = true;
    Parsed old(WriteOk(game));
    o = old.Body("OPTN");
    // Only the layout differs from the game written above, so the same values reappear elsewhere:
    // the colour moves from 0x14 to word 8, and the constant count from 0x3C to word 35, just
    // before 0x90.
    const std::pair<int, uint32_t> words[] = {
        {0, 0}, {2, 1}, {4, 1}, {5, 100}, {8, 0x102030}, {9, 0}, {11, 6}, {15, 1}, {20, 1},
        {22, 0}, {23, 1}, {28, 255}, {29, 1}, {32, 1}, {33, 0}, {35, 2},
    };
    for (const auto& [word, value] : words) EXPECT_EQ(old.U32(o + 4 * word), value) << "word " << word;
    EXPECT_EQ(old.Text(old.U32(o + 0x90)), "VersionMajor");
    EXPECT_EQ(old.Length("OPTN"), 0x90u + 16);
}

TEST(DataFile, StringPoolPlacesEachTextOnce)
{
    Game game = SmallGame();
    Parsed file(WriteOk(game));
    uint32_t s = file.Body("STRG");
    ASSERT_EQ(file.U32(s), 2u);
    // A STRG entry points at the length word; names point at the text after it.
    uint32_t lampEntry = file.Entry(s, 0);
    EXPECT_EQ(file.Text(lampEntry + 4), "lamp");
    EXPECT_EQ(file.Text(file.Entry(s, 1) + 4), "hello");
    uint32_t objects = file.Body("OBJT");
    // Comparing offsets rather than texts is what proves sharing; two separate copies of "lamp"
    // would read the same.
    EXPECT_EQ(file.U32(file.Entry(objects, 0)), lampEntry + 4) << "the object's name shares the constant's text";
    // "walk" names a script and a function: one text.
    uint32_t scriptName = file.U32(file.Entry(file.Body("SCPT"), 0));
    EXPECT_EQ(file.U32(file.Body("FUNC")), scriptName);

    // Every pooled text once: walk the entries after the list.
    std::map<std::string, int> seen;
    // The list counts only the two entries of game.strings, but the pool after it also holds names
    // from other chunks. Stepping over the count and two offsets lands on the first pooled text.
    uint32_t at = s + 4 + 4 * 2;
    while (at < s + file.Length("STRG")) {
        std::string text = file.Text(at + 4);
        seen[text]++;
        // A record is a length word, the text and a zero byte, padded to a multiple of 4: "lamp"
        // takes 4 + 4 + 1 = 9, rounded up to 12. The step is at least 8, so the walk always ends.
        at += (4 + uint32_t(text.size()) + 1 + 3) & ~3u;
    }
    EXPECT_EQ(at, s + file.Length("STRG"));
    for (const auto& [text, count] : seen) EXPECT_EQ(count, 1) << text;
    // SmallGame does not set "Default", so finding it shows that default header texts are pooled
    // too.
    for (const char* text : {"Lanterns", "lanterns", "Default", "VersionMajor", "2", "walk", "flicker", "lamp_small",
                             "qvl_Script_walk", "brightness"}) {
        EXPECT_EQ(seen.count(text), 1u) << text;
    }
}

TEST(DataFile, ScriptsAndTimelines)
{
    Game game = SmallGame();
    Script text;
    text.name = "say";
    text.source = "show_message(\"hi\")";
    game.scripts.push_back(text);
    Parsed file(WriteOk(game));

    uint32_t scripts = file.Body("SCPT");
    ASSERT_EQ(file.U32(scripts), 3u);
    EXPECT_EQ(file.Text(file.U32(file.Entry(scripts, 0))), "walk");
    // A script with no source has offset 0 as its second word, not the offset of an empty text.
    EXPECT_EQ(file.U32(file.Entry(scripts, 0) + 4), 0u);
    EXPECT_EQ(file.Entry(scripts, 1), 0u) << "an empty slot";
    EXPECT_EQ(file.Text(file.U32(file.Entry(scripts, 2) + 4)), "show_message(\"hi\")");

    uint32_t timelines = file.Body("TMLN");
    ASSERT_EQ(file.U32(timelines), 1u);
    uint32_t flicker = file.Entry(timelines, 0);
    EXPECT_EQ(file.Text(file.U32(flicker)), "flicker");
    ASSERT_EQ(file.U32(flicker + 4), 2u);
    // Moments follow the name and count as pairs of step and action list offset, 8 bytes each. The
    // second pair starts at 8 + 8 = 16.
    EXPECT_EQ(file.U32(flicker + 16), 30u);
    uint32_t actions = file.U32(flicker + 20);  // the action list of the moment at step 30
    ASSERT_EQ(file.U32(actions), 1u);
    EXPECT_EQ(file.I32(file.Entry(actions, 0) + 32), 2);
    EXPECT_EQ(file.U32(file.Entry(actions, 0) + 60), 0u) << "no script text";
}

// The object record, its physics block by version, and the event table by type.
TEST(DataFile, ObjectRecordAndEventTable)
{
    struct Case {
        uint8_t version;
        uint32_t eventTableAt;
    };
    // The table follows 32 fixed bytes and the physics block. Version 5 has no such block, version
    // 8 has 36 bytes of it and version 14 has 48; the extra 8 are the two floats of the single
    // point.
    const Case cases[] = {{5, 32}, {8, 32 + 36 + 8}, {14, 32 + 48 + 8}};
    for (const Case& c : cases) {
        Game game = SmallGame();
        game.header.bytecodeVersion = c.version;
        game.objects[0]->physics.enabled = true;
        game.objects[0]->physics.friction = 0.75f;
        game.objects[0]->physics.points = {{1.5f, -2.0f}};
        Parsed file(WriteOk(game));
        uint32_t objects = file.Body("OBJT");
        ASSERT_EQ(file.U32(objects), 3u);
        EXPECT_EQ(file.Entry(objects, 1), 0u);
        uint32_t lamp = file.Entry(objects, 0);
        EXPECT_EQ(file.Text(file.U32(lamp)), "lamp");
        EXPECT_EQ(file.I32(lamp + 4), 4);
        EXPECT_EQ(file.U32(lamp + 8), 1u);
        EXPECT_EQ(file.I32(lamp + 16), -10);
        // The parent field: the lamp has none, while the child further down expects 0, the lamp's
        // index.
        EXPECT_EQ(file.I32(lamp + 24), -1);
        if (c.version >= 6) {
            EXPECT_EQ(file.U32(lamp + 32), 1u);
            EXPECT_EQ(file.U32(lamp + 64), 1u) << "point count";
            // The sum comes to lamp + eventTableAt - 8, the x of the last point before the table:
            // lamp + 68 in version 8, lamp + 80 in version 14.
            EXPECT_EQ(file.F32(lamp + 32 + c.eventTableAt - 32 - 8), 1.5f);
        }
        // In version 8 offset 68 is already the point's x, so friction can be looked for there
        // only from version 9.
        if (c.version >= 9) {
            EXPECT_EQ(file.F32(lamp + 68), 0.75f);
        }

        uint32_t table = lamp + c.eventTableAt;
        // One list for each event type from 0 to 11, whether or not the object uses it.
        ASSERT_EQ(file.U32(table), 12u) << int(c.version);
        uint32_t create = file.Entry(table, 0);
        ASSERT_EQ(file.U32(create), 1u);
        uint32_t entry = file.Entry(create, 0);
        EXPECT_EQ(file.U32(entry), 0u) << "subtype";
        ASSERT_EQ(file.U32(entry + 4), 2u) << "action count";
        // The action offsets follow the count at entry + 4, and word 32 of bytes into an action is
        // its code index. The order 2, then 0 must match the game's, since actions run in
        // sequence.
        EXPECT_EQ(file.I32(file.U32(entry + 8) + 32), 2);
        EXPECT_EQ(file.I32(file.U32(entry + 12) + 32), 0);
        // Step events keep their order within the type: subtype 2, then 0.
        uint32_t step = file.Entry(table, 3);
        ASSERT_EQ(file.U32(step), 2u);
        EXPECT_EQ(file.U32(file.Entry(step, 0)), 2u);
        EXPECT_EQ(file.U32(file.Entry(step, 1)), 0u);
        // An unused type still has a list of its own with count 0. Were its table entry 0 instead,
        // this would read the word at the start of the file and fail.
        for (uint32_t type : {1u, 2u, 4u, 11u}) EXPECT_EQ(file.U32(file.Entry(table, type)), 0u) << type;

        uint32_t child = file.Entry(objects, 2);
        const std::pair<uint32_t, int32_t> fields[] = {{4, -1}, {8, 0}, {12, 1}, {20, 1}, {24, 0}, {28, -1}};
        for (const auto& [at, value] : fields) EXPECT_EQ(file.I32(child + at), value) << "child +" << at;
    }
}

// Follows the chains as the runner's linker does and collects the operand words it would write.
std::vector<uint32_t> FollowChain(const Parsed& file, uint32_t record, bool variable)
{
    std::vector<uint32_t> operands;
    uint32_t count = file.U32(record + 4);
    int64_t position = file.U32(record + 8);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t word = file.U32(size_t(position + 4));
        // A variable's distance has only the low 29 bits, the top 3 belonging to the instruction.
        // Shifting up and back drops those bits and restores the sign: 0xFFFFFFF8 becomes
        // 0xFFFFFFC0, then -8. A function's distance uses the whole word.
        int64_t delta = variable ? int64_t(int32_t(word << 3) >> 3) : int32_t(word);
        operands.push_back(uint32_t(position + 4));
        position += delta;
    }
    return operands;
}

TEST(DataFile, CodeAndLinkChains)
{
    Game game = SmallGame();
    for (auto& entry : game.code) {
        // Four pairs make 32 bytes, enough for the occurrence at offset 24. The preset bits show
        // whether the writer merges a distance into an operand or overwrites it.
        if (entry) entry->bytecode = Bytecode(4, 0xE0000000u);  // top 3 bits set in every operand
    }
    // Occurrences out of file order: entry 2 first, then back to entry 0, then on in entry 2.
    game.variables = {LinkedName{"brightness", {{2, 8}, {0, 0}, {2, 24}}}, LinkedName{"unused", {}}};
    game.functions = {LinkedName{"walk", {{0, 16}, {2, 0}}}};
    Parsed file(WriteOk(game));

    uint32_t code = file.Body("CODE");
    ASSERT_EQ(file.U32(code), 3u);
    EXPECT_EQ(file.Entry(code, 1), 0u);
    // An entry is a name offset and a byte length, with the bytecode straight after, hence the + 8
    // below.
    uint32_t entry0 = file.Entry(code, 0), entry2 = file.Entry(code, 2);
    EXPECT_EQ(file.Text(file.U32(entry0)), "qvl_Script_walk");
    EXPECT_EQ(file.U32(entry0 + 4), 32u);
    uint32_t bytecode0 = entry0 + 8, bytecode2 = entry2 + 8;
    EXPECT_EQ(file.U32(bytecode2 + 8), 0x40000001u) << "instruction words untouched";

    uint32_t vari = file.Body("VARI");
    // Two records of 12 bytes with no count word in front, unlike the list chunks.
    EXPECT_EQ(file.Length("VARI"), 24u);
    // Each expected operand is the occurrence's offset plus 4. The chain goes from entry 2 back to
    // entry 0, so its first distance is negative, which exercises the sign handling.
    EXPECT_EQ(FollowChain(file, vari, true), (std::vector<uint32_t>{bytecode2 + 12, bytecode0 + 4, bytecode2 + 28}));
    for (uint32_t operand : {bytecode2 + 12, bytecode0 + 4, bytecode2 + 28}) {
        EXPECT_EQ(file.U32(operand) & 0xE0000000u, 0xE0000000u) << "the instruction's top bits stay";
    }
    EXPECT_EQ(file.Text(file.U32(vari + 12)), "unused");
    EXPECT_EQ(file.U32(vari + 16), 0u);
    EXPECT_EQ(file.U32(vari + 20), 0u);
    EXPECT_EQ(FollowChain(file, file.Body("FUNC"), false), (std::vector<uint32_t>{bytecode0 + 20, bytecode2 + 4}));
    // The preset 0xE0000000 is gone, because a function operand is replaced whole where a variable
    // operand keeps its top bits.
    EXPECT_EQ(file.U32(bytecode2 + 4), 0u) << "the last function occurrence holds 0";
}

TEST(DataFile, RefusesGamesItCannotWriteFaithfully)
{
    struct Case {
        const char* what;
        void (*change)(Game&);
        const char* message;
    };
    // Each change breaks one rule in a fresh game. Some sit right at a limit: a second moment at
    // step 30 shows that equal steps are refused, code index 3 is one past the last slot, and
    // offset 20 in the 24-byte entry 2 would put the operand at byte 24, just outside. {2, 0} is
    // the operand "brightness" already uses.
    const Case cases[] = {
        {"event type 12", [](Game& g) { g.objects[0]->events.push_back(Event{12, 0, {Code(0)}}); }, "event type 12"},
        {"event without actions", [](Game& g) { g.objects[0]->events.push_back(Event{8, 0, {}}); }, "has no action"},
        {"moment without actions", [](Game& g) { g.timelines[0]->moments.push_back(Moment{40, {}}); }, "has no action"},
        {"moments out of order", [](Game& g) { g.timelines[0]->moments.push_back(Moment{30, {Code(0)}}); }, "ascending"},
        {"action names an empty code slot", [](Game& g) { g.objects[0]->events[0].actions[0].codeIndex = 1; }, "names no code entry"},
        {"script code index past the end", [](Game& g) { g.scripts[0]->codeIndex = 3; }, "names no code entry"},
        {"bytecode not whole words", [](Game& g) { g.code[0]->bytecode.push_back(0); }, "whole 32-bit words"},
        {"occurrence not on a word", [](Game& g) { g.variables[0].occurrences[0].offset = 2; }, "operand word"},
        {"occurrence without its operand", [](Game& g) { g.functions[0].occurrences[0].offset = 20; }, "operand word"},
        {"two references to one operand", [](Game& g) { g.functions[0].occurrences[0] = {2, 0}; }, "already used"},
        {"occurrence in an empty code slot", [](Game& g) { g.variables[0].occurrences[0].code = 1; }, "no such code entry"},
    };
    for (const Case& c : cases) {
        Game game = SmallGame();
        c.change(game);
        // Starts non-empty so that the check below proves a refused write clears the output.
        std::vector<uint8_t> bytes = {1};
        std::string error;
        EXPECT_FALSE(Write(game, bytes, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(bytes.empty()) << c.what;
    }
    // Without bytecode an action's index is a row of the compiled game's table, not checked here.
    Game compiled = SmallGame();
    compiled.code.clear();
    // Their occurrences point into code entries, so leaving them in would get the write refused
    // for another reason.
    compiled.variables.clear();
    compiled.functions.clear();
    compiled.objects[0]->events[0].actions[0].codeIndex = 500;
    // The returned bytes are not needed; the check is the expectation inside WriteOk.
    WriteOk(compiled);
}

TEST(DataFile, WriteFileSavesTheSameBytes)
{
    std::string path = ::testing::TempDir() + "datafile_test.unx";
    std::string error;
    ASSERT_TRUE(WriteFile(SmallGame(), path, error)) << error;
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> saved(1 << 16);
    // Cuts the buffer to the bytes actually read. A file above 64 KiB would be read only in part,
    // so a larger SmallGame needs a larger buffer.
    saved.resize(std::fread(saved.data(), 1, saved.size(), file));
    std::fclose(file);
    std::remove(path.c_str());
    // Compares two separate writes of equal games, so it also requires the output to be the same
    // each time.
    EXPECT_EQ(saved, WriteOk(SmallGame()));

    // The folder does not exist, so opening the file fails even though the game itself is valid.
    EXPECT_FALSE(WriteFile(SmallGame(), ::testing::TempDir() + "no/such/folder/game.unx", error));
    EXPECT_NE(error.find("cannot"), std::string::npos) << error;
}

}  // namespace
