// LoadSave: file names resolved in the save area and the bundle, whole-file reads and safe whole-file writes.
#pragma once

class IniFile;

// Paths are built in caller buffers of this size.
constexpr int LOADSAVE_PATH_SIZE = 2048;
// The resource, model, score, cloud, zip and http_get_file paths are built in buffers of this size: a name
// whose path is longer is not found (http_get_file makes no request for it).
constexpr int LOADSAVE_SHORT_PATH_SIZE = 1024;

// Write the save-area path, resp. the bundle path, of name into out and return true. A name whose ".."
// components climb out of the folder it is placed in, an absolute name while there is no save area (no
// HOME), and a path that does not fit give "" and false.
bool LoadSave_SaveFileName(char* out, int outSize, const char* name);
bool LoadSave_BundleFileName(char* out, int outSize, const char* name);

// True when name can be used as it stands, relative to the process's working directory: it is not absolute
// and its ".." components stay below that directory. Otherwise the same refusal line as above and false.
bool LoadSave_LocalFileName(const char* name);

// Whole-file reads: a new block of the memory manager (at least one byte, zero after the data) that the
// caller frees, with the byte count in *outSize; null, with errno saying why, when the file cannot be read
// (EISDIR for a folder).
void* LoadSave_ReadFile(const char* path, int* outSize);
void* LoadSave_ReadSaveFile(const char* name, int* outSize);
void* LoadSave_ReadBundleFile(const char* name, int* outSize);

// Whole-file writes through a temporary file that is renamed over the target, so that the old file stays
// whole when anything fails; false, with errno saying why, unless every byte reached the new file.
bool LoadSave_WriteFile(const char* path, const void* data, int size);
bool LoadSave_WriteSaveFile(const char* name, const void* data, int size);

bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_CanOpenForReading(const char* path);

// Platform options of options.ini; none on this platform.
void LoadSave_ReadIniOptions(IniFile* ini);

// ---------------------------------------------------------------------------------------------------
// Buffered file handles: the whole file lives in a growing byte buffer from opening to closing
// ---------------------------------------------------------------------------------------------------

class IBuffer;

struct SFileHandle {
    IBuffer* buffer;  // grow type, alignment 1, owned by the handle
    bool text;        // the mode held "t"
    char* name;       // copy of the name in write modes, else null
    bool writeBack;   // the buffer is saved under name when the handle is closed
};

// Mode letters in any order: r read, w or + write, a read, write and append, t text. Null for a read-only
// open of a file found neither in the bundle nor in the save area.
SFileHandle* LoadSave_FOpen(const char* name, const char* mode);
// Saves the used bytes under the name when the handle writes back, then frees the handle. False when that
// save failed (the file then keeps its old contents).
bool LoadSave_FClose(SFileHandle* handle);
int LoadSave_FTell(SFileHandle* handle);
// origin 0 start, 1 current, 2 end (offset counted back from the end); any other origin moves nothing.
int LoadSave_FSeek(SFileHandle* handle, int offset, int origin);
bool LoadSave_FEof(SFileHandle* handle);
bool LoadSave_FEoln(SFileHandle* handle);
// The next byte (signed); at the end the position still moves one on and the result is -1.
int LoadSave_FGetC(SFileHandle* handle);
// Skips white space and parses a number at the position, never past the buffer's end; the characters used.
int LoadSave_FReadReal(SFileHandle* handle, double* out);
int LoadSave_FRead(void* dst, int size, int count, SFileHandle* handle);
int LoadSave_FWrite(const void* src, int size, int count, SFileHandle* handle);
// Writes the text with every LF that no CR precedes written as CR LF; the bytes written.
int LoadSave_FPutS(SFileHandle* handle, const char* text);
