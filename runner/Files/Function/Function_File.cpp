// Function_File: the file builtins, their registration and their shut-down. Every name a script gives is
// resolved through the save area (reads also through the bundle), except the legacy single file's, which
// stands relative to the working directory; a name that would leave them is refused and the builtin
// answers as for a file that cannot be opened.
#include "Files/Function/Function_File.h"


#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Files/Base/Common.h"
#include "Files/Base/IniFile.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Http.h"
#include "Files/Function/Function_Json.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Linux/Support_StubsM.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------------------------------

constexpr int FILE_SLOTS = 32;

// One open file of the binary or the text table. The slot owns both its name and its handle:
// closing stores through the handle and frees the name. Whether a slot is taken is kept outside
// it, in the flag or state array with the same index.
struct SFileSlot {
    char* name;
    // Set for binary files alone: 0 reads, 1 writes, 2 does both. For a text file the direction is
    // held in s_TextState instead, and this field stays 0.
    int32_t mode;
    SFileHandle* handle;
};

// A script's file id is the index into these tables. Binary and text files are numbered apart, so
// id 1 can name one of each at the same time. Index 0 is never handed out.
SFileSlot s_BinFiles[FILE_SLOTS];
bool s_BinInUse[FILE_SLOTS];
SFileSlot s_TextFiles[FILE_SLOTS];
// 0 is free, 1 is open for reading, 2 is open for writing. The text builtins ask TextSlot for the
// exact state they need, so a file opened for writing cannot be read and the other way round.
int32_t s_TextState[FILE_SLOTS];

// The legacy single file: a stdio stream on the name relative to the process's working directory, read
// and written through as the script goes.
struct SLegacyFile {
    char* name;
    FILE* stream;
    // Same meaning as in s_TextState: 0 closed, 1 reading, 2 writing. The stream may be used only
    // while this is not 0, so OpenLegacy sets it last, after fopen has succeeded.
    int32_t state;
};
SLegacyFile s_Legacy;

// The result may already hold a string, which is released before the new one is set. The text
// stays the caller's, so buffers on the stack may be passed; null becomes the empty string.
void SetText(Value* result, const char* text)
{
    Value_Free(result);
    Value_SetString(result, text != nullptr ? text : "");
}

// Hands the text itself to the result, so it must come from MemoryManager and the caller must
// neither free nor use it afterwards. Callers may pass null straight from a helper that found
// nothing; the script then gets an empty string.
void SetOwnedText(Value* result, char* text)
{
    Value_Free(result);
    if (text == nullptr) {
        Value_SetString(result, "");
    } else {
        Value_SetStringOwned(result, text);
    }
}

void Report(const char* message)
{
    ShowErrorReport(message, false);
}

// The path of a file to read: the save-area copy, else the bundle copy; "" when neither exists or the
// path does not fit in outSize bytes.
bool ExistingPath(char* out, const char* name, int outSize = LOADSAVE_PATH_SIZE)
{
    // The save area is asked first, so a copy the game has written hides the bundle file of the
    // same name.
    if (LoadSave_SaveFileExists(name)) return LoadSave_SaveFileName(out, outSize, name);
    if (LoadSave_BundleFileExists(name)) return LoadSave_BundleFileName(out, outSize, name);
    out[0] = '\0';
    return false;
}

// The first free id 1..31 of a table, or -1 after the maximum report.
int FindFreeSlot(bool (*isFree)(int))
{
    // Counting starts at 1, which leaves 31 usable ids. The slot is only found here, not reserved:
    // the opening builtin marks it taken once the open has succeeded, so a failed open has nothing
    // to give back.
    for (int id = 1; id < FILE_SLOTS; id++) {
        if (isFree(id)) return id;
    }
    Report("Cannot open another file (maximum exceeded).");
    return -1;
}

// A handle that writes back under the save-area path of name (in place of a bundle path).
void WriteBackToSaveArea(SFileHandle* handle, const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    if (!LoadSave_SaveFileName(path, sizeof(path), name)) return;
    // The close stores under handle->name, so replacing that name moves the write-back to another
    // place. The old name is released only after the new path has been resolved; if it is refused,
    // the handle keeps the name it had.
    MemoryManager::Free(handle->name);
    handle->name = String_Duplicate(path);
}

// ---------------------------------------------------------------------------------------------------
// Binary files
// ---------------------------------------------------------------------------------------------------

SFileSlot* BinSlot(const Value* arg)
{
    // Turns a script's id into its slot, or null for an id outside 1..31 or one that is not open.
    // Nothing is reported here, because rewrite, close and the other builtins each have their own
    // message.
    int id = Arg_ConvertedId(arg, 0);
    if (id < 1 || id >= FILE_SLOTS || !s_BinInUse[id]) return nullptr;
    return &s_BinFiles[id];
}

