// Runner_Form: the loaded game: finding and reading the data file, its two chunk passes, options.ini, the
// preparation of the loaded code, and the bounded reads that every chunk loader makes into the file.
#pragma once

#include <cstdint>

class IniFile;

// Every chunk loader has this form: (chunk body, body length, start of the file) -> true when loaded.
typedef bool (*TChunkLoader)(const uint8_t* body, uint32_t length, const uint8_t* fileBase);

// The loaded-game state: one for the process.
struct SLoadedGame {
    uint8_t* data;          // the data file in memory (kept for the whole run)
    uint32_t size;
    uint32_t sizePlus128;
    const uint8_t* header;  // the general header's body
    uint32_t headerLength;
    uint8_t headerFlags;    // bit 0: built without debugging
    int32_t bytecodeVersion;
    int32_t dataVersion;    // 800 while the builtins are registered, 700 after a "GEN7"/"GENL" header
    uint32_t gameId;
    uint8_t reserved[16];   // header bytes 0x18 .. 0x27, kept and not used
    int64_t unusedWords[2]; // the version 11 and 12 words, kept and not used
    char* configName;
    char* gameName;         // the header's game name text, shown by the debug overlay's banner
    uint32_t steamAppId;
    int32_t debuggerPort;   // 6502 unless the header names another
    bool externalCallsOff;
    char* fileName;         // the data file path; replaces the "-game" value
    char* iniPath;
    IniFile* ini;           // options.ini, or null
    char* debugPath;
    uint8_t* debugData;
    uint32_t debugSize;
};

extern SLoadedGame g_LoadedGame;

// The project name of the general header: the folder name of the save area. "" until a data file has
// been read.
const char* Runner_GetProjectName();
// Keeps a copy of the project name (null or "" forgets it).
void Runner_SetProjectName(const char* name);

// The registrar that binds every builtin group, run when the general header has been read (whether
// external calls are on decides the table). The program entry installs it at pre-initialisation; without
// one the builtins registered so far stay as they are.
void Runner_SetBuiltinRegistrar(void (*registrar)());

// The "-game" value: the name of the data file to read (the command line sets it).
void Runner_SetGameFileName(const char* name);
const char* Runner_GetGameFileName();

// ---------------------------------------------------------------------------------------------------
// Start-up entries. The outer entries end the process with status 1 on a load error (or, while another
// game is chained after this one, request the end of the game); the inner ones only report failure, so
// that tests and the fuzzer can load files in-process.
// ---------------------------------------------------------------------------------------------------

// Finds and reads the data file, options.ini and the debug file; ends the process when the data file
// cannot be read. Always false, as callers ignore it.
bool RunnerLoadGame();
// Inner form: false (after "FAILED to load File %s\n") when the data file cannot be read.
bool Runner_ReadGame();
// Makes data (a memory-manager block, now owned by the loaded game) the data file in memory.
void Runner_SetGameData(uint8_t* data, uint32_t size);
// Makes the file at path the data file in memory: read whole into a block of its own, so that what happens
// to the file afterwards does not reach the running game; false when it cannot be read.
bool Runner_ReadGameFile(const char* path);

// First pass ("Get Resolution"): header, builtin registration, VARI, STRG, CODE. False when the file is
// damaged (a frame whose length is not the file size minus 8 or that holds no chunk is, and so is one
// with two chunks of one tag), its bytecode version is not one of those above, or a variable name cannot
// be linked. A file without a general header but with other chunks is read as it is.
bool ProcessHeaderChunks(uint8_t* data, uint32_t size);
// The first pass's handling of one chunk whose body lies inside the data file in memory: the general
// header (which registers the builtins), VARI, STRG and CODE; other tags are passed over. False, with a
// recorded fault, when the chunk cannot be read.
bool ProcessHeaderChunk(const uint8_t* tag, const uint8_t* body, uint32_t length);
// Outer form over the data in memory: a failure ends the load.
void Runner_GetResolution();
// Second pass: every registry. False when the file is damaged; an unknown chunk is passed over and,
// once the walk has ended, recorded as the damage.
bool ProcessChunks(uint8_t* data, uint32_t size);
// The second pass's handling of one chunk whose body lies inside the data file in memory: its console
// line, then the reader of its tag (the four bytes at tag). A reader that fails makes a recorded data-file
// fault (its own, or one naming the chunk) and the result false; an unknown tag is named on the console
// and sets *unknown (when given), which is no fault.
bool ProcessChunk(const uint8_t* tag, const uint8_t* body, uint32_t length, bool* unknown);
// Prints "LoadGameData()\n" and runs the second pass over the data in memory; a damaged file (an
// unknown chunk among the damage), an unlinked name, a room order that names a missing room, or sprites
// that objects or the compiled code name and the file lacks end the load.
bool LoadGameData();
// The preparation steps, each with its console line and failure message.
bool PrepareGame();
// Shut-down release of the loaded game.
void FreeGameData();

// The second-pass header reader.
bool GEN8_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);

// The options.ini readers (section "Linux").
void INI_ReadLinuxOptions(IniFile* ini);
void INI_ReadDisplayName(IniFile* ini);

// ---------------------------------------------------------------------------------------------------
// Bounded reads into the data file. Every count, offset and length that a loader takes from the file is
// checked with these; a failed check records the first fault (printed at once) and makes the pass fail.
// ---------------------------------------------------------------------------------------------------

// Records "Damaged data file: <text>" unless a fault is already recorded; returns false.
bool DataFile_Damaged(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Records a load error whose text is shown as it stands (the link errors); returns false.
bool DataFile_LoadError(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool DataFile_HasFault();
const char* DataFile_FaultText();
void DataFile_ClearFault();

// The little-endian u32 at p (no bounds test: use after a range check).
uint32_t DataFile_U32(const uint8_t* p);
// A chunk tag (its four bytes at tag) as text for console lines: printable characters as they are, every
// other byte (and a backslash) escaped as \xHH, so that a damaged tag cannot put control bytes on the
// console. text holds the result.
constexpr int DATAFILE_TAG_TEXT_SIZE = 17;
const char* DataFile_TagText(const uint8_t* tag, char (&text)[DATAFILE_TAG_TEXT_SIZE]);
// The bytes [offset, offset + bytes) of the file, or null (and a recorded fault naming what) when they
// do not lie inside it. Offset 0 is "none" and gives null without a fault.
const uint8_t* DataFile_At(uint32_t offset, uint32_t bytes, const char* what);
// The NUL-terminated text at an absolute offset: null for offset 0; null with a fault when it starts
// outside the file or is not terminated inside it.
const char* DataFile_Text(uint32_t offset, const char* what);
// The u32 at byte at of a chunk body, checked against its length; false with a fault when outside.
bool Chunk_U32(const uint8_t* body, uint32_t length, uint32_t at, uint32_t* out, const char* what);
// A counted offset list at the start of a body: count and the list's first word; false with a fault
// when the count's words do not fit in the body.
bool Chunk_OffsetList(const uint8_t* body, uint32_t length, uint32_t* count, const uint8_t** list,
                      const char* what);

// The graphics start-up once the window exists (textures of backgrounds, sprites and fonts come with
// their registries); false ends the start-up.
bool InitGraphicsAndTextures();
