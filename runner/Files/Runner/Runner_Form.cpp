// Runner_Form: the loaded game: finding and reading the data file, its two chunk passes, options.ini, the
// preparation of the loaded code, and the bounded reads that every chunk loader makes into the file.
#include "Files/Runner/Runner_Form.h"

#include "Files/Runner/Runner_Data.h"
#include "Files/Graphics/Graphics_Support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/DebugFile.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Sprite/TexturePage.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"

SLoadedGame g_LoadedGame = {};

namespace {

constexpr uint32_t FORM_MAGIC = 0x4D524F46;         // "FORM"
constexpr uint32_t FORM_MAGIC_SWAPPED = 0x464F524D;  // stored byte-swapped
constexpr int DEFAULT_DEBUGGER_PORT = 6502;
constexpr uint32_t HEADER_MINIMUM = 0x28;           // every version has the room order at 0x24 or later

char* s_ProjectName = nullptr;
char* s_GameFileName = nullptr;
char* s_Caption = nullptr;
SGameLink* s_OwnLink = nullptr;  // the link block that this unit allocated
std::string s_Fault;
bool s_HasFault = false;
// Set while a start-up step runs that shows its fault through EndLoad: the text is then shown there once,
// not also on the console when it is recorded.
bool s_FaultShownAtEnd = false;
void (*s_BuiltinRegistrar)() = nullptr;

char* CopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    uint32_t size = uint32_t(strlen(text) + 1);
    char* copy = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    memcpy(copy, text, size);
    return copy;
}

void Replace(char** slot, const char* text)
{
    MemoryManager::Free(*slot);
    *slot = CopyText(text);
}

void RecordFault(const char* prefix, const char* format, va_list args)
{
    if (s_HasFault) return;
    s_HasFault = true;
    // The message is kept whole, however long the names from the file it carries.
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    s_Fault = prefix;
    if (length > 0) {
        size_t start = s_Fault.size();
        s_Fault.resize(start + size_t(length) + 1);
        vsnprintf(&s_Fault[start], size_t(length) + 1, format, args);
        s_Fault.resize(start + size_t(length));
    }
    if (!s_FaultShownAtEnd) g_Console.Output("%s\n", s_Fault.c_str());
}

// Runs a start-up step whose fault ends the load through EndLoad.
template <typename Step>
bool WithFaultShownAtEnd(Step step)
{
    s_FaultShownAtEnd = true;
    bool result = step();
    s_FaultShownAtEnd = false;
    return result;
}

// Ends a failed load: the message is shown, then the process ends with status 1, or, while another game
// is chained after this one, the end of the game is requested and the call returns. The message is the
// data file's, not a running object's: it is shown without the runtime report around it.
void EndLoad(const char* text)
{
    ShowErrorMessage(text, true);
    if (Run_ChainedGame) {
        Game_End();
        return;
    }
    // What the load made is given back before the process ends, so that nothing of it is left for the
    // leak checker (the containers that hold it go with the process's own clean-up).
    Object_FreeAll();
    Room_FreeAll();
    Script_FreeAll();
    TimeLine_FreeAll();
    Option_FreeAll();
    FreeGameData();
    exit(1);
}

// The widened kept word of versions 11 and 12: the low word sign-extended, OR-ed with the high word.
int64_t KeptWord(const uint8_t* at)
{
    return int64_t(int32_t(DataFile_U32(at))) | int64_t(uint64_t(DataFile_U32(at + 4)) << 32);
}

// The general header must hold its fixed fields and its whole room order.
bool CheckHeader(const uint8_t* body, uint32_t length)
{
    if (body == nullptr || length < HEADER_MINIMUM) {
        return DataFile_Damaged("the general header of %u bytes is too short", length);
    }
    int version = body[1];
    uint32_t orderAt = Room_OrderOffset(version);
    if (length < orderAt + 4) return DataFile_Damaged("the general header of %u bytes is too short", length);
    uint32_t rooms = DataFile_U32(body + orderAt);
    if (rooms > (length - orderAt - 4) / 4) {
        return DataFile_Damaged("the general header's room order of %u rooms does not fit", rooms);
    }
    return true;
}

