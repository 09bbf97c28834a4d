// DataFile: plain structures that describe a game, and the writer that turns them into a game data file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The file is a "FORM" container of chunks (4-character tag, u32 body length, body), little-endian, with
// every reference inside it a u32 absolute file offset (0 = none). Every text is placed once in a pool
// inside the STRG chunk as {u32 length, bytes, NUL}; references to a text point at its first byte, so the
// length sits just before it. Lists of the game (scripts, objects, timelines, code) are indexed by
// position: an empty std::optional is written as offset 0, an empty slot of that index.
namespace DataFile {

// Bits of Header::windowFlags.
constexpr uint32_t WINDOW_FULLSCREEN = 0x01;
constexpr uint32_t WINDOW_VSYNC = 0x02;
constexpr uint32_t WINDOW_KEEP_ASPECT = 0x10;  // the application surface keeps its shape in the window
constexpr uint32_t WINDOW_RESIZABLE = 0x40;
constexpr uint32_t WINDOW_FULLSCREEN_KEY = 0x80;
constexpr uint32_t WINDOW_NO_EXTERNAL_CALLS = 0x1000;

// Header::flags bit 0: the game was built without debugging.
constexpr uint8_t HEADER_NO_DEBUG = 0x01;

// The general header (GEN8). The bytecode version decides which fields exist: below 8 the header ends
// with the room order at 0x24 (no project name, game version or window fields); 8 and 9 put the room
// order at 0x64; 10 adds the caption, 11 and 12 one 8-byte word each, 13 the Steam application id and
// 14 the debugger port, each before the room order; above 14 the order is at 0x64 again. It also decides the object record's physics block
// (6 or more; friction, awake and kinematic from 9). Versions 1 to 14 are written.
struct Header {
    uint8_t flags = 0;
    uint8_t bytecodeVersion = 14;
    std::string gameName = "game";
    std::string configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    std::string projectName = "game";
    std::array<uint32_t, 4> version = {1, 0, 0, 0};  // major, minor, release, build
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t windowFlags = WINDOW_VSYNC;
    std::optional<std::string> caption;  // none keeps the runner's default caption
    uint32_t steamAppId = 0;
    uint32_t debuggerPort = 6502;
    std::vector<uint32_t> roomOrder;
};

// Bits of Options::flags (new layout); the old layout stores each as a word of its own.
constexpr uint32_t OPTION_FULLSCREEN = 1u << 0;
constexpr uint32_t OPTION_NEW_AUDIO = 1u << 2;
constexpr uint32_t OPTION_SHOW_CURSOR = 1u << 4;
constexpr uint32_t OPTION_DISPLAY_RESET = 1u << 7;
constexpr uint32_t OPTION_ERRORS_FATAL = 1u << 21;
constexpr uint32_t OPTION_UNINITIALISED_ERRORS = 1u << 22;
// The runner's own defaults: the cursor shown, and the flags 9 to 14, 16 and 18 that it keeps unused.
constexpr uint32_t OPTION_DEFAULTS = OPTION_SHOW_CURSOR | (0x3Fu << 9) | (1u << 16) | (1u << 18);

struct Constant {
    std::string name;
    std::string value;  // the constant's value as text
};

// The game options (OPTN). valueA, valuesB, valueE, valueF, valueG and valueH are kept by the runner
// but not used; valueG is stored as given (the runner adds the file base to it).
struct Options {
    bool oldLayout = false;     // 36 words instead of the flags word (flags 24 and 25 are then lost)
    uint32_t layoutVersion = 2; // new layout only; the runner reads nothing unless it is 2
    uint32_t flags = OPTION_DEFAULTS;
    uint32_t valueA = 100;
    uint32_t windowColour = 0xFFFFFF;  // 0xBBGGRR
    std::array<uint32_t, 3> valuesB = {0, 0, 0};
    uint32_t valueE = 0;
    uint32_t valueF = 0;
    uint32_t valueG = 0;
    uint32_t valueH = 255;
    std::vector<Constant> constants;
};

// One action of an event or timeline moment: the entry of the CODE chunk (and row of the compiled
// game's function table) it runs, or, for a game without bytecode, its script text.
struct Action {
    int32_t codeIndex = -1;
    std::optional<std::string> source;
};

// One event of an object: its type (0..11) and subtype, and its actions (the runner runs the first).
struct Event {
    uint32_t type = 0;
    uint32_t subtype = 0;
    std::vector<Action> actions;
};

struct Point {
    float x = 0;
    float y = 0;
};

// The physics description of an object; written only for bytecode version 6 or more.
struct Physics {
    bool enabled = false;
    bool sensor = false;
    int32_t shape = 0;  // 0, 1 or 2
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;  // version 9 or more, as awake and kinematic
    bool awake = true;
    bool kinematic = false;
    std::vector<Point> points;
};

struct Object {
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    Physics physics;
    std::vector<Event> events;  // in the file grouped by type, in this order within each type
};

struct Script {
    std::string name;
    int32_t codeIndex = -1;
    std::optional<std::string> source;  // for a game without bytecode: written in place of the code index
};

struct Moment {
    uint32_t step = 0;
    std::vector<Action> actions;
};

struct Timeline {
    std::string name;
    std::vector<Moment> moments;  // in ascending step order
};

// One code unit (CODE): its name and bytecode, a whole number of 32-bit words (empty for code that the
// compiled game carries).
struct CodeEntry {
    std::string name;
    std::vector<uint8_t> bytecode;
};

// A place in the bytecode: code entry index and the byte offset of an instruction word in its bytecode.
// The operand word after the instruction receives the id of the name.
struct Occurrence {
    uint32_t code = 0;
    uint32_t offset = 0;
};

// A variable (VARI) or function (FUNC) name and where the bytecode uses it. The writer chains the
// occurrences in this order through their operand words: a variable operand keeps its top 3 bits and
// takes the distance to the next occurrence in its low 29; a function operand is the whole distance.
struct LinkedName {
    std::string name;
    std::vector<Occurrence> occurrences;
};

// One image on a texture page (TPAG): the source rectangle on its page, where the cropped image lies in
// the whole image, the cropped and the whole size, and the index of its page in Game::texturePages. The
// entry i is labelled "tpag:<i>" for the chunks that point at it.
struct TexturePageEntry {
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t xOffset = 0, yOffset = 0;
    int16_t cropWidth = 0, cropHeight = 0;
    int16_t fullWidth = 0, fullHeight = 0;
    int16_t page = 0;
};

// One texture page (TXTR): its encoded image (a PNG, or the runner's "RAW " form) and its flags (bit 0
// lets the runner scale the page down when it decodes it). An empty image is written as offset 0.
struct TexturePage {
    uint32_t flags = 0;
    std::vector<uint8_t> image;
};

// A room's background layer (40-byte entry); speeds and positions are whole numbers.
struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    bool htiled = true, vtiled = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};