// Finds an id, resolves the name, opens the file and only then fills the slot. The save area wins
// over the bundle; a name found in neither resolves to a save-area path, so that a new file can be
// created there.
static BUILTIN(F_FileBinOpen)
{
    // Set before anything can fail, so each early return below answers -1 without saying so again.
    Value_SetReal(result, -1.0);
    int id = FindFreeSlot([](int i) { return !s_BinInUse[i]; });
    if (id < 0) return;
    const char* name = Arg_Text(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    bool fromBundle = false;
    bool resolved = false;
    if (name != nullptr) {
        if (LoadSave_SaveFileExists(name)) {
            resolved = LoadSave_SaveFileName(path, sizeof(path), name);
        } else if (LoadSave_BundleFileExists(name)) {
            resolved = LoadSave_BundleFileName(path, sizeof(path), name);
            fromBundle = true;
        } else {
            resolved = LoadSave_SaveFileName(path, sizeof(path), name);
        }
    }
    // Rounds to the nearest whole number, and a half goes to the even neighbour: 0.5 gives 0
    // (read), 1.4 gives 1 (write), 1.5 gives 2 (both). Any other number, a negative one included,
    // counts as 2.
    int rounded = int(lrint(Value_ToReal(&args[1])));
    int mode = rounded == 0 ? 0 : (rounded == 1 ? 1 : 2);
    SFileHandle* handle = nullptr;
    if (resolved) {
        // Folders are made just for save-area files that may be written. A read must not leave new
        // folders behind, and the bundle is not to be changed.
        if (mode != 0 && !fromBundle) File_CreateParentDirectory(path);
        handle = LoadSave_FOpen(path, mode == 0 ? "rb" : (mode == 1 ? "wb" : "rw"));
        if (handle != nullptr && mode != 0 && fromBundle) {
            // The bundle is read-only: a changed bundle file is stored in the save area, in lower case.
            char lower[LOADSAVE_PATH_SIZE];
            snprintf(lower, sizeof(lower), "%s", name);
            for (char* p = lower; *p != '\0'; p++) *p = char(tolower(static_cast<unsigned char>(*p)));
            WriteBackToSaveArea(handle, lower);
        }
    }
    if (handle == nullptr) {
        g_Console.Output("Error opening binary file %s\n", name != nullptr ? name : "");
        return;
    }
    MemoryManager::Free(s_BinFiles[id].name);
    // path holds text here even though it was declared without a value: a handle exists only when
    // the name was resolved, and resolving filled it.
    s_BinFiles[id].name = String_Duplicate(path);
    s_BinFiles[id].mode = mode;
    s_BinFiles[id].handle = handle;
    s_BinInUse[id] = true;
    Value_SetReal(result, id);
}

// Also takes an empty slot, which lets File_Shutdown run it over the whole table. It does not
// touch s_BinInUse; the caller has to clear that flag, or the id would stay taken with no handle
// behind it.
void CloseBinSlot(SFileSlot* slot)
{
    // A write-back that fails is not reported: the old file stays whole.
    if (slot->handle != nullptr) LoadSave_FClose(slot->handle);
    slot->handle = nullptr;
    MemoryManager::Free(slot->name);
    slot->name = nullptr;
}

static BUILTIN(F_FileBinRewrite)
{
    SFileSlot* slot = BinSlot(&args[0]);
    if (slot == nullptr) {
        Report("Trying to rewrite unopened file.");
        return;
    }
    LoadSave_FClose(slot->handle);
    slot->handle = LoadSave_FOpen(slot->name, "wb+");
    LoadSave_FSeek(slot->handle, 0, 0);
    // From here on the slot counts as write-only, whatever mode it was opened in, so
    // file_bin_read_byte reports an error on it.
    slot->mode = 1;
}

static BUILTIN(F_FileBinClose)
{
    SFileSlot* slot = BinSlot(&args[0]);
    if (slot == nullptr) {
        Report("Trying to close unopened file.");
        return;
    }
    CloseBinSlot(slot);
    // BinSlot returned an element of s_BinFiles, so the pointer difference is the id again.
    s_BinInUse[slot - s_BinFiles] = false;
}

static BUILTIN(F_FileBinPosition)
{
    SFileSlot* slot = BinSlot(&args[0]);
    if (slot == nullptr) {
        Report("File is not opened.");
        return;
    }
    Value_SetReal(result, LoadSave_FTell(slot->handle));
}

static BUILTIN(F_FileBinSize)
{
    SFileSlot* slot = BinSlot(&args[0]);
    if (slot == nullptr) {
        Report("File is not opened.");
        return;
    }
    // The size is that of the handle's buffer in memory, not of the file on disk.
    Value_SetReal(result, slot->handle->buffer->GetUsedSize());
}

static BUILTIN(F_FileBinSeek)
{
    SFileSlot* slot = BinSlot(&args[0]);
    if (slot == nullptr) {
        Report("File is not opened.");
        return;
    }
    // A negative position goes to the start. One beyond the end is not cut back here;
    // file_bin_read_byte does its own check before it reads.
    int position = Arg_ConvertedId(args, 1);
    LoadSave_FSeek(slot->handle, position < 0 ? 0 : position, 0);
}

static BUILTIN(F_FileBinReadByte)
{
    SFileSlot* slot = BinSlot(&args[0]);
    if (slot == nullptr) {
        Report("File is not opened.");
        return;
    }
    // The answer is 0 if the read below fails, so a script cannot tell a failed read from a zero
    // byte by the result alone; the report makes the difference.
    Value_SetReal(result, 0.0);
    uint8_t byte = 0;
    // The used size is the file's end: a position past it reads nothing.
    IBuffer* buffer = slot->handle->buffer;
    // The order matters: the write-only mode and the end of the data are ruled out first, so the
    // read that moves the position is tried only where there is a byte to get.
    if (slot->mode == 1 || buffer->GetPosition() >= buffer->GetUsedSize() ||
        LoadSave_FRead(&byte, 1, 1, slot->handle) != 1) {
        Report("Error reading byte.");
        return;
    }
    Value_SetReal(result, byte);
}

static BUILTIN(F_FileBinWriteByte)
{
    SFileSlot* slot = BinSlot(&args[0]);
    if (slot == nullptr) {
        Report("File is not opened.");
        return;
    }
    // Writing to a file opened for reading is ignored without a report, unlike writing to an id
    // that is not open.
    if (slot->mode == 0) return;
    // The number is rounded and its low eight bits are kept: 300 becomes 44, 256 becomes 0 and -1
    // becomes 255. Going through 64 bits first keeps larger values from overflowing before the
    // mask is applied.
    uint8_t byte = uint8_t(int64_t(llrint(Value_ToReal(&args[1]))) & 0xFF);
    LoadSave_FWrite(&byte, 1, 1, slot->handle);
}

// ---------------------------------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------------------------------

bool TextFree(int id)
{
    return s_TextState[id] == 0;
}

// The slot of a valid id in the wanted state, else null after the message.
SFileSlot* TextSlot(const Value* arg, int state, const char* message)
{
    // Unlike BinSlot this reports by itself, so a caller just returns on null. A slot in the other
    // direction is refused with the same message as a closed one.
    int id = Arg_ConvertedId(arg, 0);
    if (id < 1 || id >= FILE_SLOTS || s_TextState[id] != state) {
        Report(message);
        return nullptr;
    }
    return &s_TextFiles[id];
}

// Last step of the text opens, called only when nothing can fail any more. The name is copied,
// while the handle passes to the slot and is released when the file is closed. Setting the state
// is what makes the id taken.
void TakeTextSlot(int id, const char* name, SFileHandle* handle, int state, Value* result)
{
    MemoryManager::Free(s_TextFiles[id].name);
    s_TextFiles[id].name = String_Duplicate(name);
    s_TextFiles[id].handle = handle;
    s_TextState[id] = state;
    Value_SetReal(result, id);
}

// Lets a script read a string as if it were a text file: the characters are copied into a new
// buffer, and a hand-made handle around it goes into a slot in the reading state. The reading
// builtins then work on it unchanged.
static BUILTIN(F_FileTextOpenFromString)
{
    Value_SetReal(result, -1.0);
    int id = FindFreeSlot(TextFree);
    if (id < 0) return;
    if (!Value_IsString(&args[0])) {
        g_Console.Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    // A string argument may still have no text behind it; that opens as an empty file, which is at
    // its end from the start.
    const char* text = Arg_Text(args, 0) != nullptr ? Arg_Text(args, 0) : "";
    int length = int(strlen(text));
    Buffer_Standard* buffer = new Buffer_Standard(length, BUFFER_GROW, 1);
    if (length > 0) memcpy(buffer->GetData(), text, size_t(length));
    // memcpy went past the buffer's own writing calls, so the buffer must be told how many of its
    // bytes count. The used size is what marks the end of the data.
    buffer->UpdateUsedSize(length, true);
    // Only buffer and text are set below. The other fields, name among them, must come back zeroed
    // from this allocation, since the close looks at the handle later.
    auto* handle = static_cast<SFileHandle*>(MemoryManager::Alloc(sizeof(SFileHandle), __FILE__, __LINE__, true));
    handle->buffer = buffer;
    handle->text = true;
    TakeTextSlot(id, "FileFromString", handle, 1, result);
}

// Opens the save-area copy, or the bundle's when there is no other. Each failure is written to the
// console and leaves -1 as the answer and the slot free; only a full table is raised as an error
// report.
static BUILTIN(F_FileTextOpenRead)
{
    Value_SetReal(result, -1.0);
    int id = FindFreeSlot(TextFree);
    if (id < 0) return;
    const char* name = Arg_Text(args, 0);
    if (name == nullptr) {
        g_Console.Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    char path[LOADSAVE_PATH_SIZE];
    if (!ExistingPath(path, name)) {
        g_Console.Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    SFileHandle* handle = LoadSave_FOpen(path, "rt");
    if (handle == nullptr) {
        g_Console.Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    TakeTextSlot(id, path, handle, 1, result);
}

// The text open for writing: "w" empties the file, "a+" keeps its content (a bundle copy when only the
// bundle has it, stored in the save area at the close) and writes at its end.
void OpenTextForWriting(Value* result, const Value* arg, const char* mode)
{
    // Shared by file_text_open_write and file_text_open_append, which differ just in the mode
    // string. As with the other opens, -1 stands until TakeTextSlot stores the id.
    Value_SetReal(result, -1.0);
    int id = FindFreeSlot(TextFree);
    if (id < 0) return;
    const char* name = Value_GetText(arg);
    char path[LOADSAVE_PATH_SIZE];
    // The path is a save-area one in both modes, so a bundle file is never opened for writing.
    if (name == nullptr || !LoadSave_SaveFileName(path, sizeof(path), name)) {
        g_Console.Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
        return;
    }
    File_CreateParentDirectory(path);
    // The first letter tells appending from writing. Under "w" the old content is dropped anyway,
    // so nothing needs to be copied from the bundle.
    if (mode[0] == 'a' && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        // A file only the bundle has is copied into the save area at once; the appending then goes there.
        int length = 0;
        void* bytes = LoadSave_ReadBundleFile(name, &length);
        if (bytes != nullptr) LoadSave_WriteFile(path, bytes, length);
        MemoryManager::Free(bytes);
    }
    SFileHandle* handle = LoadSave_FOpen(path, mode);
    if (handle == nullptr) {
        g_Console.Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    TakeTextSlot(id, path, handle, 2, result);
}

static BUILTIN(F_FileTextOpenWrite)
{
    OpenTextForWriting(result, &args[0], "w");
}

static BUILTIN(F_FileTextOpenAppend)
{
    OpenTextForWriting(result, &args[0], "a+");
}

static BUILTIN(F_FileTextClose)
{
    int id = Arg_ConvertedId(args, 0);
    if (id < 1 || id >= FILE_SLOTS) {
        Report("Trying to close text file that has not been opened.");
        return;
    }
    // Closing an id in range that is not open does nothing and is not reported; only an id outside
    // 1..31 is. A script may therefore close the same file twice.
    if (s_TextState[id] == 0) return;
    SFileSlot& slot = s_TextFiles[id];
    // A write-back that fails is not reported: the old file stays whole.
    LoadSave_FClose(slot.handle);
    MemoryManager::Free(slot.name);
    slot.name = nullptr;
    slot.handle = nullptr;
    s_TextState[id] = 0;
}

// A growing text collected byte by byte.
struct STextCollector {
    // Passes to the script's result through SetOwnedText. The collector has no destructor, so a
    // caller that did not hand it on would have to free it.
    char* text;
    int length = 0;
    int capacity;

    explicit STextCollector(int initial) : capacity(initial)
    {
        // If no character is ever added, this block is returned as it is. It must therefore start
        // out zeroed, so that it reads as an empty string.
        text = static_cast<char*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, true));
    }
    void Add(char c)
    {
        // Room is needed for the new character and the terminator. Starting from 1024, the first
        // growth comes at length 1023: 1023 + 2 is more than 1024, so the capacity becomes 1024 +
        // 512 + 1 = 1537. Growing by half keeps the copying low on long lines.
        if (length + 2 > capacity) {
            capacity += capacity / 2 + 1;
            text = static_cast<char*>(MemoryManager::ReAlloc(text, uint32_t(capacity), __FILE__, __LINE__));
        }
        text[length++] = c;
        text[length] = '\0';
    }
};

// Returns the rest of the current line without its end and leaves the position on that end. With
// "ab", a line feed and "cd", the first call gives "ab" and further calls give "" until
// file_text_readln has moved past the line feed.
static BUILTIN(F_FileTextReadString)
{
    SFileSlot* slot = TextSlot(&args[0], 1, "File is not opened for reading.");
    if (slot == nullptr) return;
    STextCollector line(1024);
    while (!LoadSave_FEof(slot->handle)) {
        int c = LoadSave_FGetC(slot->handle);
        if (c == 13 || c == 10) {
            // Puts the line-end character back by stepping one byte back from the current
            // position, so that file_text_eoln and file_text_readln still meet it.
            LoadSave_FSeek(slot->handle, -1, 1);
            break;
        }
        line.Add(char(c));
    }
    SetOwnedText(result, line.text);
}

// Reads through the line feed and returns what it passed, the line feed included. After
// file_text_read_string that is just the line end. Only character 10 stops it; a 13 before it is
// kept in the text. A last line without a line feed ends with the file.
static BUILTIN(F_FileTextReadLn)
{
    SFileSlot* slot = TextSlot(&args[0], 1, "File is not opened for reading.");
    if (slot == nullptr) return;
    STextCollector line(1024);
    while (!LoadSave_FEof(slot->handle)) {
        int c = LoadSave_FGetC(slot->handle);
        line.Add(char(c));
        if (c == 10) break;
    }
    SetOwnedText(result, line.text);
}

static BUILTIN(F_FileTextReadReal)
{
    SFileSlot* slot = TextSlot(&args[0], 1, "File is not opened for reading.");
    if (slot == nullptr) return;
    double value = 0.0;
    // A count of zero or less means no number was read; the script then gets 0 instead of whatever
    // the reader may have left in value.
    if (LoadSave_FReadReal(slot->handle, &value) <= 0) value = 0.0;
    Value_Free(result);
    Value_SetReal(result, value);
}

static BUILTIN(F_FileTextEof)
{
    SFileSlot* slot = TextSlot(&args[0], 1, "File is not opened for reading.");
    if (slot == nullptr) return;
    Value_SetReal(result, LoadSave_FEof(slot->handle) ? 1.0 : 0.0);
}

static BUILTIN(F_FileTextEoln)
{
    SFileSlot* slot = TextSlot(&args[0], 1, "File is not opened for reading.");
    if (slot == nullptr) return;
    Value_SetReal(result, LoadSave_FEoln(slot->handle) ? 1.0 : 0.0);
}

static BUILTIN(F_FileTextWriteString)
{
    SFileSlot* slot = TextSlot(&args[0], 2, "File not opened for writing.");
    if (slot == nullptr) return;
    const char* text = Arg_Text(args, 1);
    if (text != nullptr) LoadSave_FPutS(slot->handle, text);
}

static BUILTIN(F_FileTextWriteReal)
{
    SFileSlot* slot = TextSlot(&args[0], 2, "File not opened for writing.");
    if (slot == nullptr) return;
    char text[64];
    // Writes at most six significant digits, so 3.14159265 is stored as "3.14159 " and 1234567 as
    // "1.23457e+06 ". The space at the end keeps two numbers written one after the other apart.
    snprintf(text, sizeof(text), "%g ", Value_ToReal(&args[1]));
    LoadSave_FPutS(slot->handle, text);
}

static BUILTIN(F_FileTextWriteLn)
{
    SFileSlot* slot = TextSlot(&args[0], 2, "File not opened for writing.");
    if (slot == nullptr) return;
    LoadSave_FPutS(slot->handle, "\n");
}

// ---------------------------------------------------------------------------------------------------
// The legacy single file
// ---------------------------------------------------------------------------------------------------

void CloseLegacy()
{
    // With state 0 there is no stream, and fclose must not be given a null one. This lets the
    // opens call CloseLegacy without asking first.
    if (s_Legacy.state == 0) return;
    fclose(s_Legacy.stream);
    MemoryManager::Free(s_Legacy.name);
    s_Legacy = SLegacyFile{};
}

// Opens the name itself with stdio; a name that is absolute or climbs out of the working directory opens
// nothing.
void OpenLegacy(const char* name, const char* mode, int32_t state)
{
    // The caller must have closed the previous file, since the stream is overwritten below. On a
    // refused name or a failed fopen the state stays 0, and a later read or write reports that the
    // file is not open.
    if (!LoadSave_LocalFileName(name)) return;
    s_Legacy.stream = fopen(name, mode);
    if (s_Legacy.stream == nullptr) return;
    s_Legacy.name = String_Duplicate(name);
    s_Legacy.state = state;
}

// Whether the file exists is asked of the save area and the bundle; the file opened is the plain name.
static BUILTIN(F_FileOpenRead)
{
    // The old file is closed before the new name is looked at, so a failed open leaves no legacy
    // file open at all.
    CloseLegacy();
    const char* name = Arg_Text(args, 0);
    if (name == nullptr || !File_Exists(name)) return;
    OpenLegacy(name, "rt", 1);
}

void OpenLegacyForWriting(const Value* arg, const char* mode, const char* message)
{
    const char* name = Value_GetText(arg);
    // Here the name is checked before the close: a call without a usable name reports and leaves
    // the open file as it was. A name that merely cannot be opened closes the old file and reports
    // nothing.
    if (name == nullptr) {
        Report(message);
        return;
    }
    CloseLegacy();
    OpenLegacy(name, mode, 2);
}

static BUILTIN(F_FileOpenWrite)
{
    OpenLegacyForWriting(&args[0], "w+", "Error opening file for writing.");
}

static BUILTIN(F_FileOpenAppend)
{
    OpenLegacyForWriting(&args[0], "a+", "Error opening file for appending.");
}

static BUILTIN(F_FileClose)
{
    CloseLegacy();
}

// Guards the reading builtins, which use the stream directly afterwards. A file open for writing
// is refused as well, even though its mode string would let stdio read from it.
bool LegacyReading(const char* message)
{
    if (s_Legacy.state == 1) return true;
    Report(message);
    return false;
}

// At most 1024 characters, up to a line end (consumed, not kept) or the end of the file.
static BUILTIN(F_FileReadString)
{
    if (!LegacyReading("File not opened for reading.")) return;
    // One byte more than the limit, for the terminator. A longer line is not lost: the next call
    // goes on where this one stopped.
    char text[1025];
    int length = 0;
    while (length < 1024) {
        int c = fgetc(s_Legacy.stream);
        // Each line-end character ends the text by itself. For "ab" followed by 13 and 10, the
        // first call returns "ab" and uses up the 13; the next meets the 10 at once and returns
        // "".
        if (c == EOF || c == 10 || c == 13) break;
        text[length++] = char(c);
    }
    text[length] = '\0';
    SetText(result, text);
}

static BUILTIN(F_FileReadLn)
{
    if (!LegacyReading("File not opened for reading.")) return;
    char text[1025];
    int length = 0;
    while (length < 1024) {
        int c = fgetc(s_Legacy.stream);
        if (c == EOF) break;
        text[length++] = char(c);
        // Stored before the test, so the line feed is part of the answer, unlike in
        // file_read_string. The loop takes at most 1024 characters, and the remainder of a longer
        // line comes with the next call.
        if (c == 10) break;
    }
    text[length] = '\0';
    SetText(result, text);
}

static BUILTIN(F_FileReadReal)
{
    if (!LegacyReading("File not opened for reading.")) return;
    double value = 0.0;
    // White space before the number, line ends included, is skipped by the %lf conversion. Text
    // that is no number gives 0 and is not read past, so a second call stops at the same place.
    if (fscanf(s_Legacy.stream, "%lf", &value) != 1) value = 0.0;
    Value_Free(result);
    Value_SetReal(result, value);
}

static BUILTIN(F_FileEof)
{
    if (!LegacyReading("File is not opened for reading.")) return;
    // stdio sets this mark only when a read has run into the end. Straight after opening, even an
    // empty file answers 0 until something has been read from it.
    Value_SetReal(result, feof(s_Legacy.stream) ? 1.0 : 0.0);
}

bool LegacyWriting()
{
    if (s_Legacy.state == 2) return true;
    Report("File not opened for writing.");
    return false;
}

// Expects a stream open for writing; the three writing builtins make sure of it with LegacyWriting
// first.
void LegacyWrite(const char* text)
{
    fputs(text, s_Legacy.stream);
}

static BUILTIN(F_FileWriteString)
{
    if (!LegacyWriting()) return;
    const char* text = Arg_Text(args, 0);
    if (text != nullptr) LegacyWrite(text);
}

static BUILTIN(F_FileWriteReal)
{
    if (!LegacyWriting()) return;
    // Large enough for the greatest double, which has 309 digits before the point: with the sign,
    // the point and four decimals that makes 315 characters. Short numbers are filled up with
    // spaces to ten, so 3.14159 is written as "    3.1416".
    char text[400];
    snprintf(text, sizeof(text), "%10.4f", Value_ToReal(&args[0]));
    LegacyWrite(text);
}

static BUILTIN(F_FileWriteLn)
{
    if (!LegacyWriting()) return;
    LegacyWrite("\n");
}

// ---------------------------------------------------------------------------------------------------
// Whole files and directories
// ---------------------------------------------------------------------------------------------------

static BUILTIN(F_FileExists)
{
    const char* name = Arg_Text(args, 0);
    bool exists = name != nullptr && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
    Value_SetReal(result, exists ? 1.0 : 0.0);
}

static BUILTIN(F_FileDelete)
{
    const char* name = Arg_Text(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    // Only save-area files can be deleted; for a name that only the bundle has, the result is left
    // unset. Once the save-area copy is gone, reads find the bundle file of the same name again,
    // if there is one.
    if (name == nullptr || !LoadSave_SaveFileExists(name) || !LoadSave_SaveFileName(path, sizeof(path), name)) return;
    Value_SetReal(result, remove(path) == 0 ? 1.0 : 0.0);
}

static BUILTIN(F_FileRename)
{
    const char* from = Arg_Text(args, 0);
    const char* to = Arg_Text(args, 1);
    char fromPath[LOADSAVE_PATH_SIZE];
    char toPath[LOADSAVE_PATH_SIZE];
    if (from == nullptr || !LoadSave_SaveFileExists(from) || !LoadSave_SaveFileName(fromPath, sizeof(fromPath), from))
        return;
    // A missing or refused new name counts as a failed move and answers 0, while a missing source
    // returns earlier without an answer. On this platform rename replaces a file that already has
    // the new name.
    bool moved = to != nullptr && LoadSave_SaveFileName(toPath, sizeof(toPath), to) && rename(fromPath, toPath) == 0;
    Value_SetReal(result, moved ? 1.0 : 0.0);
}

// The destination's folders are made before the source is looked at; the copy is written through the safe
// writer, so a failed copy leaves no half file.
static BUILTIN(F_FileCopy)
{
    Value_SetReal(result, -1.0);
    const char* source = Arg_Text(args, 0);
    const char* destination = Arg_Text(args, 1);
    char path[LOADSAVE_PATH_SIZE];
    if (destination != nullptr && LoadSave_SaveFileName(path, sizeof(path), destination)) {
        File_CreateParentDirectory(path);
    }
    int size = 0;
    // path is used again here: the destination's path is no longer needed, because
    // LoadSave_WriteSaveFile resolves the destination from its name once more. The bytes read
    // belong to this builtin and are freed before the write's outcome is looked at.
    void* bytes = source != nullptr && ExistingPath(path, source) ? LoadSave_ReadFile(path, &size) : nullptr;
    if (bytes == nullptr) {
        g_Console.Output("Unable to open source file %s\n", source != nullptr ? source : "");
        return;
    }
    bool written = destination != nullptr && LoadSave_WriteSaveFile(destination, bytes, size);
    MemoryManager::Free(bytes);
    if (!written) {
        g_Console.Output("Unable to open destination file %s\n", destination != nullptr ? destination : "");
        return;
    }
    Value_SetReal(result, 0.0);
}

static BUILTIN(F_DirectoryExists)
{
    const char* name = Arg_Text(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    bool exists = false;
    if (name != nullptr) {
        // The same buffer serves both tries: the bundle's path replaces the save area's once no
        // such folder was found there.
        exists = (LoadSave_SaveFileName(path, sizeof(path), name) && File_DirectoryExists(path)) ||
                 (LoadSave_BundleFileName(path, sizeof(path), name) && File_DirectoryExists(path));
    }
    Value_SetReal(result, exists ? 1.0 : 0.0);
}

static BUILTIN(F_DirectoryCreate)
{
    Value_SetReal(result, 0.0);
    const char* name = Arg_Text(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    if (name != nullptr && LoadSave_SaveFileName(path, sizeof(path), name) && File_CreateDirectory(path)) {
        Value_SetReal(result, 1.0);
    }
}

static BUILTIN(F_DirectoryDestroy)
{
    const char* name = Arg_Text(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    // An empty name is turned down before it is resolved, so a script has to name a folder for
    // anything to be removed. There is no answer: neither a refusal nor a failure is told to the
    // script.
    if (name != nullptr && name[0] != '\0' && LoadSave_SaveFileName(path, sizeof(path), name)) {
        File_RemoveDirectory(path);
    }
}

// ---------------------------------------------------------------------------------------------------
// File search
// ---------------------------------------------------------------------------------------------------

struct SFileFind {
    // Index of the name delivered last. It starts at 0 with the first name and stops at count,
    // which means that the list is used up.
    int32_t cursor;
    int32_t count;
    // The array and each name in it belong to the list; FileFind_Clear releases both.
    char** names;
    // True from a search that found something until it is closed or a new one begins.
    // FileFind_Clear leaves it alone, so its callers set it.
    bool active;
};
SFileFind s_Find;

void FileFind_AddName(SFileFind* list, const char* name)
{
    // Drops the two entries that a folder has for itself and its parent. The loop below drops
    // names already listed, so a file lying in both the save area and the bundle is found once.
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return;
    for (int i = 0; i < list->count; i++) {
        if (strcmp(list->names[i], name) == 0) return;
    }
    // The array grows by one pointer per name and count goes up only after that, so between calls
    // it holds exactly count names.
    list->names = MemoryManager::ReAllocTyped(&list->names, uint32_t(sizeof(char*) * (list->count + 1)),
                                              __FILE__, __LINE__);
    list->names[list->count++] = String_Duplicate(name);
}

void FileFind_Clear(SFileFind* list)
{
    for (int i = 0; i < list->count; i++) MemoryManager::Free(list->names[i]);
    MemoryManager::Free(list->names);
    list->names = nullptr;
    list->cursor = 0;
    list->count = 0;
}

// The search being filled: the platform's file search hands each name it finds to this list.
void AddFoundName(const char* name)
{
    // The callback gets nothing but the name, so the list has to be the shared s_Find. For that
    // reason only one search can be in progress.
    FileFind_AddName(&s_Find, name);
}

static BUILTIN(F_FileFindFirst)
{
    // A new search ends the previous one, even when its own pattern turns out to be unusable: the
    // old names are gone and file_find_next answers "".
    s_Find.active = false;
    SetText(result, "");
    FileFind_Clear(&s_Find);
    const char* pattern = Arg_Text(args, 0);
    if (pattern == nullptr) return;
    // Save-area matches are listed before the bundle's; the attributes have no effect.
    char savePattern[LOADSAVE_PATH_SIZE];
    char bundlePattern[LOADSAVE_PATH_SIZE];
    bool inSave = LoadSave_SaveFileName(savePattern, sizeof(savePattern), pattern);
    bool inBundle = LoadSave_BundleFileName(bundlePattern, sizeof(bundlePattern), pattern);
    // Null stands for a place where the pattern could not be resolved, so the search can still go
    // through the other one. The names arrive through AddFoundName before this call returns.
    Platform_FindFiles(AddFoundName, inSave ? savePattern : nullptr, inBundle ? bundlePattern : nullptr, 0.0);
    if (s_Find.count == 0) return;
    s_Find.active = true;
    SetText(result, s_Find.names[0]);
}

static BUILTIN(F_FileFindNext)
{
    SetText(result, "");
    if (!s_Find.active) return;
    // With two names, file_find_first gives names[0]; the next call moves the cursor to 1 and
    // gives names[1]; the one after moves it to 2 and gives "". The test before the step keeps the
    // cursor at count, however often the script asks again.
    if (s_Find.cursor < s_Find.count) s_Find.cursor++;
    if (s_Find.cursor < s_Find.count) SetText(result, s_Find.names[s_Find.cursor]);
}

static BUILTIN(F_FileFindClose)
{
    if (s_Find.active) FileFind_Clear(&s_Find);
    s_Find.active = false;
}

static BUILTIN(F_FileAttributes)
{
    Value_SetReal(result, 0.0);
}

// ---------------------------------------------------------------------------------------------------
// File names
// ---------------------------------------------------------------------------------------------------

static BUILTIN(F_FilenameName)
{
    const char* path = Arg_Text(args, 0);
    // File_GetName returns a text that now belongs to the caller, so it is handed over and not
    // copied and freed. A missing path is passed on as null and becomes "".
    SetOwnedText(result, path != nullptr ? File_GetName(path) : nullptr);
}

static BUILTIN(F_FilenameExt)
{
    const char* path = Arg_Text(args, 0);
    SetOwnedText(result, path != nullptr ? File_GetExtension(path) : nullptr);
}

static BUILTIN(F_FilenameDrive)
{
    const char* path = Arg_Text(args, 0);
    // Set through SetText because this text is not handed over, unlike those of File_GetName and
    // File_GetExtension.
    SetText(result, path != nullptr ? File_GetDrive(path) : "");
}

// The directory part of the path, or of where the named file lies when the path has none.
char* DirectoryOf(const char* path)
{
    // The text returned belongs to the caller. For "sub/a.txt" the first call is enough; for a
    // bare "a.txt" the file is looked up and the folder of its full path is returned, or the empty
    // text if it does not exist.
    char* directory = File_GetDirectory(path);
    if (directory[0] != '\0') return directory;
    char found[LOADSAVE_PATH_SIZE];
    if (ExistingPath(found, path)) {
        MemoryManager::Free(directory);
        directory = File_GetDirectory(found);
    }
    return directory;
}

bool EndsWithSeparator(const char* text)
{
    // Takes both slashes, since scripts may use either. The length test also keeps an empty text
    // from being read before its start.
    size_t length = strlen(text);
    return length > 0 && (text[length - 1] == '/' || text[length - 1] == '\\');
}

static BUILTIN(F_FilenamePath)
{
    SetText(result, "");
    const char* path = Arg_TextOrError(args, 0, "filename_path");
    if (path == nullptr) return;
    char* directory = DirectoryOf(path);
    if (directory[0] != '\0' && !EndsWithSeparator(directory)) {
        // Makes room for the slash and the terminator. For "sub" the length is 3, the block
        // becomes 5 bytes, the slash goes to index 3 and the terminator to 4. An empty directory
        // gets no slash, as that would turn it into the root.
        size_t length = strlen(directory);
        directory = static_cast<char*>(MemoryManager::ReAlloc(directory, uint32_t(length + 2), __FILE__, __LINE__));
        directory[length] = '/';
        directory[length + 1] = '\0';
    }
    SetOwnedText(result, directory);
}

static BUILTIN(F_FilenameDir)
{
    SetText(result, "");
    const char* path = Arg_TextOrError(args, 0, "filename_dir");
    if (path == nullptr) return;
    char* directory = DirectoryOf(path);
    // The separator is cut off only if something stands before it, so "/" stays "/" and does not
    // become empty.
    if (strlen(directory) >= 2 && EndsWithSeparator(directory)) directory[strlen(directory) - 1] = '\0';
    SetOwnedText(result, directory);
}

static BUILTIN(F_FilenameChangeExt)
{
    SetText(result, "");
    const char* path = Arg_Text(args, 0);
    const char* extension = Arg_Text(args, 1);
    if (path == nullptr || extension == nullptr) return;
    // Everything from the last dot on is replaced: "a.txt" with ".bak" keeps a stem of 1 and gives
    // "a.bak". A path without a dot is kept whole and gets one if the extension brings none, so
    // "name" with "bak" needs 4 + 1 + 3 = 8 characters and a terminator. An empty extension adds
    // nothing.
    const char* dot = strrchr(path, '.');
    size_t stem = dot != nullptr ? size_t(dot - path) : strlen(path);
    bool addDot = dot == nullptr && extension[0] != '\0' && extension[0] != '.';
    size_t length = stem + (addDot ? 1 : 0) + strlen(extension);
    auto* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, true));
    memcpy(text, path, stem);
    snprintf(text + stem, length + 1 - stem, "%s%s", addDot ? "." : "", extension);
    SetOwnedText(result, text);
}

// ---------------------------------------------------------------------------------------------------
// Programs, the command line and the environment
// ---------------------------------------------------------------------------------------------------

// Both go through the platform's services, which refuse every request on this platform.
static BUILTIN(F_ExecuteProgram)
{
    Value_SetReal(result, 0.0);
    const char* program = Arg_Text(args, 0);
    const char* arguments = Arg_Text(args, 1);
    // The current directory comes as an allocated text, so both builtins free it after the
    // request, whether that went through or not.
    char* directory = File_GetCurrentDirectory();
    bool wait = Value_ToReal(&args[2]) >= 0.5;
    if (!Support_ExecuteProgram(program, arguments, directory, wait)) {
        Value_SetReal(result, -1.0);
        g_Console.Output("Cannot execute %s\n", program != nullptr ? program : "");
    }
    MemoryManager::Free(directory);
}

static BUILTIN(F_ExecuteShell)
{
    Value_SetReal(result, 0.0);
    const char* program = Arg_Text(args, 0);
    // Without a program name the answer stays 0 and nothing is requested, while execute_program
    // passes a missing name on and answers by the outcome.
    if (program == nullptr) return;
    char* directory = File_GetCurrentDirectory();
    if (!Support_ShellExecute(program, Arg_Text(args, 1), directory)) {
        Value_SetReal(result, -1.0);
        g_Console.Output("Cannot execute %s\n", program);
    }
    MemoryManager::Free(directory);
}

static BUILTIN(F_ParameterCount)
{
    Value_SetReal(result, Run_CommandLineTokenCount);
}

static BUILTIN(F_ParameterString)
{
    int index = Arg_ConvertedId(args, 0);
    // An index outside the list gives null, which SetText turns into "". The first token has index
    // 0.
    const char* text = index >= 0 && index < Run_CommandLineTokenCount ? Run_CommandLineTokens[index] : nullptr;
    SetText(result, text);
}

static BUILTIN(F_EnvironmentGetVariable)
{
    SetText(result, "");
    const char* name = Arg_GetString(args, 0);
    if (name == nullptr) return;
    SetOwnedText(result, File_GetEnvironmentVariable(name));
}

// ---------------------------------------------------------------------------------------------------
// INI files
// ---------------------------------------------------------------------------------------------------

IniFile* s_Ini = nullptr;

// Flushes (storing a changed file) and closes the open INI file; its text, or null when none was open.
char* CloseIni()
{
    // The caller owns the text returned: file_ini_close hands it to the script, and the two opens
    // free it.
    if (s_Ini == nullptr) return nullptr;
    // The flush has to come before the delete, because it stores the changes and builds the text
    // from the object.
    char* text = s_Ini->Flush();
    delete s_Ini;
    s_Ini = nullptr;
    return text;
}

static BUILTIN(F_IniOpen)
{
    // The argument is checked before the open file is closed, so a wrong call leaves the previous
    // INI file open and its changes in place.
    if (argc != 1 || !Value_IsString(&args[0])) {
        RuntimeError("invalid parameter");
        return;
    }
    const char* name = Arg_Text(args, 0);
    if (name == nullptr) return;
    MemoryManager::Free(CloseIni());
    s_Ini = new IniFile();
    s_Ini->OpenFromFile(name, false);
}

static BUILTIN(F_IniOpenFromString)
{
    // Only one INI can be open, from a file or from a string. Opening another one stores and
    // closes the first without the script asking for it.
    MemoryManager::Free(CloseIni());
    const char* text = Arg_Text(args, 0);
    s_Ini = new IniFile();
    s_Ini->OpenFromString(text != nullptr ? text : "");
}

static BUILTIN(F_IniClose)
{
    SetOwnedText(result, CloseIni());
}

// Called first by most of the INI builtins, because s_Ini is null until one is opened. A builtin
// that gets false returns without touching it.
bool IniOpen(const char* message)
{
    if (s_Ini != nullptr) return true;
    Report(message);
    return false;
}

static BUILTIN(F_IniReadString)
{
    if (!IniOpen("Trying to read from undefined INI file")) return;
    SetText(result, "");
    // def is null unless there are three arguments. The count is tested first in the condition
    // below, so the type checks on def are never reached with null.
    const Value* def = argc == 3 ? &args[2] : nullptr;
    if (argc != 3 || !Value_IsString(&args[0]) || !Value_IsString(&args[1]) ||
        !(Value_IsString(def) || Value_IsReal(def))) {
        Report("ini_read_string wrong type of arguments");
        return;
    }
    IniKey* key = s_Ini->GetKey(Arg_Text(args, 0), Arg_Text(args, 1));
    if (key != nullptr) {
        SetText(result, key->value);
    } else if (Value_IsString(def)) {
        SetText(result, Value_GetText(def));
    } else {
        char number[32];
        // A number given as the default is returned as the text of a whole number, so 5 gives "5"
        // and no fraction comes through. The result is a string in either case.
        snprintf(number, sizeof(number), "%d", Real_ToInt32(def->real));
        SetText(result, number);
    }
}

static BUILTIN(F_IniReadReal)
{
    Value_Free(result);
    Value_SetReal(result, 0.0);
    if (argc != 3 || !Value_IsString(&args[0]) || !Value_IsString(&args[1]) || !Value_IsReal(&args[2])) {
        Report("ini_read_real wrong type of arguments");
        return;
    }
    // The default is stored before the open file is asked for, so a script that reads with no INI
    // open gets the report and its default as well. A call with wrong types answers 0.
    Value_SetReal(result, args[2].real);
    if (!IniOpen("Trying to read from undefined INI file")) return;
    IniKey* key = s_Ini->GetKey(Arg_Text(args, 0), Arg_Text(args, 1));
    // A key that exists never falls back to the default: if its value does not begin with a
    // number, atof gives 0.
    if (key != nullptr) Value_SetReal(result, atof(key->value != nullptr ? key->value : ""));
}

static BUILTIN(F_IniWriteString)
{
    if (!IniOpen("Trying to read from undefined INI file")) return;
    if (argc != 3 || !Value_IsString(&args[0]) || !Value_IsString(&args[1]) || !Value_IsString(&args[2])) {
        Report("Wrong argument types for ini_write_string");
        return;
    }
    s_Ini->WriteString(Arg_Text(args, 0), Arg_Text(args, 1), Arg_Text(args, 2));
}

static BUILTIN(F_IniWriteReal)
{
    if (!IniOpen("Trying to read from undefined INI file")) return;
    if (argc != 3 || !Value_IsString(&args[0]) || !Value_IsString(&args[1]) || !Value_IsReal(&args[2])) {
        Report("Wrong argument types for ini_write_real");
        return;
    }
    // INI values are texts, so the number is written with six decimals and 0.5 is stored as
    // "0.500000". The greatest double needs 317 characters with its sign, which fits.
    char number[400];
    snprintf(number, sizeof(number), "%f", args[2].real);
    s_Ini->WriteString(Arg_Text(args, 0), Arg_Text(args, 1), number);
}

static BUILTIN(F_IniKeyExists)
{
    if (!IniOpen("Trying to read from undefined INI file")) return;
    const char* section = Arg_Text(args, 0);
    const char* key = Arg_Text(args, 1);
    // The names are tested for null before the lookup, so a missing argument simply means that the
    // key does not exist.
    bool exists = section != nullptr && key != nullptr && s_Ini->GetKey(section, key) != nullptr;
    Value_SetReal(result, exists ? 1.0 : 0.0);
}

static BUILTIN(F_IniSectionExists)
{
    if (!IniOpen("Trying to read from undefined INI file")) return;
    const char* section = Arg_Text(args, 0);
    Value_SetReal(result, section != nullptr && s_Ini->GetSection(section) != nullptr ? 1.0 : 0.0);
}

static BUILTIN(F_IniKeyDelete)
{
    if (!IniOpen("Trying to change undefined INI file")) return;
    const char* section = Arg_Text(args, 0);
    const char* key = Arg_Text(args, 1);
    if (section != nullptr && key != nullptr) s_Ini->DeleteKey(section, key);
}

static BUILTIN(F_IniSectionDelete)
{
    if (!IniOpen("Trying to change undefined INI file")) return;
    const char* section = Arg_Text(args, 0);
    if (section != nullptr) s_Ini->DeleteSection(section);
}

// ---------------------------------------------------------------------------------------------------
// The registry emulation: keys (case ignored) to texts, kept in memory for the run of the program
// ---------------------------------------------------------------------------------------------------

struct SRegistryEntry {
    // Keeps the spelling of the first write; a later write with other capitals finds the same
    // entry and changes only its value. The entry owns both texts.
    char* key;
    char* value;
    SRegistryEntry* next;
};
SRegistryEntry* s_RegistryHead = nullptr;
// The last entry, so that a new one is added at the end without walking the list. Head and tail
// are null together, and Registry_Clear resets both.
SRegistryEntry* s_RegistryTail = nullptr;

// Walks the list from the oldest entry and compares without regard to case. The key must not be
// null; the reading builtins and Registry_Write test that before they call.
SRegistryEntry* Registry_Find(const char* key)
{
    for (SRegistryEntry* e = s_RegistryHead; e != nullptr; e = e->next) {
        if (strcasecmp(e->key, key) == 0) return e;
    }
    return nullptr;
}

void Registry_Write(const char* key, const char* text)
{
    if (key == nullptr) return;
    SRegistryEntry* entry = Registry_Find(key);
    if (entry == nullptr) {
        entry = static_cast<SRegistryEntry*>(MemoryManager::Alloc(sizeof(SRegistryEntry), __FILE__, __LINE__, true));
        entry->key = String_Duplicate(key);
        // The first entry becomes the head, and later ones hang behind the tail. The allocation
        // must be zeroed: next has to be null to end the list, and value has to be null for the
        // release further down.
        if (s_RegistryTail != nullptr) s_RegistryTail->next = entry; else s_RegistryHead = entry;
        s_RegistryTail = entry;
    }
    MemoryManager::Free(entry->value);
    // A missing text is stored as "", so a stored entry has a value that registry_read_real can
    // give to atof without a check.
    entry->value = String_Duplicate(text != nullptr ? text : "");
}

static BUILTIN(F_RegistryWriteString)
{
    Registry_Write(Arg_Text(args, 0), Arg_Text(args, 1));
}

static BUILTIN(F_RegistryWriteReal)
{
    char number[1024];
    // Numbers are kept as texts with six decimals, so registry_read_string on such a key gives
    // "2.000000" for 2, and a finer fraction is rounded away.
    snprintf(number, sizeof(number), "%f", Value_ToReal(&args[1]));
    Registry_Write(Arg_Text(args, 0), number);
}

static BUILTIN(F_RegistryReadString)
{
    const char* key = Arg_Text(args, 0);
    SRegistryEntry* entry = key != nullptr ? Registry_Find(key) : nullptr;
    SetText(result, entry != nullptr ? entry->value : "");
}

static BUILTIN(F_RegistryReadReal)
{
    const char* key = Arg_Text(args, 0);
    SRegistryEntry* entry = key != nullptr ? Registry_Find(key) : nullptr;
    Value_SetReal(result, entry != nullptr ? atof(entry->value) : 0.0);
}

static BUILTIN(F_RegistryExists)
{
    const char* key = Arg_Text(args, 0);
    Value_SetReal(result, key != nullptr && Registry_Find(key) != nullptr ? 1.0 : 0.0);
}

// The rooted registry forms have nothing behind them on this platform.
static BUILTIN(F_RegistryNothing)
{
}

static BUILTIN(F_RegistryReadStringExt)
{
    SetText(result, "");
}

static BUILTIN(F_RegistryZeroExt)
{
    Value_SetReal(result, 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Zip archives
// ---------------------------------------------------------------------------------------------------

static BUILTIN(F_ZipUnzip)
{
    Value_Free(result);
    Value_SetReal(result, 0.0);
    if (argc != 2) {
        ShowErrorMessage("Wrong number of arguments to function or script.", false);
        return;
    }
    if (!Value_IsString(&args[0]) || !Value_IsString(&args[1])) {
        ShowErrorMessage("Wrong type of arguments to zip_unzip()", false);
        return;
    }
    const char* archive = Arg_Text(args, 0);
    const char* directory = Arg_Text(args, 1);
    // These buffers have the shorter path size, so it is passed to ExistingPath in place of that
    // function's default. A path that does not fit is refused there and not cut off.
    char archivePath[LOADSAVE_SHORT_PATH_SIZE];
    char targetPath[LOADSAVE_SHORT_PATH_SIZE];
    if (archive == nullptr || directory == nullptr) return;
    // An archive found in neither place still resolves to its save-area path, and it is then up to
    // Command_Unzip to deal with the missing file. Only a name that cannot be resolved at all is
    // reported here.
    if (!ExistingPath(archivePath, archive, sizeof(archivePath)) &&
        !LoadSave_SaveFileName(archivePath, sizeof(archivePath), archive)) {
        g_Console.Output("Unable to open %s for decompression", archive);
        return;
    }
    // The files are unpacked into the save area only. If the target name is refused, the answer
    // stays 0 and no message is written.
    if (!LoadSave_SaveFileName(targetPath, sizeof(targetPath), directory)) return;
    Value_SetReal(result, Command_Unzip(archivePath, targetPath, 0, 0, nullptr));
}

// Every game starts with no file open, the legacy file included: a stream an earlier game left open is
// let go without being closed (stdio still flushes it when the program ends).
void ClearTables()
{
    // Blanks the slots without closing or freeing anything. What a slot still held would be lost,
    // so File_Shutdown has to have emptied the tables of the previous game before this runs.
    for (int i = 0; i < FILE_SLOTS; i++) {
        s_BinFiles[i] = SFileSlot{};
        s_BinInUse[i] = false;
        s_TextFiles[i] = SFileSlot{};
        s_TextState[i] = 0;
    }
    MemoryManager::Free(s_Legacy.name);
    s_Legacy = SLegacyFile{};
}

}  // namespace

// Frees the whole list and leaves it empty and usable again. It is run when the program exits, not
// between games, which is how values written in one game can be read in the next.
void Registry_Clear()
{
    for (SRegistryEntry* e = s_RegistryHead; e != nullptr;) {
        // Taken before the entry is freed, since its next pointer may not be read afterwards.
        SRegistryEntry* next = e->next;
        MemoryManager::Free(e->key);
        MemoryManager::Free(e->value);
        MemoryManager::Free(e);
        e = next;
    }
    s_RegistryHead = s_RegistryTail = nullptr;
}

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord FILE_BUILTINS[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadLn, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteLn, 1},
    {"file_open_read", F_FileOpenRead, 1},
    {"file_open_write", F_FileOpenWrite, 1},
    {"file_open_append", F_FileOpenAppend, 1},
    {"file_close", F_FileClose, 0},
    {"file_read_string", F_FileReadString, 0},
    {"file_read_real", F_FileReadReal, 0},
    {"file_readln", F_FileReadLn, 0},
    {"file_eof", F_FileEof, 0},
    {"file_write_string", F_FileWriteString, 1},
    {"file_write_real", F_FileWriteReal, 1},
    {"file_writeln", F_FileWriteLn, 0},
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"directory_destroy", F_DirectoryDestroy, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"execute_program", F_ExecuteProgram, 3},
    {"execute_shell", F_ExecuteShell, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
    {"registry_write_string", F_RegistryWriteString, 2},
    {"registry_write_real", F_RegistryWriteReal, 2},
    {"registry_read_string", F_RegistryReadString, 1},
    {"registry_read_real", F_RegistryReadReal, 1},
    {"registry_exists", F_RegistryExists, 1},
    {"registry_write_string_ext", F_RegistryNothing, 3},
    {"registry_write_real_ext", F_RegistryNothing, 3},
    {"registry_read_string_ext", F_RegistryReadStringExt, 2},
    {"registry_read_real_ext", F_RegistryZeroExt, 2},
    {"registry_exists_ext", F_RegistryZeroExt, 2},
    {"registry_set_root", F_RegistryNothing, 1},
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_open", F_IniOpen, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},
    {"http_post_string", F_HttpPostString, 2},
    {"http_get", F_HttpGet, 1},
    {"http_get_file", F_HttpGetFile, 2},
    {"http_request", F_HttpRequest, 4},
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
    {"zip_unzip", F_ZipUnzip, 2},
};

// Run for each game to empty the tables and register the group. The static below is initialised on
// the first call alone, so the clearing of the registry is set up once however many games follow.
void InitFileFunctions()
{
    // The registry lasts for the whole run of the program, over every game it runs.
    static bool s_RegistryClearAtExit = atexit(Registry_Clear) == 0;
    (void)s_RegistryClearAtExit;
    ClearTables();
    Builtin_AddTable(FILE_BUILTINS);
}

// Ends a game's use of the files. Binary files are closed in the usual way and so store their
// changes, text files are dropped, and pending requests are deleted. It leaves the tables empty,
// as ClearTables expects to find them.
void File_Shutdown()
{
    for (SFileSlot& slot : s_BinFiles) CloseBinSlot(&slot);
    // CloseBinSlot leaves these flags to its caller; without this the ids would still count as
    // open with no handle behind them.
    for (bool& inUse : s_BinInUse) inUse = false;
    // Text files still open are not stored: their memory is released without the write-back.
    for (int id = 1; id < FILE_SLOTS; id++) {
        SFileSlot& slot = s_TextFiles[id];
        if (s_TextState[id] != 0 && slot.handle != nullptr) {
            // Has to be cleared before the close, which would otherwise store the text. The close
            // itself is still needed to release the handle and its buffer.
            slot.handle->writeBack = false;
            LoadSave_FClose(slot.handle);
        }
        MemoryManager::Free(slot.name);
        slot = SFileSlot{};
        s_TextState[id] = 0;
    }
    // The legacy file stays as it is until the next registration lets it go; stdio flushes it at exit.
    // Requests of the ended game deliver nothing any more.
    while (Async_RequestList != nullptr) {
        HTTP_REQ_CONTEXT* request = Async_RequestList;
        // The head moves on before the request is deleted, because next cannot be read from it
        // afterwards and the list must not point at a deleted request.
        Async_RequestList = request->next;
        delete request;
    }
}