// First-pass reading of the general header.
bool ReadHeaderFirstPass(const uint8_t* body, uint32_t length)
{
    g_Console.Output("Get Header Information\n");
    if (!CheckHeader(body, length)) return false;
    SLoadedGame& game = g_LoadedGame;
    SGameOptions& options = g_GameOptions;
    game.header = body;
    game.headerLength = length;
    game.headerFlags = body[0];
    int version = body[1];
    const char* name = DataFile_Text(DataFile_U32(body + 0x04), "game name");
    const char* config = DataFile_Text(DataFile_U32(body + 0x08), "configuration name");
    const char* project = version >= 8 ? DataFile_Text(DataFile_U32(body + 0x28), "project name") : nullptr;
    if (DataFile_HasFault()) return false;
    Replace(&game.gameName, name);
    Replace(&game.configName, config);
    Runner_SetProjectName(project);
    game.gameId = DataFile_U32(body + 0x14);
    // The header's flag and a chained game switch external calls off.
    game.externalCallsOff = (version >= 8 && (DataFile_U32(body + 0x44) & OPTION_FLAG_NO_EXTERNAL_CALLS) != 0) ||
                            Run_ChainedGame;
    if (game.externalCallsOff) Code_Constant_DropCallingConventions();
    // Above 14 the room order starts at 0x64, so the fields of versions 10 to 14 are not there.
    const int tail = version <= 14 ? version : 0;
    if (tail >= 10) {
        const char* caption = DataFile_Text(DataFile_U32(body + 0x64), "caption");
        if (DataFile_HasFault()) return false;
        if (caption != nullptr) {
            Replace(&s_Caption, caption);
            options.displayName = s_Caption;
        }
    }
    game.unusedWords[0] = tail >= 11 ? KeptWord(body + 0x68) : -1;
    game.unusedWords[1] = tail >= 12 ? KeptWord(body + 0x70) : -1;
    if (tail >= 13) game.steamAppId = DataFile_U32(body + 0x78);
    if (tail >= 14) game.debuggerPort = int32_t(DataFile_U32(body + 0x7C));
    if (version >= 8) {
        options.windowWidth = options.initialWidth = int32_t(DataFile_U32(body + 0x3C));
        options.windowHeight = options.initialHeight = int32_t(DataFile_U32(body + 0x40));
        options.flags = DataFile_U32(body + 0x44);
    }
    game.dataVersion = 800;
    g_Console.Output("InitQVLFunctions\n");
    if (s_BuiltinRegistrar != nullptr) s_BuiltinRegistrar();
    return true;
}

bool TagIs(const uint8_t* header, const char* tag)
{
    return memcmp(header, tag, 4) == 0;
}

// The chunk walk of both passes: every chunk's header and body must lie inside the file. visit returns
// false to stop the walk (a fault).
template <typename Visit>
bool WalkChunks(uint8_t* data, uint32_t size, Visit visit)
{
    uint32_t at = 8;
    while (at < size) {
        if (size - at < 8) return DataFile_Damaged("a chunk header at %u is cut off by the end of the file", at);
        const uint8_t* header = data + at;
        uint32_t length = DataFile_U32(header + 4);
        char tag[DATAFILE_TAG_TEXT_SIZE];
        DataFile_TagText(header, tag);
        if (length > size - at - 8) {
            return DataFile_Damaged("chunk %s at %u is %u bytes long, past the end of the file", tag, at, length);
        }
        if (!visit(tag, header, header + 8, length)) return false;
        at += 8 + length;
    }
    return true;
}

// The tags that a pass reads into a registry or into the code's tables.
bool TagIsRead(const uint8_t* header)
{
    static const char* const READ[] = {"GEN8", "GEN7", "GENL", "OPTN", "EXTN", "SOND", "AGRP", "SPRT",
                                       "BGND", "PATH", "SCPT", "SHDR", "FONT", "TMLN", "OBJT", "ROOM",
                                       "TPAG", "CODE", "FUNC", "TXTR", "AUDO", "VARI", "STRG"};
    for (const char* tag : READ) {
        if (TagIs(header, tag)) return true;
    }
    return false;
}