// A room's view (56-byte entry).
struct RoomView {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
};

// An instance placed in a room (36-byte entry). Its creation code, like the room's, is a code index
// (-1 none), or script text for a game without bytecode.
struct RoomInstance {
    int32_t x = 0, y = 0;
    int32_t object = 0;
    int32_t id = 100001;
    int32_t codeIndex = -1;
    std::optional<std::string> source;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // 0xAABBGGRR
    float rotation = 0.0f;
};

// A tile (48-byte entry).
struct RoomTile {
    int32_t x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 16, height = 16;
    int32_t depth = 0;
    int32_t id = 10000001;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

// Bits of Room::flags.
constexpr uint32_t ROOM_VIEWS_ENABLED = 1;
constexpr uint32_t ROOM_CLEAR_VIEWS = 2;
constexpr uint32_t ROOM_NO_CLEAR_WINDOW = 4;

// A room (88-byte record). The physics fields are read by the runner from bytecode version 6. Lists
// hold at most eight backgrounds and eight views.
struct Room {
    std::string name;
    std::optional<std::string> caption;
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t codeIndex = -1;
    std::optional<std::string> source;
    uint32_t flags = 0;
    std::vector<RoomBackground> backgrounds;
    std::vector<RoomView> views;
    std::vector<RoomInstance> instances;
    std::vector<RoomTile> tiles;
    bool physics = false;
    float gravityX = 0.0f, gravityY = 10.0f;
    float pixelToMetre = 0.1f;
};

// One glyph of a data-file font: its character, its image on the font's texture-page entry (relative to
// the entry's source rectangle), the pen advance, the distance from the pen to the image, and kerning
// pairs {other character, amount}.
struct FontGlyph {
    uint16_t ch = 0;
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t shift = 0;
    int16_t offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning;
};

// A font (FONT record): resource name, face name, size and style, the character range, charset and
// antialias level (-1: not stored), the texture-page entry that holds its glyph images (-1 none), its
// scale and its glyphs in ascending character order.
struct Font {
    std::string name;
    std::optional<std::string> faceName;
    int32_t size = 12;
    bool bold = false;
    bool italic = false;
    uint16_t first = 32;
    int32_t last = 127;
    uint8_t charset = 0;
    int32_t antialias = -1;
    int32_t pageEntry = -1;
    float xscale = 1.0f, yscale = 1.0f;
    std::vector<FontGlyph> glyphs;
};

// Sound kinds of the new audio system (Sound::kind).
constexpr int32_t SOUND_UNCOMPRESSED = 0;
constexpr int32_t SOUND_STREAMED = 1;
constexpr int32_t SOUND_COMPRESSED = 102;
constexpr int32_t SOUND_DECOMPRESS_ON_LOAD = 103;

// A sound asset (SOND, 36-byte entry). Its data is entry dataIndex of the AUDO table of its group: the
// data file's own (Game::soundData) for group 0, an audio group file for the others; -1 names none.
struct Sound {
    std::string name;
    int32_t kind = SOUND_UNCOMPRESSED;
    std::string extension = ".wav";
    std::optional<std::string> fileName;
    uint32_t effects = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    int32_t group = 0;  // the audio group; the preload flag in the legacy sound system
    int32_t dataIndex = -1;
};

// A sprite (SPRT record). In the bitmap form each frame names a texture-page entry by its index in
// Game::pageEntries (-1 writes offset 0), and each mask is width x height bytes, 0 empty and non-zero
// solid, written bit-packed (rows of (width + 7) / 8 bytes, the leftmost pixel in the top bit). The kind
// form (kindForm set) writes no frames: the format word, the kind, an unused word and the payload bytes.
struct Sprite {
    std::string name;
    int32_t width = 1, height = 1;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the bounding box, inclusive
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    int32_t bboxMode = 0;  // 0 automatic, 1 full image, 2 manual
    bool precise = true;
    int32_t xorigin = 0, yorigin = 0;
    std::vector<int32_t> frames;
    std::vector<std::vector<uint8_t>> masks;
    bool kindForm = false;
    uint32_t kind = 0;
    std::vector<uint8_t> payload;
};

// A background (BGND record): flags and the texture-page entry it shows (-1 for none).
struct Background {
    std::string name;
    bool transparent = false;
    bool smooth = false;
    bool preload = true;
    int32_t pageEntry = -1;
};

struct PathPoint {
    float x = 0, y = 0;
    float speed = 100;
};

// A path (PATH record): kind 0 straight or 1 smooth, closed, precision, control points.
struct Path {
    std::string name;
    int32_t kind = 0;
    bool closed = true;
    int32_t precision = 4;
    std::vector<PathPoint> points;
};

// A shader (SHDR entry): the vertex and fragment texts of the pair the OpenGL runner builds (the other
// targets' pairs are written as none) and the attribute names in order. A version of 0 or more marks
// the entry as carrying extra data: the version word and its empty data blocks follow the names.
struct Shader {
    std::string name;
    uint32_t type = 1;
    std::optional<std::string> vertex;
    std::optional<std::string> fragment;
    std::vector<std::string> attributes;
    int32_t version = -1;
};

// A function of an extension file (EXTN function record): the name scripts call it by, its extension id
// (500000 plus the id in the runner's function ids), the call type (12 cdecl, any other stdcall), the
// return and argument types (1 string, 2 real), and the symbol of a native library or the section of a
// script text. The argument count is the number of argument types.
struct ExtensionFunction {
    std::string name;
    int32_t id = 0;
    int32_t callType = 12;
    int32_t returnType = 2;
    std::string externalName;
    std::vector<int32_t> argTypes;
    // Written in place of the number of types when set: -1 declares any number of arguments.
    std::optional<int32_t> argCount;
};

// Kinds of an extension file.
constexpr int32_t EXTENSION_NATIVE = 1;
constexpr int32_t EXTENSION_SCRIPT = 2;
constexpr int32_t EXTENSION_EMPTY = 3;
constexpr int32_t EXTENSION_OTHER = 4;

// A file of an extension package: for a native library its file name is the library the runner opens.
// An empty function slot is written as offset 0.
struct ExtensionFile {
    std::string fileName;
    int32_t kind = EXTENSION_NATIVE;
    std::optional<std::string> initFunction;
    std::optional<std::string> finalFunction;
    std::vector<std::optional<ExtensionFunction>> functions;
};

// An extension package (EXTN package record); an empty file slot is written as offset 0.
struct ExtensionPackage {
    std::string name;
    std::string folderName;
    std::optional<std::string> auxiliaryText;
    std::vector<std::optional<ExtensionFile>> files;
};

struct Game {
    Header header;
    Options options;
    std::vector<std::optional<Script>> scripts;
    std::vector<std::optional<Timeline>> timelines;
    std::vector<std::optional<Object>> objects;
    std::vector<std::optional<Room>> rooms;  // no entries: no ROOM chunk
    std::vector<std::optional<CodeEntry>> code;  // no entries: no CODE chunk (the game has no bytecode)
    std::vector<LinkedName> variables;
    std::vector<LinkedName> functions;
    std::vector<std::string> strings;  // the string constants of the bytecode, by index
    std::vector<TexturePageEntry> pageEntries;  // no entries: no TPAG chunk
    std::vector<TexturePage> texturePages;      // no pages: no TXTR chunk
    std::vector<std::optional<Font>> fonts;     // no entries: no FONT chunk
    std::vector<uint16_t> fontCharacters;       // the FONT chunk's 256 character codes; empty: 0 to 255
    std::vector<std::optional<Sound>> sounds;   // no entries: no SOND chunk
    std::vector<std::string> audioGroups;       // the groups' names, group 0 first; none: no AGRP chunk
    // The AUDO entries of the data file: each a complete sound file image (a RIFF WAVE file, or Ogg
    // Vorbis data); no entries: no AUDO chunk.
    std::vector<std::optional<std::vector<uint8_t>>> soundData;
    std::vector<std::optional<Sprite>> sprites;          // no entries: no SPRT chunk
    std::vector<std::optional<Background>> backgrounds;  // no entries: no BGND chunk
    std::vector<std::optional<Path>> paths;              // no entries: no PATH chunk
    std::vector<std::optional<Shader>> shaders;          // no entries: no SHDR chunk
    std::vector<std::optional<ExtensionPackage>> extensions;  // no entries: no EXTN chunk
};

// A font of the characters first..last of the font file at path, rasterised by FreeType at size pixels per
// em: its glyph images go onto a new texture page of game with one entry over the whole page, and font gets
// its glyphs, size, range and entry (the other fields are left as they are). Characters the file lacks are
// left out. False with a message in error when FreeType cannot read the file at that size.
bool RasteriseFont(const std::string& path, int size, uint16_t first, uint16_t last, Game& game, Font& font,
                   std::string& error);

// An audio group file ("audiogroup<n>.dat"): a FORM container holding one AUDO chunk of these entries,
// whose offsets count from the start of this file.
std::vector<uint8_t> WriteAudioGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& entries);

// A RIFF WAVE file of 16-bit samples (interleaved when channels is 2).
std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples, uint32_t sampleRate, uint16_t channels);

// Serialise game into out (replaced). False with a message in error when the game cannot be written
// as described (a bad version, code index, event type or occurrence, or a file above 4 GiB).
bool Write(const Game& game, std::vector<uint8_t>& out, std::string& error);

// Write and save to path through a temporary file renamed over it.
bool WriteFile(const Game& game, const std::string& path, std::string& error);

}  // namespace DataFile