// A read chunk's tag may appear once: with two chunks of one tag the later one would replace the
// earlier one's registry or tables, and the file would run without what the first held (or what the
// second should have been). Chunks that no pass reads (skipped, unknown or empty ones) may repeat.
// The chunks before the header are walked again; a file holds a few dozen at most.
bool CheckTagOnce(const uint8_t* data, const char* tag, const uint8_t* header, uint32_t length)
{
    if (length == 0 || !TagIsRead(header)) return true;
    for (const uint8_t* at = data + 8; at < header; at += 8 + DataFile_U32(at + 4)) {
        if (DataFile_U32(at + 4) != 0 && memcmp(at, header, 4) == 0) {
            return DataFile_Damaged("chunk %s appears twice, at %u and at %u", tag, uint32_t(at - data),
                                    uint32_t(header - data));
        }
    }
    return true;
}

// The frame: the length at offset 4 must be the file size minus 8 (a file cut short or padded is
// damaged), and the frame must hold at least one chunk (a file with nothing in it is no game).
bool CheckFrame(const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size < 8) return DataFile_Damaged("the file of %u bytes has no frame", size);
    uint32_t length = DataFile_U32(data + 4);
    if (length != size - 8) {
        return DataFile_Damaged("the frame's length %u is not the file size %u minus 8", length, size);
    }
    if (length == 0) return DataFile_Damaged("the frame holds no chunk");
    return true;
}

void SetFile(uint8_t* data, uint32_t size)
{
    g_LoadedGame.data = data;
    g_LoadedGame.size = size;
    Data_FileBase = data;
    Data_FileSize = size;
    g_LoadedGame.sizePlus128 = size + 128;
}

// The path of a file beside the data file: the data file path with everything from its last '/' (else
// '\\') replaced by "/" and name; null when the path has no folder part.
char* SiblingPath(const char* path, const char* name)
{
    const char* slash = strrchr(path, '/');
    if (slash == nullptr) slash = strrchr(path, '\\');
    if (slash == nullptr) return nullptr;
    size_t folder = size_t(slash - path);
    size_t size = folder + 1 + strlen(name) + 1;
    char* result = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
    snprintf(result, size, "%.*s/%s", int(folder), path, name);
    return result;
}

void ReadOptionsIni(const char* dataPath)
{
    SLoadedGame& game = g_LoadedGame;
    MemoryManager::Free(game.iniPath);
    game.iniPath = SiblingPath(dataPath, "options.ini");
    if (game.iniPath == nullptr) return;
    g_Console.Output("Checking if INIFile %s Exists\n", game.iniPath);
    // The path is a file-system path (the data file's own folder), read as it stands.
    int size = 0;
    char* text = static_cast<char*>(LoadSave_ReadFile(game.iniPath, &size));
    if (text == nullptr) {
        g_Console.Output("!!!!No INI File %s\n", game.iniPath);
        return;
    }
    g_Console.Output("%s file contents: %.*s\n", game.iniPath, size, text);
    delete game.ini;
    game.ini = new IniFile();
    game.ini->OpenFromString(text);
    MemoryManager::Free(text);
    IO_ReadVirtualButtons(game.ini);
    LoadSave_ReadIniOptions(game.ini);
    INI_ReadLinuxOptions(game.ini);
}

void ReadDebugFile(const char* dataPath)
{
    SLoadedGame& game = g_LoadedGame;
    MemoryManager::Free(game.debugPath);
    game.debugPath = nullptr;
    const char* dot = strrchr(dataPath, '.');
    if (dot == nullptr) return;
    size_t stem = size_t(dot - dataPath);
    size_t size = stem + sizeof(".kjdebug");
    game.debugPath = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
    snprintf(game.debugPath, size, "%.*s.kjdebug", int(stem), dataPath);
    // Only the bundle is searched: a debug file in the save area could have been written by a game.
    if (!LoadSave_BundleFileExists(game.debugPath)) return;
    int debugSize = 0;
    uint8_t* debug = static_cast<uint8_t*>(LoadSave_ReadBundleFile(game.debugPath, &debugSize));
    if (debug == nullptr) return;
    MemoryManager::Free(game.debugData);
    game.debugData = debug;
    game.debugSize = uint32_t(debugSize);
    DebugFile_Load(debug, game.debugSize);
}

// The data file's path: the bundle when it has the name, else the save area, else the name as given
// (the command line's own path, absolute or relative to the executable's folder). The path is built in a
// block of the name's length, its terminator and the prefix put before it: the save area's prefix can be
// longer than the bundle's, so either path is whole.
char* ResolveDataPath(const char* name)
{
    SetDefaultWorkingDirectory();
    size_t length = strlen(name);
    auto resolve = [&](const char* prefix, bool (*compose)(char*, int, const char*)) -> char* {
        size_t size = length + 1 + strlen(prefix);
        auto* path = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
        if (compose(path, int(size), name)) return path;
        MemoryManager::Free(path);
        return nullptr;
    };
    char* path = nullptr;
    if (LoadSave_BundleFileExists(name)) path = resolve(Platform_GetAssetsPrePend(), LoadSave_BundleFileName);
    if (path == nullptr && name[0] != '/' && LoadSave_SaveFileExists(name)) {
        size_t bundle = strlen(Platform_GetAssetsPrePend()), save = strlen(Platform_GetSavePrePend());
        path = resolve(save > bundle ? Platform_GetSavePrePend() : Platform_GetAssetsPrePend(), LoadSave_SaveFileName);
    }
    return path != nullptr ? path : CopyText(name);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------------

void Runner_SetBuiltinRegistrar(void (*registrar)())
{
    s_BuiltinRegistrar = registrar;
}

const char* Runner_GetProjectName()
{
    return s_ProjectName != nullptr ? s_ProjectName : "";
}

void Runner_SetProjectName(const char* name)
{
    MemoryManager::Free(s_ProjectName);
    s_ProjectName = nullptr;
    if (name == nullptr || name[0] == '\0') return;
    s_ProjectName = CopyText(name);
}

void Runner_SetGameFileName(const char* name)
{
    Replace(&s_GameFileName, name);
}

const char* Runner_GetGameFileName()
{
    return s_GameFileName;
}

// ---------------------------------------------------------------------------------------------------
// Faults and bounded reads
// ---------------------------------------------------------------------------------------------------

bool DataFile_Damaged(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordFault("Damaged data file: ", format, args);
    va_end(args);
    return false;
}

bool DataFile_LoadError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordFault("", format, args);
    va_end(args);
    return false;
}

bool DataFile_HasFault()
{
    return s_HasFault;
}

const char* DataFile_FaultText()
{
    return s_Fault.c_str();
}

void DataFile_ClearFault()
{
    s_HasFault = false;
    s_Fault.clear();
}

uint32_t DataFile_U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const char* DataFile_TagText(const uint8_t* tag, char (&text)[DATAFILE_TAG_TEXT_SIZE])
{
    char* out = text;
    for (int i = 0; i < 4; i++) {
        uint8_t c = tag[i];
        if (c >= 0x20 && c < 0x7F && c != '\\') *out++ = char(c);
        else out += snprintf(out, 5, "\\x%02X", c);
    }
    *out = '\0';
    return text;
}

const uint8_t* DataFile_At(uint32_t offset, uint32_t bytes, const char* what)
{
    if (offset == 0) return nullptr;
    uint32_t size = g_LoadedGame.size;
    if (g_LoadedGame.data == nullptr || offset > size || size - offset < bytes) {
        DataFile_Damaged("%s at offset %u (%u bytes) lies outside the file of %u bytes", what, offset, bytes, size);
        return nullptr;
    }
    return g_LoadedGame.data + offset;
}

const char* DataFile_Text(uint32_t offset, const char* what)
{
    if (offset == 0) return nullptr;
    const uint8_t* start = DataFile_At(offset, 1, what);
    if (start == nullptr) return nullptr;
    if (memchr(start, 0, g_LoadedGame.size - offset) == nullptr) {
        DataFile_Damaged("%s at offset %u is not terminated inside the file", what, offset);
        return nullptr;
    }
    return reinterpret_cast<const char*>(start);
}

bool Chunk_U32(const uint8_t* body, uint32_t length, uint32_t at, uint32_t* out, const char* what)
{
    if (at > length || length - at < 4) {
        return DataFile_Damaged("%s: a field at %u lies past the chunk's %u bytes", what, at, length);
    }
    *out = DataFile_U32(body + at);
    return true;
}

bool Chunk_OffsetList(const uint8_t* body, uint32_t length, uint32_t* count, const uint8_t** list,
                      const char* what)
{
    uint32_t n = 0;
    if (!Chunk_U32(body, length, 0, &n, what)) return false;
    if (n > (length - 4) / 4) return DataFile_Damaged("%s lists %u entries in %u bytes", what, n, length);
    *count = n;
    *list = body + 4;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Reading the game
// ---------------------------------------------------------------------------------------------------

namespace {

// Gives back the data block this unit owns (embedded data belongs to the link block).
void ReleaseGameData()
{
    SLoadedGame& game = g_LoadedGame;
    if (game.data == nullptr || (Code_GameLink != nullptr && game.data == Code_GameLink->data)) return;
    MemoryManager::Free(game.data);
    game.data = nullptr;
}

}  // namespace

void Runner_SetGameData(uint8_t* data, uint32_t size)
{
    if (g_LoadedGame.data != data) ReleaseGameData();
    SetFile(data, size);
}

bool Runner_ReadGameFile(const char* path)
{
    int size = 0;
    auto* data = static_cast<uint8_t*>(LoadSave_ReadFile(path, &size));
    if (data == nullptr) return false;
    ReleaseGameData();
    SetFile(data, uint32_t(size));
    return true;
}

bool Runner_ReadGame()
{
    SLoadedGame& game = g_LoadedGame;
    const char* name = Runner_GetGameFileName();
    g_Console.Output("RunnerLoadGame: %s\n", name != nullptr ? name : "");
    if (Code_GameLink == nullptr) {
        s_OwnLink = static_cast<SGameLink*>(MemoryManager::Alloc(sizeof(SGameLink), __FILE__, __LINE__, true));
        GameLink_Fill(s_OwnLink);
        Code_GameLink = s_OwnLink;
    }
    g_CodeTables.count = Code_GameLink->functionCount;

    // Game data carried by the executable is named by the executable's path: options.ini and the debug
    // file are looked for beside it.
    bool embedded = Code_GameLink->data != nullptr;
    if (!embedded && (name == nullptr || name[0] == '\0')) return false;
    if (embedded) {
        name = Platform_GetExeName();
    } else {
        char* path = ResolveDataPath(name);
        g_Console.Output("RunnerLoadGame() - %s\n", path);
        Runner_SetGameFileName(path);
        MemoryManager::Free(path);
        name = Runner_GetGameFileName();
    }
    Replace(&game.fileName, name);

    SetDefaultWorkingDirectory();
    ReadOptionsIni(game.fileName);
    ReadDebugFile(game.fileName);

    g_Console.Output("Reading File %s\n", game.fileName);
    if (embedded) {
        Runner_SetGameData(static_cast<uint8_t*>(Code_GameLink->data), Code_GameLink->dataSize);
    } else {
        if (!Runner_ReadGameFile(game.fileName)) {
            g_Console.Output("FAILED to load File %s\n", game.fileName);
            return false;
        }
        g_Console.Output("Loaded File %s(%u)\n", game.fileName, game.size);
    }
    if (game.size >= 4) {
        uint32_t magic = DataFile_U32(game.data);
        if (magic == FORM_MAGIC || magic == FORM_MAGIC_SWAPPED) g_Console.Output("IFF wad found\n");
    }
    return true;
}

bool RunnerLoadGame()
{
    if (!Runner_ReadGame()) {
        const char* name = Runner_GetGameFileName();
        // Without a name there is nothing to name: the platform has no file picker to ask.
        if (name != nullptr && name[0] != '\0') {
            char message[1024];
            snprintf(message, sizeof message, "Unable to find game!!: %s", name);
            ShowMessage(message);
        }
        if (Run_ChainedGame) {
            Game_End();
        } else {
            exit(1);
        }
    }
    return false;
}

bool ProcessHeaderChunk(const uint8_t* tag, const uint8_t* body, uint32_t length)
{
    if (length == 0) return true;
    bool loaded = true;
    if (TagIs(tag, "GEN8") || TagIs(tag, "GEN7") || TagIs(tag, "GENL")) {
        loaded = ReadHeaderFirstPass(body, length);
    } else if (TagIs(tag, "VARI")) {
        g_Console.Output("VARI_Load()\n");
        loaded = VARI_Load(body, length, g_LoadedGame.data);
        if (loaded) {
            g_CodeTables.variables = body;
            g_CodeTables.variableWords = length / 4;
        }
    } else if (TagIs(tag, "STRG")) {
        g_Console.Output("ID_STRG\n");
        loaded = STRG_Load(body, length, g_LoadedGame.data);
    } else if (TagIs(tag, "CODE")) {
        g_Console.Output("Code_Load()\n");
        loaded = Code_Load(body, length, g_LoadedGame.data);
    }
    if (!loaded && !DataFile_HasFault()) {
        char text[DATAFILE_TAG_TEXT_SIZE];
        DataFile_Damaged("the %s chunk could not be read", DataFile_TagText(tag, text));
    }
    return !DataFile_HasFault();
}

bool ProcessHeaderChunks(uint8_t* data, uint32_t size)
{
    DataFile_ClearFault();
    SetFile(data, size);
    g_LoadedGame.debuggerPort = DEFAULT_DEBUGGER_PORT;
    if (!CheckFrame(data, size)) return false;
    // Every tag is checked before any chunk is read: the first of two chunks of one tag may be the one
    // that does not belong there.
    bool once = WalkChunks(data, size, [&](const char* tag, const uint8_t* header, const uint8_t*, uint32_t length) {
        return CheckTagOnce(data, tag, header, length);
    });
    if (!once) return false;
    return WalkChunks(data, size, [&](const char*, const uint8_t* header, const uint8_t* body, uint32_t length) {
        return ProcessHeaderChunk(header, body, length);
    });
}

void Runner_GetResolution()
{
    if (!WithFaultShownAtEnd([] { return ProcessHeaderChunks(g_LoadedGame.data, g_LoadedGame.size); })) {
        EndLoad(DataFile_FaultText());
    }
}

bool GEN8_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    if (!CheckHeader(body, length)) return false;
    SLoadedGame& game = g_LoadedGame;
    game.header = body;
    game.headerLength = length;
    game.bytecodeVersion = body[1];
    Data_FormatVersion = body[1];
    game.gameId = DataFile_U32(body + 0x14);
    memcpy(game.reserved, body + 0x18, sizeof game.reserved);
    Room_SetLastInstanceID(int(DataFile_U32(body + 0x0C)));
    Room_SetLastTileID(int(DataFile_U32(body + 0x10)));
    if (game.bytecodeVersion >= 8) {
        g_GameOptions.windowWidth = int32_t(DataFile_U32(body + 0x3C));
        g_GameOptions.windowHeight = int32_t(DataFile_U32(body + 0x40));
        g_GameOptions.flags = DataFile_U32(body + 0x44);
    }
    Room_ReadOrder(body, game.bytecodeVersion);
    return true;
}

bool ProcessChunk(const uint8_t* tagBytes, const uint8_t* body, uint32_t length, bool* unknown)
{
    char tag[DATAFILE_TAG_TEXT_SIZE];
    DataFile_TagText(tagBytes, tag);
    g_Console.Output("Process Chunk: %s   %d\n", tag, int(length));
    if (length == 0) return true;
    const uint8_t* base = g_LoadedGame.data;
    bool newAudio = g_GameOptions.newAudio;
    bool loaded = true;
    if (TagIs(tagBytes, "GEN8")) {
        loaded = GEN8_Load(body, length, base);
    } else if (TagIs(tagBytes, "GEN7") || TagIs(tagBytes, "GENL")) {
        g_LoadedGame.dataVersion = 700;
        loaded = GEN8_Load(body, length, base);
    } else if (TagIs(tagBytes, "OPTN")) {
        // False also for options of another layout version, which change nothing and are no fault; the
        // reader records its damage itself.
        Option_Load(body, length, base);
    } else if (TagIs(tagBytes, "EXTN")) {
        loaded = Extension_Load(body, length, base);
    } else if (TagIs(tagBytes, "SOND")) {
        loaded = newAudio ? Audio_Load(body, length, base) : Sound_Init(body, length, base);
    } else if (TagIs(tagBytes, "AGRP")) {
        if (newAudio) loaded = AudioGroup_Load(body, length, base);
    } else if (TagIs(tagBytes, "SPRT")) {
        loaded = Sprite_Load(body, length, base);
    } else if (TagIs(tagBytes, "BGND")) {
        loaded = Background_Load(body, length, base);
    } else if (TagIs(tagBytes, "PATH")) {
        loaded = Path_LoadChunk(body, length, base);
    } else if (TagIs(tagBytes, "SCPT")) {
        loaded = Script_Load(body, length, base);
    } else if (TagIs(tagBytes, "SHDR")) {
        loaded = Shader_LoadChunk(body, length, base);
    } else if (TagIs(tagBytes, "FONT")) {
        loaded = Font_Load(body, length, base);
    } else if (TagIs(tagBytes, "TMLN")) {
        loaded = TimeLine_Load(body, length, base);
    } else if (TagIs(tagBytes, "OBJT")) {
        loaded = Object_Load(body, length, base);
    } else if (TagIs(tagBytes, "ROOM")) {
        loaded = Room_Load(body, length, base);
    } else if (TagIs(tagBytes, "TPAG")) {
        TexturePage_KeepChunk(body, length);
    } else if (TagIs(tagBytes, "FUNC")) {
        loaded = FUNC_Load(body, length, base);
    } else if (TagIs(tagBytes, "TXTR")) {
        loaded = TXTR_Load(body, length, base, g_LoadedGame.size);
    } else if (TagIs(tagBytes, "AUDO")) {
        loaded = newAudio ? Audio_WAVs(body, length, base, 0) : Wave_Init(body, length, base);
    } else if (TagIs(tagBytes, "CODE")) {
        loaded = Code_Walk(body, length, base);
    } else if (!(TagIs(tagBytes, "DAFL") || TagIs(tagBytes, "VARI") ||
                 TagIs(tagBytes, "STRG") || TagIs(tagBytes, "HELP") || TagIs(tagBytes, "STAT"))) {
        g_Console.Output("unknown Chunk %s:%d\n", tag, int32_t(DataFile_U32(tagBytes)));
        if (unknown != nullptr) *unknown = true;
    }
    // A reader that fails without naming the damage (some report on the console only) still makes the
    // file a damaged one: the game must not start with part of a registry missing.
    if (!loaded && !DataFile_HasFault()) DataFile_Damaged("the %s chunk could not be read", tag);
    return !DataFile_HasFault();
}

bool ProcessChunks(uint8_t* data, uint32_t size)
{
    DataFile_ClearFault();
    SetFile(data, size);
    g_Console.Output("initialise everything!\n");
    Sound_Clear();
    Sprite_Clear();
    Background_Init();
    Path_FreeAll();
    Script_Init();
    Font_Clear();
    TimeLine_Init();
    Object_Init();
    Room_Init();
    Option_Init();
    GameLink_AllocGlobals();

    bool result = true;
    if (!CheckFrame(data, size)) return false;
    // An unknown chunk is named and passed over: the walk goes on, and the load reports failure at its end.
    bool walked = WalkChunks(data, size, [&](const char*, const uint8_t* header, const uint8_t* body, uint32_t length) {
        bool unknown = false;
        bool loaded = ProcessChunk(header, body, length, &unknown);
        if (unknown) result = false;
        return loaded;
    });
    if (!walked) return false;
    // A game that is not compiled runs the file's own bytecode: it is checked here, before anything runs.
    if (!Code_CompiledGameMode && !Code_VerifyEntries()) return false;
    GameLink_Bind();
    return result;
}

namespace {

// The compiled code names its sprites, backgrounds and fonts by index: a data file written with that code
// (its CODE chunk has a code entry for each of the code's functions) must hold a slot for each. Another
// data file run by the same executable (a small game of other code units) is not held to the code's.
bool CheckCodeResources()
{
    const SGameLink* link = Code_GameLink;
    if (link == nullptr || g_CodeTables.offsets == nullptr || g_CodeTables.count != link->functionCount) return true;
    int held = Sprite_Count();
    if (held < link->spriteCount) {
        return DataFile_Damaged("the game's code names %d sprites and the file holds %d", link->spriteCount, held);
    }
    return true;
}

}  // namespace

bool LoadGameData()
{
    g_Console.Output("LoadGameData()\n");
    bool result = WithFaultShownAtEnd([] {
        bool loaded = ProcessChunks(g_LoadedGame.data, g_LoadedGame.size);
        if (!DataFile_HasFault()) Room_CheckOrder();
        if (!DataFile_HasFault()) Object_CheckSprites();
        if (!DataFile_HasFault()) CheckCodeResources();
        return loaded;
    });
    if (DataFile_HasFault()) {
        EndLoad(DataFile_FaultText());
        return false;
    }
    return result;
}

const char* Runner_IniSetting(const char* section, const char* key)
{
    return g_LoadedGame.ini != nullptr ? g_LoadedGame.ini->ReadString(section, key, nullptr) : nullptr;
}

void INI_ReadDisplayName(IniFile* ini)
{
    const char* name = ini->ReadString("Linux", "DisplayName", nullptr);
    if (name == nullptr) return;
    g_Console.Output("INI DisplayName=%s\n", name);
    GameOptions_SetIniDisplayName(name);
}

void INI_ReadLinuxOptions(IniFile* ini)
{
    if (ini == nullptr) return;
    INI_ReadDisplayName(ini);
    SGameOptions& options = g_GameOptions;
    options.orientLandscape = ini->ReadInt("Linux", "OrientLandscape", 1) != 0;
    options.orientLandscapeFlipped = ini->ReadInt("Linux", "OrientLandscapeFlipped", 1) != 0;
    options.orientPortrait = ini->ReadInt("Linux", "OrientPortrait", 1) != 0;
    options.orientPortraitFlipped = ini->ReadInt("Linux", "OrientPortraitFlipped", 1) != 0;
    if (ini->ReadInt("Linux", "Debug", 0) != 0) CommandLine_SetDebugMode();
    if (ini->ReadInt("Linux", "Trace", 0) != 0) g_CommandLine.trace = true;
}

bool PrepareGame()
{
    struct SStep {
        const char* line;
        bool (*run)();
        const char* failure;
    };
    static const SStep STEPS[] = {
        {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects."},
        {"Sound_Prepare() \n",
         [] {
             Sound_Prepare();
             bool prepared = Sound_PrepareAll();
             if (prepared) Audio_Prepare();
             return prepared;
         },
         "Failed to prepare the sounds."},
    };
    for (const SStep& step : STEPS) {
        g_Console.Output("%s", step.line);
        if (!step.run()) {
            ShowMessage(step.failure);
            return false;
        }
    }
    g_Console.Output("InitGraphics() \n");
    g_Console.Output("Finished PrepareGame() \n");
    return true;
}

void FreeGameData()
{
    SLoadedGame& game = g_LoadedGame;
    Path_FreeAll();
    MPGrid_FreeAll();
    TimeLine_Release();
    Code_FreeTables();
    // The texture-page entries and their handles point into the data block.
    TexturePage_Clear();
    // Shut-down is the end of the data block's use.
    ReleaseGameData();
    Data_FileBase = nullptr;
    Data_FileSize = 0;
    if (s_OwnLink != nullptr) {
        if (Code_GameLink == s_OwnLink) Code_GameLink = nullptr;
        MemoryManager::Free(s_OwnLink);
        s_OwnLink = nullptr;
    }
    MemoryManager::Free(game.debugData);
    DebugFile_Clear();
    delete game.ini;
    MemoryManager::Free(game.gameName);
    MemoryManager::Free(game.configName);
    MemoryManager::Free(game.fileName);
    MemoryManager::Free(game.iniPath);
    MemoryManager::Free(game.debugPath);
    MemoryManager::Free(s_Caption);
    s_Caption = nullptr;
    g_GameOptions.displayName = OPTION_DEFAULT_CAPTION;
    game = {};
    DataFile_ClearFault();
}

// The graphics start-up once the window exists; false ends the start-up.
bool InitGraphicsAndTextures()
{
    g_Console.Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init(nullptr, g_GameOptions.windowWidth, g_GameOptions.windowHeight,
                     static_cast<int>(g_GameOptions.flags)))
        return false;
    g_Console.Output("Background_InitTextures()\n");
    Background_InitTextures();
    g_Console.Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    g_Console.Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}
